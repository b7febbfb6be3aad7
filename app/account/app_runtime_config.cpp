/*
 * Turns the cloud's runtime configuration into a notice and an update policy, and decides whether
 * to prompt for an update. fetch() calls the cloud function and parses the answer through the
 * fromMap methods; any exception on the way yields the built-in configuration. A caller passes the
 * resulting policy to _beginCheck, which opens once per process, and to _decide, which compares
 * build numbers without side effects. The once-only flag is a plain global shared by all callers.
 */
#include "account/app_runtime_config.h"

#include <QUrl>

#include "account/windows_firebase_rest_service.h"
#include "core/text.h"
#include "store/records/billing_json.h"

namespace lumbrisk {
namespace {

bool gUpdateCheckDone = false;

// "Missing key = absent value": a JSON null counts as absent as well.
std::optional<std::string> textOf(const Json& map, std::string_view key) {
    return BillingJson::_textForm(jsonField(map, key));
}

// Absent and blank text are treated alike: "   " trims to empty and gives nothing, so callers need
// only test whether a value is present.
std::optional<std::string> _optionalString(const Json& map, std::string_view key) {
    const auto text = textOf(map, key);
    if (!text) {
        return std::nullopt;
    }
    std::string trimmed = trim(*text);
    if (trimmed.empty()) {
        return std::nullopt;
    }
    return trimmed;
}

std::int64_t _intValue(const Json& map, std::string_view key) {
    // The fallback 0 lies below a positive running build, so an absent build number does not cause
    // a prompt.
    return BillingJson::_readInt(jsonField(map, key), 0);
}

// A member that is an object, or the empty object when missing or null;
// anything else makes the whole answer unusable.
Json objectMember(const Json& result, std::string_view key) {
    const Json& value = jsonField(result, key);
    if (value.is_null()) {
        return Json::object();
    }
    if (!value.is_object()) {
        throw std::runtime_error("The runtime configuration is malformed.");
    }
    return value;
}

}  // namespace

RemoteNoticeConfig RemoteNoticeConfig::fromMap(const Json& map) {
    RemoteNoticeConfig notice;
    notice.enabled = BillingJson::trueOnlyWhenTrue(jsonField(map, "enabled"));
    notice.id = textOf(map, "id").value_or("default");
    // A title of spaces becomes empty here, which canShow() relies on when it looks for something
    // to display.
    notice.title = trim(textOf(map, "title").value_or(""));
    notice.message = trim(textOf(map, "message").value_or(""));
    notice.severity = trim(textOf(map, "severity").value_or("info"));
    notice.actionLabel = _optionalString(map, "actionLabel");
    notice.actionUrl = _optionalString(map, "actionUrl");
    notice.dismissible = BillingJson::falseOnlyWhenFalse(jsonField(map, "dismissible"));
    return notice;
}

RemoteUpdateConfig RemoteUpdateConfig::fromMap(const Json& map) {
    RemoteUpdateConfig update;
    update.enabled = BillingJson::trueOnlyWhenTrue(jsonField(map, "enabled"));
    update.mode = toLower(trim(textOf(map, "mode").value_or("flexible")));
    update.title = trim(textOf(map, "title").value_or("Update available"));
    update.message = trim(
        textOf(map, "message").value_or("A newer Lumbrisk version is available on Google Play."));
    update.latestWindowsBuild = _intValue(map, "latestWindowsBuild");
    update.minimumWindowsBuild = _intValue(map, "minimumWindowsBuild");
    update.windowsDownloadUrl = _optionalString(map, "windowsDownloadUrl");
    return update;
}

AppRuntimeConfig AppRuntimeConfig::fromMap(const Json& map) {
    AppRuntimeConfig config;
    // Both members must parse: a "notice" that is a number throws, and fetch() then drops a
    // well-formed "update" from the same answer as well.
    config.notice = RemoteNoticeConfig::fromMap(objectMember(map, "notice"));
    config.update = RemoteUpdateConfig::fromMap(objectMember(map, "update"));
    return config;
}

QCoro::Task<AppRuntimeConfig> AppRuntimeConfigService::fetch(WindowsFirebaseRestService& rest) {
    try {
        Json data = Json::object();
        data["platform"] = "windows";
        const Json result = co_await rest.callFunction("getAppRuntimeConfig", std::move(data));
        co_return AppRuntimeConfig::fromMap(result);
    } catch (...) {
        co_return AppRuntimeConfig::builtIn();
    }
}

bool PlayUpdateService::_beginCheck(const RemoteUpdateConfig& policy) {
    // A disabled policy returns before the flag is set, so a later enabled one can still run the
    // check.
    if (gUpdateCheckDone || !policy.enabled) {
        return false;
    }
    gUpdateCheckDone = true;
    return true;
}

std::optional<UpdatePrompt> PlayUpdateService::_decide(const RemoteUpdateConfig& policy,
                                                       std::int64_t runningBuild) {
    // With build 99 running, a minimum of 99 does not force an update but 100 does. A minimum of
    // 100 also makes an offer when the latest build is 0, which is why the next line includes
    // required.
    const bool required = policy.minimumWindowsBuild > runningBuild;
    const bool offer = policy.latestWindowsBuild > runningBuild || required;
    // Without a download address even a required update gives no prompt, since the user could not
    // act on it.
    if (!offer || !policy.windowsDownloadUrl) {
        return std::nullopt;
    }
    UpdatePrompt prompt;
    prompt.required = required;
    // A required update replaces the policy's title but keeps its message. The empty checks matter
    // because a title or message sent as spaces was trimmed to nothing.
    prompt.title = required               ? "Update required"
                   : policy.title.empty() ? "Update available"
                                          : policy.title;
    prompt.message =
        policy.message.empty() ? "A newer Lumbrisk PC version is available." : policy.message;
    prompt.downloadUrl = *policy.windowsDownloadUrl;
    prompt.offersLater = !required;
    prompt.dismissible = !required;
    return prompt;
}

void PlayUpdateService::resetForTesting() {
    gUpdateCheckDone = false;
}

bool isSafeExternalLink(std::string_view address) {
    // Strict parsing rejects malformed input that the default tolerant mode would repair. The
    // length is passed along because a string_view need not end in a null character.
    const QUrl url(QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size())),
                   QUrl::StrictMode);
    return url.isValid() &&
           url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 &&
           !url.host().isEmpty();
}

}  // namespace lumbrisk
