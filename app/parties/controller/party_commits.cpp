/*
 * Forwards the store commits of the party flows to the dashboard's records object and answers its
 * results unchanged.
 */
#include "parties/controller/party_commits.h"

#include <utility>

#include "dashboard/controller/billing_dashboard_records.h"

namespace lumbrisk {

QCoro::Task<DashboardCommitResult> DashboardPartyCommits::upsertParty(BillingParty party) {
    // The record is moved on because nothing here reads it afterwards; the task sits in a local,
    // so it lives in this frame until the awaited commit has finished.
    auto task = _records._upsertParty(std::move(party));
    co_return co_await std::move(task);
}

QCoro::Task<DashboardCommitResult> DashboardPartyCommits::saveCollection(
    BillingCollection collection) {
    auto task = _records._saveCollection(std::move(collection));
    co_return co_await std::move(task);
}

QCoro::Task<DashboardCommitResult> DashboardPartyCommits::saveSupplierPayment(
    BillingSupplierPayment payment) {
    auto task = _records._saveSupplierPayment(std::move(payment));
    co_return co_await std::move(task);
}

QCoro::Task<DashboardCommitResult> DashboardPartyCommits::savePurchaseReturn(
    BillingPurchaseReturn purchaseReturn) {
    auto task = _records._savePurchaseReturn(std::move(purchaseReturn));
    co_return co_await std::move(task);
}

}  // namespace lumbrisk
