// StockPageView: the page's column of cards, filters and the report list or
// purchase list, its redraw, the unsaved deduction details and the page's
// own export format and save dialogs. The purchase list's redraw is defined
// in stock_page_view_purchases.cpp.
#include "stock/views/stock_page_view.h"

#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "async/detach.h"
#include "dashboard/core/dashboard_products.h"
#include "history/views/date_range_views.h"
#include "reports/controller/reports_output.h"
#include "rules/stock_quantity_formatter.h"
#include "stock/core/stock_page_texts.h"
#include "stock/views/stock_view_parts.h"
#include "ui/base/qt_text.h"
#include "ui/widgets/csv_or_pdf_dialog.h"
#include "ui/widgets/dialog_awaiters.h"
#include "ui/widgets/dialog_layer.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/glyph_icon.h"
#include "ui/widgets/key_kit.h"
#include "ui/widgets/product_category_filter_button.h"
#include "ui/widgets/text_colour_glyph.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {

using namespace stock_view_parts;

namespace {

// Shows the dialog, then suspends until dialogFinished reports. True means a result code came
// back, whatever its value; false means the wait ended without one. Which choice was made is not
// told here, so askExportFormat reads it from the dialog afterwards.
QCoro::Task<bool> runDialog(QDialog* dialog) {
    showInWindow(dialog);
    const std::optional<int> code = co_await dialogFinished(dialog);
    co_return code.has_value();
}

// "Export Counter Stock Report": Cancel, CSV or PDF.
class StockExportFormatDialog : public CsvOrPdfDialog {
public:
    StockExportFormatDialog(const std::string& title, QWidget* parent)
        : CsvOrPdfDialog(boldLabel(qtext(title), QStringLiteral("dialogTitle")),
                         QStringLiteral("Choose PDF or Excel-compatible CSV."), parent) {
        setObjectName(QStringLiteral("stockExportFormatDialog"));
        setWindowTitle(qtext(title));
    }
    // Turns the base dialog's choice into the page's own enum. No choice made gives an empty
    // optional, so the caller can tell a cancel from an answer; a choice other than pdf is csv.
    std::optional<StockExportFormat> result() const {
        if (!format()) {
            return std::nullopt;
        }
        return *format() == Format::pdf ? StockExportFormat::pdf : StockExportFormat::csv;
    }
};

// Asks for the format and gives back an empty optional on cancel or when the page is already gone.
// The title is taken by value because the coroutine may outlive the caller's string.
QCoro::Task<std::optional<StockExportFormat>> askExportFormat(QPointer<QWidget> page,
                                                              std::string title) {
    if (!page) {
        co_return std::nullopt;
    }
    // Held weakly because the dialog is handed the page as its parent and may be destroyed with it
    // while the coroutine is suspended. A plain pointer would then dangle at the check below.
    QPointer<StockExportFormatDialog> dialog = new StockExportFormatDialog(title, page);
    const bool finished = co_await runDialog(dialog.data());
    std::optional<StockExportFormat> answer;
    // Both tests are needed: a code must have come back and the dialog must still exist before its
    // result is read. deleteLater is used since the coroutine may be resumed from within the
    // dialog's own signal, where a direct delete would pull the object from under its caller.
    if (finished && dialog) {
        answer = dialog->result();
        dialog->deleteLater();
    }
    co_return answer;
}

// Asks where to save the report. The empty string askSavePath gives when nothing was chosen
// becomes an empty optional, so callers have one test to make. The arguments are taken by value,
// as they must last across the suspension.
QCoro::Task<std::optional<std::string>> chooseReportPath(QPointer<QWidget> page, std::string title,
                                                         std::string suggestedName,
                                                         std::string extension) {
    if (!page) {
        co_return std::nullopt;
    }
    const QString ext = qtext(extension);
    // The match is exact: "pdf" picks PDF, and any other text, "PDF" in capitals included, picks
    // CSV.
    const StockExportFormat format =
        extension == "pdf" ? StockExportFormat::pdf : StockExportFormat::csv;
    SaveFileRequest request;
    request.title = qtext(title);
    request.fileName = qtext(suggestedName);
    // Builds the file dialog's filter from the extension: "csv" gives "CSV (*.csv)" and "pdf"
    // gives "PDF (*.pdf)".
    request.filter = ext.toUpper() + QStringLiteral(" (*.") + ext + QLatin1Char(')');
    // Maps a chosen name to the path exportPath makes of it for this format. The format is
    // captured by copy because the callback is moved away with the request and must not lean on a
    // local.
    request.writes = [format](const QString& chosen) {
        return qtext(StockPageTexts::exportPath(utf8(chosen), format));
    };
    auto asking = askSavePath(page, std::move(request));
    const QString chosen = co_await asking;
    if (chosen.isEmpty()) {
        co_return std::nullopt;
    }
    // The answer is the path as askSavePath returned it; in this function exportPath is applied in
    // the callback above and not here.
    std::optional<std::string> path = utf8(chosen);
    co_return path;
}

// Builds one health tile with no parent. The caller owns it until it is added to a layout, as
// _redraw does, and _redraw deletes it when the metrics change.
QFrame* metricTile(const StockHealthMetric& metric) {
    auto* tile = new QFrame;
    tile->setObjectName(QStringLiteral("stockHealthMetric"));
    const QColor colour(qtext(metric.colour));
    // All tiles share one object name, yet each keeps its own colour, because the rule is set on
    // the tile itself and reaches no further than that tile and its children.
    tile->setStyleSheet(QStringLiteral("#stockHealthMetric { background: %1; border: 1px solid %2; "
                                       "border-radius: 10px; }")
                            .arg(rgb(over(colour, 0x26, currentTheme().surface)), rgb(colour)));
    auto* layout = new QHBoxLayout(tile);
    auto* icon = new QLabel;
    icon->setPixmap(glyphIcon(qtext(metric.icon), colour, 20).pixmap(20, 20));
    layout->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->addWidget(label(qtext(metric.label)));
    QLabel* value = boldLabel(qtext(metric.value), QStringLiteral("stockHealthValue"));
    texts->addWidget(value);
    layout->addLayout(texts, 1);
    return tile;
}

}  // namespace

// The order matters: empty ports are filled in, the controller takes them over, the widgets are
// built, and last the changed signal is connected and the first redraw made. purchasesOnly decides
// which lower half is built, so the report widgets are created for the stock page and not for the
// purchase history.
StockPageView::StockPageView(StockPageInputs inputs, StockPagePorts ports, bool purchasesOnly,
                             QWidget* parent)
    : QWidget(parent) {
    setObjectName(purchasesOnly ? QStringLiteral("purchaseHistoryPage")
                                : QStringLiteral("stockPage"));
    // The default ports capture this weak pointer in place of a bare this, since a port may be
    // called from a task that is still running when the page has been destroyed.
    const QPointer<QWidget> self(this);
    // Each port is checked by itself, so a caller may supply some and leave the rest to these
    // defaults. This has to be done before the ports are moved into the controller.
    if (!ports.showSnackBar) {
        ports.showSnackBar = [self](const std::string& text) {
            if (self) {
                showSnackBar(self, qtext(text));
            }
        };
    }
    if (!ports.chooseExportFormat) {
        // No check of self is needed in this callback or the save path one: the functions they
        // call test the page first and return an empty optional when it is gone.
        ports.chooseExportFormat = [self](std::string title) {
            return askExportFormat(self, std::move(title));
        };
    }
    if (!ports.chooseSavePath) {
        ports.chooseSavePath = [self](std::string title, std::string name, std::string extension) {
            return chooseReportPath(self, std::move(title), std::move(name), std::move(extension));
        };
    }
    if (!ports.writeFile) {
        ports.writeFile = [](std::string path, std::string bytes) {
            return writeExportFile(std::move(path), std::move(bytes));
        };
    }
    // From here on inputs and ports are moved from and must not be read; later code goes through
    // _controller->inputs(). The page is the controller's parent and so deletes it.
    _controller = new StockPageController(std::move(inputs), std::move(ports), purchasesOnly, this);

    // One scrolling column; the report list inside keeps a useful height and
    // scrolls its own rows, so a long report costs no widgets.
    auto* pageLayout = new QVBoxLayout(this);
    pageLayout->setContentsMargins(0, 0, 0, 0);
    auto* pageScroll = new QScrollArea;
    pageScroll->setObjectName(QStringLiteral("stockPageScroll"));
    // Lets the column take the viewport's width and grow with it; otherwise it would stay at its
    // own size when the window is resized.
    pageScroll->setWidgetResizable(true);
    pageScroll->setFrameShape(QFrame::NoFrame);
    auto* column = new QWidget;
    pageScroll->setWidget(column);
    pageLayout->addWidget(pageScroll);
    auto* outer = new QVBoxLayout(column);
    outer->setContentsMargins(16, 12, 16, 12);
    outer->setSpacing(10);

    // Asked once, while the page is built. _redraw does not revisit it, so new inputs given later
    // neither add nor remove this tile.
    if (_controller->offersOpeningStock()) {
        auto* tile = new QPushButton;
        tile->setObjectName(QStringLiteral("openingStockTile"));
        auto* tileLayout = new QHBoxLayout(tile);
        auto* icon = new QLabel;
        icon->setPixmap(glyphIcon(QStringLiteral("▦"), {}, 22).pixmap(22, 22));
        tileLayout->addWidget(icon);
        auto* texts = new QVBoxLayout;
        texts->addWidget(boldLabel(QStringLiteral("Opening stock — owner approval")));
        texts->addWidget(
            label(QStringLiteral("Initialize unused products in godown and counter. "
                                 "Products with stock or activity stay locked.")));
        tileLayout->addLayout(texts, 1);
        auto* chevron = new QLabel;
        chevron->setPixmap(glyphIcon(QStringLiteral("›"), {}, 18).pixmap(18, 18));
        tileLayout->addWidget(chevron);
        // A push button takes its size hint from its own text and icon, not from a layout placed
        // inside it. This one has neither, so without a minimum height its two lines of text could
        // be squashed.
        tile->setMinimumHeight(56);
        connect(tile, &QPushButton::clicked, _controller, &StockPageController::_openOpeningStock);
        outer->addWidget(tile);
    }

    auto* banner =
        new QPushButton(glyphIcon(QStringLiteral("?")),
                        QStringLiteral("Guide Mode ON - tap buttons to learn, not execute."));
    banner->setObjectName(QStringLiteral("guideModeBanner"));
    connect(banner, &QPushButton::clicked, _controller, &StockPageController::_showStockGuide);
    _guideBanner = banner;
    outer->addWidget(banner);

    auto* locations = new QHBoxLayout;
    _counterCard =
        new StockLocationCard(QStringLiteral("Counter Stock"), QStringLiteral("Sale stock"),
                              QStringLiteral("store"), palette::counter);
    // The name must be set before the first show() on the card, which writes the name into its
    // style sheet selector. The _redraw at the end of this constructor makes that first call; the
    // same holds for the godown card.
    _counterCard->setObjectName(QStringLiteral("counterStockCard"));
    _godownCard =
        new StockLocationCard(QStringLiteral("Godown Stock"), QStringLiteral("Storage stock"),
                              QStringLiteral("⌂"), palette::godown);
    _godownCard->setObjectName(QStringLiteral("godownStockCard"));
    // A click tells the controller and leaves the card as it is; the highlight moves when _redraw
    // calls show() on both cards.
    connect(_counterCard, &StockLocationCard::clicked, this,
            [this] { _controller->_selectLocation("counter"); });
    connect(_godownCard, &StockLocationCard::clicked, this,
            [this] { _controller->_selectLocation("godown"); });
    locations->addWidget(_counterCard, 1);
    locations->addWidget(_godownCard, 1);
    outer->addLayout(locations);

    _healthTitle = boldLabel({}, QStringLiteral("stockHealthTitle"));
    outer->addWidget(_healthTitle);
    // Left empty here. _redraw fills its layout with tiles and replaces them when the metrics
    // differ.
    _healthTiles = new QWidget;
    auto* healthLayout = new QHBoxLayout(_healthTiles);
    healthLayout->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(_healthTiles);

    // The two date pickers are tasks that wait for the user, so they are detached from the click;
    // clearing the filter is a plain call.
    _dateCard = new DateRangeFilterCard(
        {}, [this] { detach(_controller->_pickFromDate()); },
        [this] { detach(_controller->_pickToDate()); }, [this] { _controller->_clearFilter(); });
    _dateCard->setObjectName(QStringLiteral("stockDateCard"));
    outer->addWidget(_dateCard);

    _search = new QLineEdit;
    _search->setObjectName(QStringLiteral("stockSearch"));
    _search->addAction(glyphIcon(QStringLiteral("search")), QLineEdit::LeadingPosition);
    QAction* clear =
        _search->addAction(glyphIcon(QStringLiteral("✕")), QLineEdit::TrailingPosition);
    clear->setObjectName(QStringLiteral("clearSearch"));
    clear->setToolTip(QStringLiteral("Clear search"));
    clear->setVisible(false);
    // Clearing goes through the line edit, so the textChanged handler below tells the controller
    // and hides the mark, just as if the text had been deleted by hand.
    connect(clear, &QAction::triggered, _search, &QLineEdit::clear);
    connect(_search, &QLineEdit::textChanged, this, [this, clear](const QString& text) {
        // The mark's visibility goes by the trimmed text, but the controller gets the text
        // untrimmed: two spaces hide the mark and are still passed on as two spaces.
        clear->setVisible(!text.trimmed().isEmpty());
        _controller->_setSearch(utf8(text));
    });
    outer->addWidget(_search);

    if (purchasesOnly) {
        _purchaseColumn = new QWidget;
        _purchaseColumn->setObjectName(QStringLiteral("purchaseList"));
        _purchaseLayout = new QVBoxLayout(_purchaseColumn);
        _purchaseLayout->setContentsMargins(0, 0, 0, 0);
        _buildPurchaseList();
        outer->addWidget(_purchaseColumn, 1);
    } else {
        _alert = label({}, QStringLiteral("stockAlertBanner"));
        _alert->setWordWrap(true);
        _alert->setStyleSheet(
            QStringLiteral("#stockAlertBanner { color: %1; background: %2; border-radius: 10px; "
                           "padding: 8px 12px; }")
                .arg(rgb(palette::lowClosing), rgb(palette::lowFill)));
        outer->addWidget(_alert);

        _filters = new QWidget;
        auto* filters = new QHBoxLayout(_filters);
        filters->setContentsMargins(0, 0, 0, 0);
        _category = new ProductCategoryFilterButton;
        _category->setObjectName(QStringLiteral("stockCategoryFilter"));
        connect(_category, &ProductCategoryFilterButton::categoryChosen, this,
                [this](const QString& category) { _controller->_selectCategory(utf8(category)); });
        filters->addWidget(_category, 1);
        _hideZero = new QCheckBox(QStringLiteral("Hide 0 stock"));
        _hideZero->setObjectName(QStringLiteral("hideZeroSwitch"));
        // Connected to clicked, not toggled: clicked is not emitted by setChecked, so putting the
        // box back below, or setting it in _redraw, does not call the controller again.
        connect(_hideZero, &QCheckBox::clicked, this, [this](bool on) {
            _controller->_setHideZero(on);
            // In guide mode the switch stays as the state says.
            _hideZero->setChecked(_controller->model().hideZero);
        });
        filters->addWidget(_hideZero);
        outer->addWidget(_filters);

        _heading = new QWidget;
        auto* heading = new QHBoxLayout(_heading);
        heading->setContentsMargins(0, 0, 0, 0);
        _reportTitle = boldLabel({}, QStringLiteral("stockReportTitle"));
        heading->addWidget(_reportTitle, 1);
        _print = new QPushButton(QStringLiteral("Print"));
        _print->setObjectName(QStringLiteral("printStockReport"));
        setTextColourGlyph(_print, QStringLiteral("⎙"));
        connect(_print, &QPushButton::clicked, this,
                [this] { detach(_controller->_printStockReport()); });
        heading->addWidget(_print);
        _export = new QPushButton(QStringLiteral("Export"));
        _export->setObjectName(QStringLiteral("exportStockReport"));
        setRole(_export, "primary");
        setTextColourGlyph(_export, QStringLiteral("download"));
        connect(_export, &QPushButton::clicked, this,
                [this] { detach(_controller->_exportStockReport()); });
        heading->addWidget(_export);
        outer->addWidget(_heading);

        _body = new QStackedWidget;
        _rows = new StockReportListModel(*_controller, this);
        _list = new QListView;
        _list->setObjectName(QStringLiteral("stockReportList"));
        _list->setModel(_rows);
        // Without tracking a widget gets mouse moves only while a button is held, so the pointer
        // passing over a row would go unnoticed.
        _list->setMouseTracking(true);
        _list->setFrameShape(QFrame::NoFrame);
        _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
        _list->setSelectionMode(QAbstractItemView::NoSelection);
        _list->setMinimumHeight(520);
        _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto* delegate = new StockReportRowDelegate(_list);
        _list->setItemDelegate(delegate);
        // Rows are passed by number, not by content. _showPendingDetails looks the same number up
        // in the controller's model().rows, so the list has to show those rows in the same order.
        connect(delegate, &StockReportRowDelegate::ledgerRequested, this, [this](int row) {
            detach(_controller->_printProductLedger(static_cast<std::size_t>(row)));
        });
        connect(delegate, &StockReportRowDelegate::pendingRequested, this,
                [this](int row) { _showPendingDetails(row); });
        // By keys as by the row's print button: Enter or Space prints the
        // ledger of the row the keys rest on.
        answerRowKeys(_list, [delegate](const QModelIndex& row) {
            // Sends the delegate's own signal, so a key press takes the same connection as the
            // row's print button and the two cannot drift apart.
            emit delegate->ledgerRequested(row.row());
        });
        // Added first, so the list is index 0 of the stack and the empty state below is index 1.
        // _redraw switches by these numbers; swapping the two calls would show the wrong one.
        _body->addWidget(_list);
        auto* empty = new QWidget;
        empty->setObjectName(QStringLiteral("stockEmptyState"));
        auto* emptyLayout = new QVBoxLayout(empty);
        _emptyIcon = new QLabel;
        _emptyIcon->setAlignment(Qt::AlignCenter);
        _emptyTitle = boldLabel({}, QStringLiteral("emptyTitle"));
        _emptyTitle->setAlignment(Qt::AlignCenter);
        _emptyMessage = label({}, QStringLiteral("emptyMessage"));
        _emptyMessage->setAlignment(Qt::AlignCenter);
        _emptyMessage->setWordWrap(true);
        setRole(_emptyMessage, "muted");
        // With the stretch of 2 at the bottom, this puts the message above the middle: of 300
        // spare pixels, 100 go above it and 200 below.
        emptyLayout->addStretch(1);
        emptyLayout->addWidget(_emptyIcon);
        emptyLayout->addWidget(_emptyTitle);
        emptyLayout->addWidget(_emptyMessage);
        emptyLayout->addStretch(2);
        _body->addWidget(empty);
        outer->addWidget(_body, 1);
    }

    // Connected last because _redraw touches widgets made above. The direct call then shows the
    // starting state, for which no changed signal would reach the page.
    connect(_controller, &StockPageController::changed, this, &StockPageView::_redraw);
    _redraw();
}

// Nothing is redrawn here; the widgets follow when the controller emits changed.
void StockPageView::setInputs(StockPageInputs inputs) {
    _controller->setInputs(std::move(inputs));
}

// Brings the whole page in line with the controller's model, on every changed signal. It must be
// cheap to repeat, as typing in the search box can lead here, so the costly parts are compared
// with the _shown copies and skipped when equal.
void StockPageView::_redraw() {
    const StockPageModel& model = _controller->model();
    // Over the dashboard the shell draws the banner; the pushed purchase
    // history page covers the shell and draws its own.
    _guideBanner->setVisible(model.purchasesOnly && _controller->inputs().guideMode);
    // One card is always marked as chosen and never both: any location other than kCounter counts
    // as the godown.
    const bool counter = model.location == StockReport::kCounter;
    _counterCard->show(qtext(formatStockQty(model.totals.counter)), counter);
    _godownCard->show(qtext(formatStockQty(model.totals.godown)), !counter);
    _healthTitle->setText(qtext(model.healthTitle));
    // Tiles are deleted and made anew only when the metrics differ from those last shown, which
    // spares the widgets on redraws caused by other changes.
    if (model.health != _shownHealth) {
        QLayout* health = _healthTiles->layout();
        // takeAt hands over the layout item, and the item does not own its widget, so both have to
        // be deleted. Index 0 is taken each time because the remaining items move down; the loop
        // ends when takeAt returns null.
        while (QLayoutItem* item = health->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (const StockHealthMetric& metric : model.health) {
            health->addWidget(metricTile(metric));
        }
        _shownHealth = model.health;
    }
    _dateCard->setContent({model.dateCard.title, model.dateCard.fromLabel, model.dateCard.toLabel,
                           model.dateCard.chips, model.dateCard.offerClear});
    _search->setPlaceholderText(qtext(model.searchLabel));
    // While the user types, the box and the controller normally agree and the text is left alone.
    // Setting it regardless would throw the cursor to the end in the middle of a word.
    if (utf8(_search->text()) != _controller->search()) {
        // Keeps setText from firing textChanged, which would call _setSearch in the middle of this
        // redraw. The handler that shows or hides the clear mark is silenced too, so the loop
        // below does that work, finding the action by its object name.
        const QSignalBlocker quiet(_search);
        _search->setText(qtext(_controller->search()));
        for (QAction* action : _search->actions()) {
            if (action->objectName() == QStringLiteral("clearSearch")) {
                action->setVisible(!_search->text().trimmed().isEmpty());
            }
        }
    }
    // The widgets used below are built only for the stock page, so the purchase history must leave
    // before reaching them.
    if (model.purchasesOnly) {
        _redrawPurchases();
        return;
    }
    _alert->setText(QStringLiteral("⚠ ") + qtext(model.alertText));
    // Tests the model's text and not the label's, which is never empty because the warning sign is
    // always put in front.
    _alert->setVisible(!model.alertText.empty());
    // The menu is made again only when the categories or the choice moved.
    if (model.categoryOptions != _shownCategories || model.category != _shownCategory) {
        _category->setOptions(model.categoryOptions, model.category);
        _shownCategories = model.categoryOptions;
        _shownCategory = model.category;
    }
    _hideZero->setChecked(model.hideZero);
    _reportTitle->setText(qtext(model.reportTitle));
    // With no rows there is nothing to print or export, so both buttons are greyed out along with
    // the switch to the empty state.
    _print->setEnabled(!model.rows.empty());
    _export->setEnabled(!model.rows.empty());
    // Done before the check for rows, so the list model is also told when the report has become
    // empty.
    _rows->follow();
    if (!model.rows.empty()) {
        _body->setCurrentIndex(0);
        return;
    }
    // An empty report has two causes that need different advice: no products exist yet, or the
    // filters leave none of them to show.
    const bool noProducts = model.noProducts;
    _emptyIcon->setPixmap(
        glyphIcon(noProducts ? QStringLiteral("⌂") : QStringLiteral("⊘"), {}, 40).pixmap(40, 40));
    _emptyTitle->setText(noProducts ? QStringLiteral("No stock items yet")
                                    : QStringLiteral("No stock rows found"));
    _emptyMessage->setText(
        noProducts ? QStringLiteral("Add products first, then use Purchase to add stock.")
                   : QStringLiteral("Change category, date range, or zero-stock filter."));
    _body->setCurrentIndex(1);
}

// Opens a dialog that lists, slot by slot, the quantities making up a row's pending deduction. The
// texts are filled in once, so a later change of the model does not alter a dialog already open.
void StockPageView::_showPendingDetails(int rowIndex) {
    const StockPageModel& model = _controller->model();
    // The number comes from a signal and is checked against the model as it is now. With 5 rows, 0
    // to 4 pass, while -1 and 5 return without a dialog.
    if (rowIndex < 0 || static_cast<std::size_t>(rowIndex) >= model.rows.size()) {
        return;
    }
    const StockReportRow& row = model.rows[static_cast<std::size_t>(rowIndex)];
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("pendingDeductionDialog"));
    // Nobody waits for this dialog or reads a result, unlike the export one, so it deletes itself
    // when Close or the window's own button ends it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(QStringLiteral("Unsaved stock deduction"));
    dialog->resize(540, 430);
    // Caps the height however many slots are pending; the scroll area below takes the spare room
    // and scrolls the rest.
    dialog->setMaximumHeight(430);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(
        boldLabel(QStringLiteral("Unsaved stock deduction"), QStringLiteral("dialogTitle")));
    QLabel* text = label(QStringLiteral("This quantity is included in Sale and Closing before the "
                                        "bill is saved. It will not appear in Bills & Returns or "
                                        "payment totals until that slot is saved."),
                         QStringLiteral("dialogText"));
    text->setWordWrap(true);
    layout->addWidget(text);
    layout->addWidget(boldLabel(
        QStringLiteral("Total pending stock deduction: ") +
            qtext(DashboardProducts::_formatProductStockQty(row.product, row.pendingDeduction)),
        QStringLiteral("pendingTotal")));
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    auto* list = new QWidget;
    auto* listLayout = new QVBoxLayout(list);
    // Puts a divider before every entry but the first, so three details get two dividers and a
    // single one gets none.
    bool first = true;
    for (const PendingStockDeductionDetail& detail : row.pendingDetails) {
        if (!first) {
            auto* divider = new QFrame;
            divider->setFrameShape(QFrame::HLine);
            listLayout->addWidget(divider);
        }
        first = false;
        listLayout->addWidget(boldLabel(qtext(
            SlotLayout::_slotRecordLabel(detail.slotNumber, _controller->inputs().slotNames))));
        listLayout->addWidget(label(qtext(StockPageTexts::pendingDetailText(row.product, detail))));
    }
    // Takes up the spare height, so that a few entries stay together at the top and are not spread
    // over the scroll area.
    listLayout->addStretch(1);
    scroll->setWidget(list);
    layout->addWidget(scroll, 1);
    auto* close = new QPushButton(QStringLiteral("Close"));
    close->setObjectName(QStringLiteral("closeButton"));
    connect(close, &QPushButton::clicked, dialog, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    showInWindow(dialog);
}

}  // namespace lumbrisk
