/*
 * Builds the store setup page with its New Store and Login tabs and runs the three requests behind
 * it: create a store, log in and send a password reset. Widgets write their values into
 * StoreSetupController, which validates them and calls a StoreSetupActions object; its changed
 * signal makes StoreSetupView::_sync copy errors, busy state and preset back to the widgets. One
 * submission flag covers the three requests, so they cannot overlap. The coroutines test after an
 * await whether the controller still exists, since the page may close meanwhile. A successful
 * login or creation ends with the completion callback.
 */
#include "startup/store_setup_screen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "account/app_conversion_tracking_service.h"
#include "account/network_service.h"
#include "account/store_service.h"
#include "async/detach.h"
#include "startup/app_context.h"
#include "startup/country_currency_fields.h"
#include "startup/form_parts.h"
#include "startup/legal_links.h"
#include "ui/dialogs.h"

namespace lumbrisk {
namespace {

// Compared with the view's width less its padding, not with the full width; _applyWidth does the
// sum.
constexpr int kWideBreakpoint = 920;
constexpr int kBrandPanelWidth = 350;
constexpr int kContentMaxWidth = 1120;

// Shared by login, password reset and store creation, so the same refusal reads alike on both
// tabs.
const QString kInvalidEmail = QStringLiteral("Enter a valid email address.");
const QString kOffline =
    QStringLiteral("No internet connection. Please connect to internet and try again.");

// Forwards calls to the services of one application context. It holds that context by reference,
// so the context must outlive this object and the requests started through it.
class ProductionSetupActions final : public StoreSetupActions {
public:
    explicit ProductionSetupActions(AppContext& app) : _app(app) {}

    QCoro::Task<StoreSetupResult> loginStore(std::string email,
                                             std::optional<std::string> linkedStoreId,
                                             std::string password) override {
        const StoreAuthResult result = co_await _app.storeAccount.loginStore(
            std::move(email), std::move(linkedStoreId), std::move(password));
        // The page needs success and an optional error text, so nothing else from the account
        // result passes this point.
        co_return StoreSetupResult{result.ok, result.error};
    }

    QCoro::Task<StoreSetupResult> createStore(std::string email, std::string password,
                                              StoreRegionalProfile profile,
                                              std::string storeName) override {
        const StoreAuthResult result = co_await _app.storeAccount.createStore(
            std::move(email), std::move(password), std::move(profile), std::move(storeName));
        co_return StoreSetupResult{result.ok, result.error};
    }

    void openLegal(QWidget* context, bool privacy) override {
        LegalLinks::open(context,
                         privacy ? LegalLinks::privacyPolicy() : LegalLinks::termsAndConditions());
    }

    void track(std::string eventName, std::string source,
               std::optional<std::string> status) override {
        TrackOptions options;
        options.status = std::move(status);
        // Not awaited: the service swallows its own failures.
        detach(_app.usage.track(std::move(eventName), std::move(source), std::move(options)));
    }

    QCoro::Task<bool> hasInternet() override { return NetworkService::hasInternet(); }

    // Hands the service's own task back. A returned text means that the request failed;
    // _forgotPassword takes no value or an empty text as sent.
    QCoro::Task<std::optional<std::string>> sendPasswordReset(std::string email) override {
        return _app.storeAccount.sendPasswordReset(std::move(email));
    }

private:
    AppContext& _app;
};

// Lets a submission mark itself running for as long as the controller lives.
class SubmissionGuard {
public:
    // Raises the flag at once, and the destructor lowers it whichever way the coroutine ends: an
    // early co_return, an exception or the normal end. The flag has to be a member of the owner,
    // because the owner's life decides whether the pointer may still be used.
    SubmissionGuard(QPointer<StoreSetupController> owner, bool& flag)
        : _owner(std::move(owner)), _flag(&flag) {
        *_flag = true;
    }
    // The QPointer turns null when the controller is destroyed. The flag has then gone with it and
    // must not be written.
    ~SubmissionGuard() {
        if (_owner) {
            *_flag = false;
        }
    }
    // A copy would lower the flag when the first of the two is destroyed, while the request could
    // still be running.
    SubmissionGuard(const SubmissionGuard&) = delete;
    SubmissionGuard& operator=(const SubmissionGuard&) = delete;

private:
    QPointer<StoreSetupController> _owner;
    bool* _flag;
};

// Draws at twice the logical size to keep the edge sharp on dense screens. With side 32 the pixmap
// has 64 by 64 pixels, but the device pixel ratio of 2 lets the painter work in 32 units, which is
// why the circle and the text use side and not side * 2. The ratio has to be set before the
// painter opens.
QLabel* logoMark(int side) {
    QPixmap pixmap(side * 2, side * 2);
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(0xFF14B8A6));
    painter.drawEllipse(0, 0, side, side);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setPixelSize(side / 2);
    font.setBold(true);
    painter.setFont(font);
    painter.drawText(QRect(0, 0, side, side), Qt::AlignCenter, QStringLiteral("L"));
    painter.end();
    auto* label = new QLabel;
    label->setObjectName(QStringLiteral("setupLogo"));
    label->setPixmap(pixmap);
    label->setAccessibleName(QStringLiteral("Lumbrisk logo"));
    label->setFixedSize(side, side);
    return label;
}

QPushButton* linkButton(const QString& objectName, const QString& text) {
    auto* button = new QPushButton(text);
    button->setObjectName(objectName);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral(
        "QPushButton { border: none; padding: 0px 2px; color: #14B8A6; text-decoration: "
        "underline; background: transparent; } QPushButton:disabled { color: #6B7A80; }"));
    return button;
}

struct PresetEntry {
    const char* id;
    const char* text;
};

// The ids become the combo box's item data and the controller's businessPreset, and the icon and
// description functions look them up, so an id changed here has to change there too. Those
// functions also know ids that are not offered here, such as liquor, which this list covers with
// the restaurant entry.
constexpr PresetEntry kPresetEntries[] = {
    {"general", "General / Retail / Clothing"},
    {"restaurant", "Restaurant / Caf\u00e9 / Bar / Liquor"},
    {"kirana", "Grocery / Kirana / Dairy"},
    {"wholesale", "Wholesale / Distribution"},
    {"services", "Services / Repair"},
};

}  // namespace

std::shared_ptr<StoreSetupActions> productionSetupActions(AppContext& app) {
    return std::make_shared<ProductionSetupActions>(app);
}

// The actions object must not be null, because an event is sent through it right here. A tracker
// that throws is ignored, so a statistics failure cannot stop the page from opening.
StoreSetupController::StoreSetupController(std::shared_ptr<StoreSetupActions> actions,
                                           std::function<void()> onComplete,
                                           std::optional<std::string> linkedStoreId,
                                           QObject* parent)
    : QObject(parent),
      _actions(std::move(actions)),
      _onComplete(std::move(onComplete)),
      _linkedStoreId(std::move(linkedStoreId)) {
    setObjectName(QStringLiteral("storeSetupController"));
    try {
        _actions->track("store_setup_viewed", "startup_gate", std::nullopt);
    } catch (...) {
    }
}

// Changes the flag alone; _sync then applies it to the field. The three password fields have
// separate flags, so revealing one leaves the others as they were.
void StoreSetupController::toggleNewPasswordHidden() {
    _hideNewPassword = !_hideNewPassword;
    emit changed();
}

void StoreSetupController::toggleConfirmPasswordHidden() {
    _hideConfirmPassword = !_hideConfirmPassword;
    emit changed();
}

void StoreSetupController::toggleLoginPasswordHidden() {
    _hideLoginPassword = !_hideLoginPassword;
    emit changed();
}

// An empty id is ignored and the previous choice stays. Otherwise the signal makes _sync renew the
// icon, the helper text and, where it differs, the combo box selection.
void StoreSetupController::setBusinessPreset(const std::string& preset) {
    if (preset.empty()) {
        return;
    }
    businessPreset = preset;
    emit changed();
}

void StoreSetupController::_setNewStoreError(const QString& text) {
    _newStoreError = text;
    emit changed();
}

void StoreSetupController::_setLoginError(const QString& text) {
    _loginError = text;
    emit changed();
}

// _busy drives what the page shows, while _submitting blocks repeated calls. The second is raised
// earlier, at the start of a request, so the fields stay usable during the input checks and the
// network test and are locked for the service call.
void StoreSetupController::_setBusy(bool busy) {
    _busy = busy;
    emit changed();
}

// Tracker exceptions end here. Otherwise they would reach the catch block of _submitNewStore,
// which replaces a specific error with the general one.
void StoreSetupController::_trackRegistrationFailure(const std::string& status) {
    try {
        _actions->track("store_registration_failed", "new_store", status);
    } catch (...) {
    }
}

// A test of the shape, not a full address check: there must be exactly one @, it must not come
// first, and the domain needs an inner dot.
bool StoreSetupController::_isValidEmail(std::string_view email) {
    const std::size_t at = email.find('@');
    if (at == std::string_view::npos || at == 0 ||
        email.find('@', at + 1) != std::string_view::npos) {
        return false;
    }
    // After the "@": a dot with at least one character on each side.
    const std::string_view domain = email.substr(at + 1);
    for (std::size_t i = 1; i + 1 < domain.size(); ++i) {
        if (domain[i] == '.') {
            return true;
        }
    }
    return false;
}

// The input checks come before the first await, so a malformed email or an empty password is
// reported at once and without using the network.
QCoro::Task<void> StoreSetupController::_submitLogin() {
    if (_submitting) {
        co_return;
    }
    const QPointer<StoreSetupController> self(this);
    // Declared outside the try, so it covers the catch block too and the flag drops only when the
    // coroutine ends.
    const SubmissionGuard running(self, _submitting);
    // The controller and its own reference may be destroyed during an await; this copy keeps the
    // actions object alive for the pending call.
    const std::shared_ptr<StoreSetupActions> actions = _actions;
    try {
        _setLoginError(QString());
        const std::string email = trimmedUtf8(loginEmail);
        // Taken as typed, because a space at either end can belong to a password. The email goes
        // through trimmedUtf8 instead.
        const std::string password = utf8(loginPassword);
        if (!_isValidEmail(email)) {
            _setLoginError(kInvalidEmail);
            co_return;
        }
        if (password.empty()) {
            _setLoginError(QStringLiteral("Password cannot be empty."));
            co_return;
        }
        const bool online = co_await actions->hasInternet();
        // After an await no member may be touched until self has been tested. The locals email,
        // password and actions are in the coroutine frame and stay valid.
        if (!self) {
            co_return;
        }
        if (!online) {
            _setLoginError(kOffline);
            co_return;
        }
        _setBusy(true);
        // The linked store id is passed by value and stays in the controller, so another attempt
        // sends it again.
        const StoreSetupResult result =
            co_await actions->loginStore(email, _linkedStoreId, password);
        if (!self) {
            co_return;
        }
        _setBusy(false);
        if (result.ok) {
            // The page is already unlocked at this point. The callback may replace the page, so no
            // member is used after it.
            if (_onComplete) {
                _onComplete();
            }
        } else {
            _setLoginError(result.error ? qtext(*result.error)
                                        : QStringLiteral("Unable to log in."));
        }
    } catch (...) {
        // Also reached when the failure came before busy was raised. Clearing it again then costs
        // one extra signal and lets both cases share this exit.
        if (self) {
            _setBusy(false);
            _setLoginError(QStringLiteral("Unable to log in."));
        }
    }
}

// Works from the email on the login tab and reports errors into the same line as a login. The
// password field is not read, so it may be empty.
QCoro::Task<void> StoreSetupController::_forgotPassword() {
    if (_submitting) {
        co_return;
    }
    const QPointer<StoreSetupController> self(this);
    const SubmissionGuard running(self, _submitting);
    const std::shared_ptr<StoreSetupActions> actions = _actions;
    try {
        _setLoginError(QString());
        const std::string email = trimmedUtf8(loginEmail);
        if (!_isValidEmail(email)) {
            _setLoginError(kInvalidEmail);
            co_return;
        }
        const bool online = co_await actions->hasInternet();
        if (!self) {
            co_return;
        }
        if (!online) {
            _setLoginError(kOffline);
            co_return;
        }
        _setBusy(true);
        const std::optional<std::string> failure = co_await actions->sendPasswordReset(email);
        if (!self) {
            co_return;
        }
        _setBusy(false);
        // A value means failure here, the reverse of a success flag: no value, or an empty text,
        // counts as sent.
        if (failure && !failure->empty()) {
            _setLoginError(qtext(*failure));
        } else {
            emit message(QStringLiteral(
                "Password reset email sent. If you do not see it, check your spam/junk folder or "
                "add our email to your contacts."));
        }
    } catch (...) {
        if (self) {
            _setBusy(false);
            _setLoginError(QStringLiteral("Unable to send reset email."));
        }
    }
}

// The checks follow the form from the store name to the agreement, and the first failure wins:
// with a malformed email and a three-letter password, only invalid_email is shown and tracked.
QCoro::Task<void> StoreSetupController::_submitNewStore() {
    if (_submitting) {
        co_return;
    }
    const QPointer<StoreSetupController> self(this);
    const SubmissionGuard running(self, _submitting);
    const std::shared_ptr<StoreSetupActions> actions = _actions;
    try {
        _setNewStoreError(QString());
        const std::string name = trimmedUtf8(storeName);
        const std::string email = trimmedUtf8(newEmail);
        const std::string password = utf8(newPassword);
        const std::string confirmation = utf8(confirmPassword);
        // Pairs the text for the user with the status for tracking. It captures this, so it may
        // run only while the controller exists; the offline refusal below therefore comes after
        // the self test.
        const auto refuse = [this](const QString& text, const std::string& status) {
            _setNewStoreError(text);
            _trackRegistrationFailure(status);
        };
        if (!StoreService::isValidStoreName(name)) {
            refuse(QStringLiteral("Use English letters/numbers only (min 3 chars)."),
                   "invalid_store_name");
            co_return;
        }
        if (!_isValidEmail(email)) {
            refuse(kInvalidEmail, "invalid_email");
            co_return;
        }
        // Six characters of any kind, spaces included, are enough.
        if (newPassword.toStdU32String().size() < 6) {
            // The count is in code points, not in the UTF-16 units of QString::size. Four letters
            // and one emoji from outside the basic plane make five and are refused, although size
            // would say six.
            refuse(QStringLiteral("Password must be at least 6 characters."), "weak_password");
            co_return;
        }
        if (confirmation != password) {
            refuse(QStringLiteral("Passwords do not match."), "password_mismatch");
            co_return;
        }
        if (!agreed) {
            refuse(QStringLiteral("Please accept the Terms & Conditions and Privacy Policy."),
                   "policies_not_accepted");
            co_return;
        }
        const bool online = co_await actions->hasInternet();
        if (!self) {
            co_return;
        }
        if (!online) {
            refuse(kOffline, "offline");
            co_return;
        }
        // Sent once the input has passed and the network test has succeeded, so an attempt refused
        // earlier is tracked as failed but not as started.
        actions->track("store_registration_started", "new_store", std::nullopt);
        _setBusy(true);
        // Region and category are kept apart in the controller and joined in this local copy,
        // which leaves regionalProfile as the region fields last set it.
        StoreRegionalProfile profile = regionalProfile;
        profile.businessPreset = businessPreset;
        const StoreSetupResult result =
            co_await actions->createStore(email, password, std::move(profile), name);
        if (!self) {
            co_return;
        }
        _setBusy(false);
        if (result.ok) {
            if (_onComplete) {
                _onComplete();
            }
            // Leaves at once, because the callback may have closed the page and the lines below
            // use members.
            co_return;
        }
        _trackRegistrationFailure("account_or_store_creation_failed");
        _setNewStoreError(result.error ? qtext(*result.error)
                                       : QStringLiteral("Unable to create store."));
    } catch (...) {
        if (self) {
            _setBusy(false);
            _setNewStoreError(QStringLiteral("Unable to create store."));
        }
    }
}

// The id general has no branch of its own. It falls through to the last text, as an unknown id
// does, so the helper text is never left without a description.
QString StoreSetupController::_businessProfileDescription(std::string_view presetId) {
    if (presetId == "restaurant") {
        return QStringLiteral("Table sections, KOT, token, counter stock and purchase workflow.");
    }
    if (presetId == "liquor") {
        return QStringLiteral("Bottle, peg and loose ml stock deduction with billing and reports.");
    }
    if (presetId == "kirana") {
        return QStringLiteral("Weight and liquid stock with kg, gram and ml product setup.");
    }
    if (presetId == "clothing") {
        return QStringLiteral("Piece-based stock, clean product fields and fast billing.");
    }
    if (presetId == "hardware") {
        return QStringLiteral("Retail and bulk billing with stock and supplier ledger.");
    }
    if (presetId == "pharmacy") {
        return QStringLiteral("Barcode billing, stock alerts and customer credit.");
    }
    if (presetId == "wholesale") {
        return QStringLiteral("Bulk sales, credit ledger, purchases and reports.");
    }
    if (presetId == "services") {
        return QStringLiteral("Simple billing, collections, expenses and reports.");
    }
    return QStringLiteral(
        "For general, clothing, hardware and pharmacy shops: products, stock, credit and "
        "reports.");
}

// The id doubles as the glyph name, so a match returns the id itself: kirana gives kirana, while
// general is not in the list and gives store.
QString StoreSetupController::_businessProfileIcon(std::string_view presetId) {
    // Drawn by glyphIcon: fork and knife, cocktail glass, shopping cart,
    // clothes hanger, tools, medicine, warehouse, wrench; a storefront else.
    for (const char* id : {"restaurant", "liquor", "kirana", "clothing", "hardware", "pharmacy",
                           "wholesale", "services"}) {
        if (presetId == id) {
            return QString::fromLatin1(id);
        }
    }
    return QStringLiteral("store");
}

// The initialiser copies actions before the body moves the parameter into the controller; the view
// needs its own copy to open the legal pages. The controller has to exist before the tabs are
// built, because their connections name it as receiver.
StoreSetupView::StoreSetupView(std::function<void()> onComplete, int initialTab,
                               std::optional<std::string> linkedStoreId,
                               std::shared_ptr<StoreSetupActions> actions, QWidget* parent)
    : QWidget(parent), _actions(actions) {
    setObjectName(QStringLiteral("storeSetupView"));
    _controller = new StoreSetupController(std::move(actions), std::move(onComplete),
                                           std::move(linkedStoreId), this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* topBar = new QWidget;
    topBar->setObjectName(QStringLiteral("appBar"));
    auto* topLayout = new QVBoxLayout(topBar);
    topLayout->setContentsMargins(16, 10, 16, 10);
    auto* brandRow = new QHBoxLayout;
    brandRow->addStretch();
    brandRow->addWidget(logoMark(32));
    auto* word = new QLabel(QStringLiteral("Lumbrisk"));
    word->setObjectName(QStringLiteral("setupWordmark"));
    word->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: 900;"));
    brandRow->addWidget(word);
    brandRow->addStretch();
    topLayout->addLayout(brandRow);

    auto* tabRow = new QHBoxLayout;
    tabRow->addStretch();
    const QString tabStyle = QStringLiteral(
        "QPushButton { border: none; border-radius: 10px; padding: 8px 18px; background: "
        "transparent; } QPushButton:checked { background: #14B8A6; color: white; }");
    _newStoreTabButton =
        new QPushButton(glyphIcon(QStringLiteral("store")), QStringLiteral("New Store"));
    _newStoreTabButton->setObjectName(QStringLiteral("newStoreTab"));
    _loginTabButton = new QPushButton(glyphIcon(QStringLiteral("\u21E5")), QStringLiteral("Login"));
    _loginTabButton->setObjectName(QStringLiteral("loginTab"));
    for (QPushButton* tab : {_newStoreTabButton, _loginTabButton}) {
        tab->setCheckable(true);
        // Checkable buttons would otherwise switch off when clicked again. In an exclusive set, a
        // click on the open tab leaves it checked.
        tab->setAutoExclusive(true);
        tab->setStyleSheet(tabStyle);
        tabRow->addWidget(tab);
    }
    tabRow->addStretch();
    topLayout->addLayout(tabRow);
    layout->addWidget(topBar);

    _tabs = new QStackedWidget;
    _tabs->setObjectName(QStringLiteral("storeSetupTabs"));
    // The order of these two calls fixes the indexes that setCurrentTab uses: 0 for New Store and
    // 1 for Login.
    _tabs->addWidget(_buildSetupShell(_buildNewStoreTab(), QStringLiteral("newStorePage")));
    _tabs->addWidget(_buildSetupShell(_buildLoginTab(), QStringLiteral("loginPage")));
    layout->addWidget(_tabs, 1);

    connect(_newStoreTabButton, &QPushButton::clicked, this, [this] { setCurrentTab(0); });
    connect(_loginTabButton, &QPushButton::clicked, this, [this] { setCurrentTab(1); });
    connect(_controller, &StoreSetupController::changed, this, &StoreSetupView::_sync);
    connect(_controller, &StoreSetupController::message, this,
            [this](const QString& text) { showSnackBar(this, text, 4000); });

    // A starting value other than 1 opens New Store, so 2 or -1 does not reach the stack. The two
    // calls after this one use widgets from both tabs and have to stay behind the building steps.
    setCurrentTab(initialTab == 1 ? 1 : 0);
    _sync();
    _applyWidth();
}

int StoreSetupView::currentTab() const {
    return _tabs->currentIndex();
}

// Sets the page and the buttons together, so a switch made from code marks the right tab as well
// as a click does. The index has to be 0 or 1.
void StoreSetupView::setCurrentTab(int index) {
    _tabs->setCurrentIndex(index);
    _newStoreTabButton->setChecked(index == 0);
    _loginTabButton->setChecked(index == 1);
}

// Wraps a form in a scrollable page that takes over the form. Both brand panels are built for the
// page, one above the form and one beside it, and _applyWidth shows one and hides the other. A
// widget has a single parent, so the two tabs cannot share their panels.
QWidget* StoreSetupView::_buildSetupShell(QWidget* form, const QString& name) {
    auto* row = new QWidget;
    row->setObjectName(name + QStringLiteral("Content"));
    row->setMaximumWidth(kContentMaxWidth);
    auto* rowLayout = new QVBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    auto* compact = _buildBrandPanel(false);
    _compactBrands.push_back(compact);
    rowLayout->addWidget(compact);
    auto* wideRow = new QHBoxLayout;
    wideRow->setSpacing(20);
    auto* wide = _buildBrandPanel(true);
    _wideBrands.push_back(wide);
    wideRow->addWidget(wide);
    wideRow->addWidget(form, 1);
    rowLayout->addLayout(wideRow);
    rowLayout->addStretch(1);

    auto* inner = new QWidget;
    auto* innerLayout = new QHBoxLayout(inner);
    innerLayout->setContentsMargins(20, 20, 20, 28);
    // Centred at most 1120 wide; the row keeps its full height.
    innerLayout->addStretch(1);
    // The factor of 1000 against 1 gives the row nearly the whole width until it reaches its
    // maximum; the spacers then share the rest. In a view 1600 wide, 1560 remain inside the
    // margins, the row takes 1120 and about 220 are left on each side.
    innerLayout->addWidget(row, 1000);
    innerLayout->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(name);
    // The content follows the width of the viewport. As the horizontal bar is switched off,
    // content of a fixed greater width could not be scrolled into view.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(inner);
    return scroll;
}

// The wide panel has a fixed width and a note that the stretch pushes to its foot. The compact
// panel has no note and no fixed width, so it can follow the row it stands in.
QWidget* StoreSetupView::_buildBrandPanel(bool wide) {
    auto* panel = new QFrame;
    panel->setObjectName(wide ? QStringLiteral("brandPanel") : QStringLiteral("compactBrandPanel"));
    panel->setStyleSheet(QStringLiteral(
        "QFrame#brandPanel, QFrame#compactBrandPanel { background: qlineargradient(x1:0, y1:0, "
        "x2:1, y2:1, stop:0 #0F766E, stop:1 #17110A); border-radius: 14px; }"
        "QFrame#brandPanel QLabel, QFrame#compactBrandPanel QLabel { color: white; background: "
        "transparent; }"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(logoMark(wide ? 64 : 40));
    auto* headline = new QLabel(QStringLiteral("Your business, ready for faster days."));
    headline->setObjectName(QStringLiteral("brandHeadline"));
    headline->setWordWrap(true);
    headline->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: 800;"));
    auto* text = new QLabel(QStringLiteral(
        "Choose the profile closest to your counter and create a focused Lumbrisk workspace for "
        "daily operations."));
    text->setObjectName(QStringLiteral("brandText"));
    text->setWordWrap(true);
    layout->addWidget(headline);
    layout->addWidget(text);
    if (wide) {
        panel->setFixedWidth(kBrandPanelWidth);
        layout->addStretch(1);
        auto* note = new QHBoxLayout;
        auto* shield = new QLabel;
        shield->setPixmap(glyphIcon(QStringLiteral("shield"), Qt::white, 20).pixmap(20, 20));
        auto* noteText =
            new QLabel(QStringLiteral("One owner account keeps this store workspace protected."));
        noteText->setObjectName(QStringLiteral("brandNote"));
        noteText->setWordWrap(true);
        note->addWidget(shield);
        note->addWidget(noteText, 1);
        layout->addLayout(note);
    }
    return panel;
}

QWidget* StoreSetupView::_buildFormHeading(const QString& glyph, const QString& title,
                                           const QString& explanation) {
    auto* heading = new QWidget;
    auto* layout = new QHBoxLayout(heading);
    layout->setContentsMargins(0, 0, 0, 8);
    auto* icon = new QLabel;
    icon->setPixmap(glyphIcon(glyph, QColor::fromRgba(0xFF14B8A6), 24).pixmap(24, 24));
    icon->setFixedSize(44, 44);
    icon->setAlignment(Qt::AlignCenter);
    // Qt reads eight digits with alpha first: 33 is 51 of 255, so the tile is the icon's colour at
    // one fifth strength.
    icon->setStyleSheet(QStringLiteral("background: #3314B8A6; border-radius: 10px;"));
    auto* texts = new QVBoxLayout;
    auto* titleLabel = new QLabel(title);
    titleLabel->setObjectName(QStringLiteral("formTitle"));
    titleLabel->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 800;"));
    auto* explanationLabel = new QLabel(explanation);
    explanationLabel->setObjectName(QStringLiteral("formExplanation"));
    texts->addWidget(titleLabel);
    texts->addWidget(explanationLabel);
    layout->addWidget(icon);
    layout->addLayout(texts, 1);
    return heading;
}

QPushButton* StoreSetupView::_buildPrimaryButton(const QString& objectName, const QString& label) {
    auto* button = new QPushButton(label);
    button->setObjectName(objectName);
    button->setFixedHeight(50);
    button->setIcon(glyphIcon(QStringLiteral("\u2192"), Qt::white));
    button->setStyleSheet(QStringLiteral(
        "QPushButton { background: #14B8A6; color: white; border: none; border-radius: 8px; "
        "font-weight: bold; } QPushButton:disabled { background: #5A8F89; color: #E0E0E0; }"));
    return button;
}

// Makes the error line inside a hidden box and hands the line back through the second argument.
// The box is not stored anywhere: _sync reaches it as the line's parent widget, so the line has to
// stay a direct child of the box.
QWidget* StoreSetupView::_buildErrorMessage(const QString& objectName, ErrorLine** line) {
    auto* box = new QFrame;
    box->setObjectName(objectName + QStringLiteral("Box"));
    box->setStyleSheet(
        QStringLiteral("QFrame { background: #33D8452F; border-radius: 8px; }"
                       "QLabel { background: transparent; color: #D8452F; }"));
    auto* layout = new QHBoxLayout(box);
    auto* icon = new QLabel(QStringLiteral("\u26A0"));
    *line = new ErrorLine(objectName);
    layout->addWidget(icon, 0, Qt::AlignTop);
    layout->addWidget(*line, 1);
    box->hide();
    return box;
}

QWidget* StoreSetupView::_buildBusinessProfileSelector() {
    auto* selector = new QWidget;
    auto* layout = new QVBoxLayout(selector);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* label = new QLabel(QStringLiteral("Business category"));
    label->setObjectName(QStringLiteral("businessCategoryLabel"));
    label->setStyleSheet(QStringLiteral("font-size: 12px;"));
    auto* row = new QHBoxLayout;
    _presetIcon = new QLabel;
    _presetIcon->setObjectName(QStringLiteral("businessCategoryIcon"));
    _preset = new QComboBox;
    _preset->setObjectName(QStringLiteral("businessCategory"));
    _preset->setAccessibleName(label->text());
    for (const PresetEntry& entry : kPresetEntries) {
        _preset->addItem(glyphIcon(StoreSetupController::_businessProfileIcon(entry.id)),
                         QString::fromUtf8(entry.text), QString::fromLatin1(entry.id));
    }
    label->setBuddy(_preset);
    row->addWidget(_presetIcon);
    row->addWidget(_preset, 1);
    _presetHelper = new QLabel;
    _presetHelper->setObjectName(QStringLiteral("businessCategoryHelper"));
    _presetHelper->setWordWrap(true);
    _presetHelper->setStyleSheet(QStringLiteral("font-size: 11px;"));
    layout->addWidget(label);
    layout->addLayout(row);
    layout->addWidget(_presetHelper);
    // Connected after the items have been added. The first addItem selects index 0 and signals it,
    // which would otherwise overwrite the controller's preset with general.
    connect(_preset, &QComboBox::currentIndexChanged, this, [this](int index) {
        // An index of -1 means that nothing is selected, and there is no id to pass on.
        if (index >= 0) {
            _controller->setBusinessPreset(_preset->itemData(index).toString().toStdString());
        }
    });
    _disabledWhileBusy.push_back(_preset);
    return selector;
}

// Serves both tabs: with the agreement it adds the check box and the words around the links,
// without it just the centred links. The prefix keeps the object names of the two rows apart.
// _agreement is set only by the call that asks for it.
QWidget* StoreSetupView::_buildLegalLinks(const QString& prefix, bool withAgreement) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    if (withAgreement) {
        _agreement = new QCheckBox;
        _agreement->setObjectName(QStringLiteral("agreementCheck"));
        _agreement->setAccessibleName(
            QStringLiteral("I agree to the Terms & Conditions and Privacy Policy"));
        layout->addWidget(_agreement);
        layout->addWidget(new QLabel(QStringLiteral("I agree to the")));
        connect(_agreement, &QCheckBox::stateChanged, this, [this](int state) {
            // A partly ticked box counts as not agreed.
            _controller->agreed = state == Qt::Checked;
        });
        _disabledWhileBusy.push_back(_agreement);
    } else {
        layout->addStretch();
    }
    // "&&" shows one ampersand on a button.
    auto* terms =
        linkButton(prefix + QStringLiteral("TermsLink"), QStringLiteral("Terms && Conditions"));
    auto* privacy =
        linkButton(prefix + QStringLiteral("PrivacyLink"), QStringLiteral("Privacy Policy"));
    layout->addWidget(terms);
    if (withAgreement) {
        layout->addWidget(new QLabel(QStringLiteral("and")));
    }
    layout->addWidget(privacy);
    layout->addStretch();
    // The flag picks the document: false opens the terms, true the privacy policy.
    connect(terms, &QPushButton::clicked, this, [this] { _actions->openLegal(this, false); });
    connect(privacy, &QPushButton::clicked, this, [this] { _actions->openLegal(this, true); });
    _disabledWhileBusy.push_back(terms);
    _disabledWhileBusy.push_back(privacy);
    return row;
}

// Edits go straight into the controller's public fields without a changed signal, so typing does
// not run _sync. The values are read when the form is submitted.
QWidget* StoreSetupView::_buildNewStoreTab() {
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("newStoreForm"));
    card->setStyleSheet(QStringLiteral("QFrame#newStoreForm { border-radius: 12px; }"));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    layout->addWidget(_buildFormHeading(QStringLiteral("store"),
                                        QStringLiteral("Create your store workspace"),
                                        QStringLiteral("Set the business profile and secure the "
                                                       "owner account.")));

    _storeName =
        new FormField(QStringLiteral("storeNameField"), QStringLiteral("Store name (English only)"),
                      QStringLiteral("store"));
    _storeName->setHelper(QStringLiteral(
        "This name is permanent. If it is unavailable, choose another unique name."));
    layout->addWidget(_storeName);
    layout->addWidget(_buildBusinessProfileSelector());

    _regionFields = new StoreRegionFields([this](const StoreRegionalProfile& profile) {
        // Kept without a redraw; it is read when the store is registered.
        _controller->regionalProfile = profile;
    });
    layout->addWidget(_regionFields);

    _newEmail = new FormField(QStringLiteral("newStoreEmailField"),
                              QStringLiteral("Login email (required)"), QStringLiteral("@"));
    _newEmail->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    _newPassword = new FormField(QStringLiteral("newPasswordField"), QStringLiteral("Password"),
                                 QStringLiteral("lock"));
    _confirmPassword =
        new FormField(QStringLiteral("confirmPasswordField"), QStringLiteral("Confirm password"),
                      QStringLiteral("shieldCheck"));
    layout->addWidget(_newEmail);
    layout->addWidget(_newPassword);
    layout->addWidget(_confirmPassword);
    layout->addWidget(_buildErrorMessage(QStringLiteral("newStoreError"), &_newStoreError));
    layout->addWidget(_buildLegalLinks(QStringLiteral("newStore"), true));
    _createStore =
        _buildPrimaryButton(QStringLiteral("createStoreButton"), QStringLiteral("Create Store"));
    layout->addWidget(_createStore);

    // The toggle just asks the controller to flip its flag. The field itself changes when _sync
    // runs, so the controller remains the one place that knows what is hidden.
    connect(_newPassword->addPasswordToggle(), &QAction::triggered, _controller,
            &StoreSetupController::toggleNewPasswordHidden);
    connect(_confirmPassword->addPasswordToggle(), &QAction::triggered, _controller,
            &StoreSetupController::toggleConfirmPasswordHidden);
    connect(_storeName->edit(), &QLineEdit::textChanged, this,
            [this](const QString& text) { _controller->storeName = text; });
    connect(_newEmail->edit(), &QLineEdit::textChanged, this,
            [this](const QString& text) { _controller->newEmail = text; });
    connect(_newPassword->edit(), &QLineEdit::textChanged, this,
            [this](const QString& text) { _controller->newPassword = text; });
    connect(_confirmPassword->edit(), &QLineEdit::textChanged, this,
            [this](const QString& text) { _controller->confirmPassword = text; });
    // Enter leads through the form: name to category, email to password, password to confirmation,
    // and there it submits. _preset is the receiver here, so _buildBusinessProfileSelector has to
    // run before this line.
    connect(_storeName->edit(), &QLineEdit::returnPressed, _preset,
            [this] { _preset->setFocus(); });
    connect(_newEmail->edit(), &QLineEdit::returnPressed, this,
            [this] { _newPassword->edit()->setFocus(); });
    connect(_newPassword->edit(), &QLineEdit::returnPressed, this,
            [this] { _confirmPassword->edit()->setFocus(); });
    connect(_confirmPassword->edit(), &QLineEdit::returnPressed, this, [this] {
        if (!_controller->busy()) {
            _controller->_submitNewStore();
        }
    });
    connect(_createStore, &QPushButton::clicked, this, [this] { _controller->_submitNewStore(); });
    // The submit button is not in the list because _sync handles it through setBusyButton. The
    // category box, the check box and the links were added by their own builders.
    for (QWidget* w : std::initializer_list<QWidget*>{_storeName, _regionFields, _newEmail,
                                                      _newPassword, _confirmPassword}) {
        _disabledWhileBusy.push_back(w);
    }
    return card;
}

// The reset link stands on this tab because it uses the email typed here. It joins the list of
// widgets locked during a request, next to the two fields.
QWidget* StoreSetupView::_buildLoginTab() {
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("loginForm"));
    auto* layout = new QVBoxLayout(card);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(12);
    layout->addWidget(_buildFormHeading(
        QStringLiteral("lockOpen"), QStringLiteral("Continue with an existing store"),
        QStringLiteral("Sign in with the owner account linked to this workspace.")));
    _loginEmail = new FormField(QStringLiteral("login-email"), QStringLiteral("Owner email"),
                                QStringLiteral("@"));
    _loginEmail->edit()->setInputMethodHints(Qt::ImhEmailCharactersOnly);
    _loginPassword = new FormField(QStringLiteral("login-password"), QStringLiteral("Password"),
                                   QStringLiteral("lock"));
    layout->addWidget(_loginEmail);
    layout->addWidget(_loginPassword);
    auto* forgot =
        linkButton(QStringLiteral("forgotPasswordButton"), QStringLiteral("Forgot password?"));
    layout->addWidget(forgot, 0, Qt::AlignRight);
    layout->addWidget(_buildErrorMessage(QStringLiteral("loginError"), &_loginError));
    layout->addWidget(_buildLegalLinks(QStringLiteral("login"), false));
    _loginSubmit =
        _buildPrimaryButton(QStringLiteral("login-submit"), QStringLiteral("Login to Store"));
    layout->addWidget(_loginSubmit);
    layout->addStretch(1);

    connect(_loginPassword->addPasswordToggle(), &QAction::triggered, _controller,
            &StoreSetupController::toggleLoginPasswordHidden);
    connect(_loginEmail->edit(), &QLineEdit::textChanged, this,
            [this](const QString& text) { _controller->loginEmail = text; });
    connect(_loginPassword->edit(), &QLineEdit::textChanged, this,
            [this](const QString& text) { _controller->loginPassword = text; });
    connect(_loginEmail->edit(), &QLineEdit::returnPressed, this,
            [this] { _loginPassword->edit()->setFocus(); });
    connect(_loginPassword->edit(), &QLineEdit::returnPressed, this, [this] {
        if (!_controller->busy()) {
            _controller->_submitLogin();
        }
    });
    connect(forgot, &QPushButton::clicked, this, [this] { _controller->_forgotPassword(); });
    connect(_loginSubmit, &QPushButton::clicked, this, [this] { _controller->_submitLogin(); });
    _disabledWhileBusy.push_back(_loginEmail);
    _disabledWhileBusy.push_back(_loginPassword);
    _disabledWhileBusy.push_back(forgot);
    return card;
}

// Copies the controller's state to both tabs, the hidden one included, so switching tabs needs no
// refresh. It uses pointers set by both tab builders and must not run before they have finished.
void StoreSetupView::_sync() {
    const StoreSetupController& c = *_controller;
    _newStoreError->showError(c.newStoreError());
    // The coloured box around the line has to follow the text, or an empty box would stay on the
    // page once the error is cleared.
    _newStoreError->parentWidget()->setVisible(!c.newStoreError().isEmpty());
    _loginError->showError(c.loginError());
    _loginError->parentWidget()->setVisible(!c.loginError().isEmpty());
    _newPassword->setPasswordHidden(c.hideNewPassword());
    _confirmPassword->setPasswordHidden(c.hideConfirmPassword());
    _loginPassword->setPasswordHidden(c.hideLoginPassword());
    for (QWidget* w : _disabledWhileBusy) {
        w->setEnabled(!c.busy());
    }
    // Both buttons follow the one busy flag, so a running login also puts Create Store into its
    // busy state.
    setBusyButton(_createStore, c.busy(), QStringLiteral("Create Store"));
    setBusyButton(_loginSubmit, c.busy(), QStringLiteral("Login to Store"));

    const QString preset = QString::fromStdString(c.businessPreset);
    const int index = _preset->findData(preset);
    // findData gives -1 for a preset that the box does not offer, such as liquor. The selection
    // then stays as it is, while the icon and the helper text below still follow the preset. The
    // second test skips the case where the user's own choice led to this call.
    if (index >= 0 && index != _preset->currentIndex()) {
        // Without the blocker the new index would go through setBusinessPreset and start another
        // _sync inside this one.
        const QSignalBlocker block(_preset);
        _preset->setCurrentIndex(index);
    }
    _presetIcon->setPixmap(
        glyphIcon(StoreSetupController::_businessProfileIcon(c.businessPreset), QColor(), 22)
            .pixmap(22, 22));
    _presetHelper->setText(
        QStringLiteral("Choose your business category, not a separate profile for each "
                       "activity. One store profile can cover multiple business types.\n") +
        StoreSetupController::_businessProfileDescription(c.businessPreset));
}

void StoreSetupView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _applyWidth();
}

void StoreSetupView::_applyWidth() {
    // The space the content gets inside the page's padding.
    const int available = width() - 40;
    // The 40 taken off above is the 20 on the left and the 20 on the right set in
    // _buildSetupShell, so the two must change together. A view 960 wide leaves 920 and gets the
    // wide panels; 959 leaves 919 and gets the compact ones.
    _wide = available >= kWideBreakpoint;
    for (QWidget* w : _wideBrands) {
        w->setVisible(_wide);
    }
    for (QWidget* w : _compactBrands) {
        w->setVisible(!_wide);
    }
}

// A plain holder for the view. Its arguments come in a different order from those of
// StoreSetupView, which takes the actions last. The view is created without a parent and becomes
// this screen's child when the layout takes it.
StoreSetupScreen::StoreSetupScreen(std::shared_ptr<StoreSetupActions> actions,
                                   std::function<void()> onComplete, int initialTab,
                                   std::optional<std::string> linkedStoreId, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("storeSetupScreen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    _view = new StoreSetupView(std::move(onComplete), initialTab, std::move(linkedStoreId),
                               std::move(actions));
    layout->addWidget(_view);
}

}  // namespace lumbrisk
