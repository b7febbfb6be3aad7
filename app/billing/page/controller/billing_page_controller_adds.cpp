// BillingPageController's add pipeline: the entry's add with its checks and
// corrections, the quick add, the bill line's quantity steps and the line
// loaded for a correction.
//
// A scanner sends the next code while the last line is still being written.
// So an Enter takes the entry out of the field at once and the add works from
// that copy when its turn comes (`_addQueue`, first come first served); the
// next code is typed into an empty field and queues behind it.
#include "billing/page/controller/billing_page_controller.h"

#include <QPointer>
#include <memory>
#include <utility>
#include <vector>

#include "async/detach.h"
#include "core/billing_discount_math.h"
#include "core/number_text.h"
#include "core/text.h"
#include "dashboard/core/dashboard_products.h"
#include "dashboard/core/dashboard_stock_units.h"
#include "dashboard/core/slot_layout.h"
#include "store/persistence/billing_store_service.h"

namespace lumbrisk {

namespace {

const char* const kQuantityRangeMessage =
    "Enter a quantity from 1 to 999999 (negative for correction).";
const char* const kConflictMessage =
    "Item not added. Billing data changed; reopen billing before retrying.";
const char* const kDiscountMessage = "Reduce the item discount before reducing this quantity.";
const char* const kSuggestionsHint =
    "Suggestions are not selected yet. Press Down then Enter, or click the product.";
const char* const kNamesNothingMessage =
    "No exact product or barcode found. Add this barcode to the correct product.";

}  // namespace

BillingPageController::EntrySnapshot BillingPageController::_entrySnapshot() const {
    const bool chosen = _chosenProduct && _chosenProduct->name == _productText;
    return {selectedSlot(), _productText, _rateText,
            _entryQuantity, _rateOffered, chosen ? _chosenProduct->id : std::string()};
}

BillingPageController::QueuedEntry BillingPageController::_takeEntry() {
    if (_addsPending == 0) {
        _notAdded.clear();
    }
    QueuedEntry queued{_entrySnapshot(), _correction, ++_entriesTaken, std::nullopt};
    queued.alwaysNamed = _port.namesEntriesNow && _port.namesEntriesNow();
    // The bulk total and tax entered for this product go with this entry:
    // details entered for a later one of the same product are its own.
    if (queued.entry.slot == SlotLayout::kPurchaseSlot) {
        if (const BillingProductRef product = _catalog->findForAdd(
                queued.entry.product, EntrySlotMode::purchase, queued.entry.chosenId)) {
            if (const auto found = _purchaseLineDetails.find(product->id);
                found != _purchaseLineDetails.end()) {
                queued.purchaseDetails = found->second;
                _purchaseLineDetails.erase(found);
            }
        }
    }
    _productText.clear();
    _programText = false;
    _chosenProduct.reset();
    _rateText.clear();
    _rateOffered = false;
    _refreshHighlight();
    _clearCorrectionSelection();
    _entryQuantity = 1;
    _syncQuantityText(1);
    emit changed();
    return queued;
}

bool BillingPageController::_fieldBlankOn(std::int64_t slot) const {
    return selectedSlot() == slot && _productText.empty() && _rateText.empty() &&
           _entryQuantity == 1 && _quantityText == "1" && !_correction;
}

bool BillingPageController::_canPutBack(const QueuedEntry& queued) const {
    // Never over what the cashier typed since, nor ahead of a later entry.
    return queued.ticket == _entriesTaken && _fieldBlankOn(queued.entry.slot);
}

bool BillingPageController::_putBack(const QueuedEntry& queued) {
    if (!_canPutBack(queued)) {
        return false;
    }
    _productText = queued.entry.product;
    _programText = !_productText.empty();
    if (!queued.entry.chosenId.empty()) {
        _chosenProduct = ChosenProduct{queued.entry.chosenId, queued.entry.product};
    }
    _rateText = queued.entry.rate;
    _rateOffered = queued.entry.rateOffered;
    _refreshHighlight();
    _entryQuantity = queued.entry.quantity;
    _syncQuantityText(queued.entry.quantity);
    _correction = queued.correction;
    if (queued.purchaseDetails) {
        _purchaseLineDetails.try_emplace(queued.purchaseDetails->productId,
                                         *queued.purchaseDetails);
    }
    emit changed();
    return true;
}

bool BillingPageController::_billChangedDuringQuestion(const EntrySnapshot& entry,
                                                       const std::string& name) {
    if (selectedSlot() == entry.slot) {
        return false;
    }
    // The answer was given over another bill: this one is not on screen, so
    // nothing goes into it unseen.
    _refuse(name + " \u00D7" + std::to_string(entry.quantity) + " not added: the bill changed",
            true);
    return true;
}

void BillingPageController::_refuse(const std::string& text, bool namesEntry) {
    if (_holdRefusals) {
        _heldRefusal = text;
        _heldRefusalNamesEntry = namesEntry;
        return;
    }
    _overlay(text);
}

std::string BillingPageController::_refusalText(const std::string& text, const QueuedEntry& queued,
                                                bool named, bool placedBack) {
    const std::string label = trim(queued.entry.product);
    std::string out = text;
    if (!placedBack) {
        // The field holds another entry now: this one is named instead.
        static const std::string kept = " Your entry is kept.";
        if (const auto at = out.find(kept); at != std::string::npos) {
            out.erase(at, kept.size());
        }
        named = true;
    }
    if (named && !label.empty()) {
        out = label + ": " + out;
    }
    return _alsoNotAdded(out, queued, placedBack);
}

std::string BillingPageController::_alsoNotAdded(std::string out, const QueuedEntry& queued,
                                                 bool placedBack) {
    const std::string label = trim(queued.entry.product);
    // Earlier entries of the burst that went nowhere stay named, so the
    // message on screen accounts for all of them.
    std::string others;
    for (const std::string& each : _notAdded) {
        others += (others.empty() ? "" : ", ") + each;
    }
    if (!others.empty()) {
        out += " Also not added: " + others + ".";
    }
    if (!placedBack && !label.empty()) {
        _notAdded.push_back(label);
    }
    return out;
}

bool BillingPageController::_dashboardSavesPurchase() const {
    return _port.isSavingPurchase && _port.isSavingPurchase();
}

bool BillingPageController::_purchaseSaveRunning() const {
    return _isSavingPurchaseDraft || _dashboardSavesPurchase();
}

std::vector<BillItemRef> BillingPageController::_draftItems(std::int64_t slot) const {
    const BillDraft* draft = _port.drafts().find(slot);
    return draft ? draft->items() : std::vector<BillItemRef>();
}

bool BillingPageController::_refusedInStockSlot(const BillingProduct& product,
                                                EntrySlotMode slotMode) {
    if (slotMode == EntrySlotMode::bill || DashboardStockUnits::_isStockManagedProduct(product)) {
        return false;
    }
    _refuse(slotMode == EntrySlotMode::transfer ? "GTC should use pack/stock products."
                                                : "Purchase should use stock-managed products.");
    return true;
}

QCoro::Task<std::optional<std::string>> BillingPageController::_stockSourceFor(
    BillingProductRef product, EntrySlotMode slotMode) {
    const std::string own = product->stockSourceProductId;
    if (slotMode != EntrySlotMode::bill || product->stockMode != "loose" || !trim(own).empty()) {
        co_return own;
    }
    const auto candidates = _catalog->looseSourceCandidates(*product);
    if (candidates.empty()) {
        _refuse("No compatible source pack found. Use the same unit, or kg/gram compatible packs.");
        co_return std::nullopt;
    }
    std::optional<BillingProductRef> chosen;
    if (_port.pickLooseSource) {
        auto picking = _port.pickLooseSource(product, candidates);
        chosen = co_await picking;
    }
    if (!chosen || !*chosen) {
        co_return std::nullopt;
    }
    const std::string id = (*chosen)->id;
    co_return id;
}

void BillingPageController::addItem() {
    if (_guide(addItemGuide())) {
        return;
    }
    if (!validateQuantityForAdd()) {
        return;
    }
    detach(addItemAsync());
}

void BillingPageController::enterScan(const std::string& code) {
    if (trim(code).empty() || _guide(addItemGuide())) {
        return;
    }
    if (_addsPending == 0) {
        _notAdded.clear();
    }
    QueuedEntry queued{EntrySnapshot{selectedSlot(), code, std::string(), 1, false, std::string()},
                       std::nullopt, ++_entriesTaken, std::nullopt};
    queued.alwaysNamed = _port.namesEntriesNow && _port.namesEntriesNow();
    detach(_runEntry(std::move(queued), true));
}

bool BillingPageController::submitScanAfterText(const std::string& typedBefore,
                                                const std::string& scan, bool shapedLikeACode) {
    if (!_entryReady() || exactProduct()) {
        return false;
    }
    const ProductEntryCommand command = _catalog->entryCommand(scan);
    const BillingProductRef product = _catalog->exactProduct(command);
    if (!product || !DashboardProducts::_barcodeMatches(*product, command.name)) {
        if (!shapedLikeACode) {
            return false;
        }
        // An unknown code scanned behind the cashier's text: its own entry,
        // named alone; their text stays.
        _productText = typedBefore;
        _refreshHighlight();
        emit entryChanged();
        enterScan(scan);
        return true;
    }
    setProductText(scan);
    handleProductSubmitted();
    if (_productText.empty()) {
        _productText = typedBefore;
        _refreshHighlight();
        emit entryChanged();
    }
    return true;
}

void BillingPageController::_submitLater() {
    // A purchase save takes no entry (the page takes no input meanwhile).
    if (trim(_productText).empty() || _guide(addItemGuide()) || !validateQuantityForAdd() ||
        _purchaseSaveRunning()) {
        return;
    }
    QueuedEntry queued = _takeEntry();
    if (!_entryReady()) {
        // Before the products are in, the keys typed after the entry wait
        // with it: once it is looked up they go where it leaves the focus
        // (a name picked for its quantity sends them to the quantity field).
        queued.early = true;
        if (_earlyLookups++ == 0) {
            emit earlyLookupsChanged();
        }
    }
    detach(_runEntry(std::move(queued), true));
}

QCoro::Task<bool> BillingPageController::addItemAsync() {
    // A purchase save takes no entry (the page takes no input meanwhile).
    if (_purchaseSaveRunning()) {
        co_return false;
    }
    QueuedEntry queued = _takeEntry();
    auto running = _runEntry(std::move(queued), false);
    const bool added = co_await running;
    co_return added;
}

BillingPageController::LookedUp BillingPageController::_lookUp(QueuedEntry& queued,
                                                               std::string& message) {
    EntrySnapshot& entry = queued.entry;
    const EntrySlotMode slotMode = entrySlotModeFor(entry.slot);
    const ProductEntryCommand command = _catalog->entryCommand(entry.product);
    const BillingProductRef exact = _catalog->exactProduct(command);
    const bool scanned = exact && DashboardProducts::_barcodeMatches(*exact, command.name);
    if (exact && !scanned && _desktop && _canPutBack(queued)) {
        // A name, as Enter on it in the field: picked, its quantity to come.
        _putBack(queued);
        // The cashier's own name, picked as typed: not the page's text.
        _programText = false;
        selectSuggestedProduct(exact);
        return LookedUp::picked;
    }
    if (exact) {
        // As the scan or name fills the field before its add.
        entry.product = exact->name;
        entry.chosenId = exact->id;
        entry.rate = fixed(BillingEntryRules::defaultRate(*exact, slotMode), 2);
        entry.rateOffered = true;
        if (command.hasQuantity) {
            entry.quantity = BillingEntryRules::clampEntryQuantity(command.quantity);
        }
        return LookedUp::add;
    }
    // A small list makes a missing pool at once; a large one is searched
    // only where its pool is in.
    const bool searchable =
        _catalog->hasPool(slotMode) || !_isLargeCatalog(_catalog->products().size());
    const bool suggested =
        searchable && !_catalog->suggestions(command, slotMode, _selectedCategory).empty();
    message = suggested ? kSuggestionsHint : kNamesNothingMessage;
    // It comes back as a refused Enter leaves the field.
    entry.rate.clear();
    entry.rateOffered = false;
    entry.quantity = 1;
    return LookedUp::namesNothing;
}

QCoro::Task<bool> BillingPageController::_runEntry(QueuedEntry queued, bool lookUp) {
    QPointer<BillingPageController> self(this);
    const PendingAdd pending(this);
    const std::shared_ptr<AsyncLock> queue = _addQueue;
    auto turn = queue->lock();
    const AsyncLock::Guard guard = co_await turn;
    if (!self) {
        co_return false;
    }
    std::optional<std::string> refusal;
    bool named = false;
    bool snack = false;
    bool added = false;
    bool namesItself = false;
    if (lookUp) {
        auto readying = _lookupsIn(queued.entry.product);
        co_await readying;
        if (!self) {
            co_return false;
        }
        std::string message;
        const LookedUp lookedUp = _lookUp(queued, message);
        if (queued.early && --_earlyLookups == 0) {
            emit earlyLookupsChanged();
        }
        switch (lookedUp) {
            case LookedUp::picked:
                co_return false;
            case LookedUp::namesNothing:
                refusal = message;
                // A code is named; a name with suggestions comes back to
                // the field with its hint.
                named = message == kNamesNothingMessage;
                snack = true;
                break;
            case LookedUp::add:
                break;
        }
    }
    if (!refusal) {
        _holdRefusals = true;
        _heldRefusal.reset();
        try {
            auto once = _addItemOnce(queued);
            added = co_await once;
        } catch (const BillingStoreConflictException&) {
            refusal = kConflictMessage;
        } catch (const BillingDiscountValidationException&) {
            refusal = kDiscountMessage;
        } catch (...) {
            refusal = "Item not added: saving failed. Your entry is kept. Please retry.";
        }
        if (!self) {
            co_return false;
        }
        _holdRefusals = false;
        if (!refusal) {
            refusal = std::exchange(_heldRefusal, std::nullopt);
            namesItself = std::exchange(_heldRefusalNamesEntry, false);
        }
    }
    if (added) {
        co_return true;
    }
    if (_port.heldInputHandedOn) {
        // Keys and taps after this entry may still be on their way to the
        // page (held behind a write): whether one of them is a later entry,
        // and which bill they leave shown, decide whether this one goes back
        // into the field.
        auto handingOn = _port.heldInputHandedOn();
        co_await handingOn;
        if (!self) {
            co_return false;
        }
    }
    const bool placedBack = _putBack(queued);
    if (refusal) {
        const std::string text = namesItself ? _alsoNotAdded(*refusal, queued, placedBack)
                                             : _refusalText(*refusal, queued, named, placedBack);
        if (snack) {
            _snack(text);
            if (placedBack) {
                emit focusProductRequested(true);
            }
        } else {
            _overlay(text);
        }
        emit changed();
    }
    co_return false;
}

QCoro::Task<bool> BillingPageController::_addItemOnce(QueuedEntry queued) {
    QPointer<BillingPageController> self(this);
    // The products being loaded or prepared may hold the one this add names.
    auto loading = _productsIn();
    co_await loading;
    // The page's own purchase save waits for the adds taken before it; the
    // dashboard's may be running.
    if (!self || _dashboardSavesPurchase()) {
        co_return false;
    }
    // The entry left the field at its Enter: what the cashier types while
    // this turn runs (the next scan, finished before a question of this
    // entry shows) is the next entry's and changes nothing here.
    const EntrySnapshot& entry = queued.entry;
    const std::int64_t slot = entry.slot;
    const EntrySlotMode slotMode = entrySlotModeFor(slot);
    const BillingProductRef product = _catalog->findForAdd(entry.product, slotMode, entry.chosenId);
    // The bulk total and tax entered for this product before its Enter.
    std::optional<BillingPurchaseItem> pending;
    if (slotMode == EntrySlotMode::purchase && product && queued.purchaseDetails &&
        queued.purchaseDetails->productId == product->id) {
        pending = queued.purchaseDetails;
    }
    const std::string name = product ? product->name : trim(entry.product);
    const std::optional<double> rate =
        BillingEntryRules::entryRate(product.get(), slotMode, entry.rate, entry.rateOffered);
    const std::int64_t quantity = entry.quantity;
    if (quantity == 0 || quantity > BillingEntryRules::kMaxQuantity ||
        quantity < -BillingEntryRules::kMaxQuantity) {
        _refuse(kQuantityRangeMessage);
        co_return false;
    }
    // The questions below hold the turn: entries made meanwhile wait behind
    // this one, whatever the field holds by the answer.
    if (BillingEntryRules::needsLargeQuantityConfirmation(quantity)) {
        bool confirmed = false;
        if (_port.confirmLargeQuantity) {
            auto asking = _port.confirmLargeQuantity(name, quantity);
            confirmed = co_await asking;
        }
        if (!confirmed || !self || _billChangedDuringQuestion(entry, name)) {
            co_return false;
        }
    }
    if (quantity < 0) {
        auto correcting = _correct(queued, name, rate);
        const bool corrected = co_await correcting;
        co_return corrected;
    }
    if (slotMode != EntrySlotMode::bill && !product) {
        _refuse(slotMode == EntrySlotMode::transfer ? "Select a saved product for GTC."
                                                    : "Select a saved stock product for purchase.");
        co_return false;
    }
    if (product && _refusedInStockSlot(*product, slotMode)) {
        co_return false;
    }
    if (name.empty() || !rate || *rate <= 0) {
        _refuse("Enter product name and valid rate.");
        co_return false;
    }
    if (slotMode == EntrySlotMode::bill && !product) {
        bool allowed = true;
        // The admin PIN is asked only where the staff may not add one.
        const bool asks = !_port.permissionHeld || !_port.permissionHeld("addManualItems");
        if (_port.requirePermission) {
            auto asking = _port.requirePermission("addManualItems", "add manual billing item");
            allowed = co_await asking;
        }
        if (!allowed || !self || (asks && _billChangedDuringQuestion(entry, name))) {
            co_return false;
        }
    }
    std::string sourceId;
    if (product) {
        auto sourcing = _stockSourceFor(product, slotMode);
        const std::optional<std::string> source = co_await sourcing;
        const bool picked = slotMode == EntrySlotMode::bill && product->stockMode == "loose" &&
                            trim(product->stockSourceProductId).empty();
        if (!self || !source || (picked && _billChangedDuringQuestion(entry, name))) {
            co_return false;
        }
        sourceId = *source;
    }
    // A checkout started before this turn ends first: the line then goes
    // into the slot as that checkout left it.
    if (_port.draftsFree) {
        auto freeing = _port.draftsFree();
        co_await freeing;
        if (!self) {
            co_return false;
        }
    }
    const std::vector<BillItemRef> before = _draftItems(slot);
    const std::int64_t sequence = ++_addSequence;
    EntryLineRequest request;
    request.product = product.get();
    request.name = name;
    request.rate = *rate;
    request.quantity = quantity;
    request.mode = slotMode;
    request.sourceId = sourceId;
    request.rateOffered =
        BillingEntryRules::rateOffered(product.get(), slotMode, entry.rate, entry.rateOffered);
    request.purchaseDetails = pending ? &*pending : nullptr;
    const BillItemRef line = BillingEntryRules::buildLine(request, *_catalog);
    auto adding = _port.addLine(slot, line, "manual");
    co_await adding;
    if (!self) {
        co_return true;
    }
    // Judged as it lands: where the cashier is now, not where it was typed.
    const bool unseen = queued.alwaysNamed || (_port.linesOutOfSight && _port.linesOutOfSight());
    if (unseen && _draftItems(slot) != before) {
        const std::string where = _port.slotLabel ? _port.slotLabel(slot) : std::to_string(slot);
        _snack(name + " added to " + where + ".");
    }
    if (selectedSlot() == slot && _addSequence == sequence) {
        const std::vector<BillItemRef> after = _draftItems(slot);
        if (const auto grown = BillingEntryRules::singleGrownLine(before, after)) {
            _lastAddedItem = after[*grown];
            _lastAddedSlot = slot;
            _showLastAdded = true;
            _lastAddedTimer.start();
            emit lastAddedMarked();
        }
    }
    // Ready for the next scan, unless the cashier is already typing elsewhere.
    if (_fieldBlankOn(slot)) {
        emit focusProductRequested(false);
    }
    emit changed();
    co_return true;
}

QCoro::Task<bool> BillingPageController::_correct(QueuedEntry queued, std::string name,
                                                  std::optional<double> rate) {
    QPointer<BillingPageController> self(this);
    if (name.empty() || !rate || *rate <= 0) {
        _refuse("Click an item first, then enter -qty.");
        co_return false;
    }
    // The line is looked for in the bill as a running checkout leaves it.
    if (_port.draftsFree) {
        auto freeing = _port.draftsFree();
        co_await freeing;
        if (!self) {
            co_return false;
        }
    }
    const std::int64_t slot = queued.entry.slot;
    const BillDraft* draft = _port.drafts().find(slot);
    const auto index =
        BillingEntryRules::matchingCorrectionIndex(draft, slot, queued.correction, name, *rate);
    if (!index) {
        _refuse("No matching item found in this bill.");
        co_return false;
    }
    auto stepping = _port.stepLine(slot, static_cast<std::int64_t>(*index), queued.entry.quantity);
    co_await stepping;
    if (self) {
        if (_fieldBlankOn(slot)) {
            emit focusProductRequested(false);
        }
        emit changed();
    }
    co_return true;
}

void BillingPageController::quickAddProduct(BillingProductRef product) {
    if (!product || _guide(quickAddGuide(*product))) {
        return;
    }
    detach(quickAddProductAsync(std::move(product)));
}

QCoro::Task<void> BillingPageController::quickAddProductAsync(BillingProductRef product) {
    if (!product || _purchaseSaveRunning()) {
        co_return;
    }
    QPointer<BillingPageController> self(this);
    // The slot of the tap, also when another is selected by its turn.
    const std::int64_t slot = selectedSlot();
    const PendingAdd pending(this);
    const std::shared_ptr<AsyncLock> queue = _addQueue;
    auto turn = queue->lock();
    const AsyncLock::Guard guard = co_await turn;
    if (!self) {
        co_return;
    }
    bool failed = false;
    try {
        auto once = _quickAddOnce(product, slot);
        co_await once;
    } catch (...) {
        failed = true;
    }
    if (!self) {
        co_return;
    }
    if (failed) {
        _overlay(
            "Item not added: saving failed. Please retry after reopening billing if the problem "
            "continues.");
    }
    emit changed();
}

QCoro::Task<void> BillingPageController::_quickAddOnce(BillingProductRef product,
                                                       std::int64_t slot) {
    QPointer<BillingPageController> self(this);
    auto loading = _productsIn();
    co_await loading;
    if (!self || _dashboardSavesPurchase()) {
        co_return;
    }
    const EntrySlotMode slotMode = entrySlotModeFor(slot);
    if (_refusedInStockSlot(*product, slotMode)) {
        co_return;
    }
    const std::int64_t shown = selectedSlot();
    auto sourcing = _stockSourceFor(product, slotMode);
    const std::optional<std::string> sourceId = co_await sourcing;
    // A slot changed while the source picker was open adds nothing.
    if (!self || !sourceId || selectedSlot() != shown) {
        co_return;
    }
    EntryLineRequest request;
    request.product = product.get();
    request.name = product->name;
    request.rate = BillingEntryRules::defaultRate(*product, slotMode);
    request.rateOffered = true;
    request.quantity = 1;
    request.mode = slotMode;
    request.sourceId = *sourceId;
    if (_port.draftsFree) {
        auto freeing = _port.draftsFree();
        co_await freeing;
        if (!self) {
            co_return;
        }
    }
    const BillItemRef line = BillingEntryRules::buildLine(request, *_catalog);
    auto adding = _port.addLine(slot, line, "quick");
    co_await adding;
    if (self) {
        emit focusProductRequested(false);
    }
}

QCoro::Task<void> BillingPageController::stepBillItemQuantity(std::int64_t index,
                                                              std::int64_t delta, bool keepFocus) {
    if (_isSteppingQuantity || _guide(quantityGuide(true))) {
        co_return;
    }
    QPointer<BillingPageController> self(this);
    // An add running or waiting goes first (a tap held behind its keys
    // comes after it); the step then finds the line tapped again by what
    // names it, on the bill it was tapped on, or does nothing if it went.
    const std::int64_t slot = selectedSlot();
    const auto lineAt = [this, slot](std::int64_t at) -> BillItemRef {
        const BillDraft* draft = _port.drafts().find(slot);
        return draft && at >= 0 && static_cast<std::size_t>(at) < draft->items().size()
                   ? draft->items()[static_cast<std::size_t>(at)]
                   : nullptr;
    };
    const BillItemRef tapped = lineAt(index);
    if (!tapped) {
        co_return;
    }
    // Free, so taken at once; an add entered meanwhile waits for the step.
    const std::shared_ptr<AsyncLock> queue = _addQueue;
    auto turn = queue->lock();
    const AsyncLock::Guard guard = co_await turn;
    if (!self) {
        co_return;
    }
    const auto same = [&tapped](const BillItemRef& line) {
        return line && line->productId() == tapped->productId() &&
               line->productName() == tapped->productName() && line->rate() == tapped->rate();
    };
    if (!same(lineAt(index))) {
        index = -1;
        if (const BillDraft* draft = _port.drafts().find(slot)) {
            for (std::size_t i = 0; i < draft->items().size() && index < 0; ++i) {
                index = same(draft->items()[i]) ? static_cast<std::int64_t>(i) : -1;
            }
        }
        if (index < 0) {
            co_return;
        }
    }
    _isSteppingQuantity = true;
    std::string failure;
    try {
        auto stepping = _port.stepLine(slot, index, delta);
        co_await stepping;
    } catch (const BillingDiscountValidationException&) {
        failure = kDiscountMessage;
    } catch (...) {
        failure = "Quantity was not saved. Please retry.";
    }
    if (!self) {
        co_return;
    }
    _isSteppingQuantity = false;
    if (!failure.empty()) {
        _overlay(failure);
    } else if (!keepFocus) {
        emit focusProductRequested(false);
    }
    emit changed();
}

void BillingPageController::loadItemForCorrection(std::size_t index) {
    if (_guide(quantityGuide(true))) {
        return;
    }
    const auto& items = selectedDraft().items();
    if (index >= items.size()) {
        return;
    }
    const BillItem& line = *items[index];
    // The line names its product by name and rate: no earlier pick stands.
    _productText = line.productName();
    _programText = !_productText.empty();
    _chosenProduct.reset();
    _refreshHighlight();
    _rateText = fixed(line.rate(), 2);
    _rateOffered = false;
    _entryQuantity = 1;
    _syncQuantityText(1);
    _correction = BillingEntryRules::CorrectionSelection{
        static_cast<std::int64_t>(index), selectedSlot(), line.productName(), line.rate()};
    ++_correctionLoadCount;
    emit changed();
    emit focusQuantityRequested();
}

}  // namespace lumbrisk
