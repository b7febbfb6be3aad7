#pragma once

#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QCoro/QCoroTask>

#include "account/account_config.h"
#include "account/app_conversion_tracking_service.h"
#include "account/device_service.h"
#include "account/security_service.h"
#include "account/store_service.h"
#include "account/windows_firebase_rest_service.h"
#include "core/clock.h"
#include "core/json.h"
#include "platform/secret_store.h"
#include "platform/settings_store.h"

#include "support/event_loop.h"
#include "support/task_runner.h"

namespace lumbrisk::testing {

// The fixed "now" of the account tests: 2026-03-05 in microseconds.
inline constexpr std::int64_t kNow = 1772700000LL * 1000000;

// Text the test knows to be valid JSON.
inline Json parsed(const char* text) {
    return parseJson(text).value();
}

// One PC's account side: settings and secret stores in a temporary folder
// and the account services over them.
class TempStores {
public:
    TempStores();
    ~TempStores();
    SettingsStore& settings() { return *_settings; }
    SecretStore& secrets() { return *_secrets; }
    WindowsFirebaseRestService& rest() { return *_rest; }
    DeviceService& device() { return *_device; }
    AppConversionTrackingService& usage() { return *_usage; }
    SecurityService& security() { return *_security; }
    StoreService& storeService() { return *_storeService; }
    std::filesystem::path folder() const;

private:
    QTemporaryDir _dir;
    std::unique_ptr<SettingsStore> _settings;
    std::unique_ptr<SecretStore> _secrets;
    std::unique_ptr<WindowsFirebaseRestService> _rest;
    std::unique_ptr<DeviceService> _device;
    std::unique_ptr<AppConversionTrackingService> _usage;
    std::unique_ptr<SecurityService> _security;
    std::unique_ptr<StoreService> _storeService;
};

struct FakeRequest {
    std::string method;
    std::string path;  // without the query
    std::string query;
    std::map<std::string, std::string> headers;  // lower-case names
    std::string body;

    Json json() const;
};

struct FakeResponse {
    int status = 200;
    std::string body = "{}";
    std::chrono::milliseconds delay{0};  // before anything is sent
    bool never = false;                  // stall: never answer
    bool hangUp = false;                 // close the connection without an answer

    static FakeResponse json(int status, const Json& value);
};

// An account configuration whose every address lies under `baseUrl`:
// identity/, token/, functions/ and probe.
AccountConfig accountConfigAt(const std::string& baseUrl, double timeLimitScale);

// A small HTTP/1.1 server on 127.0.0.1 that answers each request through a
// handler and keeps every request it saw.
class FakeHttpServer {
public:
    using Handler = std::function<FakeResponse(const FakeRequest&)>;

    FakeHttpServer();
    ~FakeHttpServer();

    void setHandler(Handler handler) { _handler = std::move(handler); }
    std::string baseUrl() const;
    const std::vector<FakeRequest>& requests() const { return _requests; }
    std::vector<FakeRequest> requestsTo(const std::string& path) const;
    void clearRequests() { _requests.clear(); }

    // An account configuration whose every address points at this server:
    // /identity/, /token/, /functions/ and /probe; time limits scaled down.
    AccountConfig config(double timeLimitScale = 0.25) const;

private:
    void _serve(QTcpSocket* socket);

    QTcpServer _server;
    Handler _handler;
    std::vector<FakeRequest> _requests;
};

// Answers an identity sign-in/sign-up like the real service would.
Json identityAnswer(const std::string& uid, const std::string& email, const std::string& idToken,
                    const std::string& refreshToken, const Json& expiresIn = Json("3600"));

}  // namespace lumbrisk::testing
