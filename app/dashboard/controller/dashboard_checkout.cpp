/*
 * Takes the selected open bill from draft to saved sale. _saveSelectedBill turns away a second
 * save, raises the saving flag and turns what _checkout throws into messages. _checkout passes the
 * gates, plans the stock, asks for payment and confirmation, and then commits. One stock plan
 * feeds both the bill's lines and the new counter stock. The dialogs are awaited, so the dashboard
 * may change or go meanwhile, which is why a QPointer to the checkout is tested before its members
 * are used again. The draft is erased after the commit, so a failed save leaves it open.
 */
#include "dashboard/controller/dashboard_checkout.h"

#include <cmath>
#include <exception>
#include <unordered_set>
#include <utility>

#include <QPointer>

#include "async/detach.h"
#include "async/thread_call.h"
#include "core/money.h"
#include "core/number_text.h"
#include "core/numeric.h"
#include "core/text.h"
#include "dashboard/controller/billing_dashboard_controller.h"
#include "dashboard/controller/dashboard_record_commons.h"
#include "dashboard/core/business_presets.h"
#include "dashboard/core/dashboard_formats.h"
#include "dashboard/core/sales_adjustment_rules.h"
#include "rules/billing_tax_service.h"
#include "rules/dashboard_helpers.h"
#include "rules/stock_quantity_formatter.h"
#include "store/persistence/billing_store_service.h"

namespace lumbrisk {

using dashboard_records::logFailure;

namespace {

// Whether a sale can take the next bill number. Past the last one a sale is
// refused rather than numbered by counting on (and, at the end of the
// integers, wrapping round to negative numbers).
bool billNumberLeft(const BillingStoreSnapshot& snapshot) {
    // The last number itself may still be issued. The commit of that sale stores kLastBillNumber +
    // 1 as the next number, and this test refuses that from then on.
    return snapshot.nextBillNumber <= BillingStoreSnapshot::kLastBillNumber;
}

}  // namespace

// Sets the dashboard's saving flag for the length of a checkout and clears
// it on every way out, while the dashboard lives.
class DashboardCheckout::SavingFlag {
public:
    // The flag goes up before the rebuild, so that the rebuild already sees a save running.
    explicit SavingFlag(BillingDashboardController& dashboard) : _dashboard(&dashboard) {
        dashboard._isSavingBill = true;
        dashboard._rebuild();
    }
    // Runs when the scope in _saveSelectedBill ends, by return or by exception. The dashboard may
    // have been destroyed during an await, and the QPointer is then null and nothing is touched.
    ~SavingFlag() {
        if (_dashboard) {
            _dashboard->_isSavingBill = false;
            _dashboard->_rebuild();
        }
    }
    // A copy would clear the flag in its own destructor while the save was still running.
    SavingFlag(const SavingFlag&) = delete;
    SavingFlag& operator=(const SavingFlag&) = delete;

private:
    QPointer<BillingDashboardController> _dashboard;
};

// As a child of the dashboard the checkout is deleted with it, so a live QPointer to the checkout
// also tells that the _dashboard reference can be used. With `this` as the context of the
// connection, the lambda is not called once the checkout is gone.
DashboardCheckout::DashboardCheckout(BillingDashboardController& dashboard, CheckoutUiPort& ui,
                                     CheckoutPrinting printing)
    : QObject(&dashboard), _dashboard(dashboard), _ui(ui), _printing(std::move(printing)) {
    // The first line's stock plan looks its product up by id: the index of a
    // large catalogue is made on a worker while the rest of the store loads.
    connect(&dashboard, &BillingDashboardController::loadingProductsRead, this,
            [this] { detach(_prepareProductIds(_dashboard.loadingProducts())); });
}

// The list is taken by value so that it lives in the coroutine's frame, whatever the dashboard
// does with its own list while the workers run.
QCoro::Task<void> DashboardCheckout::_prepareProductIds(RecordList<BillingProduct> products) {
    QPointer<DashboardCheckout> self(this);
    // Beside it, the alerts of the catalogue with nothing pending, which the
    // first count would otherwise walk on the UI thread as the store goes in.
    auto counting =
        onWorker([products]() { return OpenBillStockTally::countProductAlerts(products); });
    // This lambda may take the list over because the one above has already made its copy. Swapping
    // the two would hand the count an emptied list.
    auto preparing = onWorker([products = std::move(products)]() mutable {
        return CarriedProductLookup::prepareIds(std::move(products));
    });
    // Both jobs are made before the first await, so neither has to wait for the other's result to
    // begin.
    std::shared_ptr<const OpenBillStockTally::ProductAlerts> counted = co_await counting;
    std::shared_ptr<const CarriedProductLookup::PreparedIds> prepared = co_await preparing;
    // _tally is a member and is gone with the checkout, so the results are dropped if it went
    // while the workers ran.
    if (self) {
        _tally.offerProductAlerts(std::move(counted));
        _tally.offerProductIds(std::move(prepared));
    }
}

QCoro::Task<void> DashboardCheckout::_saveSelectedBill(std::string status) {
    DashboardUiPort& ui = _dashboard._ports.ui;
    // No co_await stands between this test and the SavingFlag below, so a second tap on the UI
    // thread cannot slip in between them and start another save.
    if (_dashboard._isSavingBill) {
        ui.showSnackBar(kAlreadySavingText);
        co_return;
    }
    const std::int64_t slot = _dashboard._selectedSlot;
    if (!_dashboard._billActionSlotAllowed(slot)) {
        co_return;
    }
    const BillDraft* draft = _dashboard._drafts.find(slot);
    // This pointer serves for the early check alone. _checkout looks the draft up again after its
    // gates, since the open bills may have changed by then.
    if (!draft || draft->isEmpty()) {
        ui.showSnackBar(kNoItemsText);
        co_return;
    }
    QPointer<DashboardCheckout> self(this);
    bool conflict = false;
    std::exception_ptr failure;
    {
        // The inner block ends the flag's life before any message is shown or the history is read
        // again, so the dashboard is out of its saving state by then.
        const SavingFlag saving(_dashboard);
        try {
            auto running = _checkout(std::move(status));
            co_await running;
        } catch (const BillingStoreConflictException&) {
            // The handlers just note the outcome, and the reaction follows below once the flag is
            // down. A conflict is kept apart from other failures because it calls for a fresh read
            // of the store, not just another try.
            conflict = true;
        } catch (...) {
            failure = std::current_exception();
        }
    }
    // With the checkout gone there is no dashboard left to show a message on, so the outcome is
    // dropped here.
    if (!self) {
        co_return;
    }
    if (conflict) {
        // Nothing was saved and the open bill stays; the store is read again.
        detach(_dashboard._warmLoadBillingHistory());
        ui.showOverlayMessage(BillingStoreConflictException::kText);
    } else if (failure) {
        logFailure("bill not saved", failure);
        ui.showOverlayMessage(kNotSavedText);
    }
}

// Answers either the first blocking issue or a bill, not both. It runs the same plan and builder
// as a sale, but asks for no payment and commits nothing.
EstimateBuild DashboardCheckout::_buildEstimate(const BillDraft& draft, std::int64_t slot,
                                                double tip) const {
    EstimateBuild build;
    const BillingInventoryPlan plan =
        _inventoryPlanForDraft(draft, _inventoryReservationsForOtherDrafts(slot));
    if (const auto blocking = _blockingInventoryIssues(plan); !blocking.empty()) {
        build.blockingIssue = blocking.front().message;
        return build;
    }
    BillExtras extras;
    extras.createdAt = _dashboard._activeDateTimeNow();
    // The status "estimate" is neither "paid" nor "unpaid", so the builder sets no paidAt yet
    // keeps the tip. The tip passed here counts even when it is 0, and the draft's own tip is then
    // not used.
    build.estimate = _buildBillFromDraft(draft, plan, "estimate", tip, extras);
    return build;
}

// Each co_return ahead of the commit leaves the open bill and the bill number as they were.
// Exceptions are not caught here, apart from those of the usage event: they reach
// _saveSelectedBill, which tells the user.
QCoro::Task<void> DashboardCheckout::_checkout(std::string status) {
    QPointer<DashboardCheckout> self(this);
    DashboardUiPort& ui = _dashboard._ports.ui;
    DashboardUsagePort& usage = _dashboard._ports.usage;
    const bool paid = status == "paid";
    // Read once, so that the sale stays with this slot even if another one is selected while a
    // dialog is open.
    const std::int64_t slot = _dashboard._selectedSlot;
    // One time serves the closed-day gate, createdAt and paidAt. A sale begun at 23:59 and
    // confirmed at 00:02 is dated 23:59, the moment the gate was asked about.
    const Timestamp time = _dashboard._activeDateTimeNow();
    const std::string reason = paid ? "save paid bill" : "save credit bill";

    auto unlocking = _dashboard._requireClosedDayUnlock(time, reason);
    // The await has to come first in the condition: self tells whether the checkout survived it
    // only when read afterwards.
    if (!co_await unlocking || !self) {
        co_return;
    }
    auto permitting = _dashboard._requireStaffPermission(
        std::string(paid ? BillingStaffPermission::savePaidBills
                         : BillingStaffPermission::saveCreditBills),
        reason);
    if (!co_await permitting || !self) {
        co_return;
    }
    // The slot's lines cannot change while the save runs; its copy is what
    // the dialogs show and the bill is made of.
    const BillDraft* live = _dashboard._drafts.find(slot);
    // The gates may have waited on the user, so the draft seen by _saveSelectedBill may be gone or
    // emptied by now.
    if (!live || live->isEmpty()) {
        co_return;
    }
    const BillDraft draft = *live;
    // This plan is used twice further down, for the deductions written on the bill's lines and for
    // the counter stock in the commit, so the two agree.
    const BillingInventoryPlan plan =
        _inventoryPlanForDraft(draft, _inventoryReservationsForOtherDrafts(slot));
    if (const auto blocking = _blockingInventoryIssues(plan); !blocking.empty()) {
        ui.showOverlayMessage(blocking.front().message);
        co_return;
    }
    // Tested ahead of the dialogs so that nobody enters a payment for a bill that cannot be
    // numbered, and again before the commit.
    if (!billNumberLeft(_dashboard._storeSnapshot)) {
        ui.showOverlayMessage(kNoBillNumberLeftText);
        co_return;
    }

    BillExtras extras;
    extras.createdAt = time;
    if (paid) {
        auto collecting = _collectPaidPayment(draft.total(), draft.waiterTip());
        extras.paymentSplit = co_await collecting;
        // Nothing comes back when the dialog was cancelled, the mode was not known or the split
        // did not add up. The sale stops for all three.
        if (!extras.paymentSplit || !self) {
            co_return;
        }
    } else {
        auto selecting = _collectCreditBillSelection(draft.total());
        std::optional<CreditBillSelection> selection = co_await selecting;
        if (!selection || !self) {
            co_return;
        }
        extras.paymentSplit = selection->paidNow;
        extras.creditParty = std::move(selection->borrower);
    }
    auto shifting = _dashboard._activeStaffShift();
    // The two optionals say different things. An empty outer one stops the sale, while an empty
    // inner one means there is no shift, and the bill is saved without a staff name.
    const std::optional<std::optional<BillingStaffShift>> shift = co_await shifting;
    if (!shift || !self) {
        co_return;
    }
    extras.staffShift = *shift;
    const std::optional<double> tip =
        extras.paymentSplit ? std::optional<double>(extras.paymentSplit->tip) : std::nullopt;
    // Built before the confirmation, so the figures the user agrees to are those of the very bill
    // that is saved, printed and named in the message.
    BillingBill bill = _buildBillFromDraft(draft, plan, status, tip, extras);

    auto confirming = _confirmSaveBill(bill);
    const std::optional<BillSaveAction> action = co_await confirming;
    if (!action || !self) {
        co_return;
    }
    // Printing is for paid bills. If a credit bill's dialog were to answer saveAndPrint, the bill
    // would just be saved.
    const bool print = paid && *action == BillSaveAction::saveAndPrint;

    // A reference to the dashboard's current store, taken after the last dialog. No await follows
    // until the changes are complete, so they are all drawn from the same snapshot.
    const BillingStoreSnapshot& snapshot = _dashboard._storeSnapshot;
    // The store may have been replaced while the dialogs were open.
    if (!billNumberLeft(snapshot)) {
        ui.showOverlayMessage(kNoBillNumberLeftText);
        co_return;
    }
    BillingStoreSnapshot::Changes changes;
    // Put in front of the stored list, so the store sees one new row and the
    // rest of a long history is neither copied nor compared.
    RecordList<BillingBill> bills = snapshot.bills;
    bills.insert(bills.begin(), std::make_shared<const BillingBill>(bill));
    changes.bills = std::move(bills);
    changes.products = _productsAfterInventoryPlan(plan);
    // A borrower from the stored list is matched by id and changes.parties stays unset. One the
    // store does not hold yet is put in front, in the same commit as the bill, so that the bill's
    // partyId has a party to point to.
    if (extras.creditParty) {
        bool known = false;
        for (const auto& party : snapshot.parties) {
            known = known || (party && party->id == extras.creditParty->id);
        }
        if (!known) {
            RecordList<BillingParty> parties = snapshot.parties;
            parties.insert(parties.begin(),
                           std::make_shared<const BillingParty>(*extras.creditParty));
            changes.parties = std::move(parties);
        }
    }
    // The stored drafts are made anew from the open bills, without the sold slot and the empty
    // ones. With slots 1, 2 and 3 open, 2 being sold and 3 empty, just slot 1 is stored. The bill
    // and the removal of its draft thus go in together.
    RecordList<BillingDraft> drafts;
    for (const auto& [number, open] : _dashboard._drafts) {
        if (number != slot && !open.isEmpty()) {
            drafts.push_back(std::make_shared<const BillingDraft>(open.toStoredDraft()));
        }
    }
    changes.drafts = std::move(drafts);
    changes.nextBillNumber = snapshot.nextBillNumber + 1;
    // Copied out before `changes` is moved from on the next line. The closing message counts low
    // stock on this list.
    const RecordList<BillingProduct> products = *changes.products;
    auto committing = _dashboard._saveBillingStore(snapshot.copyWith(std::move(changes)));
    // A conflict or failed write throws from here, which skips the erase below and keeps the open
    // bill.
    co_await committing;

    // Usage events never turn a saved bill into an error.
    try {
        usage.trackBillingMilestone("billing_bill_saved");
    } catch (...) {
        logFailure("usage milestone not sent", std::current_exception());
    }
    // Stopping here loses nothing of the sale: the commit has already stored the bill and left its
    // draft out.
    if (!self) {
        co_return;
    }
    _dashboard._drafts.erase(slot);
    _dashboard._rebuild();

    if (print) {
        // The answer is not used. _printPaidBill reports a failed print itself, and the bill
        // counts as saved either way.
        auto printing = _printPaidBill(bill);
        co_await printing;
        if (!self) {
            co_return;
        }
    }
    ui.showSnackBar(_savedText(bill, products));
}

// ---- Stock plan

BillingInventoryPlan DashboardCheckout::_inventoryPlanForDraft(
    const BillDraft& draft, const BillingStockReservations& reservations) const {
    // Bringing the tally up to date changes it inside a const method, which works because _tally
    // is mutable.
    OpenBillStockTally& tally = _freshTally();
    return tally.planSale(tally.saleLinesFor(draft), reservations);
}

std::vector<BillingInventorySaleLine> DashboardCheckout::_inventoryLinesForDraft(
    const BillDraft& draft) const {
    return _freshTally().saleLinesFor(draft);
}

// Finds what one sold unit of the line takes from stock, in three steps: deductions already frozen
// on the line win, a line with neither a source product nor a per-unit amount has none, and
// otherwise one is worked out from the catalogue.
std::vector<BillingFrozenStockDeduction> DashboardCheckout::_draftFrozenDeductions(
    const BillItem& line, const BillingProduct& product,
    const DashboardProductsById& productsById) {
    const BillItemFields& fields = line.fields();
    if (!fields.stockDeductions.empty()) {
        return fields.stockDeductions;
    }
    if (trim(fields.stockSourceProductId).empty() && !fields.stockDeductionPerUnit) {
        return {};
    }
    // Asked for a quantity of 1, since the result is stored per sale unit.
    const StockDeduction deduction = DashboardStockUnits::_stockDeductionForSoldProduct(
        fields.stockSourceProductId, productsById, product, 1, fields.stockDeductionPerUnit);
    const auto source = productsById.find(deduction.productId);
    // The end test must precede the look at source->second, and a null product counts as not
    // found. Written as !(x > 0), the last test turns away NaN along with zero and negative
    // amounts.
    if (source == productsById.end() || !source->second || !(deduction.quantity > 0)) {
        return {};
    }
    // The source's name and purchase price are copied, so a later change to the product does not
    // alter what this line records.
    BillingFrozenStockDeduction frozen;
    frozen.sourceProductId = source->second->id;
    frozen.sourceName = source->second->name;
    frozen.stockQuantityPerSaleUnit = deduction.quantity;
    // An amount that is not above zero falls back to 1: 0.2 stays 0.2, while 0 becomes 1.
    frozen.ingredientQuantityPerSaleUnit =
        product.stockDeductionQuantity > 0 ? product.stockDeductionQuantity : 1;
    frozen.ingredientUnit = product.unit;
    frozen.unitCostPerStockUnitAtSale = source->second->purchasePrice;
    return {frozen};
}

BillingStockReservations DashboardCheckout::_inventoryReservationsForOtherDrafts(
    std::int64_t slot) const {
    // The other open bills as planned together, carried from commit to commit.
    return _freshTally().reservationsExcept(slot);
}

std::vector<BillingInventoryIssue> DashboardCheckout::_blockingInventoryIssues(
    const BillingInventoryPlan& plan) {
    // Too little counter stock never stops a sale: the stock may go below 0.
    std::vector<BillingInventoryIssue> blocking;
    // The order of the issues is kept, which matters because the callers show just the first one
    // left.
    for (const auto& issue : plan.issues) {
        if (issue.code != BillingInventoryIssueCode::insufficientStock) {
            blocking.push_back(issue);
        }
    }
    return blocking;
}

RecordList<BillingProduct> DashboardCheckout::_productsAfterInventoryPlan(
    const BillingInventoryPlan& plan) const {
    // Answers a product list and no more; the store takes it on through the commit in _checkout.
    return BillingInventoryEngine::applyCounterDeductions(plan, _dashboard._storeSnapshot.products);
}

// ---- Payment

QCoro::Task<std::optional<PaymentSplit>> DashboardCheckout::_collectPaidPayment(double total,
                                                                                double draftTip) {
    QPointer<DashboardCheckout> self(this);
    // Read before the dialog opens and used again after it, so the tip rule shown to the user is
    // the one applied to the answer.
    const bool tipsEnabled =
        BusinessPresets::_businessPresetCapabilities(_dashboard._businessPreset).waiterTips;
    PaidPaymentRequest request{total, draftTip, tipsEnabled};
    auto choosing = _ui.choosePaidPayment(request);
    const std::optional<PaidPaymentChoice> choice = co_await choosing;
    if (!choice || !self) {
        co_return std::nullopt;
    }
    // Only presets with waiter tips take one.
    const double tip = tipsEnabled ? r2(safeClamp(choice->tip, 0, kMaxTip)) : 0.0;
    // The tip is part of what is collected. A total of 480 with a tip of 20 makes 500 payable, and
    // paid in cash that gives a split of 500 cash, 0 UPI and 20 tip. The tip field tells how much
    // of the money it is and is not added on top.
    const double payable = r2(total + tip);
    if (choice->mode == "cash") {
        std::optional<PaymentSplit> split = PaymentSplit{payable, 0, tip};
        co_return split;
    }
    // A mode other than the two handled ones ends like a cancelled dialog, so no bill is saved
    // with a payment nobody chose.
    if (choice->mode != "upi") {
        co_return std::nullopt;
    }
    UpiSplitRequest splitRequest = UpiSplitRequest::paidBill(payable, tip);
    auto splitting = _ui.splitUpiPayment(std::move(splitRequest));
    std::optional<PaymentSplit> split = co_await splitting;
    if (!split || !self) {
        co_return std::nullopt;
    }
    // The dialog checked it; a split that does not add up is never saved.
    if (!(split->cash >= 0) || !(split->upi >= 0) ||
        paise(split->cash + split->upi) != paise(payable)) {
        // For 500 payable, 200 cash and 300 UPI pass, while 200 and 299 end here. The tests
        // written as !(x >= 0) also catch NaN. The sums are compared through paise because raw
        // doubles can differ when the money does not: 0.1 + 0.2 is not equal to 0.3.
        co_return std::nullopt;
    }
    co_return split;
}

QCoro::Task<std::optional<CreditBillSelection>> DashboardCheckout::_collectCreditBillSelection(
    double total) {
    CreditBillRequest request;
    request.billTotal = total;
    // The borrowers are copied into the request, so the dialog's list does not depend on the store
    // staying as it is. Null entries and other party types are left out.
    for (const auto& party : _dashboard._storeSnapshot.parties) {
        if (party && party->type == "borrower") {
            request.borrowers.push_back(*party);
        }
    }
    auto selecting = _ui.selectCreditBill(std::move(request));
    std::optional<CreditBillSelection> selection = co_await selecting;
    // No test of self is needed here, as no member is touched after the await; _checkout makes
    // that test itself.
    co_return selection;
}

// ---- The bill

BillingBill DashboardCheckout::_buildBillFromDraft(const BillDraft& draft,
                                                   const BillingInventoryPlan& plan,
                                                   const std::string& status,
                                                   std::optional<double> tip,
                                                   const BillExtras& extras) const {
    // Holds pointers into plan.linePlans, which is fine because the plan outlives this call and is
    // not changed by it. If a line id came twice, emplace would keep the first.
    std::unordered_map<std::string, const BillingInventoryLinePlan*> linePlans;
    for (const auto& linePlan : plan.linePlans) {
        linePlans.emplace(linePlan.lineId, &linePlan);
    }
    std::vector<BillingBillItem> lines;
    lines.reserve(draft.items().size());
    for (std::size_t i = 0; i < draft.items().size(); ++i) {
        BillingBillItem line = draft.items()[i]->toStoredItem();
        // A line is matched by its slot and position, so the plan must come from this same draft
        // with its lines in the same order. A line without a plan entry keeps the deductions
        // toStoredItem gave it.
        if (const auto found = linePlans.find(OpenBillStockTally::lineKey(draft.slotNumber(), i));
            found != linePlans.end()) {
            line.stockDeductions = found->second->deductions;
        }
        // Tax and shares carried over from the draft are cleared first, so that applyTaxSnapshots
        // starts from lines without earlier figures.
        line.taxableValue = 0;
        line.taxAmount = 0;
        line.cessAmount = 0;
        line.allocatedDiscountAmount.reset();
        line.allocatedGrossAmount.reset();
        lines.push_back(std::move(line));
    }

    BillingBill bill;
    bill.id = _dashboard._ports.store.newId();
    // The number is read here but not taken; the commit in _checkout advances it. That is why an
    // estimate can show it without using it up.
    bill.billNumber = _dashboard._storeSnapshot.nextBillNumber;
    bill.slotNumber = draft.slotNumber();
    bill.createdAt = extras.createdAt;
    // Item and bill discounts are handed over as one sum: 10 on items and 20 on the bill go in as
    // 30.
    bill.items = BillingTaxService::applyTaxSnapshots(
        lines, r2(draft.itemDiscountAmount() + draft.billDiscountAmount()), draft.subtotal());
    bill.subtotal = draft.subtotal();
    bill.discountType = draft.discountType();
    bill.discountValue = draft.discountValue();
    bill.discountAmount = draft.discountAmount();
    bill.total = draft.total();
    // A given tip wins over the draft's, even at 0: with 0 given and 50 on the draft the bill has
    // no tip. An unpaid bill has none whatever was given.
    bill.waiterTip =
        status == "unpaid" ? 0.0 : r2(safeClamp(tip ? *tip : draft.waiterTip(), 0, kMaxTip));
    bill.status = status;
    // Also filled for a credit bill when part is paid at once. On a paid bill these amounts
    // include the tip while bill.total does not, so 480 with a tip of 20 has payments of 500.
    if (extras.paymentSplit) {
        bill.cashPaid = extras.paymentSplit->cash;
        bill.upiPaid = extras.paymentSplit->upi;
    }
    if (status == "paid") {
        bill.paidAt = extras.createdAt;
    }
    if (extras.creditParty) {
        bill.partyId = extras.creditParty->id;
        bill.partyName = extras.creditParty->name;
    }
    if (extras.staffShift) {
        bill.staffShiftId = extras.staffShift->id;
        bill.staffName = extras.staffShift->staffName;
    }
    return bill;
}

std::vector<BillingBillItem> DashboardCheckout::_buildStoredBillItemsFromDraftItems(
    const std::vector<BillItemRef>& items) {
    std::vector<BillingBillItem> lines;
    lines.reserve(items.size());
    // The subtotal is summed from the lines, as there is no draft to ask: 2 at 50 and 1 at 30 give
    // 130.
    double subtotal = 0;
    for (const auto& item : items) {
        lines.push_back(item->toStoredItem());
        subtotal += static_cast<double>(item->quantity()) * item->rate();
    }
    return BillingTaxService::applyTaxSnapshots(lines, 0, subtotal);
}

SaveBillConfirmation DashboardCheckout::_saveConfirmationFor(const BillingBill& bill) const {
    const bool paid = bill.status == "paid";
    SaveBillConfirmation confirmation;
    confirmation.paid = paid;
    confirmation.title = paid ? "Save paid bill?" : "Save credit bill?";
    confirmation.heading = "Bill #" + std::to_string(bill.billNumber) + " for " +
                           _dashboard._slotLabel(bill.slotNumber);
    // Items counts lines and Qty adds up their quantities, so lines of 2 and 3 show as "Items: 2"
    // and "Qty: 5".
    double quantity = 0;
    for (const auto& line : bill.items) {
        quantity += line.quantity;
    }
    auto& lines = confirmation.lines;
    lines.push_back("Items: " + std::to_string(bill.items.size()));
    lines.push_back("Qty: " + formatStockQty(quantity));
    lines.push_back("Total: Rs " + fixed(bill.total, 2));
    if (bill.waiterTip > 0) {
        lines.push_back("Tip: Rs " + fixed(bill.waiterTip, 2));
    }
    lines.push_back("Type: " +
                    DashboardFormats::_paymentLabelFor(bill.status, bill.cashPaid, bill.upiPaid));
    if (bill.cashPaid > 0) {
        lines.push_back("Cash received: Rs " + fixed(bill.cashPaid, 2));
    }
    if (bill.upiPaid > 0) {
        lines.push_back("UPI received: Rs " + fixed(bill.upiPaid, 2));
    }
    if (!paid) {
        lines.push_back("Due: Rs " + fixed(billingBillDueAmount(bill), 2));
        // A missing or blank name gives no Borrower line instead of an empty one.
        const std::string name = trim(bill.partyName.value_or(""));
        if (!name.empty()) {
            lines.push_back("Borrower: " + name);
        }
    } else {
        confirmation.note = "Save Paid saves only. Save & Print also prints the paid receipt.";
    }
    return confirmation;
}

QCoro::Task<std::optional<BillSaveAction>> DashboardCheckout::_confirmSaveBill(BillingBill bill) {
    SaveBillConfirmation confirmation = _saveConfirmationFor(bill);
    auto asking = _ui.confirmSaveBill(std::move(confirmation));
    const std::optional<BillSaveAction> action = co_await asking;
    co_return action;
}

std::string DashboardCheckout::_savedText(const BillingBill& bill,
                                          const RecordList<BillingProduct>& products) {
    const std::string number = "Bill #" + std::to_string(bill.billNumber);
    const std::string party = bill.partyName.value_or("");
    std::string text;
    if (bill.status == "paid") {
        // The three wordings follow the money: paid in full, credit with something received now,
        // and credit with nothing received, where no amounts are named.
        text = number + " saved as paid.";
    } else if (const double received = billingBillReceivedAmount(bill); received > 0) {
        text = number + " saved for " + party + ". Received Rs " + fixed(received, 2) +
               " now, due Rs " + fixed(billingBillDueAmount(bill), 2) + ".";
    } else {
        text = number + " saved as credit for " + party + ".";
    }
    // Looks through the whole list after the sale, not just the products sold. A minimum of 0 opts
    // a product out, and stock equal to the minimum is not low: with a minimum of 10, 9 counts and
    // 10 does not.
    std::int64_t low = 0;
    for (const auto& product : products) {
        if (product && product->counterMinimumStock > 0 &&
            product->counterStock < product->counterMinimumStock) {
            ++low;
        }
    }
    if (low >= 1) {
        text += " " + std::to_string(low) + " product stock below minimum counter stock.";
    }
    return text;
}

QCoro::Task<bool> DashboardCheckout::_printPaidBill(BillingBill bill) {
    QPointer<DashboardCheckout> self(this);
    // Calling an empty std::function throws, so an unwired name lookup is tested for first and the
    // message falls back to "printer".
    const std::optional<std::string> printer =
        _printing.selectedPrinterName ? _printing.selectedPrinterName() : std::nullopt;
    // What the print needs from the dashboard is gathered before the await, so the job carries its
    // own copy of the bill.
    PaidBillPrintJob job{bill, _dashboard._printerSettings.printProfile(),
                         _dashboard._slotLabel(bill.slotNumber), "Paid Bill",
                         "Sending paid bill to " + printer.value_or("printer") + "..."};
    bool printed = false;
    // With no print function wired, printed stays false and the user is told the receipt did not
    // print, just as after a refusal or an exception.
    if (_printing.printPaidBill) {
        try {
            auto printing = _printing.printPaidBill(std::move(job));
            printed = co_await printing;
        } catch (...) {
            // The bill is saved whatever the printer did.
            logFailure("paid bill not printed", std::current_exception());
        }
    }
    // The notice is shown after the try block, so one place covers every way the print can fail.
    // It is skipped once the checkout is gone, because _ui is its member.
    if (!printed && self) {
        auto telling = _ui.showSavedPaidPrintFailure();
        co_await telling;
    }
    co_return printed;
}

}  // namespace lumbrisk
