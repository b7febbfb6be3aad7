/*
 * Runs a return or an exchange against a saved bill as a chain of awaited dialogs that ends in one
 * store save. Both openers hand their flow to `_runSalesAdjustment`, which lets one run at a time
 * and turns what it throws into a message. A flow notes the store revision, passes the checks in
 * `_start`, collects items and money, fills a record through `_record` and gives it with the noted
 * revision to `_saveSalesAdjustment`. Coroutines that use members after an await hold a QPointer
 * to themselves and test it first, as the object may go meanwhile.
 */
#include "dashboard/controller/dashboard_sales_adjustments.h"

#include <exception>
#include <utility>

#include <QPointer>

#include "dashboard/controller/billing_dashboard_controller.h"
#include "dashboard/controller/dashboard_record_commons.h"
#include "store/persistence/billing_store_service.h"

namespace lumbrisk {

using dashboard_records::logFailure;

// Sets the running flag and clears it on every way out, unless its owner
// went meanwhile.
class DashboardSalesAdjustments::RunningFlag {
public:
    explicit RunningFlag(DashboardSalesAdjustments* owner) : _owner(owner) {
        _owner->_isRunningSalesAdjustment = true;
    }
    ~RunningFlag() {
        if (_owner) {
            _owner->_isRunningSalesAdjustment = false;
        }
    }
    RunningFlag(const RunningFlag&) = delete;
    RunningFlag& operator=(const RunningFlag&) = delete;

private:
    // Becomes null when the QObject is destroyed. A flow suspended in a dialog can outlive its
    // owner, and the destructor would otherwise write into freed memory.
    QPointer<DashboardSalesAdjustments> _owner;
};

// The dashboard is the QObject parent and deletes this object with itself, so a coroutine that
// finds `self` alive may use `_dashboard` too.
DashboardSalesAdjustments::DashboardSalesAdjustments(BillingDashboardController& dashboard,
                                                     SalesAdjustmentUiPort& ui)
    : QObject(&dashboard), _dashboard(dashboard), _ui(ui) {}

QCoro::Task<void> DashboardSalesAdjustments::_openSalesReturn(BillingBill bill) {
    auto running =
        _runSalesAdjustment(&DashboardSalesAdjustments::_performSalesReturn, std::move(bill));
    co_await running;
}

QCoro::Task<void> DashboardSalesAdjustments::_openSalesExchange(BillingBill bill) {
    auto running =
        _runSalesAdjustment(&DashboardSalesAdjustments::_performSalesExchange, std::move(bill));
    co_await running;
}

// Wraps either flow with the running flag and the error handling. A second call while one runs
// returns silently, without a message or a queue.
QCoro::Task<void> DashboardSalesAdjustments::_runSalesAdjustment(Flow flow, BillingBill bill) {
    if (_isRunningSalesAdjustment) {
        co_return;
    }
    QPointer<DashboardSalesAdjustments> self(this);
    bool conflict = false;
    // A handler may not contain `co_await`, so the catch blocks only note what happened. The
    // reload and the messages follow after the try.
    std::exception_ptr failure;
    {
        // The inner block clears the flag before any reload or message, so a new adjustment can
        // start while the history still loads.
        const RunningFlag running(this);
        try {
            auto flowing = (this->*flow)(std::move(bill));
            co_await flowing;
        } catch (const BillingStoreConflictException&) {
            conflict = true;
        } catch (...) {
            failure = std::current_exception();
        }
    }
    if (!self) {
        co_return;
    }
    DashboardUiPort& ui = _dashboard._ports.ui;
    if (conflict) {
        // Reloads first, so that by the time the message shows, the user can start again from the
        // history just loaded. The reload is another await, hence the second test of `self`.
        auto reloading = _dashboard._warmLoadBillingHistory();
        co_await reloading;
        if (self) {
            ui.showOverlayMessage(BillingStoreConflictException::kText);
        }
    } else if (failure) {
        logFailure("sales return or exchange failed", failure);
        ui.showOverlayMessage(kFailedText);
    }
}

// Takes the bill by reference, which holds because both callers keep it in their own coroutine
// frame while they await this one. The cheap check for returnable lines comes before the prompts,
// so nobody is asked to unlock or authorise something that cannot go on.
QCoro::Task<std::optional<DashboardSalesAdjustments::Start>> DashboardSalesAdjustments::_start(
    const BillingBill& bill, std::string noneText, std::string reason) {
    QPointer<DashboardSalesAdjustments> self(this);
    DashboardUiPort& ui = _dashboard._ports.ui;
    Start start;
    start.returnable = SalesAdjustmentRules::_returnableStockItemsForBill(
        bill, _dashboard._storeSnapshot.products);
    if (start.returnable.empty()) {
        ui.showSnackBar(noneText);
        co_return std::nullopt;
    }
    // Taken once and carried in `Start`: the day checked for being closed is then the date stored
    // on the record, however long the dialogs stay open.
    start.time = _dashboard._activeDateTimeNow();
    auto unlocking = _dashboard._requireClosedDayUnlock(start.time, reason);
    // Awaits first and tests `self` second, since the object can go during the prompt. A refusal
    // ends the flow with no message from here.
    if (!co_await unlocking || !self) {
        co_return std::nullopt;
    }
    auto permitting = _dashboard._requireStaffPermission("salesReturns", reason);
    if (!co_await permitting || !self) {
        co_return std::nullopt;
    }
    // Read after the prompts, so the list holds what the snapshot contains now. The records are
    // copied out of their shared pointers and stay valid if the snapshot is replaced during a
    // dialog.
    for (const auto& record : _dashboard._storeSnapshot.salesReturns) {
        if (record->originalBillId == bill.id) {
            start.earlier.push_back(*record);
        }
    }
    if (SalesAdjustmentRules::_remainingReturnableQuantity(bill, start.returnable, start.earlier) <=
        0) {
        ui.showSnackBar("All stock items on this bill are already returned.");
        co_return std::nullopt;
    }
    std::optional<Start> started = std::move(start);
    co_return started;
}

// Fills the fields that a return and an exchange share, with a new id on each call. The refund
// fields are left to the caller; the settlement mode stays "none" for a return and is overwritten
// for an exchange.
BillingSalesReturn DashboardSalesAdjustments::_record(const BillingBill& bill,
                                                      const Timestamp& time,
                                                      const SalesReturnDraft& draft) const {
    BillingSalesReturn record;
    record.id = _dashboard._ports.store.newId();
    record.date = time;
    record.originalBillId = bill.id;
    record.originalBillNumber = bill.billNumber;
    record.partyId = bill.partyId;
    record.partyName = bill.partyName;
    record.items = draft.items;
    record.subtotal = draft.subtotal;
    record.discountAmount = draft.discountAmount;
    record.total = draft.total;
    record.note = draft.note;
    record.settlementMode = "none";
    return record;
}

QCoro::Task<void> DashboardSalesAdjustments::_performSalesReturn(BillingBill bill) {
    QPointer<DashboardSalesAdjustments> self(this);
    // Must be read before the first await. Taken later, it would miss a commit made during the
    // prompts, and the save could no longer detect it.
    const std::int64_t revision = _dashboard._storeSnapshot.persistenceRevision;
    auto starting =
        _start(bill, "This bill has no stock items that can be returned.", "create sales return");
    const std::optional<Start> start = co_await starting;
    if (!start || !self) {
        co_return;
    }
    // The three empty texts select the dialog's own title and labels.
    SalesReturnRequest request{bill, start->returnable, start->earlier, "", "", ""};
    auto selecting = _ui.selectReturnItems(std::move(request));
    const std::optional<SalesReturnDraft> draft = co_await selecting;
    if (!draft || !self) {
        co_return;
    }
    // On a credit bill the return first settles what is still owed; only what
    // is left over goes back as money, in the mode the cashier picks.
    const bool onCredit = bill.status == "unpaid";
    // Only the money part shrinks on a credit bill. If 200 of a 500 return lies beyond the due,
    // the refund dialog is asked for 200 while the record keeps its total of 500.
    const double refundable = onCredit ? SalesAdjustmentRules::_refundBeyondDue(
                                             bill, start->earlier,
                                             _dashboard._index.borrowerOutstandingByParty().valueOr(
                                                 bill.partyId.value_or(std::string()), 0.0),
                                             draft->total)
                                       : draft->total;
    std::optional<RefundChoice> refund;
    // Nothing to hand out, so no dialog opens and both refund amounts are zero. The negated
    // comparison also takes in negative and NaN values.
    if (onCredit && !(refundable > 0)) {
        refund = RefundChoice{"credit_adjustment", 0, 0};
    } else {
        auto refunding = _collectSalesReturnRefund(false, refundable);
        refund = co_await refunding;
    }
    if (!refund || !self) {
        co_return;
    }
    BillingSalesReturn record = _record(bill, start->time, *draft);
    record.refundMode = refund->mode;
    record.cashRefund = refund->cashRefund;
    record.upiRefund = refund->upiRefund;
    // A conflict or write error leaves through this await to `_runSalesAdjustment`, so the success
    // message below is reached only after a completed save.
    auto saving = _saveSalesAdjustment(std::move(record), revision);
    co_await saving;
    if (self) {
        _dashboard._ports.ui.showSnackBar("Sales return saved for Bill #" +
                                          std::to_string(bill.billNumber) + ".");
    }
}

QCoro::Task<void> DashboardSalesAdjustments::_performSalesExchange(BillingBill bill) {
    QPointer<DashboardSalesAdjustments> self(this);
    DashboardUiPort& ui = _dashboard._ports.ui;
    // Read before the first await, for the same reason as in the return flow.
    const std::int64_t revision = _dashboard._storeSnapshot.persistenceRevision;
    // Decided before any prompt or dialog. Only "paid" passes, so every other status is turned
    // away, not just "unpaid".
    if (bill.status != "paid") {
        ui.showSnackBar("Exchange is available only for paid bills. Use Return for unpaid bills.");
        co_return;
    }
    auto starting = _start(bill, "This bill has no stock items that can be exchanged.",
                           "create sales exchange");
    const std::optional<Start> start = co_await starting;
    if (!start || !self) {
        co_return;
    }
    SalesReturnRequest request{bill,           start->returnable,
                               start->earlier, "Exchange Bill #" + std::to_string(bill.billNumber),
                               "Return value", "Select return items"};
    auto selecting = _ui.selectReturnItems(std::move(request));
    const std::optional<SalesReturnDraft> returned = co_await selecting;
    if (!returned || !self) {
        co_return;
    }
    SalesExchangeRequest exchangeRequest{_dashboard._storeSnapshot.products};
    auto choosing = _ui.selectExchangeItems(std::move(exchangeRequest));
    const std::optional<ExchangeSelectionDraft> exchange = co_await choosing;
    if (!exchange || !self) {
        co_return;
    }
    // The dialog can answer with an empty selection, which is not a cancel, so this case gets a
    // message.
    if (exchange->items.empty() || !(exchange->total > 0)) {
        ui.showOverlayMessage("Select at least one exchange item.");
        co_return;
    }
    auto settling = _collectExchangeSettlement(exchange->total, returned->total);
    const std::optional<ExchangeSettlementChoice> settlement = co_await settling;
    if (!settlement || !self) {
        co_return;
    }
    BillingSalesReturn record = _record(bill, start->time, *returned);
    // The refund mode is set only when money goes out. If the customer pays extra in cash, it is
    // "none" and the settlement mode alone says how the difference was met.
    record.refundMode =
        settlement->cashRefund > 0 || settlement->upiRefund > 0 ? settlement->mode : "none";
    record.cashRefund = settlement->cashRefund;
    record.upiRefund = settlement->upiRefund;
    record.exchangeItems = exchange->items;
    record.exchangeSubtotal = exchange->subtotal;
    record.exchangeDiscountAmount = 0;
    record.exchangeTotal = exchange->total;
    record.settlementMode = settlement->mode;
    record.cashReceived = settlement->cashReceived;
    record.upiReceived = settlement->upiReceived;
    // Replaces the note `_record` took from the return draft, so that the exchange dialog's note
    // is kept as well.
    record.note = SalesAdjustmentRules::_exchangeNote(returned->note, exchange->note);
    // Worked out before the record is moved into the save; afterwards its fields could no longer
    // be relied on.
    const double difference = record.netExchangeDifference();
    auto saving = _saveSalesAdjustment(std::move(record), revision);
    co_await saving;
    if (self) {
        ui.showSnackBar(SalesAdjustmentRules::_exchangeSavedText(bill.billNumber, difference));
    }
}

// Asks how `amount` goes back and answers nothing on a cancel, which ends the calling flow without
// a write. "split" opens a second dialog, and cancelling that one drops the whole choice instead
// of returning to the mode.
QCoro::Task<std::optional<RefundChoice>> DashboardSalesAdjustments::_collectSalesReturnRefund(
    bool allowCreditAdjustment, double amount) {
    QPointer<DashboardSalesAdjustments> self(this);
    auto picking = _ui.pickRefundMode(amount, allowCreditAdjustment);
    const std::optional<std::string> mode = co_await picking;
    if (!mode || !self) {
        co_return std::nullopt;
    }
    if (*mode != "split") {
        if (*mode == "credit_adjustment" && !allowCreditAdjustment) {
            co_return std::nullopt;  // never offered
        }
        std::optional<RefundChoice> choice = SalesAdjustmentRules::_refundChoiceFor(*mode, amount);
        co_return choice;
    }
    UpiSplitRequest request = UpiSplitRequest::refund(amount);
    auto splitting = _ui.splitPayment(std::move(request));
    const std::optional<PaymentSplit> split = co_await splitting;
    if (!split || !self) {
        co_return std::nullopt;
    }
    std::optional<RefundChoice> choice = RefundChoice{"split", split->cash, split->upi};
    co_return choice;
}

// The sign of the difference picks the path: zero needs no dialog, a negative one is refunded, a
// positive one is received. Nothing means cancelled, while an even exchange answers a default
// choice, so callers must keep the two apart.
QCoro::Task<std::optional<ExchangeSettlementChoice>>
DashboardSalesAdjustments::_collectExchangeSettlement(double exchangeTotal, double returnTotal) {
    QPointer<DashboardSalesAdjustments> self(this);
    const double diff = SalesAdjustmentRules::_exchangeDifference(exchangeTotal, returnTotal);
    if (diff == 0) {
        std::optional<ExchangeSettlementChoice> none = ExchangeSettlementChoice{};
        co_return none;
    }
    if (diff < 0) {
        // The refund dialog takes a positive amount: a difference of -50 asks for 50. No member is
        // used after this await, so an empty answer is the only thing to test.
        auto refunding = _collectSalesReturnRefund(false, -diff);
        const std::optional<RefundChoice> refund = co_await refunding;
        if (!refund) {
            co_return std::nullopt;
        }
        ExchangeSettlementChoice choice;
        choice.mode = refund->mode;
        choice.cashRefund = refund->cashRefund;
        choice.upiRefund = refund->upiRefund;
        std::optional<ExchangeSettlementChoice> answer = choice;
        co_return answer;
    }
    auto picking = _ui.pickExchangeReceiveMode(diff);
    const std::optional<std::string> mode = co_await picking;
    if (!mode || !self) {
        co_return std::nullopt;
    }
    if (*mode != "split") {
        std::optional<ExchangeSettlementChoice> choice =
            SalesAdjustmentRules::_receivedChoiceFor(*mode, diff);
        co_return choice;
    }
    UpiSplitRequest request = UpiSplitRequest::exchangeExtra(diff);
    auto splitting = _ui.splitPayment(std::move(request));
    const std::optional<PaymentSplit> split = co_await splitting;
    if (!split || !self) {
        co_return std::nullopt;
    }
    ExchangeSettlementChoice choice;
    choice.mode = "split";
    choice.cashReceived = split->cash;
    choice.upiReceived = split->upi;
    std::optional<ExchangeSettlementChoice> answer = choice;
    co_return answer;
}

// The last step of both flows. It throws inside the coroutine, so the exception reaches the caller
// at its `co_await`.
QCoro::Task<void> DashboardSalesAdjustments::_saveSalesAdjustment(BillingSalesReturn record,
                                                                  std::int64_t revision) {
    const BillingStoreSnapshot& snapshot = _dashboard._storeSnapshot;
    // There is no suspension between this test and building the new snapshot, so the changes are
    // based on the very revision that was compared.
    if (revision != snapshot.persistenceRevision) {
        throw BillingStoreConflictException();
    }
    BillingStoreSnapshot::Changes changes;
    // Must come before the record is moved into the list below, because the stock change is
    // computed from its items.
    changes.products = SalesAdjustmentRules::_productsAfterSalesReturn(snapshot.products, record);
    // In front of the stored list: the store writes the one new row only.
    RecordList<BillingSalesReturn> returns = snapshot.salesReturns;
    returns.insert(returns.begin(), std::make_shared<const BillingSalesReturn>(std::move(record)));
    changes.salesReturns = std::move(returns);
    // The adjusted products and the new return travel in one snapshot and one save, so stock is
    // not saved apart from the return that explains it.
    auto committing = _dashboard._saveBillingStore(snapshot.copyWith(std::move(changes)));
    co_await committing;
}

}  // namespace lumbrisk
