/*
 * Carries out the account operations as HTTP POSTs with JSON bodies and keeps the resulting
 * session. Requests pass through postText, whose answer goes to decodeHttpResponse, so callers get
 * a JSON object or an exception with a text ready to show. Sessions are read by readStoredSession
 * and written by saveSession, which keep the settings store and the secret store in step. The
 * revision counter ties these together: sign-in, sign-up and sign-out raise it before they do
 * anything else, and a token refresh that began under an older revision is refused when it tries
 * to save. Cloud function calls go through currentSession first, which refreshes a token close to
 * its expiry.
 */
#include "account/windows_firebase_rest_service.h"

#include <QUrl>
#include <algorithm>
#include <array>
#include <chrono>
#include <stdexcept>
#include <string_view>

#include "account/account_config.h"
#include "account/http_exchange.h"
#include "core/clock.h"
#include "core/json_pieces.h"
#include "core/number_text.h"
#include "core/text.h"
#include "platform/secret_store.h"
#include "platform/settings_store.h"
#include "store/records/billing_json.h"

namespace lumbrisk {
namespace {

using namespace std::chrono_literals;
using Service = WindowsFirebaseRestService;

// In microseconds, to be added to nowMicros() in shouldRefresh.
constexpr std::int64_t kRefreshMarginMicros = 300LL * 1000000;
// Counted in code points, not bytes, by isValidAppCheckToken.
constexpr std::size_t kMaxAppCheckTokenLength = 16384;

// Turns a value without a text form into an empty string, so callers can reject absent and empty
// fields with one empty() test.
std::string textOf(const Json& value) {
    return BillingJson::_textForm(value).value_or("");
}

// Shared by the cases where the stored session can no longer be used: a superseded revision, a
// refused refresh answer or a failed e-mail lookup.
WindowsFirebaseRestException signInAgain() {
    return WindowsFirebaseRestException("auth_required", "Please sign in again.");
}

// Adds the slash only where the base lacks one: bases ending in "/id" and "/id/" both give
// "/id/v1/token". An empty base gives the path alone.
std::string joinBase(std::string base, std::string_view path) {
    if (!base.empty() && base.back() != '/') {
        base.push_back('/');
    }
    return base + std::string(path);
}

// The key is percent-encoded so that a character such as "&" becomes "%26" and cannot start
// another query parameter. setQuery replaces any query the address already had.
QUrl withKey(const std::string& address) {
    QUrl url(QString::fromStdString(address));
    url.setQuery(QStringLiteral("key=") +
                 QString::fromLatin1(QUrl::toPercentEncoding(
                     QString::fromStdString(AccountConfig::current().identityApiKey))));
    return url;
}

QUrl identityUrl(std::string_view path) {
    return withKey(joinBase(AccountConfig::current().identityServiceUrl, path));
}

QUrl tokenUrl(std::string_view path) {
    return withKey(joinBase(AccountConfig::current().tokenServiceUrl, path));
}

// Posts `body`, a JSON text, and answers the decoded object. A body that
// holds the owner's password leaves no copy in what the network stack lets go.
QCoro::Task<Json> postText(QUrl url, SecretText body,
                           std::vector<std::pair<std::string, std::string>> headers,
                           std::chrono::milliseconds responseLimit, bool holdsPassword = false) {
    HttpRequest request;
    request.wipesFreedMemory = holdsPassword;
    request.method = HttpRequest::Method::Post;
    request.url = std::move(url);
    request.body = std::move(body);
    request.headers = std::move(headers);
    request.connectLimit = scaledLimit(12s);
    request.responseLimit = scaledLimit(responseLimit);
    auto exchange = httpExchange(std::move(request));
    const HttpAnswer answer = co_await exchange;
    // Throws for anything but a 2xx answer holding a JSON object, so the callers of postText need
    // no status check of their own.
    co_return Service::decodeHttpResponse(answer.body, answer.status);
}

// Not a coroutine: it writes the body to text at once and hands back the task of postText. The
// text travels as a SecretText because several of these bodies carry an id token or a refresh
// token.
QCoro::Task<Json> postJson(QUrl url, Json body,
                           std::vector<std::pair<std::string, std::string>> headers = {},
                           std::chrono::milliseconds responseLimit = 12s) {
    return postText(std::move(url), SecretText(writeJson(body)), std::move(headers), responseLimit);
}

// The body of a sign-in or sign-up. The password is written once, into
// storage of its final size (growing would leave shorter copies behind
// unwiped), and the text goes on as a secret.
SecretText credentialsBody(std::string_view email, const SecretText& password) {
    std::string text;
    // An escaped byte takes at most six ("\u001f").
    text.reserve(64 + 6 * (email.size() + password.size()));
    // The fixed pieces take 47 bytes, or 51 with the quotes around both values, so the 64 reserved
    // above cover them. A 10-byte e-mail and an 8-byte password reserve 64 + 6 * 18 = 172 bytes.
    // Anything added to this body must be counted there too, or the string may grow and leave part
    // of the password in freed memory.
    text += "{\"email\":";
    appendJsonString(text, email);
    text += ",\"password\":";
    appendJsonString(text, password.view());
    text += ",\"returnSecureToken\":true}";
    return SecretText(std::move(text));
}

// --- The stored session -------------------------------------------------
// User id, e-mail and expiry live in the settings store; both tokens live in
// the secret store together with the user id they belong to, so a session
// whose two halves disagree (a write cut short) reads as no session.

struct TokenPair {
    std::string idToken;
    std::string refreshToken;
};

// Older versions kept the tokens in the settings file; move them out.
void moveLegacyTokens(SettingsStore& settings, SecretStore& secrets) {
    const auto idToken = settings.getString(Service::kIdTokenKey);
    const auto refreshToken = settings.getString(Service::kRefreshTokenKey);
    if (!settings.contains(Service::kIdTokenKey) && !settings.contains(Service::kRefreshTokenKey)) {
        return;
    }
    const auto uid = settings.getString(Service::kUidKey).value_or("");
    // Starts true so that an incomplete set, such as an id token without a user id, counts as
    // done: there is nothing usable to move and the old keys are erased below.
    bool moved = true;
    if (!uid.empty() && idToken && refreshToken) {
        moved = secrets.apply({{Service::kUidKey, uid},
                               {Service::kIdTokenKey, *idToken},
                               {Service::kRefreshTokenKey, *refreshToken}});
    }
    // The old keys go only after the secret store has accepted the tokens. If it refuses, they
    // stay in the settings and the next read of the session tries again.
    if (moved) {
        settings.apply(
            {{Service::kIdTokenKey, std::nullopt}, {Service::kRefreshTokenKey, std::nullopt}});
    }
}

std::optional<WindowsFirebaseSession> readStoredSession(SettingsStore& settings,
                                                        SecretStore& secrets) {
    // Must come first, because the reads below look for the tokens in the secret store alone.
    moveLegacyTokens(settings, secrets);
    const auto uid = settings.getString(Service::kUidKey).value_or("");
    const auto expiresAt = settings.getInt(Service::kExpiresAtKey);
    const auto boundUid = secrets.get(Service::kUidKey).value_or("");
    const auto idToken = secrets.get(Service::kIdTokenKey).value_or("");
    const auto refreshToken = secrets.get(Service::kRefreshTokenKey).value_or("");
    if (uid.empty() || idToken.empty() || refreshToken.empty() || !expiresAt || boundUid != uid) {
        return std::nullopt;
    }
    WindowsFirebaseSession session;
    session.uid = uid;
    // The e-mail is the one part that may be missing without voiding the session; currentSession
    // can fetch it again when asked to.
    session.email = settings.getString(Service::kEmailKey).value_or("");
    session.idToken = idToken;
    session.refreshToken = refreshToken;
    // A damaged value must not overflow; it only makes the session refresh.
    constexpr std::int64_t kMaxMillis = std::int64_t{1} << 52;
    // The settings hold milliseconds and Timestamp takes microseconds. The largest product, 2^52 *
    // 1000, is about 4.5e18 and stays below the 64-bit limit of about 9.2e18.
    session.expiresAt = Timestamp(std::clamp(*expiresAt, -kMaxMillis, kMaxMillis) * 1000, false);
    return session;
}

// Writes all of the session or, when refused or failing, none of it.
void saveSession(Service& service, const WindowsFirebaseSession& session,
                 std::optional<std::int64_t> revision) {
    // A refresh passes the revision it started with. If a sign-in or sign-out happened while it
    // waited, saving would bring back the session that was replaced or removed. Sign-in and
    // sign-up pass nothing and skip this test.
    if (revision && *revision != service.sessionRevision()) {
        throw signInAgain();
    }
    auto& settings = service._settings;
    auto& secrets = service._secrets;
    // Read before the first write, so the old tokens can be put back if the settings refuse
    // theirs. An entry that was absent is held as nullopt, which removes the key again when
    // applied.
    const SecretStore::Batch previous = {
        {Service::kUidKey, secrets.get(Service::kUidKey)},
        {Service::kIdTokenKey, secrets.get(Service::kIdTokenKey)},
        {Service::kRefreshTokenKey, secrets.get(Service::kRefreshTokenKey)}};
    // Secrets go first. If the program ends between the two writes, a different user's tokens no
    // longer match the user id in the settings and read as no session; for the same user the old
    // expiry merely stays in place with the new tokens.
    if (!secrets.apply({{Service::kUidKey, session.uid},
                        {Service::kIdTokenKey, session.idToken},
                        {Service::kRefreshTokenKey, session.refreshToken}})) {
        throw std::runtime_error("Unable to save the sign-in session.");
    }
    if (!settings.apply({{Service::kUidKey, SettingsValue(session.uid)},
                         {Service::kEmailKey, SettingsValue(session.email)},
                         {Service::kExpiresAtKey, SettingsValue(session.expiresAt.millis())}})) {
        secrets.apply(previous);
        throw std::runtime_error("Unable to save the sign-in session.");
    }
}

void removeSession(SettingsStore& settings, SecretStore& secrets) {
    // Both removals run before either result is tested, so a failure in the settings does not keep
    // the tokens from being removed. The two token keys are cleared here as well, or
    // moveLegacyTokens could bring old tokens back on the next read.
    const bool settingsRemoved = settings.apply({{Service::kUidKey, std::nullopt},
                                                 {Service::kEmailKey, std::nullopt},
                                                 {Service::kIdTokenKey, std::nullopt},
                                                 {Service::kRefreshTokenKey, std::nullopt},
                                                 {Service::kExpiresAtKey, std::nullopt}});
    const bool secretsRemoved = secrets.apply({{Service::kUidKey, std::nullopt},
                                               {Service::kIdTokenKey, std::nullopt},
                                               {Service::kRefreshTokenKey, std::nullopt}});
    if (!settingsRemoved || !secretsRemoved) {
        throw std::runtime_error("Unable to remove the sign-in session.");
    }
}

// Does not check anything: absent fields come out empty, and signInOrUp decides which of them are
// required.
WindowsFirebaseSession sessionFromIdentityResponse(const Json& answer) {
    WindowsFirebaseSession session;
    session.uid = textOf(jsonField(answer, "localId"));
    session.email = textOf(jsonField(answer, "email"));
    session.idToken = textOf(jsonField(answer, "idToken"));
    session.refreshToken = textOf(jsonField(answer, "refreshToken"));
    session.expiresAt = Service::_expiresAtFromSeconds(jsonField(answer, "expiresIn"));
    return session;
}

// The path is a view held across a suspension, so it must outlive the task; both callers pass
// string literals.
QCoro::Task<WindowsFirebaseSession> signInOrUp(Service& service, std::string_view path,
                                               std::string email, SecretText password) {
    // Raised before the request goes out, so a refresh still waiting for its answer cannot
    // overwrite the new account's session.
    ++service._sessionRevision;
    // The e-mail is trimmed, but the password is sent exactly as typed, since spaces may belong to
    // it.
    SecretText body = credentialsBody(trim(email), password);
    // The body now holds the password, so this copy is wiped before the wait for the server rather
    // than after it.
    password.wipe();
    // The task is named before it is awaited, which keeps the temporaries of its arguments out of
    // the co_await expression, as the g++ 12 rule in async/async.h asks.
    auto posting = postText(identityUrl(path), std::move(body), {}, 12s, true);
    const Json answer = co_await posting;
    WindowsFirebaseSession session = sessionFromIdentityResponse(answer);
    // An empty e-mail is let through, because a session is usable without one.
    if (session.uid.empty() || session.idToken.empty() || session.refreshToken.empty()) {
        throw WindowsFirebaseRestException("invalid_auth_response", "Unable to sign in.");
    }
    saveSession(service, session, std::nullopt);
    co_return session;
}

QCoro::Task<WindowsFirebaseSession> refreshSession(Service& service, WindowsFirebaseSession session,
                                                   std::int64_t revision) {
    Json body = Json::object();
    body["grant_type"] = "refresh_token";
    body["refresh_token"] = session.refreshToken;
    const Json answer = co_await postJson(tokenUrl("v1/token"), std::move(body));
    const std::string userId = textOf(jsonField(answer, "user_id"));
    const std::string idToken = textOf(jsonField(answer, "id_token"));
    const std::string refreshToken = textOf(jsonField(answer, "refresh_token"));
    // The answer must name the same user. Otherwise one account's tokens would be stored beside
    // another account's user id and e-mail.
    if (userId.empty() || userId != session.uid || idToken.empty() || refreshToken.empty()) {
        throw signInAgain();
    }
    // The user id and e-mail are kept; both tokens and the expiry are replaced together, so the
    // refresh token from this answer is the one used next time.
    session.idToken = idToken;
    session.refreshToken = refreshToken;
    session.expiresAt = Service::_expiresAtFromSeconds(jsonField(answer, "expires_in"));
    // The revision dates from before the request, so this throws instead of saving if the session
    // was replaced or removed during the wait.
    saveSession(service, session, revision);
    co_return session;
}

// Refuses an empty token, one above the length limit, and one containing white space, before it
// can become a header value.
bool isValidAppCheckToken(std::string_view token) {
    const std::u32string points = toCodePoints(token);
    if (points.empty() || points.size() > kMaxAppCheckTokenLength) {
        return false;
    }
    return std::none_of(points.begin(), points.end(),
                        [](char32_t c) { return isUnicodeWhiteSpace(c); });
}

QCoro::Task<Json> callFunctionWithToken(std::string name, Json data, std::string idToken,
                                        std::optional<std::string> appCheckToken) {
    // Checked before any request is built. A call without a token passes and simply sends no such
    // header.
    if (appCheckToken && !isValidAppCheckToken(*appCheckToken)) {
        throw WindowsFirebaseRestException("app_verification_required",
                                           "Please verify this session.");
    }
    std::vector<std::pair<std::string, std::string>> headers = {
        {"Authorization", "Bearer " + idToken}};
    if (appCheckToken) {
        headers.emplace_back("X-Firebase-AppCheck", *appCheckToken);
    }
    // The one-time-code mails can take a while to go out.
    const bool slow = name == "requestPartyDeletionOtp" || name == "requestOpeningStockOtp";
    Json body = Json::object();
    body["data"] = std::move(data);
    const Json answer = co_await postJson(
        QUrl(QString::fromStdString(AccountConfig::current().functionsBaseUrl + name)),
        std::move(body), std::move(headers), slow ? 45s : 12s);
    // An answer with a 2xx status can still carry an error object, which decodeHttpResponse lets
    // through. Its status becomes the exception code, which is what callFunction tests to decide
    // on a second try.
    const Json& error = jsonField(answer, "error");
    if (error.is_object()) {
        const auto status = BillingJson::_textForm(jsonField(error, "status"));
        const auto message = BillingJson::_textForm(jsonField(error, "message"));
        throw WindowsFirebaseRestException(status.value_or("function_error"),
                                           message.value_or("Request failed."));
    }
    const Json& result = jsonField(answer, "result");
    // A result that is not an object, such as a number or null, is answered as an empty object, so
    // callers can look up fields directly.
    co_return result.is_object() ? result : Json::object();
}

// Stops work begun for one owner from being sent under another who has signed in since. Without an
// expected user id there is no check.
void checkOwner(const WindowsFirebaseSession& session, const CallFunctionOptions& options) {
    if (options.expectedOwnerUid && *options.expectedOwnerUid != session.uid) {
        throw WindowsFirebaseRestException("owner_changed", "Please sign in again.");
    }
}

}  // namespace

WindowsFirebaseRestService::WindowsFirebaseRestService(SettingsStore& settings,
                                                       SecretStore& secrets)
    : _settings(settings), _secrets(secrets) {}

bool WindowsFirebaseSession::shouldRefresh() const {
    // For an expiry at second 3600 this turns true just after second 3300. It is also true for a
    // token that has already expired.
    return clock().nowMicros() + kRefreshMarginMicros > expiresAt.micros();
}

Timestamp WindowsFirebaseRestService::_expiresAtFromSeconds(const Json& value) {
    // One hour is assumed when the value is absent or not a whole number.
    std::int64_t seconds = 3600;
    if (const auto text = BillingJson::_textForm(value)) {
        if (const auto parsed = parseInt(*text)) {
            seconds = *parsed;
        }
    }
    // Keep absurd values from overflowing the time stamp.
    constexpr std::int64_t kLimit = std::int64_t{1} << 40;
    // 2^40 seconds is about 1.1e18 microseconds, which leaves room to add the current time within
    // 64 bits. A negative value is kept and makes the session due for a refresh.
    seconds = std::clamp(seconds, -kLimit, kLimit);
    return Timestamp::now().addSeconds(seconds);
}

std::string WindowsFirebaseRestService::_friendlyError(const std::string& code) {
    if (code == "EMAIL_EXISTS") {
        return "Email already in use. Please log in instead.";
    }
    // These codes share one text, so the message does not tell whether the e-mail or the password
    // was wrong.
    if (code == "EMAIL_NOT_FOUND" || code == "INVALID_PASSWORD" ||
        code == "INVALID_LOGIN_CREDENTIALS") {
        return "Incorrect email or password.";
    }
    if (code == "INVALID_EMAIL") {
        return "Invalid email address.";
    }
    // The code is the service's whole message, and the comparison is exact, so the long form with
    // its explanation has to be listed beside the short one.
    if (code == "WEAK_PASSWORD : Password should be at least 6 characters" ||
        code == "WEAK_PASSWORD") {
        return "Password too short (min 6 characters).";
    }
    if (code == "USER_DISABLED") {
        return "This account has been disabled.";
    }
    if (code == "TOKEN_EXPIRED" || code == "INVALID_REFRESH_TOKEN" || code == "INVALID_ID_TOKEN" ||
        code == "USER_NOT_FOUND") {
        return "Please sign in again.";
    }
    // Reached only by codes that matched nothing above; letter case is ignored here, unlike in the
    // exact comparisons.
    if (toLower(code).find("network") != std::string::npos) {
        return "Network error. Please try again.";
    }
    return "Request failed. Please try again.";
}

Json WindowsFirebaseRestService::decodeHttpResponse(std::string_view body, int status) {
    const auto value = parseJson(body);
    // The body is tested before the status, so a 200 answer with an HTML page or a JSON array is
    // also an unexpected response. A 404 gets its own text only when its body is not a JSON
    // object; otherwise exceptionFromResponse handles it.
    if (value && value->is_object()) {
        if (status >= 200 && status <= 299) {
            return *value;
        }
        throw exceptionFromResponse(*value, status);
    }
    throw WindowsFirebaseRestException(
        "invalid_server_response",
        status == 404 ? "This service is not available yet. Please contact Lumbrisk support."
                      : "The server returned an unexpected response. Please try again shortly. If "
                        "it continues, contact Lumbrisk support.");
}

WindowsFirebaseRestException WindowsFirebaseRestService::exceptionFromResponse(const Json& body,
                                                                               int status) {
    const Json& error = jsonField(body, "error");
    // Without an error object the HTTP status serves as the code, for example "500".
    if (!error.is_object()) {
        return WindowsFirebaseRestException(std::to_string(status),
                                            "Request failed. Please try again.");
    }
    const auto errorStatus = BillingJson::_textForm(jsonField(error, "status"));
    const auto errorMessage = BillingJson::_textForm(jsonField(error, "message"));
    // A non-empty status field marks the cloud function form; the identity service form is
    // recognised by its absence.
    if (errorStatus && !errorStatus->empty()) {
        // A cloud function's error.
        static constexpr std::array<std::string_view, 6> kShown = {
            "RESOURCE_EXHAUSTED", "FAILED_PRECONDITION", "INVALID_ARGUMENT",
            "UNAVAILABLE",        "NOT_FOUND",           "PERMISSION_DENIED"};
        std::string message = trim(errorMessage.value_or(""));
        // The server's own message is shown only for the statuses listed above. With "INTERNAL"
        // and any message, for example, the user sees the general text.
        if (*errorStatus == "UNAUTHENTICATED") {
            message = "Please sign in again.";
        } else if (message.empty() ||
                   std::find(kShown.begin(), kShown.end(), *errorStatus) == kShown.end()) {
            message = "Request failed. Please try again.";
        }
        // The status is passed on unchanged even when the message is replaced, since callFunction
        // compares it with "UNAUTHENTICATED".
        return WindowsFirebaseRestException(*errorStatus, message);
    }
    // An identity service error: its code is the message word.
    const std::string code = errorMessage  ? *errorMessage
                             : errorStatus ? *errorStatus
                                           : std::to_string(status);
    // An error object whose message is "EMAIL_EXISTS" gives that word as the code and the matching
    // text from _friendlyError.
    return WindowsFirebaseRestException(code, _friendlyError(code));
}

QCoro::Task<WindowsFirebaseSession> WindowsFirebaseRestService::signUp(std::string email,
                                                                       SecretText password) {
    return signInOrUp(*this, "v1/accounts:signUp", std::move(email), std::move(password));
}

QCoro::Task<WindowsFirebaseSession> WindowsFirebaseRestService::signIn(std::string email,
                                                                       SecretText password) {
    return signInOrUp(*this, "v1/accounts:signInWithPassword", std::move(email),
                      std::move(password));
}

QCoro::Task<> WindowsFirebaseRestService::sendPasswordReset(std::string email) {
    Json body = Json::object();
    body["requestType"] = "PASSWORD_RESET";
    body["email"] = trim(email);
    co_await postJson(identityUrl("v1/accounts:sendOobCode"), std::move(body));
}

QCoro::Task<> WindowsFirebaseRestService::deleteCurrentAccount() {
    // Goes through currentSession so that a token close to its expiry is refreshed before the
    // delete request uses it.
    const auto session = co_await currentSession();
    if (!session) {
        co_return;
    }
    Json body = Json::object();
    body["idToken"] = session->idToken;
    co_await postJson(identityUrl("v1/accounts:delete"), std::move(body));
    // Reached only when the server accepted the deletion; if the request throws, the local session
    // stays and the call can be repeated.
    co_await signOut();
}

QCoro::Task<> WindowsFirebaseRestService::signOut() {
    // Raised before the removal, so a refresh that is still waiting cannot write the session back
    // afterwards.
    ++_sessionRevision;
    removeSession(_settings, _secrets);
    co_return;
}

QCoro::Task<std::optional<WindowsFirebaseSession>> WindowsFirebaseRestService::currentSession(
    CurrentSessionOptions options) {
    auto stored = readStoredSession(_settings, _secrets);
    if (!stored) {
        co_return std::nullopt;
    }
    // No suspension lies between reading the session and this line, so the revision belongs to
    // exactly that session.
    const std::int64_t revision = _sessionRevision;
    WindowsFirebaseSession session = std::move(*stored);
    if (options.forceRefresh || session.shouldRefresh()) {
        session = co_await refreshSession(*this, std::move(session), revision);
    }
    if (!options.recoverEmail || !trim(session.email).empty()) {
        co_return session;
    }
    Json body = Json::object();
    body["idToken"] = session.idToken;
    const Json answer = co_await postJson(identityUrl("v1/accounts:lookup"), std::move(body));
    const Json& users = jsonField(answer, "users");
    // The lookup must return exactly one user with this session's id; any other answer falls
    // through to the sign-in error at the end.
    if (users.is_array() && users.size() == 1 && users[0].is_object() &&
        BillingJson::_textForm(jsonField(users[0], "localId")) == session.uid) {
        const std::string email = trim(textOf(jsonField(users[0], "email")));
        // Tested again because the user may have signed out or changed while the lookup was
        // waiting. Saving then would put this e-mail beside another account's session.
        if (revision == _sessionRevision &&
            _settings.getString(kUidKey).value_or("") == session.uid) {
            if (!_settings.setString(kEmailKey, email)) {
                throw std::runtime_error("Unable to save the sign-in session.");
            }
            session.email = email;
            co_return session;
        }
    }
    throw signInAgain();
}

QCoro::Task<Json> WindowsFirebaseRestService::callFunction(std::string name, Json data,
                                                           CallFunctionOptions options) {
    const auto session = co_await currentSession();
    if (!session) {
        throw WindowsFirebaseRestException("auth_required", "Please log in again.");
    }
    // Comes before the beforeSend hook, so the hook does not run for the wrong owner.
    checkOwner(*session, options);
    if (options.beforeSend) {
        options.beforeSend();
    }
    // Keeps the first error beyond its handler, because C++ does not allow co_await inside a catch
    // block and the refresh below needs it.
    std::optional<WindowsFirebaseRestException> first;
    try {
        // Awaited inside the try so that its exception is caught here. The name and data are
        // copied, not moved, because the second send may still need them.
        co_return co_await callFunctionWithToken(name, data, session->idToken,
                                                 options.appCheckToken);
    } catch (const WindowsFirebaseRestException& error) {
        if (error.code() != "UNAUTHENTICATED" && error.code() != "auth/id-token-expired") {
            throw;
        }
        first = error;
    }
    // The id token was refused: refresh once and send once more.
    CurrentSessionOptions forced;
    forced.forceRefresh = true;
    const auto refreshed = co_await currentSession(forced);
    if (!refreshed) {
        // The session disappeared during the first call, so there is nothing to refresh and the
        // original refusal is reported.
        throw *first;
    }
    // The stored session may belong to someone else by now, so the owner is checked again before
    // the second send.
    checkOwner(*refreshed, options);
    // The hook runs before each send, so it can run twice in one call and must tolerate that.
    if (options.beforeSend) {
        options.beforeSend();
    }
    // Outside the try, so a second refusal goes straight to the caller and there is no further
    // retry.
    co_return co_await callFunctionWithToken(std::move(name), std::move(data), refreshed->idToken,
                                             options.appCheckToken);
}

}  // namespace lumbrisk
