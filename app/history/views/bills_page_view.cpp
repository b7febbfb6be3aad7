/*
 * Holds the Bills page together with the dialogs and file access its controller asks for through
 * ports. The constructor supplies its own versions of the ports the caller left empty, then
 * creates the controller, the widgets and the list model. User input goes to the controller, whose
 * changed signal leads to _refresh, which redraws from the controller's state. The list is told to
 * follow only when the entry revision moved on, so other updates leave it in place. Keyboard use
 * of the tile buttons runs through eventFilter and _handleListKey, with the chosen button stored
 * in the delegate.
 */
#include "history/views/bills_page_view.h"

#include <QAction>
#include <QBoxLayout>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QToolButton>
#include <QToolTip>
#include <algorithm>
#include <filesystem>

#include "async/detach.h"
#include "billing/views/payment_dialogs.h"
#include "dashboard/kit/dashboard_kit.h"
#include "history/core/bills_history.h"
#include "history/views/bills_overview_view.h"
#include "history/views/date_range_views.h"
#include "history/views/history_tile_views.h"
#include "history/views/history_view_parts.h"
#include "parties/views/party_dialogs.h"
#include "reports/controller/reports_output.h"
#include "ui/base/qt_text.h"
#include "ui/widgets/dialog_awaiters.h"
#include "ui/widgets/dialog_layer.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/glyph_icon.h"

namespace lumbrisk {

// ---- Swap dialogs

QCoro::Task<std::optional<std::string>> BillsSwapDialogs::chooseSwapPayment(std::string title,
                                                                            std::string current) {
    // With no parent to show a dialog over, the answer is the same as for a cancelled one; the
    // other questions in this class do likewise.
    if (!_parent) {
        co_return std::nullopt;
    }
    auto* dialog = new QDialog(_parent);
    dialog->setObjectName(QStringLiteral("swapChoiceDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(qtext(title));
    auto* column = new QVBoxLayout(dialog);
    QLabel* heading = historyLabel(qtext(title), QStringLiteral("dialogTitle"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    column->addWidget(heading);
    // "Current: " with the payment label in bold.
    const std::string prefix = "Current: ";
    // The text after the first nine characters goes in bold, so "Current: UPI" gives "UPI". The
    // cut is by length, so current has to start with that prefix; substr throws if the string is
    // shorter. The label is escaped because it is shown as rich text, where a "<" or "&" would be
    // read as markup.
    QLabel* currentLabel = historyLabel(QStringLiteral("Current: <b>") +
                                            qtext(current.substr(prefix.size())).toHtmlEscaped() +
                                            QStringLiteral("</b>"),
                                        QStringLiteral("swapCurrentLabel"));
    currentLabel->setTextFormat(Qt::RichText);
    column->addWidget(currentLabel);
    // Shared between the button handlers and this coroutine, because the dialog may already be
    // deleted when the answer is read after the wait.
    auto chosen = std::make_shared<std::string>();
    const std::pair<const char*, const char*> choices[] = {{"Cash", "cash"},
                                                           {"UPI", "upi"},
                                                           {"Split Cash / UPI", "split"},
                                                           {"Credit / Unpaid", "credit"}};
    for (const auto& [label, value] : choices) {
        auto* button = new QPushButton(QString::fromUtf8(label));
        button->setObjectName(QStringLiteral("swapChoice_") + QString::fromLatin1(value));
        if (std::string_view(value) == "cash") {
            // Cash is the default button, so Enter picks it.
            button->setProperty("role", QStringLiteral("primary"));
            button->setDefault(true);
        }
        QObject::connect(button, &QPushButton::clicked, dialog,
                         [dialog, chosen, choice = std::string(value)] {
                             *chosen = choice;
                             dialog->accept();
                         });
        column->addWidget(button);
    }
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancelButton"));
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(cancel);
    column->addLayout(row);
    showInWindow(dialog);
    auto finished = dialogFinished(dialog);
    const std::optional<int> result = co_await finished;
    // An empty result compares unequal to Accepted, so a dialog that ended without a result counts
    // as cancelled too.
    if (result != QDialog::Accepted || chosen->empty()) {
        co_return std::nullopt;
    }
    std::optional<std::string> answer = *chosen;
    co_return answer;
}

QCoro::Task<std::optional<PaymentSplit>> BillsSwapDialogs::splitPayment(UpiSplitRequest request) {
    if (!_parent) {
        co_return std::nullopt;
    }
    BillingOverlayCallback overlay;
    // The wrapper is made only when showOverlay is set. Otherwise overlay stays empty, so the
    // receiver can tell that there is none; a lambda around an empty callback would look usable.
    if (showOverlay) {
        overlay = [show = showOverlay](const QString& text) { show(utf8(text)); };
    }
    auto asking = askUpiSplit(_parent, std::move(request), std::move(overlay));
    std::optional<PaymentSplit> split = co_await asking;
    co_return split;
}

QCoro::Task<std::optional<BillingParty>> BillsSwapDialogs::pickBorrower(
    std::vector<BillingParty> borrowers) {
    if (!_parent) {
        co_return std::nullopt;
    }
    PartyScreenPorts ports;
    ports.showOverlay = showOverlay;
    // The parent is checked again at each call, because the message may come while the picker is
    // open, long after the check above.
    ports.showSnackBar = [parent = _parent](const std::string& text) {
        if (parent) {
            showSnackBar(parent, qtext(text));
        }
    };
    auto makeId = newId;
    // Without a newId source this yields an empty string instead of calling an empty function.
    ports.newId = [makeId] { return makeId ? makeId() : std::string(); };
    auto asking = BorrowerPickerDialog::ask(_parent, std::move(borrowers), std::move(ports));
    std::optional<BillingParty> borrower = co_await asking;
    co_return borrower;
}

// Only an explicit "Swap" gives true; with no parent the swap counts as declined.
QCoro::Task<bool> BillsSwapDialogs::confirmSwap(std::string title, std::string text) {
    if (!_parent) {
        co_return false;
    }
    auto asking = askConfirmation(_parent, QStringLiteral("swapConfirmDialog"), qtext(title),
                                  qtext(text), QStringLiteral("Swap"), "primary");
    const bool confirmed = co_await asking;
    co_return confirmed;
}

// ---- Bill PDF files

QCoro::Task<std::optional<std::string>> DesktopBillPdfFiles::choosePath(std::string title,
                                                                        std::string suggestedName) {
    if (!_parent) {
        co_return std::nullopt;
    }
    SaveFileRequest request;
    request.title = qtext(title);
    request.fileName = qtext(suggestedName);
    request.filter = QStringLiteral("PDF (*.pdf)");
    request.objectName = QStringLiteral("billPdfSaveDialog");
    // Tells the chooser which file will really be written for a chosen name, so that its question
    // about replacing concerns that file and not the name as typed.
    request.writes = [](const QString& chosen) { return qtext(billPdfSavePath(utf8(chosen))); };
    auto asking = askSavePath(_parent, std::move(request));
    const QString chosen = co_await asking;
    if (chosen.isEmpty()) {
        co_return std::nullopt;
    }
    // The chooser asked about the file the PDF goes to; that answer stands.
    _replaceAnswered = billPdfSavePath(utf8(chosen));
    // The caller gets the path as chosen, while _replaceAnswered holds the one that
    // billPdfSavePath makes of it. confirmReplace therefore recognises the answer only when it is
    // given the second form.
    std::optional<std::string> path = utf8(chosen);
    co_return path;
}

bool DesktopBillPdfFiles::exists(const std::string& path) {
    return QFileInfo::exists(qtext(path));
}

QCoro::Task<bool> DesktopBillPdfFiles::confirmReplace(std::string path) {
    if (!_parent) {
        co_return false;
    }
    // The answer from the chooser is used up by one match, so a later export to the same path asks
    // again. Any other path goes to the question below and leaves the stored answer as it is.
    if (!_replaceAnswered.empty() && path == _replaceAnswered) {
        _replaceAnswered.clear();
        co_return true;
    }
    auto asking = askReplaceFile(_parent, qtext(path));
    const bool replace = co_await asking;
    co_return replace;
}

// Not a coroutine itself: it hands the caller the task of writeExportFile, with both strings moved
// into the call.
QCoro::Task<void> DesktopBillPdfFiles::write(std::string path, std::string bytes) {
    return writeExportFile(std::move(path), std::move(bytes));
}

// ---- Page

namespace {

// Which record an entry shows, across redraws of the list.
std::string entryKey(const BillingHistoryEntry* entry) {
    if (!entry) {
        return {};
    }
    switch (entry->kind) {
        case BillingHistoryEntry::Kind::bill:
            return "bill:" + entry->bill->id;
        case BillingHistoryEntry::Kind::gtc:
            return "gtc:" + entry->gtc->id;
        case BillingHistoryEntry::Kind::collection:
            return "collection:" + entry->collection->id;
        case BillingHistoryEntry::Kind::salesReturn:
            return "return:" + entry->salesReturn->id;
    }
    return {};
}

}  // namespace

// The order matters here: the dialogs and files exist before the ports that point to them, the
// controller before the model that reads its entries, and the model is set on the list before the
// list's selection model is connected.
BillsPageView::BillsPageView(BillsPageInputs inputs, QWidget* parent)
    : QWidget(parent),
      _swapDialogs(std::make_unique<BillsSwapDialogs>(this)),
      _files(std::make_unique<DesktopBillPdfFiles>(this)),
      _share(std::move(inputs.share)) {
    setObjectName(QStringLiteral("billsPage"));
    _swapDialogs->showOverlay = inputs.showOverlay;
    _swapDialogs->newId = inputs.newId;
    BillsPagePorts ports = std::move(inputs.ports);
    // Ports given by the caller win; the page's own objects only fill the gaps.
    if (!ports.swapUi) {
        ports.swapUi = _swapDialogs.get();
    }
    if (!ports.files) {
        ports.files = _files.get();
    }
    if (!ports.dates.pickRange) {
        ports.dates.pickRange =
            [self = QPointer<QWidget>(this)](
                HistoryDatePickerSpan span, Timestamp start,
                Timestamp last) -> QCoro::Task<std::optional<std::pair<Timestamp, Timestamp>>> {
            if (!self) {
                co_return std::nullopt;
            }
            auto picking = pickHistoryDateRange(self, span, start, last);
            auto picked = co_await picking;
            co_return picked;
        };
    }
    // The page is the controller's parent and so deletes it.
    _controller = new BillsPageController(std::move(ports), inputs.activeDate, this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 12, 16, 12);
    column->setSpacing(10);

    // Search card and date controls: side by side from 900 wide.
    _controlsBox = new QWidget;
    _controls = new QBoxLayout(QBoxLayout::LeftToRight, _controlsBox);
    _controls->setContentsMargins(0, 0, 0, 0);
    auto* searchCard = new QFrame;
    searchCard->setObjectName(QStringLiteral("billsSearchCard"));
    auto* searchRow = new QHBoxLayout(searchCard);
    searchRow->setContentsMargins(0, 0, 0, 0);
    _search = new QLineEdit;
    _search->setObjectName(QStringLiteral("billsSearchField"));
    _search->setPlaceholderText(
        QStringLiteral("Search saved bills by slot, bill number or product name"));
    _search->addAction(glyphIcon(QStringLiteral("search")), QLineEdit::LeadingPosition);
    // The filter sees the field's events first, which lets eventFilter pass modified keys on to
    // the shortcuts.
    _search->installEventFilter(this);
    _clearSearch = new QToolButton;
    _clearSearch->setObjectName(QStringLiteral("billsClearSearch"));
    _clearSearch->setText(QStringLiteral("✕"));
    _clearSearch->setToolTip(QStringLiteral("Clear search"));
    _clearSearch->hide();
    searchRow->addWidget(_search, 1);
    searchRow->addWidget(_clearSearch);
    auto* dates = new QHBoxLayout;
    _rangeButton = new QPushButton;
    _rangeButton->setObjectName(QStringLiteral("billsDateRangeButton"));
    _rangeButton->setIcon(glyphIcon(QStringLiteral("🗓")));
    _resetDates = new QToolButton;
    _resetDates->setObjectName(QStringLiteral("billsResetDates"));
    _resetDates->setText(QStringLiteral("↺"));
    _resetDates->setToolTip(QStringLiteral("Reset dates"));
    dates->addWidget(_rangeButton, 1);
    dates->addWidget(_resetDates);
    _controls->addWidget(searchCard, 2);
    _controls->addLayout(dates, 1);
    column->addWidget(_controlsBox);

    _overview = new BillsOverviewView;
    column->addWidget(_overview);

    _heading = historyLabel({}, QStringLiteral("billsHistoryHeading"));
    QFont bold = _heading->font();
    bold.setBold(true);
    _heading->setFont(bold);
    column->addWidget(_heading);

    // The model is given the controller's entries and change record, plus two callbacks for texts
    // that depend on other data: the slot's label and what is still due on a bill after returns.
    _model = new BillsHistoryModel(
        _controller->state().entries, _controller->entryChanges(),
        [controller = _controller](std::int64_t slot) { return controller->slotLabel(slot); },
        [controller = _controller](const BillingBill& bill) {
            return controller->dueAfterReturns(bill);
        },
        this);
    // The model was just built from this revision, so the first _refresh has nothing to follow.
    _shownRevision = _controller->entryChanges().revision();
    auto* delegate = _delegate = new HistoryTileDelegate(this);
    _list = new QListView;
    _list->setObjectName(QStringLiteral("billsHistoryList"));
    // The view measures one row and uses that size for the rest, so the delegate must give each
    // tile the same height.
    _list->setUniformItemSizes(true);
    _list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    _list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Lets the view receive mouse moves with no button held down.
    _list->setMouseTracking(true);
    _list->setFrameShape(QFrame::NoFrame);
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _list->setModel(_model);
    _list->setItemDelegate(delegate);
    _list->installEventFilter(this);
    column->addWidget(_list, 1);

    _emptyHistory = makeInlineEmptyState(QStringLiteral("▤"), {}, {});
    // Both labels are found by object name and are null if makeInlineEmptyState names them
    // differently; _refresh checks for that.
    _emptyTitle = _emptyHistory->findChild<QLabel*>(QStringLiteral("inlineEmptyStateTitle"));
    _emptyMessage = _emptyHistory->findChild<QLabel*>(QStringLiteral("inlineEmptyStateMessage"));
    column->addWidget(_emptyHistory, 1);

    _noHistory = new QWidget;
    _noHistory->setObjectName(QStringLiteral("billsEmptyState"));
    _noHistoryLayout = new QVBoxLayout(_noHistory);
    _noHistoryLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_noHistory, 1);

    // Runs on each change of the text, including the clear button's, so clearing needs no call to
    // the controller of its own.
    connect(_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        _clearSearch->setVisible(!text.isEmpty());
        _controller->setSearchText(utf8(text));
    });
    connect(_clearSearch, &QToolButton::clicked, this, [this] { _search->clear(); });
    connect(_rangeButton, &QPushButton::clicked, this,
            [this] { detach(_controller->dateFilter()._pickHistoryRange()); });
    connect(_resetDates, &QToolButton::clicked, this,
            [this] { _controller->dateFilter()._clearFilter(); });
    connect(delegate, &HistoryTileDelegate::tileClicked, this, &BillsPageView::openDetails);
    // The action travels as a plain int from here on, so that mouse and keyboard share runAction.
    connect(delegate, &HistoryTileDelegate::actionClicked, this,
            [this](int row, BillTileAction action) { runAction(row, static_cast<int>(action)); });
    connect(_controller, &BillsPageController::changed, this, &BillsPageView::_refresh);
    // setModel gives the view a new selection model, so this connection has to come after it and
    // would be lost if another model were set.
    connect(_list->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                // An invalid index comes when the list is drawn anew. The old key is then kept, so
                // that _refresh can find the row again.
                if (current.isValid()) {
                    _currentKey = entryKey(_model->entryAt(current.row()));
                }
                // Moving to another row puts the keyboard back on the tile as a whole.
                _setKeyAction(-1);
            });
    // The controller's state so far was not signalled to this page, so it is drawn once by hand.
    _refresh();
}

BillsPageView::~BillsPageView() {
    // The model reads the controller's entries; let it go first.
    _list->setModel(nullptr);
}

// A row without an entry is ignored, for example one that went away before the click was handled.
void BillsPageView::openDetails(int row) {
    if (_model->entryAt(row)) {
        HistoryDetailsDialog::open(this, _model->detailsAt(row), _share);
    }
}

// Only bills have actions. The number must be a BillTileAction value; one that matches no case
// does nothing.
void BillsPageView::runAction(int row, int action) {
    const BillingHistoryEntry* entry = _model->entryAt(row);
    if (!entry || entry->kind != BillingHistoryEntry::Kind::bill) {
        return;
    }
    // Copied because the detached work can go on after this method returns, when the list may have
    // changed and the entry pointer may no longer hold.
    BillingBill bill = *entry->bill;
    switch (static_cast<BillTileAction>(action)) {
        case BillTileAction::reprint:
            detach(_controller->reprint(std::move(bill)));
            break;
        case BillTileAction::exportPdf:
            detach(_controller->_exportBillPdf(std::move(bill)));
            break;
        case BillTileAction::returnItems:
            detach(_controller->openSalesReturn(std::move(bill)));
            break;
        case BillTileAction::exchangeItems:
            detach(_controller->openSalesExchange(std::move(bill)));
            break;
        case BillTileAction::swapPayment:
            detach(_controller->_openPaymentSwap(std::move(bill)));
            break;
    }
}

// Runs after each change the controller reports, so it must bear being called when little or
// nothing is new. It sets the texts and visibility each time, but updates the list and rebuilds
// the empty state only when their own data changed.
void BillsPageView::_refresh() {
    const BillsPageState& state = _controller->state();
    const HistoryDateRange& range = _controller->range();
    _rangeButton->setText(range.hasDates() ? qtext(state.rangeText) : QStringLiteral("Date range"));
    _resetDates->setVisible(range.hasDates());
    _overview->setContent(_controller->activeDay(), state.headerText, state.cards, state.details);
    _controlsBox->setVisible(!state.noHistory);
    // The list follows the entries only when they changed: a new figure
    // elsewhere on the page keeps the list where it is.
    if (_controller->entryChanges().revision() != _shownRevision) {
        // Cleared before the rows change, since the delegate remembers a row number that could
        // belong to another bill afterwards.
        _delegate->setKeyAction(-1, -1);
        _model->follow();
        _shownRevision = _controller->entryChanges().revision();
        // Drawn anew, the list keeps no current row and shows no ring until
        // an arrow key: the row that had the keys (or the first) takes them.
        if (!_list->currentIndex().isValid() && !_currentKey.empty() && _model->rowCount() > 0) {
            // Row 0 is the fallback when the remembered entry is gone. If "bill:12" was in row 3
            // and a new entry came in above it, the loop finds it in row 4.
            int row = 0;
            for (int each = 0; each < _model->rowCount(); ++each) {
                if (entryKey(_model->entryAt(each)) == _currentKey) {
                    row = each;
                    break;
                }
            }
            // NoUpdate makes the row current without selecting it. The change signal also stores
            // the key of the row now current, which replaces a key that was not found.
            _list->selectionModel()->setCurrentIndex(_model->index(row, 0),
                                                     QItemSelectionModel::NoUpdate);
        }
    }
    // Of the list, the message for no matching entries and the page for no history, exactly one is
    // visible. Each has stretch 1 in the column, so the visible one takes the free height.
    const bool listed = !state.noHistory && !state.entries.empty();
    _heading->setVisible(!state.noHistory);
    _heading->setText(qtext(state.historyHeading));
    _list->setVisible(listed);
    _emptyHistory->setVisible(!state.noHistory && state.entries.empty());
    if (_emptyTitle && _emptyMessage) {
        _emptyTitle->setText(qtext(state.emptyTitle));
        _emptyMessage->setText(qtext(state.emptyMessage));
    }
    _noHistory->setVisible(state.noHistory);
    const SlotNames& names = _controller->history().lists().slotNames;
    // Rebuilt on first use and when the drafts or slot names differ from those last drawn; a
    // renamed slot alone is enough, as the draft rows show slot labels. Otherwise the existing
    // widgets and their buttons stay.
    if (state.noHistory && (!_emptyStateShown || _emptyStateDrafts != _controller->activeDrafts() ||
                            !(_emptyStateNames == names))) {
        _refreshEmptyState();
        _emptyStateDrafts = _controller->activeDrafts();
        _emptyStateNames = names;
        _emptyStateShown = true;
    }
}

// Throws away the old content and builds it again: a fixed message, then either an invitation to
// start a bill or a card with one row for each active draft.
void BillsPageView::_refreshEmptyState() {
    while (QLayoutItem* item = _noHistoryLayout->takeAt(0)) {
        // The stretch at the end of the layout has no widget, and deleting the null pointer it
        // returns does nothing.
        delete item->widget();
        delete item;
    }
    _noHistoryLayout->addWidget(makeInlineEmptyState(
        QStringLiteral("▤"), QStringLiteral("No saved bills yet"),
        QStringLiteral("Bills and returns appear here after you press Paid or Credit from the "
                       "Billing screen. Added items stay as active drafts until the bill is "
                       "saved.")));
    const std::vector<BillsActiveDraft>& drafts = _controller->activeDrafts();
    BillsPageController* controller = _controller;
    if (drafts.empty()) {
        _noHistoryLayout->addWidget(makeBillingInfoPanel(
            QStringLiteral("+"), QStringLiteral("Start a bill"),
            QStringLiteral("Add products in Billing, then save the slot as Paid or Credit to "
                           "create bill history."),
            QStringLiteral("Open Billing"), [controller] { controller->openBilling(); }));
    } else {
        auto* card = new QFrame;
        card->setObjectName(QStringLiteral("billsActiveDraftsCard"));
        card->setFrameShape(QFrame::StyledPanel);
        auto* column = new QVBoxLayout(card);
        auto* head = new QHBoxLayout;
        auto* texts = new QVBoxLayout;
        QLabel* heading = historyLabel(QStringLiteral("Active drafts are saved"),
                                       QStringLiteral("activeDraftsHeading"));
        QFont bold = heading->font();
        bold.setBold(true);
        heading->setFont(bold);
        texts->addWidget(heading);
        texts->addWidget(historyLabel(qtext(BillsEmptyStateTexts::draftsSummary(drafts)),
                                      QStringLiteral("activeDraftsSummary")));
        auto* finish = new QPushButton(QStringLiteral("Finish Bill"));
        finish->setObjectName(QStringLiteral("finishBillButton"));
        finish->setProperty("role", QStringLiteral("primary"));
        connect(finish, &QPushButton::clicked, this, [controller] { controller->openBilling(); });
        head->addLayout(texts, 1);
        head->addWidget(finish, 0, Qt::AlignTop);
        column->addLayout(head);
        for (const BillsActiveDraft& draft : drafts) {
            auto* row = new QWidget;
            row->setObjectName(QStringLiteral("activeDraftRow"));
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 2, 0, 2);
            line->addWidget(historyLabel(qtext(_controller->slotLabel(draft.slot)),
                                         QStringLiteral("activeDraftSlot")),
                            1);
            line->addWidget(historyLabel(qtext(BillsEmptyStateTexts::draftLines(draft.lineCount)),
                                         QStringLiteral("activeDraftLines")));
            line->addWidget(historyLabel(qtext(BillsEmptyStateTexts::draftTotal(draft.total)),
                                         QStringLiteral("activeDraftTotal")));
            column->addWidget(row);
        }
        QLabel* note =
            historyLabel(QStringLiteral("To show in Bills & Returns, open the draft slot and press "
                                        "Paid or Credit."),
                         QStringLiteral("activeDraftsNote"));
        note->setWordWrap(true);
        column->addWidget(note);
        _noHistoryLayout->addWidget(card);
    }
    // Keeps the content at the top of the page; the next rebuild removes it along with the
    // widgets.
    _noHistoryLayout->addStretch();
}

void BillsPageView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _layOutControls();
}

void BillsPageView::_layOutControls() {
    // Measures the whole page with its margins: at 900 the search and dates stand side by side, at
    // 899 they are stacked.
    _controls->setDirection(width() >= 900 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

// Watches the search field and the list. Returning true keeps the event from the watched widget;
// all other events take the normal way.
bool BillsPageView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _search && event->type() == QEvent::ShortcutOverride) {
        // Keys with Alt, Ctrl or Meta belong to the page's shortcuts.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier)) {
            // A line edit accepts this event for its own editing keys, which would keep a shortcut
            // with the same keys from firing. Ignoring it, and returning true so that the field
            // never sees it, gives the shortcut the first chance.
            event->ignore();
            return true;
        }
    }
    if (watched == _list && event->type() == QEvent::KeyPress &&
        _handleListKey(*static_cast<QKeyEvent*>(event))) {
        return true;
    }
    // The tip names the button that has the keyboard, so it goes when the list loses focus. The
    // event still reaches the list.
    if (watched == _list && event->type() == QEvent::FocusOut) {
        QToolTip::hideText();
    }
    return QWidget::eventFilter(watched, event);
}

// Returns true when the key was used. Up, down and other keys return false and stay with the list,
// which moves the current row itself.
bool BillsPageView::_handleListKey(const QKeyEvent& key) {
    const QModelIndex current = _list->currentIndex();
    // The keypad flag is let through so that Enter on the number pad works; with Shift, Ctrl or
    // Alt the key is left to others.
    if (!current.isValid() || (key.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier) {
        return false;
    }
    const BillingHistoryEntry* entry = _model->entryAt(current.row());
    const bool bill = entry && entry->kind == BillingHistoryEntry::Kind::bill;
    // -1 stands for the tile as a whole and 0 to 4 for its buttons. A button remembered for
    // another row does not count here.
    const int action = _delegate->keyActionRow() == current.row() ? _delegate->keyAction() : -1;
    switch (key.key()) {
        case Qt::Key_Right:
            if (bill) {
                // Stops at the ends without wrapping: right goes from -1 to 0 and stays at 4, left
                // goes from 0 to -1 and stays there. The 4 has to follow the number of actions
                // that runAction handles.
                _setKeyAction(std::min(action + 1, 4));
            }
            // Used up on rows that are not bills as well, so left and right never reach the list's
            // own key handling.
            return true;
        case Qt::Key_Left:
            if (bill) {
                _setKeyAction(std::max(action - 1, -1));
            }
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
            // With a button chosen the key presses that button; otherwise it opens the details, as
            // a click on the tile does.
            if (action >= 0) {
                runAction(current.row(), action);
            } else {
                openDetails(current.row());
            }
            return true;
        default:
            return false;
    }
}

// Stores the choice in the delegate, which draws it, and shows or hides the tip to match. With no
// current row, row() is -1, the same value _refresh uses to clear the choice.
void BillsPageView::_setKeyAction(int action) {
    const QModelIndex current = _list->currentIndex();
    if (_delegate->keyAction() == action && _delegate->keyActionRow() == current.row()) {
        return;
    }
    _delegate->setKeyAction(current.row(), action);
    // The choice is not part of the model, so no data change would make the view redraw; it has to
    // be asked.
    _list->viewport()->update();
    // The buttons are icons: the one that has the keyboard names itself.
    if (action < 0 || !current.isValid()) {
        QToolTip::hideText();
        return;
    }
    // actionRect works from the tile's place in the viewport, so the corner is mapped to screen
    // coordinates for the tip. The rectangle itself stays in viewport coordinates, as showText
    // expects for the widget passed with it.
    const QRect button = HistoryTileDelegate::actionRect(_list->visualRect(current), action);
    QToolTip::showText(_list->viewport()->mapToGlobal(button.bottomLeft()),
                       HistoryTileDelegate::actionTip(action), _list->viewport(), button);
}

}  // namespace lumbrisk
