#pragma once

#include <QPointer>
#include <QWidget>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "billing/core/entry_status_model.h"
#include "billing/core/slot_navigator_rules.h"
#include "billing/page/controller/billing_page_controller.h"
#include "billing/views/slot_boards.h"
#include "dashboard/kit/shell_context.h"

class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;

namespace lumbrisk {

class KeyRun;
struct CheckoutBarCallbacks;
struct CurrentBillListActions;
class CheckoutBar;
class CompactSlotBoard;
class CurrentBillList;
class DesktopCurrentBillPanel;
class DesktopQuantityStepper;
class DesktopSlotBoard;
class ProductEntryStatus;
class ProductSuggestionStrip;
class EntryTyping;
class ScanGuard;
class KeyHold;
struct KeyVisit;
struct KeyReading;
class ShortSpaceScroll;
class SlotSideRail;
class PurchaseSlotView;

// The Billing section: the product entry card, the current bill, the slot
// board and the checkout bar over the page controller. A thin view: it
// shows the controller's state, forwards input and moves the focus where
// the controller asks. Its keys work wherever the focus is inside it.
class BillingPage : public QWidget, public PageInSteps {
    Q_OBJECT

public:
    static constexpr int kDesktopWidth = 1180;
    // A window shorter than this shows the current bill in a column of its
    // own beside the entry card instead of under it: compact (1024 x 600,
    // 1024 x 768) and desktop (1280 x 720, 1366 x 768, 1600 x 900), where
    // four whole lines of the bill would not fit under the entry card with
    // its suggestions, the purchase details and the older-date strip. The
    // bill's column then keeps the left column's width. A taller desktop
    // window shows the bill beside the entry card too, the entry side at
    // the left column's width and the bill in the rest.
    static constexpr int kRoomyCompactHeight = 1000;
    static constexpr int kRoomyDesktopHeight = 960;
    static bool usesSideBySide(QSize window);

    explicit BillingPage(ShellContext& context, QWidget* parent = nullptr);
    ~BillingPage() override;

    BillingPageController& controller() { return *_page; }
    QLineEdit* productField() const { return _productField; }
    QLineEdit* quantityField() const;
    QLineEdit* rateField() const { return _rateField; }
    PurchaseSlotView* purchaseSlot() const { return _purchaseSlot; }
    bool desktop() const { return _desktop; }
    bool sideBySide() const { return _sideBySide; }
    const ReverseLPath& reverseLPath() const { return _reverseL; }
    // Whether the cashier is typing here; a question of a queued entry waits
    // until nobody is.
    EntryTyping& entryTyping() { return *_typing; }
    // Opens the POS product grid (its guide entry in guide mode).
    void openProductGrid();
    // A scan typed while a dialog shows over the page, or into another
    // field of the page: into the quantity or rate field it is the entry's
    // product; elsewhere it is the next entry.
    // A run split by a question (its first characters went into the product
    // field as the question came up) is one entry.
    void enterScan(const KeyRun& run, QWidget* typedInto);
    // Made while the screen opens, the page holds its entry card; each call
    // puts the next part in (the slots, the bill, the checkout bar), the
    // last drawing them all. False once the page is whole.
    bool buildNextPart() override;
    bool whole() const override { return _parts.empty(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // The page's parts anew: all at once, or (`inSteps`) the entry card now
    // and the others one a call of buildNextPart.
    void _build(bool inSteps = false);
    bool _buildNextPart();
    // A part put in while the page opens draws itself at once.
    void _drawPartNow(bool inSteps, void (BillingPage::*draw)());
    QWidget* _buildEntryCard();
    SlotBoardCallbacks _slotBoardCallbacks();
    CurrentBillListActions _billListActions();
    CheckoutBarCallbacks _checkoutCallbacks();
    void _refresh();
    void _refreshEntry();
    // The bill's parts, each that is in: the lines, the purchase details,
    // the slots, the checkout bar.
    void _refreshBill();
    void _refreshLines();
    void _refreshPurchase();
    void _refreshBoards();
    void _refreshCheckout();
    std::string _slotLabel() const;
    void _focusProductAfterFrame(bool selectAll);
    void _focusQuantityAfterFrame();
    // Keys typed after an entry made before the products were in wait for
    // its lookup.
    void _holdKeysForLookups();
    void _releaseLookupHold();
    // The page's handlers on the window's key road, in their order.
    void _addKeyHandlers();
    bool _onPage(const KeyVisit& visit) const;
    bool _noteTyping(KeyVisit& visit);
    bool _takeShortcut(KeyVisit& visit);
    bool _takeProductFieldKey(KeyVisit& visit);
    bool _takeEscape(KeyVisit& visit);
    bool _takeTypingOffField(KeyVisit& visit);
    bool _handleProductKey(QKeyEvent* event);
    static bool _isPlainEscape(const QKeyEvent& key);
    void _focusMoved(QWidget* now);
    // Enter at the end of a scanner's run typed into the product field after
    // text typed by hand; true when the scan went as the entry.
    bool _scanAfterText(const KeyReading& reading);
    // A key on something that keeps no typed text: the characters of a scan
    // or a name, and the Enter that ends them, go to the product field.
    bool _routeToProductField(const KeyVisit& visit);
    // A scanner's run is being typed into the product field now (the road's
    // run went there and no pause ended the typing): its text is no manual
    // item yet.
    bool _scanBeingTyped() const;
    void _scrollReverseLSlots(std::int64_t delta);
    void _fitBillColumn();
    // Sets the page's Tab chain in its one order, when a part has drawn its
    // inside anew since it was last set.
    void _orderTabChain();
    // While the opening screen keeps the window from painting (its store is
    // still loading), each part is painted once off the window, a part a
    // turn: its fonts, glyphs and styles are ready before the window's first
    // paint, which then no longer holds the screen for all of them at once.
    void _warmPartsOffWindow();
    void _warmNextPart();

    ShellContext& _context;
    BillingPageController* _page = nullptr;
    EntryTyping* _typing = nullptr;
    QPointer<KeyHold> _lookupHold;
    // The status line says nothing of the entry while a scan is typed.
    bool _statusHeldForScan = false;
    bool _routing = false;
    QMetaObject::Connection _focusWatch;
    bool _desktop = true;
    bool _sideBySide = false;
    bool _refreshing = false;
    bool _focusedOnce = false;
    QWidget* _content = nullptr;
    // Hidden, made with the page: the page's Tab chain follows it, so the
    // chain keeps the page's place in the window's however late a part of
    // it was drawn.
    QWidget* _tabMark = nullptr;
    bool _tabChainStale = true;
    QWidget* _entryCard = nullptr;
    QLineEdit* _productField = nullptr;
    QToolButton* _clearButton = nullptr;
    QToolButton* _toolsButton = nullptr;
    QComboBox* _categoryFilter = nullptr;
    ProductEntryStatus* _status = nullptr;
    ProductSuggestionStrip* _suggestions = nullptr;
    DesktopQuantityStepper* _stepper = nullptr;
    QLabel* _compactQuantity = nullptr;
    QLineEdit* _rateField = nullptr;
    QPushButton* _addButton = nullptr;
    CurrentBillList* _billList = nullptr;
    DesktopCurrentBillPanel* _billPanel = nullptr;
    QLabel* _currentItemsTitle = nullptr;
    DesktopSlotBoard* _desktopBoard = nullptr;
    CompactSlotBoard* _compactBoard = nullptr;
    SlotSideRail* _sideRail = nullptr;
    // The column of the bill, at the width the entry card over the bill
    // takes on a tall window.
    QWidget* _billColumn = nullptr;
    // The parts above the checkout bar (beside the bill, the slots and the
    // entry card).
    ShortSpaceScroll* _pageScroll = nullptr;
    ReverseLPath _reverseL;
    // What the slot boards and the entry status line show now.
    std::optional<SlotBoardValues> _shownBoard;
    bool _statusShown = false;
    std::optional<EntryStatusLine> _shownStatus;
    CheckoutBar* _checkout = nullptr;
    PurchaseSlotView* _purchaseSlot = nullptr;
    // The parts still to be put in, in order.
    std::deque<std::function<void()>> _parts;
    // The parts still to be painted off the window, in order.
    std::deque<QPointer<QWidget>> _warmParts;
    QTimer* _warmStep = nullptr;
};

}  // namespace lumbrisk
