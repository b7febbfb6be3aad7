// The morning: a new store on the cloud, the PIN, Billing Mode.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>

#include "dashboard/billing_dashboard_controller.h"
#include "dashboard/billing_dashboard_screen.h"
#include "platform/settings_store.h"
#include "shop_day/shop_day.h"
#include "shop_day/shop_day_script.h"
#include "startup/app_context.h"

namespace lumbrisk::shopday {
namespace {

std::string text(const QString& value) {
    return value.toStdString();
}

// A fresh PC registers a new store on the development cloud.
void registerStore(ShopDay& day) {
    day.start();
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ASSERT_NE(day.waitFor(QStringLiteral("storeSetupScreen")), nullptr)
        << "a fresh PC opens on store setup";
    ASSERT_TRUE(day.typeInto(QStringLiteral("storeNameField"), day.storeName()));
    auto* category = day.find<QComboBox>(QStringLiteral("businessCategory"));
    ASSERT_NE(category, nullptr);
    category->setFocus();
    while (category->currentData().toString() != QLatin1String(script::kPreset) &&
           category->currentIndex() + 1 < category->count()) {
        day.key(category, Qt::Key_Down);
    }
    ASSERT_EQ(text(category->currentText()), script::kPresetText);
    ASSERT_TRUE(day.typeInto(QStringLiteral("newStoreEmailField"), day.email()));
    ASSERT_TRUE(day.typeInto(QStringLiteral("newPasswordField"), script::kPassword));
    ASSERT_TRUE(day.typeInto(QStringLiteral("confirmPasswordField"), script::kPassword));
    ASSERT_TRUE(day.click(QStringLiteral("agreementCheck")));
    ASSERT_TRUE(day.click(QStringLiteral("createStoreButton")));
    ASSERT_NE(day.waitFor(QStringLiteral("pinSetupScreen")), nullptr)
        << "registration did not finish: "
        << text(visibleText(day.find(QStringLiteral("storeSetupScreen"))));

    SettingsStore& settings = day.settings();
    EXPECT_FALSE(settings.getString("storeId").value_or("").empty());
    EXPECT_EQ(settings.getString("storeName"), text(day.storeName()));
    EXPECT_EQ(settings.getString("billingBusinessPreset"), script::kPreset);
}

// The PIN, then mode selection.
void setPin(ShopDay& day) {
    ASSERT_TRUE(day.typeInto(QStringLiteral("setupPinField"), script::kPin));
    ASSERT_TRUE(day.typeInto(QStringLiteral("setupConfirmPinField"), script::kPin));
    ASSERT_TRUE(day.click(QStringLiteral("setPinButton")));
    ASSERT_NE(day.waitFor(QStringLiteral("startupScreen")), nullptr)
        << text(visibleText(day.find(QStringLiteral("pinSetupScreen"))));
    EXPECT_EQ(day.settings().getBool("appSetupComplete"), true);
    // The PIN is kept only as a hash.
    const auto settingsText = [&] {
        QFile file(QString::fromStdString(
            (day.roamingDir() / "Lumbrisk" / "Lumbrisk" / SettingsStore::kFileName).string()));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    EXPECT_FALSE(settingsText.isEmpty());
    EXPECT_FALSE(settingsText.contains(script::kPin)) << "the PIN is stored in clear";
}

// Mode selection offers both modes; Billing Mode opens on the Billing
// section with the store loaded.
void openBillingMode(ShopDay& day) {
    QStringList titles;
    for (QLabel* label : day.findAll<QLabel>(QStringLiteral("moduleTitle"))) {
        titles << label->text();
    }
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Token Mode"), QStringLiteral("Billing Mode")}));
    ASSERT_TRUE(day.click(QStringLiteral("billingModeCard")));
    ASSERT_NE(day.waitFor(QStringLiteral("billingModeScreen")), nullptr);
    BillingDashboardScreen* screen = day.dashboard();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->controller().historyLoaded(); }, kWaitMs))
        << "the store did not load: " << text(visibleText(screen));
    EXPECT_FALSE(screen->controller().storeLoadError().has_value());
    EXPECT_EQ(screen->controller().businessPreset(), script::kPreset);
    auto* selector = day.find<QPushButton>(QStringLiteral("desktopSectionSelector"));
    ASSERT_NE(selector, nullptr) << "a 1280-pixel window has the desktop layout";
    EXPECT_TRUE(selector->text().contains(QStringLiteral("Billing")));
    // A new store: nothing sold, nothing stocked.
    EXPECT_TRUE(day.snapshot().products.empty());
    EXPECT_TRUE(day.snapshot().bills.empty());
}

}  // namespace

void runMorning(ShopDay& day) {
    registerStore(day);
    ASSERT_FALSE(::testing::Test::HasFatalFailure()) << "morning: registering the store";
    setPin(day);
    ASSERT_FALSE(::testing::Test::HasFatalFailure()) << "morning: setting the PIN";
    openBillingMode(day);
    ASSERT_FALSE(::testing::Test::HasFatalFailure()) << "morning: opening Billing Mode";
}

}  // namespace lumbrisk::shopday
