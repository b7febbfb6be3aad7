/*
 * Turns what is typed into the Reports dialogs into records to save, or into the message that
 * refuses them. A form fills its text fields once, in its constructor, and after that reads them
 * afresh on each call, so what it computes follows the typing. Unreadable text counts as 0 in the
 * arithmetic, so the forms test for it separately before they show a difference or accept a save.
 * For the day close and close shift forms the caller asks refusal() first and then result(); the
 * expense and start shift forms check and build in one call. The guides at the top are fixed
 * wording.
 */
#include "reports/core/report_action_forms.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/money.h"
#include "core/not_an_amount.h"
#include "core/number_text.h"
#include "core/text.h"
#include "dashboard/core/dashboard_formats.h"
#include "reports/core/billing_report_window.h"

namespace lumbrisk {

// The guide texts are literals and read no settings or figures, so a change to a rule they
// describe needs its wording changed here by hand.
ReportsGuideInfo ReportsGuides::reports() {
    return {"Reports Guide",
            "This screen summarizes sales, payments, credit, discounts, collections, demand and "
            "GTC movement.",
            {"Payment Mix separates Cash and UPI received.",
             "Credit Control shows unpaid bills and collections.",
             "Sold Items shows demand ranking by quantity sold."}};
}

ReportsGuideInfo ReportsGuides::dateFilter() {
    return {"Reports Date Filter",
            "Controls which date range the report numbers use.",
            {"Without filter, reports show the active billing date.",
             "Use From/To to review weekly, monthly or custom ranges.",
             "Every card below updates based on this range."}};
}

ReportsGuideInfo ReportsGuides::soldItemsCategory() {
    return {"Sold Items Category",
            "Filters the sold-items product ranking by category.",
            {"Sales totals above remain unchanged.",
             "Printed sold-items report follows this category filter."}};
}

ReportsGuideInfo ReportsGuides::startShift() {
    return {"Start Staff Shift",
            "Begins staff-wise billing and cash drawer tracking.",
            {"New saved bills are tagged with the active staff name.",
             "Opening cash becomes the drawer starting balance.",
             "Only one staff shift can stay open at a time."}};
}

ReportsGuideInfo ReportsGuides::closeShift() {
    return {"Close Staff Shift",
            "Stores counted closing cash for this staff drawer.",
            {"Expected cash is calculated from sales, collections and cash outflow.",
             "Difference shows cash excess or shortage for the staff shift."}};
}

ReportsGuideInfo ReportsGuides::expenseEntry() {
    return {"Expense Entry",
            "Records operating costs paid from cash or UPI.",
            {"Use categories like rent, salary, electricity and packaging.",
             "Expenses reduce profit and day-close cash or UPI movement.",
             "Closed dates need admin unlock before editing."}};
}

ReportsGuideInfo ReportsGuides::deleteExpense() {
    return {"Delete Expense",
            "Removes an incorrect expense entry from reports.",
            {"Deleted expenses no longer reduce profit.",
             "Closed dates need admin unlock before deletion."}};
}

ReportsGuideInfo ReportsGuides::dayClose() {
    return {"Day Close",
            "Saves counted cash against expected cash for one business date.",
            {"Expected cash starts with opening cash, then adds cash sales and cash collections.",
             "Cash purchases and supplier payments reduce expected cash.",
             "Difference shows shortage or excess after entering counted cash."}};
}

double readCashAmount(std::string_view text) {
    const TypedAmount typed = TypedAmount::read(text);
    // Unreadable text and a typed 0 both come out as 0 here, so a caller that must tell them apart
    // has to ask TypedAmount::invalid() itself, as the forms below do.
    return std::clamp(typed.valueOr(0.0), 0.0, kMaxTypedAmount);
}

namespace {

// A count field starts at the expected cash, but never below zero: a negative
// figure would read as 0 and the field would show what it does not store.
std::string countPrefill(double expected) {
    // Only figures below zero leave the field empty: -150 gives an empty text, while an expected 0
    // is still formatted and shown.
    return expected < 0 ? std::string() : DashboardFormats::_formatMoneyInput(expected);
}

// An empty result means the text may be used. The message is passed in, so opening and counted
// cash share one test but keep their own wording.
std::optional<std::string> refuseUnreadable(std::string_view text, const char* message) {
    if (TypedAmount::read(text).invalid()) {
        return std::string(message);
    }
    return std::nullopt;
}

constexpr const char* kInvalidOpeningCash = "Enter a valid opening cash amount.";
constexpr const char* kInvalidCountedCash = "Enter a valid counted cash amount.";

}  // namespace

// matched stays false, so an unreadable entry cannot pass for a drawer that agrees.
CashCountStatus CashCountStatus::notAnAmount() {
    return {kNotAnAmount, false};
}

CashCountStatus CashCountStatus::of(double difference) {
    // Rounding comes before the sign tests, so floating-point residue is no difference: 0.1 + 0.2
    // - 0.3 leaves a tiny positive number, which rounds to 0 and reads as matched. Testing the raw
    // value would report an excess of Rs 0.00.
    const double rounded = r2(difference);
    if (rounded > 0) {
        return {"Excess Rs " + fixed(rounded, 2), false};
    }
    if (rounded < 0) {
        return {"Short Rs " + fixed(-rounded, 2), false};
    }
    return {"Cash matched", true};
}

// ---- Day close ---------------------------------------------------------------

DayCloseForm::DayCloseForm(BillingDayCloseSummary summary, std::optional<BillingDayClose> saved)
    : _summary(std::move(summary)), _saved(std::move(saved)) {
    // The parameters have been moved from by now, so the body reads the members. Reading summary
    // or saved here would see emptied values.
    openingCashText =
        DashboardFormats::_formatMoneyInput(_saved ? _saved->openingCash : _summary.openingCash);
    // A saved count is shown as it was stored. Only a fresh close goes through countPrefill,
    // because its expected cash can be negative.
    countedCashText = _saved ? DashboardFormats::_formatMoneyInput(_saved->countedCash)
                             : countPrefill(_summary.expectedClosingCash());
    noteText = _saved ? _saved->note : std::string();
}

std::string DayCloseForm::title() const {
    return "Close " + DashboardFormats::_formatDateOnly(_summary.businessDate);
}

std::string DayCloseForm::confirmLabel() const {
    return _saved ? "Update" : "Close Day";
}

BillingDayCloseSummary DayCloseForm::summary() const {
    // The stored summary is left alone and a new one is made from the current text, so repeated
    // edits of the opening cash do not pile up on each other.
    return _summary.copyWithOpeningCash(openingCash());
}

double DayCloseForm::difference() const {
    // Both sides follow the typed text: a new opening cash changes the expected figure and a new
    // count changes the counted one.
    return r2(countedCash() - summary().expectedClosingCash());
}

bool DayCloseForm::openingCashUnreadable() const {
    return TypedAmount::read(openingCashText).invalid();
}

std::string DayCloseForm::expectedClosingCashText() const {
    // The expected figure is built on the opening cash, so with an unreadable opening it would be
    // computed from 0 and look real. The counted cash has no part in it and is not tested.
    return openingCashUnreadable() ? kNotAnAmount
                                   : "Rs " + fixed(summary().expectedClosingCash(), 2);
}

CashCountStatus DayCloseForm::status() const {
    // This has to come before difference(), which would take unreadable text as 0 and report a
    // large shortage or excess.
    if (openingCashUnreadable() || TypedAmount::read(countedCashText).invalid()) {
        return CashCountStatus::notAnAmount();
    }
    return CashCountStatus::of(difference());
}

std::optional<std::string> DayCloseForm::refusal() const {
    if (auto opening = refuseUnreadable(openingCashText, kInvalidOpeningCash)) {
        return opening;
    }
    return refuseUnreadable(countedCashText, kInvalidCountedCash);
}

// Does not check the texts itself: call refusal() first, or an unreadable amount is stored as 0.
BillingDayClose DayCloseForm::result(const Timestamp& now, std::string newId) const {
    // An update keeps the saved id, so the record still stands for the same close, and newId goes
    // unused.
    std::string id = _saved ? _saved->id : std::move(newId);
    return summary().toRecord(now, std::move(id), noteText, countedCash());
}

// ---- Expense -------------------------------------------------------------------

ExpenseForm::ExpenseForm(const Timestamp& defaultDate, std::optional<BillingExpense> edited)
    : _edited(std::move(edited)) {
    // The picker works on whole days. The original time of day stays in _edited->date, where
    // resolvedExpenseDate() finds it again.
    expenseDate = (_edited ? _edited->date : defaultDate).dateOnly();
    category = _edited ? DashboardFormats::_normalizedExpenseCategory(_edited->category)
                       : std::string("Other");
    // Any stored mode other than "upi" opens as cash; save() applies the same rule to what was
    // picked.
    paymentMode = _edited && _edited->paymentMode == "upi" ? "upi" : "cash";
    titleText = _edited ? _edited->title : std::string();
    amountText = _edited ? DashboardFormats::_formatMoneyInput(_edited->amount) : std::string();
    noteText = _edited ? _edited->note : std::string();
}

std::string ExpenseForm::dialogTitle() const {
    return _edited ? "Edit Expense" : "Add Expense";
}

Timestamp ExpenseForm::resolvedExpenseDate(const Timestamp& now) const {
    // Days are compared by key, since expenseDate has lost its time. An expense of 5 March 14:20
    // keeps 14:20 while the day stays the 5th; moved to the 6th at 09:10 it becomes 6 March 09:10.
    // Picking the 5th again brings 14:20 back.
    if (_edited &&
        DashboardFormats::_dateKey(_edited->date) == DashboardFormats::_dateKey(expenseDate)) {
        return _edited->date;
    }
    return BillingReportDates::_dateWithCurrentTime(expenseDate, now);
}

std::variant<BillingExpense, std::string> ExpenseForm::save(const Timestamp& now,
                                                            std::string newId) const {
    // Text that is no amount counts as none.
    const double amount = TypedAmount::read(amountText).valueOr(0.0);
    // Zero, negative and unreadable amounts share this one refusal, and nothing is built before
    // it.
    if (amount <= 0) {
        return std::string("Enter expense amount.");
    }
    BillingExpense expense;
    expense.category = DashboardFormats::_normalizedExpenseCategory(category);
    const std::string title = trim(titleText);
    // A title of spaces alone is empty after trimming and takes the normalised category, so the
    // entry still has a name in lists.
    expense.title = title.empty() ? expense.category : title;
    expense.id = _edited ? _edited->id : std::move(newId);
    expense.date = resolvedExpenseDate(now);
    expense.amount = r2(amount);
    expense.paymentMode = paymentMode == "upi" ? "upi" : "cash";
    expense.note = trim(noteText);
    return expense;
}

// ---- Staff shifts --------------------------------------------------------------

std::string StartShiftForm::openingLine() const {
    return "Opening: " + DashboardFormats::_formatDateTime(_openingTime);
}

std::variant<BillingStaffShift, std::string> StartShiftForm::start(std::string newId) const {
    std::string name = trim(staffNameText);
    if (name.empty()) {
        return std::string("Enter staff name.");
    }
    // The name is checked first, so with both fields wrong only the name message is returned.
    if (auto refusal = refuseUnreadable(openingCashText, kInvalidOpeningCash)) {
        return *refusal;
    }
    BillingStaffShift shift;
    shift.id = std::move(newId);
    shift.staffName = std::move(name);
    shift.openedAt = _openingTime;
    shift.openingCash = r2(readCashAmount(openingCashText));
    // A shift without closing time and closing cash is an open one; CloseShiftForm::result()
    // supplies both later.
    shift.closedAt.reset();
    shift.closingCash.reset();
    shift.note.clear();
    return shift;
}

CloseShiftForm::CloseShiftForm(BillingStaffShift shift, const Timestamp& closingTime,
                               double expectedCash)
    : _shift(std::move(shift)), _closingTime(closingTime), _expected(expectedCash) {
    // The expected cash is handed in and stays fixed while the dialog is open; only this counted
    // text can change the difference.
    countedCashText = countPrefill(_expected);
    noteText = _shift.note;
}

std::string CloseShiftForm::title() const {
    return "Close " + _shift.staffName + " Shift";
}

std::string CloseShiftForm::expectedLine() const {
    return "Expected Rs " + fixed(_expected, 2);
}

std::optional<std::string> CloseShiftForm::refusal() const {
    return refuseUnreadable(countedCashText, kInvalidCountedCash);
}

CashCountStatus CloseShiftForm::status() const {
    if (TypedAmount::read(countedCashText).invalid()) {
        return CashCountStatus::notAnAmount();
    }
    // The raw difference is enough here because CashCountStatus::of() rounds it before judging the
    // sign.
    return CashCountStatus::of(countedCash() - _expected);
}

BillingStaffShift CloseShiftForm::result() const {
    // Works on a copy, so the form's own shift stays as it was opened. As with the day close,
    // refusal() has to be asked first, or unreadable text is stored as 0.
    return _shift.copyWith(_closingTime, r2(countedCash()), trim(noteText));
}

}  // namespace lumbrisk
