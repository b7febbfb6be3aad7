#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "async/async_lock.h"
#include "async/completion.h"
#include "core/clock.h"
#include "core/timestamp.h"
#include "dashboard/controller/billing_dashboard_controller.h"
#include "dashboard/views/billing_dashboard_screen.h"
#include "platform/settings_store.h"
#include "startup/entry/app_services.h"
#include "startup/views/appearance_service.h"
#include "store/persistence/billing_store_service.h"
#include "ui/widgets/navigator.h"

#include "dashboard_store_support.h"
#include "startup/startup_ui_support.h"
#include "support/event_loop.h"
#include "support/scoped_home.h"
#include "support/task_runner.h"

namespace lumbrisk::testing {

// Billing Mode opened over the program's own services on a temporary
// folder: a settings file, a database file, a navigator with a page below
// it, and a manual clock at 10 Mar 2026 14:05:30 local (TZ is pinned by the
// test command).
class DashboardScreenTest : public ::testing::Test {
protected:
    void TearDown() override {
        if (_host) {
            waitForAutoBackup();
            _host.reset();
            spinEventLoop();
        }
        if (_services) {
            run(_services->context().store.close());
            _services.reset();
        }
    }

    std::filesystem::path folder() const { return _dir.path().toStdString(); }
    std::filesystem::path databaseFile() const {
        return folder() / "databases" / "lumbrisk_billing.db";
    }

    // The settings file before the program starts. Unless a test asks for
    // it, the one-time coach mark on the help button counts as seen.
    void seedSettings(std::string json, bool introSeen = true) {
        if (introSeen) {
            json.insert(1, json == "{}" ? R"("billingGuideToggleIntroShown":true)"
                                        : R"("billingGuideToggleIntroShown":true,)");
        }
        _seeded = true;
        std::filesystem::create_directories(folder() / "settings");
        std::ofstream(folder() / "settings" / SettingsStore::kFileName, std::ios::binary) << json;
    }

    AppContext& app() {
        if (!_services) {
            if (!_seeded) {
                seedSettings("{}");
            }
            _services = std::make_unique<AppServices>(folder() / "settings");
            _services->context().store.selectDatabasePath(databaseFile());
        }
        return _services->context();
    }

    // Writes `snapshot` as the stored state, before the screen opens.
    void seed(BillingStoreSnapshot snapshot) {
        BillingStoreService& store = app().store;
        snapshot.persistenceRevision =
            run(store.load(BillingStoreLoadScope::full)).persistenceRevision;
        run(store.save(std::move(snapshot)));
    }

    // Opens Billing Mode in a window `width` pixels wide and waits for the
    // store to load (and the history, unless `waitHistory` is false).
    BillingDashboardScreen& open(int width = 1280, BillingDashboardOptions options = {},
                                 bool waitHistory = true) {
        _host = std::make_unique<QWidget>();
        _host->resize(width, 760);
        _navigator = new Navigator(_host.get());
        _navigator->resize(width, 760);
        _navigator->push(new QWidget);
        _screen = new BillingDashboardScreen(app(), std::move(options));
        _openScreen = _screen;
        _navigator->push(_screen);
        _host->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(_host.get()));
        if (waitHistory) {
            waitForHistory();
        }
        return *_screen;
    }

    void waitForHistory() {
        EXPECT_TRUE(spinUntil(
            [&] {
                const auto& c = _screen->controller();
                return c.storeLoadError() || (c.historyLoaded() && !c.historyLoading());
            },
            std::chrono::seconds(30)));
        // The day's automatic backup of a store with records starts with the
        // history; let it finish so that the test starts from a quiet store.
        waitForAutoBackup();
        spinEventLoop();
    }

    // A backup still being written when the services close would write
    // through freed objects; the limit only bounds a hang.
    void waitForAutoBackup() {
        if (_openScreen) {
            EXPECT_TRUE(spinUntil(
                [&] { return !_openScreen || !_openScreen->controller().autoBackupRunning(); },
                std::chrono::seconds(60)));
        }
    }

    void resizeTo(int width) {
        _host->resize(width, 760);
        _navigator->resize(width, 760);
        spinEventLoop();
    }

    BillingDashboardController& controller() { return _screen->controller(); }

    QTemporaryDir _dir;
    ScopedHome _home{folder() / "home"};
    bool _seeded = false;
    ManualClock clock{Timestamp::local(2026, 3, 10, 14, 5, 30).micros(), 5'000'000'000};
    ScopedClock scopedClock{clock};
    std::unique_ptr<AppServices> _services;
    std::unique_ptr<QWidget> _host;
    Navigator* _navigator = nullptr;
    BillingDashboardScreen* _screen = nullptr;
    // Null once a test closed the screen.
    QPointer<BillingDashboardScreen> _openScreen;
};

}  // namespace lumbrisk::testing
