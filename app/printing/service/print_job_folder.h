#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <chrono>
#include <memory>
#include <string>

#include <qcoro/qcorotask.h>

namespace lumbrisk {

// The private folder of one page job in the temporary directory: a new
// unique name that begins with the job kind's prefix, readable by this user
// only, removed with everything in it when the object goes.
class PrintJobFolder {
public:
    // Throws std::runtime_error when the folder cannot be made.
    explicit PrintJobFolder(const QString& namePrefix);

    QString path() const { return _dir.path(); }
    QString filePath(const QString& fileName) const { return _dir.filePath(fileName); }
    // Writes (or replaces) one file; throws std::runtime_error on failure.
    QString writeFile(const QString& fileName, const QByteArray& bytes) const;

private:
    QTemporaryDir _dir;
};

// How a page host run ended, as far as the waiting caller saw it.
struct PageHostOutcome {
    enum class State { Finished, TimedOut, FailedToStart };
    State state = State::FailedToStart;
    bool crashed = false;
    int exitCode = -1;
    std::string standardOutput;
    std::string standardError;
    std::string error;  // why it did not start
};

// Starts `program` with `arguments` (each passed unchanged, no shell) and
// waits at most `wait` for it to end. The job folder belongs to the run and
// is removed only once the process has ended, never while it may still read
// it; a process still running `killAfter` past the end of the wait is
// killed.
QCoro::Task<PageHostOutcome> runPageHost(QString program, QStringList arguments,
                                         std::unique_ptr<PrintJobFolder> folder,
                                         std::chrono::milliseconds wait,
                                         std::chrono::milliseconds killAfter);

}  // namespace lumbrisk
