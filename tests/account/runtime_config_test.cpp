/*
 * Checks how remote configuration maps are read into notice and update settings, how an update
 * policy turns into a prompt, which links count as safe to open, and how a fetch behaves end to
 * end. The first three tests work on values in memory. The last one signs in against a fake HTTP
 * server first, because a fetch without a session yields the built-in configuration. The update
 * check can begin once until it is reset, and that state is shared through static calls, so the
 * policy test resets it before and after use.
 */
#include <gtest/gtest.h>

#include "account/app_runtime_config.h"
#include "account/windows_firebase_rest_service.h"
#include "account_test_support.h"

namespace lumbrisk {
namespace {

using testing::FakeHttpServer;
using testing::FakeRequest;
using testing::FakeResponse;
using testing::identityAnswer;
using testing::parsed;
using testing::run;
using testing::TempStores;

// Text fields are trimmed, but the id keeps its spaces. A blank title becomes an empty string
// while a blank actionUrl becomes no value. The string "false" is not a boolean, so dismissible
// keeps its default of true.
TEST(RuntimeConfig, ReadingRules) {
    const auto notice = RemoteNoticeConfig::fromMap(parsed(
        R"({"enabled": true, "id": " n1 ", "title": "  ", "message": " Closed on Sunday ",
            "severity": " WARNING ", "actionLabel": "Read", "actionUrl": "   ",
            "dismissible": "false"})"));
    EXPECT_TRUE(notice.enabled);
    EXPECT_EQ(notice.id, " n1 ");
    EXPECT_EQ(notice.title, "");
    EXPECT_EQ(notice.message, "Closed on Sunday");
    EXPECT_EQ(notice.severity, "WARNING");
    EXPECT_EQ(notice.actionLabel, "Read");
    EXPECT_EQ(notice.actionUrl, std::nullopt);
    EXPECT_TRUE(notice.dismissible);
    EXPECT_TRUE(notice.canShow());

    // A flag counts when it is a real boolean; the string "true" leaves the notice disabled.
    EXPECT_FALSE(
        RemoteNoticeConfig::fromMap(parsed(R"({"enabled": "true", "title": "x"})")).enabled);
    EXPECT_FALSE(RemoteNoticeConfig::fromMap(parsed(R"({"dismissible": false})")).dismissible);
    // Being enabled is not enough to show a notice that has no text. The first notice above can
    // show with a message and an empty title.
    EXPECT_FALSE(RemoteNoticeConfig::fromMap(parsed(R"({"enabled": true})")).canShow());
    EXPECT_EQ(RemoteNoticeConfig::fromMap(Json::object()), RemoteNoticeConfig{});

    // Numeric strings are trimmed and fractions are cut off, so 120.7 reads as 120.
    for (const char* text : {R"({"latestWindowsBuild": "120"})", R"({"latestWindowsBuild": 120.7})",
                             R"({"latestWindowsBuild": " 120 "})"}) {
        EXPECT_EQ(RemoteUpdateConfig::fromMap(parsed(text)).latestWindowsBuild, 120) << text;
    }
    // A string must be a decimal number to its end: "12x" gives 0, not 12.
    for (const char* text : {R"({"latestWindowsBuild": "12x"})", R"({"latestWindowsBuild": true})",
                             R"({"latestWindowsBuild": "0x10"})", R"({})"}) {
        EXPECT_EQ(RemoteUpdateConfig::fromMap(parsed(text)).latestWindowsBuild, 0) << text;
    }
    // The mode is trimmed and lowercased, while the notice severity above keeps its case. An empty
    // title stays empty, but the absent message takes the default text.
    const auto update = RemoteUpdateConfig::fromMap(
        parsed(R"({"enabled": true, "mode": " IMMEDIATE ", "title": "", "minimumWindowsBuild": 100,
                   "windowsDownloadUrl": " https://dl.example/x.msi "})"));
    EXPECT_EQ(update.mode, "immediate");
    EXPECT_EQ(update.title, "");
    EXPECT_EQ(update.message, "A newer Lumbrisk version is available on Google Play.");
    EXPECT_EQ(update.windowsDownloadUrl, "https://dl.example/x.msi");
    // Read from the cloud, an absent "enabled" is false, unlike the built-in policy.
    EXPECT_FALSE(RemoteUpdateConfig::fromMap(Json::object()).enabled);
    EXPECT_TRUE(AppRuntimeConfig::builtIn().update.enabled);
}

TEST(UpdatePolicy, Decision) {
    RemoteUpdateConfig policy;
    policy.windowsDownloadUrl = "https://dl.example/x.msi";
    policy.latestWindowsBuild = 99;
    policy.minimumWindowsBuild = 99;
    // Build 99 equals both the latest and the minimum build, so there is nothing to offer.
    EXPECT_EQ(PlayUpdateService::_decide(policy, 99), std::nullopt);

    // Build 99 is behind the latest 100 but still meets the minimum of 99, so the prompt is
    // optional. Empty policy texts are replaced by default ones.
    policy.latestWindowsBuild = 100;
    policy.title = "";
    policy.message = "";
    auto prompt = PlayUpdateService::_decide(policy, 99);
    ASSERT_TRUE(prompt.has_value());
    EXPECT_EQ(*prompt,
              (UpdatePrompt{false, "Update available", "A newer Lumbrisk PC version is available.",
                            "https://dl.example/x.msi", true, true}));

    // With the minimum at 100, build 99 is too old and the prompt becomes a required one. Its
    // title is then fixed and "New version" is dropped, while the policy's message is kept.
    policy.minimumWindowsBuild = 100;
    policy.title = "New version";
    policy.message = "Please update.";
    prompt = PlayUpdateService::_decide(policy, 99);
    EXPECT_EQ(*prompt, (UpdatePrompt{true, "Update required", "Please update.",
                                     "https://dl.example/x.msi", false, false}));

    // Without a download link there is no prompt, even for a build below the minimum.
    policy.windowsDownloadUrl.reset();
    EXPECT_EQ(PlayUpdateService::_decide(policy, 99), std::nullopt);

    PlayUpdateService::resetForTesting();
    // A disabled policy does not use up the single check, so the enabled policy after it can still
    // begin one.
    RemoteUpdateConfig disabled;
    disabled.enabled = false;
    EXPECT_FALSE(PlayUpdateService::_beginCheck(disabled));
    EXPECT_TRUE(PlayUpdateService::_beginCheck(policy));
    EXPECT_FALSE(PlayUpdateService::_beginCheck(policy));
    PlayUpdateService::resetForTesting();
}

// The scheme is matched without regard to case, a host must follow it, and a space in the host is
// refused.
TEST(ExternalLinks, OnlyHttps) {
    for (const char* good : {"https://lumbrisk.example/download", "HTTPS://dl.example/x?y=1"}) {
        EXPECT_TRUE(isSafeExternalLink(good)) << good;
    }
    for (const char* bad :
         {"http://dl.example/x", "file:///etc/passwd", "javascript:alert(1)", "https://",
          "https//dl.example", "", "https://exa mple.com/", "ms-settings:windowsupdate"}) {
        EXPECT_FALSE(isSafeExternalLink(bad)) << bad;
    }
}

TEST(RuntimeConfigService, FetchFallsBackToTheBuiltInConfiguration) {
    TempStores stores;
    FakeHttpServer server;
    ScopedAccountConfig config(server.config());
    // No session.
    EXPECT_EQ(run(AppRuntimeConfigService::fetch(stores.rest())), AppRuntimeConfig::builtIn());

    // The handler captures this string by reference, so assigning it changes the next function
    // answer.
    std::string result;
    server.setHandler([&](const FakeRequest& request) {
        if (request.path.rfind("/identity/", 0) == 0) {
            return FakeResponse::json(200, identityAnswer("uid-1", "o@s.in", "id", "r"));
        }
        // The body is set raw so that text which is not JSON can be sent too.
        FakeResponse response;
        response.body = result;
        return response;
    });
    run(stores.rest().signIn("o@s.in", "pw"));

    // A null update section reads like an empty map and is therefore disabled, although the
    // built-in policy is enabled.
    result = R"({"result": {"notice": {"enabled": true, "message": "Hi"}, "update": null}})";
    AppRuntimeConfig fetched = run(AppRuntimeConfigService::fetch(stores.rest()));
    EXPECT_EQ(fetched.notice.message, "Hi");
    EXPECT_FALSE(fetched.update.enabled);
    EXPECT_EQ(server.requests().back().path, "/functions/getAppRuntimeConfig");
    EXPECT_EQ(server.requests().back().body, R"({"data":{"platform":"windows"}})");

    // A notice that is a list spoils the whole answer, even though the update beside it is a valid
    // map.
    for (const char* bad : {R"({"result": {"notice": [], "update": {}}})", "not json",
                            R"({"error": {"status": "INTERNAL"}})"}) {
        result = bad;
        EXPECT_EQ(run(AppRuntimeConfigService::fetch(stores.rest())), AppRuntimeConfig::builtIn())
            << bad;
    }
}

}  // namespace
}  // namespace lumbrisk
