/*
 * Shows the owner's settings for the admin PIN and the staff permissions, and hands the choices
 * back to a coroutine that waits for the dialog. The switches write into the dialog's own _enabled
 * and _permissions as they are toggled, so saving only has to check the PIN text and pack the
 * three values. A refused PIN leaves the dialog open; an accepted one is stored in _result before
 * the dialog finishes. The port at the end creates the dialog, awaits its finish and takes the
 * result out, and answers nothing for Cancel or when the dialog is destroyed first.
 */
#include "billing/admin/admin_settings_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QVBoxLayout>
#include <utility>

#include "billing/admin/admin_pin_dialogs.h"
#include "billing/core/billing_colors.h"
#include "billing/views/dialog_parts.h"
#include "dashboard/core/staff_permissions.h"
#include "ui/base/qt_text.h"
#include "ui/base/secret_qt_text.h"
#include "ui/widgets/dialog_awaiters.h"
#include "ui/widgets/dialog_layer.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/focus_kit.h"
#include "ui/widgets/secret_field.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {
namespace {

QLabel* textLabel(const QString& objectName, const QString& text, const char* role = nullptr) {
    QLabel* label = dialogLabel(objectName, text, role);
    label->setWordWrap(true);
    return label;
}

// The owner verification notice: the pending count, what it means, the
// save hint and the button that opens the review.
QFrame* ownerVerificationNotice(std::int64_t pending, QPushButton** open) {
    // The card has no parent yet; the column that it is added to takes it over. The button is made
    // on both paths, so *open is set whatever the count. With pending = 3 the title reads "Owner
    // Verification — 3 pending" in amber, while 0 gives the plain title in green.
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("ownerVerificationNotice"));
    setRole(card, "card");
    auto* column = new QVBoxLayout(card);
    QLabel* title = boldDialogLabel(
        QStringLiteral("ownerVerificationTitle"),
        pending > 0 ? QStringLiteral("Owner Verification \u2014 %1 pending").arg(pending)
                    : QStringLiteral("Owner Verification"));
    setLabelColor(
        title, billingColor(pending > 0 ? billing_colors::manualAmber : billing_colors::okGreen));
    column->addWidget(title);
    column->addWidget(textLabel(
        QStringLiteral("ownerVerificationText"),
        pending > 0 ? QStringLiteral("Party deletion requests need review. Nothing has been "
                                     "deleted. Keep the parties or approve removal with email OTP.")
                    : QStringLiteral("No pending deletion requests. Review and approve party "
                                     "removal here."),
        "muted"));
    column->addWidget(textLabel(
        QStringLiteral("ownerVerificationHint"),
        QStringLiteral("Save any Admin Control changes before opening review."), "muted"));
    *open = dialogButton(QStringLiteral("openOwnerVerification"),
                         QStringLiteral("Open Owner Verification"));
    column->addWidget(*open, 0, Qt::AlignLeft);
    return card;
}

}  // namespace

// _enabled and _permissions are read from the member _request, because the parameter has already
// been moved from. This relies on _request being declared before them in the class: members are
// initialised in declaration order, not in the order of this list.
AdminSettingsDialog::AdminSettingsDialog(AdminSettingsRequest request,
                                         std::function<void()> openOwnerVerification,
                                         BillingOverlayCallback overlay, QWidget* parent)
    : QDialog(parent),
      _request(std::move(request)),
      _openOwnerVerification(std::move(openOwnerVerification)),
      _overlay(std::move(overlay)),
      _enabled(_request.enabled),
      _permissions(StaffPermissions::_normalizeStaffPermissions(_request.permissions)) {
    setObjectName(QStringLiteral("adminSettingsDialog"));
    setWindowTitle(QStringLiteral("Admin Control"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(textLabel(QStringLiteral("dialogTitle"), windowTitle(), "title"));

    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 8, 0);
    QPushButton* open = nullptr;
    column->addWidget(ownerVerificationNotice(_request.pendingPartyDeletionRequests, &open));

    _enabledSwitch = new QCheckBox(QStringLiteral("Require admin PIN"));
    _enabledSwitch->setObjectName(QStringLiteral("adminEnabledSwitch"));
    // Set before the toggled handler is connected further down, so this first value triggers
    // nothing; _enabled already holds the same value.
    _enabledSwitch->setChecked(_enabled);
    column->addWidget(_enabledSwitch);
    column->addWidget(textLabel(
        QStringLiteral("adminEnabledSubtitle"),
        QStringLiteral("When ON, staff permissions decide what non-admin users can do."), "muted"));

    // Nothing here puts the stored PIN into the field. It stays in _request.storedPin and goes to
    // the check in _save() next to whatever was typed.
    _pin = new FormField(QStringLiteral("adminSettingsPinField"), QStringLiteral("Admin PIN"),
                         QStringLiteral("lock"));
    _pin->keepSecret();
    QLineEdit* pinEdit = _pin->edit();
    pinEdit->setEchoMode(QLineEdit::Password);
    pinEdit->setPlaceholderText(QStringLiteral("Use a PIN only the owner knows"));
    pinEdit->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhSensitiveData |
                                 Qt::ImhNoPredictiveText);
    // The pattern also accepts an empty text. That matters for Enter: QLineEdit emits
    // returnPressed only for input its validator accepts, so an empty field still reaches _save()
    // and gets its answer there. The validator sets no length.
    pinEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), pinEdit));
    pinEdit->setEnabled(_enabled);
    column->addWidget(_pin);

    auto* heading = new QHBoxLayout;
    heading->addWidget(boldDialogLabel(QStringLiteral("staffPermissionsHeading"),
                                       QStringLiteral("Staff Permissions")),
                       1);
    auto* recommended = dialogButton(QStringLiteral("recommendedPermissions"),
                                     QStringLiteral("\u21BA Recommended"));
    recommended->setFlat(true);
    heading->addWidget(recommended);
    column->addLayout(heading);
    column->addWidget(textLabel(
        QStringLiteral("staffPermissionsNote"),
        QStringLiteral("These toggles apply only when Admin PIN is ON. A PIN unlocks routine work "
                       "in the current section for up to 5 minutes, until you switch sections or "
                       "leave the app. Sensitive actions still require separate approval."),
        "muted"));

    // The switches are created unchecked and collected in _switches together with their keys.
    // Their real positions are filled in one go after the loop, by the same method that
    // "Recommended" uses.
    for (const StaffPermissionGroup& group : StaffPermissions::_staffPermissionGroups()) {
        auto* card = new QFrame;
        card->setObjectName(QStringLiteral("permissionGroupCard"));
        setRole(card, "card");
        auto* cardColumn = new QVBoxLayout(card);
        cardColumn->addWidget(boldDialogLabel(QStringLiteral("permissionGroupTitle"),
                                              qtext(std::string(group.title))));
        for (const StaffPermissionSpec& spec : group.permissions) {
            // An owned copy of the key, because both the toggled handler and _switches keep it for
            // as long as the dialog lives.
            const std::string key(spec.key);
            auto* row = new QHBoxLayout;
            auto* texts = new QVBoxLayout;
            auto* top = new QHBoxLayout;
            top->addWidget(
                boldDialogLabel(QStringLiteral("permissionLabel"), qtext(std::string(spec.label))),
                1);
            QLabel* badge = textLabel(QStringLiteral("permissionBadge"),
                                      spec.recommended ? QStringLiteral("Recommended ON")
                                                       : QStringLiteral("Recommended OFF"),
                                      "small");
            badge->setWordWrap(false);
            setLabelColor(badge, billingColor(spec.recommended ? billing_colors::okGreen
                                                               : billing_colors::manualAmber));
            top->addWidget(badge);
            texts->addLayout(top);
            texts->addWidget(textLabel(QStringLiteral("permissionDescription"),
                                       qtext(std::string(spec.description)), "muted"));
            row->addLayout(texts, 1);
            auto* toggle = new QCheckBox;
            toggle->setObjectName(QStringLiteral("permission_") + qtext(key));
            toggle->setAccessibleName(qtext(std::string(spec.label)));
            row->addWidget(toggle);
            cardColumn->addLayout(row);
            // A user's toggle changes only the dialog's copy of the permissions. Nothing leaves
            // the dialog until _save() packs that copy, which is why Cancel has nothing to undo.
            connect(toggle, &QCheckBox::toggled, this,
                    [this, key](bool on) { _permissions.set(key, on); });
            _switches.emplace_back(key, toggle);
        }
        column->addWidget(card);
    }
    column->addStretch();
    _refreshPermissionSwitches();
    // "Recommended" resets every switch at one key press: Tab reaches it
    // only after the switches, never on the way from the PIN to them.
    if (!_switches.empty()) {
        // back() needs at least one element, so a permission table without entries leaves the tab
        // order alone.
        QWidget::setTabOrder(_switches.back().second, recommended);
    }
    // The dialog opens on its first field that takes input: the PIN while
    // Admin Control is on, else the switch that turns it on.
    markFirstField(_enabled ? static_cast<QWidget*>(pinEdit) : _enabledSwitch);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("adminSettingsScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area takes ownership of the body and, being resizable, keeps it at the viewport's
    // width so that the wrapped texts fit. The Cancel and Save row is added to the outer layout
    // instead and stays in view while the cards scroll.
    scroll->setWidget(body);
    layout->addWidget(scroll, 1);

    auto* actions = new QHBoxLayout;
    actions->addStretch();
    auto* cancel = dialogButton(QStringLiteral("cancelButton"), QStringLiteral("Cancel"));
    auto* save = dialogButton(QStringLiteral("saveButton"), QStringLiteral("Save"), true);
    actions->addWidget(cancel);
    actions->addWidget(save);
    layout->addLayout(actions);
    setMaximumWidth(520);
    resize(520, 680);

    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(save, &QPushButton::clicked, this, [this] { _save(); });
    // Enter in the PIN field saves, as Save does.
    connect(_pin->edit(), &QLineEdit::returnPressed, this, [this] { _save(); });
    wipeSecretFieldsWhenFinished(this);
    connect(recommended, &QPushButton::clicked, this, [this] { _restoreRecommended(); });
    // Turning the switch off only disables the PIN field. Its text is kept, so turning the switch
    // on again brings it back, and _save() passes the text to the check in both states.
    connect(_enabledSwitch, &QCheckBox::toggled, this, [this](bool on) {
        _enabled = on;
        _pin->edit()->setEnabled(on);
    });
    connect(open, &QPushButton::clicked, this, [this] {
        // Nothing typed here is saved: the review opens on its own.
        std::function<void()> action = _openOwnerVerification;
        // The callback was copied to a local first, so running it does not depend on the dialog's
        // members once reject() has finished the dialog. Rejecting first also means that this
        // dialog is closed before the next one opens.
        reject();
        if (action) {
            action();
        }
    });
}

// Searches the switches in order and compares the whole key. An unknown key gives null, so a
// caller has to test the pointer.
QCheckBox* AdminSettingsDialog::permissionSwitch(const std::string& key) const {
    for (const auto& [each, toggle] : _switches) {
        if (each == key) {
            return toggle;
        }
    }
    return nullptr;
}

// Copies _permissions to the switches, never the other way. Signals are blocked for each switch
// while it is set; otherwise the toggled handler would write back into the map that is being
// shown. A key that the map lacks is shown as off.
void AdminSettingsDialog::_refreshPermissionSwitches() {
    for (const auto& [key, toggle] : _switches) {
        const bool* allowed = _permissions.find(key);
        const QSignalBlocker quiet(toggle);
        toggle->setChecked(allowed && *allowed);
    }
}

// Replaces the whole map, so every earlier toggle is dropped at once. The PIN text and the
// "Require admin PIN" switch are untouched, and the new values still need Save.
void AdminSettingsDialog::_restoreRecommended() {
    _permissions = StaffPermissions::_recommendedStaffPermissions();
    _refreshPermissionSwitches();
}

// The UTF-8 copy of the PIN is a temporary that lives until the end of this statement. The view is
// therefore good for the call only, and the PIN that is kept is the one the check returns.
void AdminSettingsDialog::_save() {
    AdminSettingsSaveCheck check = DashboardAdminControl::_checkAdminSettingsSave(
        _enabled, secretUtf8(_pin->edit()->text()).view(), _request.storedPin);
    if (check.error) {
        showBillingOverlay(_overlay, this, qtext(*check.error));
        return;
    }
    // The result has to be in place before accept(), because the waiting port takes it once the
    // dialog has finished as accepted.
    _result = AdminSettingsResult{_enabled, std::move(check.pin), _permissions};
    accept();
}

// ---- The widget port

AdminControlWidgetUi::AdminControlWidgetUi(QWidget* screen, BillingOverlayCallback overlay,
                                           std::function<void()> openOwnerVerification)
    : _screen(screen),
      _overlay(std::move(overlay)),
      _openOwnerVerification(std::move(openOwnerVerification)) {}

// Cancel, a dialog destroyed while it is waited for, and a missing screen all give the same empty
// answer, so the caller cannot tell them apart.
QCoro::Task<std::optional<AdminSettingsResult>> AdminControlWidgetUi::editAdminSettings(
    AdminSettingsRequest request) {
    if (!_screen) {
        co_return std::nullopt;
    }
    auto* dialog =
        new AdminSettingsDialog(std::move(request), _openOwnerVerification, _overlay, _screen);
    // The dialog can be destroyed during the wait, for example with its parent. The guard is then
    // null, and both taking the answer and deleting the dialog are skipped.
    QPointer<AdminSettingsDialog> guard(dialog);
    showInWindow(dialog);
    auto finishing = dialogFinished(dialog);
    const std::optional<int> finished = co_await finishing;
    std::optional<AdminSettingsResult> result;
    if (guard) {
        if (finished && *finished == QDialog::Accepted) {
            // Taken rather than copied, so the dialog holds no PIN while its deferred deletion is
            // pending.
            result = guard->takeAnswer();
        }
        // Deletion waits for the event loop, so the dialog is not destroyed beneath a call of its
        // own that may still be running.
        guard->deleteLater();
    }
    co_return result;
}

QCoro::Task<bool> AdminControlWidgetUi::resetAdminPin(AdminPinResetRequest request) {
    if (!_screen) {
        co_return false;
    }
    // Asked from the admin PIN prompt: the reset is the prompt's child, above
    // it and with the keys.
    auto asking = askAdminPinReset(dialogParentFor(_screen), std::move(request));
    const bool reset = co_await asking;
    co_return reset;
}

}  // namespace lumbrisk
