/*
 * Tests the window's placement and fonts, the single-instance guard inside this process, and the
 * runner as a separate program. The guard finds its lock and socket folder through environment
 * variables, so the tests point these at temporary directories before making a guard; the process
 * tests change only the child's environment. Two guards, or two runner copies, meet only if they
 * arrive at the same folder and name. The QApplication made in main has to exist before the tests
 * run, since they use fonts and the event loop.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFontDatabase>
#include <QLocalSocket>
#include <QProcess>
#include <QRawFont>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <fstream>
#include <string_view>

#include "platform/single_instance.h"
#include "runner/engine_host_window.h"

namespace lumbrisk {
namespace {

// The scale is the dpi over 96. At 120 it is 1.25, so 1280 becomes 1600 and 10 becomes 12.5, cut
// to 12. At 168 the 10 becomes 17.5, cut to 17 where rounding would give 18.
TEST(RunnerWindow, PlacementScalesByMonitorDpiAndCutsTowardZero) {
    const QRect logical(10, 10, 1280, 720);
    EXPECT_EQ(scaledWindowRect(logical, 96, 1.0), QRect(10, 10, 1280, 720));
    EXPECT_EQ(scaledWindowRect(logical, 120, 1.0), QRect(12, 12, 1600, 900));
    EXPECT_EQ(scaledWindowRect(logical, 144, 1.0), QRect(15, 15, 1920, 1080));
    EXPECT_EQ(scaledWindowRect(logical, 168, 1.0), QRect(17, 17, 2240, 1260));
    // With the toolkit scaling by 1.5 itself, the result is in its own units.
    EXPECT_EQ(scaledWindowRect(logical, 144, 1.5), QRect(10, 10, 1280, 720));
}

// The size shrinks only where the screen is smaller, and the position moves only as far as needed.
// With 725 pixels of height, a 720 high window at 10 would end at 730, so it moves up to 5.
TEST(RunnerWindow, WindowIsFittedIntoSmallerScreens) {
    const QRect wanted(10, 10, 1280, 720);
    const struct {
        const char* screen;
        QRect available;
        QRect expected;
    } cases[] = {
        {"large screen: unchanged", QRect(0, 0, 1920, 1040), wanted},
        {"exactly room for it", QRect(10, 10, 1280, 720), wanted},
        {"1024 x 600 netbook", QRect(0, 0, 1024, 600), QRect(0, 0, 1024, 600)},
        {"narrow but tall enough", QRect(0, 0, 1024, 768), QRect(0, 10, 1024, 720)},
        {"panel along the top", QRect(0, 32, 1366, 736), QRect(10, 32, 1280, 720)},
        {"short: moved up to fit", QRect(0, 0, 1366, 725), QRect(10, 5, 1280, 720)},
        {"second screen to the right", QRect(1920, 0, 1024, 600), QRect(1920, 0, 1024, 600)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen);
        const QRect fitted = fitWindowRect(wanted, c.available);
        EXPECT_EQ(fitted, c.expected);
        // Checks the table too: an expected rectangle that reached off its screen would fail here.
        EXPECT_TRUE(c.available.contains(fitted));
    }
}

// Hindi names and addresses must not show as empty boxes: some installed
// font covers Devanagari (the install script brings Noto).
TEST(RunnerWindow, AnInstalledFontCoversHindi) {
    const QStringList families = QFontDatabase::families(QFontDatabase::Devanagari);
    // Must be fatal, because front() on an empty list is undefined.
    ASSERT_FALSE(families.isEmpty());
    const QRawFont font = QRawFont::fromFont(QFont(families.front()), QFontDatabase::Devanagari);
    // The char32_t literal gives one element for each code point, so the vowel signs and the
    // joining sign are checked as well as the letters.
    for (const char32_t ch : std::u32string_view(U"हिन्दी")) {
        EXPECT_TRUE(font.supportsCharacter(static_cast<uint>(ch))) << static_cast<uint>(ch);
    }
}

TEST(SingleInstanceGuard, SecondGuardAsksTheFirstToShow) {
    QTemporaryDir runtime;
    // Set before either guard exists, so that both look in the same temporary folder and stay away
    // from a copy running in the user's own session.
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    SingleInstanceGuard first(QStringLiteral("GuardTest"));
    ASSERT_EQ(first.acquire(), SingleInstanceGuard::Outcome::Acquired);
    // The spy has to be connected before the second guard asks, or the signal could pass unseen.
    QSignalSpy spy(&first, &SingleInstanceGuard::activationRequested);
    SingleInstanceGuard second(QStringLiteral("GuardTest"));
    EXPECT_EQ(second.acquire(), SingleInstanceGuard::Outcome::AlreadyRunning);
    EXPECT_TRUE(second.activateRunningInstance());
    EXPECT_TRUE(spy.wait(2000));
}

// Another user on the machine, or a start under sudo, may have left things
// where the guard keeps its lock and socket. Each case ends with a guard that
// holds the lock and a second one that finds it.
class GuardFolders : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body.
    void SetUp() override {
        ASSERT_TRUE(_temp.isValid());
        _savedRuntime = qgetenv("XDG_RUNTIME_DIR");
        _savedTemp = qgetenv("TMPDIR");
        // Without the runtime folder the guard falls back to the temporary directory, which TMPDIR
        // makes this fixture's own.
        qunsetenv("XDG_RUNTIME_DIR");
        qputenv("TMPDIR", _temp.path().toLocal8Bit());
    }
    // The environment belongs to the whole test process, so a change left behind would reach later
    // tests.
    void TearDown() override {
        qputenv("XDG_RUNTIME_DIR", _savedRuntime);
        qputenv("TMPDIR", _savedTemp);
    }
    // The user id in the name keeps users who share one temporary directory apart.
    QString usualFolder() const {
        return _temp.filePath(QStringLiteral("lumbrisk-%1").arg(::getuid()));
    }
    // lstat does not follow links, so a link reports its own mode. If the call fails, the zeroed
    // struct yields mode 0, which cannot pass for 0700.
    static mode_t modeOf(const QString& path) {
        struct stat info {};
        ::lstat(QFile::encodeName(path).constData(), &info);
        return info.st_mode;
    }
    // A file that the user cannot use: another user's where we can make one
    // (tests running as root), else one without any permission.
    static void makeForeign(const QString& path) {
        // The unnamed stream is closed at the end of this statement, so the file is complete
        // before its owner or mode changes.
        std::ofstream(QFile::encodeName(path).constData()) << "x";
        // Root is not held back by permission bits, so mode 0 would not make the file unusable;
        // another owner is needed there.
        if (::getuid() == 0) {
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
        } else {
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0), 0);
        }
    }
    // An empty expectedFolder skips the folder comparison, for cases whose folder name is not
    // known beforehand. Both guards are gone when this returns, so the caller can acquire the lock
    // again. A failed ASSERT ends only this helper, not the calling test.
    void expectGuardWorks(const QString& expectedFolder) {
        SingleInstanceGuard first(QStringLiteral("GuardTest"));
        ASSERT_EQ(first.acquire(), SingleInstanceGuard::Outcome::Acquired)
            << first.failureReason().toStdString();
        if (!expectedFolder.isEmpty()) {
            EXPECT_EQ(first.folder(), expectedFolder);
        }
        // The mask drops the file type bits that st_mode also carries.
        EXPECT_EQ(modeOf(first.folder()) & 0777, 0700u);
        const QByteArray lock = QFile::encodeName(first.folder() + "/GuardTest.lock");
        struct stat info {};
        ASSERT_EQ(::lstat(lock.constData(), &info), 0);
        // Together with lstat this shows that the lock is a file itself and not a link to one.
        EXPECT_TRUE(S_ISREG(info.st_mode));
        EXPECT_EQ(info.st_uid, ::getuid());
        QSignalSpy spy(&first, &SingleInstanceGuard::activationRequested);
        SingleInstanceGuard second(QStringLiteral("GuardTest"));
        EXPECT_EQ(second.acquire(), SingleInstanceGuard::Outcome::AlreadyRunning);
        // If the second guard settled on a different folder it would find no lock, and two copies
        // could run.
        EXPECT_EQ(second.folder(), first.folder());
        EXPECT_TRUE(second.activateRunningInstance());
        EXPECT_TRUE(spy.wait(2000));
    }

    QTemporaryDir _temp;
    QByteArray _savedRuntime;
    QByteArray _savedTemp;
};

// The folder does not exist at the start here, so the helper's check for mode 0700 covers its
// creation.
TEST_F(GuardFolders, UsualFolderIsMadePrivate) {
    expectGuardWorks(usualFolder());
}

TEST_F(GuardFolders, UntrustedUsualFolderIsPassedOverForAFreshPrivateOne) {
    // A folder anyone may write to, and a link to a folder elsewhere.
    QTemporaryDir elsewhere;
    const auto cases = {QStringLiteral("open folder"), QStringLiteral("link")};
    for (const QString& kind : cases) {
        SCOPED_TRACE(kind.toStdString());
        // Clears what the previous case left under this name; the second call takes away a plain
        // file or link. On the first pass there is nothing to remove, so the results are not
        // checked.
        QDir(usualFolder()).removeRecursively();
        QFile::remove(usualFolder());
        if (kind == QStringLiteral("link")) {
            ASSERT_TRUE(QFile::link(elsewhere.path(), usualFolder()));
        } else {
            ASSERT_TRUE(QDir().mkdir(usualFolder()));
            // mkdir is subject to the process's umask, so the open mode has to be set explicitly.
            ASSERT_EQ(::chmod(QFile::encodeName(usualFolder()).constData(), 0777), 0);
        }
        expectGuardWorks({});
        SingleInstanceGuard guard(QStringLiteral("GuardTest"));
        ASSERT_EQ(guard.acquire(), SingleInstanceGuard::Outcome::Acquired);
        // The replacement's full name is not fixed, only its start: the usual name followed by a
        // dash.
        EXPECT_TRUE(guard.folder().startsWith(usualFolder() + "-")) << guard.folder().toStdString();
        // A guard that had followed the link would have left its files in the target folder.
        EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
        EXPECT_FALSE(QFile::exists(usualFolder() + "/GuardTest.lock"));
    }
}

TEST_F(GuardFolders, WhatIsNotOursInThePrivateFolderIsReplaced) {
    QTemporaryDir elsewhere;
    const QString victim = elsewhere.filePath("victim");
    std::ofstream(QFile::encodeName(victim).constData()) << "keep";
    const QString lock = usualFolder() + "/GuardTest.lock";
    const QString socket = usualFolder() + "/GuardTest.socket";
    const auto cases = {QStringLiteral("lock is a link"), QStringLiteral("lock of another user"),
                        QStringLiteral("folder at the socket")};
    for (const QString& kind : cases) {
        SCOPED_TRACE(kind.toStdString());
        QDir(usualFolder()).removeRecursively();
        ASSERT_TRUE(QDir().mkdir(usualFolder()));
        // The folder itself is acceptable this time, so the guard must stay in it and replace only
        // the bad entry.
        ASSERT_EQ(::chmod(QFile::encodeName(usualFolder()).constData(), 0700), 0);
        if (kind == QStringLiteral("lock is a link")) {
            ASSERT_TRUE(QFile::link(victim, lock));
        } else if (kind == QStringLiteral("lock of another user")) {
            makeForeign(lock);
        } else {
            // The inner folder makes this one non-empty, so a plain unlink or rmdir cannot clear
            // it away.
            ASSERT_TRUE(QDir().mkpath(socket + "/inside"));
        }
        expectGuardWorks(usualFolder());
        // Writing to the lock through the link would change this file, so its text must survive
        // each case.
        std::ifstream in(QFile::encodeName(victim).constData());
        std::string content;
        in >> content;
        EXPECT_EQ(content, "keep");
    }
}

TEST_F(GuardFolders, NoUsableFolderFailsWithAReason) {
    // The temporary directory is a file: no folder can be made in it.
    const QString blocked = _temp.filePath("file");
    std::ofstream(QFile::encodeName(blocked).constData()) << "x";
    // The fixture has already unset XDG_RUNTIME_DIR, so this blocks the fallback as well. TearDown
    // puts the old value back.
    qputenv("TMPDIR", blocked.toLocal8Bit());
    SingleInstanceGuard guard(QStringLiteral("GuardTest"));
    EXPECT_EQ(guard.acquire(), SingleInstanceGuard::Outcome::Failed);
    EXPECT_TRUE(guard.failureReason().startsWith("Lumbrisk cannot start: "))
        << guard.failureReason().toStdString();
    // The message has to name the path, so that the user knows which place to look at.
    EXPECT_TRUE(guard.failureReason().contains(blocked)) << guard.failureReason().toStdString();
}

// Runs the real runner with an environment of its own inside a temporary home, so that its guard,
// settings and data stay apart from the user's. The offscreen platform lets it run without a
// display.
class RunnerProcess : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(_home.isValid());
        _env = QProcessEnvironment::systemEnvironment();
        // This folder is not created here, yet the socket is looked for inside it, so the program
        // has to make it.
        _env.insert("XDG_RUNTIME_DIR", _home.filePath("runtime"));
        _env.insert("LOCALAPPDATA", _home.filePath("local"));
        _env.insert("APPDATA", _home.filePath("roaming"));
        _env.insert("HOME", _home.path());
        _env.insert("QT_QPA_PLATFORM", "offscreen");
    }

    // Returns without waiting, so callers must wait for the start or the end themselves.
    // Destroying a QProcess kills a child that is still running, so a failed ASSERT leaves none
    // behind.
    std::unique_ptr<QProcess> start(const QString& program) {
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(_env);
        process->setWorkingDirectory(_home.path());  // not the program's folder
        process->start(program, {});
        return process;
    }

    // Waits until a copy answers on the runner's socket.
    bool waitUntilListening() {
        QElapsedTimer timer;
        timer.start();
        // A started process is not yet a listening one. Until the socket exists the connection
        // fails at once, and the pause keeps the loop from spinning.
        while (timer.elapsed() < 10000) {
            QLocalSocket socket;
            socket.connectToServer(_home.filePath("runtime/LumbriskSingleInstance.socket"));
            if (socket.waitForConnected(200)) {
                return true;
            }
            QThread::msleep(50);
        }
        return false;
    }

    QTemporaryDir _home;
    QProcessEnvironment _env;
};

TEST_F(RunnerProcess, SecondCopyExitsZeroAndTheGuardDiesWithTheFirst) {
    auto first = start(LUMBRISK_RUNNER);
    ASSERT_TRUE(first->waitForStarted());
    // The second copy may start only after this, otherwise either of the two could win the lock.
    ASSERT_TRUE(waitUntilListening());

    auto second = start(LUMBRISK_RUNNER);
    ASSERT_TRUE(second->waitForFinished(10000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(first->state(), QProcess::Running);

    // Killed without a chance to clean up: the next start still succeeds.
    ::kill(static_cast<pid_t>(first->processId()), SIGKILL);
    ASSERT_TRUE(first->waitForFinished(5000));
    auto third = start(LUMBRISK_RUNNER);
    ASSERT_TRUE(third->waitForStarted());
    // The socket file of a killed process refuses connections, so an answer here comes from the
    // third copy.
    ASSERT_TRUE(waitUntilListening());
    EXPECT_EQ(third->state(), QProcess::Running);
    // Closing the window (here: the session asks the program to end) exits 0.
    third->terminate();
    ASSERT_TRUE(third->waitForFinished(5000));
    EXPECT_EQ(third->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(third->exitCode(), 0);
}

TEST_F(RunnerProcess, GuardThatCannotBeMadeIsExplainedBeforeEndingWithOne) {
    // Neither the runtime folder nor the temporary directory can hold a folder.
    const QString blocked = _home.filePath("file");
    std::ofstream(QFile::encodeName(blocked).constData()) << "x";
    // Replaces the value set by the fixture; it must happen before start, which hands the
    // environment to the child.
    _env.insert("XDG_RUNTIME_DIR", blocked);
    _env.insert("TMPDIR", blocked);
    auto process = start(LUMBRISK_RUNNER);
    ASSERT_TRUE(process->waitForStarted());
    // The message box waits for the user; the reason is also on stderr.
    QElapsedTimer timer;
    timer.start();
    QByteArray errors;
    // Output can arrive in pieces that split the message, so it is gathered across rounds. The
    // wait follows standard output, the default read channel, so its result is ignored and it
    // serves as a pause of at most 200 ms.
    while (!errors.contains("Lumbrisk cannot start: ") && timer.elapsed() < 10000) {
        process->waitForReadyRead(200);
        errors += process->readAllStandardError();
    }
    EXPECT_TRUE(errors.contains("Lumbrisk cannot start: ")) << errors.toStdString();
    // The program must still be waiting on its message box, not already gone, when the reason
    // appears.
    EXPECT_EQ(process->state(), QProcess::Running);
    process->terminate();  // closes the message box as its user would
    ASSERT_TRUE(process->waitForFinished(5000));
    EXPECT_EQ(process->exitCode(), 1);
}

TEST_F(RunnerProcess, MissingApplicationLibraryEndsWithOne) {
    const QString copy = _home.filePath("Lumbrisk");
    ASSERT_TRUE(QFile::copy(LUMBRISK_RUNNER, copy));
    // The owner's execute bit is added in case the copy lacks it; without it the start would fail.
    QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::ExeUser);
    auto process = start(copy);
    // No one closes a window here, so the program has to end by itself within the limit.
    ASSERT_TRUE(process->waitForFinished(10000));
    EXPECT_EQ(process->exitCode(), 1);
}

}  // namespace
}  // namespace lumbrisk

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
