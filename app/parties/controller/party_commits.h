#pragma once

#include <functional>
#include <string>

#include <qcoro/qcorotask.h>

#include "dashboard/controller/dashboard_record_ports.h"
#include "store/records/billing_party.h"
#include "store/records/billing_purchase.h"

namespace lumbrisk {

class BillingDashboardRecords;

// The store commits the party flows hand their results to. A commit has
// shown its own refusal or failure when it answers.
class PartyCommits {
public:
    virtual ~PartyCommits() = default;
    virtual QCoro::Task<DashboardCommitResult> upsertParty(BillingParty party) = 0;
    virtual QCoro::Task<DashboardCommitResult> saveCollection(BillingCollection collection) = 0;
    virtual QCoro::Task<DashboardCommitResult> saveSupplierPayment(
        BillingSupplierPayment payment) = 0;
    virtual QCoro::Task<DashboardCommitResult> savePurchaseReturn(
        BillingPurchaseReturn purchaseReturn) = 0;
};

// The commits of the dashboard's records, which outlive this object.
class DashboardPartyCommits final : public PartyCommits {
public:
    explicit DashboardPartyCommits(BillingDashboardRecords& records) : _records(records) {}

    QCoro::Task<DashboardCommitResult> upsertParty(BillingParty party) override;
    QCoro::Task<DashboardCommitResult> saveCollection(BillingCollection collection) override;
    QCoro::Task<DashboardCommitResult> saveSupplierPayment(BillingSupplierPayment payment) override;
    QCoro::Task<DashboardCommitResult> savePurchaseReturn(
        BillingPurchaseReturn purchaseReturn) override;

private:
    BillingDashboardRecords& _records;
};

}  // namespace lumbrisk
