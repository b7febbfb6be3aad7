// BillingPage's parts: the entry card, the purchase details, the slots, the
// bill and the checkout bar, and how the page puts them together. The page
// being opened puts its entry card in at once and each other part in a turn
// of its own (buildNextPart), so no turn of the event loop holds the screen
// for the whole page; built any other way, it is whole at once.
#include <QComboBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>
#include <utility>

#include "async/detach.h"
#include "billing/page/views/billing_page.h"
#include "billing/page/views/purchase_slot_view.h"
#include "billing/purchase/purchase_details_panel.h"
#include "billing/views/checkout_bar.h"
#include "billing/views/current_bill_panel.h"
#include "billing/views/entry_status_views.h"
#include "billing/views/slot_boards.h"
#include "dashboard/controller/billing_dashboard_controller.h"
#include "dashboard/kit/shell_context.h"
#include "ui/base/qt_text.h"
#include "ui/widgets/focus_kit.h"
#include "ui/widgets/key_road.h"
#include "ui/widgets/layout_parts.h"

namespace lumbrisk {

namespace {

GuideInfo checkoutGuideInfo(const BillingGuideEntry& entry) {
    return {entry.title, entry.summary, entry.points};
}

// A part made in one turn and put in place in a later one.
struct UnplacedPart {
    std::unique_ptr<QWidget> widget;
};

}  // namespace

void BillingPage::_build(bool inSteps) {
    _shownBoard.reset();
    _statusShown = false;
    // A part made and not yet put in place goes with the parts left.
    _billList = nullptr;
    _parts.clear();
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

    // The frame of the parts and the entry card now, for the keys typed
    // meanwhile; each other part into its place in the order the page reads.
    QWidget* entry = _buildEntryCard();
    _entryCard = entry;
    QBoxLayout* entryColumn = nullptr;
    // Where the compact page's slots, bill and rail go.
    QBoxLayout* compactBoardInto = nullptr;
    QBoxLayout* railRow = nullptr;
    std::function<void(QLabel*)> placeBill;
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
        auto* sideColumn = new QVBoxLayout(entrySide);
        sideColumn->setContentsMargins(0, 0, 0, 0);
        sideColumn->setSpacing(10);
        sideColumn->addWidget(entry);
        entryColumn = sideColumn;
        _pageScroll = new ShortSpaceScroll;
        _pageScroll->setObjectName(QStringLiteral("billingPageScroll"));
        _pageScroll->setWidget(entrySide);
        row->addWidget(_pageScroll, _sideBySide ? 1 : 0);
        auto* divider = new QFrame;
        divider->setFrameShape(QFrame::VLine);
        row->addWidget(divider);
        _parts.push_back([this, sideColumn, inSteps] {
            _desktopBoard = new DesktopSlotBoard(_slotBoardCallbacks());
            sideColumn->addWidget(_desktopBoard, 1);
            _shownBoard.reset();  // the new board has shown nothing yet
            _drawPartNow(inSteps, &BillingPage::_refreshBoards);
        });
        // The bill's panel is made in one turn and put in place in the
        // next: each of the two looks up fonts of its own (its icon's among
        // them, from a font found by a search of the installed fonts). One
        // made and never put in place (the page drawn anew between) goes.
        const auto made = std::make_shared<UnplacedPart>();
        _parts.push_back([this, made] {
            _billList = new CurrentBillList(_desktop, _billListActions());
            _billList->setObjectName(QStringLiteral("currentBillList"));
            made->widget.reset(new DesktopCurrentBillPanel(_billList));
        });
        _parts.push_back([this, row, inSteps, made] {
            _billPanel = static_cast<DesktopCurrentBillPanel*>(made->widget.release());
            row->addWidget(_billPanel, _sideBySide ? 0 : 1);
            _billColumn = _sideBySide ? static_cast<QWidget*>(_billPanel) : _pageScroll;
            _fitBillColumn();
            _drawPartNow(inSteps, &BillingPage::_refreshLines);
        });
    } else if (!_sideBySide) {
        auto* upperColumn = new QVBoxLayout(upper);
        upperColumn->setContentsMargins(0, 0, 0, 0);
        upperColumn->setSpacing(10);
        // The main column beside the reverse-L rail, which hides when the
        // slots do not run along a reversed L.
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        auto* main = new QVBoxLayout;
        main->setSpacing(10);
        // The rail starts 6 above the main column, closing up to the board.
        main->setContentsMargins(0, 6, 0, 0);
        main->addWidget(entry);
        entryColumn = main;
        row->addLayout(main, 1);
        upperColumn->addLayout(row, 1);
        compactBoardInto = upperColumn;
        railRow = row;
        placeBill = [this, main](QLabel* title) {
            // As on the wide page: the parts above scroll before the bill
            // shows fewer than four whole lines.
            _billList->setWholeLines(4);
            main->addWidget(title);
            main->addWidget(_billList, 1);
        };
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
        auto* sideColumn = new QVBoxLayout(entrySide);
        sideColumn->setContentsMargins(0, 0, 0, 0);
        sideColumn->setSpacing(10);
        sideColumn->addWidget(entry);
        sideColumn->addStretch();
        entryColumn = sideColumn;
        _pageScroll = new ShortSpaceScroll;
        _pageScroll->setObjectName(QStringLiteral("billingPageScroll"));
        _pageScroll->setWidget(entrySide);
        sides->addWidget(_pageScroll, 9);
        row->addLayout(sides, 1);
        compactBoardInto = sideColumn;
        railRow = row;
        placeBill = [this, sides](QLabel* title) {
            _billList->setHeading(title);
            sides->addWidget(_billList, 11);
        };
    }
    if (!_desktop) {
        // The slots above the entry card (or beside it), the bill under or
        // beside it, the reverse-L rail at the side.
        _parts.push_back([this, compactBoardInto, inSteps] {
            _compactBoard = new CompactSlotBoard(_slotBoardCallbacks());
            compactBoardInto->insertWidget(0, _compactBoard);
            _shownBoard.reset();  // the new board has shown nothing yet
            _drawPartNow(inSteps, &BillingPage::_refreshBoards);
        });
        _parts.push_back([this, placeBill, inSteps] {
            _billList = new CurrentBillList(_desktop, _billListActions());
            _billList->setObjectName(QStringLiteral("currentBillList"));
            _currentItemsTitle = new QLabel(QStringLiteral("Current Items"));
            _currentItemsTitle->setObjectName(QStringLiteral("currentItemsTitle"));
            placeBill(_currentItemsTitle);
            _drawPartNow(inSteps, &BillingPage::_refreshLines);
        });
        _parts.push_back([this, railRow, inSteps] {
            _sideRail = new SlotSideRail(_slotBoardCallbacks());
            railRow->addWidget(_sideRail);
            _shownBoard.reset();
            _drawPartNow(inSteps, &BillingPage::_refreshBoards);
        });
    }
    if (!_pageScroll) {
        _pageScroll = new ShortSpaceScroll;
        _pageScroll->setObjectName(QStringLiteral("billingPageScroll"));
        _pageScroll->setWidget(upper);
        column->addWidget(_pageScroll, 1);
    } else {
        column->addWidget(upper, 1);
    }
    // The purchase details go under the entry card (shown for the purchase
    // table only): first of the parts, so the card's column reads in order.
    _parts.push_front([this, entryColumn, inSteps] {
        _purchaseSlot = new PurchaseSlotView(*_page);
        if (_desktop) {
            // The details keep their height: the column scrolls instead.
            _purchaseSlot->panel()->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        }
        entryColumn->insertWidget(entryColumn->indexOf(_entryCard) + 1, _purchaseSlot);
        _drawPartNow(inSteps, &BillingPage::_refreshPurchase);
    });
    _parts.push_back([this, column, inSteps] {
        _checkout = new CheckoutBar(_checkoutCallbacks());
        column->addWidget(_checkout);
        // A part that makes a widget of its own anew (a board's strip for
        // another arrangement, the bar's buttons for another layout) puts it
        // at the end of the window's Tab chain: the chain is set again after
        // it.
        for (QWidget* part :
             {static_cast<QWidget*>(_compactBoard), _entryCard,
              static_cast<QWidget*>(_purchaseSlot), static_cast<QWidget*>(_billList),
              static_cast<QWidget*>(_billPanel), static_cast<QWidget*>(_desktopBoard),
              static_cast<QWidget*>(_sideRail), static_cast<QWidget*>(_checkout)}) {
            if (part) {
                part->installEventFilter(this);
            }
        }
        _tabChainStale = true;
        _drawPartNow(inSteps, &BillingPage::_refreshCheckout);
    });
    if (inSteps) {
        // Each part drew itself as it went in: the Tab chain, once all are.
        _parts.push_back([this] {
            _orderTabChain();
            _warmPartsOffWindow();
        });
    } else {
        while (!_parts.empty()) {
            _buildNextPart();
        }
    }
}

bool BillingPage::_buildNextPart() {
    if (_parts.empty()) {
        return false;
    }
    // Taken out first: a part may start the page again.
    const std::function<void()> part = std::move(_parts.front());
    _parts.pop_front();
    part();
    return !_parts.empty();
}

void BillingPage::_drawPartNow(bool inSteps, void (BillingPage::*draw)()) {
    // Made whole at once, the page is drawn after all its parts are in.
    if (inSteps) {
        const bool was = std::exchange(_refreshing, true);
        (this->*draw)();
        _refreshing = was;
    }
}

bool BillingPage::buildNextPart() {
    return _buildNextPart();
}

void BillingPage::_warmPartsOffWindow() {
    _warmParts.clear();
    // In the order the window paints them. The slots and the checkout bar
    // each paint many tiles and buttons: one of those a turn.
    const auto inPieces = [](QWidget* part) {
        std::vector<QWidget*> pieces;
        for (QWidget* inside = part; inside && pieces.empty();) {
            QWidget* only = nullptr;
            int shown = 0;
            for (QWidget* child : inside->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (!child->isHidden()) {
                    only = child;
                    ++shown;
                }
            }
            if (shown == 1) {
                inside = only;
                continue;
            }
            for (QWidget* child : inside->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                if (!child->isHidden()) {
                    pieces.push_back(child);
                }
            }
            if (pieces.empty()) {
                pieces.push_back(inside);
            }
        }
        return pieces;
    };
    for (QWidget* part :
         {static_cast<QWidget*>(_compactBoard), _entryCard, static_cast<QWidget*>(_purchaseSlot),
          _billPanel ? static_cast<QWidget*>(_billPanel) : _billList,
          static_cast<QWidget*>(_desktopBoard), static_cast<QWidget*>(_sideRail),
          static_cast<QWidget*>(_checkout)}) {
        if (!part) {
            continue;
        }
        const bool many = part == _compactBoard || part == _desktopBoard || part == _checkout;
        for (QWidget* piece : many ? inPieces(part) : std::vector<QWidget*>{part}) {
            _warmParts.emplace_back(piece);
        }
    }
    // A turn later: the parts put in last are laid out first. A timer, not a
    // queued call, so the events and timers waiting run between the pieces.
    _warmStep->start();
}

void BillingPage::_warmNextPart() {
    const QWidget* top = window();
    // Once the window paints, it paints what is left itself.
    if (!top || top->updatesEnabled() || !isVisible()) {
        _warmParts.clear();
        return;
    }
    while (!_warmParts.empty()) {
        const QPointer<QWidget> part = _warmParts.front();
        _warmParts.pop_front();
        if (!part || !part->isVisible() || part->width() <= 0 || part->height() <= 0) {
            continue;
        }
        // The window's hold reaches every widget in it, and a widget held so
        // paints nothing, off the window too: the part is let paint for this
        // one render, which sends no event and asks no update of the window.
        std::vector<QWidget*> held;
        QList<QWidget*> inside = part->findChildren<QWidget*>();
        inside.prepend(part.data());
        for (QWidget* widget : inside) {
            if (widget->testAttribute(Qt::WA_UpdatesDisabled)) {
                widget->setAttribute(Qt::WA_UpdatesDisabled, false);
                held.push_back(widget);
            }
        }
        const qreal ratio = part->devicePixelRatioF();
        QImage image(part->size() * ratio, QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        part->render(&image);
        for (QWidget* widget : held) {
            widget->setAttribute(Qt::WA_UpdatesDisabled, true);
        }
        break;
    }
    if (!_warmParts.empty()) {
        _warmStep->start();
    }
}

SlotBoardCallbacks BillingPage::_slotBoardCallbacks() {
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
    return slotCallbacks;
}

CurrentBillListActions BillingPage::_billListActions() {
    QPointer<BillingPage> self(this);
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
    return listActions;
}

CheckoutBarCallbacks BillingPage::_checkoutCallbacks() {
    QPointer<BillingPage> self(this);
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
            self->_context.showGuide(checkoutGuideInfo(entry));
        }
    };
    return bar;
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

}  // namespace lumbrisk
