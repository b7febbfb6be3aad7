/*
 * Translates between the Reports page and Billing Mode: page requests become record commits,
 * permission questions and guide sheets, and the commits' outcomes come back as committed or
 * refused. Each save, delete or shift call starts its record commit at once and gives the running
 * task to reportsResultOf, which waits and maps the outcome. The waiting part holds only that
 * task, so the page and this object may go while a commit is running.
 */
#include "dashboard/views/dashboard_reports_commits.h"

#include "dashboard/controller/billing_dashboard_controller.h"
#include "dashboard/controller/billing_dashboard_records.h"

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
    switch (result.outcome) {
        case DashboardCommitResult::Outcome::stored:
        // A record that was stored before counts as success, so repeating a commit does not show
        // the page a refusal.
        case DashboardCommitResult::Outcome::alreadyStored:
            return ReportsCommitResult::committed();
        case DashboardCommitResult::Outcome::refused:
        // The page cannot tell these three apart: busy and failed arrive as the same refusal.
        case DashboardCommitResult::Outcome::busy:
        case DashboardCommitResult::Outcome::failed:
            break;
    }
    return ReportsCommitResult::refused();
}

void DashboardReportsCommits::showGuide(const ReportsGuideInfo& guide) {
    // Calling an empty std::function would throw, so without a guide hook the request is ignored.
    if (_showGuide) {
        _showGuide(GuideInfo{guide.title, guide.summary, guide.points});
    }
}

QCoro::Task<bool> DashboardReportsCommits::requireStaffPermission(std::string key,
                                                                  std::string reason) {
    // The controller's own task is returned, so nothing here is read after the permission question
    // is answered.
    return _controller._requireStaffPermission(std::move(key), std::move(reason));
}

namespace {

// Reads nothing of the port after the wait: the page may be gone by then.
QCoro::Task<ReportsCommitResult> reportsResultOf(QCoro::Task<DashboardCommitResult> committing) {
    const DashboardCommitResult result = co_await committing;
    co_return DashboardReportsCommits::toReportsResult(result);
}

}  // namespace

QCoro::Task<ReportsCommitResult> DashboardReportsCommits::saveDayClose(BillingDayClose dayClose) {
    return reportsResultOf(_records._saveDayClose(std::move(dayClose)));
}

QCoro::Task<ReportsCommitResult> DashboardReportsCommits::saveExpense(BillingExpense expense) {
    return reportsResultOf(_records._saveExpense(std::move(expense)));
}

QCoro::Task<ReportsCommitResult> DashboardReportsCommits::deleteExpense(BillingExpense expense) {
    return reportsResultOf(_records._deleteExpense(std::move(expense)));
}

QCoro::Task<ReportsCommitResult> DashboardReportsCommits::startStaffShift(BillingStaffShift shift) {
    return reportsResultOf(_records._startStaffShift(std::move(shift)));
}

QCoro::Task<ReportsCommitResult> DashboardReportsCommits::closeStaffShift(BillingStaffShift shift) {
    return reportsResultOf(_records._closeStaffShift(std::move(shift)));
}

}  // namespace lumbrisk
