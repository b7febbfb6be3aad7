#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/timestamp.h"
#include "rules/billing_day_close_service.h"
#include "store/records/billing_party.h"

namespace lumbrisk {

// What the dialogs of the Reports page hold and return, without widgets: the
// day close, expense and staff shift forms. A dialog keeps one form, writes
// the typed texts into it and shows what it computes.

// The guide of one action: the dashboard shows it in place of the action
// while guide mode is on.
struct ReportsGuideInfo {
    std::string title;
    std::string summary;
    std::vector<std::string> points;

    bool operator==(const ReportsGuideInfo&) const = default;
};

class ReportsGuides {
public:
    static ReportsGuideInfo reports();
    static ReportsGuideInfo dateFilter();
    static ReportsGuideInfo soldItemsCategory();
    static ReportsGuideInfo startShift();
    static ReportsGuideInfo closeShift();
    static ReportsGuideInfo expenseEntry();
    static ReportsGuideInfo deleteExpense();
    static ReportsGuideInfo dayClose();
};

// A cash amount typed into a dialog: the trimmed text as a typed amount
// (TypedAmount), 0 when it is none, never below 0 ("-20" reads 0). The
// forms refuse text that is no amount (beyond 999,999,999.99 included)
// before they save.
double readCashAmount(std::string_view text);

// Counted against expected cash: "Cash matched", "Excess Rs 12.50" or
// "Short Rs 50.00" (the shortage positive), from the difference rounded to
// two decimals.
struct CashCountStatus {
    std::string text;
    bool matched = true;

    static CashCountStatus of(double difference);
    // While a cash field holds text that is no amount: "Enter a valid
    // amount", never a difference that counts the text as 0.
    static CashCountStatus notAnAmount();
    bool operator==(const CashCountStatus&) const = default;
};

// The day close dialog: opening and counted cash start at the saved close's
// values (else the summary's opening and expected cash, the counted cash
// left empty while the expected cash is negative).
class DayCloseForm {
public:
    DayCloseForm(BillingDayCloseSummary summary, std::optional<BillingDayClose> saved);

    std::string openingCashText;
    std::string countedCashText;
    std::string noteText;

    std::string title() const;         // Close 05 Mar 2026
    std::string confirmLabel() const;  // "Close Day" or "Update"
    bool updating() const { return _saved.has_value(); }

    double openingCash() const { return readCashAmount(openingCashText); }
    double countedCash() const { return readCashAmount(countedCashText); }
    // The summary with the typed opening cash.
    BillingDayCloseSummary summary() const;
    double difference() const;
    CashCountStatus status() const;
    // "Rs 2200.00", or "Enter a valid amount" while the opening cash is no
    // amount.
    std::string expectedClosingCashText() const;
    // Why the typed amounts cannot be saved ("Enter a valid counted cash
    // amount."), or none; the opening cash is checked first.
    std::optional<std::string> refusal() const;
    bool openingCashUnreadable() const;

    // The record to save: the saved close's id (else `newId`), closed now.
    BillingDayClose result(const Timestamp& now, std::string newId) const;

private:
    BillingDayCloseSummary _summary;
    std::optional<BillingDayClose> _saved;
};

// The add and edit expense dialog.
class ExpenseForm {
public:
    ExpenseForm(const Timestamp& defaultDate, std::optional<BillingExpense> edited);

    Timestamp expenseDate;  // local midnight
    std::string category;
    std::string paymentMode;
    std::string titleText;
    std::string amountText;
    std::string noteText;

    bool editing() const { return _edited.has_value(); }
    std::string dialogTitle() const;  // "Add Expense" or "Edit Expense"
    // The stored time when an edit keeps the day, else the picked day at
    // the current time of day.
    Timestamp resolvedExpenseDate(const Timestamp& now) const;
    // The expense, or the message that refuses it ("Enter expense amount.").
    std::variant<BillingExpense, std::string> save(const Timestamp& now, std::string newId) const;
    // Equal entries: a dialog holding the entries it opened with is untouched.
    bool operator==(const ExpenseForm&) const = default;

private:
    std::optional<BillingExpense> _edited;
};

// The start shift dialog.
class StartShiftForm {
public:
    explicit StartShiftForm(const Timestamp& openingTime) : _openingTime(openingTime) {}

    std::string staffNameText;
    std::string openingCashText;

    std::string openingLine() const;  // Opening: 05 Mar 2026 09:30
    // The new open shift, or "Enter staff name.".
    std::variant<BillingStaffShift, std::string> start(std::string newId) const;

private:
    Timestamp _openingTime;
};

// The close shift dialog: the counted cash starts at the expected cash
// (empty while that is negative).
class CloseShiftForm {
public:
    CloseShiftForm(BillingStaffShift shift, const Timestamp& closingTime, double expectedCash);

    std::string countedCashText;
    std::string noteText;

    std::string title() const;         // Close Asha Shift
    std::string expectedLine() const;  // Expected Rs 3200.00
    double countedCash() const { return readCashAmount(countedCashText); }
    CashCountStatus status() const;
    std::optional<std::string> refusal() const;
    BillingStaffShift result() const;

private:
    BillingStaffShift _shift;
    Timestamp _closingTime;
    double _expected;
};

}  // namespace lumbrisk
