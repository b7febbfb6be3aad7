// BillingPageController's purchase table (slot -1): the supplier and total,
// the details panel, Save Purchase and the bulk total and tax details.
#include "billing/page/controller/billing_page_controller.h"

#include <QPointer>
#include <exception>
#include <unordered_map>
#include <utility>

#include "async/detach.h"
#include "core/number_text.h"
#include "core/text.h"
#include "dashboard/core/dashboard_stock_units.h"
#include "dashboard/core/slot_layout.h"
#include "store/persistence/billing_store_service.h"

namespace lumbrisk {

// The supplier list is derived from the port's parties and cached in _purchaseFigures, which this
// const method updates. The reference returned points into that cache, so a later call may replace
// what it shows.
const std::vector<BillingParty>& BillingPageController::purchaseSuppliers() const {
    static const RecordList<BillingParty> none;
    const RecordList<BillingParty>& parties = _port.parties ? _port.parties() : none;
    PurchaseFigures& figures = _purchaseFigures;
    // Parties that still share storage with the last ones read can't have changed, so the
    // filtering is skipped.
    if (!figures.suppliersReady || !parties.sharesStorageWith(figures.parties)) {
        std::vector<BillingParty> suppliers = PurchaseTableEntry::_suppliers(parties);
        // The revision moves on the first read and when the filtered list really differs; a party
        // edit that leaves the suppliers equal keeps it.
        if (!figures.suppliersReady || suppliers != figures.suppliers) {
            figures.suppliers = std::move(suppliers);
            ++figures.suppliersRevision;
        }
        // Remembered even when the suppliers came out equal, so that the next call takes the short
        // path.
        figures.parties = parties;
        figures.suppliersReady = true;
    }
    return figures.suppliers;
}

std::uint64_t BillingPageController::purchaseSuppliersRevision() const {
    // Refreshed first, so the number belongs to the current parties and not to the last read.
    purchaseSuppliers();
    return _purchaseFigures.suppliersRevision;
}

std::optional<BillingParty> BillingPageController::purchaseSupplier() const {
    return PurchaseTableEntry::_purchaseSupplier(_purchaseDetails.supplierId, purchaseSuppliers());
}

double BillingPageController::purchaseTotal() const {
    const BillDraft* draft = _port.drafts().find(SlotLayout::kPurchaseSlot);
    if (!draft || draft->isEmpty()) {
        return 0;
    }
    // Lines never change in place: a line kept keeps its total, and only a
    // new or changed line is worked out (the same sum, in line order).
    PurchaseFigures& figures = _purchaseFigures;
    const std::vector<BillItemRef>& lines = draft->items();
    if (lines == figures.lines) {
        return figures.total;
    }
    // Keyed by address. figures.lines keeps its refs until it is replaced below, so an old line's
    // address still stands for that line here.
    std::unordered_map<const BillItem*, double> known;
    known.reserve(figures.lines.size());
    for (std::size_t i = 0; i < figures.lines.size(); ++i) {
        known.emplace(figures.lines[i].get(), figures.lineTotals[i]);
    }
    std::vector<double> lineTotals;
    lineTotals.reserve(lines.size());
    double total = 0;
    // With cached lines of 100 and 50 and a new one of 25, two totals come from the map, one is
    // worked out, and the sum is 175.
    for (const BillItemRef& line : lines) {
        const auto found = known.find(line.get());
        const double lineTotal =
            found != known.end()
                ? found->second
                : PurchaseTableEntry::_purchaseTotal(PurchaseTableEntry::_purchaseItemsFromDraft(
                      _purchaseId, {line->toStoredItem()}));
        lineTotals.push_back(lineTotal);
        total += lineTotal;
    }
    // Lines and line totals are replaced together, because the loop above reads both by the same
    // index.
    figures.lines = lines;
    figures.lineTotals = std::move(lineTotals);
    figures.total = total;
    return total;
}

void BillingPageController::setPurchaseDetails(PurchaseDetails details) {
    // Equal details emit nothing, so a panel that writes back what it has just read causes no
    // further refresh.
    if (details == _purchaseDetails) {
        return;
    }
    _purchaseDetails = std::move(details);
    emit changed();
}

void BillingPageController::runSavePurchaseButton() {
    if (_guide(PurchaseTableEntry::_savePurchaseGuide())) {
        return;
    }
    savePurchaseDraft();
}

void BillingPageController::savePurchaseDraft() {
    detach(savePurchaseDraftAsync());
}

QCoro::Task<void> BillingPageController::savePurchaseDraftAsync() {
    // A second call while a save is running or waiting its turn ends here quietly.
    if (_isSavingPurchaseDraft) {
        co_return;
    }
    // Goes null if the controller is destroyed during a wait; members are touched after a wait
    // once this has been tested.
    QPointer<BillingPageController> self(this);
    _isSavingPurchaseDraft = true;
    emit changed();
    // An own share of the lock keeps it alive for the guard even if the controller goes away
    // first.
    const std::shared_ptr<AsyncLock> queue = _addQueue;
    std::exception_ptr failure;
    try {
        // The lines entered before Save land first; none is taken meanwhile.
        auto turn = queue->lock();
        // The guard is released at the end of the try block, on success or on an exception, and so
        // before changed() is emitted below.
        const AsyncLock::Guard guard = co_await turn;
        if (self) {
            auto committing = _commitPurchaseDraft();
            co_await committing;
        }
    } catch (...) {
        // Held back so that the saving flag is cleared on failure too; otherwise each later save
        // would return at the top.
        failure = std::current_exception();
    }
    if (self) {
        _isSavingPurchaseDraft = false;
        emit changed();
    }
    // Passed on to whoever started the save; nothing is shown for it.
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QCoro::Task<void> BillingPageController::_commitPurchaseDraft() {
    QPointer<BillingPageController> self(this);
    if (!_port.savePurchase) {
        co_return;
    }
    // Taken before the wait, so a refusal is judged by the details that were sent, not by later
    // edits.
    PurchaseTableFields fields =
        PurchaseTableEntry::_tableFields(_purchaseDetails, _purchaseId, purchaseSuppliers());
    auto saving = _port.savePurchase(fields);
    const bool stored = co_await saving;
    // A refused or failed save keeps every field, the lines and the id.
    if (!self) {
        co_return;
    }
    if (!stored) {
        // The field a refusal is about takes the keys, not the product field.
        const BillDraft* draft = _port.drafts().find(SlotLayout::kPurchaseSlot);
        const auto field = PurchaseTableEntry::_refusedField(
            fields, draft ? draft->toStoredDraft().items : std::vector<BillingBillItem>{});
        if (field != PurchaseTableEntry::Field::none) {
            emit purchaseFieldRefused(field);
        }
        co_return;
    }
    // Details, line details and id are all renewed before changed(), so listeners read the state
    // of the next purchase.
    _purchaseDetails = PurchaseTableEntry::_detailsAfterSave(_purchaseDetails);
    _purchaseLineDetails.clear();
    _purchaseId = BillingStoreService::newId();
    emit changed();
    _overlay("Purchase saved.");
    emit focusProductRequested(true);
}

// Opens the line dialog on what is typed in the entry fields and writes the answer back to them;
// no line is added here.
QCoro::Task<void> BillingPageController::editPurchaseLineDetails() {
    QPointer<BillingPageController> self(this);
    const BillingProductRef product =
        _catalog->findForAdd(_productText, EntrySlotMode::purchase, _entrySnapshot().chosenId);
    // In purchase mode findForAdd tests isPurchasable but not stock management, so that is tested
    // here.
    if (!product || !DashboardStockUnits::_isStockManagedProduct(*product)) {
        _overlay("Select a stock product in the search field first.");
        co_return;
    }
    if (!_port.askPurchaseLineDetails) {
        co_return;
    }
    BillingPurchaseItem line;
    line.productId = product->id;
    line.productName = product->name;
    line.unit = product->unit;
    line.hsnCode = product->hsnCode;
    line.quantity = static_cast<double>(_entryQuantity);
    // Text without a number gives the default rate; a number out of range gives none, and the
    // dialog then starts at 0.
    line.rate = BillingEntryRules::entryRate(product.get(), EntrySlotMode::purchase, _rateText,
                                             _rateOffered)
                    .value_or(0);
    // Tax details answered earlier for this product win over its own; quantity and rate still come
    // from the entry fields.
    if (const auto found = _purchaseLineDetails.find(product->id);
        found != _purchaseLineDetails.end()) {
        line.taxCategory = found->second.taxCategory;
        line.taxRate = found->second.taxRate;
        line.cessRate = found->second.cessRate;
        line.taxIncluded = found->second.taxIncluded;
    } else {
        line.taxCategory = product->taxCategory;
        line.taxRate = product->taxRate;
        line.cessRate = product->cessRate;
        // A stored purchase price counts as excluding tax. For a tax-included product with a
        // purchase price of 80, an offered "80.00" gives false here, while a typed "85" gives
        // true.
        line.taxIncluded = product->taxIncluded && !BillingEntryRules::purchaseRateExcludesTax(
                                                       *product, EntrySlotMode::purchase,
                                                       BillingEntryRules::rateOffered(
                                                           product.get(), EntrySlotMode::purchase,
                                                           _rateText, _rateOffered));
    }
    auto asking = _port.askPurchaseLineDetails(std::move(line));
    const std::optional<BillingPurchaseItem> answer = co_await asking;
    if (!self || !answer) {
        co_return;
    }
    // The fraction is cut off and the result clamped: 2.9 becomes 2, and 0.5 becomes 0 and then 1.
    const auto quantity = static_cast<std::int64_t>(answer->quantity);
    _entryQuantity = BillingEntryRules::clampEntryQuantity(quantity);
    _syncQuantityText(_entryQuantity);
    _rateText = numberText(answer->rate);
    // The answered rate counts as typed from here on, even where it equals the default.
    _rateOffered = false;
    _purchaseLineDetails[answer->productId] = *answer;
    emit changed();
}

void BillingPageController::openPurchaseHistory() {
    if (_port.openPurchaseHistory) {
        _port.openPurchaseHistory();
    }
}

}  // namespace lumbrisk
