/*
 * Tests the account REST service against a fake HTTP server, with temporary stores and a clock
 * that the tests move by hand. A typical test signs in, installs a handler that scripts the
 * server's answers, runs one service call to its end, and then checks the result or exception, the
 * recorded requests and what the stores hold. Session state is split: uid, e-mail and expiry are
 * read from the settings store, tokens from the secret store. Signing in through the fixture
 * replaces the server's handler, so a test sets its own handler afterwards. Error decoding and the
 * secret store are also tested on their own, without the fixture.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "account/windows_firebase_rest_service.h"
#include "account_test_support.h"
#include "core/text.h"

namespace lumbrisk {
namespace {

using testing::FakeHttpServer;
using testing::FakeRequest;
using testing::FakeResponse;
using testing::identityAnswer;
using testing::kNow;
using testing::run;
using testing::TempStores;
using Rest = WindowsFirebaseRestService;

// Reads the bytes on disk instead of asking the store, so a check sees what was really written. A
// file that can't be opened gives an empty string, not an error.
std::string fileText(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Runs the action and hands back the REST exception it throws, so one call can be checked for both
// code and message. Other exception types pass through and fail the test in the framework.
template <typename F>
WindowsFirebaseRestException restError(F&& action) {
    try {
        action();
    } catch (const WindowsFirebaseRestException& error) {
        return error;
    }
    // ADD_FAILURE is not fatal, so a value must still be returned. The empty code and message let
    // the caller's comparisons run on and fail as well.
    ADD_FAILURE() << "no WindowsFirebaseRestException";
    return WindowsFirebaseRestException("", "");
}

Json object(std::initializer_list<std::pair<const char*, Json>> entries) {
    Json out = Json::object();
    for (const auto& [key, value] : entries) {
        out[key] = value;
    }
    return out;
}

// Feeds bodies and statuses straight to the decoder, with no server involved. Each row gives the
// body, the HTTP status, the expected code and the expected text for the user.
TEST(RestDecoding, ErrorMapping) {
    struct Case {
        std::string body;
        int status;
        std::string code;
        std::string message;
    };
    // Shared by the rows whose body is not a JSON object: HTML, an array and an empty body. Even
    // status 200 does not make such a body acceptable, while 404 gets a text of its own.
    const std::string unexpected =
        "The server returned an unexpected response. Please try again shortly. If it continues, "
        "contact Lumbrisk support.";
    // The code is error.status when that is not empty, else error.message, else a number:
    // {"message": "x"} with status 500 has no error object and gives "500". Server text reaches
    // the user, trimmed, for INVALID_ARGUMENT and PERMISSION_DENIED, but INTERNAL gets the general
    // text so that its details stay hidden. Identity errors are recognised even with a suffix:
    // "WEAK_PASSWORD : ..." keeps the full string as code yet gets the short password text. The
    // mixed-case network row must still be recognised.
    const std::vector<Case> cases = {
        {"<html>Not Found</html>", 404, "invalid_server_response",
         "This service is not available yet. Please contact Lumbrisk support."},
        {"<html>oops</html>", 200, "invalid_server_response", unexpected},
        {"[1, 2]", 200, "invalid_server_response", unexpected},
        {"", 502, "invalid_server_response", unexpected},
        {R"({"message": "x"})", 500, "500", "Request failed. Please try again."},
        // Cloud function errors.
        {R"({"error": {"status": "INVALID_ARGUMENT", "message": ""}})", 400, "INVALID_ARGUMENT",
         "Request failed. Please try again."},
        {R"({"error": {"status": "INVALID_ARGUMENT", "message": "  Name taken  "}})", 400,
         "INVALID_ARGUMENT", "Name taken"},
        {R"({"error": {"status": "PERMISSION_DENIED", "message": "Not yours"}})", 403,
         "PERMISSION_DENIED", "Not yours"},
        {R"({"error": {"status": "INTERNAL", "message": "stack trace here"}})", 500, "INTERNAL",
         "Request failed. Please try again."},
        {R"({"error": {"status": "UNAUTHENTICATED", "message": "Bad token"}})", 401,
         "UNAUTHENTICATED", "Please sign in again."},
        // Identity service errors.
        {R"({"error": {"code": 400, "message": "INVALID_LOGIN_CREDENTIALS"}})", 400,
         "INVALID_LOGIN_CREDENTIALS", "Incorrect email or password."},
        {R"({"error": {"code": 400, "message": "EMAIL_EXISTS"}})", 400, "EMAIL_EXISTS",
         "Email already in use. Please log in instead."},
        {R"({"error": {"message": "WEAK_PASSWORD : Password should be at least 6 characters"}})",
         400, "WEAK_PASSWORD : Password should be at least 6 characters",
         "Password too short (min 6 characters)."},
        {R"({"error": {"message": "TOO_MANY_ATTEMPTS_TRY_LATER : Try again later."}})", 400,
         "TOO_MANY_ATTEMPTS_TRY_LATER : Try again later.", "Request failed. Please try again."},
        {R"({"error": {"message": "INVALID_REFRESH_TOKEN"}})", 400, "INVALID_REFRESH_TOKEN",
         "Please sign in again."},
        {R"({"error": {"message": "Network_Request_Failed"}})", 400, "Network_Request_Failed",
         "Network error. Please try again."},
        {R"({"error": {"code": 403}})", 403, "403", "Request failed. Please try again."},
        {R"({"error": {"status": "", "message": "USER_DISABLED"}})", 400, "USER_DISABLED",
         "This account has been disabled."},
    };
    for (const auto& c : cases) {
        // Adds the body to any failure message, since the rows all fail at the same source lines.
        SCOPED_TRACE(c.body);
        const auto error = restError([&] { Rest::decodeHttpResponse(c.body, c.status); });
        EXPECT_EQ(error.code(), c.code);
        EXPECT_EQ(error.message(), c.message);
    }
    // Success is not tied to status 200: a JSON object that arrives with 204 is returned as
    // parsed.
    EXPECT_EQ(Rest::decodeHttpResponse(R"({"a": 1})", 204), object({{"a", 1}}));
}

class RestServiceTest : public ::testing::Test {
protected:
    // The configuration is taken from the running server, so service calls go to the fake one for
    // as long as the fixture lives.
    RestServiceTest() : _clock(kNow), _scopedClock(_clock), _config(server.config()) {}

    // Puts a session in place through the real sign-in path. The refresh token is derived from the
    // ID token, so "old-id" is stored with "refresh-old-id", which later tests look for.
    void signInWith(const std::string& uid, const std::string& idToken, const Json& expiresIn) {
        server.setHandler([&](const FakeRequest&) {
            return FakeResponse::json(200, identityAnswer(uid, "owner@shop.in", idToken,
                                                          "refresh-" + idToken, expiresIn));
        });
        run(stores.rest().signIn("owner@shop.in", "secret1"));
        // Drops the sign-in request, so that a test's request counts and indexes start at zero.
        server.clearRequests();
    }

    // The order of these members matters. They are built from top to bottom, so the server exists
    // before its configuration is read and the clock before it is installed. Destruction runs the
    // other way and removes both scoped overrides while the clock and server still exist.
    TempStores stores;
    FakeHttpServer server;
    ManualClock _clock;

private:
    ScopedClock _scopedClock;
    ScopedAccountConfig _config;
};

TEST_F(RestServiceTest, SignInSendsTheFormAndKeepsTokensOutOfTheSettingsFile) {
    server.setHandler([](const FakeRequest&) {
        return FakeResponse::json(
            200, identityAnswer("uid-1", "owner@shop.in", "id-token-1", "refresh-token-1", "7200"));
    });
    // The e-mail is padded on purpose and must be sent trimmed. The password's spaces may be part
    // of the secret and must arrive unchanged, as the body check shows.
    const auto session = run(stores.rest().signIn("  owner@shop.in \n", " pass word "));

    ASSERT_EQ(server.requests().size(), 1u);
    const FakeRequest& request = server.requests()[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/identity/v1/accounts:signInWithPassword");
    EXPECT_EQ(request.query, "key=test-key");
    EXPECT_EQ(request.headers.at("content-type"), "application/json; charset=utf-8");
    EXPECT_EQ(request.body,
              R"({"email":"owner@shop.in","password":" pass word ","returnSecureToken":true})");

    EXPECT_EQ(session.uid, "uid-1");
    // The clock counts microseconds, so "7200" seconds adds 7,200,000,000, which is too large for
    // a 32-bit int and needs the LL suffix. The settings store keeps milliseconds, hence kNow /
    // 1000 + 7200000 below.
    EXPECT_EQ(session.expiresAt.micros(), kNow + 7200LL * 1000000);
    EXPECT_EQ(stores.settings().getString(Rest::kUidKey), "uid-1");
    EXPECT_EQ(stores.settings().getString(Rest::kEmailKey), "owner@shop.in");
    EXPECT_EQ(stores.settings().getInt(Rest::kExpiresAtKey), kNow / 1000 + 7200000);
    // The files follow memory on their writers.
    stores.settings().flush();
    stores.secrets().flush();
    const std::string settingsText = fileText(stores.settings().file());
    // Searching the raw text finds a leaked token under whatever key it might have been stored.
    EXPECT_EQ(settingsText.find("id-token-1"), std::string::npos);
    EXPECT_EQ(settingsText.find("refresh-token-1"), std::string::npos);
    EXPECT_EQ(stores.secrets().get(Rest::kRefreshTokenKey), "refresh-token-1");
    struct stat info {};
    ASSERT_EQ(::stat(stores.secrets().file().c_str(), &info), 0);
    // The mask drops the file type bits and leaves the permissions: only the owner may read or
    // write the secrets.
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    // With 7200 seconds left no refresh is due, so the session read back must equal the one that
    // signIn returned.
    const auto again = run(stores.rest().currentSession());
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(*again, session);
}

// A lifetime that can't be read as a number must not block the sign-in: it counts as 3600 seconds,
// stored as 3600000 ms.
TEST_F(RestServiceTest, ExpiryFallsBackToAnHour) {
    for (const Json& expiresIn : {Json(), Json("soon"), Json("")}) {
        SCOPED_TRACE(writeJson(expiresIn));
        signInWith("uid-1", "t", expiresIn);
        EXPECT_EQ(stores.settings().getInt(Rest::kExpiresAtKey), kNow / 1000 + 3600000);
    }
    // A plain JSON number works as well as a numeric string: 120 seconds become 120000 ms.
    signInWith("uid-1", "t", Json(120));
    EXPECT_EQ(stores.settings().getInt(Rest::kExpiresAtKey), kNow / 1000 + 120000);
}

// A 200 answer with an empty ID token counts as a failed sign-up. Neither the uid nor a usable
// session may be left behind, although the answer also carries a uid and a refresh token.
TEST_F(RestServiceTest, SignUpWithoutATokenStoresNothing) {
    Json answer = identityAnswer("uid-1", "owner@shop.in", "", "refresh");
    server.setHandler([&](const FakeRequest&) { return FakeResponse::json(200, answer); });
    const auto error = restError([&] { run(stores.rest().signUp("owner@shop.in", "secret1")); });
    EXPECT_EQ(error.code(), "invalid_auth_response");
    EXPECT_EQ(error.message(), "Unable to sign in.");
    EXPECT_EQ(server.requests()[0].path, "/identity/v1/accounts:signUp");
    EXPECT_FALSE(stores.settings().contains(Rest::kUidKey));
    EXPECT_FALSE(run(stores.rest().currentSession()).has_value());
}

TEST_F(RestServiceTest, TransportFailuresMapToTheirCodes) {
    server.setHandler([](const FakeRequest& request) {
        FakeResponse response;
        // One handler provides both failures: the password reset request is never answered, which
        // must end in a timeout, while all other paths have their connection dropped.
        if (request.path == "/identity/v1/accounts:sendOobCode") {
            response.never = true;
        } else {
            response.hangUp = true;
        }
        return response;
    });
    auto error = restError([&] { run(stores.rest().sendPasswordReset("a@b.in")); });
    EXPECT_EQ(error.code(), "network_timeout");
    EXPECT_EQ(error.message(), "Request timed out. Check internet and try again.");

    error = restError([&] { run(stores.rest().signIn("a@b.in", "secret1")); });
    EXPECT_EQ(error.code(), "network_error");
    EXPECT_EQ(error.message(), "No internet connection. Please try again.");

    // Nothing listens on the port any more.
    AccountConfig closed = server.config();
    {
        // This server lives only to obtain an address. Once the block ends it is destroyed, and
        // the copied configuration points to a port where connecting fails. The copy is declared
        // outside the block to outlive it.
        FakeHttpServer gone;
        closed = gone.config();
    }
    ScopedAccountConfig scoped(closed);
    error = restError([&] { run(stores.rest().signIn("a@b.in", "secret1")); });
    EXPECT_EQ(error.code(), "network_error");
}

TEST_F(RestServiceTest, MalformedUtf8IsNotAServiceAnswer) {
    server.setHandler([](const FakeRequest&) {
        FakeResponse response;
        // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is not a valid continuation byte, so the
        // body is malformed although its JSON structure looks complete.
        response.body = "{\"a\": \"\xC3\x28\"}";
        return response;
    });
    EXPECT_THROW(run(stores.rest().sendPasswordReset("a@b.in")), std::runtime_error);
    // EXPECT_THROW also accepts types derived from std::runtime_error, so a second call checks
    // that the exception is not the mapped REST type. That type is caught first, before the wider
    // handler can take it.
    try {
        run(stores.rest().sendPasswordReset("a@b.in"));
    } catch (const WindowsFirebaseRestException&) {
        ADD_FAILURE() << "mapped although no rule covers it";
    } catch (const std::exception&) {
    }
}

// Pins the refresh window from both sides with a token that lives 3600 seconds. The handler counts
// token requests and answers every other path as a successful function call.
TEST_F(RestServiceTest, RefreshHappensOnlyWithinFiveMinutesOfExpiry) {
    int refreshes = 0;
    auto handler = [&](const FakeRequest& request) {
        if (request.path == "/token/v1/token") {
            ++refreshes;
            return FakeResponse::json(200, object({{"user_id", "uid-1"},
                                                   {"id_token", "fresh-id"},
                                                   {"refresh_token", "fresh-refresh"},
                                                   {"expires_in", "3600"}}));
        }
        return FakeResponse::json(200, object({{"result", object({{"ok", true}})}}));
    };
    signInWith("uid-1", "old-id", "3600");
    server.setHandler(handler);

    // 301 seconds remain, one more than the five-minute window, so the old token is sent as it is.
    _clock.setNow(kNow + (3600 - 301) * 1000000LL);
    run(stores.rest().callFunction("getStoreProfile", object({})));
    EXPECT_EQ(refreshes, 0);
    EXPECT_EQ(server.requestsTo("/functions/getStoreProfile").back().headers.at("authorization"),
              "Bearer old-id");

    // 299 seconds remain, so the token is exchanged first and the function call already carries
    // the new one.
    _clock.setNow(kNow + (3600 - 299) * 1000000LL);
    run(stores.rest().callFunction("getStoreProfile", object({})));
    EXPECT_EQ(refreshes, 1);
    const FakeRequest refresh = server.requestsTo("/token/v1/token").back();
    EXPECT_EQ(refresh.query, "key=test-key");
    EXPECT_EQ(refresh.body, R"({"grant_type":"refresh_token","refresh_token":"refresh-old-id"})");
    EXPECT_EQ(server.requestsTo("/functions/getStoreProfile").back().headers.at("authorization"),
              "Bearer fresh-id");
    // The server's new refresh token replaces the stored one. The e-mail is missing from the token
    // answer and must keep its old value.
    EXPECT_EQ(stores.secrets().get(Rest::kRefreshTokenKey), "fresh-refresh");
    EXPECT_EQ(stores.settings().getString(Rest::kEmailKey), "owner@shop.in");
}

// Both answers arrive with status 200 but must be refused: the first names another user, the
// second has an empty ID token.
TEST_F(RestServiceTest, RefusedRefreshLeavesTheSessionAsItWas) {
    signInWith("uid-1", "old-id", "3600");
    const auto before = run(stores.rest().currentSession());
    for (const Json& answer :
         {object({{"user_id", "someone-else"}, {"id_token", "x"}, {"refresh_token", "y"}}),
          object({{"user_id", "uid-1"}, {"id_token", ""}, {"refresh_token", "y"}})}) {
        server.setHandler([&](const FakeRequest&) { return FakeResponse::json(200, answer); });
        const auto error =
            restError([&] { run(stores.rest().currentSession({.forceRefresh = true})); });
        EXPECT_EQ(error.code(), "auth_required");
        EXPECT_EQ(error.message(), "Please sign in again.");
        // The call without forceRefresh sends nothing new, as the old token is still fresh.
        // Equality with the earlier session shows that no part of the refused answer was stored.
        EXPECT_EQ(run(stores.rest().currentSession()), before);
    }
}

TEST_F(RestServiceTest, SignOutDuringARefreshWins) {
    signInWith("uid-1", "old-id", "3600");
    server.setHandler([](const FakeRequest&) {
        FakeResponse response = FakeResponse::json(
            200, object({{"user_id", "uid-1"}, {"id_token", "new"}, {"refresh_token", "new-r"}}));
        // The delay keeps the refresh answer on its way long enough for the sign-out to finish
        // first.
        response.delay = std::chrono::milliseconds(100);
        return response;
    });
    std::exception_ptr failure;
    bool done = false;
    // The coroutine reaches its captures through this closure, so the closure must stay alive
    // until the task has ended. Exceptions are kept for later, and done is set on both paths so
    // that the waiting loop can finish.
    auto refresh = [&]() -> QCoro::Task<> {
        try {
            co_await stores.rest().currentSession({.forceRefresh = true});
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
    };
    // A QCoro task starts running at the call and returns here at its first suspension, so the
    // refresh is already under way when signOut runs.
    auto pending = refresh();
    run(stores.rest().signOut());
    // Keeps events being handled so that the delayed answer can arrive and resume the coroutine.
    while (!done) {
        testing::spinFor(std::chrono::milliseconds(10));
    }
    // Must be a fatal check, because rethrowing a null exception_ptr is undefined behaviour.
    ASSERT_TRUE(failure);
    try {
        std::rethrow_exception(failure);
    } catch (const WindowsFirebaseRestException& error) {
        EXPECT_EQ(error.code(), "auth_required");
    }
    // The late answer holds a valid new token for the same uid. Writing it would bring the ended
    // session back, so both stores are checked as well as the session.
    EXPECT_FALSE(stores.settings().contains(Rest::kUidKey));
    EXPECT_FALSE(stores.secrets().get(Rest::kIdTokenKey).has_value());
    EXPECT_FALSE(run(stores.rest().currentSession()).has_value());
}

TEST_F(RestServiceTest, UnauthenticatedFunctionIsRetriedOnceAfterARefresh) {
    signInWith("uid-1", "old-id", "3600");
    int functionCalls = 0;
    bool secondAlsoFails = false;
    server.setHandler([&](const FakeRequest& request) {
        if (request.path == "/token/v1/token") {
            return FakeResponse::json(200, object({{"user_id", "uid-1"},
                                                   {"id_token", "fresh-id"},
                                                   {"refresh_token", "fresh-refresh"}}));
        }
        ++functionCalls;
        // The first call after each counter reset is refused. The flag decides whether the retry
        // is refused too.
        if (functionCalls == 1 || secondAlsoFails) {
            return FakeResponse::json(401,
                                      object({{"error", object({{"status", "UNAUTHENTICATED"},
                                                                {"message", "Token expired"}})}}));
        }
        return FakeResponse::json(200, object({{"result", object({{"ok", true}})}}));
    });
    int beforeSend = 0;
    CallFunctionOptions options;
    options.beforeSend = [&] { ++beforeSend; };
    const Json result = run(stores.rest().callFunction("getStoreProfile", object({}), options));
    EXPECT_EQ(result, object({{"ok", true}}));
    EXPECT_EQ(functionCalls, 2);
    // The hook runs before each attempt, not once per callFunction, so a retried call triggers it
    // twice.
    EXPECT_EQ(beforeSend, 2);
    EXPECT_EQ(server.requestsTo("/token/v1/token").size(), 1u);
    EXPECT_EQ(server.requestsTo("/functions/getStoreProfile").back().headers.at("authorization"),
              "Bearer fresh-id");

    // When the retry is refused as well, the error goes to the caller. Two function calls and one
    // refresh show that the service does not loop.
    secondAlsoFails = true;
    functionCalls = 0;
    server.clearRequests();
    const auto error =
        restError([&] { run(stores.rest().callFunction("getStoreProfile", object({}))); });
    EXPECT_EQ(error.code(), "UNAUTHENTICATED");
    EXPECT_EQ(error.message(), "Please sign in again.");
    EXPECT_EQ(functionCalls, 2);
    EXPECT_EQ(server.requestsTo("/token/v1/token").size(), 1u);
}

// The first half checks refusals made before anything is sent, the second half the shape of the
// request and how answers are unwrapped.
TEST_F(RestServiceTest, FunctionCallShapesAndRefusals) {
    // No session: nothing is sent.
    auto error = restError([&] { run(stores.rest().callFunction("getStoreProfile", object({}))); });
    EXPECT_EQ(error.code(), "auth_required");
    EXPECT_EQ(error.message(), "Please log in again.");
    EXPECT_TRUE(server.requests().empty());

    signInWith("uid-1", "id-1", "3600");
    CallFunctionOptions otherOwner;
    // The session belongs to "uid-1", so a call meant for "uid-2" is stopped locally instead of
    // running under the wrong account.
    otherOwner.expectedOwnerUid = "uid-2";
    error = restError(
        [&] { run(stores.rest().callFunction("getStoreProfile", object({}), otherOwner)); });
    EXPECT_EQ(error.code(), "owner_changed");
    EXPECT_EQ(error.message(), "Please sign in again.");

    // The refused tokens are one character over the limit of 16384, one with a space, one with a
    // no-break space, and an empty one. An empty token is thus not the same as leaving the option
    // unset, which other calls here do.
    for (const std::string& token : {std::string(16385, 'a'), std::string("ab cd"),
                                     std::string("ab\u00A0cd"), std::string()}) {
        CallFunctionOptions options;
        options.appCheckToken = token;
        error = restError(
            [&] { run(stores.rest().callFunction("getStoreProfile", object({}), options)); });
        EXPECT_EQ(error.code(), "app_verification_required");
        EXPECT_EQ(error.message(), "Please verify this session.");
    }
    EXPECT_TRUE(server.requests().empty());

    server.setHandler([](const FakeRequest& request) {
        if (request.path == "/functions/broken") {
            // Status 200 does not mean success when the body holds an error object. Without a
            // status field the code becomes "function_error" and the server's message is passed
            // on.
            return FakeResponse::json(200, object({{"error", object({{"message", "Quota"}})}}));
        }
        return FakeResponse::json(200, object({{"result", "not an object"}}));
    });
    CallFunctionOptions withAppCheck;
    // Exactly 16384 characters is the longest token accepted, and it must reach the header uncut.
    withAppCheck.appCheckToken = std::string(16384, 'a');
    // The result here is a string, not an object, and callers then get an empty object instead of
    // an error.
    EXPECT_EQ(run(stores.rest().callFunction("getStoreProfile", object({{"platform", "windows"}}),
                                             withAppCheck)),
              object({}));
    const FakeRequest sent = server.requests().back();
    EXPECT_EQ(sent.path, "/functions/getStoreProfile");
    EXPECT_EQ(sent.body, R"({"data":{"platform":"windows"}})");
    EXPECT_EQ(sent.headers.at("authorization"), "Bearer id-1");
    EXPECT_EQ(sent.headers.at("x-firebase-appcheck").size(), 16384u);

    error = restError([&] { run(stores.rest().callFunction("broken", object({}))); });
    EXPECT_EQ(error.code(), "function_error");
    EXPECT_EQ(error.message(), "Quota");
}

TEST_F(RestServiceTest, OneTimeCodeRequestsWaitLonger) {
    signInWith("uid-1", "id-1", "3600");
    // Scaled limits: 12 s -> 600 ms, 45 s -> 2250 ms.
    ScopedAccountConfig faster(server.config(0.05));
    server.setHandler([](const FakeRequest&) {
        FakeResponse response = FakeResponse::json(200, object({{"result", object({})}}));
        // 1200 ms lies between the two scaled limits: too slow for an ordinary function at 600 ms,
        // but in time for the two code requests at 2250 ms.
        response.delay = std::chrono::milliseconds(1200);
        return response;
    });
    EXPECT_EQ(run(stores.rest().callFunction("requestOpeningStockOtp", object({}))), object({}));
    EXPECT_EQ(run(stores.rest().callFunction("requestPartyDeletionOtp", object({}))), object({}));
    const auto error =
        restError([&] { run(stores.rest().callFunction("getStoreProfile", object({}))); });
    EXPECT_EQ(error.code(), "network_timeout");
}

TEST_F(RestServiceTest, DeleteAccount) {
    // Without a session there is nothing to delete, so the call returns normally and sends no
    // request.
    run(stores.rest().deleteCurrentAccount());
    EXPECT_TRUE(server.requests().empty());

    signInWith("uid-1", "id-1", "3600");
    server.setHandler([](const FakeRequest&) { return FakeResponse::json(200, object({})); });
    run(stores.rest().deleteCurrentAccount());
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].path, "/identity/v1/accounts:delete");
    EXPECT_EQ(server.requests()[0].body, R"({"idToken":"id-1"})");
    // After a successful delete the local session must go too, including the refresh token, which
    // could otherwise outlive the account.
    EXPECT_FALSE(run(stores.rest().currentSession()).has_value());
    EXPECT_FALSE(stores.secrets().get(Rest::kRefreshTokenKey).has_value());

    // A failed delete keeps the session.
    signInWith("uid-1", "id-1", "3600");
    server.setHandler([](const FakeRequest&) {
        return FakeResponse::json(400,
                                  object({{"error", object({{"message", "USER_NOT_FOUND"}})}}));
    });
    EXPECT_THROW(run(stores.rest().deleteCurrentAccount()), WindowsFirebaseRestException);
    EXPECT_TRUE(run(stores.rest().currentSession()).has_value());
}

TEST_F(RestServiceTest, EmailRecovery) {
    signInWith("uid-1", "id-1", "3600");
    ASSERT_TRUE(stores.settings().setString(Rest::kEmailKey, "  "));
    Json users = Json::array();
    users.push_back(object({{"localId", "uid-1"}, {"email", " owner@shop.in "}}));
    // The user list is captured by reference, so changing it further down alters the answer
    // without a new handler.
    server.setHandler([&](const FakeRequest&) {
        return FakeResponse::json(200, object({{"users", users}}));
    });
    // Without the flag the blank e-mail is answered as it is.
    EXPECT_EQ(run(stores.rest().currentSession())->email, "  ");
    EXPECT_TRUE(server.requests().empty());

    // With the flag set, a blank e-mail triggers a lookup by ID token. The address found is
    // trimmed and also saved.
    const auto session = run(stores.rest().currentSession({.recoverEmail = true}));
    EXPECT_EQ(session->email, "owner@shop.in");
    EXPECT_EQ(stores.settings().getString(Rest::kEmailKey), "owner@shop.in");
    EXPECT_EQ(server.requests()[0].path, "/identity/v1/accounts:lookup");
    EXPECT_EQ(server.requests()[0].body, R"({"idToken":"id-1"})");

    ASSERT_TRUE(stores.settings().setString(Rest::kEmailKey, ""));
    // A lookup answer for another localId must not supply the e-mail: the call fails and the
    // stored value stays empty.
    users[0]["localId"] = "uid-2";
    const auto error =
        restError([&] { run(stores.rest().currentSession({.recoverEmail = true})); });
    EXPECT_EQ(error.code(), "auth_required");
    EXPECT_EQ(stores.settings().getString(Rest::kEmailKey), "");
}

TEST_F(RestServiceTest, StoredSessionRules) {
    // Tokens left in the settings file by an older version move to the secret store.
    ASSERT_TRUE(
        stores.settings().apply({{Rest::kUidKey, SettingsValue(std::string("uid-7"))},
                                 {Rest::kIdTokenKey, SettingsValue(std::string("old-id"))},
                                 {Rest::kRefreshTokenKey, SettingsValue(std::string("old-r"))},
                                 {Rest::kExpiresAtKey, SettingsValue(kNow / 1000 + 3600000)}}));
    const auto session = run(stores.rest().currentSession());
    ASSERT_TRUE(session.has_value());
    EXPECT_EQ(session->idToken, "old-id");
    // A missing e-mail does not invalidate a stored session; it is reported as an empty string.
    EXPECT_EQ(session->email, "");
    EXPECT_FALSE(stores.settings().contains(Rest::kIdTokenKey));
    EXPECT_FALSE(stores.settings().contains(Rest::kRefreshTokenKey));
    EXPECT_EQ(stores.secrets().get(Rest::kRefreshTokenKey), "old-r");

    // Tokens that belong to another account do not make a session.
    ASSERT_TRUE(stores.secrets().set(Rest::kUidKey, "uid-8"));
    // The uid is held in both stores and must match. Here the settings say "uid-7" and the secrets
    // "uid-8", so no session is given.
    EXPECT_FALSE(run(stores.rest().currentSession()).has_value());
    // Restores the match, so that the missing expiry is the only reason for the next refusal.
    ASSERT_TRUE(stores.secrets().set(Rest::kUidKey, "uid-7"));
    // The expiry key must exist.
    ASSERT_TRUE(stores.settings().remove(Rest::kExpiresAtKey));
    EXPECT_FALSE(run(stores.rest().currentSession()).has_value());
}

TEST_F(RestServiceTest, SessionRevisionGrowsWithSignInUpAndOut) {
    const auto start = stores.rest().sessionRevision();
    signInWith("uid-1", "id-1", "3600");
    run(stores.rest().signOut());
    server.setHandler([](const FakeRequest&) { return FakeResponse::json(400, object({})); });
    EXPECT_THROW(run(stores.rest().signUp("a@b.in", "secret1")), WindowsFirebaseRestException);
    // The count is relative to the value read at the start. The sign-up counts as well, although
    // the server refuses it with 400, which makes three steps in all.
    EXPECT_EQ(stores.rest().sessionRevision(), start + 3);
}

TEST(SecretStore, KeepsValuesPrivateAndSurvivesADamagedFile) {
    TempStores stores;
    // The "other" folder is not created by the test, so the store has to make it, with the private
    // permissions checked below.
    const auto file = stores.folder() / "other" / "secrets.json";
    {
        // The inner scope destroys the first store before the file is opened again. No flush is
        // called, so the changes must be on disk by the time the destructor has finished.
        SecretStore store(file);
        EXPECT_TRUE(store.apply({{"a", "1"}, {"b", "2"}}));
        EXPECT_TRUE(store.remove("a"));
    }
    SecretStore reopened(file);
    EXPECT_FALSE(reopened.get("a").has_value());
    EXPECT_EQ(reopened.get("b"), "2");
    struct stat info {};
    ASSERT_EQ(::stat(file.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(file.parent_path().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // The temporary stream closes at the end of this statement, so the broken text is in the file
    // before the next store reads it.
    std::ofstream(file) << "{not json";
    SecretStore damaged(file);
    EXPECT_FALSE(damaged.get("b").has_value());
    // A file that can't be parsed is treated as empty, and the store must still accept new values.
    EXPECT_TRUE(damaged.set("c", "3"));
}

}  // namespace
}  // namespace lumbrisk
