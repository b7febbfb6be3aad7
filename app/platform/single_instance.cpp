#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <cerrno>
#include <cstring>

namespace lumbrisk {
namespace {

QString errorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// A real folder (lstat: a link does not count) owned by this user with mode
// 0700, so no other user can add, remove or replace anything in it.
bool isPrivateFolder(const QByteArray& path) {
    struct stat info {};
    return ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::getuid() && (info.st_mode & 0777) == 0700;
}

// Makes `path` as a private folder unless something is there already; either
// way answers whether the path is now a private folder of this user.
bool ensurePrivateFolder(const QByteArray& path) {
    if (::mkdir(path.constData(), 0700) == 0) {
        // The umask may have narrowed the mode; the folder is ours.
        ::chmod(path.constData(), 0700);
    }
    return isPrivateFolder(path);
}

// Removes what sits at `path` (a file, link, socket or folder) in a folder of
// our own. A folder that is not empty and not ours to empty is moved aside
// under a new name, which needs only our write access to the parent.
bool removeEntry(const QByteArray& path) {
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0) {
        return errno == ENOENT;
    }
    if (!S_ISDIR(info.st_mode)) {
        return ::unlink(path.constData()) == 0 || errno == ENOENT;
    }
    if (::rmdir(path.constData()) == 0) {
        return true;
    }
    for (int i = 0; i < 100; ++i) {
        const QByteArray aside =
            path + ".stale-" + QByteArray::number(::getpid()) + "-" + QByteArray::number(i);
        struct stat existing {};
        if (::lstat(aside.constData(), &existing) == 0) {
            continue;
        }
        return ::rename(path.constData(), aside.constData()) == 0;
    }
    return false;
}

}  // namespace

SingleInstanceGuard::SingleInstanceGuard(QString name, QObject* parent)
    : QObject(parent), _name(std::move(name)) {}

SingleInstanceGuard::~SingleInstanceGuard() {
    release();
}

void SingleInstanceGuard::release() {
    if (_server) {
        _server->close();
        delete _server;
        _server = nullptr;
    }
    if (_lockFd >= 0) {
        ::flock(_lockFd, LOCK_UN);
        ::close(_lockFd);
        _lockFd = -1;
    }
}

SingleInstanceGuard::Outcome SingleInstanceGuard::_fail(const QString& reason) {
    release();
    _failure = reason;
    return Outcome::Failed;
}

bool SingleInstanceGuard::_chooseFolder() {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && ensurePrivateFolder(runtime)) {
        _folder = QFile::decodeName(runtime);
        return true;
    }
    // Qt gives an empty path for a TMPDIR that does not exist.
    QString temp = QDir::tempPath();
    if (temp.isEmpty()) {
        temp = QStringLiteral("/tmp");
    }
    const QString base = QStringLiteral("lumbrisk-%1").arg(::getuid());
    if (ensurePrivateFolder(QFile::encodeName(temp + "/" + base))) {
        _folder = temp + "/" + base;
        return true;
    }
    // The usual name is taken by something we cannot trust. Every copy takes
    // the first fresh-named folder that is ours, so they all meet in one.
    const auto firstOwn = [&]() -> QString {
        const QStringList names = QDir(temp).entryList(
            {base + "-*"}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString& name : names) {
            if (isPrivateFolder(QFile::encodeName(temp + "/" + name))) {
                return temp + "/" + name;
            }
        }
        return {};
    };
    _folder = firstOwn();
    if (!_folder.isEmpty()) {
        return true;
    }
    QByteArray pattern = QFile::encodeName(temp + "/" + base + "-XXXXXX");
    if (!::mkdtemp(pattern.data())) {
        _failure =
            QStringLiteral("Lumbrisk cannot start: it could not make a private folder in %1 (%2).")
                .arg(temp, errorText(errno));
        return false;
    }
    // Another copy starting at the same moment may have made one too: both
    // settle on the first by name, and the other one is left empty.
    _folder = firstOwn();
    if (_folder != QFile::decodeName(pattern)) {
        ::rmdir(pattern.constData());
    }
    if (_folder.isEmpty()) {
        _failure = QStringLiteral(
                       "Lumbrisk cannot start: its private folder in %1 was changed "
                       "while it started.")
                       .arg(temp);
        return false;
    }
    return true;
}

bool SingleInstanceGuard::_openLock(const QString& lockPath) {
    const QByteArray path = QFile::encodeName(lockPath);
    for (int attempt = 0; attempt < 2; ++attempt) {
        // O_NOFOLLOW: a link in the lock file's place is never followed.
        const int fd =
            ::open(path.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0600);
        const int openError = errno;
        struct stat info {};
        if (fd >= 0) {
            if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::getuid()) {
                _lockFd = fd;
                return true;
            }
            ::close(fd);
        } else if (::lstat(path.constData(), &info) == 0 && S_ISREG(info.st_mode) &&
                   info.st_uid == ::getuid()) {
            // Our own lock file that cannot be opened: a running copy may hold
            // it, so it is never replaced.
            _failure = QStringLiteral(
                           "Lumbrisk cannot start: its lock file %1 cannot be opened "
                           "(%2).")
                           .arg(lockPath, errorText(openError));
            return false;
        }
        // Not ours (left by a start under sudo) or not a file: in our private
        // folder it can only be stale, so it makes room for a lock of our own.
        if (attempt == 0 && !removeEntry(path)) {
            _failure = QStringLiteral(
                           "Lumbrisk cannot start: %1 belongs to another user and "
                           "cannot be removed (%2). Remove it and start Lumbrisk "
                           "again.")
                           .arg(lockPath, errorText(errno));
            return false;
        }
    }
    _failure =
        QStringLiteral("Lumbrisk cannot start: its lock file %1 cannot be made.").arg(lockPath);
    return false;
}

bool SingleInstanceGuard::_listen(const QString& socketPath) {
    // We hold the lock, so whatever sits here was left by a copy that ended
    // (or is not ours at all).
    if (!removeEntry(QFile::encodeName(socketPath))) {
        _failure = QStringLiteral(
                       "Lumbrisk cannot start: %1 is in the way of its socket and "
                       "cannot be removed (%2).")
                       .arg(socketPath, errorText(errno));
        return false;
    }
    _server = new QLocalServer(this);
    _server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!_server->listen(socketPath)) {
        _failure = QStringLiteral("Lumbrisk cannot start: it cannot listen on %1 (%2).")
                       .arg(socketPath, _server->errorString());
        return false;
    }
    connect(_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = _server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->readAll().contains("show")) {
                    emit activationRequested();
                }
                socket->disconnectFromServer();
            });
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
    return true;
}

SingleInstanceGuard::Outcome SingleInstanceGuard::acquire() {
    release();
    _failure.clear();
    _folder.clear();
    if (!_chooseFolder()) {
        return _fail(_failure);
    }
    if (!_openLock(_folder + "/" + _name + ".lock")) {
        return _fail(_failure);
    }
    if (::flock(_lockFd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(_lockFd);
        _lockFd = -1;
        if (error == EWOULDBLOCK) {
            return Outcome::AlreadyRunning;
        }
        return _fail(QStringLiteral("Lumbrisk cannot start: its lock file %1 cannot be locked "
                                    "(%2).")
                         .arg(_folder + "/" + _name + ".lock", errorText(error)));
    }
    if (!_listen(_folder + "/" + _name + ".socket")) {
        return _fail(_failure);
    }
    return Outcome::Acquired;
}

bool SingleInstanceGuard::activateRunningInstance(int timeoutMs) const {
    if (_folder.isEmpty()) {
        return false;
    }
    QLocalSocket socket;
    socket.connectToServer(_folder + "/" + _name + ".socket");
    if (!socket.waitForConnected(timeoutMs)) {
        return false;
    }
    socket.write("show\n");
    const bool written = socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    return written;
}

}  // namespace lumbrisk
