#pragma once

#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QLocalServer;

namespace lumbrisk {

// Lets one copy of the program run per user. The first copy holds an
// exclusive lock on a file in the user's runtime folder (the kernel drops it
// when the process ends, also when it is killed) and listens on a local
// socket beside it; a later copy asks the first, through that socket, to
// show its window.
class SingleInstanceGuard : public QObject {
    Q_OBJECT
public:
    enum class Outcome { Acquired, AlreadyRunning, Failed };

    // `name` names the lock and socket; the folder is XDG_RUNTIME_DIR or, when
    // unset, a private folder under the temporary directory.
    explicit SingleInstanceGuard(QString name, QObject* parent = nullptr);
    ~SingleInstanceGuard() override;

    Outcome acquire();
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
    QString _folder() const;

    QString _name;
    int _lockFd = -1;
    QLocalServer* _server = nullptr;
};

}  // namespace lumbrisk
