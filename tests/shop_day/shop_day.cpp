/*
 * Drives the whole desktop program in one test process, as a shopkeeper would: it starts it, sends
 * clicks and keys to its widgets, answers its dialogs and then checks what the screen, the store
 * and the print queue hold. The constructor prepares folders, environment and account names that
 * stay the same over every restart, so start() can come only after it and later starts find the
 * earlier data. Actions look widgets up among the layers on show, send the input, then turn the
 * event loop until the expected result appears. Most failures are recorded with what was on screen
 * and returned as false, while access to a program that is not running throws.
 */
#include "shop_day/shop_day.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextEdit>
#include <QTimer>

#include "account/account_config.h"
#include "account/network_service.h"
#include "billing/core/bill_draft.h"
#include "billing/views/billing_widget_kit.h"
#include "billing/views/slot_boards.h"
#include "core/number_text.h"
#include "dashboard/controller/billing_dashboard_controller.h"
#include "dashboard/core/dashboard_sections.h"
#include "dashboard/views/billing_dashboard_screen.h"
#include "platform/settings_store.h"
#include "startup/entry/app_services.h"
#include "startup/entry/app_start.h"
#include "startup/views/startup_flow.h"
#include "store/persistence/billing_store_service.h"
#include "support/capture_printer.h"
#include "support/dev_cloud.h"
#include "support/shown_layers.h"
#include "support/task_runner.h"
#include "ui/widgets/dialog_layer.h"
#include "ui/widgets/key_road.h"

namespace lumbrisk::shopday {

namespace fs = std::filesystem;

// A raw CUPS queue (no driver: the bytes pass unchanged) whose printer is a
// loopback socket of this process; each connection is one job.
class CaptureQueue {
public:
    // The printer member is complete before this body runs, so its address can be read here to
    // register the queue.
    explicit CaptureQueue(std::string name) : _name(std::move(name)) {
        testing::addRawQueue(_name, _printer.uri());
    }

    const std::string& name() const { return _name; }

    std::vector<std::string> jobs(std::size_t atLeast, std::chrono::milliseconds limit) {
        return _printer.captures(atLeast, limit);
    }

private:
    testing::CapturePrinter _printer;
    std::string _name;
};

// The environment is set here, ahead of any start(), because the program reads its folders from
// it. The email and store name are also drawn once per object: a restart meets the same account,
// while two ShopDay objects get different ones.
ShopDay::ShopDay() : _root(_dir.path().toStdString()) {
    if (!_dir.isValid()) {
        throw std::runtime_error("no temporary folder");
    }
    fs::create_directories(localDir());
    fs::create_directories(roamingDir());
    qputenv("LOCALAPPDATA", QByteArray::fromStdString(localDir().string()));
    qputenv("APPDATA", QByteArray::fromStdString(roamingDir().string()));
    // Automatic backups go to the documents folder under this home.
    _home.emplace(homeDir());
    // A private runtime folder, as a desktop session has.
    const fs::path runtime = _root / "runtime";
    fs::create_directories(runtime);
    // Replacing the permissions drops whatever the umask gave to group and others. The XDG rules
    // want a runtime folder that only its owner can enter.
    fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(runtime.string()));
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString((homeDir() / ".local/share").string()));
    _cloud = std::make_unique<ScopedAccountConfig>(testing::devCloudConfig());
    _email = QString::fromStdString("owner." + testing::uniqueName("", 10) + "@lumbrisk.test");
    _storeName =
        QStringLiteral("Annapurna Mess ") + QString::fromStdString(testing::uniqueName("", 4));
    // Without a CUPS server the queue pointer stays null: queueName() then gives an empty string
    // and printedJobs() records a failure.
    if (qEnvironmentVariableIsSet("CUPS_SERVER")) {
        _queue = std::make_unique<CaptureQueue>("shop_counter_" + testing::uniqueName("", 6));
    }
    // The day's keys are a person's: each a moment after the one before
    // (keys a few microseconds apart would be a scanner's run).
    KeyRoad::setClockForTesting([this] { return _keyClockMs; });
}

// The program goes down first, while the key clock it may still ask is valid. Only then is the
// clock that points into this object removed.
ShopDay::~ShopDay() {
    stop();
    KeyRoad::setClockForTesting({});
}

// Stops a running program first, so two hosts never exist side by side. A failed ASSERT leaves
// only this function, not the test that called it; the next call to app() then throws because
// _services is null.
void ShopDay::start() {
    stop();
    // These two are process-wide and would outlive the host, so they are put back before each
    // start to give a restart the state of a fresh process.
    NetworkService::resetForTesting();
    continueThisCopyOnce() = false;
    _host = std::make_unique<QWidget>();
    _host->setObjectName(QStringLiteral("shopDayHost"));
    _host->resize(1280, 900);
    _host->show();
    // Turns the event loop until the startup coroutine ends. The pointer it yields is only
    // borrowed: the services go away with the host.
    _services = QCoro::waitFor(runStartup(_host.get()));
    ASSERT_NE(_services, nullptr) << "the program stopped on its fixed error screen";
}

// Does nothing when no program is running, so start(), restart() and the destructor can all call
// it freely.
void ShopDay::stop() {
    if (!_host) {
        return;
    }
    // Screens first: they may still hold running work that uses the
    // services; the host then takes the services with it.
    for (QWidget* child : _host->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Only direct children are in the list, since deleting one also deletes everything below
        // it. A recursive list would soon hold pointers to widgets that are already gone.
        delete child;
    }
    // Turning the loop lets deferred deletes and queued calls from the closed screens run while
    // the services still exist. The second wait, after the host is gone, does the same for what
    // the host left behind.
    QTest::qWait(50);
    _host.reset();
    _services = nullptr;
    QTest::qWait(50);
}

// The folders and account settings belong to the object and not to the host, so the second run
// finds what the first one wrote to disk.
void ShopDay::restart() {
    stop();
    start();
}

// The reference is good only until the next stop() or restart(), which destroys the services
// behind it.
AppContext& ShopDay::app() {
    if (!_services) {
        throw std::logic_error("the program is not running");
    }
    return _services->context();
}

SettingsStore& ShopDay::settings() {
    return app().settings;
}

// Repeats the program's own folder layout below LOCALAPPDATA. readStore() opens this path, so the
// two have to change together.
fs::path ShopDay::databaseFile() const {
    return localDir() / "Lumbrisk" / "databases" / "lumbrisk_billing.db";
}

// Gives the widgets to search, in order: the host, the dialog that answers over it, then the other
// visible layers from last to first. The host and that dialog are skipped in the loop so that
// neither is listed twice. The order matters to callers such as clickCheckout(), which take the
// first match.
std::vector<QWidget*> ShopDay::roots() const {
    std::vector<QWidget*> found;
    if (_host) {
        found.push_back(_host.get());
    }
    QWidget* modal = dialogAnsweringOver(_host.get());
    if (modal && modal != _host.get()) {
        found.push_back(modal);
    }
    const QWidgetList tops = lumbrisk::testing::shownLayers();
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        QWidget* top = *it;
        if (top != _host.get() && top != modal && top->isVisible()) {
            found.push_back(top);
        }
    }
    return found;
}

// Also true at once if the widget never appeared, so a test that means "it came and went" has to
// wait for it to show first.
bool ShopDay::waitGone(const QString& name, int ms) const {
    return QTest::qWaitFor([&] { return find(name) == nullptr; }, ms);
}

bool ShopDay::click(const QString& name) {
    QWidget* widget = find(name);
    if (!widget) {
        ADD_FAILURE() << "no visible " << name.toStdString() << " to click";
        return false;
    }
    // Qt drops mouse input to a disabled widget without a word, so the test would otherwise fail
    // much later and far from the cause.
    if (!widget->isEnabled()) {
        ADD_FAILURE() << name.toStdString() << " is disabled";
        return false;
    }
    click(widget);
    return true;
}

void ShopDay::click(QWidget* widget) {
    // QCheckBox is itself a QAbstractButton, so it has to be tested first or the general branch
    // would click the middle of the row.
    if (auto* box = qobject_cast<QCheckBox*>(widget)) {
        // Only the indicator and the text take a click, not the whole row.
        QStyleOptionButton option;
        option.initFrom(box);
        const QRect indicator =
            box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, indicator.center());
    } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    } else {
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    }
    // Gives events posted by the click one turn of the loop. Slower results need a wait of their
    // own in the caller.
    QTest::qWait(0);
}

bool ShopDay::typeInto(const QString& name, const QString& text, bool clear) {
    QWidget* widget = find(name);
    if (!widget) {
        ADD_FAILURE() << "no visible field " << name.toStdString();
        return false;
    }
    typeInto(widget, text, clear);
    return true;
}

// Keys go straight to the given widget, whether or not it really gained the focus. With clear
// false the text goes in at the cursor, next to what is already there.
void ShopDay::typeInto(QWidget* widget, const QString& text, bool clear) {
    widget->setFocus(Qt::OtherFocusReason);
    if (clear) {
        // Selecting all and pressing Backspace empties the field through its normal key handling,
        // as a person would. The three editor classes are not derived from one another, so each
        // needs its own cast; other widgets are left uncleared.
        if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
            edit->selectAll();
            QTest::keyClick(edit, Qt::Key_Backspace);
        } else if (auto* plain = qobject_cast<QPlainTextEdit*>(widget)) {
            plain->selectAll();
            QTest::keyClick(plain, Qt::Key_Backspace);
        } else if (auto* rich = qobject_cast<QTextEdit*>(widget)) {
            rich->selectAll();
            QTest::keyClick(rich, Qt::Key_Backspace);
        }
    }
    // Characters are sent one by one so that the clock can advance before each: a text of three
    // moves it by three times kKeyGapMs.
    for (const QChar character : text) {
        _keyClockMs += kKeyGapMs;
        QTest::keyClicks(widget, QString(character));
    }
}

// Walks to the item with arrow keys rather than setting the index, so the program sees the choices
// a user makes, including each item passed on the way. If the item is already current, no key is
// sent and the program is told nothing.
bool ShopDay::choose(QComboBox* combo, const QString& item) {
    if (!combo) {
        ADD_FAILURE() << "no combo box to choose " << item.toStdString() << " in";
        return false;
    }
    // The default match is exact and case-sensitive, so a label that differs by one letter counts
    // as missing.
    const int wanted = combo->findText(item);
    if (wanted < 0) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i) {
            items << combo->itemText(i);
        }
        ADD_FAILURE() << combo->objectName().toStdString() << " has no item " << item.toStdString()
                      << "; it has: " << items.join(", ").toStdString();
        return false;
    }
    combo->setFocus(Qt::OtherFocusReason);
    // Each step is a choice the program may act on at once: let it settle.
    const Qt::Key step = combo->currentIndex() < wanted ? Qt::Key_Down : Qt::Key_Up;
    // The guard bounds the walk by the number of items. Going from index 1 to 4 in a list of five
    // takes three presses of Down, well within five; if the keys move nothing, the loop ends after
    // five and the check below reports it.
    for (int guard = combo->count(); combo->currentIndex() != wanted && guard > 0; --guard) {
        QTest::keyClick(combo, step);
        QTest::qWait(20);
    }
    if (combo->currentIndex() != wanted) {
        ADD_FAILURE() << "could not choose " << item.toStdString() << " in "
                      << combo->objectName().toStdString();
        return false;
    }
    return true;
}

bool ShopDay::choose(const QString& comboName, const QString& item) {
    return choose(find<QComboBox>(comboName), item);
}

// The focused widget gets the key. With no focus it goes to the dialog that is waiting for an
// answer, and only without one to the host.
void ShopDay::key(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QWidget* target = QApplication::focusWidget();
    if (!target) {
        QWidget* dialog = dialogAnsweringOver(_host.get());
        target = dialog ? dialog : _host.get();
    }
    this->key(target, key, modifiers);
}

void ShopDay::key(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers) {
    _keyClockMs += kKeyGapMs;
    QTest::keyClick(widget, key, modifiers);
    QTest::qWait(0);
}

// An empty name accepts whichever dialog is answering over the host; a given name matches any
// visible dialog on show, modal or not. A timeout returns null and records no failure, which is
// left to the caller.
QDialog* ShopDay::waitForDialog(const QString& name, int ms) const {
    QDialog* found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            if (name.isEmpty()) {
                found = qobject_cast<QDialog*>(dialogAnsweringOver(_host.get()));
                return found != nullptr;
            }
            for (QWidget* top : lumbrisk::testing::shownLayers()) {
                auto* dialog = qobject_cast<QDialog*>(top);
                if (dialog && dialog->isVisible() && dialog->objectName() == name) {
                    found = dialog;
                    return true;
                }
            }
            return false;
        },
        ms);
    return found;
}

// Waits for the dialog, lets fill work in it, then presses the named button and waits until the
// dialog is answered. An empty button name ends the work after fill and leaves the dialog as it
// is.
bool ShopDay::answerDialog(const QString& name, const std::function<void(QDialog&)>& fill,
                           const QString& button) {
    // The event loop turns several times below and the dialog may be deleted in any of those
    // turns. The QPointer then becomes null, which is why it is checked again after each wait.
    QPointer<QDialog> dialog = waitForDialog(name);
    if (!dialog) {
        ADD_FAILURE() << "the dialog " << (name.isEmpty() ? "(modal)" : name.toStdString())
                      << " did not show";
        return false;
    }
    // On a real display a click reaches only a window that is mapped and not
    // blocked by another modal one (a dialog that is closing, say).
    (void)QTest::qWaitForWindowExposed(dialog, 5000);
    (void)QTest::qWaitFor(
        [&] {
            // The wait also ends when the dialog has gone, which is reported just below, and at
            // once for a dialog that is not modal, as such a dialog need never be the answering
            // one.
            return !dialog || lumbrisk::testing::answeringDialog() == dialog || !dialog->isModal();
        },
        5000);
    if (!dialog) {
        ADD_FAILURE() << "the dialog " << name.toStdString() << " closed on its own";
        return false;
    }
    if (fill) {
        fill(*dialog);
    }
    // If fill itself closed and destroyed the dialog, nothing is left to press and that counts as
    // answered.
    if (button.isEmpty() || !dialog) {
        return true;
    }
    QWidget* press = nullptr;
    // Several widgets may share the name, for instance on hidden pages, so the first visible one
    // is taken.
    for (QWidget* candidate : dialog->findChildren<QWidget*>(button)) {
        if (candidate->isVisible()) {
            press = candidate;
            break;
        }
    }
    if (!press || !press->isEnabled()) {
        ADD_FAILURE() << "the dialog " << dialog->objectName().toStdString() << " has no "
                      << (press ? "enabled " : "") << button.toStdString() << "; it shows:\n"
                      << visibleText(dialog).toStdString();
        return false;
    }
    click(press);
    // Answered: it closed, or the next question came up over it (the split
    // payment over "Payment received by?"), which it waits under.
    const auto answered = [&] {
        // The pointer is tested before it is used, since a dialog may delete itself on closing.
        if (!dialog || !dialog->isVisible()) {
            return true;
        }
        for (const QDialog* next : lumbrisk::testing::dialogsFrom(dialog.data())) {
            if (next->isVisible()) {
                return true;
            }
        }
        return false;
    };
    if (!QTest::qWaitFor(answered, kWaitMs)) {
        ADD_FAILURE() << "the dialog " << dialog->objectName().toStdString()
                      << " stayed open; it shows:\n"
                      << visibleText(dialog).toStdString();
        return false;
    }
    return true;
}

// Returns at once and leaves the script to run from a timer. This suits a step that blocks in a
// dialog's own event loop, where the code after it could not answer. Whatever the script refers to
// must live until the dialog shows or the polling runs out.
void ShopDay::whenDialog(const QString& name, std::function<void(QDialog&)> script) {
    auto poll = std::make_shared<std::function<void(int)>>();
    *poll = [name, script = std::move(script), weak = std::weak_ptr(poll)](int left) {
        for (QWidget* top : lumbrisk::testing::shownLayers()) {
            auto* dialog = qobject_cast<QDialog*>(top);
            if (dialog && dialog->isVisible() && dialog->objectName() == name) {
                script(*dialog);
                return;
            }
        }
        if (left <= 0) {
            ADD_FAILURE() << "the dialog " << name.toStdString() << " did not show";
            return;
        }
        // The function holds only a weak pointer to itself, as a strong one would be a cycle that
        // is never freed. The pending timer holds the strong one, so the chain lives exactly as
        // long as there is another poll to come.
        if (auto self = weak.lock()) {
            // The limit is counted in steps of 10 and not measured, so busy turns of the loop make
            // the real wait longer. Starting from 30, the dialog is looked for at 30, 20, 10 and 0
            // before the failure is recorded.
            QTimer::singleShot(10, qApp, [self, left] { (*self)(left - 10); });
        }
    };
    QTimer::singleShot(0, qApp, [poll] { (*poll)(kWaitMs); });
}

// A wrong title is recorded as a failure but does not stop the answer, so the program is not left
// stuck behind the dialog. The returned value tells only whether the dialog was answered, not
// whether the title matched.
bool ShopDay::confirm(const QString& title) {
    return answerDialog(QStringLiteral("confirmDialog"), [&](QDialog& dialog) {
        if (!title.isEmpty()) {
            auto* label = dialog.findChild<QLabel*>(QStringLiteral("dialogTitle"));
            EXPECT_TRUE(label && label->text() == title)
                << "expected the confirmation \"" << title.toStdString() << "\", got:\n"
                << visibleText(&dialog).toStdString();
        }
    });
}

QString ShopDay::snackText() const {
    if (auto* bar = find<QLabel>(QStringLiteral("snackBar"))) {
        return bar->text();
    }
    return {};
}

QString ShopDay::overlayText() const {
    if (auto* text = find<QLabel>(QStringLiteral("overlayMessageText"))) {
        return text->text();
    }
    return {};
}

// On a timeout this returns the last text seen, or an empty string if no such label showed, and
// records no failure. The caller has to compare the result, and its message then shows what the
// label really said.
QString ShopDay::waitForLabel(const QString& name, const QString& part, int ms) const {
    QString text;
    (void)QTest::qWaitFor(
        [&] {
            for (QLabel* label : findAll<QLabel>(name)) {
                text = label->text();
                if (text.contains(part)) {
                    return true;
                }
            }
            return false;
        },
        ms);
    return text;
}

QString ShopDay::waitForSnack(const QString& part, int ms) const {
    return waitForLabel(QStringLiteral("snackBar"), part, ms);
}

QString ShopDay::waitForOverlay(const QString& part, int ms) const {
    return waitForLabel(QStringLiteral("overlayMessageText"), part, ms);
}

BillingDashboardScreen* ShopDay::dashboard() const {
    return qobject_cast<BillingDashboardScreen*>(find(QStringLiteral("billingModeScreen")));
}

// Throws instead of recording a failure, because there is no object to return a reference to. The
// reference lasts no longer than the screen.
const BillingDashboardController& ShopDay::controller() const {
    BillingDashboardScreen* screen = dashboard();
    if (!screen) {
        throw std::logic_error("Billing Mode is not open");
    }
    return screen->controller();
}

// This is the running program's copy in memory. Use readStore() to learn what has reached the
// database file.
const BillingStoreSnapshot& ShopDay::snapshot() const {
    return controller().storeSnapshot();
}

// Picks the section from the menu as a user would, then waits until its page is really usable. On
// failure it leaves a message with the text on screen.
bool ShopDay::openSection(const QString& title) {
    BillingDashboardScreen* screen = dashboard();
    if (!screen) {
        ADD_FAILURE() << "Billing Mode is not open";
        return false;
    }
    if (!click(QStringLiteral("desktopSectionSelector"))) {
        return false;
    }
    auto* menu = waitFor<QMenu>(QStringLiteral("desktopSectionMenu"), 5000);
    if (!menu) {
        ADD_FAILURE() << "the section menu did not open";
        return false;
    }
    // Menu items are matched by the section index they carry as data, so the title is first turned
    // into an index. It stays at -1 for an unknown title, and then no item is accepted.
    int wanted = -1;
    for (const DashboardSection& section : DashboardSections::all()) {
        if (QString::fromUtf8(section.title.data(), static_cast<int>(section.title.size())) ==
            title) {
            wanted = section.index;
        }
    }
    QAction* chosen = nullptr;
    for (QAction* action : menu->actions()) {
        if (wanted >= 0 && action->data().toInt() == wanted) {
            chosen = action;
        }
    }
    if (!chosen) {
        ADD_FAILURE() << "no section " << title.toStdString() << " in the menu";
        menu->close();
        return false;
    }
    // Copied out now so that the wait below needs neither the menu nor its action once the menu
    // has closed.
    const int index = chosen->data().toInt();
    // As a click on the item does: the menu closes, the action fires.
    menu->setActiveAction(chosen);
    QTest::keyClick(menu, Qt::Key_Return);
    const bool shown = QTest::qWaitFor(
        [&] {
            // The index changes before the page can be used, so the history must also be loaded,
            // the page visible and the warm-up page gone. Returning earlier would let the next
            // click miss.
            return screen->controller().selectedSectionIndex() == index &&
                   screen->controller().historyLoaded() && screen->currentPage() &&
                   screen->currentPage()->isVisible() &&
                   find(QStringLiteral("historyWarmupPage")) == nullptr;
        },
        kWaitMs);
    if (!shown) {
        ADD_FAILURE() << "the section " << title.toStdString() << " did not open; on screen:\n"
                      << visibleText(screen).toStdString();
    }
    return shown;
}

// True means that the item was triggered, not that its result is on screen; the caller waits for
// that itself.
bool ShopDay::chooseTool(const QString& actionName) {
    if (!click(QStringLiteral("desktopToolsButton"))) {
        return false;
    }
    auto* menu = waitFor<QMenu>(QStringLiteral("desktopToolsMenu"), 5000);
    if (!menu) {
        ADD_FAILURE() << "the Tools menu did not open";
        return false;
    }
    for (QAction* action : menu->actions()) {
        if (action->objectName() == actionName) {
            menu->setActiveAction(action);
            QTest::keyClick(menu, Qt::Key_Return);
            QTest::qWait(0);
            return true;
        }
    }
    ADD_FAILURE() << "no " << actionName.toStdString() << " in the Tools menu";
    menu->close();
    return false;
}

// Opens the database file afresh, loads all of it and closes it again, so the result shows what is
// stored and not what the program holds in memory.
BillingStoreSnapshot ShopDay::readStore() const {
    // A second reader with settings of its own, so nothing of the running
    // program's state is shared.
    const fs::path folder = _root / "reader";
    fs::create_directories(folder);
    SettingsStore readerSettings(folder / SettingsStore::kFileName);
    BillingStoreService reader(readerSettings);
    reader.selectDatabasePath(databaseFile());
    BillingStoreSnapshot snapshot =
        lumbrisk::testing::run(reader.load(BillingStoreLoadScope::full));
    lumbrisk::testing::run(reader.close());
    return snapshot;
}

// Each poll is a complete load of the database, so the call can run past its limit by the length
// of one load. The last snapshot is returned even if the condition never held, so the caller has
// to check it again.
BillingStoreSnapshot ShopDay::waitForStore(
    const std::function<bool(const BillingStoreSnapshot&)>& holds, int ms) const {
    BillingStoreSnapshot last;
    (void)QTest::qWaitFor(
        [&] {
            last = readStore();
            return holds(last);
        },
        ms);
    return last;
}

bool ShopDay::selectSlot(std::int64_t slot) {
    for (auto* tile : findAll<SlotTileView>(QStringLiteral("desktopSlotTile"))) {
        if (tile->slot() == slot) {
            // The tile is not touched after this click, as the selection may redraw the board. The
            // wait asks the controller instead.
            click(tile);
            if (!QTest::qWaitFor([&] { return controller().selectedSlot() == slot; }, kWaitMs)) {
                ADD_FAILURE() << "slot " << slot << " was not selected; on screen:\n"
                              << describeScreen();
                return false;
            }
            return true;
        }
    }
    ADD_FAILURE() << "no tile for slot " << slot;
    return false;
}

namespace {

// The sum of the quantities in the slot's open bill.
double slotQuantity(const BillingDashboardController& controller, std::int64_t slot) {
    // A slot without an open bill counts as 0, so callers can compare before and after even when
    // the first line is what creates the bill.
    const BillDraft* draft = controller.drafts().find(slot);
    double sum = 0;
    for (std::size_t i = 0; draft && i < draft->items().size(); ++i) {
        sum += draft->items()[i]->quantity();
    }
    return sum;
}

}  // namespace

// Adds one line to the selected slot through the entry fields and takes the growth of the slot's
// total quantity as proof. Comparing totals works both for a new line and for one merged into an
// existing line.
bool ShopDay::enterLine(const QString& product, int quantity, std::optional<double> rate) {
    const std::int64_t slot = controller().selectedSlot();
    const double before = slotQuantity(controller(), slot);
    auto* field = find<QLineEdit>(QStringLiteral("billingProductField"));
    if (!field) {
        ADD_FAILURE() << "no product field; on screen:\n" << describeScreen();
        return false;
    }
    typeInto(field, product);
    key(field, Qt::Key_Return);
    if (!QTest::qWaitFor([&] { return field->text() == product; }, 60000) ||
        !typeInto(QStringLiteral("entryQuantityField"), QString::number(quantity))) {
        ADD_FAILURE() << product.toStdString() << " was not picked; on screen:\n"
                      << describeScreen();
        return false;
    }
    if (rate) {
        // Return is pressed in the last field filled in: the rate field when a rate is given,
        // otherwise the quantity field, which leaves the rate the program chose.
        if (!typeInto(QStringLiteral("billingRateField"),
                      QString::fromStdString(fixed(*rate, 2)))) {
            return false;
        }
        key(find(QStringLiteral("billingRateField")), Qt::Key_Return);
    } else {
        key(find(QStringLiteral("entryQuantityField")), Qt::Key_Return);
    }
    if (!QTest::qWaitFor(
            [&] {
                // With 2 in the slot and a quantity of 3, the total has to reach 5. The draft must
                // also have finished changing, or the next step could start in the middle of this
                // one.
                return slotQuantity(controller(), slot) >= before + quantity &&
                       !controller().isMutatingDraft();
            },
            kWaitMs)) {
        ADD_FAILURE() << product.toStdString() << " x " << quantity
                      << " was not added; on screen:\n"
                      << describeScreen();
        return false;
    }
    return true;
}

// Enters the code in the product field and presses Return. The characters go through typeInto()
// and so are spaced like any other typed text.
bool ShopDay::scan(const QString& code) {
    const std::int64_t slot = controller().selectedSlot();
    const double before = slotQuantity(controller(), slot);
    auto* field = find<QLineEdit>(QStringLiteral("billingProductField"));
    if (!field) {
        ADD_FAILURE() << "no product field; on screen:\n" << describeScreen();
        return false;
    }
    typeInto(field, code);
    key(field, Qt::Key_Return);
    if (!QTest::qWaitFor(
            [&] {
                // The total must be exactly one more: from 2 it has to be 3, and a code that adds
                // two pieces times out here, unlike in enterLine(), which accepts a larger total.
                return slotQuantity(controller(), slot) == before + 1 &&
                       !controller().isMutatingDraft();
            },
            kWaitMs)) {
        ADD_FAILURE() << "the scan of " << code.toStdString() << " added nothing; on screen:\n"
                      << describeScreen();
        return false;
    }
    return true;
}

// Buttons are matched by the label in their spec and not by object name, and the first visible
// match in the order of roots() decides, even when it is disabled.
bool ShopDay::clickCheckout(const QString& label) {
    for (QWidget* root : roots()) {
        for (auto* button : root->findChildren<CheckoutButton*>()) {
            if (button->isVisible() && QString::fromStdString(button->spec().label) == label) {
                if (!button->isEnabled()) {
                    ADD_FAILURE() << "the checkout button " << label.toStdString()
                                  << " is disabled";
                    return false;
                }
                click(button);
                return true;
            }
        }
    }
    ADD_FAILURE() << "no checkout button " << label.toStdString() << "; on screen:\n"
                  << describeScreen();
    return false;
}

std::string ShopDay::checkoutFigure(const QString& label) const {
    for (QLabel* name : findAll<QLabel>(QStringLiteral("figureLabel"))) {
        if (name->text() == label) {
            // A label and its value are paired by their common parent, so a layout that puts them
            // in separate containers would break this lookup.
            if (auto* value =
                    name->parentWidget()->findChild<QLabel*>(QStringLiteral("figureValue"))) {
                return value->text().toStdString();
            }
        }
    }
    // A readable text instead of an empty one makes a failed comparison say which figure was
    // absent.
    return "(no " + label.toStdString() + " on the checkout bar)";
}

namespace {

// Returns the first match, or null if there is none. The result shares ownership of the record, so
// it stays valid after the snapshot it came from is gone.
template <typename Record, typename Matches>
std::shared_ptr<const Record> firstOf(const RecordList<Record>& records, Matches matches) {
    for (const auto& record : records) {
        if (matches(*record)) {
            return record;
        }
    }
    return nullptr;
}

}  // namespace

// Names are compared exactly, and of two products with the same name the one earlier in the list
// wins.
std::shared_ptr<const BillingProduct> ShopDay::productNamed(const BillingStoreSnapshot& snapshot,
                                                            std::string_view name) {
    return firstOf(snapshot.products, [&](const BillingProduct& p) { return p.name == name; });
}

std::shared_ptr<const BillingParty> ShopDay::partyNamed(const BillingStoreSnapshot& snapshot,
                                                        std::string_view name) {
    return firstOf(snapshot.parties, [&](const BillingParty& p) { return p.name == name; });
}

std::shared_ptr<const BillingBill> ShopDay::billNumbered(const BillingStoreSnapshot& snapshot,
                                                         std::int64_t number) {
    return firstOf(snapshot.bills, [&](const BillingBill& b) { return b.billNumber == number; });
}

std::string ShopDay::queueName() const {
    return _queue ? _queue->name() : std::string();
}

// Returns what has arrived when the limit runs out, which may be fewer jobs than asked for, or
// more if others came in. The caller checks the size before reading an entry.
std::vector<std::string> ShopDay::printedJobs(std::size_t atLeast, int ms) const {
    if (!_queue) {
        ADD_FAILURE() << "no print queue: run the test through with_cups_scheduler.sh";
        return {};
    }
    // The print runs on the program's own threads and event loop: keep the
    // loop turning while the bytes travel through the scheduler.
    std::vector<std::string> jobs;
    (void)QTest::qWaitFor(
        [&] {
            // The zero limit makes each look immediate. Waiting inside the capture would block
            // this thread, and with it the event loop that the print needs.
            jobs = _queue->jobs(atLeast, std::chrono::milliseconds(0));
            return jobs.size() >= atLeast;
        },
        ms);
    return jobs;
}

std::string describeScreen() {
    QStringList parts;
    for (QWidget* top : lumbrisk::testing::shownLayers()) {
        if (!top->isVisible()) {
            continue;
        }
        QString name = top->objectName();
        if (lumbrisk::testing::answeringDialog() == top) {
            name += QStringLiteral(" (modal)");
        }
        QString shown = visibleText(top);
        // The limit applies to each layer separately, so a long screen cannot push the dialog
        // above it out of the message.
        if (shown.size() > 1500) {
            shown = shown.left(1500) + QStringLiteral("…");
        }
        parts << QStringLiteral("[%1]\n%2").arg(name, shown);
    }
    return parts.join(QStringLiteral("\n")).toStdString();
}

// Lists the texts of the visible widgets below root, one per line, in the order of the widget tree
// and not by position on screen. Root's own text is not included, nor is the content of multi-line
// editors.
QString visibleText(const QWidget* root) {
    QStringList lines;
    if (!root) {
        return {};
    }
    for (const QWidget* widget : root->findChildren<const QWidget*>()) {
        if (!widget->isVisible()) {
            continue;
        }
        QString text;
        if (auto* label = qobject_cast<const QLabel*>(widget)) {
            text = label->text();
        } else if (auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            text = button->text();
        } else if (auto* edit = qobject_cast<const QLineEdit*>(widget)) {
            text = edit->objectName() + QStringLiteral(": ") + edit->text();
        } else if (auto* combo = qobject_cast<const QComboBox*>(widget)) {
            text = combo->objectName() + QStringLiteral(": ") + combo->currentText();
        }
        // Blank labels are dropped, but an empty input field still gives a line because its name
        // stands in front, which shows in a failure message that nothing was entered.
        if (!text.trimmed().isEmpty()) {
            lines << text;
        }
    }
    return lines.join(QLatin1Char('\n'));
}

}  // namespace lumbrisk::shopday
