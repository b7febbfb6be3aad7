#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "account/app_runtime_config.h"
#include "dashboard/controller/billing_dashboard_controller.h"
#include "dashboard/views/billing_dashboard_screen.h"
#include "platform/settings_store.h"
#include "platform/url_opener.h"
#include "startup/entry/app_services.h"
#include "startup/entry/app_start.h"
#include "startup/views/remote_notice_banner.h"
#include "startup/views/startup_flow.h"
#include "startup/views/startup_screen.h"
#include "store/persistence/billing_store_service.h"
#include "support/event_loop.h"
#include "support/paced_keys.h"
#include "support/scoped_home.h"
#include "support/shown_layers.h"
#include "support/task_runner.h"
#include "ui/widgets/navigator.h"

namespace lumbrisk {
namespace {

namespace fs = std::filesystem;

void flowWriteFile(const fs::path& file, const std::string& content) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
}

template <typename T = QWidget>
T* findVisible(QWidget* root, const QString& name) {
    for (T* widget : root->findChildren<T*>(name)) {
        if (widget->isVisible()) {
            return widget;
        }
    }
    return nullptr;
}

QDialog* openDialog(const QString& name) {
    for (QWidget* w : lumbrisk::testing::shownLayers()) {
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible() && d->objectName() == name) {
            return d;
        }
    }
    return nullptr;
}

// A PC with its own LOCALAPPDATA and APPDATA, and the application shown in a
// host window the way the runner shows it.
class StartupFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("LOCALAPPDATA", localDir().string().c_str());
        qputenv("APPDATA", roamingDir().string().c_str());
        continueThisCopyOnce() = false;
    }
    void TearDown() override {
        _host.reset();
        _settings.reset();
    }

    fs::path localDir() const { return fs::path(_dir.path().toStdString()) / "local"; }
    fs::path roamingDir() const { return fs::path(_dir.path().toStdString()) / "roaming"; }
    fs::path settingsFile() const {
        return roamingDir() / "Lumbrisk" / "Lumbrisk" / SettingsStore::kFileName;
    }

    void seedSettings(const std::string& json) { flowWriteFile(settingsFile(), json); }

    void start() {
        _host = std::make_unique<QWidget>();
        _host->resize(1280, 720);
        _host->show();
        _services = QCoro::waitFor(runStartup(_host.get()));
    }

    QWidget* waitForScreen(const QString& name) {
        QWidget* found = nullptr;
        // A screen that never shows gives nullptr, which the caller checks.
        (void)QTest::qWaitFor([&] { return (found = findVisible(_host.get(), name)) != nullptr; },
                              5000);
        return found;
    }

    QTemporaryDir _dir;
    // Automatic backups go to the documents folder under this home.
    testing::ScopedHome _home{fs::path(_dir.path().toStdString()) / "home"};
    // The program's own services (they live with the host); null after the
    // fixed error screen.
    AppServices* _services = nullptr;
    // A store of the settings file for tests that show a single screen.
    std::unique_ptr<SettingsStore> _settings;
    std::unique_ptr<QWidget> _host;
};

TEST_F(StartupFlowTest, FreshPcReachesStoreSetup) {
    start();
    ASSERT_NE(waitForScreen("storeSetupScreen"), nullptr);
    EXPECT_TRUE(fs::is_directory(localDir() / "Lumbrisk" / "databases"));
    EXPECT_FALSE(fs::exists(localDir() / "Lumbrisk" / "databases" / "lumbrisk_billing.db"));
}

// A kill during an earlier settings write left its temporary file; the next
// start removes it, and the database folder is the user's own.
TEST_F(StartupFlowTest, StartRemovesStaleTemporariesAndKeepsTheDatabaseFolderPrivate) {
    seedSettings(R"({"storeId":"u1","storeName":"Ravi Stores"})");
    const fs::path stale = settingsFile().parent_path() / ".settings.json.tmp4242";
    flowWriteFile(stale, std::string(1000, 'x'));
    start();
    EXPECT_NE(waitForScreen("pinSetupScreen"), nullptr);
    EXPECT_FALSE(fs::exists(stale));
    EXPECT_EQ(fs::status(localDir() / "Lumbrisk" / "databases").permissions() & fs::perms::all,
              fs::perms::owner_all);
}

// A kill during a backup, a price list save or an export leaves temporary
// files of ours in folders the user also keeps files in; the next start
// removes ours there, and never a file of the user's.
TEST_F(StartupFlowTest, StartRemovesOurStaleTemporariesInEveryFolderWeWrite) {
    const fs::path documents = fs::path(_dir.path().toStdString()) / "home" / "Documents";
    const fs::path backups = documents / "lumbrisk_billing_backups";
    const fs::path temporary = fs::path(_dir.path().toStdString()) / "tmp";
    const QByteArray savedTemporary = qgetenv("TMPDIR");
    qputenv("TMPDIR", temporary.string().c_str());
    const std::vector<fs::path> ours = {
        backups / ".lumbrisk_auto_backup_20260105.json.tmp3141592653",
        backups / ".lumbrisk_restore_safety_20260105_101010.json.tmp9",
        backups / ".lumbrisk_billing_backup_20260105_101010.json.tmp12",
        documents / ".inventory.json.tmp77",
        documents / ".inventory_backup.json.tmp78",
        // A manual backup killed mid-write where the user saved it.
        documents / ".lumbrisk_billing_backup_20260105_101010.json.tmp13",
        temporary / ".lumbrisk_inventory_2026-01-05T10-10-10.000.json.tmp5",
        temporary / ".lumbrisk_billing_products_2026-01-05T10-10-10.000.json.tmp6",
        localDir() / "Lumbrisk" / "support" / "print-assets" / ".bill-logo.png.tmp8",
    };
    const std::vector<fs::path> theirs = {
        documents / ".thesis.docx.tmp12",
        documents / ".inventory.json.tmp",
        documents / "lumbrisk_billing_backup_20260105_101010.json",
        backups / ".notes.txt.tmp3",
        backups / "lumbrisk_auto_backup_20260104.json",
        temporary / ".other.json.tmp4",
        localDir() / "Lumbrisk" / "support" / "print-assets" / ".bill-logo.gif.tmp8",
    };
    for (const auto& file : ours) {
        flowWriteFile(file, std::string(1000, 'x'));
    }
    for (const auto& file : theirs) {
        flowWriteFile(file, "keep");
    }
    start();
    EXPECT_NE(waitForScreen("storeSetupScreen"), nullptr);
    qputenv("TMPDIR", savedTemporary);
    for (const auto& file : ours) {
        EXPECT_FALSE(fs::exists(file)) << file;
    }
    for (const auto& file : theirs) {
        EXPECT_TRUE(fs::exists(file)) << file;
    }
}

// A kill while the settings-held store's copy was written beside the
// database left that copy's temporary file there; the next start removes
// it, and only it: files of the user's with like names stay.
TEST_F(StartupFlowTest, StartRemovesTheHeldStoreCopysTemporaryBesideTheDatabase) {
    const fs::path databases = localDir() / "Lumbrisk" / "databases";
    flowWriteFile(databases / "lumbrisk_billing.db", std::string("SQLite format 3\0", 16));
    const fs::path stale = databases / ".billingStoreV1BeforeSqliteMigration.json.tmp3141592653";
    flowWriteFile(stale, std::string(100000, '{'));
    const std::vector<fs::path> theirs = {
        databases / ".billingStoreV1BeforeSqliteMigration.json.tmp",
        databases / ".billingStoreV1BeforeSqliteMigration.json.old.tmp7",
        databases / "billingStoreV1BeforeSqliteMigration.json.tmp7",
        databases / ".lumbrisk_billing.db.tmp5",
        databases / ".notes.txt.tmp6",
    };
    for (const auto& file : theirs) {
        flowWriteFile(file, "keep");
    }
    seedSettings(R"({"storeId":"u1","storeName":"Ravi Stores"})");
    start();
    EXPECT_NE(waitForScreen("pinSetupScreen"), nullptr);
    EXPECT_FALSE(fs::exists(stale));
    for (const auto& file : theirs) {
        EXPECT_TRUE(fs::exists(file)) << file;
    }
}

// An empty settings file, or one of NULs only (what a power cut can leave),
// holds nothing: it is kept aside, as the settings store keeps a file it
// cannot read, and the program starts as on a fresh PC.
TEST_F(StartupFlowTest, EmptyOrAllNulSettingsAreKeptAsideAndTheProgramStarts) {
    for (const std::string& blank : {std::string(), std::string(4096, '\0')}) {
        SCOPED_TRACE(blank.size());
        seedSettings(blank);
        start();
        EXPECT_NE(waitForScreen("storeSetupScreen"), nullptr);
        ASSERT_NE(_services, nullptr);
        std::vector<fs::path> aside;
        for (const auto& entry : fs::directory_iterator(settingsFile().parent_path())) {
            if (entry.path().filename().string().starts_with("settings.json.unreadable-")) {
                aside.push_back(entry.path());
            }
        }
        ASSERT_EQ(aside.size(), 1u);
        std::ifstream in(aside.front(), std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
                  blank);
        _host.reset();
        fs::remove(aside.front());
        fs::remove(settingsFile());
    }
}

TEST_F(StartupFlowTest, StoreWithoutPinReachesPinSetup) {
    seedSettings(R"({"storeId":"u1","storeName":"Ravi Stores"})");
    start();
    EXPECT_NE(waitForScreen("pinSetupScreen"), nullptr);
}

TEST_F(StartupFlowTest, ReadyPcShowsModeSelectionAndOpensBillingMode) {
    seedSettings(R"({"storeId":"u1","storeName":"Ravi Stores","appSetupComplete":true})");
    start();
    QWidget* screen = waitForScreen("startupScreen");
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(findVisible<QLabel>(screen, "buildPill")->text(), "Build 2.1.18+99 | Portable copy");
    QStringList titles;
    for (auto* label : screen->findChildren<QLabel*>("moduleTitle")) {
        titles << label->text();
    }
    EXPECT_EQ(titles, (QStringList{"Token Mode", "Billing Mode"}));
    auto* billing = screen->findChild<ModuleCard*>("billingModeCard");
    QTest::mouseClick(billing, Qt::LeftButton);
    QWidget* billingPage = waitForScreen("billingModeScreen");
    ASSERT_NE(billingPage, nullptr);
    EXPECT_FALSE(billing->isEnabled());  // busy while Billing Mode is open
    // Its store loads in the background; the test leaves once it is in.
    auto* dashboard = qobject_cast<BillingDashboardScreen*>(billingPage);
    ASSERT_NE(dashboard, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dashboard->controller().historyLoaded(); }, 60000));
    // Billing Mode's shell, on the section it starts with.
    EXPECT_NE(findVisible(billingPage, "desktopBillingTopBar"), nullptr);
    auto* section = findVisible<QPushButton>(billingPage, "desktopSectionSelector");
    ASSERT_NE(section, nullptr);
    EXPECT_TRUE(section->text().contains("Billing"));
    // Back asks first; "Close" returns to mode selection.
    QTest::mouseClick(findVisible<QToolButton>(billingPage, "dashboardBack"), Qt::LeftButton);
    QDialog* dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = openDialog("confirmDialog")) != nullptr; }));
    EXPECT_EQ(dialog->findChild<QLabel*>("dialogTitle")->text(), "Close billing mode?");
    QTest::mouseClick(dialog->findChild<QPushButton*>("confirmButton"), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return billing->isEnabled(); }, 30000));
    EXPECT_NE(waitForScreen("startupScreen"), nullptr);
    EXPECT_EQ(findVisible(_host.get(), "billingModeScreen"), nullptr);
}

// A scan typed at once behind the Enter that closes Billing Mode reaches
// the window before the page has gone: it waits for the mode selection,
// which names it, and it opens nothing.
TEST_F(StartupFlowTest, AScanTypedAsBillingModeClosesIsNamedOnTheModeSelection) {
    seedSettings(R"({"storeId":"u1","storeName":"Ravi Stores","appSetupComplete":true})");
    start();
    QWidget* screen = waitForScreen("startupScreen");
    ASSERT_NE(screen, nullptr);
    auto* billing = screen->findChild<ModuleCard*>("billingModeCard");
    QTest::mouseClick(billing, Qt::LeftButton);
    auto* dashboard = qobject_cast<BillingDashboardScreen*>(waitForScreen("billingModeScreen"));
    ASSERT_NE(dashboard, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return dashboard->controller().historyLoaded(); }, 60000));
    QTest::mouseClick(findVisible<QToolButton>(dashboard, "dashboardBack"), Qt::LeftButton);
    QDialog* dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = openDialog("confirmDialog")) != nullptr; }));
    auto* close = dialog->findChild<QPushButton*>("confirmButton");
    close->setFocus();
    ASSERT_TRUE(QTest::qWaitFor([&] { return close->hasFocus(); }));
    // The Enter and the whole scan in one batch of the window system's
    // events, each to what has the keys as it comes: nothing else runs
    // between them.
    testing::PacedKeys keys;
    keys.pressInto(close, Qt::Key_Return);
    for (const char digit : std::string("8900000000002")) {
        keys.pressInto(QApplication::focusWidget(), static_cast<Qt::Key>(digit), 2);
    }
    keys.pressInto(QApplication::focusWidget(), Qt::Key_Return, 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return billing->isEnabled(); }, 30000));
    testing::spinEventLoop();
    EXPECT_EQ(findVisible(_host.get(), "billingModeScreen"), nullptr);
    const auto* snack = findVisible<QLabel>(_host.get(), "snackBar");
    EXPECT_EQ(snack ? snack->text().toStdString() : std::string(),
              "Open Billing Mode to scan products.");
    EXPECT_NE(findVisible(_host.get(), "startupScreen"), nullptr);
}

QCoro::Task<AsyncLock::Guard> takeLock(AsyncLock& lock) {
    AsyncLock::Guard guard = co_await lock.lock();
    co_return guard;
}

// On a slow disk the store's essential part takes seconds to read, and
// Billing Mode keeps the window as it was until it is in: what the window
// keeps is the sign that Billing Mode is opening, on screen a turn after
// the Enter, whatever the store does.
TEST_F(StartupFlowTest, OpeningSignIsOnScreenBeforeTheStoreAnswers) {
    seedSettings(R"({"storeId":"u1","storeName":"Ravi Stores","appSetupComplete":true})");
    start();
    auto* screen = waitForScreen("startupScreen");
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(_host.get()));
    // No read of the store answers until the test lets it.
    AsyncLock::Guard held = testing::run(takeLock(_services->context().store._storeLock()));
    testing::spinEventLoop();
    auto* billing = screen->findChild<ModuleCard*>("billingModeCard");
    billing->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(billing->hasFocus());

    QTest::keyClick(billing, Qt::Key_Return);
    testing::spinEventLoop(1);

    auto* dashboard = _host->findChild<BillingDashboardScreen*>();
    ASSERT_NE(dashboard, nullptr);
    EXPECT_FALSE(dashboard->controller().storeLoaded());
    EXPECT_TRUE(dashboard->holdsWindow());
    auto* text = screen->findChild<QLabel*>("busyText");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "Opening billing mode...");
    // What the window last painted (offscreen, the screen's grab is the
    // window's backing store) shows the sign where its text sits: the
    // panel's background with the text drawn over it. (The screen below is
    // hidden now, so the two are drawn one by one.)
    QWidget* panel = text->parentWidget();
    const QRect inPanel(text->mapTo(panel, QPoint(0, 0)), text->size());
    QImage drawn = panel->grab(inPanel).toImage().convertToFormat(QImage::Format_RGB32);
    text->render(&drawn, QPoint(), QRegion(), QWidget::DrawChildren);
    const QImage shown = _host->screen()
                             ->grabWindow(_host->winId())
                             .toImage()
                             .copy(QRect(text->mapTo(_host.get(), QPoint(0, 0)), text->size()))
                             .convertToFormat(QImage::Format_RGB32);
    EXPECT_TRUE(shown == drawn) << "the window keeps the frame from before the Enter";

    // Once the store answers, Billing Mode paints.
    held.unlock();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dashboard->holdsWindow(); }, 60000));
    EXPECT_TRUE(dashboard->controller().storeLoaded());
    ASSERT_TRUE(QTest::qWaitFor([&] { return dashboard->controller().historyLoaded(); }, 60000));
}

TEST_F(StartupFlowTest, RootBackAsksBeforeExiting) {
    start();
    ASSERT_NE(waitForScreen("storeSetupScreen"), nullptr);
    auto* navigator = _host->findChild<Navigator*>();
    navigator->back();
    QDialog* dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = openDialog("confirmDialog")) != nullptr; }));
    EXPECT_EQ(dialog->findChild<QLabel*>("dialogTitle")->text(), "Exit Lumbrisk?");
    EXPECT_EQ(dialog->findChild<QLabel*>("dialogText")->text(), "Press Exit to close the app.");
    EXPECT_EQ(dialog->findChild<QPushButton*>("confirmButton")->text(), "Exit");
    QTest::mouseClick(dialog->findChild<QPushButton*>("cancelButton"), Qt::LeftButton);
    testing::spinEventLoop();
    EXPECT_NE(findVisible(_host.get(), "storeSetupScreen"), nullptr);
}

TEST_F(StartupFlowTest, RefusalShowsTheFixedScreenAndCreatesNothing) {
    flowWriteFile(localDir() / "Lumbrisk" / "databases" / "lumbrisk_billing.db", "0123456789");
    start();
    auto* text = findVisible<QLabel>(_host.get(), "storageCheckText");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text().toStdString(), kStorageCheckText);
    EXPECT_FALSE(fs::exists(settingsFile()));
    EXPECT_EQ(fs::file_size(localDir() / "Lumbrisk" / "databases" / "lumbrisk_billing.db"), 10u);
}

// A settings file cut short stops the start on the fixed screen, which names
// the file and leaves it as it is; the same settings with NULs padding the
// file's end (a power cut's zero-filled tail) start the program.
TEST_F(StartupFlowTest, PaddedSettingsStartAndACutFileIsNamed) {
    const std::string settings =
        R"({"storeId":"u1","storeName":"Ravi Stores","appSetupComplete":true})";
    const std::string cut = settings.substr(0, 30) + std::string(4096, '\0');
    seedSettings(cut);
    start();
    auto* file = findVisible<QLabel>(_host.get(), "storageCheckFile");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->text().toStdString(), "File to check: " + settingsFile().string());
    EXPECT_EQ(findVisible<QLabel>(_host.get(), "storageCheckText")->text().toStdString(),
              kStorageCheckText);
    std::ifstream in(settingsFile(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
              cut);

    seedSettings(settings + std::string(4096, '\0'));
    start();
    EXPECT_NE(waitForScreen("startupScreen"), nullptr);
    ASSERT_NE(_services, nullptr);
    EXPECT_EQ(_services->context().settings.getString("storeName"), "Ravi Stores");
}

TEST_F(StartupFlowTest, EmptyStorageVariableShowsTheFixedScreen) {
    qputenv("LOCALAPPDATA", "");
    start();
    EXPECT_NE(findVisible(_host.get(), "storageCheckScreen"), nullptr);
    EXPECT_FALSE(fs::exists(localDir()));
}

TEST_F(StartupFlowTest, CopyOutsideTheInstalledFolderOffersItUntilContinuedOnce) {
    flowWriteFile(localDir() / "Programs" / "Mirabo Billing" / "app" / "mirabo", "x");
    start();
    QWidget* screen = waitForScreen("wrongLaunchCopyScreen");
    ASSERT_NE(screen, nullptr);
    QStringList paths;
    for (auto* label : screen->findChildren<QLabel*>("pathValue")) {
        paths << label->text();
    }
    ASSERT_EQ(paths.size(), 2);
    EXPECT_TRUE(paths[1].endsWith("Programs/Mirabo Billing/app/mirabo"));
    EXPECT_TRUE(findVisible<QLabel>(screen, "buildPill")->text().endsWith("| External copy"));
    QTest::mouseClick(screen->findChild<QPushButton*>("continueOnce"), Qt::LeftButton);
    EXPECT_NE(waitForScreen("storeSetupScreen"), nullptr);
}

class NoticeAndUpdateTest : public StartupFlowTest {
protected:
    void SetUp() override {
        StartupFlowTest::SetUp();
        _settings = std::make_unique<SettingsStore>(settingsFile());
        PlayUpdateService::resetForTesting();
        setUrlOpenerForTesting([this](const QString& url) {
            _opened << url;
            return true;
        });
    }
    void TearDown() override {
        setUrlOpenerForTesting(nullptr);
        StartupFlowTest::TearDown();
    }
    QStringList _opened;
};

TEST_F(NoticeAndUpdateTest, BannerShowsWhatItHasAndRemembersTheDismissal) {
    RemoteNoticeConfig notice;
    notice.enabled = true;
    notice.id = "A";
    notice.message = "Closed on Sunday";
    notice.actionLabel = "Read";
    RemoteNoticeBanner banner(*_settings, notice);
    banner.show();
    EXPECT_TRUE(banner.isVisible());
    EXPECT_EQ(banner.findChild<QLabel*>("noticeTitle"), nullptr);
    EXPECT_EQ(banner.findChild<QLabel*>("noticeMessage")->text(), "Closed on Sunday");
    EXPECT_EQ(banner.findChild<QPushButton*>("noticeAction"), nullptr);  // no address
    QTest::mouseClick(banner.findChild<QWidget*>("noticeDismiss"), Qt::LeftButton);
    EXPECT_FALSE(banner.isVisible());
    EXPECT_EQ(_settings->getString("dismissedRemoteNoticeId"), "A");

    RemoteNoticeBanner again(*_settings, notice);
    EXPECT_FALSE(again.isVisibleTo(nullptr) && again.isVisible());
    notice.id = "B";
    again.setNotice(notice);
    again.show();
    EXPECT_TRUE(again.isVisible());
    EXPECT_EQ(NoticePalette::forSeverity("WARNING").background, QColor::fromRgba(0xFFFFF3D8));
    EXPECT_EQ(NoticePalette::forSeverity("odd").background, QColor::fromRgba(0xFFE6F2FF));
}

TEST_F(NoticeAndUpdateTest, OfferedUpdateOpensOnlyItsHttpsAddressOncePerRun) {
    QWidget context;
    context.show();
    RemoteUpdateConfig policy;
    policy.latestWindowsBuild = 100;
    policy.windowsDownloadUrl = "https://downloads.example/lumbrisk.exe";
    auto task = checkAndPromptForUpdate(&context, policy);
    QDialog* dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = openDialog("updateDialog")) != nullptr; }));
    EXPECT_EQ(dialog->findChild<QLabel*>("dialogTitle")->text(), "Update available");
    ASSERT_NE(dialog->findChild<QPushButton*>("laterButton"), nullptr);
    QTest::mouseClick(dialog->findChild<QPushButton*>("downloadButton"), Qt::LeftButton);
    QCoro::waitFor(std::move(task));
    EXPECT_EQ(_opened, QStringList{"https://downloads.example/lumbrisk.exe"});
    // The check has run for this process: no second prompt.
    QCoro::waitFor(checkAndPromptForUpdate(&context, policy));
    EXPECT_EQ(openDialog("updateDialog"), nullptr);
}

TEST_F(NoticeAndUpdateTest, RequiredUpdateCannotBeWavedAway) {
    QWidget context;
    context.show();
    RemoteUpdateConfig policy;
    policy.minimumWindowsBuild = 100;
    policy.windowsDownloadUrl = "http://downloads.example/plain";  // not https: never opened
    auto task = checkAndPromptForUpdate(&context, policy);
    QDialog* dialog = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (dialog = openDialog("updateDialog")) != nullptr; }));
    EXPECT_EQ(dialog->findChild<QLabel*>("dialogTitle")->text(), "Update required");
    EXPECT_EQ(dialog->findChild<QPushButton*>("laterButton"), nullptr);
    dialog->reject();
    EXPECT_TRUE(dialog->isVisible());
    QTest::mouseClick(dialog->findChild<QPushButton*>("downloadButton"), Qt::LeftButton);
    QCoro::waitFor(std::move(task));
    EXPECT_TRUE(_opened.isEmpty());
}

}  // namespace
}  // namespace lumbrisk
