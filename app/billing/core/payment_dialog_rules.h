#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "store/records/billing_party.h"

namespace lumbrisk {

// How an amount was settled: a cash part and a UPI part, and the waiter tip
// they contain (0 where no tip applies). Two decimals each.
struct PaymentSplit {
    double cash = 0;
    double upi = 0;
    double tip = 0;
    bool operator==(const PaymentSplit&) const = default;
};

// ---- What the payment dialogs are asked and answer.

// The paid payment mode dialog: cash or UPI / split, with a tip where the
// business preset allows one.
struct PaidPaymentRequest {
    double billTotal = 0;   // the draft's total, without the tip
    double initialTip = 0;  // the draft's stored tip
    bool tipsEnabled = false;
};

struct PaidPaymentChoice {
    std::string mode;  // "cash" or "upi"
    double tip = 0;    // two decimals, 0 or more; 0 when tips are off
    bool operator==(const PaidPaymentChoice&) const = default;
};

// One amount divided into a cash part and a UPI part; the texts name the
// use (a paid bill or a payment swap to split, a refund, an exchange's
// extra). Every split of the program asks through this one request.
struct UpiSplitRequest {
    double payable = 0;
    double tip = 0;  // copied into the answer unchanged
    std::string title;
    std::string totalLabel;
    std::string cashLabel;
    std::string upiLabel;
    std::string hint;

    // A bill paid by UPI or split: at the counter, or a saved bill swapped
    // to split.
    static UpiSplitRequest paidBill(double payable, double tip);
    // A sales return's refund, split.
    static UpiSplitRequest refund(double amount);
    // What the customer pays on top in an exchange, split.
    static UpiSplitRequest exchangeExtra(double amount);
};

// The waiter tip asked before an estimate prints.
struct WaiterTipInputs {
    double billTotal = 0;
    double currentTip = 0;
    std::string title;
    std::string confirmLabel;
};

// The borrower of a credit bill and what was paid now.
struct CreditBillRequest {
    double billTotal = 0;
    std::vector<BillingParty> borrowers;  // type "borrower", in store order
};

struct CreditBillSelection {
    BillingParty borrower;                // an offered one, or a new one not yet stored
    std::optional<PaymentSplit> paidNow;  // none when nothing was paid now
    bool operator==(const CreditBillSelection&) const = default;
};

// The save confirmation's answer; never stored.
enum class BillSaveAction { saveOnly, saveAndPrint };

// What the save confirmation shows: the title, the bold heading, the lines
// below it and, for a paid bill, the note on printing and the third button.
struct SaveBillConfirmation {
    std::string title;    // "Save paid bill?" or "Save credit bill?"
    std::string heading;  // "Bill #12 for Table 3"
    std::vector<std::string> lines;
    std::string note;  // paid bills only
    bool paid = true;
};

// A dialog's answer, or the message it shows while staying open.
template <typename T>
using PaymentFormResult = std::variant<T, std::string>;

// The rules of the payment dialogs, without a display.
class PaymentDialogRules {
public:
    static constexpr const char* kNegativeTip = "Tip amount cannot be negative.";
    static constexpr const char* kCashAboveTotal =
        "Cash amount cannot be more than the payable total.";
    static constexpr const char* kEnterBorrowerName = "Enter borrower name.";
    static constexpr const char* kSelectBorrower = "Select or add a borrower.";
    static constexpr const char* kNegativePaidNow = "Paid now amount cannot be negative.";
    static constexpr const char* kUsePaid = "Use Paid when the full bill amount is received.";
    static constexpr const char* kCashPartAbovePaidNow =
        "Cash part cannot be more than paid now amount.";
    static constexpr const char* kInvalidTip = "Enter a valid tip amount.";
    static constexpr const char* kInvalidCash = "Enter a valid cash amount.";
    static constexpr const char* kInvalidPaidNow = "Enter a valid paid now amount.";
    static constexpr double kTipChips[] = {0, 10, 20, 50};

    // Every amount field: the trimmed text as a typed amount (TypedAmount);
    // no amount (empty included) is 0, a negative one -1, anything else
    // rounded half away from zero to two decimals. What the dialogs show
    // while the user types; a submit refuses text that is no amount first.
    static double readAmount(std::string_view text);
    // Text that is neither empty nor a typed amount ("2oo", "1e3", "1,000",
    // "1000000000").
    static bool isInvalidAmount(std::string_view text);

    // "Rs " and two decimals.
    static std::string rupees(double amount);

    // The tip field at open: the rounded tip without decimals when whole,
    // else with two; empty for no tip.
    static std::string initialTipText(double tip);
    // What a tip chip writes into the field.
    static std::string chipText(double amount);
    // "No tip", "+Rs 10", ...
    static std::string chipLabel(double amount);

    // The tip typed (-1 when negative); 0 while tips are off.
    static double tipAmount(bool tipsEnabled, std::string_view text);
    // Bill total plus the tip, a negative tip counting as 0.
    static double payableTotal(double billTotal, double tip);
    static PaymentFormResult<PaidPaymentChoice> submitPaidPayment(std::string mode,
                                                                  bool tipsEnabled,
                                                                  std::string_view tipText);
    static PaymentFormResult<double> submitWaiterTip(std::string_view tipText);

    // The UPI part: the whole payable while the cash part is negative, else
    // what the cash leaves, within 0..payable.
    static double upiPart(double payable, double cash);
    static PaymentFormResult<PaymentSplit> submitUpiSplit(const UpiSplitRequest& request,
                                                          std::string_view cashText);

    // The due after the paid-now amount; the whole total while it is
    // negative.
    static double dueAmount(double billTotal, double paidNow);
    // What was paid now, in the chosen mode ("cash", "upi" or "split");
    // none when nothing was paid now.
    static PaymentFormResult<std::optional<PaymentSplit>> creditPaidNow(
        double billTotal, std::string_view paidNowText, std::string_view mode,
        std::string_view splitCashText);
    // The borrower first (a typed name wins over the selection), then what
    // was paid now.
    static PaymentFormResult<CreditBillSelection> submitCreditBill(
        const CreditBillRequest& request, const std::optional<std::string>& selectedId,
        std::string_view name, std::string_view phone, std::string_view paidNowText,
        std::string_view mode, std::string_view splitCashText,
        const std::function<std::string()>& newId);
};

// ---- The line discount dialog.

struct ItemDiscountInputs {
    std::string productName;
    double gross = 0;  // quantity x rate, not rounded
    std::string discountType;
    double discountValue = 0;
};

struct ItemDiscountChoice {
    std::string discountType;  // "amount" or "percent"
    double discountValue = 0;
    bool operator==(const ItemDiscountChoice&) const = default;
};

class ItemDiscountRules {
public:
    // Digits with at most two decimals; the empty text passes.
    static bool acceptsEdit(std::string_view text);
    // The value field at open: two decimals, empty for no discount.
    static std::string initialText(double value);
    static std::string initialType(std::string_view type);
    static std::string valueLabel(std::string_view type);
    // The preview lines, amounts with two decimals and no prefix.
    static std::string beforeLine(double gross);
    static std::string discountLine(std::string_view type, double gross, std::string_view text);
    static std::string afterLine(std::string_view type, double gross, std::string_view text);
    // The choice, or the error shown under the field.
    static PaymentFormResult<ItemDiscountChoice> submit(std::string_view type, double gross,
                                                        std::string_view text);
};

}  // namespace lumbrisk
