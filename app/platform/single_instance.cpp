#include "platform/single_instance.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

namespace lumbrisk {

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

QString SingleInstanceGuard::_folder() const {
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        return QString::fromLocal8Bit(runtime);
    }
    return QDir::tempPath() + QStringLiteral("/lumbrisk-%1").arg(::getuid());
}

SingleInstanceGuard::Outcome SingleInstanceGuard::acquire() {
    const QString folder = _folder();
    if (!QDir().mkpath(folder)) {
        return Outcome::Failed;
    }
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    const QByteArray lockPath = QFile::encodeName(folder + "/" + _name + ".lock");
    _lockFd = ::open(lockPath.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (_lockFd < 0) {
        return Outcome::Failed;
    }
    if (::flock(_lockFd, LOCK_EX | LOCK_NB) != 0) {
        ::close(_lockFd);
        _lockFd = -1;
        return errno == EWOULDBLOCK ? Outcome::AlreadyRunning : Outcome::Failed;
    }
    // We hold the lock, so a socket file left by a killed copy is stale.
    const QString socketPath = folder + "/" + _name + ".socket";
    QLocalServer::removeServer(socketPath);
    _server = new QLocalServer(this);
    _server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!_server->listen(socketPath)) {
        return Outcome::Failed;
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
    return Outcome::Acquired;
}

bool SingleInstanceGuard::activateRunningInstance(int timeoutMs) const {
    QLocalSocket socket;
    socket.connectToServer(_folder() + "/" + _name + ".socket");
    if (!socket.waitForConnected(timeoutMs)) {
        return false;
    }
    socket.write("show\n");
    const bool written = socket.waitForBytesWritten(timeoutMs);
    socket.disconnectFromServer();
    return written;
}

}  // namespace lumbrisk
