#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include <QCoro/QCoroTask>
#include <QUrl>

#include "core/secret_text.h"

namespace lumbrisk {

struct HttpAnswer {
    int status = 0;
    std::string body;  // valid UTF-8
};

struct HttpRequest {
    enum class Method { Get, Post };
    Method method = Method::Post;
    QUrl url;
    // May hold a password or a token: handed to the network where it lies,
    // and wiped once the answer is in.
    SecretText body;
    std::vector<std::pair<std::string, std::string>> headers;
    // Limit for opening the connection and sending; then for the response
    // headers; then again for reading the whole body.
    std::chrono::milliseconds connectLimit{12000};
    std::chrono::milliseconds responseLimit{12000};
    bool followRedirects = false;
    // The body holds the owner's password: memory the process lets go is
    // overwritten from the start of the exchange until its client has gone,
    // so no copy the network stack made of the request is left behind.
    bool wipesFreedMemory = false;
};

// One request on a client of its own, closed on every path (no connection
// reuse). The body is read from the request's own storage, never copied by
// us, and overwritten as soon as the request has ended (answered, failed or
// timed out). A time-out throws WindowsFirebaseRestException "network_timeout", a
// socket failure "network_error"; a body that is not UTF-8, a TLS failure or
// a malformed answer throws std::runtime_error. TLS certificates are checked.
QCoro::Task<HttpAnswer> httpExchange(HttpRequest request);

// A limit of the cloud client scaled for tests (AccountConfig::timeLimitScale).
std::chrono::milliseconds scaledLimit(std::chrono::milliseconds limit);

}  // namespace lumbrisk
