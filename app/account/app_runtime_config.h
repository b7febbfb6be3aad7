#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include <QCoro/QCoroTask>

#include "core/json.h"

namespace lumbrisk {

class WindowsFirebaseRestService;

// A notice that the cloud asks every installed copy to show.
struct RemoteNoticeConfig {
    bool enabled = false;
    std::string id = "default";
    std::string title;
    std::string message;
    std::string severity = "info";
    std::optional<std::string> actionLabel;
    std::optional<std::string> actionUrl;
    bool dismissible = true;

    bool canShow() const { return enabled && (!title.empty() || !message.empty()); }
    static RemoteNoticeConfig fromMap(const Json& map);

    bool operator==(const RemoteNoticeConfig&) const = default;
};

// The cloud's update policy for this program.
struct RemoteUpdateConfig {
    bool enabled = true;
    std::string mode = "flexible";
    std::string title = "Update available";
    std::string message = "A newer Lumbrisk version is available on Google Play.";
    std::int64_t latestWindowsBuild = 0;
    std::int64_t minimumWindowsBuild = 0;
    std::optional<std::string> windowsDownloadUrl;

    static RemoteUpdateConfig fromMap(const Json& map);

    bool operator==(const RemoteUpdateConfig&) const = default;
};

struct AppRuntimeConfig {
    RemoteNoticeConfig notice;
    RemoteUpdateConfig update;

    // The built-in configuration: no notice, and builds 0 that never prompt.
    static AppRuntimeConfig builtIn() { return {}; }
    static AppRuntimeConfig fromMap(const Json& map);

    bool operator==(const AppRuntimeConfig&) const = default;
};

class AppRuntimeConfigService {
public:
    AppRuntimeConfigService() = delete;
    // Asks the cloud function "getAppRuntimeConfig"; any failure gives the
    // built-in configuration. Never fails.
    static QCoro::Task<AppRuntimeConfig> fetch(WindowsFirebaseRestService& rest);
};

// What the update dialog shows, decided from the policy and the running build.
struct UpdatePrompt {
    bool required = false;
    std::string title;
    std::string message;
    std::string downloadUrl;
    bool offersLater = true;  // "Later" shows only when not required
    bool dismissible = true;  // a tap outside closes it only when not required

    bool operator==(const UpdatePrompt&) const = default;
};

class PlayUpdateService {
public:
    PlayUpdateService() = delete;

    // The once-per-process gate: false when a check already ran or the policy
    // is disabled; otherwise marks the check as done and answers true.
    static bool _beginCheck(const RemoteUpdateConfig& policy);
    // The prompt for `policy` against the running build, or nothing when no
    // update is offered or there is no download address.
    static std::optional<UpdatePrompt> _decide(const RemoteUpdateConfig& policy,
                                               std::int64_t runningBuild);

    static void resetForTesting();
};

// Links from the network (notice actions, update downloads) open only when
// they parse strictly as https addresses with a host.
bool isSafeExternalLink(std::string_view address);

}  // namespace lumbrisk
