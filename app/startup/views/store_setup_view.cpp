/*
 * Builds the two-page setup view in code and ties it to a StoreSetupController, which holds the
 * form values, the busy flag and the errors. Text changes go straight into the controller's
 * members, and Enter or a button starts one of its tasks. Results come back through its signals:
 * changed runs _sync, which redraws both pages from the controller, focusRequested moves the focus
 * and message shows a snack bar. The controller has to exist before the pages are built, and both
 * pages before the first _sync, because _sync touches fields of each. Width changes only flip
 * which brand panels are visible.
 */
#include "startup/views/store_setup_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "async/detach.h"
#include "startup/views/country_currency_fields.h"
#include "ui/base/secret_qt_text.h"
#include "ui/widgets/brand_mark.h"
#include "ui/widgets/buttons.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/error_box.h"
#include "ui/widgets/form_field.h"
#include "ui/widgets/glyph_icon.h"
#include "ui/widgets/secret_field.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {
namespace {

// Compared with the view's width less 40 pixels of padding, so the wide layout starts at a view
// width of 960, not 920.
constexpr int kWideBreakpoint = 920;
constexpr int kBrandPanelWidth = 350;
constexpr int kContentMaxWidth = 1120;

// The id is what the combo box stores as item data and what the controller receives; the text is
// only shown. The text is read as UTF-8 because one entry has an accented letter, while the ids
// have to stay plain Latin-1.
struct PresetEntry {
    const char* id;
    const char* text;
};

constexpr PresetEntry kPresetEntries[] = {
    {"general", "General / Retail / Clothing"},
    {"restaurant", "Restaurant / Caf\u00e9 / Bar / Liquor"},
    {"kirana", "Grocery / Kirana / Dairy"},
    {"wholesale", "Wholesale / Distribution"},
    {"services", "Services / Repair"},
};

}  // namespace

// The member copy of actions is taken in the initialiser list, before the parameter is moved into
// the controller in the body. Both then share one object: the controller for its tasks, the view
// for the legal links.
StoreSetupView::StoreSetupView(std::function<void()> onComplete, int initialTab,
                               std::optional<std::string> linkedStoreId,
                               std::shared_ptr<StoreSetupActions> actions, QWidget* parent)
    : QWidget(parent), _actions(actions) {
    setObjectName(QStringLiteral("storeSetupView"));
    // Created before any page, since the page builders connect its slots and capture it in their
    // handlers.
    _controller = new StoreSetupController(std::move(actions), std::move(onComplete),
                                           std::move(linkedStoreId), this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Widgets are made without a parent here and in the builders; adding them to a layout, stack
    // or scroll area gives them their owner.
    auto* topBar = new QWidget;
    topBar->setObjectName(QStringLiteral("appBar"));
    auto* topLayout = new QVBoxLayout(topBar);
    topLayout->setContentsMargins(16, 10, 16, 10);
    auto* brandRow = new QHBoxLayout;
    brandRow->addStretch();
    brandRow->addWidget(makeBrandMark(QStringLiteral("setupLogo"), 32));
    auto* word = new QLabel(QStringLiteral("Lumbrisk"));
    word->setObjectName(QStringLiteral("setupWordmark"));
    setRole(word, "wordmark");
    brandRow->addWidget(word);
    brandRow->addStretch();
    topLayout->addLayout(brandRow);

    auto* tabRow = new QHBoxLayout;
    tabRow->addStretch();
    _newStoreTabButton =
        new QPushButton(glyphIcon(QStringLiteral("store")), QStringLiteral("New Store"));
    _newStoreTabButton->setObjectName(QStringLiteral("newStoreTab"));
    _loginTabButton = new QPushButton(glyphIcon(QStringLiteral("\u21E5")), QStringLiteral("Login"));
    _loginTabButton->setObjectName(QStringLiteral("loginTab"));
    // Auto-exclusive works among buttons with the same parent, so a click on one tab unchecks the
    // other and a click on the checked tab cannot leave both unchecked.
    for (QPushButton* tab : {_newStoreTabButton, _loginTabButton}) {
        tab->setCheckable(true);
        tab->setAutoExclusive(true);
        setRole(tab, "tab");
        tabRow->addWidget(tab);
    }
    tabRow->addStretch();
    topLayout->addLayout(tabRow);
    layout->addWidget(topBar);

    _tabs = new QStackedWidget;
    _tabs->setObjectName(QStringLiteral("storeSetupTabs"));
    // The order fixes the page numbers: New Store is 0 and Login is 1, and setCurrentTab,
    // currentTab and showEvent all rely on that.
    _tabs->addWidget(_buildSetupShell(_buildNewStoreTab(), QStringLiteral("newStorePage")));
    _tabs->addWidget(_buildSetupShell(_buildLoginTab(), QStringLiteral("loginPage")));
    layout->addWidget(_tabs, 1);

    connect(_newStoreTabButton, &QPushButton::clicked, this, [this] { setCurrentTab(0); });
    connect(_loginTabButton, &QPushButton::clicked, this, [this] { setCurrentTab(1); });
    // Connected only after both pages are built, because _sync uses their widgets without null
    // checks.
    connect(_controller, &StoreSetupController::changed, this, &StoreSetupView::_sync);
    connect(_controller, &StoreSetupController::focusRequested, this, &StoreSetupView::_focusInput);
    connect(_controller, &StoreSetupController::message, this,
            [this](const QString& text) { showSnackBar(this, text, 4000); });

    // Any value other than 1 opens the New Store page, so an unexpected number still gives a real
    // page.
    setCurrentTab(initialTab == 1 ? 1 : 0);
    // The first _sync fills what the builders left blank, such as the category icon and helper
    // text. _applyWidth then hides one of the two brand panels on each page, without waiting for a
    // resize event.
    _sync();
    _applyWidth();
}

int StoreSetupView::currentTab() const {
    return _tabs->currentIndex();
}

// Takes 0 or 1. The buttons are set here as well as the page, because the constructor and other
// callers switch tabs without a click that would have checked them.
void StoreSetupView::setCurrentTab(int index) {
    _tabs->setCurrentIndex(index);
    _newStoreTabButton->setChecked(index == 0);
    _loginTabButton->setChecked(index == 1);
}

// Wraps a form in a scrollable page with its own pair of brand panels. The scroll area takes the
// given name and the row inside it the name plus "Content", for example loginPage and
// loginPageContent.
QWidget* StoreSetupView::_buildSetupShell(QWidget* form, const QString& name) {
    auto* row = new QWidget;
    row->setObjectName(name + QStringLiteral("Content"));
    row->setMaximumWidth(kContentMaxWidth);
    auto* rowLayout = new QVBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    // Both panel forms are built up front, the compact one above the form and the wide one to its
    // left. A change of layout then only shows one and hides the other, so the form with its typed
    // text and focus is never rebuilt.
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
    // The large stretch gives the row nearly all the space until it reaches its maximum; only the
    // rest goes to the sides. A page 1400 wide leaves 1360 inside the margins, so the row takes
    // 1120 and about 120 remain on each side.
    innerLayout->addWidget(row, 1000);
    innerLayout->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setObjectName(name);
    // Lets the content follow the viewport's width, which is why the horizontal bar can be off; a
    // form that is too tall still scrolls vertically.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(inner);
    return scroll;
}

// Runs four times, a compact and a wide panel for each page, so the object names of the labels
// inside repeat within the view. Only the wide form has a fixed width and the shield note; the
// compact one spreads over the row.
QWidget* StoreSetupView::_buildBrandPanel(bool wide) {
    auto* panel = new QFrame;
    panel->setObjectName(wide ? QStringLiteral("brandPanel") : QStringLiteral("compactBrandPanel"));
    setRole(panel, "brandPanel");
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(makeBrandMark(QStringLiteral("setupLogo"), wide ? 64 : 40));
    auto* headline = new QLabel(QStringLiteral("Your business, ready for faster days."));
    headline->setObjectName(QStringLiteral("brandHeadline"));
    headline->setWordWrap(true);
    setRole(headline, "brandHeadline");
    auto* text = new QLabel(QStringLiteral(
        "Choose the profile closest to your counter and create a focused Lumbrisk workspace for "
        "daily operations."));
    text->setObjectName(QStringLiteral("brandText"));
    text->setWordWrap(true);
    layout->addWidget(headline);
    layout->addWidget(text);
    if (wide) {
        panel->setFixedWidth(kBrandPanelWidth);
        // Pushes the note to the bottom edge when the form beside the panel is taller than the
        // panel's text.
        layout->addStretch(1);
        auto* note = new QHBoxLayout;
        auto* shield = new QLabel;
        shield->setPixmap(
            glyphIcon(QStringLiteral("shield"), currentTheme().onBrand, 20).pixmap(20, 20));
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

// Shared by both pages. The 24-pixel glyph is centred in a 44-pixel label, which leaves room for
// the tile that the iconTile role styles around it.
QWidget* StoreSetupView::_buildFormHeading(const QString& glyph, const QString& title,
                                           const QString& explanation) {
    auto* heading = new QWidget;
    auto* layout = new QHBoxLayout(heading);
    layout->setContentsMargins(0, 0, 0, 8);
    auto* icon = new QLabel;
    icon->setPixmap(glyphIcon(glyph, currentTheme().primary, 24).pixmap(24, 24));
    icon->setFixedSize(44, 44);
    icon->setAlignment(Qt::AlignCenter);
    setRole(icon, "iconTile");
    auto* texts = new QVBoxLayout;
    auto* titleLabel = new QLabel(title);
    titleLabel->setObjectName(QStringLiteral("formTitle"));
    setRole(titleLabel, "title");
    auto* explanationLabel = new QLabel(explanation);
    explanationLabel->setObjectName(QStringLiteral("formExplanation"));
    texts->addWidget(titleLabel);
    texts->addWidget(explanationLabel);
    layout->addWidget(icon);
    layout->addLayout(texts, 1);
    return heading;
}

// Leaves the icon and the helper text empty: both depend on the controller's current preset and
// are filled by _sync, also after each later change.
QWidget* StoreSetupView::_buildBusinessProfileSelector() {
    auto* selector = new QWidget;
    auto* layout = new QVBoxLayout(selector);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    auto* label = new QLabel(QStringLiteral("Business category"));
    label->setObjectName(QStringLiteral("businessCategoryLabel"));
    setRole(label, "fieldLabel");
    auto* row = new QHBoxLayout;
    _presetIcon = new QLabel;
    _presetIcon->setObjectName(QStringLiteral("businessCategoryIcon"));
    _preset = new QComboBox;
    _preset->setObjectName(QStringLiteral("businessCategory"));
    _preset->setAccessibleName(label->text());
    // Adding the first item to an empty combo box makes it current by itself. The change handler
    // is connected only further down, so this filling does not overwrite the controller's preset
    // with "general".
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
    setRole(_presetHelper, "helper");
    layout->addWidget(label);
    layout->addLayout(row);
    layout->addWidget(_presetHelper);
    // The index is -1 when nothing is selected; that has no item data and must not reach the
    // controller as an empty preset.
    connect(_preset, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0) {
            _controller->setBusinessPreset(_preset->itemData(index).toString().toStdString());
        }
    });
    _disabledWhileBusy.push_back(_preset);
    return selector;
}

// Makes the row of legal links for either page. With the agreement it starts with the check box
// and reads as a sentence; without it, stretches on both sides centre the two links. _agreement is
// set only in the first case, so the New Store page has to be the one that asks for it.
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
        // The words are separate labels, since the links have to sit between them as buttons. The
        // check box therefore has no text of its own and gets the full sentence as its accessible
        // name.
        layout->addWidget(new QLabel(QStringLiteral("I agree to the")));
        connect(_agreement, &QCheckBox::stateChanged, this, [this](int state) {
            // A partly ticked box counts as not agreed.
            _controller->agreed = state == Qt::Checked;
        });
        _disabledWhileBusy.push_back(_agreement);
    } else {
        layout->addStretch();
    }
    // The prefix keeps the links of the two pages apart by name, as in newStoreTermsLink and
    // loginTermsLink.
    auto* terms =
        makeLinkButton(prefix + QStringLiteral("TermsLink"), QStringLiteral("Terms & Conditions"));
    auto* privacy =
        makeLinkButton(prefix + QStringLiteral("PrivacyLink"), QStringLiteral("Privacy Policy"));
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

// Each field writes its text into the controller as it changes, so submitting passes no values:
// _submitNewStore works on what the controller already holds. A new field needs the same kind of
// connection and a place in _disabledWhileBusy.
QWidget* StoreSetupView::_buildNewStoreTab() {
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("newStoreForm"));
    // The selector names this one frame, so the rounded corners do not spread to frames nested
    // inside the card.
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
    _newStoreError = new ErrorBox(QStringLiteral("newStoreError"));
    layout->addWidget(_newStoreError);
    layout->addWidget(_buildLegalLinks(QStringLiteral("newStore"), true));
    _createStore = makePrimaryButton(QStringLiteral("createStoreButton"),
                                     QStringLiteral("Create Store"), 50, true);
    layout->addWidget(_createStore);

    // The hidden flag belongs to the controller, and _sync applies it to the field. The action
    // must not change the field itself, or the next _sync would undo it.
    connect(_newPassword->addPasswordToggle(), &QAction::triggered, _controller,
            &StoreSetupController::toggleNewPasswordHidden);
    connect(_confirmPassword->addPasswordToggle(), &QAction::triggered, _controller,
            &StoreSetupController::toggleConfirmPasswordHidden);
    // Name and email are assigned directly, while both passwords go through mirrorSecret. Keep
    // that difference when adding a field that holds a secret.
    connect(_storeName->edit(), &QLineEdit::textChanged, this,
            [this](const QString& text) { _controller->storeName = text; });
    connect(_newEmail->edit(), &QLineEdit::textChanged, this,
            [this](const QString& text) { _controller->newEmail = text; });
    connect(_newPassword->edit(), &QLineEdit::textChanged, this,
            [this](const QString& text) { mirrorSecret(_controller->newPassword, text); });
    connect(_confirmPassword->edit(), &QLineEdit::textChanged, this,
            [this](const QString& text) { mirrorSecret(_controller->confirmPassword, text); });
    // Enter moves on one step at a time: store name to category, email to password, password to
    // confirmation, and there it submits. The category and the region fields have no such step
    // here, so the way from them to the email is by Tab or mouse.
    connect(_storeName->edit(), &QLineEdit::returnPressed, _preset,
            [this] { _preset->setFocus(); });
    connect(_newEmail->edit(), &QLineEdit::returnPressed, this,
            [this] { _newPassword->edit()->setFocus(); });
    connect(_newPassword->edit(), &QLineEdit::returnPressed, this,
            [this] { _confirmPassword->edit()->setFocus(); });
    // Enter does not pass through the button, so the busy state is checked here to keep a second
    // registration from starting while one is running.
    connect(_confirmPassword->edit(), &QLineEdit::returnPressed, this, [this] {
        if (!_controller->busy()) {
            detach(_controller->_submitNewStore());
        }
    });
    // A slot cannot await the task, so it is detached; its outcome reaches the view through the
    // controller's signals.
    connect(_createStore, &QPushButton::clicked, this,
            [this] { detach(_controller->_submitNewStore()); });
    // The category box, the agreement and the links were added by their own builders. The Create
    // Store button is left out on purpose, because _sync sets it through setBusyButton.
    for (QWidget* w : std::initializer_list<QWidget*>{_storeName, _regionFields, _newEmail,
                                                      _newPassword, _confirmPassword}) {
        _disabledWhileBusy.push_back(w);
    }
    return card;
}

// Follows the pattern of the New Store page, with its values kept in separate controller members,
// so text typed on one page does not show up on the other.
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
        makeLinkButton(QStringLiteral("forgotPasswordButton"), QStringLiteral("Forgot password?"));
    layout->addWidget(forgot, 0, Qt::AlignRight);
    _loginError = new ErrorBox(QStringLiteral("loginError"));
    layout->addWidget(_loginError);
    layout->addWidget(_buildLegalLinks(QStringLiteral("login"), false));
    _loginSubmit = makePrimaryButton(QStringLiteral("login-submit"),
                                     QStringLiteral("Login to Store"), 50, true);
    layout->addWidget(_loginSubmit);
    // The card shares a row with the wide brand panel and may be stretched to its height; this
    // keeps the fields together at the top.
    layout->addStretch(1);

    connect(_loginPassword->addPasswordToggle(), &QAction::triggered, _controller,
            &StoreSetupController::toggleLoginPasswordHidden);
    connect(_loginEmail->edit(), &QLineEdit::textChanged, this,
            [this](const QString& text) { _controller->loginEmail = text; });
    connect(_loginPassword->edit(), &QLineEdit::textChanged, this,
            [this](const QString& text) { mirrorSecret(_controller->loginPassword, text); });
    connect(_loginEmail->edit(), &QLineEdit::returnPressed, this,
            [this] { _loginPassword->edit()->setFocus(); });
    // The same busy check as for the confirmation field, since Enter bypasses the login button.
    connect(_loginPassword->edit(), &QLineEdit::returnPressed, this, [this] {
        if (!_controller->busy()) {
            detach(_controller->_submitLogin());
        }
    });
    connect(forgot, &QPushButton::clicked, this,
            [this] { detach(_controller->_forgotPassword()); });
    connect(_loginSubmit, &QPushButton::clicked, this,
            [this] { detach(_controller->_submitLogin()); });
    // The submit button is again left to setBusyButton, but the forgot-password link starts a task
    // of its own and has to be locked with the fields.
    _disabledWhileBusy.push_back(_loginEmail);
    _disabledWhileBusy.push_back(_loginPassword);
    _disabledWhileBusy.push_back(forgot);
    return card;
}

// Copies the controller's state to the widgets, never the other way. It handles both pages
// whichever is visible, so switching tabs needs no refresh. It can run at any time and repeatedly,
// so each step has to give the same result when nothing has changed.
void StoreSetupView::_sync() {
    const StoreSetupController& c = *_controller;
    _newStoreError->showError(c.newStoreError());
    _loginError->showError(c.loginError());
    _newPassword->setPasswordHidden(c.hideNewPassword());
    _confirmPassword->setPasswordHidden(c.hideConfirmPassword());
    _loginPassword->setPasswordHidden(c.hideLoginPassword());
    // The login password is the only typed text written back to its field, so the field follows
    // when the controller changes its copy. The other text fields keep what the user typed.
    syncSecretField(_loginPassword->edit(), c.loginPassword);
    // One busy flag locks the inputs of both pages, because both use the same controller. The tab
    // buttons are not in the list, so the user can still switch pages during a task.
    for (QWidget* w : _disabledWhileBusy) {
        w->setEnabled(!c.busy());
    }
    setBusyButton(_createStore, c.busy(), QStringLiteral("Create Store"));
    setBusyButton(_loginSubmit, c.busy(), QStringLiteral("Login to Store"));

    const QString preset = QString::fromStdString(c.businessPreset);
    // findData gives -1 for a preset that is not in the list; the box then keeps its selection,
    // while the icon and helper below still follow the controller.
    const int index = _preset->findData(preset);
    if (index >= 0 && index != _preset->currentIndex()) {
        // Without the blocker, setting the index would fire the change handler and call
        // setBusinessPreset again from inside _sync.
        const QSignalBlocker block(_preset);
        _preset->setCurrentIndex(index);
    }
    _presetIcon->setPixmap(
        glyphIcon(StoreSetupController::_businessProfileIcon(c.businessPreset), QColor(), 22)
            .pixmap(22, 22));
    // The first line is the same for every preset; only the description after the line break
    // changes.
    _presetHelper->setText(
        QStringLiteral("Choose your business category, not a separate profile for each "
                       "activity. One store profile can cover multiple business types.\n") +
        StoreSetupController::_businessProfileDescription(c.businessPreset));
}

// Translates the controller's input numbers into widgets, so the controller can ask for focus
// without knowing the view. An unknown number gives nullptr, which _focusInput ignores. A new
// input constant needs a case here, or its focus requests do nothing.
QWidget* StoreSetupView::_input(int input) const {
    switch (input) {
        case StoreSetupController::storeNameInput:
            return _storeName;
        case StoreSetupController::newEmailInput:
            return _newEmail;
        case StoreSetupController::newPasswordInput:
            return _newPassword;
        case StoreSetupController::confirmPasswordInput:
            return _confirmPassword;
        case StoreSetupController::agreementInput:
            return _agreement;
        case StoreSetupController::createStoreInput:
            return _createStore;
        case StoreSetupController::loginEmailInput:
            return _loginEmail;
        case StoreSetupController::loginPasswordInput:
            return _loginPassword;
        case StoreSetupController::loginSubmitInput:
            return _loginSubmit;
        default:
            return nullptr;
    }
}

// Does not change the page, so the input asked for should be on the current one.
void StoreSetupView::_focusInput(int input) {
    if (QWidget* target = _input(input)) {
        // After the frame: the form is enabled again once the answer is shown.
        focusSoon(target);
    }
}

// Sets the starting focus on the first show rather than in the constructor, so a tab chosen in
// between is respected. Later show events, such as after the window was hidden, leave the focus
// where the user had it.
void StoreSetupView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!_focusedOnce) {
        _focusedOnce = true;
        _focusInput(currentTab() == 0 ? StoreSetupController::storeNameInput
                                      : StoreSetupController::loginEmailInput);
    }
}

// The only place that follows width changes after construction; the panels would otherwise keep
// the form chosen at the start.
void StoreSetupView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _applyWidth();
}

// The 40 is the left and right margin of 20 each set in _buildSetupShell, and has to change with
// them. A width of 960 gives 920 and the wide form, 959 gives 919 and the compact one.
void StoreSetupView::_applyWidth() {
    // The space the content gets inside the page's padding.
    const int available = width() - 40;
    _wide = available >= kWideBreakpoint;
    for (QWidget* w : _wideBrands) {
        w->setVisible(_wide);
    }
    for (QWidget* w : _compactBrands) {
        w->setVisible(!_wide);
    }
}

}  // namespace lumbrisk
