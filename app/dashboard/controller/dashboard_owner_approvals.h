#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include "core/timestamp.h"
#include "dashboard/core/billing_dashboard_index.h"
#include "parties/approvals/party_deletion_otp_service.h"
#include "rules/opening_stock_rules.h"
#include "store/records/billing_store_snapshot.h"

namespace lumbrisk {

class BillingDashboardController;
class Clock;

// What the owner's party review dialog is given. Its operations stay safe
// after the dashboard goes: they then fail with the text to show.
struct OwnerPartyVerificationRequest {
    // The pending requests of the reviewed copy of the store.
    std::vector<BillingPartyDeletionRequest> requests;
    // "Payable Rs 12.00" for a supplier, else "Due Rs 12.00".
    std::function<std::string(const std::string& partyId)> balanceLabel;
    // Drops every request of the party; the party stays.
    std::function<QCoro::Task<void>(std::string partyId)> keep;
    // Has the cloud mail a code for the ids.
    std::function<QCoro::Task<PartyDeletionOtpChallenge>(std::vector<std::string> partyIds)>
        requestCode;
    // Verifies the code with the cloud and deletes the parties.
    std::function<QCoro::Task<void>(std::string challengeId, std::string code,
                                    std::vector<std::string> partyIds)>
        deleteParties;
};

// The owner approval dialogs and messages, as the flows reach them.
class OwnerApprovalUiPort {
public:
    virtual ~OwnerApprovalUiPort() = default;
    virtual void showOverlayMessage(const std::string& text) = 0;
    virtual void showSnackBar(const std::string& text, int milliseconds) = 0;
    // "Owner Verification": true after a verified deletion; nothing when it
    // is closed otherwise or its screen goes.
    virtual QCoro::Task<std::optional<bool>> verifyOwnerParties(
        OwnerPartyVerificationRequest request) = 0;
};

// The two changes the store's owner approves with a one-time code: opening
// stock and the deletion of requested parties. Both need Admin Control on
// and the admin PIN; both check the store again after the code was verified
// so a change made meanwhile refuses the approval.
//
// Made as a child of the dashboard, so it goes with it; a flow that resumes
// after that stops (or fails with "Billing closed. Review the parties
// again." inside the owner dialog).
class DashboardOwnerApprovals : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kApprovalNotVerified =
        "Owner approval could not be verified. Stock was not changed.";
    static constexpr const char* kStoreChanged =
        "Store changed during approval. Review before retrying.";
    static constexpr const char* kBillingClosed = "Billing closed. Review the parties again.";
    static constexpr int kSnackBarMs = 4000;

    // `ui` and `clock` outlive this object.
    DashboardOwnerApprovals(BillingDashboardController& dashboard, OwnerApprovalUiPort& ui,
                            const Clock& clock, PartyDeletionOtpService::CallFunction callFunction);
    ~DashboardOwnerApprovals() override;

    // The owner's review of party deletion requests.
    QCoro::Task<void> _openOwnerVerification();

    // The opening stock screen's approval: validates, has the cloud verify
    // the code for exactly these lines, checks that no commit of this
    // dashboard came between, validates again and commits. Fails with an
    // OwnerApprovalError whose text the screen shows; errors of the cloud
    // call pass on unchanged.
    QCoro::Task<void> approveOpeningStock(Timestamp effectiveDate,
                                          std::vector<OpeningStockLine> lines,
                                          std::string challengeId, std::string code);

    // The owner dialog's balance text of one party in the reviewed state.
    static std::string partyBalanceLabel(const BillingStoreSnapshot& reviewed,
                                         const BillingDashboardIndex& index,
                                         const std::string& partyId);

    // The reviewed state of one owner dialog.
    struct Reviewed {
        BillingStoreSnapshot snapshot;
        BillingDashboardIndex index;
    };
    QCoro::Task<void> _keepPartyDeletionRequest(std::string partyId);
    QCoro::Task<void> _verifyAndDeleteParties(std::shared_ptr<const Reviewed> reviewed,
                                              std::string challengeId, std::string code,
                                              std::vector<std::string> partyIds);

    PartyDeletionOtpService& otpService() { return _otp; }

private:
    static QCoro::Task<void> _keepVia(QPointer<DashboardOwnerApprovals> self, std::string partyId);
    static QCoro::Task<PartyDeletionOtpChallenge> _requestCodeVia(
        QPointer<DashboardOwnerApprovals> self, std::vector<std::string> partyIds);
    static QCoro::Task<void> _deleteVia(QPointer<DashboardOwnerApprovals> self,
                                        std::shared_ptr<const Reviewed> reviewed,
                                        std::string challengeId, std::string code,
                                        std::vector<std::string> partyIds);
    // The open bills on screen as stored drafts, for the opening stock rule.
    RecordList<BillingDraft> _liveDrafts() const;

    BillingDashboardController& _dashboard;
    OwnerApprovalUiPort& _ui;
    const Clock& _clock;
    PartyDeletionOtpService::CallFunction _callFunction;
    PartyDeletionOtpService _otp;
};

}  // namespace lumbrisk
