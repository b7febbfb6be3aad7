#include "account/http_exchange.h"

#include <cmath>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

#include <QCoro/QCoroNetworkReply>
#include <QCoro/QCoroTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>

#include "account/account_config.h"
#include "account/windows_firebase_rest_service.h"
#include "core/text.h"
#include "platform/freed_memory_wipe.h"

namespace lumbrisk {
namespace {

WindowsFirebaseRestException timeoutError() {
    return WindowsFirebaseRestException("network_timeout",
                                        "Request timed out. Check internet and try again.");
}

WindowsFirebaseRestException socketError() {
    return WindowsFirebaseRestException("network_error",
                                        "No internet connection. Please try again.");
}

// Errors below 200 are those of the connection itself (refused, closed,
// host not found, time-out, TLS, proxy); the rest are HTTP answers.
bool isConnectionError(QNetworkReply::NetworkError error) {
    return error != QNetworkReply::NoError && static_cast<int>(error) < 200;
}

struct DeleteLater {
    void operator()(QObject* object) const {
        if (object) {
            object->deleteLater();
        }
    }
};

// A request's body for as long as its reply may read it (a child of the
// reply): the reply reads the bytes where they lie, so no copy of ours is
// left behind, and they are wiped when the exchange ends and again as they go.
class HeldRequestBody : public QObject {
public:
    explicit HeldRequestBody(SecretText text) : _text(std::move(text)) {}
    QByteArray bytes() const {
        return QByteArray::fromRawData(_text.data(), static_cast<qsizetype>(_text.size()));
    }
    void wipe() { _text.wipe(); }

private:
    SecretText _text;
};

// The answer of a finished reply, or the failure it stands for.
HttpAnswer answerOf(QNetworkReply& reply, bool timedOut) {
    const auto error = reply.error();
    if (timedOut || error == QNetworkReply::TimeoutError) {
        throw timeoutError();
    }
    if (error == QNetworkReply::SslHandshakeFailedError) {
        throw std::runtime_error("The secure connection to the server failed.");
    }
    if (error == QNetworkReply::OperationCanceledError) {
        throw socketError();
    }
    if (isConnectionError(error)) {
        throw socketError();
    }
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    if (!status.isValid()) {
        throw std::runtime_error("The server's answer could not be read.");
    }
    HttpAnswer answer;
    answer.status = status.toInt();
    answer.body = reply.readAll().toStdString();
    if (!isValidUtf8(answer.body)) {
        throw std::runtime_error("The server's answer is not UTF-8 text.");
    }
    return answer;
}

}  // namespace

std::chrono::milliseconds scaledLimit(std::chrono::milliseconds limit) {
    const double scale = AccountConfig::current().timeLimitScale;
    if (!(scale > 0) || scale == 1.0) {
        return limit;
    }
    return std::chrono::milliseconds(
        std::max<std::int64_t>(1, std::llround(static_cast<double>(limit.count()) * scale)));
}

QCoro::Task<HttpAnswer> httpExchange(HttpRequest request) {
    std::optional<FreedMemoryWipe> wipe;
    if (request.wipesFreedMemory) {
        wipe.emplace();
    }
    // A client per request: nothing is shared or kept open afterwards.
    std::unique_ptr<QNetworkAccessManager, DeleteLater> client(new QNetworkAccessManager);
    client->setRedirectPolicy(request.followRedirects ? QNetworkRequest::NoLessSafeRedirectPolicy
                                                      : QNetworkRequest::ManualRedirectPolicy);

    QNetworkRequest qtRequest(request.url);
    if (request.method == HttpRequest::Method::Post) {
        qtRequest.setRawHeader("Content-Type", "application/json; charset=utf-8");
    }
    for (const auto& [name, value] : request.headers) {
        qtRequest.setRawHeader(QByteArray::fromStdString(name), QByteArray::fromStdString(value));
    }

    auto* held = new HeldRequestBody(std::move(request.body));
    QNetworkReply* raw = request.method == HttpRequest::Method::Post
                             ? client->post(qtRequest, held->bytes())
                             : client->get(qtRequest);
    held->setParent(raw);
    const QPointer<HeldRequestBody> body(held);
    std::unique_ptr<QNetworkReply, DeleteLater> reply(raw);

    // One timer, re-armed at each stage: connect and send, response headers,
    // then the whole body.
    QTimer stage;
    stage.setSingleShot(true);
    bool timedOut = false;
    QPointer<QNetworkReply> guard(raw);
    QObject::connect(&stage, &QTimer::timeout, raw, [&timedOut, guard] {
        timedOut = true;
        // Aborting finishes the reply, which resumes this coroutine; queue it
        // so that the timer's own signal has returned by then.
        QMetaObject::invokeMethod(
            guard.data(),
            [guard] {
                if (guard) {
                    guard->abort();
                }
            },
            Qt::QueuedConnection);
    });
    const auto responseLimit = request.responseLimit;
    // The connection is open once TLS is up or the request went out.
    QObject::connect(raw, &QNetworkReply::encrypted, &stage,
                     [&stage, responseLimit] { stage.start(responseLimit); });
    QObject::connect(raw, &QNetworkReply::requestSent, &stage,
                     [&stage, responseLimit] { stage.start(responseLimit); });
    QObject::connect(raw, &QNetworkReply::metaDataChanged, &stage,
                     [&stage, responseLimit] { stage.start(responseLimit); });
    stage.start(request.connectLimit);

    if (!raw->isFinished()) {
        co_await qCoro(raw).waitForFinished();
    }
    // Nothing reads the body any more; the memory stays the reply's until it goes.
    if (body) {
        body->wipe();
    }
    stage.stop();
    QObject::disconnect(raw, nullptr, &stage, nullptr);

    std::exception_ptr failure;
    HttpAnswer answer;
    try {
        answer = answerOf(*raw, timedOut);
    } catch (...) {
        failure = std::current_exception();
    }
    if (wipe) {
        // The client goes now rather than later, its network thread with
        // it: the buffers its sockets wrote the request into are let go
        // while they are overwritten. First out of the reply's own signal.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
        delete reply.release();
        delete client.release();
        // Its network thread may end a moment later, letting go of the
        // rest as it does.
        co_await wipe->threadsEnded("QNetworkAccessM", std::chrono::seconds(5));
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return answer;
}

}  // namespace lumbrisk
