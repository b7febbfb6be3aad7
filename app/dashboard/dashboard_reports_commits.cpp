/*
 * Adapts the dashboard's record commits to the narrower result the reports page works with. A
 * save, a delete or a shift change moves its record into the matching BillingDashboardRecords
 * method, awaits the outcome and passes it through toReportsResult. Permission requests go to the
 * controller and guide texts to the callback given at construction. The controller and the records
 * belong to others and have to be there whenever a call is started.
 */
#include "dashboard/dashboard_reports_commits.h"

#include "dashboard/billing_dashboard_controller.h"
#include "dashboard/billing_dashboard_records.h"

namespace lumbrisk {

DashboardReportsCommits::DashboardReportsCommits(BillingDashboardController& controller,
                                                 BillingDashboardRecords& records,
                                                 std::function<void(const GuideInfo&)> showGuide,
                                                 QObject* parent)
    : QObject(parent),
      _controller(controller),
      _records(records),
      _showGuide(std::move(showGuide)) {}

ReportsCommitResult DashboardReportsCommits::toReportsResult(const DashboardCommitResult& result) {
    // alreadyStored counts as success because the record is in the store, so a repeated save is
    // not reported as refused. Busy and failed both end as refused; the page cannot tell them
    // apart from this result. With no default label, compilers can warn when a new outcome is left
    // out.
    switch (result.outcome) {
        case DashboardCommitResult::Outcome::stored:
        case DashboardCommitResult::Outcome::alreadyStored:
            return ReportsCommitResult::committed();
        case DashboardCommitResult::Outcome::refused:
        case DashboardCommitResult::Outcome::busy:
        case DashboardCommitResult::Outcome::failed:
            break;
    }
    return ReportsCommitResult::refused();
}

void DashboardReportsCommits::showGuide(const ReportsGuideInfo& guide) {
    // Calling an empty std::function would throw, so without a callback the guide is dropped.
    if (_showGuide) {
        _showGuide(GuideInfo{guide.title, guide.summary, guide.points});
    }
}

// Each commit names its task before awaiting it (g++ 12) and reads nothing
// of `this` after the wait: the page may be gone by then.

QCoro::Task<bool> DashboardReportsCommits::requireStaffPermission(std::string key,
                                                                  std::string reason) {
    // The strings are by-value parameters, as the records are in the commits below: a reference
    // parameter could dangle once the coroutine is suspended.
    auto asking = _controller._requireStaffPermission(std::move(key), std::move(reason));
    const bool allowed = co_await asking;
    co_return allowed;
}

QCoro::Task<ReportsCommitResult> DashboardReportsCommits::saveDayClose(BillingDayClose dayClose) {
    auto committing = _records._saveDayClose(std::move(dayClose));
    const DashboardCommitResult result = co_await committing;
    co_return toReportsResult(result);
}

QCoro::Task<ReportsCommitResult> DashboardReportsCommits::saveExpense(BillingExpense expense) {
    auto committing = _records._saveExpense(std::move(expense));
    const DashboardCommitResult result = co_await committing;
    co_return toReportsResult(result);
}

QCoro::Task<ReportsCommitResult> DashboardReportsCommits::deleteExpense(BillingExpense expense) {
    auto committing = _records._deleteExpense(std::move(expense));
    const DashboardCommitResult result = co_await committing;
    co_return toReportsResult(result);
}

QCoro::Task<ReportsCommitResult> DashboardReportsCommits::startStaffShift(BillingStaffShift shift) {
    auto committing = _records._startStaffShift(std::move(shift));
    const DashboardCommitResult result = co_await committing;
    co_return toReportsResult(result);
}

QCoro::Task<ReportsCommitResult> DashboardReportsCommits::closeStaffShift(BillingStaffShift shift) {
    auto committing = _records._closeStaffShift(std::move(shift));
    const DashboardCommitResult result = co_await committing;
    co_return toReportsResult(result);
}

}  // namespace lumbrisk
