#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "async/single_flight.h"
#include "parties/controller/party_commits.h"
#include "store/records/billing_party.h"
#include "store/records/billing_purchase.h"

namespace lumbrisk {

// The entries of the supplier payment screen at the press of "Save Payment".
struct SupplierPaymentEntry {
    std::string amountText;
    std::string paymentMode = "cash";
    std::string note;
    BillingInvoiceAllocations allocations;
};

// The save of one supplier payment screen. The payment id is taken once, so
// a retry after an error carries the same id and the store keeps the
// payment once.
class SupplierPaymentSaver {
public:
    using ShowMessage = std::function<void(const std::string&)>;

    struct Inputs {
        BillingParty supplier;
        Timestamp date;
        std::vector<BillingPurchase> purchases;
        std::vector<BillingSupplierPayment> supplierPayments;
        std::vector<BillingPurchaseReturn> purchaseReturns;
    };

    SupplierPaymentSaver(Inputs inputs, std::string paymentId, PartyCommits& commits,
                         ShowMessage showOverlay, std::function<void(bool)> onSaving = {});

    const Inputs& inputs() const { return _inputs; }
    const std::string& paymentId() const { return _paymentId; }
    bool saving() const { return _saving.busy(); }

    // The stored payment, or nothing (refused, failed, or a save already
    // running) with the reason shown.
    QCoro::Task<std::optional<BillingSupplierPayment>> save(SupplierPaymentEntry entry);

private:
    Inputs _inputs;
    std::string _paymentId;
    PartyCommits& _commits;
    ShowMessage _showOverlay;
    SingleFlight _saving;
};

}  // namespace lumbrisk
