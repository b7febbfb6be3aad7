#include "billing/page/views/billing_page.h"

#include <QApplication>
#include <QChildEvent>
#include <QComboBox>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "async/detach.h"
#include "billing/core/bill_line_tiles.h"
#include "billing/core/entry_status_model.h"
#include "billing/core/slot_board_model.h"
#include "billing/page/views/billing_counter.h"
#include "billing/page/views/billing_page_keys.h"
#include "billing/page/views/product_grid_sheet.h"
#include "billing/page/views/purchase_slot_view.h"
#include "billing/purchase/purchase_details_panel.h"
#include "billing/views/checkout_bar.h"
#include "billing/views/current_bill_panel.h"
#include "billing/views/entry_status_views.h"
#include "billing/views/slot_boards.h"
#include "dashboard/controller/billing_dashboard_controller.h"
#include "dashboard/core/business_presets.h"
#include "dashboard/core/dashboard_formats.h"
#include "dashboard/core/slot_layout.h"
#include "dashboard/kit/shell_context.h"
#include "ui/base/qt_text.h"
#include "ui/widgets/dialog_layer.h"
#include "ui/widgets/focus_kit.h"
#include "ui/widgets/key_hold.h"
#include "ui/widgets/key_road.h"
#include "ui/widgets/layout_parts.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {

namespace {

// The page is made with its screen, before the screen is put in the window
// it will fill; laid out for the program's visible window from the start, it
// is not built a second time on its first resize.
QSize billingPageWindowSize(const QWidget* screen) {
    if (!screen) {
        return {1280, 800};
    }
    const QWidget* window = screen->window();
    if (window != screen || screen->isVisible()) {
        return window->size();
    }
    QSize widest;
    for (const QWidget* top : QApplication::topLevelWidgets()) {
        if (top != screen && top->isVisible() && top->windowType() == Qt::Window &&
            top->width() > widest.width()) {
            widest = top->size();
        }
    }
    return widest.isValid() ? widest : screen->size();
}

bool sameDrafts(const BillDrafts& a, const BillDrafts& b) {
    if (a.size() != b.size()) {
        return false;
    }
    auto other = b.begin();
    for (const auto& [slot, draft] : a) {
        const auto& [otherSlot, otherDraft] = *other++;
        // Lines never change in place: the same pointers are the same lines.
        if (slot != otherSlot || draft.items() != otherDraft.items() ||
            draft.discountType() != otherDraft.discountType() ||
            draft.discountValue() != otherDraft.discountValue() ||
            draft.waiterTip() != otherDraft.waiterTip() ||
            draft.estimatePrinted() != otherDraft.estimatePrinted()) {
            return false;
        }
    }
    return true;
}

// Whether a slot board shown with `a` would show the same with `b` (every
// field of SlotBoardValues).
bool sameBoardValues(const SlotBoardValues& a, const SlotBoardValues& b) {
    return a.slotCount == b.slotCount && a.selectedSlot == b.selectedSlot && a.names == b.names &&
           a.sections == b.sections && a.preset == b.preset && a.reverseL == b.reverseL &&
           a.dateText == b.dateText && a.dateClosed == b.dateClosed && a.counts == b.counts &&
           a.reverseLStart == b.reverseLStart && a.slideDirection == b.slideDirection &&
           sameDrafts(a.drafts, b.drafts);
}

void setTextKeepingCaret(QLineEdit* field, const std::string& text) {
    const QString wanted = qtext(text);
    if (field && field->text() != wanted) {
        field->setText(wanted);
    }
}

}  // namespace

BillingPage::BillingPage(ShellContext& context, QWidget* parent)
    : QWidget(parent), _context(context) {
    setObjectName(QStringLiteral("billingPage"));
    BillingCounter& counter = BillingCounter::of(context, this);
    counter.attach(this);
    _typing = &counter.typing();
    _page = &counter.controller();
    const QSize window = billingPageWindowSize(context.screen);
    _desktop = window.width() >= kDesktopWidth;
    _sideBySide = usesSideBySide(window);
    _page->setDesktopLayout(_desktop);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    _tabMark = new QWidget(this);
    _tabMark->setObjectName(QStringLiteral("billingTabMark"));
    _tabMark->setFocusPolicy(Qt::TabFocus);
    _tabMark->setFixedSize(0, 0);
    _tabMark->hide();
    // A run that stops without its Enter ends with the pause that ends the
    // typing (a scanner set to send no Enter): its status shows then.
    connect(_typing, &EntryTyping::becameIdle, this, [this] {
        if (_statusHeldForScan) {
            _refreshEntry();
        }
    });
    _warmStep = new QTimer(this);
    _warmStep->setSingleShot(true);
    _warmStep->setInterval(0);
    connect(_warmStep, &QTimer::timeout, this, [this] { _warmNextPart(); });
    _build(context.pagesBuildInSteps);

    connect(_page, &BillingPageController::changed, this, [this] { _refresh(); });
    // A keystroke in the entry card redraws the card alone.
    connect(_page, &BillingPageController::entryChanged, this, [this] {
        _refreshing = true;
        _refreshEntry();
        _refreshing = false;
    });
    connect(_page, &BillingPageController::focusProductRequested, this,
            [this](bool selectAll) { _focusProductAfterFrame(selectAll); });
    connect(_page, &BillingPageController::focusQuantityRequested, this,
            [this] { _focusQuantityAfterFrame(); });
    connect(_page, &BillingPageController::earlyLookupsChanged, this,
            [this] { _holdKeysForLookups(); });
    connect(_page, &BillingPageController::lastAddedMarked, this, [this] {
        if (_billList) {
            QPointer<CurrentBillList> list(_billList);
            QTimer::singleShot(0, this, [list] {
                if (list) {
                    list->scrollToTop(false);
                }
            });
        }
    });
    // The page's keys, on its window's one road (the order of the stages
    // is written in key_road.h).
    _addKeyHandlers();
    _focusWatch = connect(qApp, &QApplication::focusChanged, this,
                          [this](QWidget*, QWidget* now) { _focusMoved(now); });
    _refresh();
}

BillingPage::~BillingPage() {
    // The focus leaves the page's widgets as they go: not seen here any more.
    disconnect(_focusWatch);
    _releaseLookupHold();
}

QLineEdit* BillingPage::quantityField() const {
    return _stepper ? _stepper->field() : nullptr;
}

bool BillingPage::_scanBeingTyped() const {
    if (_typing->idle()) {
        return false;
    }
    const std::shared_ptr<const KeyRun> run = KeyRoad::runNow();
    return run && !run->repeated() && run->text().size() >= static_cast<int>(kScanMinLength) &&
           run->reached(_productField);
}

void BillingPage::_refresh() {
    _refreshing = true;
    _refreshEntry();
    _refreshBill();
    _refreshing = false;
}

void BillingPage::_refreshEntry() {
    const EntrySlotMode mode = _page->mode();
    const bool transfer = mode == EntrySlotMode::transfer;
    _productField->setPlaceholderText(
        transfer   ? QStringLiteral("Search Stock / Barcode")
        : _desktop ? QStringLiteral("Type product or scan barcode, then press Enter")
                   : QStringLiteral("Product / Barcode"));
    if (_productField->text() != qtext(_page->productText())) {
        _productField->setText(qtext(_page->productText()));
        // Text the page put back is replaced by the next scan.
        if (_page->programText()) {
            _productField->selectAll();
        }
    }
    setTextKeepingCaret(_rateField, _page->rateText());
    if (_stepper) {
        // The field mirrors the controller, which takes every typed change.
        setTextKeepingCaret(_stepper->field(), _page->quantityText());
    }
    if (_compactQuantity) {
        _compactQuantity->setText(QStringLiteral("Qty ") + QString::number(_page->entryQuantity()));
    }
    const bool blank = trimmedUtf8(_productField->text()).empty();
    _clearButton->setVisible(!blank);
    const bool showFilter = _page->advancedTools() || _page->selectedCategory() != "All";
    const auto options = _page->categoryOptions();
    bool sameOptions = _categoryFilter->count() == static_cast<int>(options.size());
    for (std::size_t i = 0; sameOptions && i < options.size(); ++i) {
        sameOptions = _categoryFilter->itemText(static_cast<int>(i)) == qtext(options[i]);
    }
    _categoryFilter->blockSignals(true);
    if (!sameOptions) {
        _categoryFilter->clear();
        for (const auto& option : options) {
            _categoryFilter->addItem(qtext(option));
        }
    }
    _categoryFilter->setCurrentText(qtext(_page->selectedCategory()));
    _categoryFilter->blockSignals(false);
    _categoryFilter->setVisible(showFilter);
    _toolsButton->setToolTip(showFilter ? QStringLiteral("Hide tools")
                                        : QStringLiteral("Show tools"));
    _rateField->setVisible(!transfer);
    _addButton->setText(transfer ? QStringLiteral("Transfer") : QStringLiteral("Add"));

    const BillingProductRef exact = _page->exactProduct();
    const BillingProductRef highlighted = _page->highlightedSuggestion();
    EntryStatusInputs inputs;
    inputs.keyboardHighlight = _page->highlightActive();
    inputs.exactProduct = exact.get();
    const BillingProductRef offered = _page->suggestionAtHighlight();
    inputs.highlightedSuggestion = _desktop ? offered.get() : nullptr;
    inputs.transfer = transfer;
    inputs.kot = BusinessPresets::_businessPresetUsesKot(_context.controller.businessPreset());
    inputs.hasEntryText = !blank;
    // Its colours are set through a style sheet: only a new line is worth it.
    std::optional<EntryStatusLine> status = EntryStatusModel::status(inputs);
    _statusHeldForScan = status && !exact && !offered && !transfer && _scanBeingTyped();
    if (_statusHeldForScan) {
        // A code still being scanned is no manual item yet.
        status.reset();
    }
    if (!_statusShown || _shownStatus != status) {
        _status->setStatus(status);
        _shownStatus = status;
        _statusShown = true;
    }

    const auto& list = _page->suggestions();
    const bool quantityFocused = _stepper && _stepper->field()->hasFocus();
    const bool showList = !list.empty() && !exact && !(_desktop && quantityFocused);
    if (showList) {
        std::vector<BillingProduct> products;
        const std::size_t drawn =
            std::min<std::size_t>(list.size(), BillingPageController::kDrawnSuggestionLimit);
        products.reserve(drawn);
        for (std::size_t i = 0; i < drawn; ++i) {
            products.push_back(*list[i]);
        }
        _suggestions->setSuggestions(std::move(products), highlighted ? highlighted->id : "",
                                     transfer);
    }
    _suggestions->setVisible(showList);
}

void BillingPage::_refreshBill() {
    _refreshLines();
    _refreshPurchase();
    _refreshBoards();
    _refreshCheckout();
    if (_parts.empty()) {
        _orderTabChain();
    }
}

std::string BillingPage::_slotLabel() const {
    const BillingDashboardController& dashboard = _context.controller;
    return SlotLayout::_slotLabelFor(dashboard.selectedSlot(), dashboard.slotNames(),
                                     dashboard.businessPreset());
}

void BillingPage::_refreshLines() {
    if (!_billList) {
        return;
    }
    const BillingDashboardController& dashboard = _context.controller;
    const std::int64_t slot = dashboard.selectedSlot();
    const BillDraft& draft = _page->selectedDraft();
    CurrentBillListView view;
    view.recent = _page->lastAddedIndex();
    view.highlightRecent = _page->showLastAdded();
    view.transfer = slot == 0;
    view.discount = slot >= 1;
    view.slotTerm = BusinessPresets::_businessPresetSlotTerm(dashboard.businessPreset());
    view.slot = slot;
    if (view.recent && view.highlightRecent) {
        view.banner = BillLineTiles::lastAddedBanner(*draft.items()[*view.recent]);
    }
    _billList->setLines(draft.items(), view);
    if (_billPanel) {
        _billPanel->setHeader(
            BillLineTiles::header(_slotLabel(), static_cast<std::int64_t>(draft.items().size()),
                                  draft.itemCount(), draft.total(), slot == 0, slot == -1));
    }
}

void BillingPage::_refreshPurchase() {
    // While the purchase table saves, the page takes no input.
    _content->setEnabled(!_page->isSavingPurchaseDraft());
    if (!_purchaseSlot) {
        return;
    }
    const bool purchase = _context.controller.selectedSlot() == -1;
    _purchaseSlot->showInPurchaseTable(purchase);
    if (purchase) {
        _purchaseSlot->refresh(_context.controller.activeBillingDate());
    }
}

void BillingPage::_refreshBoards() {
    if (!_desktopBoard && !_compactBoard && !_sideRail) {
        return;
    }
    BillingDashboardController& dashboard = _context.controller;
    SlotBoardValues board;
    board.slotCount = dashboard.slotCount();
    board.selectedSlot = dashboard.selectedSlot();
    board.names = dashboard.slotNames();
    board.sections = dashboard.slotSections();
    board.preset = dashboard.businessPreset();
    board.reverseL = !_desktop && dashboard.verticalSlots();
    board.dateText = DashboardFormats::_formatDateOnly(dashboard.activeBillingDate());
    board.dateClosed = dashboard._isBusinessDateClosed(dashboard.activeBillingDate());
    board.drafts = dashboard.drafts();
    board.counts = SlotBoardModel::counts(dashboard.drafts());
    _reverseL.fitTo(board.slotCount);
    board.reverseLStart = _reverseL.start();
    board.slideDirection = _reverseL.direction();
    // The page redraws on every change of the add and of the dashboard's
    // busy flags; the boards take only what changes them.
    if (!_shownBoard || !sameBoardValues(*_shownBoard, board)) {
        if (_desktopBoard) {
            _desktopBoard->setValues(board);
        }
        if (_compactBoard) {
            _compactBoard->setValues(board);
        }
        if (_sideRail) {
            const bool rail = SlotNavigatorRules::usesSideRail(_desktop, dashboard.verticalSlots(),
                                                               board.slotCount);
            _sideRail->setVisible(rail);
            if (rail) {
                _sideRail->setValues(board);
            }
        }
        _shownBoard = std::move(board);
    }
}

void BillingPage::_refreshCheckout() {
    if (!_checkout) {
        return;
    }
    const BillingDashboardController& dashboard = _context.controller;
    const std::int64_t slot = dashboard.selectedSlot();
    const BillDraft& draft = _page->selectedDraft();
    CheckoutBarValues values;
    values.slotLabel = _slotLabel();
    values.lineCount = static_cast<std::int64_t>(draft.items().size());
    values.itemCount = draft.itemCount();
    values.subtotal = draft.subtotal();
    values.discountAmount = draft.discountAmount();
    values.total = draft.total();
    values.waiterTip = draft.waiterTip();
    values.discountType = _page->discountType();
    values.transferMode = slot == 0;
    values.purchaseMode = slot == -1;
    values.preset = dashboard.businessPreset();
    values.guideMode = dashboard.guideMode();
    _checkout->setValues(values, window() ? window()->width() : width());
    if (_checkout->discountText() != qtext(_page->discountText()) &&
        !(_checkout->discountField() && _checkout->discountField()->hasFocus())) {
        _checkout->setDiscountText(qtext(_page->discountText()));
    }
}

void BillingPage::_orderTabChain() {
    if (!_tabChainStale) {
        return;
    }
    _tabChainStale = false;
    // In reading order. On the compact page the slots sit above the entry
    // card; on the wide page the lines follow the card (and the purchase
    // details), as they would read under it, and the slots come after them.
    std::vector<QWidget*> parts;
    if (_desktop) {
        parts = {_entryCard, _purchaseSlot, _billPanel, _desktopBoard, _checkout};
    } else {
        parts = {_compactBoard, _entryCard, _purchaseSlot, _billList, _sideRail, _checkout};
    }
    setTabChain(_tabMark, parts);
}

void BillingPage::openProductGrid() {
    if (_page->productGridGuideShown()) {
        return;
    }
    // The card waits for the sheet; a tapped product is added once it is gone.
    const auto run = [](QPointer<BillingPage> self) -> QCoro::Task<void> {
        auto preparing = self->_page->productGridIndexAsync();
        std::shared_ptr<const PosProductGridIndex> index = co_await preparing;
        if (!self || !self->isVisible()) {
            co_return;
        }
        auto opening = openPosProductGrid(self, std::move(index), self->_page->popularPool(),
                                          self->_page->mode() == EntrySlotMode::transfer);
        const std::optional<BillingProductRef> chosen = co_await opening;
        if (self && chosen) {
            self->_page->quickAddProduct(*chosen);
        }
    };
    detach(run(QPointer<BillingPage>(this)));
}

void BillingPage::_scrollReverseLSlots(std::int64_t delta) {
    if (_reverseL.scroll(delta, _context.controller.slotCount())) {
        _refreshBill();
    }
}

void BillingPage::_fitBillColumn() {
    if (_billColumn) {
        const double main = std::max(0, width() - 24);
        _billColumn->setFixedWidth(
            static_cast<int>(SlotNavigatorRules::desktopLeftColumnWidth(main)));
    }
}

void BillingPage::_focusProductAfterFrame(bool selectAll) {
    QPointer<QLineEdit> field(_productField);
    const QString asked = field ? field->text() : QString();
    QTimer::singleShot(0, this, [this, field, selectAll, asked] {
        if (field && field->isVisible()) {
            field->setFocus(Qt::OtherFocusReason);
            // Text the page put back is replaced by the next scan, also when
            // the field had the focus already; what was typed meanwhile (a
            // scan's first keys over that text) is the cashier's and stays
            // as typed.
            if ((selectAll && field->text() == asked) || _page->programText()) {
                field->selectAll();
            }
        }
    });
}

void BillingPage::_holdKeysForLookups() {
    if (_page->earlyLookups()) {
        if (!_lookupHold) {
            _lookupHold = &KeyHold::begin(window(), HoldReason::lookups, this);
        }
        return;
    }
    // A turn later: the focus has gone where the looked-up entry sent it
    // (the quantity field of a name picked) before the keys follow it.
    QTimer::singleShot(0, this, [self = QPointer<BillingPage>(this)] {
        if (self && !self->_page->earlyLookups()) {
            self->_releaseLookupHold();
        }
    });
}

void BillingPage::_releaseLookupHold() {
    if (const QPointer<KeyHold> hold = std::exchange(_lookupHold, nullptr)) {
        hold->end(HoldReason::lookups, this);
    }
}

void BillingPage::_focusQuantityAfterFrame() {
    if (!_stepper) {
        return;
    }
    QPointer<QLineEdit> field(_stepper->field());
    QPointer<BillingPage> self(this);
    QTimer::singleShot(0, this, [self, field] {
        if (field && field->isVisible()) {
            field->setText(qtext(self->_page->quantityText()));
            field->setFocus(Qt::OtherFocusReason);
            field->selectAll();
            self->_refreshEntry();
        }
    });
}

bool BillingPage::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::ChildAdded &&
        static_cast<QChildEvent*>(event)->child()->isWidgetType()) {
        _tabChainStale = true;
    }
    if (event->type() == QEvent::FocusOut && _stepper && watched == _stepper->field()) {
        QTimer::singleShot(0, this, [self = QPointer<BillingPage>(this)] {
            if (self) {
                self->_refreshEntry();
            }
        });
    }
    return QWidget::eventFilter(watched, event);
}

void BillingPage::_focusMoved(QWidget* now) {
    if (!now || layerOf(now) != window()) {
        return;
    }
    // The product field takes the focus back after every add, slot tap and
    // dialog: on a short window it comes back into view with it.
    if (_pageScroll && isAncestorOf(now) && QApplication::mouseButtons() == Qt::NoButton) {
        _pageScroll->showWhole(now);
    }
    // Text the page put into the field is replaced by the next scan.
    if (now == _productField && _page->programText()) {
        _productField->selectAll();
    }
}

bool BillingPage::usesSideBySide(QSize window) {
    return window.height() <
           (window.width() >= kDesktopWidth ? kRoomyDesktopHeight : kRoomyCompactHeight);
}

void BillingPage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const QWidget* top = window();
    const QSize size = top ? top->size() : this->size();
    const bool desktop = size.width() >= kDesktopWidth;
    const bool sideBySide = usesSideBySide(size);
    if (desktop != _desktop || sideBySide != _sideBySide) {
        // The focused field goes with the old layout: its product field
        // takes the keys in the new one.
        const QWidget* focused = QApplication::focusWidget();
        const bool hadFocus = focused && _content && _content->isAncestorOf(focused);
        _desktop = desktop;
        _sideBySide = sideBySide;
        _page->setDesktopLayout(desktop);
        _stepper = nullptr;
        _compactQuantity = nullptr;
        _billPanel = nullptr;
        _desktopBoard = nullptr;
        _compactBoard = nullptr;
        _sideRail = nullptr;
        _billColumn = nullptr;
        _currentItemsTitle = nullptr;
        _pageScroll = nullptr;
        _build();
        _refresh();
        if (hadFocus) {
            _focusProductAfterFrame(false);
        }
    } else if (_checkout) {
        // The page is built before it is put on the screen; the bar was
        // measured against the page alone then.
        _checkout->fitWindowWidth(size.width());
        _orderTabChain();
    }
    _fitBillColumn();
}

void BillingPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!_focusedOnce) {
        _focusedOnce = true;
        _focusProductAfterFrame(false);
    }
}

}  // namespace lumbrisk
