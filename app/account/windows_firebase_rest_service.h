#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "core/json.h"
#include "core/secret_text.h"
#include "core/timestamp.h"

namespace lumbrisk {

class SecretStore;
class SettingsStore;

// The signed-in owner account. Its tokens are secrets: never print them.
struct WindowsFirebaseSession {
    std::string uid;
    std::string email;
    std::string idToken;
    std::string refreshToken;
    Timestamp expiresAt;

    // True when the id token expires within the next 300 seconds.
    bool shouldRefresh() const;

    bool operator==(const WindowsFirebaseSession&) const = default;
};

// The one error of the cloud client. `message` is ready to show unchanged.
class WindowsFirebaseRestException : public std::exception {
public:
    WindowsFirebaseRestException(std::string code, std::string message)
        : _code(std::move(code)), _message(std::move(message)) {}
    const std::string& code() const { return _code; }
    const std::string& message() const { return _message; }
    const char* what() const noexcept override { return _message.c_str(); }

private:
    std::string _code;
    std::string _message;
};

struct CurrentSessionOptions {
    bool forceRefresh = false;
    bool recoverEmail = false;
};

struct CallFunctionOptions {
    std::optional<std::string> appCheckToken;
    std::function<void()> beforeSend;
    std::optional<std::string> expectedOwnerUid;
};

// The application's only road to the owner's cloud account: the identity
// service, the token service and the cloud functions, over HTTPS with JSON.
// The session lives in the settings store (user id, e-mail, expiry) and the
// secret store (both tokens). Every failure that the mapping rules cover is a
// WindowsFirebaseRestException; other failures pass unchanged.
class WindowsFirebaseRestService {
public:
    // The session lives in `settings` and `secrets`; both must outlive this.
    WindowsFirebaseRestService(SettingsStore& settings, SecretStore& secrets);
    WindowsFirebaseRestService(const WindowsFirebaseRestService&) = delete;
    WindowsFirebaseRestService& operator=(const WindowsFirebaseRestService&) = delete;

    // The password goes into the request as it is and is wiped from every
    // buffer of ours once the request has ended.
    QCoro::Task<WindowsFirebaseSession> signUp(std::string email, SecretText password);
    QCoro::Task<WindowsFirebaseSession> signIn(std::string email, SecretText password);
    QCoro::Task<> sendPasswordReset(std::string email);
    // Deletes the signed-in account, then signs out; nothing without a session.
    QCoro::Task<> deleteCurrentAccount();
    QCoro::Task<> signOut();
    QCoro::Task<std::optional<WindowsFirebaseSession>> currentSession(
        CurrentSessionOptions options);
    QCoro::Task<std::optional<WindowsFirebaseSession>> currentSession() {
        return currentSession(CurrentSessionOptions());
    }
    // Calls the named cloud function with `data` (an object) and answers its
    // `result` object (empty when it has none).
    QCoro::Task<Json> callFunction(std::string name, Json data, CallFunctionOptions options);
    QCoro::Task<Json> callFunction(std::string name, Json data) {
        // Not a default argument: GCC 12 destroys an aggregate temporary
        // passed to a coroutine inside a co_await twice.
        return callFunction(std::move(name), std::move(data), CallFunctionOptions());
    }

    // The decoded object of a 2xx answer; throws for anything else.
    static Json decodeHttpResponse(std::string_view body, int status);
    static WindowsFirebaseRestException exceptionFromResponse(const Json& body, int status);

    // Raised by every sign-in, sign-up and sign-out; a refresh or e-mail
    // recovery writes only while it is unchanged.
    std::int64_t sessionRevision() const { return _sessionRevision; }

    // Settings keys of the stored session.
    static constexpr const char* kUidKey = "pcFirebaseUid";
    static constexpr const char* kEmailKey = "pcFirebaseEmail";
    static constexpr const char* kIdTokenKey = "pcFirebaseIdToken";
    static constexpr const char* kRefreshTokenKey = "pcFirebaseRefreshToken";
    static constexpr const char* kExpiresAtKey = "pcFirebaseExpiresAt";

    static std::string _friendlyError(const std::string& code);
    static Timestamp _expiresAtFromSeconds(const Json& value);

    SettingsStore& _settings;
    SecretStore& _secrets;
    std::int64_t _sessionRevision = 0;
};

}  // namespace lumbrisk
