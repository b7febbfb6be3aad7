/*
 * Carries out two owner-approved changes to the billing store: entering opening stock and deleting
 * parties. Both follow one path: take a snapshot, test the change against it, have the one-time
 * code verified, take a second snapshot, apply the change to that one and commit it through the
 * dashboard. Deletion starts in _openOwnerVerification, whose dialog callbacks pass through the
 * static Via coroutines into the member flows. This object may be destroyed during a wait, so the
 * longer flows keep a QPointer to it and test that before going on.
 */
#include "dashboard/controller/dashboard_owner_approvals.h"

#include <utility>

#include "core/clock.h"
#include "core/number_text.h"
#include "core/text.h"
#include "dashboard/controller/billing_dashboard_controller.h"
#include "parties/core/party_deletion_workflow.h"

namespace lumbrisk {
namespace {

// Null entries are kept, because the predicate is asked only about real records. The remaining
// records keep their order.
template <typename R, typename Removes>
RecordList<R> withoutRecords(const RecordList<R>& list, Removes removes) {
    RecordList<R> out;
    for (const auto& record : list) {
        if (!record || !removes(*record)) {
            out.push_back(record);
        }
    }
    return out;
}

}  // namespace

// _callFunction is declared before _otp, so it is copied from the parameter before _otp moves it
// away. Swapping the two members would leave _callFunction with a moved-from function.
DashboardOwnerApprovals::DashboardOwnerApprovals(BillingDashboardController& dashboard,
                                                 OwnerApprovalUiPort& ui, const Clock& clock,
                                                 PartyDeletionOtpService::CallFunction callFunction)
    : QObject(&dashboard),
      _dashboard(dashboard),
      _ui(ui),
      _clock(clock),
      _callFunction(callFunction),
      _otp(std::move(callFunction)) {}

DashboardOwnerApprovals::~DashboardOwnerApprovals() = default;

// Converts the drafts anew on each call, so the second validation of an approval sees the bills as
// they are after the waits.
RecordList<BillingDraft> DashboardOwnerApprovals::_liveDrafts() const {
    RecordList<BillingDraft> live;
    for (const auto& [slot, draft] : _dashboard.drafts()) {
        live.push_back(std::make_shared<const BillingDraft>(draft.toStoredDraft()));
    }
    return live;
}

// The first party with the id decides the wording. An id that is not found is treated as a
// borrower, so without a balance it reads "Due Rs 0.00".
std::string DashboardOwnerApprovals::partyBalanceLabel(const BillingStoreSnapshot& reviewed,
                                                       const BillingDashboardIndex& index,
                                                       const std::string& partyId) {
    bool supplier = false;
    for (const auto& party : reviewed.parties) {
        if (party && party->id == partyId) {
            supplier = party->type == "supplier";
            break;
        }
    }
    const double amount = supplier ? index.supplierPayableByParty().valueOr(partyId, 0.0)
                                   : index.borrowerOutstandingByParty().valueOr(partyId, 0.0);
    return std::string(supplier ? "Payable" : "Due") + " Rs " + fixed(amount, 2);
}

// ---- Opening stock

QCoro::Task<void> DashboardOwnerApprovals::approveOpeningStock(Timestamp effectiveDate,
                                                               std::vector<OpeningStockLine> lines,
                                                               std::string challengeId,
                                                               std::string code) {
    QPointer<DashboardOwnerApprovals> self(this);
    BillingDashboardController& dashboard = _dashboard;
    const Clock& clock = _clock;
    // Reads the clock at each call, so the second validation uses the time after the code check.
    // It captures the local reference, not this object.
    const auto now = [&clock] { return Timestamp(clock.nowMicros(), false); };

    auto taking = dashboard._safeSnapshotForSave(dashboard.storeSnapshot());
    BillingStoreSnapshot snapshot = co_await taking;
    if (!self) {
        throw OwnerApprovalError(kBillingClosed);
    }
    // Refusing here, ahead of the cloud call, means an entry that breaks the rules is not sent
    // with the code.
    if (auto refusal =
            OpeningStockRules::validate(effectiveDate, lines, now(), snapshot, _liveDrafts())) {
        throw OwnerApprovalError(*refusal);
    }
    // Nothing suspends between the end of the first wait and this read, so a later difference
    // means a commit came during the waits that follow.
    const std::int64_t revision = dashboard.localStoreRevision();

    Json data = Json::object();
    data["challengeId"] = trim(challengeId);
    data["otp"] = trim(code);
    // Built from the same date and lines that are applied further down, so what the cloud checks
    // is what gets stored.
    data["payload"] = Json::parse(OpeningStockRules::approvalPayload(effectiveDate, lines));
    auto calling = _callFunction("verifyOpeningStockOtp", std::move(data));
    const Json answer = co_await calling;
    // A missing or non-string field becomes an empty string, so a malformed answer ends in the
    // refusal below instead of a JSON type error.
    const auto text = [&answer](const char* key) {
        const auto found = answer.find(key);
        return found != answer.end() && found->is_string() ? found->get<std::string>()
                                                           : std::string();
    };
    const auto ok = answer.find("ok");
    const std::string ownerUid = text("ownerUid");
    // Approval needs a real boolean true, the same challenge id and a non-blank owner id. For
    // challenge " c1 " the answer must carry approvalId "c1", and an ok sent as the string "true"
    // is refused.
    if (ok == answer.end() || !ok->is_boolean() || !ok->get<bool>() ||
        text("approvalId") != trim(challengeId) || trim(ownerUid).empty()) {
        throw OwnerApprovalError(kApprovalNotVerified);
    }
    // The answer checks above use only this coroutine's locals, so the lifetime test is needed
    // only here, before the dashboard is used again.
    if (!self) {
        throw OwnerApprovalError(kBillingClosed);
    }

    auto retaking = dashboard._safeSnapshotForSave(dashboard.storeSnapshot());
    BillingStoreSnapshot fresh = co_await retaking;
    if (!self) {
        throw OwnerApprovalError(kBillingClosed);
    }
    // Any commit in between refuses the approval, even one that would still pass validation: a
    // revision of 41 before and 42 now ends here.
    if (dashboard.localStoreRevision() != revision) {
        throw OwnerApprovalError(kStoreChanged);
    }
    // An equal revision is not enough, since the clock has moved on and the open bills are read
    // again.
    if (auto refusal =
            OpeningStockRules::validate(effectiveDate, lines, now(), fresh, _liveDrafts())) {
        throw OwnerApprovalError(*refusal);
    }
    BillingStoreSnapshot approved;
    // Only the rule's own refusal is turned into an OwnerApprovalError. The commit stays outside
    // the try, so its errors pass on as they are.
    try {
        approved = OpeningStockRules::applyApproved(fresh, effectiveDate, lines, ownerUid,
                                                    trim(challengeId));
    } catch (const std::runtime_error& refused) {
        throw OwnerApprovalError(refused.what());
    }
    auto committing = dashboard._saveBillingStore(std::move(approved));
    co_await committing;
}

// ---- Owner verification of party deletions

QCoro::Task<void> DashboardOwnerApprovals::_openOwnerVerification() {
    QPointer<DashboardOwnerApprovals> self(this);
    BillingDashboardController& dashboard = _dashboard;
    OwnerApprovalUiPort& ui = _ui;
    if (!dashboard.adminEnabled()) {
        ui.showSnackBar("Enable and save Admin Control before using Owner Verification.",
                        kSnackBarMs);
        co_return;
    }
    auto gate = dashboard._requireAdminAccess("open Owner Verification");
    const bool allowed = co_await gate;
    if (!allowed || !self) {
        co_return;
    }
    try {
        auto taking = dashboard._safeSnapshotForSave(dashboard.storeSnapshot());
        BillingStoreSnapshot snapshot = co_await taking;
        if (!self) {
            co_return;
        }
        // Snapshot and index are shared by the callbacks, so balances and the later deletion check
        // refer to what the owner was shown, even if the store changes while the dialog is open.
        auto reviewed = std::make_shared<const Reviewed>(
            Reviewed{snapshot, BillingDashboardIndex::fromStore(snapshot)});

        OwnerPartyVerificationRequest request;
        for (const auto& held : reviewed->snapshot.partyDeletionRequests) {
            if (held) {
                request.requests.push_back(*held);
            }
        }
        // Captures only the shared reviewed state, so labels still work once this object is gone.
        request.balanceLabel = [reviewed](const std::string& partyId) {
            return partyBalanceLabel(reviewed->snapshot, reviewed->index, partyId);
        };
        // Plain lambdas over coroutines that take what they need by value:
        // a running step never reads the lambda's captures after a wait.
        request.keep = [self](std::string partyId) { return _keepVia(self, std::move(partyId)); };
        request.requestCode = [self](std::vector<std::string> ids) {
            return _requestCodeVia(self, std::move(ids));
        };
        request.deleteParties = [self, reviewed](std::string challengeId, std::string code,
                                                 std::vector<std::string> ids) {
            return _deleteVia(self, reviewed, std::move(challengeId), std::move(code),
                              std::move(ids));
        };
        auto showing = ui.verifyOwnerParties(std::move(request));
        const std::optional<bool> deleted = co_await showing;
        // A closed dialog gives no value and counts as not deleted, so no success message appears.
        if (self && deleted.value_or(false)) {
            ui.showSnackBar("Selected parties deleted. Saved transactions retained.", kSnackBarMs);
        }
    } catch (...) {
        // Errors from the snapshot or the dialog end here as a message. Nothing is shown once this
        // object is gone.
        if (self) {
            ui.showSnackBar(PartyDeletionOtpService::errorMessage(std::current_exception()),
                            kSnackBarMs);
        }
    }
}

QCoro::Task<void> DashboardOwnerApprovals::_keepVia(QPointer<DashboardOwnerApprovals> self,
                                                    std::string partyId) {
    // The exception is held in the task and reaches the dialog when it awaits the result.
    if (!self) {
        throw OwnerApprovalError(kBillingClosed);
    }
    auto keeping = self->_keepPartyDeletionRequest(std::move(partyId));
    co_await keeping;
}

QCoro::Task<PartyDeletionOtpChallenge> DashboardOwnerApprovals::_requestCodeVia(
    QPointer<DashboardOwnerApprovals> self, std::vector<std::string> partyIds) {
    if (!self) {
        throw OwnerApprovalError(kBillingClosed);
    }
    auto requesting = self->_otp.requestOtp(std::move(partyIds));
    PartyDeletionOtpChallenge challenge = co_await requesting;
    co_return challenge;
}

// Taking the reviewed state by shared pointer keeps it alive for the whole deletion, whatever
// becomes of the dialog's callbacks.
QCoro::Task<void> DashboardOwnerApprovals::_deleteVia(QPointer<DashboardOwnerApprovals> self,
                                                      std::shared_ptr<const Reviewed> reviewed,
                                                      std::string challengeId, std::string code,
                                                      std::vector<std::string> partyIds) {
    if (!self) {
        throw OwnerApprovalError(kBillingClosed);
    }
    auto deleting = self->_verifyAndDeleteParties(std::move(reviewed), std::move(challengeId),
                                                  std::move(code), std::move(partyIds));
    co_await deleting;
}

// Works on the current store, not the reviewed copy, so requests of other parties that arrived
// since the dialog opened are kept. The commit runs even when no request matches.
QCoro::Task<void> DashboardOwnerApprovals::_keepPartyDeletionRequest(std::string partyId) {
    const BillingStoreSnapshot& current = _dashboard.storeSnapshot();
    BillingStoreSnapshot::Changes changes;
    changes.partyDeletionRequests = withoutRecords(
        current.partyDeletionRequests,
        [&partyId](const BillingPartyDeletionRequest& r) { return r.partyId == partyId; });
    auto committing = _dashboard._saveBillingStore(current.copyWith(std::move(changes)));
    co_await committing;
}

QCoro::Task<void> DashboardOwnerApprovals::_verifyAndDeleteParties(
    std::shared_ptr<const Reviewed> reviewed, std::string challengeId, std::string code,
    std::vector<std::string> partyIds) {
    QPointer<DashboardOwnerApprovals> self(this);
    BillingDashboardController& dashboard = _dashboard;
    const Clock& clock = _clock;
    // The check first, so a changed party does not spend the code.
    auto taking = dashboard._safeSnapshotForSave(dashboard.storeSnapshot());
    const BillingStoreSnapshot before = co_await taking;
    if (!self) {
        throw OwnerApprovalError(kBillingClosed);
    }
    // A trial run whose result is dropped: only an exception from it stops the flow before the
    // code is sent.
    applyVerifiedPartyDeletion(before, partyIds, reviewed->snapshot,
                               Timestamp(clock.nowMicros(), false));

    // The ids are copied because the deletion below needs them again, while the challenge id and
    // code are moved on their last use.
    auto verifying = _otp.verifyOtp(std::move(challengeId), std::move(code), partyIds);
    co_await verifying;
    if (!self) {
        throw OwnerApprovalError(kBillingClosed);
    }
    auto retaking = dashboard._safeSnapshotForSave(dashboard.storeSnapshot());
    const BillingStoreSnapshot fresh = co_await retaking;
    if (!self) {
        throw OwnerApprovalError(kBillingClosed);
    }
    // Applies the deletion to the fresh snapshot, so commits made during verification are not
    // overwritten by the older copy. Unlike opening stock, no revision is compared here; the rule
    // receives both the fresh and the reviewed state.
    BillingStoreSnapshot next = applyVerifiedPartyDeletion(fresh, partyIds, reviewed->snapshot,
                                                           Timestamp(clock.nowMicros(), false));
    auto committing = dashboard._saveBillingStore(std::move(next));
    co_await committing;
}

}  // namespace lumbrisk
