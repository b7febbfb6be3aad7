/*
 * Builds the reports page from the controller's model and shows the dialogs and messages the
 * controller asks for. The controller works through ports that the page makes or is given: one for
 * dialogs, one for commits and one for printing and export. A change signalled by the controller
 * queues one rebuild, which throws the old widgets away and builds the boards of the current focus
 * anew. Clicks go back to the controller as detached tasks. These may wait in a dialog while the
 * page goes, so page and dialogs are held in a QPointer across each wait.
 */
#include "reports/views/reports_page_view.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "async/detach.h"
#include "reports/controller/reports_output.h"
#include "reports/core/report_analysis_boards.h"
#include "reports/views/report_action_views.h"
#include "reports/views/report_board_views.h"
#include "reports/views/report_board_widgets.h"
#include "reports/views/report_dialogs.h"
#include "ui/base/qt_text.h"
#include "ui/widgets/dialog_awaiters.h"
#include "ui/widgets/dialog_layer.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/product_category_filter_button.h"
#include "ui/widgets/widget_path.h"

namespace lumbrisk {
namespace {

// Opens `dialog` over the page and waits for it: true once it finished,
// false when it was destroyed first (with the page).
QCoro::Task<bool> runDialog(QDialog* dialog) {
    // The wait starts only after the dialog is shown, and the caller's coroutine stays suspended
    // until the dialog finishes or is destroyed.
    showInWindow(dialog);
    const std::optional<int> code = co_await dialogFinished(dialog);
    // A cancelled dialog has a code too, so true does not mean that the user confirmed.
    co_return code.has_value();
}

// The answer a dialog holds once it finished (its `result()`), nothing when
// it went first; the dialog is deleted afterwards.
template <typename Dialog>
auto answerOf(Dialog* created) -> QCoro::Task<std::decay_t<decltype(created->result())>> {
    // The raw pointer may dangle after the wait, since the page can delete its child dialog
    // meanwhile. The QPointer turns null then and is the one asked afterwards.
    const QPointer<Dialog> dialog(created);
    // `created` is passed on here for the last time; the decltype below only reads its type and
    // never touches the object.
    const bool finished = co_await runDialog(created);
    std::decay_t<decltype(created->result())> answer{};
    // A cancelled dialog gets here as well and hands over an empty result, so the caller sees
    // cancelling and a vanished page as the same empty answer.
    if (finished && dialog) {
        answer = dialog->result();
        // The answer is copied out first. Deletion waits for the event loop because this code may
        // be resumed from within the dialog's own finished signal.
        dialog->deleteLater();
    }
    co_return answer;
}

// The page as the print service sees it; outlives the page while a print
// runs and then answers "not shown".
class ReportsPagePrintContext final : public PrintCallerContext {
public:
    explicit ReportsPagePrintContext(QWidget* page) : _page(page) {}
    // Tells whether the page still exists, not whether it is visible: a page hidden behind another
    // one still counts as shown.
    bool isShown() const override { return !_page.isNull(); }
    void showSnackBar(const std::string& text) override {
        if (_page) {
            // The namespace is spelled out because the member of the same name hides the free
            // function inside this class.
            lumbrisk::showSnackBar(_page, qtext(text));
        }
    }

private:
    QPointer<QWidget> _page;
};

}  // namespace

// ---- Dialogs and messages ---------------------------------------------------------

QtReportsUi::QtReportsUi(QWidget* page, const Clock& clock, std::function<std::string()> newId)
    : _page(page), _clock(clock), _newId(std::move(newId)) {}

// Messages that arrive after the page is gone are dropped without a word, so a task that finishes
// late needs no check of its own.
void QtReportsUi::showSnackBar(const std::string& text) {
    if (_page) {
        lumbrisk::showSnackBar(_page, qtext(text));
    }
}

// Does the work of answerOf by hand, because the date picker keeps no optional record: the
// dialog's code tells whether a day was chosen and picked() gives the day.
QCoro::Task<std::optional<Timestamp>> QtReportsUi::pickDate(ReportsDatePickRequest request) {
    if (!_page) {
        co_return std::nullopt;
    }
    const QPointer<BillingDatePickerDialog> dialog = new BillingDatePickerDialog(request, _page);
    const bool finished = co_await runDialog(dialog.data());
    std::optional<Timestamp> picked;
    if (finished && dialog) {
        // This result() is QDialog's own code, unlike the other dialogs here, whose result() hides
        // it and returns the record.
        if (dialog->result() == QDialog::Accepted) {
            picked = dialog->picked();
        }
        dialog->deleteLater();
    }
    co_return picked;
}

// Empty when the user cancels or the page is gone. The clock, the id source and the page are read
// before the wait starts; nothing of this object is used after it.
QCoro::Task<std::optional<BillingDayClose>> QtReportsUi::openDayCloseDialog(
    BillingDayCloseSummary summary, std::optional<BillingDayClose> saved) {
    if (!_page) {
        co_return std::nullopt;
    }
    auto* dialog = new DayCloseDialog(std::move(summary), std::move(saved), _clock, _newId, _page);
    co_return co_await answerOf(dialog);
}

// With `edited` empty the dialog is for a new expense dated `defaultDate`; otherwise it opens on
// the given one.
QCoro::Task<std::optional<BillingExpense>> QtReportsUi::openExpenseDialog(
    Timestamp defaultDate, std::optional<BillingExpense> edited) {
    if (!_page) {
        co_return std::nullopt;
    }
    auto* dialog = new ExpenseDialog(defaultDate, std::move(edited), _clock, _newId, _page);
    co_return co_await answerOf(dialog);
}

QCoro::Task<std::optional<BillingStaffShift>> QtReportsUi::openStartShiftDialog(
    Timestamp openingTime) {
    if (!_page) {
        co_return std::nullopt;
    }
    auto* dialog = new StartShiftDialog(openingTime, _newId, _page);
    co_return co_await answerOf(dialog);
}

// The expected cash is worked out by the caller and only passed through, so the dialog compares
// the counted cash with the figure of the moment it was opened.
QCoro::Task<std::optional<BillingStaffShift>> QtReportsUi::openCloseShiftDialog(
    BillingStaffShift shift, Timestamp closingTime, double expectedCash) {
    if (!_page) {
        co_return std::nullopt;
    }
    auto* dialog = new CloseShiftDialog(std::move(shift), closingTime, expectedCash, _page);
    co_return co_await answerOf(dialog);
}

// Without a page nobody can be asked, and the answer is then false, so that a delete never goes
// ahead unconfirmed.
QCoro::Task<bool> QtReportsUi::confirmDelete(std::string title, std::string message) {
    if (!_page) {
        co_return false;
    }
    co_return co_await showConfirmDialog(_page, qtext(title), qtext(message),
                                         QStringLiteral("Cancel"), QStringLiteral("Delete"));
}

QCoro::Task<std::optional<ReportExportFormat>> QtReportsUi::chooseExportFormat(std::string title) {
    if (!_page) {
        co_return std::nullopt;
    }
    // The dialog's title is "Export " + the table's title.
    const std::string tableTitle = title.rfind("Export ", 0) == 0 ? title.substr(7) : title;
    // "Export Expenses" is cut to "Expenses", as the dialog puts "Export " in front itself and
    // would otherwise show it twice. A title without that prefix is passed on whole.
    auto* dialog = new ExportFormatDialog(tableTitle, _page);
    co_return co_await answerOf(dialog);
}

QCoro::Task<std::optional<std::string>> QtReportsUi::chooseSavePath(ReportsSaveRequest request) {
    const QString extension = qtext(request.extension);
    SaveFileRequest question;
    question.title = qtext(request.title);
    question.fileName = qtext(request.suggestedName);
    // For the extension "csv" this gives "CSV (*.csv)".
    question.filter = extension.toUpper() + QStringLiteral(" (*.") + extension + QLatin1Char(')');
    question.defaultSuffix = extension;
    // Tells the save dialog which file a chosen name really leads to, so that the question about
    // replacing is asked for that file. The lambda owns a copy of the extension and does not
    // depend on the request.
    question.writes = [extension = request.extension](const QString& chosen) {
        return qtext(ReportsPageController::_pathWithExtension(utf8(chosen), extension));
    };
    auto asking = askSavePath(_page, std::move(question));
    const QString chosen = co_await asking;
    // An empty path is how the save dialog reports that nothing was chosen.
    if (chosen.isEmpty()) {
        co_return std::nullopt;
    }
    // Must stay the same call as in `writes` above; if the two differed, the user would be asked
    // about one file and another would be written.
    std::optional<std::string> path =
        ReportsPageController::_pathWithExtension(utf8(chosen), request.extension);
    co_return path;
}

// ---- Page -----------------------------------------------------------------------------

ReportsPage* createReportsPage(ReportsPageDependencies deps, QWidget* parent) {
    return new ReportsPage(std::move(deps), parent);
}

// The order matters: the controller takes references to the dialogs and the output, so both exist
// before it, and the first build at the end needs both the controller and the scroll area.
ReportsPage::ReportsPage(ReportsPageDependencies deps, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("reportsPage"));
    _ui = std::make_unique<QtReportsUi>(this, deps.clock, deps.newId);
    ReportsOutputPort* output = deps.output;
    // Without an `output` the printer is dereferenced, so one of the two must be given. The page
    // then owns the print service's adapter, while a given output stays with the caller.
    if (!output) {
        _ownOutput = std::make_unique<PrinterServiceReportsOutput>(
            *deps.printer, std::make_shared<ReportsPagePrintContext>(this));
        output = _ownOutput.get();
    }
    _controller = std::make_unique<ReportsPageController>(
        ReportsPagePorts{deps.commits, *_ui, *output, deps.clock, deps.newId});
    // The page draws from the controller only, so this signal is what brings a change to the
    // screen.
    connect(_controller.get(), &ScreenController::changed, this, [this] { _scheduleRebuild(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _scroll = new QScrollArea;
    _scroll->setObjectName(QStringLiteral("reportsScroll"));
    _scroll->setWidgetResizable(true);
    _scroll->setFrameShape(QFrame::NoFrame);
    layout->addWidget(_scroll);
    rebuildNow();
}

ReportsPage::~ReportsPage() {
    // The controller's tasks end quietly once it is gone; it goes before the
    // ports it uses.
    _controller.reset();
}

// Passes the lists on to the controller. For a visible page the redraw is left to the controller's
// changed signal and waits for the current event; a hidden page is drawn before this returns.
void ReportsPage::setInputs(BillingStoreSnapshot snapshot, const Timestamp& activeDate,
                            std::optional<BillingPrintProfile> profile, bool guideMode) {
    _controller->setInputs(std::move(snapshot), activeDate, std::move(profile), guideMode);
    if (!isVisible()) {
        // Nothing on a page not shown yet was clicked: it is drawn with its
        // figures at once rather than first shown empty.
        rebuildNow();
    }
}

void ReportsPage::_scheduleRebuild() {
    // After the current event: the click that changed the page may come
    // from a widget the rebuild replaces.
    if (_rebuildPending) {
        // Several changes within one event share a single rebuild.
        return;
    }
    _rebuildPending = true;
    QTimer::singleShot(0, this, [this] {
        // A direct rebuildNow() may have run since the timer was set. It clears the flag, and the
        // timer then has nothing left to do.
        if (_rebuildPending) {
            rebuildNow();
        }
    });
}

// Scroll position and focus are read before the old content is taken out and set again once the
// new content is in place, as neither survives the exchange. Clearing the flag first also cancels
// a rebuild that is still queued.
void ReportsPage::rebuildNow() {
    _rebuildPending = false;
    const int scrolled = _scroll->verticalScrollBar()->value();
    // The control that had the keys (a focus tab just pressed, the board's
    // Export behind a dialog) is drawn anew: its twin takes them back.
    const WidgetPath focused = widgetPathOf(_scroll, focusedWidgetIn(_scroll));
    QWidget* old = _scroll->takeWidget();
    if (old) {
        // takeWidget() hands ownership back, so the old content has to be deleted here. It is
        // hidden at once but deleted later, as one of its buttons may still be in its click
        // handler.
        old->hide();
        old->deleteLater();
    }
    _scroll->setWidget(_buildContent());
    _scroll->verticalScrollBar()->setValue(scrolled);
    if (!focused.empty()) {
        focusIfAble(widgetAtPath(_scroll, focused));
    }
}

// Returns a widget without a parent, which the scroll area owns once it is set. The references
// into the model are for this build only: handlers run later, when the model may have changed, so
// they capture the controller pointer and shared copies instead. The controller is replaced by
// nothing during the page's life, which keeps that pointer valid.
QWidget* ReportsPage::_buildContent() {
    ReportsPageController* c = _controller.get();
    const ReportsPageModel& model = c->model();
    const BillingReportData& data = model.data();
    const BillingReportFigures& f = data.figures;
    const std::string range = data.window.rangeLabel();

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("reportsContent"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(20, 16, 20, 24);
    layout->setSpacing(14);

    // Turns a controller method that returns a task into a click handler. Nobody waits for the
    // task, so it is detached to run on by itself.
    const auto later = [c](auto member) { return [c, member] { detach((c->*member)()); }; };
    // A board's header over its table as this build made it.
    const auto header = [&](const char* title, const char* subtitle, ReportTableId id) {
        auto table = std::make_shared<const ReportArtifact>(model.table(id));
        // Both buttons share one copy of the table, so print and export give the figures on screen
        // even if the model has moved on before the next rebuild.
        auto* view = new ReportSectionHeaderView(
            {title, subtitle}, [c, table] { detach(c->printReport(*table)); },
            [c, table] { detach(c->exportReport(*table)); });
        layout->addWidget(view);
    };

    layout->addWidget(new DateRangeCardView(
        model.rangeCard(), later(&ReportsPageController::pickFromDate),
        later(&ReportsPageController::pickToDate), [c] { c->clearFilter(); }));
    layout->addWidget(new ReportKpiPanelView(ReportPagePanels::keyFigures(model.keyFigures())));
    layout->addWidget(
        new ReportFocusSelectorView(model.focus(), [c](ReportFocus focus) { c->setFocus(focus); }));

    // There is no default: a new focus needs a case here, or its page ends after the selector.
    switch (model.focus()) {
        case ReportFocus::overview: {
            header("Day Close", "Cash drawer reconciliation for one business date",
                   ReportTableId::dayClose);
            layout->addWidget(new DayCloseBoardView(
                ReportActionBoards::dayClose(data.dayClose, data.savedDayClose,
                                             model.table(ReportTableId::dayClose).subtitle,
                                             model.singleDay()),
                later(&ReportsPageController::openDayCloseDialog)));
            header("Payment Mix", "Cash and UPI received in the selected date range",
                   ReportTableId::paymentMix);
            auto* mix = new QWidget;
            auto* mixRow = new QHBoxLayout(mix);
            mixRow->setContentsMargins(0, 0, 0, 0);
            mixRow->setSpacing(12);
            // Both cards have stretch 1 and so share the width equally.
            mixRow->addWidget(
                new ReportMixCardView(ReportAnalysisBoards::mixCard(
                    "Cash", f.cashMix, f.cashShare, BoardIcon::notes, BoardAccent::green)),
                1);
            mixRow->addWidget(
                new ReportMixCardView(ReportAnalysisBoards::mixCard(
                    "UPI", f.upiMix, f.upiShare, BoardIcon::qrCode, BoardAccent::blue)),
                1);
            layout->addWidget(mix);
            // The figures are matched by position, here and in the other braced lists of this
            // method, so their order has to follow the fields of the receiving type. Swapping two
            // of them still compiles.
            layout->addWidget(new ReportReceiptBoardView(ReportAnalysisBoards::receipts(
                {f.billCash, f.billUpi, f.cashRefunds, f.upiRefunds, f.cashCollections,
                 f.upiCollections, f.totalCashReceived, f.totalUpiReceived, f.totalReceived})));
            header("Credit Control", "Outstanding credit and collections for this range",
                   ReportTableId::creditControl);
            layout->addWidget(new ReportCreditBoardView(
                ReportAnalysisBoards::credit({f.outstandingCredit, f.pendingBills, f.collected,
                                              f.collected, f.collectionCount, range})));
            header("Discount Report", "Discount impact across saved bills",
                   ReportTableId::discountReport);
            layout->addWidget(new ReportDiscountBoardView(ReportAnalysisBoards::discounts(
                {f.grossSales, f.discounts, f.netSales, f.discountedBills, f.averageDiscount})));
            break;
        }
        case ReportFocus::accounting: {
            header("Accounting Snapshot", "Derived double-entry view for the selected date range",
                   ReportTableId::accountingSnapshot);
            layout->addWidget(new AccountingSnapshotBoardView(
                ReportAnalysisBoards::accountingSnapshot(data.accounting)));
            header("Expenses", "Rent, salary, electricity and other operating costs",
                   ReportTableId::expenses);
            // The board reports a click by row number. The number is looked up in the copy the
            // rows were drawn from, because the same row of the model's current list could by then
            // be another expense, and the wrong one would be edited or deleted.
            auto expenses = std::make_shared<const std::vector<BillingExpense>>(data.expenses);
            layout->addWidget(new ExpenseBoardView(
                ReportActionBoards::expenses(*expenses, f.expenseTotal, range),
                [c] { detach(c->openExpenseDialog(std::nullopt)); },
                [c, expenses](std::size_t i) { detach(c->openExpenseDialog(expenses->at(i))); },
                [c, expenses](std::size_t i) { detach(c->deleteExpense(expenses->at(i))); }));
            header("Tax Summary", "Output tax, input credit and net payable for this range",
                   ReportTableId::taxSummary);
            layout->addWidget(
                new TaxSummaryBoardView(ReportAnalysisBoards::taxSummary(data.tax, range)));
            header("Profit & Stock Value", "Estimated margin using saved product purchase rates",
                   ReportTableId::profitStockValue);
            layout->addWidget(new ProfitMarginBoardView(ReportAnalysisBoards::profitMargin(
                data.profitability, data.stockValuation, range)));
            break;
        }
        case ReportFocus::staff: {
            header("Staff Shift", "Staff-wise sales and cash drawer reconciliation",
                   ReportTableId::staffShift);
            const std::optional<BillingStaffShift>& active = model.activeShift();
            // The drawer row exists only for a running shift; without one the board gets two empty
            // values.
            layout->addWidget(new StaffShiftControlBoardView(
                ReportActionBoards::staffControl(
                    active, active ? model.drawerRowFor(*active) : std::nullopt),
                later(&ReportsPageController::openStartShiftDialog),
                later(&ReportsPageController::openCloseShiftDialog)));
            header("Staff Sales", "Sales totals grouped by staff member",
                   ReportTableId::staffSales);
            layout->addWidget(new StaffReportPanelView(
                ReportActionBoards::staffSales(data.staff.staffRows, range)));
            header("Shift Cash Drawer", "Expected and counted cash for each staff shift",
                   ReportTableId::shiftCashDrawer);
            layout->addWidget(new StaffReportPanelView(
                ReportActionBoards::shiftDrawers(data.staff.shiftRows, range)));
            break;
        }
        case ReportFocus::activity: {
            header("Business Pulse", "Totals inside the selected date range",
                   ReportTableId::businessPulse);
            layout->addWidget(new ReportLifetimeBoardView(ReportAnalysisBoards::pulse(
                {f.netSales, f.billCount, f.outstandingCredit, f.pendingBills, f.collected, f.tips,
                 f.discounts, f.discountedBills})));
            header("Sold Items", "Paid and credit bill items, sorted by demand quantity",
                   ReportTableId::soldItems);
            auto* category = new ProductCategoryFilterButton;
            // The options are set before the signal is connected, so filling the button cannot
            // count as a choice and start another rebuild.
            category->setOptions(data.categoryOptions, model.category());
            QObject::connect(category, &ProductCategoryFilterButton::categoryChosen, category,
                             [c](const QString& chosen) { c->chooseCategory(utf8(chosen)); });
            layout->addWidget(category);
            layout->addWidget(new SoldItemsCardView(
                ReportPagePanels::soldItems(data.soldItems, f.soldQuantity, f.soldAmount, range)));
            header("GTC Movement", "Godown to counter transfers in the selected date range",
                   ReportTableId::gtcMovement);
            layout->addWidget(new ReportGtcBoardView(
                ReportPagePanels::transfers(f.transferCount, f.movedQuantity, range)));
            break;
        }
    }
    // Takes up the spare height when the boards are shorter than the window, so they stay at the
    // top and are not stretched.
    layout->addStretch(1);
    return content;
}

}  // namespace lumbrisk
