/*
 * Checks what is typed into the payment and line discount dialogs and turns it into a choice, or
 * into the message shown while the dialog stays open. Text becomes a number through readAmount,
 * which reports a negative entry as the marker -1 and unreadable text as 0. The preview functions
 * therefore have to absorb the marker, and each submit function tests isInvalidAmount before it
 * trusts a 0. The discount rules parse their own text and hold it against a limit that depends on
 * the discount type.
 */
#include "billing/core/payment_dialog_rules.h"

#include <algorithm>
#include <cmath>

#include "core/billing_discount_math.h"
#include "core/money.h"
#include "core/number_text.h"
#include "core/numeric.h"
#include "core/text.h"
#include "dashboard/core/dashboard_formats.h"
#include "parties/core/party_forms.h"

namespace lumbrisk {

double PaymentDialogRules::readAmount(std::string_view text) {
    const TypedAmount typed = TypedAmount::read(text);
    // Empty and unreadable text both end as 0 here, so a caller that must tell them apart asks
    // isInvalidAmount first.
    if (typed.kind != TypedAmount::Kind::number) {
        return 0;
    }
    // The sign is tested before rounding, so -0.001 is still reported as negative instead of
    // rounding away to zero.
    if (typed.value < 0) {
        return -1;
    }
    return r2(typed.value);
}

bool PaymentDialogRules::isInvalidAmount(std::string_view text) {
    return TypedAmount::read(text).invalid();
}

std::string PaymentDialogRules::rupees(double amount) {
    return "Rs " + fixed(amount, 2);
}

std::string PaymentDialogRules::initialTipText(double tip) {
    return tip > 0 ? DashboardFormats::_formatMoneyInput(r2(tip)) : std::string();
}

std::string PaymentDialogRules::chipText(double amount) {
    return amount > 0 ? DashboardFormats::_formatMoneyInput(amount) : std::string();
}

std::string PaymentDialogRules::chipLabel(double amount) {
    return amount > 0 ? "+Rs " + fixed(amount, 0) : std::string("No tip");
}

double PaymentDialogRules::tipAmount(bool tipsEnabled, std::string_view text) {
    return tipsEnabled ? readAmount(text) : 0.0;
}

double PaymentDialogRules::payableTotal(double billTotal, double tip) {
    // A negative tip arrives as the marker -1, not as an amount. Without the max, a bill of 250
    // would show 249 while "-5" is in the field.
    return r2(billTotal + std::max(tip, 0.0));
}

PaymentFormResult<PaidPaymentChoice> PaymentDialogRules::submitPaidPayment(
    std::string mode, bool tipsEnabled, std::string_view tipText) {
    // With tips off the text is not looked at, so unreadable text left in the field cannot block
    // the payment.
    if (tipsEnabled && isInvalidAmount(tipText)) {
        return std::string(kInvalidTip);
    }
    const double tip = tipAmount(tipsEnabled, tipText);
    if (tip < 0) {
        return std::string(kNegativeTip);
    }
    return PaidPaymentChoice{std::move(mode), tip};
}

// An empty field is accepted and answers 0, which means no tip.
PaymentFormResult<double> PaymentDialogRules::submitWaiterTip(std::string_view tipText) {
    if (isInvalidAmount(tipText)) {
        return std::string(kInvalidTip);
    }
    const double tip = readAmount(tipText);
    if (tip < 0) {
        return std::string(kNegativeTip);
    }
    return tip;
}

double PaymentDialogRules::upiPart(double payable, double cash) {
    // Negative cash is the marker from readAmount; subtracting it would raise the UPI part by one.
    if (cash < 0) {
        return payable;
    }
    // Payable 100 with cash 30.25 leaves 69.75, and cash 120 leaves 0. The upper bound is raised
    // to at least 0 so that a negative payable does not turn the range around.
    return r2(safeClamp(payable - cash, 0, std::max(payable, 0.0)));
}

UpiSplitRequest UpiSplitRequest::paidBill(double payable, double tip) {
    // The values are matched to the fields by position, and the five texts share one type, so a
    // swapped pair would still compile.
    return {payable,
            tip,
            "UPI / Split Payment",
            "Payable",
            "Cash paid",
            "UPI / Online paid",
            "Enter cash received, if any. The remaining amount is counted as UPI/online."};
}

UpiSplitRequest UpiSplitRequest::refund(double amount) {
    return {amount,
            0,
            "Split refund",
            "Refund",
            "Cash refund",
            "UPI / Online refund",
            "Enter cash refund, if any. The remaining amount is counted as UPI/online refund."};
}

UpiSplitRequest UpiSplitRequest::exchangeExtra(double amount) {
    return {amount,
            0,
            "Exchange extra payment",
            "Extra amount",
            "Cash received",
            "UPI / Online received",
            "Enter cash received, if any. The remaining amount is counted as UPI/online "
            "received."};
}

PaymentFormResult<PaymentSplit> PaymentDialogRules::submitUpiSplit(const UpiSplitRequest& request,
                                                                   std::string_view cashText) {
    if (isInvalidAmount(cashText)) {
        return std::string(kInvalidCash);
    }
    const double cash = readAmount(cashText);
    // Cash equal to the payable passes and leaves a UPI part of 0.
    if (cash < 0 || cash > request.payable) {
        return std::string(kCashAboveTotal);
    }
    return PaymentSplit{cash, upiPart(request.payable, cash), request.tip};
}

double PaymentDialogRules::dueAmount(double billTotal, double paidNow) {
    // Same marker as in upiPart: while the paid-now text is negative, the due stays the whole
    // total.
    if (paidNow < 0) {
        return billTotal;
    }
    return r2(safeClamp(billTotal - paidNow, 0, std::max(billTotal, 0.0)));
}

PaymentFormResult<std::optional<PaymentSplit>> PaymentDialogRules::creditPaidNow(
    double billTotal, std::string_view paidNowText, std::string_view mode,
    std::string_view splitCashText) {
    if (isInvalidAmount(paidNowText)) {
        return std::string(kInvalidPaidNow);
    }
    const double paid = readAmount(paidNowText);
    if (paid < 0) {
        return std::string(kNegativePaidNow);
    }
    // Zero is tested before the comparison with the total, so a bill of 0 with an empty field
    // counts as nothing paid instead of being sent to Paid. The empty optional is a valid answer,
    // not an error.
    if (paid == 0) {
        return std::optional<PaymentSplit>();
    }
    if (paid >= billTotal) {
        return std::string(kUsePaid);
    }
    PaymentSplit split;
    // In split mode the cash is a share of the paid-now amount, not of the bill: 100 paid with
    // 30.50 in cash gives 69.50 by UPI. A mode other than "split" or "upi" is booked as cash.
    if (mode == "split") {
        if (isInvalidAmount(splitCashText)) {
            return std::string(kInvalidCash);
        }
        const double cash = readAmount(splitCashText);
        if (cash < 0 || cash > paid) {
            return std::string(kCashPartAbovePaidNow);
        }
        split = PaymentSplit{cash, r2(paid - cash), 0};
    } else if (mode == "upi") {
        split = PaymentSplit{0, paid, 0};
    } else {
        split = PaymentSplit{paid, 0, 0};
    }
    if (!(split.cash > 0) && !(split.upi > 0)) {
        return std::optional<PaymentSplit>();
    }
    return std::optional<PaymentSplit>(split);
}

PaymentFormResult<CreditBillSelection> PaymentDialogRules::submitCreditBill(
    const CreditBillRequest& request, const std::optional<std::string>& selectedId,
    std::string_view name, std::string_view phone, std::string_view paidNowText,
    std::string_view mode, std::string_view splitCashText,
    const std::function<std::string()>& newId) {
    PartyFormResult<BillingParty> party =
        BorrowerPickerRules::save(request.borrowers, selectedId, name, phone, newId);
    if (auto* message = std::get_if<std::string>(&party)) {
        return *message;
    }
    PaymentFormResult<std::optional<PaymentSplit>> paid =
        creditPaidNow(request.billTotal, paidNowText, mode, splitCashText);
    // A payment message can appear once the borrower has been accepted; until then the borrower's
    // message hides it.
    if (auto* message = std::get_if<std::string>(&paid)) {
        return *message;
    }
    return CreditBillSelection{std::get<BillingParty>(std::move(party)),
                               std::get<std::optional<PaymentSplit>>(paid)};
}

// ---- Line discount

bool ItemDiscountRules::acceptsEdit(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        ++i;
    }
    if (i == text.size()) {
        return true;
    }
    if (text[i] != '.') {
        return false;
    }
    // When the dot is the last character this is an empty view, so "12." passes while the user is
    // still typing. A second dot fails the digit test, and "12.345" fails on length.
    const std::string_view decimals = text.substr(i + 1);
    return decimals.size() <= 2 && std::all_of(decimals.begin(), decimals.end(),
                                               [](char c) { return c >= '0' && c <= '9'; });
}

std::string ItemDiscountRules::initialText(double value) {
    return value != 0 && std::isfinite(value) ? fixed(value, 2) : std::string();
}

std::string ItemDiscountRules::initialType(std::string_view type) {
    return type == "percent" ? "percent" : "amount";
}

std::string ItemDiscountRules::valueLabel(std::string_view type) {
    return type == "percent" ? "Discount %" : "Line discount amount";
}

namespace {

// Text that does not parse counts as 0, so the preview lines keep showing amounts during typing.
// Both discountLine and afterLine use this function and so agree on the discount; submit does its
// own, stricter check.
double discountFor(std::string_view type, double gross, std::string_view text) {
    const std::optional<double> value = parseDouble(trim(text));
    return BillingDiscountMath::line(type, gross, value ? *value : 0.0);
}

}  // namespace

std::string ItemDiscountRules::beforeLine(double gross) {
    return "Before discount: " + fixed(gross, 2);
}

std::string ItemDiscountRules::discountLine(std::string_view type, double gross,
                                            std::string_view text) {
    return "Item discount: \u2212" + fixed(discountFor(type, gross, text), 2);
}

std::string ItemDiscountRules::afterLine(std::string_view type, double gross,
                                         std::string_view text) {
    // The discount may reach the gross rounded up (100.005 -> 100.01); what
    // is left never shows below zero.
    return "After item discount: " +
           fixed(std::max(0.0, r2(gross - discountFor(type, gross, text))), 2);
}

PaymentFormResult<ItemDiscountChoice> ItemDiscountRules::submit(std::string_view type, double gross,
                                                                std::string_view text) {
    const bool percent = type == "percent";
    // An amount is held against the rounded gross, the figure the user sees: for a gross of
    // 100.005 an entry of 100.01 is accepted.
    const double limit = percent ? 100.0 : r2(gross);
    const std::optional<double> value = parseDouble(trim(text));
    // Empty text does not parse, so it is refused here, unlike in the payment fields, where it
    // means 0.
    if (value && std::isfinite(*value) && *value >= 0 && *value <= limit) {
        return ItemDiscountChoice{percent ? "percent" : "amount", *value};
    }
    if (percent) {
        return std::string("Enter a percentage from 0 to 100.");
    }
    return "Enter an amount from 0 to " + fixed(limit, 2) + ".";
}

}  // namespace lumbrisk
