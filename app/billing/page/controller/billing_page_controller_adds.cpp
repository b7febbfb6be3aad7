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

}  // namespace

BillingPageController::EntrySnapshot BillingPageController::_entrySnapshot() const {
    const bool chosen = _chosenProduct && _chosenProduct->name == _productText;
    return {selectedSlot(), _productText, _rateText,
            _entryQuantity, _rateOffered, chosen ? _chosenProduct->id : std::string()};
}

BillingPageController::QueuedEntry BillingPageController::_takeEntry() {
    QueuedEntry queued{_entrySnapshot(), _correction, ++_entriesTaken};
    _productText.clear();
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

void BillingPageController::_putBack(const QueuedEntry& queued) {
    // Only into a field left as this entry left it, with no entry taken after
    // it: never over what the cashier typed since, nor ahead of a later scan.
    if (queued.ticket != _entriesTaken || !_fieldBlankOn(queued.entry.slot)) {
        return;
    }
    _productText = queued.entry.product;
    if (!queued.entry.chosenId.empty()) {
        _chosenProduct = ChosenProduct{queued.entry.chosenId, queued.entry.product};
    }
    _rateText = queued.entry.rate;
    _rateOffered = queued.entry.rateOffered;
    _refreshHighlight();
    _entryQuantity = queued.entry.quantity;
    _syncQuantityText(queued.entry.quantity);
    _correction = queued.correction;
    emit changed();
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
                                                EntrySlotMode slotMode) const {
    if (slotMode == EntrySlotMode::bill || DashboardStockUnits::_isStockManagedProduct(product)) {
        return false;
    }
    _overlay(slotMode == EntrySlotMode::transfer ? "GTC should use pack/stock products."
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
        _overlay(
            "No compatible source pack found. Use the same unit, or kg/gram compatible packs.");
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

QCoro::Task<bool> BillingPageController::addItemAsync() {
    // A purchase save takes no entry (the page takes no input meanwhile).
    if (_purchaseSaveRunning()) {
        co_return false;
    }
    QPointer<BillingPageController> self(this);
    const QueuedEntry queued = _takeEntry();
    const PendingAdd pending(this);
    const std::shared_ptr<AsyncLock> queue = _addQueue;
    auto turn = queue->lock();
    const AsyncLock::Guard guard = co_await turn;
    if (!self) {
        co_return false;
    }
    std::string failure;
    bool added = false;
    try {
        auto once = _addItemOnce(queued);
        added = co_await once;
    } catch (const BillingStoreConflictException&) {
        failure = kConflictMessage;
    } catch (const BillingDiscountValidationException&) {
        failure = kDiscountMessage;
    } catch (...) {
        failure = "Item not added: saving failed. Your entry is kept. Please retry.";
    }
    if (!self) {
        co_return false;
    }
    if (!added) {
        _putBack(queued);
    }
    if (!failure.empty()) {
        _overlay(failure);
        emit changed();
    }
    co_return added;
}

QCoro::Task<bool> BillingPageController::_addItemOnce(QueuedEntry queued) {
    QPointer<BillingPageController> self(this);
    // The products being prepared may hold the one this add names.
    auto installed = _catalogInstalled();
    co_await installed;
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
    // The bulk total and tax details waiting for this product's next line.
    std::optional<BillingPurchaseItem> pending;
    if (slotMode == EntrySlotMode::purchase && product) {
        if (const auto found = _purchaseLineDetails.find(product->id);
            found != _purchaseLineDetails.end()) {
            pending = found->second;
        }
    }
    const std::string name = product ? product->name : trim(entry.product);
    const std::optional<double> rate =
        BillingEntryRules::entryRate(product.get(), slotMode, entry.rate, entry.rateOffered);
    const std::int64_t quantity = entry.quantity;
    if (quantity == 0 || quantity > BillingEntryRules::kMaxQuantity ||
        quantity < -BillingEntryRules::kMaxQuantity) {
        _overlay(kQuantityRangeMessage);
        co_return false;
    }
    if (BillingEntryRules::needsLargeQuantityConfirmation(quantity)) {
        bool confirmed = false;
        if (_port.confirmLargeQuantity) {
            auto asking = _port.confirmLargeQuantity(name, quantity);
            confirmed = co_await asking;
        }
        if (!confirmed || !self) {
            co_return false;
        }
    }
    if (quantity < 0) {
        auto correcting = _correct(queued, name, rate);
        const bool corrected = co_await correcting;
        co_return corrected;
    }
    if (slotMode != EntrySlotMode::bill && !product) {
        _overlay(slotMode == EntrySlotMode::transfer
                     ? "Select a saved product for GTC."
                     : "Select a saved stock product for purchase.");
        co_return false;
    }
    if (product && _refusedInStockSlot(*product, slotMode)) {
        co_return false;
    }
    if (name.empty() || !rate || *rate <= 0) {
        _overlay("Enter product name and valid rate.");
        co_return false;
    }
    if (slotMode == EntrySlotMode::bill && !product) {
        bool allowed = true;
        if (_port.requirePermission) {
            auto asking = _port.requirePermission("addManualItems", "add manual billing item");
            allowed = co_await asking;
        }
        if (!allowed || !self) {
            co_return false;
        }
    }
    std::string sourceId;
    if (product) {
        auto sourcing = _stockSourceFor(product, slotMode);
        const std::optional<std::string> source = co_await sourcing;
        if (!self || !source) {
            co_return false;
        }
        sourceId = *source;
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
    if (slot == SlotLayout::kPurchaseSlot && product) {
        _purchaseLineDetails.erase(product->id);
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
        _overlay("Click an item first, then enter -qty.");
        co_return false;
    }
    const std::int64_t slot = queued.entry.slot;
    const BillDraft* draft = _port.drafts().find(slot);
    const auto index =
        BillingEntryRules::matchingCorrectionIndex(draft, slot, queued.correction, name, *rate);
    if (!index) {
        _overlay("No matching item found in this bill.");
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
    auto installed = _catalogInstalled();
    co_await installed;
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
    const BillItemRef line = BillingEntryRules::buildLine(request, *_catalog);
    auto adding = _port.addLine(slot, line, "quick");
    co_await adding;
    if (self) {
        emit focusProductRequested(false);
    }
}

QCoro::Task<void> BillingPageController::stepBillItemQuantity(std::int64_t index,
                                                              std::int64_t delta) {
    // Not while an add runs or waits: the line shown may be about to change.
    if (_isSteppingQuantity || _addQueue->isLocked() || _guide(quantityGuide(true))) {
        co_return;
    }
    QPointer<BillingPageController> self(this);
    // Free, so taken at once; an add entered meanwhile waits for the step.
    const std::shared_ptr<AsyncLock> queue = _addQueue;
    auto turn = queue->lock();
    const AsyncLock::Guard guard = co_await turn;
    _isSteppingQuantity = true;
    std::string failure;
    try {
        auto stepping = _port.stepLine(selectedSlot(), index, delta);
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
    } else {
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
    _productText = line.productName();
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
