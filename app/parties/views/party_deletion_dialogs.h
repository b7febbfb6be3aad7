#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>
#include <QDialog>
#include <QFrame>
#include <QPointer>

#include "dashboard/controller/dashboard_owner_approvals.h"
#include "store/records/billing_party.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

namespace lumbrisk {

class ErrorLine;

// "Request Party Deletion": the manager's name and the reason. Closes with
// the request; nothing is deleted here.
class PartyDeletionRequestDialog final : public QDialog {
    Q_OBJECT
public:
    PartyDeletionRequestDialog(BillingParty party, QWidget* parent = nullptr);
    const std::optional<BillingPartyDeletionRequest>& request() const { return _request; }
    void send();

    static QCoro::Task<std::optional<BillingPartyDeletionRequest>> ask(QWidget* parent,
                                                                       BillingParty party);

private:
    BillingParty _party;
    QLineEdit* _manager;
    QLineEdit* _reason;
    ErrorLine* _error;
    std::optional<BillingPartyDeletionRequest> _request;
};

// "Owner Verification": the owner keeps parties or deletes up to 100 of them
// with a code mailed to the owner. One operation runs at a time; while it
// runs the dialog cannot be closed. Accepted only after a verified deletion.
class OwnerPartyVerificationDialog final : public QDialog {
    Q_OBJECT
public:
    explicit OwnerPartyVerificationDialog(OwnerPartyVerificationRequest request,
                                          QWidget* parent = nullptr);

    // The shown state, for tests and the buttons.
    bool isBusy() const { return _busy; }
    const std::vector<std::string>& selection() const { return _selection; }
    const std::optional<PartyDeletionOtpChallenge>& challenge() const { return _challenge; }
    // "A six-digit OTP was sent to … minutes for these n selected parties only."
    static std::string challengeText(const PartyDeletionOtpChallenge& challenge,
                                     std::size_t partyCount);

    void setTicked(const std::string& partyId, bool ticked);
    QCoro::Task<void> keep(std::string partyId);
    QCoro::Task<void> generateOtp();
    void changeSelection();
    QCoro::Task<void> verifyAndDelete();

    static QCoro::Task<std::optional<bool>> ask(QWidget* parent,
                                                OwnerPartyVerificationRequest request);

protected:
    void reject() override;

private:
    // The one road of every operation: busy while it runs, its failure's
    // text shown afterwards; nothing touched once the dialog is gone.
    QCoro::Task<bool> _run(std::function<QCoro::Task<void>()> operation);
    void _rebuildRows();
    void _refresh();
    void _focusFirstRow();

    OwnerPartyVerificationRequest _ports;
    std::vector<BillingPartyDeletionRequest> _requests;
    std::vector<std::string> _selection;  // in the order ticked
    std::optional<PartyDeletionOtpChallenge> _challenge;
    std::vector<std::string> _codeIds;
    bool _busy = false;

    QLabel* _empty;
    QVBoxLayout* _rowsLayout;
    std::vector<std::pair<QCheckBox*, QPushButton*>> _rowControls;
    QWidget* _codeBox;
    QLabel* _codeText;
    QLineEdit* _code;
    QPushButton* _change;
    ErrorLine* _error;
    QProgressBar* _progress;
    QPushButton* _close;
    QPushButton* _generate;
    QPushButton* _verify;
};

// The panel that counts pending deletion requests and opens the owner's
// review (Admin Control shows it with the save hint, the alerts without).
class OwnerVerificationNotice final : public QFrame {
    Q_OBJECT
public:
    // Without `open` the button is disabled.
    OwnerVerificationNotice(std::int64_t pendingCount, std::function<void()> open, bool saveHint,
                            QWidget* parent = nullptr);
};

// The owner approval dialogs over the widgets above, on `screen`.
class WidgetOwnerApprovalUi final : public OwnerApprovalUiPort {
public:
    WidgetOwnerApprovalUi(QWidget* screen, std::function<void(const std::string&)> showOverlay)
        : _screen(screen), _showOverlay(std::move(showOverlay)) {}

    void showOverlayMessage(const std::string& text) override;
    void showSnackBar(const std::string& text, int milliseconds) override;
    QCoro::Task<std::optional<bool>> verifyOwnerParties(
        OwnerPartyVerificationRequest request) override;

private:
    QPointer<QWidget> _screen;
    std::function<void(const std::string&)> _showOverlay;
};

}  // namespace lumbrisk
