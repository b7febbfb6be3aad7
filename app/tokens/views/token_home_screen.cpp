/*
 * Runs the page where a token is put together, and opens the history, summary, product and
 * settings views from it. Edits in the fields go by signal to the controller, which holds the
 * state; its change signal brings them back through _sync, which writes that state into the
 * widgets. The views behind the top buttons are opened by coroutines that wait until the view
 * closes. The page may be destroyed during such a wait, so code that goes on afterwards checks a
 * QPointer first. On a first run a guide is shown over the page, and the controller's notices are
 * held until it ends.
 */
#include "tokens/views/token_home_screen.h"

#include <QDialog>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "async/detach.h"
#include "core/log.h"
#include "platform/settings_store.h"
#include "tokens/core/token_figures.h"
#include "tokens/views/daily_summary_screen.h"
#include "tokens/views/item_manager_screen.h"
#include "tokens/views/token_history_screen.h"
#include "tokens/views/token_line_fields.h"
#include "ui/base/qt_text.h"
#include "ui/widgets/control_text.h"
#include "ui/widgets/dialog_awaiters.h"
#include "ui/widgets/dialog_layer.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/focus_kit.h"
#include "ui/widgets/glyph_icon.h"
#include "ui/widgets/layout_parts.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/text_colour_glyph.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {
namespace {

// Set to true once the guide has closed. Under a changed key the stored flag would not be found
// and the guide would be shown once more.
constexpr const char* kHomeGuideShownKey = "homeGuideShown";

// Waits `milliseconds` on the event loop.
QCoro::Task<void> pause(int milliseconds) {
    Completion done;
    QTimer::singleShot(milliseconds, [done]() mutable { done.complete(); });
    co_await done.wait();
}

}  // namespace

// The environment must bring a token store, an inventory and a printer, since these are
// dereferenced without a test. The settings store and the callbacks for the guide, session and
// settings entries may be absent and are tested before use.
HomePage::HomePage(TokenModeEnvironment environment, QWidget* parent)
    : TokenPage(QStringLiteral("tokenHomePage"), QStringLiteral("LUMBRISK"),
                QStringLiteral("Back to Mode Selection"), parent),
      _environment(std::move(environment)),
      _ui(std::make_shared<WidgetTokenUi>(this)) {
    QPointer<HomePage> self(this);
    auto check = _environment.checkSession;
    _controller = new TokenHomeController(
        tokenStorePorts(*_environment.tokenStore, *_environment.inventory),
        [self, check]() -> QCoro::Task<bool> {
            if (!self || !check) {
                co_return false;
            }
            co_return co_await check(self);
        },
        *_environment.printer, _ui, this);

    // The object names given to these four buttons are the ones the guide's steps name as targets;
    // change them in both places.
    auto* summary = addAction(QStringLiteral("dailySummaryButton"), QStringLiteral("Daily summary"),
                              QStringLiteral("\U0001F4CA"));
    auto* history = addAction(QStringLiteral("tokenHistoryButton"), QStringLiteral("Token history"),
                              QStringLiteral("\U0001F552"));
    auto* settings = addAction(QStringLiteral("settingsButton"), QStringLiteral("Settings"),
                               QStringLiteral("\u2699"));
    auto* products = addAction(QStringLiteral("manageProductsButton"),
                               QStringLiteral("Manage Products"), QStringLiteral("\U0001F4E6"));

    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    _fields = new TokenLineFields;
    layout->addWidget(_fields);
    _generate = new QPushButton(QStringLiteral("Generate Token"));
    _generate->setObjectName(QStringLiteral("generateToken"));
    setRole(_generate, "primary");
    setTextColourGlyph(_generate, QStringLiteral("\U0001F5A8"));
    _add = new QPushButton(QStringLiteral("Add to Token"));
    _add->setObjectName(QStringLiteral("addToToken"));
    setTextColourGlyph(_add, QStringLiteral("+"));
    layout->addWidget(_generate);
    layout->addWidget(_add);

    QVBoxLayout* bufferLayout = nullptr;
    auto* box = makeTokenCard(QStringLiteral("multiItemBox"), &bufferLayout);
    setRole(box, "boardFilledTile");
    box->setProperty("accent", QStringLiteral("blue"));
    auto* totalRow = new QHBoxLayout;
    totalRow->addWidget(new QLabel(QStringLiteral("Multi-item total")), 1);
    _bufferTotal = new QLabel;
    _bufferTotal->setObjectName(QStringLiteral("multiItemTotal"));
    _bufferTotal->setStyleSheet(QStringLiteral("font-weight: bold;"));
    totalRow->addWidget(_bufferTotal);
    bufferLayout->addLayout(totalRow);
    // The rows report a removal by position in the buffer. The lambda captures the controller
    // itself, so it does not depend on the page's members.
    _bufferRows = makePendingLineRows(
        QStringLiteral("bufferRow"), QStringLiteral("removeBufferItem"), _controller,
        [controller = _controller](int index) { controller->removeBufferItem(index); });
    bufferLayout->addWidget(_bufferRows);
    _bufferBox = box;
    layout->addWidget(box);
    layout->addStretch(1);
    body()->addWidget(makeTokenScroll(column, 820, QMargins(16, 16, 16, 16)), 1);

    // Everything the page shows comes back through this one connection; the connections below only
    // send input to the controller.
    connect(_controller, &TokenHomeController::changed, this, &HomePage::_sync);
    connect(_fields, &TokenLineFields::productEdited, _controller,
            &TokenHomeController::setProductText);
    connect(_fields, &TokenLineFields::suggestionPicked, _controller,
            &TokenHomeController::_onLiquorSelected);
    connect(_fields, &TokenLineFields::priceEdited, _controller,
            &TokenHomeController::setPriceText);
    connect(_fields, &TokenLineFields::increaseClicked, _controller,
            &TokenHomeController::increaseQuantity);
    connect(_fields, &TokenLineFields::decreaseClicked, _controller,
            &TokenHomeController::decreaseQuantity);
    connect(_generate, &QPushButton::clicked, this, [this] {
        // The next token starts in the product field. Left on the button,
        // which greys out while the token prints, the focus would pass on
        // to the back arrow, and the next Enter would leave Token Mode.
        focusFirstField(this);
        detach(_controller->_generateToken());
    });
    connect(_add, &QPushButton::clicked, this, [this] {
        // The controller may refuse the line, and a longer buffer is the sign that it did not.
        // Going from two lines to three moves the focus; staying at two leaves it where the user
        // has to correct something.
        const std::size_t lines = _controller->buffer().size();
        _controller->_addItemToBuffer();
        // A line taken: the next one starts in the product field.
        if (_controller->buffer().size() > lines) {
            focusFirstField(this);
        }
    });
    connect(summary, &QToolButton::clicked, this, [this] { detach(_openDailySummary()); });
    connect(history, &QToolButton::clicked, this, [this] { detach(_openHistory()); });
    connect(settings, &QToolButton::clicked, this, [this] { detach(_showSettingsDialog()); });
    connect(products, &QToolButton::clicked, this, [this] { detach(_openItemManager()); });
    // The signal reports every change of application state, but only a return to the foreground
    // matters here. With the controller as context, the connection ends when the controller does.
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, _controller,
            [this](Qt::ApplicationState state) {
                if (state == Qt::ApplicationActive) {
                    _controller->applicationResumed();
                }
            });

    // A token being put together is lost with the page.
    setUnsavedWork([controller = _controller] {
        return !controller->buffer().empty() || !controller->productText().trimmed().isEmpty();
    });
    // The first-run guide lays a dark layer over the page: a message that
    // must be read waits until it closes.
    _controller->holdNotices(_homeGuideDue());
    _controller->start();
    _sync();
    // After the first frame.
    QMetaObject::invokeMethod(
        this, [this] { detach(_maybeShowHomeGuide()); }, Qt::QueuedConnection);
}

// Writes the controller's whole state into the widgets, whatever changed. This does not loop back:
// the fields report edits through textEdited, which Qt does not emit for text set by code. The
// product text must be set before the suggestions, because setSuggestions compares the names with
// the text in the field.
void HomePage::_sync() {
    _fields->setProductText(_controller->productText());
    _fields->setPriceText(_controller->priceText());
    _fields->setQuantity(_controller->quantity());
    // A name just picked needs no list under it.
    const bool picked = !_controller->pickedName().isEmpty() &&
                        _controller->productText() == _controller->pickedName();
    _fields->setSuggestions(picked ? QStringList() : _controller->suggestions());

    // While busy neither button can start or extend a token, and the text of the first tells why.
    const bool busy = _controller->busy();
    _generate->setEnabled(!busy);
    _generate->setText(busy ? QStringLiteral("Printing...") : QStringLiteral("Generate Token"));
    _add->setEnabled(!busy);

    const auto& buffer = _controller->buffer();
    // The box takes no room until the first line is added, and goes again when the last one is
    // removed.
    _bufferBox->setVisible(!buffer.empty());
    _bufferTotal->setText(qtext(TokenFigures::money(_controller->_bufferTotal())));
    showPendingLines(*_bufferRows, buffer);
}

// Without a navigator around the page there is nowhere to push a screen, so the click does
// nothing. Nothing runs after the wait here, so no check of the page is needed.
QCoro::Task<void> HomePage::_openDailySummary() {
    Navigator* navigator = Navigator::of(this);
    if (!navigator) {
        co_return;
    }
    PrinterService* printer = _environment.printer;
    co_await navigator->pushAndWait(
        new DailySummaryScreen(_controller->book(), *printer, std::nullopt,
                               printerPickerOr(_environment.selectPrinter, *printer)));
}

QCoro::Task<void> HomePage::_openHistory() {
    Navigator* navigator = Navigator::of(this);
    if (!navigator) {
        co_return;
    }
    // The history works on the same book as this page and gets its actions from this page's
    // controller.
    co_await navigator->pushAndWait(
        new TokenHistoryScreen(_controller->book(), _controller->historyActions()));
}

QCoro::Task<void> HomePage::_openItemManager() {
    QPointer<HomePage> self(this);
    Navigator* navigator = Navigator::of(this);
    if (!navigator) {
        co_return;
    }
    // The manager can change the inventory, so the product list is loaded again once it closes,
    // provided the page still exists.
    co_await navigator->pushAndWait(new ItemManagerScreen(*_environment.inventory, _environment));
    if (self) {
        co_await _controller->_loadInventory();
    }
}

// Shows the sheet, waits for it to close and only then acts on the entry clicked. The click merely
// records a choice, so the dialogs that follow never open on top of the sheet.
QCoro::Task<void> HomePage::_showSettingsDialog() {
    QPointer<HomePage> self(this);
    auto* sheet = new QDialog(this);
    sheet->setObjectName(QStringLiteral("tokenSettingsSheet"));
    // The sheet deletes itself after closing, so nothing below the wait may touch it.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->setWindowTitle(QStringLiteral("Settings"));
    auto* layout = new QVBoxLayout(sheet);
    auto* heading = new QLabel(QStringLiteral("Settings"));
    heading->setObjectName(QStringLiteral("dialogTitle"));
    heading->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 18px;"));
    layout->addWidget(heading);
    enum Choice { None, ChangePin, Privacy, Terms, Logout, Deletion };
    // Stays None when the sheet is closed without picking an entry, and the switch then does
    // nothing.
    Choice choice = None;
    const struct {
        Choice value;
        const char* objectName;
        QString label;
        QString glyph;
    } entries[] = {
        {ChangePin, "changePinEntry", QStringLiteral("Change PIN"), QStringLiteral("lock")},
        {Privacy, "privacyEntry", QStringLiteral("Privacy Policy"), QStringLiteral("shield")},
        {Terms, "termsEntry", QStringLiteral("Terms & Conditions"), QStringLiteral("\u2696")},
        {Logout, "logoutEntry", QStringLiteral("Logout"), QStringLiteral("\u21E5")},
        {Deletion, "accountDeletionEntry", QStringLiteral("Request Account Deletion"),
         QStringLiteral("\u2715")},
    };
    for (const auto& entry : entries) {
        auto* divider = new QFrame;
        divider->setFrameShape(QFrame::HLine);
        layout->addWidget(divider);
        // Only the deletion entry is drawn in the error colour; the others pass an invalid QColor,
        // which stands for no colour of their own.
        const bool danger = entry.value == Deletion;
        auto* button =
            new QPushButton(glyphIcon(entry.glyph, danger ? currentTheme().error : QColor()),
                            controlText(entry.label));
        button->setObjectName(QString::fromLatin1(entry.objectName));
        button->setFlat(true);
        button->setStyleSheet(QStringLiteral("text-align: left;"));
        if (danger) {
            setRole(button, "error");
        }
        const Choice value = entry.value;
        // The reference to choice is good because it lives in this coroutine's frame, which stays
        // suspended until the sheet has finished. The entry's value is copied, as the loop
        // variable ends with each round.
        connect(button, &QPushButton::clicked, sheet, [sheet, &choice, value] {
            choice = value;
            sheet->accept();
        });
        layout->addWidget(button);
    }
    auto* last = new QFrame;
    last->setFrameShape(QFrame::HLine);
    layout->addWidget(last);
    showInWindow(sheet);
    auto finished = dialogFinished(sheet);
    co_await finished;
    // The sheet is a child of the page and can finish because the page is going; neither this nor
    // the environment may be used then.
    if (!self) {
        co_return;
    }
    // Each entry works on the home, the sheet is gone.
    switch (choice) {
        case None:
            break;
        case ChangePin:
            // Each callback is tested first, so an entry without one closes the sheet and has no
            // other effect. Changing the PIN is awaited, while the two document entries are plain
            // calls.
            if (_environment.changePin) {
                co_await _environment.changePin(this);
            }
            break;
        case Privacy:
            if (_environment.openPrivacyPolicy) {
                _environment.openPrivacyPolicy(this);
            }
            break;
        case Terms:
            if (_environment.openTermsAndConditions) {
                _environment.openTermsAndConditions(this);
            }
            break;
        case Logout:
            co_await _confirmLogout();
            break;
        case Deletion:
            co_await _requestAccountDeletion();
            break;
    }
}

QCoro::Task<void> HomePage::_confirmLogout() {
    QPointer<HomePage> self(this);
    const bool yes = co_await showConfirmDialog(
        this, QStringLiteral("Logout"),
        QStringLiteral("This will sign you out of the current store account. Local app data on "
                       "this device will remain as it is."),
        QStringLiteral("Cancel"), QStringLiteral("Logout"));
    // The page test has to stand before the look at _environment, which is a member and gone with
    // the page.
    if (!yes || !self || !_environment.logout) {
        co_return;
    }
    co_await _environment.logout(this);
}

QCoro::Task<void> HomePage::_requestAccountDeletion() {
    QPointer<HomePage> self(this);
    const bool yes = co_await showConfirmDialog(
        this, QStringLiteral("Request Account Deletion"),
        QStringLiteral("This will open the LUMBRISK account deletion request form. Your local app "
                       "data on this device will remain unless you clear it manually."),
        QStringLiteral("Cancel"), QStringLiteral("Open Form"));
    if (yes && self && _environment.openAccountDeletion) {
        _environment.openAccountDeletion(this);
    }
}

// The store is tested before it is read, and a flag never written counts as not shown. Without a
// store or a guide callback the answer is false, so a true answer also promises that both can be
// used.
bool HomePage::_homeGuideDue() const {
    return _environment.settings && _environment.showGuide &&
           !_environment.settings->getBool(kHomeGuideShownKey).value_or(false);
}

QCoro::Task<void> HomePage::_maybeShowHomeGuide() {
    QPointer<HomePage> self(this);
    // Copied out of the page, because the flag is written after the guide even if the page no
    // longer exists.
    SettingsStore* settings = _environment.settings;
    if (!_homeGuideDue()) {
        co_return;
    }
    // Leaves the page a moment on screen before the guide covers it. If the page goes during this
    // time the flag stays unset, and the guide is due again next time.
    co_await pause(350);
    if (!self) {
        co_return;
    }
    // The first string of each step is the object name of the widget it points at, some of them
    // set in TokenLineFields. Quantity points at the minus button. The order here is the order of
    // the list handed to the guide.
    std::vector<TokenGuideStep> steps = {
        {QStringLiteral("dailySummaryButton"), QStringLiteral("Daily Summary"),
         QStringLiteral("View totals for one date or all saved date cycles.")},
        {QStringLiteral("tokenHistoryButton"), QStringLiteral("Token History"),
         QStringLiteral("Review tokens by date and close each date section separately.")},
        {QStringLiteral("settingsButton"), QStringLiteral("Settings"),
         QStringLiteral("Change PIN and app info.")},
        {QStringLiteral("manageProductsButton"), QStringLiteral("Manage Products"),
         QStringLiteral("Add, edit, delete and import products.")},
        {QStringLiteral("productNameField"), QStringLiteral("Product Name"),
         QStringLiteral("Type to search products or enter a new name.")},
        {QStringLiteral("decreaseQuantity"), QStringLiteral("Quantity"),
         QStringLiteral("Use minus/plus to change quantity.")},
        {QStringLiteral("priceField"), QStringLiteral("Price"),
         QStringLiteral("Price updates with quantity.")},
        {QStringLiteral("addToToken"), QStringLiteral("Add to Token"),
         QStringLiteral("Build a multi-item token list.")},
        {QStringLiteral("generateToken"), QStringLiteral("Generate Token"),
         QStringLiteral("Print/save the token. New items can be saved directly after printing.")},
    };
    auto guiding = _environment.showGuide(this, std::move(steps));
    co_await std::move(guiding);
    // Written ahead of the page test, so a guide that ended along with its page still counts as
    // shown.
    settings->setBool(kHomeGuideShownKey, true);
    // The closing guide hands the focus to the next button in the window
    // (the back arrow); the first key typed belongs in the product field.
    if (self) {
        focusFirstFieldAfterFrame(this);
        // Releases the hold taken in the constructor; without it the held notices would stay back
        // for as long as the page lives.
        _controller->holdNotices(false);
    }
}

}  // namespace lumbrisk
