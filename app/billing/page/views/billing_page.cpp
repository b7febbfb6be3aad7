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

GuideInfo guideInfoOf(const BillingGuideEntry& entry) {
    return {entry.title, entry.summary, entry.points};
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
    _build();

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

void BillingPage::_build() {
    _shownBoard.reset();
    _statusShown = false;
    if (_content) {
        _content->deleteLater();
        _content->hide();
    }
    _content = new QWidget;
    _content->setObjectName(QStringLiteral("billingPageContent"));
    layout()->addWidget(_content);
    auto* column = new QVBoxLayout(_content);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);

    SlotBoardCallbacks slotCallbacks;
    QPointer<BillingPage> self(this);
    slotCallbacks.tap = [self](std::int64_t slot) {
        if (self) {
            detach(self->_page->handleSlotTap(slot));
        }
    };
    slotCallbacks.longPress = [self](std::int64_t slot) {
        if (self && !self->_page->slotGuideShown(slot)) {
            detach(self->_context.controller._renameSlot(slot));
        }
    };
    slotCallbacks.shift = [self](std::int64_t delta) {
        if (self) {
            self->_scrollReverseLSlots(delta);
        }
    };

    CurrentBillListActions listActions;
    listActions.tap = [self](std::size_t index) {
        if (self) {
            self->_page->loadItemForCorrection(index);
        }
    };
    listActions.decrease = [self](std::size_t index) {
        if (self) {
            detach(self->_page->stepBillItemQuantity(static_cast<std::int64_t>(index), -1));
        }
    };
    listActions.increase = [self](std::size_t index) {
        if (self) {
            detach(self->_page->stepBillItemQuantity(static_cast<std::int64_t>(index), +1));
        }
    };
    // A step by key keeps the focus on its button: Enter again steps again.
    listActions.keyStep = [self](std::size_t index, std::int64_t delta) {
        if (self) {
            detach(
                self->_page->stepBillItemQuantity(static_cast<std::int64_t>(index), delta, true));
        }
    };
    listActions.discount = [self](std::size_t index) {
        if (self) {
            detach(self->_context.controller._editSelectedItemDiscount(
                static_cast<std::int64_t>(index)));
        }
    };
    _billList = new CurrentBillList(_desktop, listActions);
    _billList->setObjectName(QStringLiteral("currentBillList"));

    QWidget* entry = _buildEntryCard();
    _entryCard = entry;
    // On a short window (1024 x 600, or an unmaximised 1366 x 768, with the
    // past-date strip above) the parts over the checkout bar may need more
    // than its height: they scroll, and the bar with the bill's actions
    // stays whole at the foot. Where there is room they fill the height.
    auto* upper = new QWidget;
    upper->setAutoFillBackground(false);
    if (_desktop) {
        // The bill takes a column of its own at the page's full height,
        // beside the entry card, the purchase details and the slots, which
        // scroll when they need more room. On a short window (1366 x 768)
        // four lines of the bill would not fit under the entry card; on a
        // tall one (1920 x 1080) the slots beside a stacked entry card and
        // bill would leave most of their column empty while the bill kept a
        // few lines under the card's suggestions. There the entry side keeps
        // the left column's width and the bill takes the rest; on a short
        // window the bill keeps the left column's width.
        auto* row = new QHBoxLayout(upper);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        auto* entrySide = new QWidget;
        entrySide->setObjectName(QStringLiteral("billingEntrySide"));
        auto* entryColumn = new QVBoxLayout(entrySide);
        entryColumn->setContentsMargins(0, 0, 0, 0);
        entryColumn->setSpacing(10);
        entryColumn->addWidget(entry);
        _purchaseSlot = new PurchaseSlotView(*_page);
        // The details keep their height: the column scrolls instead.
        _purchaseSlot->panel()->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        entryColumn->addWidget(_purchaseSlot);
        _desktopBoard = new DesktopSlotBoard(slotCallbacks);
        entryColumn->addWidget(_desktopBoard, 1);
        _pageScroll = new ShortSpaceScroll;
        _pageScroll->setObjectName(QStringLiteral("billingPageScroll"));
        _pageScroll->setWidget(entrySide);
        row->addWidget(_pageScroll, _sideBySide ? 1 : 0);
        auto* divider = new QFrame;
        divider->setFrameShape(QFrame::VLine);
        row->addWidget(divider);
        _billPanel = new DesktopCurrentBillPanel(_billList);
        row->addWidget(_billPanel, _sideBySide ? 0 : 1);
        _billColumn = _sideBySide ? static_cast<QWidget*>(_billPanel) : _pageScroll;
        _fitBillColumn();
    } else if (!_sideBySide) {
        auto* upperColumn = new QVBoxLayout(upper);
        upperColumn->setContentsMargins(0, 0, 0, 0);
        upperColumn->setSpacing(10);
        // As on the wide page: the parts above scroll before the bill shows
        // fewer than four whole lines.
        _billList->setWholeLines(4);
        _compactBoard = new CompactSlotBoard(slotCallbacks);
        upperColumn->addWidget(_compactBoard);
        // The main column beside the reverse-L rail, which hides when the
        // slots do not run along a reversed L.
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        auto* main = new QVBoxLayout;
        main->setSpacing(10);
        // The rail starts 6 above the main column, closing up to the board.
        main->setContentsMargins(0, 6, 0, 0);
        main->addWidget(entry);
        _purchaseSlot = new PurchaseSlotView(*_page);
        main->addWidget(_purchaseSlot);
        _currentItemsTitle = new QLabel(QStringLiteral("Current Items"));
        _currentItemsTitle->setObjectName(QStringLiteral("currentItemsTitle"));
        main->addWidget(_currentItemsTitle);
        main->addWidget(_billList, 1);
        row->addLayout(main, 1);
        _sideRail = new SlotSideRail(slotCallbacks);
        row->addWidget(_sideRail);
        upperColumn->addLayout(row, 1);
    } else {
        // A short compact window: under the slots and the entry card the
        // bill would get a line or less, so it stands beside them at the
        // window's full height, and the slots and the entry card scroll on
        // their own when they need more.
        column->setContentsMargins(12, 6, 12, 6);
        column->setSpacing(6);
        auto* row = new QHBoxLayout(upper);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(8);
        auto* sides = new QHBoxLayout;
        sides->setSpacing(12);
        // The rail starts 6 above the two columns, closing up to the top.
        sides->setContentsMargins(0, 6, 0, 0);
        auto* entrySide = new QWidget;
        entrySide->setObjectName(QStringLiteral("billingEntrySide"));
        auto* entryColumn = new QVBoxLayout(entrySide);
        entryColumn->setContentsMargins(0, 0, 0, 0);
        entryColumn->setSpacing(10);
        _compactBoard = new CompactSlotBoard(slotCallbacks);
        entryColumn->addWidget(_compactBoard);
        entryColumn->addWidget(entry);
        _purchaseSlot = new PurchaseSlotView(*_page);
        entryColumn->addWidget(_purchaseSlot);
        entryColumn->addStretch();
        _pageScroll = new ShortSpaceScroll;
        _pageScroll->setObjectName(QStringLiteral("billingPageScroll"));
        _pageScroll->setWidget(entrySide);
        sides->addWidget(_pageScroll, 9);
        _currentItemsTitle = new QLabel(QStringLiteral("Current Items"));
        _currentItemsTitle->setObjectName(QStringLiteral("currentItemsTitle"));
        _billList->setHeading(_currentItemsTitle);
        sides->addWidget(_billList, 11);
        row->addLayout(sides, 1);
        _sideRail = new SlotSideRail(slotCallbacks);
        row->addWidget(_sideRail);
    }
    if (!_pageScroll) {
        _pageScroll = new ShortSpaceScroll;
        _pageScroll->setObjectName(QStringLiteral("billingPageScroll"));
        _pageScroll->setWidget(upper);
        column->addWidget(_pageScroll, 1);
    } else {
        column->addWidget(upper, 1);
    }

    CheckoutBarCallbacks bar;
    const auto button = [self](BillingCheckoutAction action) {
        return [self, action] {
            if (self) {
                self->_page->runCheckoutButton(action);
            }
        };
    };
    bar.paid = button(BillingCheckoutAction::paid);
    bar.credit = button(BillingCheckoutAction::credit);
    bar.printEstimate = button(BillingCheckoutAction::estimate);
    bar.printToken = button(BillingCheckoutAction::token);
    bar.printKot = button(BillingCheckoutAction::kot);
    bar.shift = button(BillingCheckoutAction::shift);
    bar.merge = button(BillingCheckoutAction::merge);
    bar.transferPrintOnly = button(BillingCheckoutAction::transferPrintOnly);
    bar.transferSave = button(BillingCheckoutAction::transferSave);
    bar.transferSaveAndPrint = button(BillingCheckoutAction::transferSaveAndPrint);
    bar.savePurchase = [self] {
        if (self) {
            self->_page->runSavePurchaseButton();
        }
    };
    bar.collect = [self] {
        if (self) {
            self->_page->runIntent(BillingIntent::collect);
        }
    };
    bar.changeDiscountType = [self](const std::string& type) {
        if (self) {
            detach(self->_page->changeDiscountType(type));
        }
    };
    bar.discountEdited = [self](const QString& text) {
        if (self && !self->_refreshing) {
            detach(self->_page->commitDiscount(utf8(text)));
        }
    };
    bar.showGuide = [self](const BillingGuideEntry& entry) {
        if (self && self->_context.showGuide) {
            self->_context.showGuide(guideInfoOf(entry));
        }
    };
    _checkout = new CheckoutBar(std::move(bar));
    column->addWidget(_checkout);
    // A part that makes a widget of its own anew (a board's strip for
    // another arrangement, the bar's buttons for another layout) puts it at
    // the end of the window's Tab chain: the chain is set again after it.
    for (QWidget* part : {static_cast<QWidget*>(_compactBoard), _entryCard,
                          static_cast<QWidget*>(_purchaseSlot), static_cast<QWidget*>(_billList),
                          static_cast<QWidget*>(_billPanel), static_cast<QWidget*>(_desktopBoard),
                          static_cast<QWidget*>(_sideRail), static_cast<QWidget*>(_checkout)}) {
        if (part) {
            part->installEventFilter(this);
        }
    }
    _tabChainStale = true;
}

QWidget* BillingPage::_buildEntryCard() {
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("billEntryCard"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(6);
    if (_desktop) {
        auto* header = new QHBoxLayout;
        auto* title = new QLabel(QStringLiteral("Product Entry"));
        title->setObjectName(QStringLiteral("entryCardTitle"));
        header->addWidget(title);
        header->addStretch();
        auto* cap = new QLabel(QStringLiteral("F2"));
        cap->setObjectName(QStringLiteral("shortcutKeyCap"));
        header->addWidget(cap);
        column->addLayout(header);
    }
    _categoryFilter = new QComboBox;
    _categoryFilter->setObjectName(QStringLiteral("billingCategoryFilter"));
    connect(_categoryFilter, &QComboBox::textActivated, this,
            [this](const QString& text) { _page->changeCategory(utf8(text)); });
    column->addWidget(_categoryFilter);

    auto* fieldRow = new QHBoxLayout;
    _productField = new QLineEdit;
    _productField->setObjectName(QStringLiteral("billingProductField"));
    // Where every code is meant: a run typed here is its own.
    _productField->setProperty(kTakesScans, true);
    markFirstField(_productField);
    connect(_productField, &QLineEdit::textEdited, this,
            [this](const QString& text) { _page->setProductText(utf8(text)); });
    fieldRow->addWidget(_productField, 1);
    _clearButton = new QToolButton;
    _clearButton->setObjectName(QStringLiteral("clearProductButton"));
    _clearButton->setText(QStringLiteral("\u2715"));
    _clearButton->setToolTip(QStringLiteral("Clear product"));
    connect(_clearButton, &QToolButton::clicked, this, [this] { _page->clearProduct(); });
    // Its place is kept while it is hidden: the card keeps its size as the
    // cashier types and scans, so the bill under it does not move (and
    // need not be drawn again) at every entry.
    QSizePolicy clearPolicy = _clearButton->sizePolicy();
    clearPolicy.setRetainSizeWhenHidden(true);
    _clearButton->setSizePolicy(clearPolicy);
    fieldRow->addWidget(_clearButton);
    auto* grid = new QToolButton;
    grid->setObjectName(QStringLiteral("productGridButton"));
    grid->setText(QStringLiteral("\u25A6"));
    grid->setToolTip(QStringLiteral("POS product grid"));
    connect(grid, &QToolButton::clicked, this, [this] { openProductGrid(); });
    fieldRow->addWidget(grid);
    _toolsButton = new QToolButton;
    _toolsButton->setObjectName(QStringLiteral("toolsButton"));
    _toolsButton->setText(QStringLiteral("\u2699"));
    connect(_toolsButton, &QToolButton::clicked, this, [this] { _page->toggleAdvancedTools(); });
    fieldRow->addWidget(_toolsButton);
    auto* camera = new QToolButton;
    camera->setObjectName(QStringLiteral("cameraScannerButton"));
    camera->setText(QStringLiteral("\u2630"));
    camera->setToolTip(QStringLiteral("Camera scanner"));
    connect(camera, &QToolButton::clicked, this, [this] { _page->openCameraScanner(); });
    fieldRow->addWidget(camera);
    column->addLayout(fieldRow);

    _status = new ProductEntryStatus;
    // Like the clear button, the status line keeps its place while hidden.
    QSizePolicy statusPolicy = _status->sizePolicy();
    statusPolicy.setRetainSizeWhenHidden(true);
    _status->setSizePolicy(statusPolicy);
    column->addWidget(_status);
    _suggestions = new ProductSuggestionStrip(_desktop, [this](const BillingProduct& product) {
        for (const auto& candidate : _page->suggestions()) {
            if (candidate->id == product.id) {
                _page->selectSuggestedProduct(candidate);
                return;
            }
        }
    });
    column->addWidget(_suggestions);

    auto* row = new QHBoxLayout;
    if (_desktop) {
        QuantityStepperActions actions;
        actions.decrease = [this] { _page->stepEntryQuantity(-1); };
        actions.increase = [this] { _page->stepEntryQuantity(+1); };
        actions.changed = [this](const QString& text) { _page->setQuantityText(utf8(text)); };
        actions.submit = [this] { _page->addItem(); };
        _stepper = new DesktopQuantityStepper(actions);
        row->addWidget(_stepper);
        connect(_stepper->field(), &QLineEdit::textEdited, this,
                [this](const QString& text) { _page->setQuantityText(utf8(text)); });
        _stepper->field()->installEventFilter(this);
    } else {
        auto* minus = new QToolButton;
        minus->setText(QStringLiteral("\u2212"));
        minus->setToolTip(QStringLiteral("Decrease quantity"));
        connect(minus, &QToolButton::clicked, this, [this] { _page->changeQuantity(-1); });
        _compactQuantity = new QLabel;
        _compactQuantity->setObjectName(QStringLiteral("compactEntryQuantity"));
        auto* plus = new QToolButton;
        plus->setText(QStringLiteral("+"));
        plus->setToolTip(QStringLiteral("Increase quantity"));
        connect(plus, &QToolButton::clicked, this, [this] { _page->changeQuantity(+1); });
        row->addWidget(minus);
        row->addWidget(_compactQuantity);
        row->addWidget(plus);
    }
    _rateField = new QLineEdit;
    _rateField->setObjectName(QStringLiteral("billingRateField"));
    markAmountField(_rateField);
    _rateField->setPlaceholderText(QStringLiteral("Rate"));
    connect(_rateField, &QLineEdit::textEdited, this,
            [this](const QString& text) { _page->setRateText(utf8(text)); });
    connect(_rateField, &QLineEdit::returnPressed, this, [this] { _page->addItem(); });
    row->addWidget(_rateField, 1);
    _addButton = new QPushButton;
    _addButton->setObjectName(QStringLiteral("billingAddButton"));
    connect(_addButton, &QPushButton::clicked, this, [this] { _page->addItem(); });
    row->addWidget(_addButton);
    column->addLayout(row);
    // Tab walks the card as it reads: product, quantity, rate, Add; the
    // small buttons beside them come after.
    QWidget* previous = _productField;
    for (QWidget* next : {static_cast<QWidget*>(quantityField()), static_cast<QWidget*>(_rateField),
                          static_cast<QWidget*>(_addButton)}) {
        if (next) {
            QWidget::setTabOrder(previous, next);
            previous = next;
        }
    }
    return card;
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
    BillingDashboardController& dashboard = _context.controller;
    const std::int64_t slot = dashboard.selectedSlot();
    const std::string preset = dashboard.businessPreset();
    const BillDraft& draft = _page->selectedDraft();
    const bool transfer = slot == 0;
    const bool purchase = slot == -1;
    const std::string label = SlotLayout::_slotLabelFor(slot, dashboard.slotNames(), preset);

    CurrentBillListView view;
    view.recent = _page->lastAddedIndex();
    view.highlightRecent = _page->showLastAdded();
    view.transfer = transfer;
    view.discount = slot >= 1;
    view.slotTerm = BusinessPresets::_businessPresetSlotTerm(preset);
    view.slot = slot;
    if (view.recent && view.highlightRecent) {
        view.banner = BillLineTiles::lastAddedBanner(*draft.items()[*view.recent]);
    }
    _billList->setLines(draft.items(), view);
    _purchaseSlot->showInPurchaseTable(purchase);
    if (purchase) {
        _purchaseSlot->refresh(dashboard.activeBillingDate());
    }
    // While the purchase table saves, the page takes no input.
    _content->setEnabled(!_page->isSavingPurchaseDraft());
    if (_billPanel) {
        _billPanel->setHeader(
            BillLineTiles::header(label, static_cast<std::int64_t>(draft.items().size()),
                                  draft.itemCount(), draft.total(), transfer, purchase));
    }

    SlotBoardValues board;
    board.slotCount = dashboard.slotCount();
    board.selectedSlot = slot;
    board.names = dashboard.slotNames();
    board.sections = dashboard.slotSections();
    board.preset = preset;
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
    CheckoutBarValues values;
    values.slotLabel = label;
    values.lineCount = static_cast<std::int64_t>(draft.items().size());
    values.itemCount = draft.itemCount();
    values.subtotal = draft.subtotal();
    values.discountAmount = draft.discountAmount();
    values.total = draft.total();
    values.waiterTip = draft.waiterTip();
    values.discountType = _page->discountType();
    values.transferMode = transfer;
    values.purchaseMode = purchase;
    values.preset = preset;
    values.guideMode = dashboard.guideMode();
    _checkout->setValues(values, window() ? window()->width() : width());
    if (_checkout->discountText() != qtext(_page->discountText()) &&
        !(_checkout->discountField() && _checkout->discountField()->hasFocus())) {
        _checkout->setDiscountText(qtext(_page->discountText()));
    }
    _orderTabChain();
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
    if (!now || now->window() != window()) {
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
