#include <gtest/gtest.h>

#include <signal.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include "platform/single_instance.h"
#include "runner/engine_host_window.h"

namespace lumbrisk {
namespace {

TEST(RunnerWindow, PlacementScalesByMonitorDpiAndCutsTowardZero) {
    const QRect logical(10, 10, 1280, 720);
    EXPECT_EQ(scaledWindowRect(logical, 96, 1.0), QRect(10, 10, 1280, 720));
    EXPECT_EQ(scaledWindowRect(logical, 120, 1.0), QRect(12, 12, 1600, 900));
    EXPECT_EQ(scaledWindowRect(logical, 144, 1.0), QRect(15, 15, 1920, 1080));
    EXPECT_EQ(scaledWindowRect(logical, 168, 1.0), QRect(17, 17, 2240, 1260));
    // With the toolkit scaling by 1.5 itself, the result is in its own units.
    EXPECT_EQ(scaledWindowRect(logical, 144, 1.5), QRect(10, 10, 1280, 720));
}

TEST(SingleInstanceGuard, SecondGuardAsksTheFirstToShow) {
    QTemporaryDir runtime;
    qputenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit());
    SingleInstanceGuard first(QStringLiteral("GuardTest"));
    ASSERT_EQ(first.acquire(), SingleInstanceGuard::Outcome::Acquired);
    QSignalSpy spy(&first, &SingleInstanceGuard::activationRequested);
    SingleInstanceGuard second(QStringLiteral("GuardTest"));
    EXPECT_EQ(second.acquire(), SingleInstanceGuard::Outcome::AlreadyRunning);
    EXPECT_TRUE(second.activateRunningInstance());
    EXPECT_TRUE(spy.wait(2000));
}

class RunnerProcess : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(_home.isValid());
        _env = QProcessEnvironment::systemEnvironment();
        _env.insert("XDG_RUNTIME_DIR", _home.filePath("runtime"));
        _env.insert("LOCALAPPDATA", _home.filePath("local"));
        _env.insert("APPDATA", _home.filePath("roaming"));
        _env.insert("HOME", _home.path());
        _env.insert("QT_QPA_PLATFORM", "offscreen");
    }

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
    ASSERT_TRUE(waitUntilListening());
    EXPECT_EQ(third->state(), QProcess::Running);
    // Closing the window (here: the session asks the program to end) exits 0.
    third->terminate();
    ASSERT_TRUE(third->waitForFinished(5000));
    EXPECT_EQ(third->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(third->exitCode(), 0);
}

TEST_F(RunnerProcess, MissingApplicationLibraryEndsWithOne) {
    const QString copy = _home.filePath("Lumbrisk");
    ASSERT_TRUE(QFile::copy(LUMBRISK_RUNNER, copy));
    QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::ExeUser);
    auto process = start(copy);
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
