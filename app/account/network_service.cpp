#include "account/network_service.h"

#include <optional>

#include "account/account_config.h"
#include "account/http_exchange.h"
#include "core/clock.h"

namespace lumbrisk {
namespace {

using namespace std::chrono_literals;

constexpr std::int64_t kRememberMicros = 3LL * 1000000;

struct Remembered {
    bool online = false;
    std::int64_t atMicros = 0;
};

std::optional<Remembered> gLast;

QCoro::Task<bool> probe() {
    try {
        HttpRequest request;
        request.method = HttpRequest::Method::Get;
        request.url = QUrl(QString::fromStdString(AccountConfig::current().connectivityProbeUrl));
        request.connectLimit = scaledLimit(2s);
        // The body is read and dropped; it gets the same short limit so a
        // trickling answer cannot hold the caller.
        request.responseLimit = scaledLimit(2s);
        request.followRedirects = true;
        const HttpAnswer answer = co_await httpExchange(std::move(request));
        co_return answer.status == 200 || answer.status == 204;
    } catch (...) {
        co_return false;
    }
}

}  // namespace

QCoro::Task<bool> NetworkService::hasInternet() {
    const std::int64_t now = clock().nowMicros();
    if (gLast) {
        const std::int64_t age = now - gLast->atMicros;
        // A clock set back does not keep an old answer alive.
        if (age >= 0 && age <= kRememberMicros) {
            const bool online = gLast->online;
            co_return online;
        }
    }
    const bool online = co_await probe();
    gLast = Remembered{online, clock().nowMicros()};
    co_return online;
}

void NetworkService::resetForTesting() {
    gLast.reset();
}

}  // namespace lumbrisk
