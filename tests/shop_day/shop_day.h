#pragma once

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/records/billing_store_snapshot.h"
#include "support/scoped_home.h"

class QComboBox;

namespace lumbrisk {
class AppServices;
class ScopedAccountConfig;
struct AppContext;
class BillingDashboardController;
class BillingDashboardScreen;
class SettingsStore;
}  // namespace lumbrisk

namespace lumbrisk::shopday {

// Waits long enough for the development cloud and a print job on a busy
// machine; a step that never comes fails after this.
inline constexpr int kWaitMs = 30000;

class CaptureQueue;

// One shop's PC for the whole day: private LOCALAPPDATA, APPDATA and HOME
// under a temporary folder, the program in a 1280×900 host window started
// through the real start-up road, and a raw print queue whose printer is a
// loopback socket of this test, so whatever the program prints can be read
// back as bytes.
//
// Every change goes through the windows (clicks, keys, typing, dialogs);
// controller() and readStore() are for reading what the store holds.
class ShopDay {
public:
    ShopDay();
    ~ShopDay();
    ShopDay(const ShopDay&) = delete;
    ShopDay& operator=(const ShopDay&) = delete;

    // Starts the program on this PC's folders and waits for its first screen.
    void start();
    // Closes the program the way the window does (screens first, then the
    // services they use) and starts it again on the same folders.
    void restart();
    void stop();

    QWidget& host() { return *_host; }
    AppContext& app();
    SettingsStore& settings();

    std::filesystem::path rootDir() const { return _root; }
    std::filesystem::path localDir() const { return _root / "local"; }
    std::filesystem::path roamingDir() const { return _root / "roaming"; }
    std::filesystem::path homeDir() const { return _root / "home"; }
    std::filesystem::path databaseFile() const;

    // The account this shop registers on the development cloud (fresh each
    // run, so a cloud kept running between runs does not get in the way).
    const QString& email() const { return _email; }
    const QString& storeName() const { return _storeName; }

    // ---- Finding widgets: visible ones only, in the host or in any other
    // top-level window (dialogs, sheets, menus).

    template <typename T = QWidget>
    T* find(const QString& name) const {
        for (QWidget* root : roots()) {
            if (root->objectName() == name && root->isVisible()) {
                if (auto* typed = qobject_cast<T*>(root)) {
                    return typed;
                }
            }
            for (T* widget : root->findChildren<T*>(name)) {
                if (widget->isVisible()) {
                    return widget;
                }
            }
        }
        return nullptr;
    }
    // Every visible widget of that name, in the order find() looks.
    template <typename T = QWidget>
    std::vector<T*> findAll(const QString& name) const {
        std::vector<T*> found;
        for (QWidget* root : roots()) {
            for (T* widget : root->findChildren<T*>(name)) {
                if (widget->isVisible()) {
                    found.push_back(widget);
                }
            }
        }
        return found;
    }
    template <typename T = QWidget>
    T* waitFor(const QString& name, int ms = kWaitMs) const {
        T* found = nullptr;
        (void)QTest::qWaitFor([&] { return (found = find<T>(name)) != nullptr; }, ms);
        return found;
    }
    // Waits until `name` is no longer visible; false if it still is.
    bool waitGone(const QString& name, int ms = kWaitMs) const;
    // The host first, then the other visible top-level windows, the newest
    // (the active modal one) first.
    std::vector<QWidget*> roots() const;

    // ---- Acting as the user does. Each fails the running test (ADD_FAILURE
    // with the name) when the widget is not there or not enabled.

    // Clicks the visible widget of that name; false if there was none.
    bool click(const QString& name);
    void click(QWidget* widget);
    // Clears the field (unless `clear` is false) and types `text` key by key.
    bool typeInto(const QString& name, const QString& text, bool clear = true);
    void typeInto(QWidget* widget, const QString& text, bool clear = true);
    // Picks the item of `combo` whose text is `item` with the keyboard (Home,
    // then Down), as a user does, so the combo reports the choice.
    bool choose(QComboBox* combo, const QString& item);
    bool choose(const QString& comboName, const QString& item);
    // A key press to the widget that has the focus (or the host window).
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    void key(QWidget* widget, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);

    // ---- Dialogs. A dialog is found by object name among the visible
    // top-level windows; an empty name means the active modal window.

    QDialog* waitForDialog(const QString& name = {}, int ms = kWaitMs) const;
    // Waits for the dialog, lets `fill` act on it, then clicks its
    // `button` (when not empty) and waits for it to close. Fails the test
    // (and gives false) when the dialog never shows or never closes.
    bool answerDialog(const QString& name, const std::function<void(QDialog&)>& fill,
                      const QString& button = QStringLiteral("confirmButton"));
    // For a dialog that runs its own event loop (exec): `script` runs once
    // the dialog shows, from inside that loop.
    void whenDialog(const QString& name, std::function<void(QDialog&)> script);
    // The usual confirmation ("confirmDialog" with its confirm button).
    bool confirm(const QString& title = {});

    // ---- Messages. The snack bar (outcomes) and the overlay message
    // (validation) that are on screen now, empty when none.

    QString snackText() const;
    QString overlayText() const;
    // Waits for a snack bar or overlay message containing `part`; gives the
    // whole text, or what was last on screen (for the failure message).
    QString waitForSnack(const QString& part, int ms = kWaitMs) const;
    QString waitForOverlay(const QString& part, int ms = kWaitMs) const;

    // ---- Billing Mode.

    // The Billing Mode window while it is open.
    BillingDashboardScreen* dashboard() const;
    // Its controller, for reading state that no screen shows.
    const BillingDashboardController& controller() const;
    const BillingStoreSnapshot& snapshot() const;
    // Runs an entry of the Tools menu ("toolPrinter", "toolBackup", ...).
    bool chooseTool(const QString& actionName);
    // Opens a section from the section selector's menu ("Products",
    // "Stock", ...: the desktop titles) and waits until it is on screen.
    bool openSection(const QString& title);

    // ---- The Billing section. Each fails the running test with what is on
    // screen, and gives false, when the step does not happen.

    // Clicks the slot tile `slot` (0: the transfer slot, -1: the purchase
    // slot) and waits until it is the selected slot.
    bool selectSlot(std::int64_t slot);
    // One line through the entry card as a cashier keys it: the product's
    // exact name and Enter (which picks it and fills its rate), the quantity,
    // the rate when given, and Enter; waits for the line in the slot.
    bool enterLine(const QString& product, int quantity, std::optional<double> rate = std::nullopt);
    // A scanner's read: the code and Enter in the product field; waits until
    // the slot holds one more.
    bool scan(const QString& code);
    // Clicks the checkout bar's button labelled `label` ("Save & Print",
    // "KOT", "Paid", ...).
    bool clickCheckout(const QString& label);
    // The checkout bar's figure under `label` ("Total", "Subtotal", ...), or
    // a note that there is none.
    std::string checkoutFigure(const QString& label) const;

    // Records by what a user knows them by; null when there is none.
    static std::shared_ptr<const BillingProduct> productNamed(const BillingStoreSnapshot& snapshot,
                                                              std::string_view name);
    static std::shared_ptr<const BillingParty> partyNamed(const BillingStoreSnapshot& snapshot,
                                                          std::string_view name);
    static std::shared_ptr<const BillingBill> billNumbered(const BillingStoreSnapshot& snapshot,
                                                           std::int64_t number);

    // A fresh, independent read of the store's database file (every table),
    // as a second program would see it.
    BillingStoreSnapshot readStore() const;
    // Reads the store again until `holds` is true for it (a write the window
    // reported may still be on its way to the file); gives the last read.
    BillingStoreSnapshot waitForStore(const std::function<bool(const BillingStoreSnapshot&)>& holds,
                                      int ms = kWaitMs) const;

    // ---- Printing.

    // The raw print queue (a CUPS destination) whose bytes the test reads.
    std::string queueName() const;
    // The jobs that reached the queue's printer so far, each one's bytes,
    // after waiting until there are at least `atLeast`.
    std::vector<std::string> printedJobs(std::size_t atLeast = 0, int ms = kWaitMs) const;

private:
    // Waits for a visible label of that name whose text contains `part`.
    QString waitForLabel(const QString& name, const QString& part, int ms) const;

    std::unique_ptr<ScopedAccountConfig> _cloud;
    QTemporaryDir _dir;
    std::filesystem::path _root;
    std::optional<testing::ScopedHome> _home;
    std::unique_ptr<QWidget> _host;
    // The keys' clock: a person's pace between keys.
    static constexpr std::int64_t kKeyGapMs = 150;
    std::int64_t _keyClockMs = 1'000'000;
    AppServices* _services = nullptr;  // lives with the host
    std::unique_ptr<CaptureQueue> _queue;
    QString _email;
    QString _storeName;
};

// The three parts of the day, in order; each ASSERTs on what must hold for
// the next one.
void runMorning(ShopDay& day);
void runAfternoon(ShopDay& day);
void runEvening(ShopDay& day);

// What is on screen, for failure messages: each visible top-level window by
// object name with its visible text, the snack bar and the overlay message.
std::string describeScreen();

// Visible text of a widget tree, joined by new lines (labels, buttons,
// fields), for failure messages and "shows" checks.
QString visibleText(const QWidget* root);

}  // namespace lumbrisk::shopday
