/*
 * Keeps the files of a page job in a private temporary folder and runs the external page host on
 * them without blocking the caller. The caller creates a PrintJobFolder, writes its files and
 * hands the folder over to runPageHost. From then on a shared run state ties together the process,
 * the folder and the waiting coroutine. The caller resumes on the end of the process, a failed
 * start or the timeout, whichever comes first, but the folder stays until the process is done.
 * Signals and timers drive all of this, so an event loop must be running.
 */
#include "printing/service/print_job_folder.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTimer>
#include <stdexcept>

#include "async/completion.h"

namespace lumbrisk {

// QTemporaryDir replaces the six X characters with random ones and creates the folder at once, so
// the check below already sees the result.
PrintJobFolder::PrintJobFolder(const QString& namePrefix)
    : _dir(QDir(QDir::tempPath()).filePath(namePrefix + QStringLiteral("XXXXXX"))) {
    if (!_dir.isValid()) {
        throw std::runtime_error("Unable to create print job folder: " +
                                 _dir.errorString().toStdString());
    }
    // QTemporaryDir makes the folder 0700 already; say so rather than rely on it.
    QFile::setPermissions(_dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

QString PrintJobFolder::writeFile(const QString& fileName, const QByteArray& bytes) const {
    const QString path = _dir.filePath(fileName);
    QFile file(path);
    // A short write counts as a failure, and the flush brings out errors of buffered data here,
    // where they can still be thrown, rather than in close().
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes) != bytes.size() || !file.flush()) {
        throw std::runtime_error("Unable to write " + path.toStdString() + ": " +
                                 file.errorString().toStdString());
    }
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

namespace {

// Shared by the waiting coroutine and the process callbacks, so it lasts until the later of the
// two lets go.
struct PageHostRunState {
    std::unique_ptr<PrintJobFolder> folder;
    PageHostOutcome outcome;
    Completion settled;

    // Runs a second time when the process ends after a timeout, so completing twice must stay
    // harmless.
    void settle() { settled.complete(); }
};

// Starts the process and ties the folder's life to it.
std::shared_ptr<PageHostRunState> _startPageHost(const QString& program,
                                                 const QStringList& arguments,
                                                 std::unique_ptr<PrintJobFolder> folder,
                                                 std::chrono::milliseconds wait,
                                                 std::chrono::milliseconds killAfter) {
    auto state = std::make_shared<PageHostRunState>();
    state->folder = std::move(folder);

    // The process object outlives the waiting caller when the wait runs out;
    // it removes itself, and the job folder with it, once the process has
    // ended.
    auto* process = new QProcess;
    process->setProgram(program);
    process->setArguments(arguments);
    process->setProcessChannelMode(QProcess::SeparateChannels);
    // A host that reads its standard input gets end of file at once instead of waiting for input.
    process->setStandardInputFile(QProcess::nullDevice());

    QObject::connect(process, &QProcess::finished, process,
                     [state, process](int exitCode, QProcess::ExitStatus status) {
                         // After a timeout the caller has already been given its outcome, so a
                         // late end changes nothing in it and only cleans up.
                         if (!state->settled.isComplete()) {
                             auto& outcome = state->outcome;
                             outcome.state = PageHostOutcome::State::Finished;
                             outcome.crashed = status == QProcess::CrashExit;
                             outcome.exitCode = exitCode;
                             outcome.standardOutput =
                                 QString::fromUtf8(process->readAllStandardOutput()).toStdString();
                             outcome.standardError =
                                 QString::fromUtf8(process->readAllStandardError()).toStdString();
                         }
                         // The folder goes before settle(), so a caller resumed by a finished run
                         // finds it already removed. The process is deleted later because this
                         // code runs inside its own signal.
                         state->folder.reset();
                         process->deleteLater();
                         state->settle();
                     });
    QObject::connect(process, &QProcess::errorOccurred, process,
                     [state, process](QProcess::ProcessError error) {
                         // QProcess emits no finished signal for a process that never started, so
                         // this branch has to do the same cleanup itself.
                         if (error != QProcess::FailedToStart) {
                             return;  // the end of the process follows
                         }
                         if (!state->settled.isComplete()) {
                             state->outcome.state = PageHostOutcome::State::FailedToStart;
                             state->outcome.error = process->errorString().toStdString();
                         }
                         state->folder.reset();
                         process->deleteLater();
                         state->settle();
                     });
    // Both timers have the process as their context and vanish with it. With a wait of 30 s and a
    // killAfter of 60 s, the caller resumes at 30 s and the process is killed at 90 s; the kill
    // then leads to the finished handler, which removes the folder.
    QTimer::singleShot(wait, Qt::PreciseTimer, process, [state, process, killAfter] {
        if (state->settled.isComplete()) {
            return;
        }
        QTimer::singleShot(killAfter, process, [process] { process->kill(); });
        state->outcome.state = PageHostOutcome::State::TimedOut;
        state->settle();
    });

    // Started only after the handlers are connected, since a failed start may be reported from
    // within start().
    process->start();
    return state;
}

}  // namespace

QCoro::Task<PageHostOutcome> runPageHost(QString program, QStringList arguments,
                                         std::unique_ptr<PrintJobFolder> folder,
                                         std::chrono::milliseconds wait,
                                         std::chrono::milliseconds killAfter) {
    const std::shared_ptr<PageHostRunState> state =
        _startPageHost(program, arguments, std::move(folder), wait, killAfter);
    co_await state->settled.wait();
    // A copy: QCoro moves from what co_return is given.
    PageHostOutcome outcome = state->outcome;
    co_return outcome;
}

}  // namespace lumbrisk
