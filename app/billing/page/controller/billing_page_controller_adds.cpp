// BillingPageController's add pipeline: the entry's add with its checks and
// corrections, the quick add, the bill line's quantity steps and the line
// loaded for a correction.
#include "billing/page/controller/billing_page_controller.h"

#include <QPointer>
#include <utility>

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
    return {selectedSlot(), _productText, _rateText, _entryQuantity, _rateOffered};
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
    if (_isAddingItem) {
        co_return false;
    }
    QPointer<BillingPageController> self(this);
    _isAddingItem = true;
    std::string failure;
    bool added = false;
    try {
        auto once = _addItemOnce();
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
    _isAddingItem = false;
    if (!failure.empty()) {
        _overlay(failure);
        emit changed();
        co_return false;
    }
    co_return added;
}

QCoro::Task<bool> BillingPageController::_addItemOnce() {
    QPointer<BillingPageController> self(this);
    // The products being prepared may hold the one this add names.
    co_await _catalogInstalled();
    if (!self) {
        co_return false;
    }
    const EntrySnapshot start = _entrySnapshot();
    const EntrySlotMode slotMode = mode();
    if (_isSavingPurchaseDraft || (_port.isSavingPurchase && _port.isSavingPurchase())) {
        co_return false;
    }
    const BillingProductRef product = _catalog->findForAdd(start.product, slotMode);
    // The bulk total and tax details waiting for this product's next line.
    std::optional<BillingPurchaseItem> pending;
    if (slotMode == EntrySlotMode::purchase && product) {
        if (const auto found = _purchaseLineDetails.find(product->id);
            found != _purchaseLineDetails.end()) {
            pending = found->second;
        }
    }
    const std::string name = product ? product->name : trim(start.product);
    const std::optional<double> rate =
        BillingEntryRules::entryRate(product.get(), slotMode, start.rate, start.rateOffered);
    const std::int64_t quantity = start.quantity;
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
        if (!confirmed || !self || !(_entrySnapshot() == start)) {
            co_return false;
        }
    }
    if (quantity < 0) {
        auto correcting = _correct(name, rate);
        co_return co_await correcting;
    }
    if (slotMode != EntrySlotMode::bill && !product) {
        _overlay(slotMode == EntrySlotMode::transfer
                     ? "Select a saved product for GTC."
                     : "Select a saved stock product for purchase.");
        co_return false;
    }
    if (slotMode != EntrySlotMode::bill && !DashboardStockUnits::_isStockManagedProduct(*product)) {
        _overlay(slotMode == EntrySlotMode::transfer
                     ? "GTC should use pack/stock products."
                     : "Purchase should use stock-managed products.");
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
    std::string sourceId = product ? product->stockSourceProductId : std::string();
    if (slotMode == EntrySlotMode::bill && product && product->stockMode == "loose" &&
        trim(sourceId).empty()) {
        const auto candidates = _catalog->looseSourceCandidates(*product);
        if (candidates.empty()) {
            _overlay(
                "No compatible source pack found. Use the same unit, or kg/gram compatible "
                "packs.");
            co_return false;
        }
        std::optional<BillingProductRef> chosen;
        if (_port.pickLooseSource) {
            auto picking = _port.pickLooseSource(product, candidates);
            chosen = co_await picking;
        }
        if (!self || !chosen || !*chosen) {
            co_return false;
        }
        sourceId = (*chosen)->id;
    }
    if (!self || !(_entrySnapshot() == start)) {
        co_return false;
    }
    const std::vector<BillItemRef> before = selectedDraft().items();
    const std::int64_t sequence = ++_addSequence;
    EntryLineRequest request;
    request.product = product.get();
    request.name = name;
    request.rate = *rate;
    request.quantity = quantity;
    request.mode = slotMode;
    request.sourceId = sourceId;
    request.rateOffered =
        BillingEntryRules::rateOffered(product.get(), slotMode, start.rate, start.rateOffered);
    request.purchaseDetails = pending ? &*pending : nullptr;
    const BillItemRef line = BillingEntryRules::buildLine(request, *_catalog);
    auto adding = _port.addLine(line, "manual");
    co_await adding;
    if (!self) {
        co_return true;
    }
    if (start.slot == SlotLayout::kPurchaseSlot && product) {
        _purchaseLineDetails.erase(product->id);
    }
    if (selectedSlot() == start.slot && _addSequence == sequence) {
        const auto& after = selectedDraft().items();
        if (const auto grown = BillingEntryRules::singleGrownLine(before, after)) {
            _lastAddedItem = after[*grown];
            _lastAddedSlot = start.slot;
            _showLastAdded = true;
            _lastAddedTimer.start();
            emit lastAddedMarked();
        }
    }
    if (_entrySnapshot() == start) {
        _resetEntryAfterAdd();
    }
    emit changed();
    co_return true;
}

QCoro::Task<bool> BillingPageController::_correct(const std::string& name,
                                                  std::optional<double> rate) {
    QPointer<BillingPageController> self(this);
    if (name.empty() || !rate || *rate <= 0) {
        _overlay("Click an item first, then enter -qty.");
        co_return false;
    }
    const BillDraft* draft = _port.drafts().find(selectedSlot());
    const auto index =
        BillingEntryRules::matchingCorrectionIndex(draft, selectedSlot(), _correction, name, *rate);
    if (!index) {
        _overlay("No matching item found in this bill.");
        co_return false;
    }
    auto stepping = _port.stepLine(static_cast<std::int64_t>(*index), _entryQuantity);
    co_await stepping;
    if (self) {
        _resetEntryAfterAdd();
        emit changed();
    }
    co_return true;
}

void BillingPageController::_resetEntryAfterAdd() {
    _productText.clear();
    _rateText.clear();
    _refreshHighlight();
    _clearCorrectionSelection();
    _entryQuantity = 1;
    _syncQuantityText(1);
    emit focusProductRequested(false);
}

void BillingPageController::quickAddProduct(BillingProductRef product) {
    if (!product || _guide(quickAddGuide(*product))) {
        return;
    }
    detach(quickAddProductAsync(std::move(product)));
}

QCoro::Task<void> BillingPageController::quickAddProductAsync(BillingProductRef product) {
    if (_isAddingItem) {
        co_return;
    }
    QPointer<BillingPageController> self(this);
    _isAddingItem = true;
    bool failed = false;
    try {
        co_await _catalogInstalled();
        if (!self) {
            co_return;
        }
        const EntrySlotMode slotMode = mode();
        const std::int64_t slot = selectedSlot();
        bool go = !_isSavingPurchaseDraft && !(_port.isSavingPurchase && _port.isSavingPurchase());
        if (go && slotMode != EntrySlotMode::bill &&
            !DashboardStockUnits::_isStockManagedProduct(*product)) {
            _overlay(slotMode == EntrySlotMode::transfer
                         ? "GTC should use pack/stock products."
                         : "Purchase should use stock-managed products.");
            go = false;
        }
        std::string sourceId = product->stockSourceProductId;
        if (go && slotMode == EntrySlotMode::bill && product->stockMode == "loose" &&
            trim(sourceId).empty()) {
            const auto candidates = _catalog->looseSourceCandidates(*product);
            std::optional<BillingProductRef> chosen;
            if (candidates.empty()) {
                _overlay(
                    "No compatible source pack found. Use the same unit, or kg/gram compatible "
                    "packs.");
            } else if (_port.pickLooseSource) {
                auto picking = _port.pickLooseSource(product, candidates);
                chosen = co_await picking;
            }
            go = self && chosen && *chosen;
            if (go) {
                sourceId = (*chosen)->id;
            }
        }
        if (go && self && selectedSlot() == slot) {
            EntryLineRequest request;
            request.product = product.get();
            request.name = product->name;
            request.rate = BillingEntryRules::defaultRate(*product, slotMode);
            request.rateOffered = true;
            request.quantity = 1;
            request.mode = slotMode;
            request.sourceId = sourceId;
            const BillItemRef line = BillingEntryRules::buildLine(request, *_catalog);
            auto adding = _port.addLine(line, "quick");
            co_await adding;
            if (self) {
                emit focusProductRequested(false);
            }
        }
    } catch (...) {
        failed = true;
    }
    if (!self) {
        co_return;
    }
    _isAddingItem = false;
    if (failed) {
        _overlay(
            "Item not added: saving failed. Please retry after reopening billing if the problem "
            "continues.");
    }
    emit changed();
}

QCoro::Task<void> BillingPageController::stepBillItemQuantity(std::int64_t index,
                                                              std::int64_t delta) {
    if (_isSteppingQuantity || _isAddingItem || _guide(quantityGuide(true))) {
        co_return;
    }
    QPointer<BillingPageController> self(this);
    _isSteppingQuantity = true;
    std::string failure;
    try {
        auto stepping = _port.stepLine(index, delta);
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
