#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QLocalServer;

namespace lumbrisk {

// Lets one copy of the program run per user. The first copy holds an
// exclusive lock on a file in a folder private to the user (the kernel drops
// the lock when the process ends, also when it is killed) and listens on a
// local socket beside it; a later copy asks the first, through that socket,
// to show its window.
//
// The folder is XDG_RUNTIME_DIR, or else "lumbrisk-<uid>" in the temporary
// directory, each used only when it is a real folder (not a link) owned by
// the user with mode 0700. Where neither is, the user gets a private folder
// "lumbrisk-<uid>-XXXXXX" of a fresh name; later copies find it because no
// other user can make a folder that the user owns. Inside the folder, a lock
// file or socket that is not the user's own (left by a start under sudo, a
// link or a folder in its place) is replaced.
class SingleInstanceGuard : public QObject {
    Q_OBJECT
public:
    enum class Outcome { Acquired, AlreadyRunning, Failed };

    // `name` names the lock and socket files.
    explicit SingleInstanceGuard(QString name, QObject* parent = nullptr);
    ~SingleInstanceGuard() override;

    Outcome acquire();
    // After acquire() failed: why, in words for the user.
    QString failureReason() const { return _failure; }
    // The folder acquire() settled on (empty before it, or when none was usable).
    QString folder() const { return _folder; }

    // From a later copy: asks the running copy to show its window. Returns
    // whether the request was delivered (the first copy may still be starting).
    bool activateRunningInstance(int timeoutMs = 1000) const;

public slots:
    // Gives the guard up early, so that a copy started now can take it.
    void release();

signals:
    // In the first copy: a later copy asked for the window.
    void activationRequested();

private:
    Outcome _fail(const QString& reason);
    bool _chooseFolder();
    bool _openLock(const QString& lockPath);
    bool _listen(const QString& socketPath);

    QString _name;
    QString _folder;
    QString _failure;
    int _lockFd = -1;
    QLocalServer* _server = nullptr;
};

}  // namespace lumbrisk
