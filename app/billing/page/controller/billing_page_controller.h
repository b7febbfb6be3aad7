#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <Qt>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "async/async_lock.h"
#include "async/completion.h"
#include "async/latest_build.h"
#include "billing/core/bill_draft.h"
#include "billing/page/core/billing_entry_rules.h"
#include "billing/page/core/product_pickers.h"
#include "dashboard/core/dashboard_sections.h"
#include "dashboard/core/purchase_table_entry.h"

namespace lumbrisk {

// What the Billing page reads and calls outside itself: the dashboard's
// state and operations, the dialogs and the messages. The page's view binds
// it to the dashboard controller; tests bind it to fakes. An unset action
// does nothing (tests leave unset what they do not use).
struct BillingPagePort {
    std::function<std::int64_t()> selectedSlot;
    // How the cashier knows a slot ("Bill 1", "Table 4").
    std::function<std::string(std::int64_t slot)> slotLabel;
    // Whether a line landing now is out of the cashier's sight (another
    // section shown, or the page covered by what was opened over it): it is
    // then named as it lands.
    std::function<bool()> linesOutOfSight;
    // Whether an entry taken now is named as it lands wherever it lands (its
    // keys were held behind a tap that could no longer choose its slot).
    std::function<bool()> namesEntriesNow;
    // Completes once the keys and taps held for the page's window behind a
    // write (those after the entry taking its turn now) have been handed on:
    // an entry refused is put back into the product field only where none of
    // them made an entry, on the bill shown then.
    std::function<QCoro::Task<void>()> heldInputHandedOn;
    std::function<const BillDrafts&()> drafts;
    std::function<const RecordList<BillingProduct>&()> products;
    // The dashboard index's best sellers, best first.
    std::function<const RecordList<BillingProduct>&()> popularProducts;
    std::function<std::string()> businessPreset;
    std::function<bool()> guideMode;
    // The dashboard's purchase save is running.
    std::function<bool()> isSavingPurchase;
    // The active business date and the stored parties (the purchase table
    // offers the suppliers among them).
    std::function<Timestamp()> businessDate;
    std::function<const RecordList<BillingParty>&()> parties;

    // A line added to, and a line's quantity stepped in, the open bill of
    // the given slot: the slot an entry was made for, which need not be the
    // selected one by the time its turn comes.
    std::function<QCoro::Task<void>(std::int64_t slot, BillItemRef, std::string)> addLine;
    std::function<QCoro::Task<void>(std::int64_t slot, std::int64_t index, std::int64_t delta)>
        stepLine;
    std::function<QCoro::Task<void>(std::string, double)> updateDiscount;
    std::function<QCoro::Task<void>(std::int64_t)> selectSlot;
    std::function<QCoro::Task<bool>(std::string, std::string)> requirePermission;
    // Whether the staff may already do this (no admin PIN is asked). Unset:
    // the PIN is asked.
    std::function<bool(const std::string&)> permissionHeld;
    // The large quantity confirmation: true lets the add go on.
    std::function<QCoro::Task<bool>(std::string, std::int64_t)> confirmLargeQuantity;
    // The source pack of a loose item; none when cancelled.
    std::function<QCoro::Task<std::optional<BillingProductRef>>(BillingProductRef,
                                                                std::vector<BillingProductRef>)>
        pickLooseSource;

    // Whether the store's products are in (the essential load installed);
    // until then an empty list names nothing. Unset: always.
    std::function<bool()> productsLoaded;
    // Ends once no checkout, transfer save or line change of the dashboard
    // runs (its dialogs included), so an entry made meanwhile lands after it
    // rather than being refused. Unset: at once.
    std::function<QCoro::Task<void>()> draftsFree;

    std::function<void(const std::string&)> showOverlayMessage;
    std::function<void(const std::string&)> showSnackBar;
    // In guide mode shows the entry and answers true.
    std::function<bool(const GuideInfo&)> guideTap;

    // Checkout actions, started without waiting.
    std::function<void()> paid, credit, estimate, token, kot, collect, shift, merge;
    std::function<void()> transferPrintOnly, transferSave, transferSaveAndPrint;

    // The purchase table (slot -1): saves its lines with these details and,
    // once the purchase is stored, clears the slot; true then. Every refusal
    // has been shown when it answers false.
    std::function<QCoro::Task<bool>(PurchaseTableFields)> savePurchase;
    // The bulk total and tax dialog: the pending line, or none.
    std::function<QCoro::Task<std::optional<BillingPurchaseItem>>(BillingPurchaseItem)>
        askPurchaseLineDetails;
    // The purchase history page (its gates are the dashboard's).
    std::function<void()> openPurchaseHistory;
};

// The page's keyboard intents.
enum class BillingIntent {
    focusProduct,
    addItem,
    savePaid,
    saveCredit,
    printEstimate,
    printKot,
    printToken,
    collect,
    increaseQty,
    decreaseQty,
};

// The page's key map: F2, F4, F6 to F11, Alt+Enter, Ctrl+Enter,
// Ctrl+Shift+Enter, Alt+Up and Alt+Down, each only with exactly its
// modifiers; the keypad flag is ignored, so both Enter keys and the keypad
// arrows count whatever the NumLock state.
std::optional<BillingIntent> billingIntentForKey(int key, Qt::KeyboardModifiers modifiers);

// The checkout actions that the bar and the keys start.
enum class BillingCheckoutAction {
    paid,
    credit,
    estimate,
    token,
    kot,
    shift,
    merge,
    transferPrintOnly,
    transferSave,
    transferSaveAndPrint,
};

// The Billing page without a display: the product entry (text, rate,
// quantity, suggestions and their highlight), the add pipeline with its
// corrections and last-added marker, the bill discount field and the guarded
// checkout actions. The view shows its state and forwards input; `changed()`
// asks it to redraw, `entryChanged()` to redraw the entry card alone, the
// focus signals say where the keyboard goes next.
class BillingPageController : public QObject {
    Q_OBJECT

public:
    static constexpr int kLastAddedMs = 3000;
    // The desktop list draws at most this many suggestions; the highlight
    // keeps to them.
    static constexpr std::size_t kDrawnSuggestionLimit = 200;

    // Product lists up to this size are indexed at once; larger ones on a
    // worker (about 20 ms of indexing per thousand products).
    static constexpr std::size_t kInlineCatalogLimit = 2000;

    explicit BillingPageController(BillingPagePort port, QObject* parent = nullptr);
    ~BillingPageController() override;

    // ---- State
    const std::string& productText() const { return _productText; }
    // The product text is the page's own (an entry put back, a line loaded
    // for a correction) and not typed over since: the field shows it
    // selected, so the next scan replaces it.
    bool programText() const { return _programText; }
    const std::string& rateText() const { return _rateText; }
    const std::string& quantityText() const { return _quantityText; }
    std::int64_t entryQuantity() const { return _entryQuantity; }
    bool desktopLayout() const { return _desktop; }
    bool highlightActive() const { return _highlightActive; }
    int highlightedIndex() const { return _highlightedIndex; }
    const std::string& selectedCategory() const { return _selectedCategory; }
    bool advancedTools() const { return _advancedTools; }
    // An add or quick add is running or waiting for its turn.
    bool isAddingItem() const { return _addsPending > 0; }
    // An entry made before the products were in waits to be looked up.
    bool earlyLookups() const { return _earlyLookups > 0; }
    bool isSteppingQuantity() const { return _isSteppingQuantity; }
    int correctionLoadCount() const { return _correctionLoadCount; }
    const std::string& discountText() const { return _discountText; }
    const std::string& discountType() const { return _discountType; }
    std::int64_t selectedSlot() const { return _port.selectedSlot(); }
    EntrySlotMode mode() const { return entrySlotModeFor(selectedSlot()); }
    const BillingProductCatalog& catalog() const { return *_catalog; }
    // Whether the store's products, the catalogue of the current product
    // list and the selected slot's search are in (a large list is prepared
    // on a worker first).
    bool entryReady() const { return _entryReady(); }
    // The selected draft, or an empty one of the slot.
    const BillDraft& selectedDraft() const;
    ProductEntryCommand entryCommand();
    BillingProductRef exactProduct();
    const std::vector<BillingProductRef>& suggestions();
    // The highlighted suggestion while the highlight is active.
    BillingProductRef highlightedSuggestion();
    // The suggestion at the highlight's place, active or not (what the
    // status line offers); none without suggestions.
    BillingProductRef suggestionAtHighlight();
    // The last added line, while it is still in the selected draft.
    std::optional<std::size_t> lastAddedIndex() const;
    bool showLastAdded() const { return _showLastAdded; }
    std::vector<std::string> categoryOptions();

    // ---- Entry card
    void setDesktopLayout(bool desktop) { _desktop = desktop; }
    void setProductText(const std::string& text);
    // The rate as the cashier typed it: no longer the one the page offered.
    void setRateText(const std::string& text) {
        _rateText = text;
        _rateOffered = false;
    }
    // The typed desktop quantity; it reaches the entry only through
    // validateQuantityForAdd.
    void setQuantityText(const std::string& text) { _quantityText = text; }
    void moveHighlight(int step);
    // Enter in the product field.
    void handleProductSubmitted();
    // Escape in the product field: false (left to the page) when it is blank.
    bool handleProductEscape();
    void selectSuggestedProduct(const BillingProductRef& product);
    void clearProduct();
    void changeCategory(const std::string& category);
    void toggleAdvancedTools();
    bool validateQuantityForAdd();
    void changeQuantity(std::int64_t delta);
    // The quantity buttons of the desktop card: the typed value first.
    void stepEntryQuantity(std::int64_t delta);
    void onQuantityChanged(std::int64_t value);

    // ---- Add pipeline
    // Every add is taken: the entry leaves the field at once, so what is
    // typed next is the next entry, and waits its turn behind the adds
    // before it. One add, quick add or line step changes a draft at a time,
    // in the order they were asked for; a checkout action or Save Purchase
    // asked for meanwhile waits for the adds before it, and an add whose
    // turn comes while a checkout runs waits for its end. A refused or
    // failed entry goes back into the field while nothing was typed there
    // since; one that cannot is named in its message.
    void addItem();
    // A scan typed where the product field could not take it (a question
    // over the page, another field of the page): the next entry, as if
    // typed into an empty field with quantity 1, looked up at its turn. The
    // field and what the cashier typed there stay as they are.
    void enterScan(const std::string& code);
    // Enter after a scan typed into the field behind text typed by hand
    // (`typedBefore` + `scan` is the product text): when the whole names
    // nothing but the scan is a product's code, the scan is submitted as the
    // entry and the cashier's text stays in the field; so too when the scan
    // names nothing but is `shapedLikeACode` (its message then names the
    // scan alone). False when it is not (the Enter is then the field's own).
    bool submitScanAfterText(const std::string& typedBefore, const std::string& scan,
                             bool shapedLikeACode = false);
    // Takes the entry as it stands (validated by validateQuantityForAdd)
    // and ends when it has been added (true) or refused.
    QCoro::Task<bool> addItemAsync();
    void quickAddProduct(BillingProductRef product);
    QCoro::Task<void> quickAddProductAsync(BillingProductRef product);
    // Steps line `index` by `delta`; then the product field takes the focus,
    // except for a step made by key (`keepFocus`), whose button keeps it so
    // that the next key steps again.
    QCoro::Task<void> stepBillItemQuantity(std::int64_t index, std::int64_t delta,
                                           bool keepFocus = false);
    void loadItemForCorrection(std::size_t index);

    // ---- Slots and discount
    QCoro::Task<void> handleSlotTap(std::int64_t slot);
    // The dashboard changed: follows a new selected slot and the discount.
    void dashboardChanged();
    // The store's products were read ahead of the rest of its load: their
    // lookups are prepared meanwhile (entries still wait for the store).
    void productsRead();
    QCoro::Task<void> commitDiscount(std::string text);
    QCoro::Task<void> changeDiscountType(std::string type);
    void syncDiscountFromDraft();

    // ---- Purchase table (slot -1)
    const PurchaseDetails& purchaseDetails() const { return _purchaseDetails; }
    // The id the next saved purchase takes; kept until a save succeeds, so a
    // repeated save is known as the same submission.
    const std::string& purchaseId() const { return _purchaseId; }
    bool isSavingPurchaseDraft() const { return _isSavingPurchaseDraft; }
    // Pending bulk total and tax details per product id, for its next add.
    const std::map<std::string, BillingPurchaseItem>& purchaseLineDetails() const {
        return _purchaseLineDetails;
    }
    // Picked again only when the parties changed; the revision counts the
    // picks that changed the list.
    const std::vector<BillingParty>& purchaseSuppliers() const;
    std::uint64_t purchaseSuppliersRevision() const;
    // The chosen supplier while it is still a supplier.
    std::optional<BillingParty> purchaseSupplier() const;
    // The purchase total of slot -1's lines.
    double purchaseTotal() const;
    // An edit of the details panel.
    void setPurchaseDetails(PurchaseDetails details);
    // Save Purchase: the bar's button (its guide entry first) and the keys.
    void runSavePurchaseButton();
    void savePurchaseDraft();
    QCoro::Task<void> savePurchaseDraftAsync();
    // "Bulk total & tax" for the product in the search field.
    QCoro::Task<void> editPurchaseLineDetails();
    void openPurchaseHistory();

    // ---- Keys and checkout
    void runIntent(BillingIntent intent);
    void runCheckoutButton(BillingCheckoutAction action);
    // Camera button: there is no camera scanning on the PC.
    void openCameraScanner();

    // ---- Product grid and slot navigators
    // The grid over the selected slot's pool; made once per product list
    // and slot kind.
    std::shared_ptr<const PosProductGridIndex> productGridIndex();
    // The same, with its search prepared on a worker when it is not made
    // yet: a large catalogue keeps the screen responsive meanwhile.
    QCoro::Task<std::shared_ptr<const PosProductGridIndex>> productGridIndexAsync();
    // The best sellers that the selected slot may use, best first.
    std::vector<BillingProductRef> popularPool();
    // In guide mode shows the grid's entry and answers true.
    bool productGridGuideShown() const;
    // In guide mode shows the slot's entry and answers true (a slot's long
    // press then renames nothing).
    bool slotGuideShown(std::int64_t slot) const;

    // Guide entries.
    // The entry of the guide banner over this page.
    static GuideInfo pageGuide();
    GuideInfo addItemGuide() const;
    GuideInfo quantityGuide(bool line) const;
    GuideInfo quickAddGuide(const BillingProduct& product) const;
    GuideInfo keyGuide(BillingCheckoutAction action) const;
    GuideInfo buttonGuide(BillingCheckoutAction action) const;

signals:
    void changed();
    // Only the product entry changed (its texts, quantity, highlight,
    // category or tools): the bill, its totals and the slots are as they
    // were.
    void entryChanged();
    // Focus the product field after the frame; `selectAll` selects its text
    // whoever typed it (text the page put back is selected either way).
    void focusProductRequested(bool selectAll);
    void focusQuantityRequested();
    // A new line was marked: bring the bill list to its start.
    void lastAddedMarked();
    // earlyLookups() changed.
    void earlyLookupsChanged();
    // A purchase save refused what a field of the details panel holds: the
    // focus goes there.
    void purchaseFieldRefused(PurchaseTableEntry::Field field);

private:
    struct EntrySnapshot {
        std::int64_t slot;
        std::string product;
        std::string rate;
        std::int64_t quantity;
        bool rateOffered;  // the rate text is the page's, not typed
        // The product scanned or picked, while the text still shows its name.
        std::string chosenId;
        bool operator==(const EntrySnapshot&) const = default;
    };
    EntrySnapshot _entrySnapshot() const;
    // An entry taken from the field at its Enter, waiting for or having its
    // turn; `ticket` orders the entries taken.
    struct QueuedEntry {
        EntrySnapshot entry;
        std::optional<BillingEntryRules::CorrectionSelection> correction;
        std::uint64_t ticket = 0;
        // The purchase slot's pending bulk total and tax of its product, as
        // they stood at its Enter.
        std::optional<BillingPurchaseItem> purchaseDetails;
        // Entered before the products were in: it is looked up once they are.
        bool early = false;
        // Held behind a tap that could no longer choose its slot: named
        // wherever it lands.
        bool alwaysNamed = false;
    };
    // Counts an add or quick add from its start to its end.
    class PendingAdd {
    public:
        explicit PendingAdd(BillingPageController* page) : _page(page) { ++page->_addsPending; }
        ~PendingAdd() {
            if (_page) {
                --_page->_addsPending;
            }
        }
        PendingAdd(const PendingAdd&) = delete;
        PendingAdd& operator=(const PendingAdd&) = delete;

    private:
        QPointer<BillingPageController> _page;
    };
    QueuedEntry _takeEntry();
    bool _fieldBlankOn(std::int64_t slot) const;
    // Whether the entry can go back into the field: nothing typed there and
    // no entry taken since.
    bool _canPutBack(const QueuedEntry& queued) const;
    // True when it went back.
    bool _putBack(const QueuedEntry& queued);
    // Runs a taken entry in its turn and shows why it was not added.
    QCoro::Task<bool> _runEntry(QueuedEntry queued, bool lookUp);
    // Enter before the products it may name are in: the entry is taken now
    // and looked up at its turn.
    void _submitLater();
    // What an Enter taken early turns out to be once its products are in:
    // a product to add (the entry now names it), a product name put back
    // and picked for its quantity, or nothing (`message` says so).
    enum class LookedUp { add, picked, namesNothing };
    LookedUp _lookUp(QueuedEntry& queued, std::string& message);
    // A refusal inside an entry's turn is held and shown with the entry
    // named when it cannot go back; elsewhere it is shown at once.
    // `namesEntry`: the text names the entry itself.
    void _refuse(const std::string& text, bool namesEntry = false);
    std::string _refusalText(const std::string& text, const QueuedEntry& queued, bool named,
                             bool placedBack);
    // Adds the earlier entries of the burst that went nowhere.
    std::string _alsoNotAdded(std::string text, const QueuedEntry& queued, bool placedBack);
    // The slot changed while a question of the entry was open: nothing is
    // added, and the entry is named.
    bool _billChangedDuringQuestion(const EntrySnapshot& entry, const std::string& name);
    bool _dashboardSavesPurchase() const;
    bool _purchaseSaveRunning() const;
    std::vector<BillItemRef> _draftItems(std::int64_t slot) const;
    QCoro::Task<bool> _addItemOnce(QueuedEntry queued);
    QCoro::Task<bool> _correct(QueuedEntry queued, std::string name, std::optional<double> rate);
    QCoro::Task<void> _quickAddOnce(BillingProductRef product, std::int64_t slot);
    // Shows the refusal of a product that is no stock product in the
    // transfer or purchase slot.
    bool _refusedInStockSlot(const BillingProduct& product, EntrySlotMode slotMode);
    // The pack a line of `product` draws from: its own source, or for a
    // loose item without one in a bill slot the pack picked; none when
    // there is no pack to pick or the picker was closed.
    QCoro::Task<std::optional<std::string>> _stockSourceFor(BillingProductRef product,
                                                            EntrySlotMode slotMode);
    QCoro::Task<void> _commitPurchaseDraft();
    // The product's name and rate in the entry; false when guide mode
    // showed the entry instead.
    bool _fillFromProduct(const BillingProductRef& product);
    void _resetProductEntryAfterSlotChange();
    // A line loaded for a correction whose bill was saved meanwhile leaves
    // the field (the next customer's scan must not run into it).
    void _dropCorrectionOfSavedBill();
    void _syncQuantityText(std::int64_t value);
    void _applyCommandQuantity(const ProductEntryCommand& command);
    void _refreshHighlight();
    int _highlightRange();
    bool _guide(const GuideInfo& entry) const;
    void _guardedBillAction(BillingCheckoutAction action);
    void _runBillAction(BillingCheckoutAction action);
    QCoro::Task<void> _billActionInTurn(BillingCheckoutAction action);
    const std::function<void()>& _actionHook(BillingCheckoutAction action) const;
    void _overlay(const std::string& text) const;
    // The keys of the transfer slot; false for those that act as anywhere.
    bool _runTransferIntent(BillingIntent intent);
    void _snack(const std::string& text) const;
    void _clearCorrectionSelection() { _correction.reset(); }

    BillingPagePort _port;
    bool _desktop = true;
    std::string _productText;
    std::string _rateText;
    // `_rateText` was written by the page on a product's choice and not
    // typed over since.
    bool _rateOffered = false;
    // The product whose name the page wrote into `_productText` (a scan or
    // a picked suggestion): it stands until the text is typed over or taken.
    struct ChosenProduct {
        std::string id;
        std::string name;
    };
    std::optional<ChosenProduct> _chosenProduct;
    bool _programText = false;
    std::string _quantityText = "1";
    std::int64_t _entryQuantity = 1;
    std::string _selectedCategory = "All";
    bool _advancedTools = false;
    int _highlightedIndex = 0;
    std::string _lastQuery;
    bool _highlightActive = false;
    std::optional<BillingEntryRules::CorrectionSelection> _correction;
    int _correctionLoadCount = 0;
    // The turn of each draft change the page makes (adds, quick adds, line
    // steps) and of the actions that wait for them; shared with the waiting
    // coroutines, so those still in line end when the page goes.
    std::shared_ptr<AsyncLock> _addQueue = std::make_shared<AsyncLock>();
    int _addsPending = 0;
    int _earlyLookups = 0;
    std::uint64_t _entriesTaken = 0;
    bool _isSteppingQuantity = false;
    std::int64_t _addSequence = 0;
    BillItemRef _lastAddedItem;
    std::int64_t _lastAddedSlot = 0;
    bool _showLastAdded = false;
    QTimer _lastAddedTimer;
    std::string _discountText;
    std::string _discountType = "amount";
    std::optional<std::int64_t> _discountSyncedSlot;
    std::optional<bool> _discountSyncedEmpty;
    std::int64_t _knownSlot;
    mutable std::optional<BillDraft> _emptyDraft;
    PurchaseDetails _purchaseDetails;
    std::string _purchaseId;
    bool _isSavingPurchaseDraft = false;
    std::map<std::string, BillingPurchaseItem> _purchaseLineDetails;
    // The purchase table's suppliers and total as last worked out: the page
    // redraws on every keystroke, they change only with the parties and
    // the lines.
    struct PurchaseFigures {
        RecordList<BillingParty> parties;
        bool suppliersReady = false;
        std::vector<BillingParty> suppliers;
        std::uint64_t suppliersRevision = 0;
        std::vector<BillItemRef> lines;
        std::vector<double> lineTotals;
        double total = 0;
    };
    mutable PurchaseFigures _purchaseFigures;

    // Caches: the catalog per product list, the suggestions per query.
    static bool _isLargeCatalog(std::size_t size);
    void _refreshCatalog();
    QCoro::Task<void> _buildCatalog(RecordList<BillingProduct> products, EntrySlotMode slotMode,
                                    std::uint64_t build);
    void _installCatalog(std::shared_ptr<BillingProductCatalog> catalog, bool announce);
    void _announceCatalog();
    void _endBuild();
    void _ensurePool();
    QCoro::Task<void> _preparePool(std::shared_ptr<BillingProductCatalog> catalog,
                                   EntrySlotMode slotMode);
    bool _productsLoaded() const;
    // Ends once the store's products are in and no newer list is being
    // prepared, or the page went.
    QCoro::Task<void> _productsIn();
    // The same, with the selected slot's search in as well.
    // Until `text` can be looked up: the slot's search is in, or it is a
    // code of the installed lookups.
    QCoro::Task<void> _lookupsIn(std::string text);
    bool _knownScan(const std::string& text) const;
    bool _searchReady() const;
    bool _entryReady() const;
    // Readiness may have changed: the entries waiting for it look again.
    void _wakeEntries();
    std::shared_ptr<BillingProductCatalog> _catalog = std::make_shared<BillingProductCatalog>();
    std::uint64_t _catalogSerial = 0;
    // The list being prepared on a worker; waiters resume once it is in.
    LatestBuild<RecordList<BillingProduct>> _building;
    std::optional<EntrySlotMode> _preparingPool;
    // Completed and replaced whenever the products or the catalogue change.
    Completion _entryWake;
    // Inside an entry's turn: its refusal, held to be shown with the entry.
    bool _holdRefusals = false;
    std::optional<std::string> _heldRefusal;
    bool _heldRefusalNamesEntry = false;
    // The entries of the running burst (since the queue was last idle) that
    // were not added and could not go back into the field.
    std::vector<std::string> _notAdded;
    struct SuggestionQuery {
        std::string text;
        EntrySlotMode mode;
        std::string category;
        bool operator==(const SuggestionQuery&) const = default;
    };
    SuggestionQuery _suggestionQuery() const;
    struct SuggestionKey {
        std::uint64_t serial;
        SuggestionQuery query;
        bool operator==(const SuggestionKey&) const = default;
    };
    std::optional<SuggestionKey> _suggestionKey;
    std::vector<BillingProductRef> _suggestions;
    // Suggestions searched on a worker beside a new catalog or pool, so its
    // install does not search 100k names again here.
    struct ReadySuggestions {
        SuggestionQuery query;
        std::vector<BillingProductRef> list;
    };
    static std::vector<BillingProductRef> _searchSuggestions(const BillingProductCatalog& catalog,
                                                             const BillingPoolSearch& pool,
                                                             const SuggestionQuery& query);
    QCoro::Task<std::optional<ReadySuggestions>> _suggestionsForInstall(
        std::shared_ptr<const BillingProductCatalog> catalog,
        std::shared_ptr<const BillingPoolSearch> pool, EntrySlotMode poolMode,
        std::optional<ReadySuggestions> ready);
    void _takeReadySuggestions(const BillingProductCatalog& searched,
                               std::optional<ReadySuggestions> ready);
    // Installs a pool search prepared for `catalog` while it is the one in
    // service, with the typed text searched over it.
    QCoro::Task<void> _takePreparedPool(std::shared_ptr<BillingProductCatalog> catalog,
                                        EntrySlotMode slotMode,
                                        std::shared_ptr<const BillingPoolSearch> pool,
                                        std::optional<ReadySuggestions> suggestions);
    std::vector<BillingProductRef> _gridPool();
    std::uint64_t _gridSerial = 0;
    std::shared_ptr<const PosProductGridIndex> _gridIndexes[3];
};

}  // namespace lumbrisk
