// The evening: the backup restored on a second PC, and the restart that
// finds the day as it was left.
#include "day_evening_steps.h"

namespace lumbrisk::shopday::evening {

namespace {

// ---- A second PC that restores the backup -------------------------------------------

// The same store signed in on another PC: its own LOCALAPPDATA and APPDATA,
// its own host window. The first PC's program is stopped meanwhile, so the
// shop day's finders (which look at every visible window) reach this one.
class SecondPc {
public:
    explicit SecondPc(const fs::path& root) : _root(root) {
        for (const char* name : {"LOCALAPPDATA", "APPDATA"}) {
            _savedEnv.emplace_back(name, qgetenv(name));
        }
        fs::create_directories(root);
        qputenv("LOCALAPPDATA", (root / "local").string().c_str());
        qputenv("APPDATA", (root / "roaming").string().c_str());
        NetworkService::resetForTesting();
        continueThisCopyOnce() = false;
        host.setObjectName(QStringLiteral("secondPcHost"));
        host.resize(1280, 900);
        host.show();
        _services = QCoro::waitFor(runStartup(&host));
    }
    ~SecondPc() {
        for (QWidget* child : host.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            delete child;
        }
        QTest::qWait(50);
        for (const auto& [name, value] : _savedEnv) {
            qputenv(name, value);
        }
    }
    BillingDashboardScreen* dashboard() {
        return host.findChild<BillingDashboardScreen*>(QStringLiteral("billingModeScreen"));
    }

    QWidget host;

private:
    fs::path _root;
    std::vector<std::pair<const char*, QByteArray>> _savedEnv;
    AppServices* _services = nullptr;  // lives with the host
};

// The lists of a store as JSON, the revision left out: what two PCs must
// hold alike.
Json listsOf(const BillingStoreSnapshot& store) {
    Json lists = store.toJson();
    lists.erase("persistenceRevision");
    return lists;
}

}  // namespace

// Signs in on a fresh PC, restores the backup there and finds the same
// figures as the shop's own PC showed.
void restoreOnSecondPc(ShopDay& day, const fs::path& backup, const BillingStoreSnapshot& store,
                       const QString& kpiText) {
    SecondPc pc(day.rootDir() / "second-pc");
    ASSERT_NE(day.waitFor(QStringLiteral("storeSetupScreen")), nullptr);
    day.click(QStringLiteral("loginTab"));
    day.typeInto(QStringLiteral("login-email"), day.email());
    day.typeInto(QStringLiteral("login-password"), QString::fromLatin1(script::kPassword));
    day.key(day.find(QStringLiteral("login-password")), Qt::Key_Return);
    ASSERT_NE(day.waitFor(QStringLiteral("pinSetupScreen")), nullptr)
        << "signed in to " << day.email().toStdString();
    day.typeInto(QStringLiteral("setupPinField"), QString::fromLatin1(kSecondPcPin));
    day.typeInto(QStringLiteral("setupConfirmPinField"), QString::fromLatin1(kSecondPcPin));
    day.click(QStringLiteral("setPinButton"));
    ASSERT_NE(day.waitFor(QStringLiteral("startupScreen")), nullptr);
    finishGuides(day);
    ASSERT_TRUE(clickWhenReady(day, QStringLiteral("billingModeCard")));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return pc.dashboard() && pc.dashboard()->isVisible(); }, kWaitMs));
    // A first visit to Billing Mode on this PC brings its guide.
    finishGuides(day, 5000);
    BillingDashboardScreen* dashboard = pc.dashboard();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dashboard->controller().historyLoaded(); }, kWaitMs))
        << "the new PC's store loads";

    day.key(dashboard, Qt::Key_B, Qt::ControlModifier);
    QDialog* sheet = day.waitForDialog(QStringLiteral("backupRestoreSheet"));
    ASSERT_NE(sheet, nullptr) << onScreen(day);
    QWidget* empty = summaryPanelTitled(sheet, QStringLiteral("Current Billing Data"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(backupMetrics(empty)[QStringLiteral("Bills")], QStringLiteral("0"));

    FileDialogAnswer answer(backup);
    day.click(QStringLiteral("restoreBackupButton"));
    ASSERT_TRUE(answer.wait()) << "the open dialog";
    QDialog* preview = day.waitForDialog(QStringLiteral("backupRestorePreview"));
    ASSERT_NE(preview, nullptr) << day.snackText().toStdString();
    const QString fileName = QString::fromStdString(backup.filename().string());
    EXPECT_TRUE(visibleText(preview).contains(QStringLiteral("Restore Backup?")));
    EXPECT_TRUE(visibleText(preview).contains(fileName));
    QWidget* incoming = summaryPanelTitled(preview, QStringLiteral("Backup Preview"));
    ASSERT_NE(incoming, nullptr);
    const auto expected = expectedMetrics(store);
    EXPECT_EQ(describe(only(backupMetrics(incoming), expected)), describe(expected));
    day.click(QStringLiteral("restoreConfirm"));
    const QString restored = QStringLiteral("Restored ") + fileName + QStringLiteral(".");
    EXPECT_EQ(day.waitForSnack(restored), restored);

    // The same records, and the same figures on the Reports page.
    ASSERT_TRUE(QTest::qWaitFor([&] { return dashboard->controller().historyLoaded(); }, kWaitMs));
    EXPECT_EQ(listsOf(dashboard->controller().storeSnapshot()), listsOf(store));
    day.key(dashboard, Qt::Key_8, Qt::ControlModifier);
    QWidget* kpi = day.waitFor(QStringLiteral("kpiPanel"));
    ASSERT_NE(kpi, nullptr) << "Ctrl+8 opens the Reports";
    EXPECT_EQ(visibleText(kpi), kpiText);
}

// ---- The restart ---------------------------------------------------------------------

void findTheDayAgain(ShopDay& day, const BillingStoreSnapshot& store, const TokenDay& tokens,
                     const QString& kpiText) {
    // Token Mode behind the PIN: a wrong one first.
    openTokenMode(day, true);
    if (::testing::Test::HasFatalFailure()) {
        return;
    }
    day.click(QStringLiteral("tokenHistoryButton"));
    ASSERT_NE(day.waitFor(QStringLiteral("tokenHistoryScreen")), nullptr);
    for (const std::string& id : {tokens.voidedId, tokens.teaId, tokens.comboId}) {
        EXPECT_NE(tokenCard(day, id), nullptr) << "token " << id;
    }
    QWidget* tea = tokenCard(day, tokens.teaId);
    ASSERT_NE(tea, nullptr);
    EXPECT_TRUE(visibleText(tea).contains(QStringLiteral("MT Code: ") +
                                          QString::fromStdString(tokens.mtCode)));
    EXPECT_EQ(day.find(QStringLiteral("closeThisCycle")), nullptr) << "today stays closed";
    const TokenStoreSnapshot stored = tokenStore(day);
    ASSERT_EQ(stored.history.size(), tokens.stored.history.size());
    for (std::size_t i = 0; i < stored.history.size(); ++i) {
        EXPECT_TRUE(*stored.history[i] == *tokens.stored.history[i]) << "token " << i;
    }
    EXPECT_EQ(stored.closedDateKeys, tokens.stored.closedDateKeys);
    leaveTokenMode(day);

    // Billing Mode with every record as it was.
    ASSERT_TRUE(clickWhenReady(day, QStringLiteral("billingModeCard")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return day.dashboard() != nullptr; }, kWaitMs));
    finishGuides(day);
    ASSERT_TRUE(QTest::qWaitFor([&] { return day.controller().historyLoaded(); }, kWaitMs));
    EXPECT_EQ(listsOf(day.snapshot()), listsOf(store));
    EXPECT_EQ(listsOf(day.readStore()), listsOf(store));
    ASSERT_TRUE(day.openSection(kReportsSection));
    QWidget* kpi = day.waitFor(QStringLiteral("kpiPanel"));
    ASSERT_NE(kpi, nullptr);
    EXPECT_EQ(visibleText(kpi), kpiText);
}

}  // namespace lumbrisk::shopday::evening
