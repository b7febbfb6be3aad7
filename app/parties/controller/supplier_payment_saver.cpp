/*
 * Saves one supplier payment: builds the record from the typed entry, checks it against the known
 * purchases, payments and returns, and commits it.
 */
#include "parties/controller/supplier_payment_saver.h"

#include <exception>
#include <utility>

#include "parties/core/party_forms.h"
#include "rules/purchase_settlement_service.h"

namespace lumbrisk {

SupplierPaymentSaver::SupplierPaymentSaver(Inputs inputs, std::string paymentId,
                                           PartyCommits& commits, ShowMessage showOverlay,
                                           std::function<void(bool)> onSaving)
    : _inputs(std::move(inputs)),
      _paymentId(std::move(paymentId)),
      _commits(commits),
      _showOverlay(std::move(showOverlay)),
      _saving(std::move(onSaving)) {}

QCoro::Task<std::optional<BillingSupplierPayment>> SupplierPaymentSaver::save(
    SupplierPaymentEntry entry) {
    // Held as a local for the whole save. A press that gets no ticket leaves here, before a record
    // is built or committed.
    auto ticket = _saving.tryEnter();
    if (!ticket) {
        co_return std::nullopt;
    }
    BillingSupplierPayment payment =
        SupplierPaymentRules::build(_paymentId, _inputs.date, _inputs.supplier, entry.amountText,
                                    entry.paymentMode, entry.note, entry.allocations);
    // The check runs before the commit, so a refused payment never reaches the store.
    if (const auto refusal = PurchaseSettlementService::validate(
            payment, _inputs.purchases, _inputs.supplierPayments, _inputs.purchaseReturns)) {
        _showOverlay(*refusal);
        co_return std::nullopt;
    }
    try {
        auto task = _commits.saveSupplierPayment(payment);
        const DashboardCommitResult result = co_await std::move(task);
        if (result.ok()) {
            co_return payment;
        }
    } catch (...) {
        // Only a thrown error gets this text. A result that is not ok falls through to the empty
        // answer silently, since the commit has shown its own message.
        _showOverlay("Unable to save payment. Your entry is kept; please retry.");
    }
    co_return std::nullopt;
}

}  // namespace lumbrisk
