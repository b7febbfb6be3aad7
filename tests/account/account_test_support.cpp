/*
 * Gives the account tests one PC's services over temporary files and a scripted HTTP server on the
 * loopback address. The server reads a request until it is whole, records it, asks the handler for
 * a FakeResponse and then answers at once, answers late, hangs up or stays silent. It runs on the
 * event loop of the thread that made it, so a test that blocks that loop gets no answer. main
 * provides the application object this needs.
 */
#include "account_test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <cstdlib>

#include "core/text.h"

namespace lumbrisk::testing {

TempStores::TempStores() {
    // Each service is built from the ones before it, so the order matters. The members are
    // declared in the same order with the folder first, so the services go before the files they
    // work on.
    const std::filesystem::path folder(_dir.path().toStdString());
    _settings = std::make_unique<SettingsStore>(folder / "settings.json");
    _secrets = std::make_unique<SecretStore>(folder / "secrets.json");
    _rest = std::make_unique<WindowsFirebaseRestService>(*_settings, *_secrets);
    _device = std::make_unique<DeviceService>(*_settings);
    _usage = std::make_unique<AppConversionTrackingService>(*_settings, *_rest, *_device);
    _security = std::make_unique<SecurityService>(*_settings, *_rest);
    _storeService = std::make_unique<StoreService>(*_settings, *_rest, *_usage, *_device);
}

TempStores::~TempStores() = default;

std::filesystem::path TempStores::folder() const {
    return _dir.path().toStdString();
}

Json FakeRequest::json() const {
    // A body that is not valid JSON gives a default Json instead of an exception, so a test sees a
    // failed comparison.
    return parseJson(body).value_or(Json());
}

FakeResponse FakeResponse::json(int status, const Json& value) {
    FakeResponse response;
    response.status = status;
    response.body = writeJson(value);
    return response;
}

FakeHttpServer::FakeHttpServer() {
    // Until a test sets a handler, every request gets status 200 and an empty object.
    _handler = [](const FakeRequest&) { return FakeResponse{}; };
    QObject::connect(&_server, &QTcpServer::newConnection, [this] {
        // One signal can stand for several waiting connections, so all of them are taken.
        while (QTcpSocket* socket = _server.nextPendingConnection()) {
            _serve(socket);
        }
    });
    // Port 0 lets the system pick a free port, so servers can run side by side. baseUrl reads the
    // chosen port back.
    if (!_server.listen(QHostAddress::LocalHost, 0)) {
        throw std::runtime_error("The fake server could not listen.");
    }
}

FakeHttpServer::~FakeHttpServer() {
    _server.close();
}

std::string FakeHttpServer::baseUrl() const {
    return "http://127.0.0.1:" + std::to_string(_server.serverPort()) + "/";
}

std::vector<FakeRequest> FakeHttpServer::requestsTo(const std::string& path) const {
    std::vector<FakeRequest> out;
    for (const auto& request : _requests) {
        // Compares the whole path, leading slash included and query left out. The result holds
        // copies, which stay valid after clearRequests.
        if (request.path == path) {
            out.push_back(request);
        }
    }
    return out;
}

AccountConfig accountConfigAt(const std::string& baseUrl, double timeLimitScale) {
    AccountConfig config;
    config.identityServiceUrl = baseUrl + "identity/";
    config.tokenServiceUrl = baseUrl + "token/";
    config.functionsBaseUrl = baseUrl + "functions/";
    config.connectivityProbeUrl = baseUrl + "probe";
    config.identityApiKey = "test-key";
    config.productWebAddress = "https://lumbrisk.example";
    config.timeLimitScale = timeLimitScale;
    return config;
}

AccountConfig FakeHttpServer::config(double timeLimitScale) const {
    return accountConfigAt(baseUrl(), timeLimitScale);
}

void FakeHttpServer::_serve(QTcpSocket* socket) {
    // A request may arrive in pieces over several readyRead signals, so the handler for them
    // shares this buffer and parses again from the start each time.
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
        buffer->append(socket->readAll());
        const qsizetype end = buffer->indexOf("\r\n\r\n");
        if (end < 0) {
            return;
        }
        FakeRequest request;
        const QList<QByteArray> lines = buffer->left(end).split('\n');
        const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
        request.method = first.value(0).toStdString();
        const std::string target = first.value(1).toStdString();
        const auto question = target.find('?');
        // "POST /identity/x?key=1 HTTP/1.1" gives the path "/identity/x" and the query "key=1".
        request.path = target.substr(0, question);
        request.query = question == std::string::npos ? "" : target.substr(question + 1);
        qsizetype length = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0) {
                continue;
            }
            // Header names come in any case. Lower-casing them lets the length be found below and
            // gives tests one spelling to look up.
            const std::string name = toLower(line.left(colon).trimmed().toStdString());
            const std::string value = line.mid(colon + 1).trimmed().toStdString();
            request.headers[name] = value;
            if (name == "content-length") {
                length = std::stoll(value);
            }
        }
        // The 4 is the blank line's "\r\n\r\n". With the headers ending at 100 and a length of 20,
        // it waits for 124 bytes; with no length given, the request is whole at the blank line.
        if (buffer->size() < end + 4 + length) {
            return;
        }
        request.body = buffer->mid(end + 4, length).toStdString();
        buffer->clear();
        // One request per connection: later bytes on this socket are not read as another.
        QObject::disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);
        // Recorded before the handler runs, so requests that are stalled or cut off count as seen
        // too.
        _requests.push_back(request);
        const FakeResponse response = _handler(request);
        if (response.never) {
            return;
        }
        // The client may give up during the delay and the socket be deleted; the guard then turns
        // null.
        QPointer<QTcpSocket> guard(socket);
        auto send = [guard, response] {
            if (!guard) {
                return;
            }
            if (response.hangUp) {
                guard->abort();
                return;
            }
            QByteArray out = "HTTP/1.1 " + QByteArray::number(response.status) + " Status\r\n";
            out += "Content-Type: application/json; charset=utf-8\r\n";
            out +=
                "Content-Length: " + QByteArray::number(qsizetype(response.body.size())) + "\r\n";
            out += "Connection: close\r\n\r\n";
            out += QByteArray::fromStdString(response.body);
            guard->write(out);
            // Closes only once the written bytes have gone out, whereas abort above drops the
            // connection at once.
            guard->disconnectFromHost();
        };
        if (response.delay.count() > 0) {
            QTimer::singleShot(response.delay, socket, send);
        } else {
            send();
        }
    });
}

Json identityAnswer(const std::string& uid, const std::string& email, const std::string& idToken,
                    const std::string& refreshToken, const Json& expiresIn) {
    Json answer = Json::object();
    answer["kind"] = "identitytoolkit#VerifyPasswordResponse";
    answer["localId"] = uid;
    answer["email"] = email;
    answer["idToken"] = idToken;
    answer["refreshToken"] = refreshToken;
    // Passing null leaves the field out, for tests of an answer without a lifetime.
    if (!expiresIn.is_null()) {
        answer["expiresIn"] = expiresIn;
    }
    return answer;
}

}  // namespace lumbrisk::testing

// Coroutines and sockets need an application object and its event loop.
int main(int argc, char** argv) {
    // Fixes local time at UTC+5:30 on every machine, before anything asks for it: kNow, 08:40 UTC,
    // is 14:10 local.
    setenv("TZ", "Asia/Kolkata", 1);
    tzset();
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
