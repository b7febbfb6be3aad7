/*
 * Stands in for the services and the cashier the dashboard flows wait on, answering at once from
 * values laid down beforehand. A caller fills the counter's answer fields, runs one flow through
 * settle, then reads `unexpected` and `lastMessage` to learn whether it opened an unplanned dialog
 * or was turned down. The counter's port interfaces share one set of fields, so a step's answers
 * must be in place before its flow starts. clearStep() drops the optional answers between steps,
 * while shares and modes carry over.
 */
#pragma once

#include <chrono>
#include <optional>
#include <stdexcept>
#include <utility>
#include <variant>
#include <vector>

#include <qcoro/qcorotask.h>

#include "billing/core/payment_dialog_rules.h"
#include "billing/core/sales_adjustment_models.h"
#include "billing/page/core/billing_entry_rules.h"
#include "core/money.h"
#include "core/number_text.h"
#include "dashboard/controller/billing_dashboard_records.h"
#include "dashboard/controller/dashboard_checkout.h"
#include "dashboard/controller/dashboard_record_ports.h"
#include "dashboard/controller/dashboard_sales_adjustments.h"
#include "dashboard/controller/dashboard_service_ports.h"
#include "dashboard/core/purchase_table_entry.h"
#include "dashboard/core/slot_layout.h"
#include "parties/core/party_forms.h"
#include "reports/core/report_action_forms.h"
#include "support/task_runner.h"

// The services the year's dashboard talks to in place of the cloud, the
// usage events and the cashier at the screen.
namespace lumbrisk::year {

// The tests' task runner, by a name that YearSimulation::run does not hide.
template <typename T>
T settle(QCoro::Task<T> task) {
    return testing::run(std::move(task));
}

// Put in lastMessage when selectReturnItems finds no line with anything left. `unexpected` stays
// untouched then, so this text is what tells a used-up bill from an unplanned dialog.
inline constexpr const char* kNothingLeftText = "nothing of the bill is left to return";
// In microseconds, the unit of Timestamp::micros(). It is 64 bits wide because a twelve-hour span,
// 720 × 60,000,000 = 43,200,000,000, does not fit in 32.
inline constexpr std::int64_t kMinute = 60'000'000;

class NoCloud final : public DashboardCloudPort {
public:
    QCoro::Task<std::optional<std::string>> storeName() override {
        std::optional<std::string> name = "Year Shop";
        co_return name;
    }
};

class NoUsage final : public DashboardUsagePort, public DashboardUsageEvents {
public:
    void trackBillingMilestone(const std::string&) override {}
    void track(std::string, std::string, std::optional<std::string>, Json) override {}
};

// The cashier at the screen: every dialog the flows open is answered from
// what the script set for the step at hand. A dialog the step did not expect
// is cancelled and named in `unexpected`, so the step fails loudly.
class ScriptedCounter final : public DashboardUiPort,
                              public CheckoutUiPort,
                              public SalesAdjustmentUiPort,
                              public DashboardRecordDialogs,
                              public DashboardGtcPrinter {
public:
    // ---- What the next step answers

    std::optional<Timestamp> billingDate;
    // Copied, not used up, by choosePaidPayment: it answers repeated prompts until clearStep(),
    // whereas billingDate answers just one.
    std::optional<PaidPaymentChoice> paidChoice;
    double splitCashShare = 0;  // the cash part of a UPI / split payment
    // Wraps round the borrowers on offer, so a script may draw a number without knowing the list's
    // length: 30 with 24 borrowers picks index 6.
    std::optional<std::size_t> borrowerIndex;
    // A share of the bill total from 0 to 1; at both ends no part payment is recorded.
    double paidNowShare = 0;  // credit bills: the part paid at once
    std::optional<double> returnQuantity;
    std::optional<std::string> exchangeProductId;
    std::string refundMode = "cash";
    std::optional<std::size_t> collectionOption;
    double collectionShare = 1;
    std::string collectionMode = "cash";
    // Must be set before a collection step, since askCollection calls it and an empty
    // std::function throws.
    std::function<std::string()> newId;

    std::vector<std::string> unexpected;
    std::string lastMessage;

    // Resets the answers that could let a dialog pass in a later step by mistake, along with what
    // the last step reported. splitCashShare, paidNowShare, refundMode, collectionShare,
    // collectionMode and newId stay as they are, so a step that depends on one of them has to set
    // it.
    void clearStep() {
        billingDate.reset();
        paidChoice.reset();
        borrowerIndex.reset();
        returnQuantity.reset();
        exchangeProductId.reset();
        collectionOption.reset();
        unexpected.clear();
        lastMessage.clear();
    }

    // ---- DashboardUiPort

    void showOverlayMessage(const std::string& text) override { lastMessage = text; }
    void showSnackBar(const std::string& text) override { lastMessage = text; }
    QCoro::Task<bool> askAdminPin(AdminPinRequest) override {
        unexpected.push_back("admin PIN prompt");
        co_return false;
    }
    QCoro::Task<std::optional<Timestamp>> pickBillingDate(BillingDatePickerRequest) override {
        // The date is taken out as it is answered, so a second picker in the same step finds none
        // and is reported.
        std::optional<Timestamp> answer = std::exchange(billingDate, std::nullopt);
        if (!answer) {
            unexpected.push_back("billing date picker");
        }
        co_return answer;
    }
    QCoro::Task<std::optional<std::string>> askSlotName(SlotRenameRequest) override {
        unexpected.push_back("slot rename dialog");
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<std::int64_t>> pickSlotTarget(SlotTargetRequest) override {
        unexpected.push_back("slot target dialog");
        co_return std::nullopt;
    }
    QCoro::Task<bool> confirm(ConfirmRequest request) override {
        unexpected.push_back("confirmation \"" + request.title + "\"");
        co_return false;
    }
    QCoro::Task<std::optional<ItemDiscountAnswer>> editItemDiscount(ItemDiscountRequest) override {
        unexpected.push_back("item discount dialog");
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<SlotSettingsAnswer>> editSlotSettings(SlotSettingsRequest) override {
        unexpected.push_back("slot settings dialog");
        co_return std::nullopt;
    }

    // ---- CheckoutUiPort

    QCoro::Task<std::optional<PaidPaymentChoice>> choosePaidPayment(PaidPaymentRequest) override {
        std::optional<PaidPaymentChoice> answer = paidChoice;
        if (!answer) {
            unexpected.push_back("paid payment dialog");
        }
        co_return answer;
    }
    QCoro::Task<std::optional<PaymentSplit>> splitUpiPayment(UpiSplitRequest request) override {
        // The second part is what remains after the cash, not a share worked out by itself, so the
        // two add up to the payable amount: 250 at a share of 0.4 gives 100 and 150. The tip
        // passes through unchanged.
        const double cash = r2(request.payable * splitCashShare);
        std::optional<PaymentSplit> answer =
            PaymentSplit{cash, r2(request.payable - cash), request.tip};
        co_return answer;
    }
    QCoro::Task<std::optional<CreditBillSelection>> selectCreditBill(
        CreditBillRequest request) override {
        // The empty list is ruled out here because the index below is taken modulo its size.
        if (!borrowerIndex || request.borrowers.empty()) {
            unexpected.push_back("credit bill dialog");
            co_return std::nullopt;
        }
        std::optional<CreditBillSelection> answer = CreditBillSelection{
            request.borrowers[*borrowerIndex % request.borrowers.size()], std::nullopt};
        const double now = r2(request.billTotal * paidNowShare);
        // A bill of 500 at 0.4 gets 200 paid now. At 0, or at 1 where the amount reaches the whole
        // total, paidNow stays unset and the bill is plain credit.
        if (now > 0 && now < request.billTotal) {
            answer->paidNow = PaymentSplit{now, 0, 0};
        }
        co_return answer;
    }
    QCoro::Task<std::optional<BillSaveAction>> confirmSaveBill(SaveBillConfirmation) override {
        // Saving without printing is the fixed answer, which is why a print failure notice counts
        // as unexpected below.
        std::optional<BillSaveAction> answer = BillSaveAction::saveOnly;
        co_return answer;
    }
    QCoro::Task<void> showSavedPaidPrintFailure() override {
        unexpected.push_back("print failure notice");
        co_return;
    }

    // ---- SalesAdjustmentUiPort

    QCoro::Task<std::optional<SalesReturnDraft>> selectReturnItems(
        SalesReturnRequest request) override {
        if (!returnQuantity) {
            unexpected.push_back("return items dialog");
            co_return std::nullopt;
        }
        // The dialog's own selection: the first line with something left.
        SalesReturnSelection selection(request.bill, request.returnableLines,
                                       request.earlierReturns);
        // One line is returned per step. With 0, 2 and 5 left on three lines and 3 asked for, the
        // first is passed over, the second gives min(3, 2) = 2 and the loop stops; the missing 1
        // is not taken from the third.
        bool chosen = false;
        for (const std::size_t index : selection.indices()) {
            if (selection.available(index) > 0) {
                selection.setQuantity(index, std::min(*returnQuantity, selection.available(index)));
                chosen = true;
                break;
            }
        }
        if (!chosen) {
            lastMessage = kNothingLeftText;
            co_return std::nullopt;
        }
        std::optional<SalesReturnDraft> draft = SalesReturnDraft{};
        draft->items = selection.selectedItems();
        draft->subtotal = r2(selection.subtotal());
        draft->discountAmount = selection.discount();
        draft->total = selection.total();
        co_return draft;
    }
    QCoro::Task<std::optional<ExchangeSelectionDraft>> selectExchangeItems(
        SalesExchangeRequest request) override {
        if (!exchangeProductId) {
            unexpected.push_back("exchange items dialog");
            co_return std::nullopt;
        }
        SalesExchangeSelection selection(request.products);
        // Entries may be null, hence the test before the id is read. An id that is not in the list
        // leaves the selection without a pick.
        for (const auto& product : request.products) {
            if (product && product->id == *exchangeProductId) {
                selection.pick(*product);
            }
        }
        // The quantity goes in as text, as if typed. Success is judged by the lines that exist
        // afterwards; the outcome serves just for its message.
        const SalesExchangeSelection::Outcome added = selection.add("1");
        if (selection.lines().empty()) {
            lastMessage = added.message.value_or("no exchange line was added");
            co_return std::nullopt;
        }
        std::optional<ExchangeSelectionDraft> draft = ExchangeSelectionDraft{};
        draft->items = selection.storedLines();
        draft->subtotal = selection.subtotal();
        draft->total = draft->subtotal;
        co_return draft;
    }
    QCoro::Task<std::optional<std::string>> pickRefundMode(double,
                                                           bool allowCreditAdjustment) override {
        std::optional<std::string> mode = refundMode;
        // The script sets refundMode without knowing the bill, so a credit adjustment that is not
        // on offer turns into cash.
        if (*mode == "credit_adjustment" && !allowCreditAdjustment) {
            mode = "cash";
        }
        co_return mode;
    }
    QCoro::Task<std::optional<std::string>> pickExchangeReceiveMode(double) override {
        std::optional<std::string> mode = std::string("cash");
        co_return mode;
    }
    QCoro::Task<std::optional<PaymentSplit>> splitPayment(UpiSplitRequest) override {
        unexpected.push_back("refund split dialog");
        co_return std::nullopt;
    }

    // ---- DashboardRecordDialogs

    QCoro::Task<std::optional<BillingPartyDeletionRequest>> askPartyDeletionRequest(
        BillingParty) override {
        unexpected.push_back("party deletion dialog");
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<BorrowerCollectionOption>> pickBorrowerForCollection(
        std::vector<BorrowerCollectionOption> options) override {
        std::optional<BorrowerCollectionOption> answer;
        if (collectionOption && !options.empty()) {
            answer = options[*collectionOption % options.size()];
        } else {
            unexpected.push_back("borrower picker");
        }
        co_return answer;
    }
    QCoro::Task<std::optional<BillingCollection>> askCollection(BillingParty borrower,
                                                                double outstanding,
                                                                Timestamp date) override {
        // What the collection dialog saves when the cashier types the amount.
        const double amount = std::max(0.01, r2(outstanding * collectionShare));
        // The amount is at least 0.01, so a tiny share does not end as zero: 0.02 at 0.1 is 0.002
        // and becomes 0.01. The rules answer with a collection or with a message. newId() runs
        // before that is known, so a refused collection uses up an id too.
        PartyFormResult<BillingCollection> result = CollectionRules::save(
            borrower, outstanding, date, fixed(amount, 2), collectionMode, "", newId());
        std::optional<BillingCollection> answer;
        if (auto* collection = std::get_if<BillingCollection>(&result)) {
            answer = std::move(*collection);
        } else {
            lastMessage = std::get<std::string>(result);
        }
        co_return answer;
    }

    // ---- DashboardGtcPrinter

    std::optional<std::string> selectedPrinterName() const override { return std::nullopt; }
    // selectedPrinterName() offers no printer, so a slip that reaches this point means a flow
    // tried to print anyway.
    QCoro::Task<bool> printGtcSlip(std::string, std::optional<BillingPrintProfile>,
                                   std::vector<BillingGtcStockPrintRow>, std::string,
                                   BillingGtcTransfer, std::optional<std::string>) override {
        unexpected.push_back("transfer slip print");
        co_return false;
    }
};

}  // namespace lumbrisk::year
