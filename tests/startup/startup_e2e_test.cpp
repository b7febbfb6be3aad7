// Runs against the development cloud (scripts/dev-cloud.sh start): a new
// store is registered on one PC and signed in to from a second one.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>

#include "account/account_config.h"
#include "account/network_service.h"
#include "platform/secret_store.h"
#include "platform/settings_store.h"
#include "startup/entry/app_services.h"
#include "startup/entry/app_start.h"
#include "startup/views/startup_flow.h"
#include "startup_ui_support.h"
#include "store/persistence/billing_store_service.h"
#include "support/dev_cloud.h"

namespace lumbrisk {
namespace {

namespace fs = std::filesystem;
using testing::devCloudConfig;
using testing::findVisible;
using testing::uniqueName;

// Upper limit for one step that goes through the cloud; the waits return as soon as their
// condition holds.
constexpr int kCloudWaitMs = 60000;

// One PC: its own LOCALAPPDATA and APPDATA, its settings and secrets, and the
// application in a host window the way the runner shows it.
class Pc {
public:
    // The order is fixed: clear what belongs to the process, point the environment at this PC's
    // folders, then start the application, which reads them. The environment is shared by the
    // whole process, so only one Pc may be in use at a time.
    Pc() {
        // This and the flag below outlive a Pc, so without clearing them the second PC would start
        // with what the first one left.
        NetworkService::resetForTesting();
        continueThisCopyOnce() = false;
        const fs::path root(_dir.path().toStdString());
        qputenv("LOCALAPPDATA", (root / "local").string().c_str());
        qputenv("APPDATA", (root / "roaming").string().c_str());
        host.resize(1280, 900);
        host.show();
        // Blocks, running the event loop, until startup has finished. The settings can be reached
        // only after this.
        _services = QCoro::waitFor(runStartup(&host));
    }
    ~Pc() {
        // Screens first: they may still hold running work.
        for (QWidget* child : host.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            // The loop walks a list made beforehand, so deleting while looping is fine. Only
            // direct children are listed, because each one deletes its own children.
            delete child;
        }
        // Lets the event loop handle what the deletions left queued while the host still exists.
        QTest::qWait(50);
    }

    // Returns null when the time runs out, so callers assert on the result before touching the
    // screen.
    QWidget* waitForScreen(const QString& name, int ms = kCloudWaitMs) {
        QWidget* found = nullptr;
        (void)QTest::qWaitFor([&] { return (found = findVisible(&host, name)) != nullptr; }, ms);
        return found;
    }
    // Null unless a visible widget has that name, so wait for the screen first.
    QLineEdit* edit(const QString& name) { return findVisible<QLineEdit>(&host, name); }
    QPushButton* button(const QString& name) { return findVisible<QPushButton>(&host, name); }
    SettingsStore& settings() { return _services->context().settings; }

    // Sets the PIN and waits for the mode selection screen.
    void setPin(const QString& pin) {
        // A failed ASSERT leaves only this helper, not the test that called it; the test is still
        // marked as failed.
        ASSERT_NE(waitForScreen("pinSetupScreen"), nullptr);
        QTest::keyClicks(edit("setupPinField"), pin);
        QTest::keyClicks(edit("setupConfirmPinField"), pin);
        QTest::mouseClick(button("setPinButton"), Qt::LeftButton);
        ASSERT_NE(waitForScreen("startupScreen"), nullptr)
            << findVisible<QLabel>(&host, "setupPinError")->text().toStdString();
    }

    QWidget host;

private:
    QTemporaryDir _dir;
    AppServices* _services = nullptr;  // lives with the host
};

TEST(StartupEndToEndTest, RegisterOnOnePcAndSignInOnAnother) {
    // Declared before the PCs so that it outlives them; both talk to the same development cloud.
    ScopedAccountConfig config(devCloudConfig());
    // The cloud keeps its data between runs, so a fixed address would already be registered the
    // second time.
    const QString email = QString::fromStdString(uniqueName("owner.") + "@lumbrisk.test");
    const QString storeName = QString::fromStdString("Shop " + uniqueName(""));
    const QString password = "secret1";
    std::string storeId;

    {
        Pc first;
        ASSERT_NE(first.waitForScreen("storeSetupScreen", 10000), nullptr);
        QTest::keyClicks(first.edit("storeNameField"), storeName);
        QTest::keyClicks(first.edit("newStoreEmailField"), email);
        QTest::keyClicks(first.edit("newPasswordField"), password);
        QTest::keyClicks(first.edit("confirmPasswordField"), password);
        QTest::mouseClick(findVisible<QCheckBox>(&first.host, "agreementCheck"), Qt::LeftButton);
        QTest::mouseClick(first.button("createStoreButton"), Qt::LeftButton);
        ASSERT_NE(first.waitForScreen("pinSetupScreen"), nullptr)
            << findVisible<QLabel>(&first.host, "newStoreError")->text().toStdString();
        // A missing id becomes an empty string, which the next check reports. The value is kept
        // outside the block to compare with the second PC.
        storeId = first.settings().getString("storeId").value_or("");
        EXPECT_FALSE(storeId.empty());
        EXPECT_EQ(first.settings().getString("storeName"), storeName.toStdString());
        // Country and business preset are not touched in the form, so these are the values a new
        // store starts with.
        EXPECT_EQ(first.settings().getString("storeCountryCode"), "IN");
        EXPECT_EQ(first.settings().getString("billingBusinessPreset"), "general");
        first.setPin("2468");
        EXPECT_EQ(first.settings().getBool("appSetupComplete"), true);
    }

    {
        // Created only after the first PC is gone, with empty folders of its own. Whatever it
        // knows about the store must therefore come from the cloud.
        Pc second;
        ASSERT_NE(second.waitForScreen("storeSetupScreen", 10000), nullptr);
        QTest::mouseClick(second.button("loginTab"), Qt::LeftButton);
        QTest::keyClicks(second.edit("login-email"), email);
        QTest::keyClicks(second.edit("login-password"), password);
        QTest::keyClick(second.edit("login-password"), Qt::Key_Return);
        ASSERT_NE(second.waitForScreen("pinSetupScreen"), nullptr)
            << findVisible<QLabel>(&second.host, "loginError")->text().toStdString();
        // The same id shows that signing in joined the existing store and did not create another.
        // The name was never typed on this PC.
        EXPECT_EQ(second.settings().getString("storeId"), storeId);
        EXPECT_EQ(second.settings().getString("storeName"), storeName.toStdString());
        // The second PC asks for its own PIN, so a different one from the first PC's 2468 is
        // accepted.
        second.setPin("1357");
    }
}

TEST(StartupEndToEndTest, AWrongPasswordStaysOnTheLoginTab) {
    ScopedAccountConfig config(devCloudConfig());
    Pc pc;
    ASSERT_NE(pc.waitForScreen("storeSetupScreen", 10000), nullptr);
    QTest::mouseClick(pc.button("loginTab"), Qt::LeftButton);
    // This address was never registered, so the test covers an unknown account; the message does
    // not say which of the two entries was wrong.
    QTest::keyClicks(pc.edit("login-email"),
                     QString::fromStdString(uniqueName("nobody.") + "@lumbrisk.test"));
    QTest::keyClicks(pc.edit("login-password"), "whatever1");
    QTest::mouseClick(pc.button("login-submit"), Qt::LeftButton);
    QLabel* error = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return (error = findVisible<QLabel>(&pc.host, "loginError")) != nullptr; },
        kCloudWaitMs));
    EXPECT_EQ(error->text(), "Incorrect email or password.");
    EXPECT_NE(findVisible(&pc.host, "storeSetupScreen"), nullptr);
    // A refused sign-in must leave no store id in the settings.
    EXPECT_FALSE(pc.settings().contains("storeId"));
}

}  // namespace
}  // namespace lumbrisk
