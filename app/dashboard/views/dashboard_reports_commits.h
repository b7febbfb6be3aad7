#pragma once

#include <QObject>
#include <functional>

#include "dashboard/controller/dashboard_record_ports.h"
#include "dashboard/core/dashboard_sections.h"
#include "reports/controller/reports_page_controller.h"

namespace lumbrisk {

class BillingDashboardController;
class BillingDashboardRecords;

// The Reports page's commits over Billing Mode's record commits, its staff
// permission gate and its guide sheet. A QObject so the page can own it.
class DashboardReportsCommits final : public QObject, public ReportsCommitPort {
    Q_OBJECT
public:
    DashboardReportsCommits(BillingDashboardController& controller,
                            BillingDashboardRecords& records,
                            std::function<void(const GuideInfo&)> showGuide,
                            QObject* parent = nullptr);

    // The record commits have already told the user what went wrong, so a
    // failure reaches the page as a refusal: it must not say it again.
    static ReportsCommitResult toReportsResult(const DashboardCommitResult& result);

    void showGuide(const ReportsGuideInfo& guide) override;
    QCoro::Task<bool> requireStaffPermission(std::string key, std::string reason) override;
    QCoro::Task<ReportsCommitResult> saveDayClose(BillingDayClose dayClose) override;
    QCoro::Task<ReportsCommitResult> saveExpense(BillingExpense expense) override;
    QCoro::Task<ReportsCommitResult> deleteExpense(BillingExpense expense) override;
    QCoro::Task<ReportsCommitResult> startStaffShift(BillingStaffShift shift) override;
    QCoro::Task<ReportsCommitResult> closeStaffShift(BillingStaffShift shift) override;

private:
    BillingDashboardController& _controller;
    BillingDashboardRecords& _records;
    std::function<void(const GuideInfo&)> _showGuide;
};

}  // namespace lumbrisk
