/*
 * Reports billing milestones to a cloud function and remembers which were accepted.
 * trackBillingMilestone takes the session's uid as scope and hands the gate an action that calls
 * track(), which builds the payload and reduces the answer, or any exception, to true or false.
 * The gate writes its mark only after true, so a failed report goes out again at the next call for
 * that milestone. Its state is held by shared pointer, because a waiting record may resume after
 * the gate is gone.
 */
#include "account/app_conversion_tracking_service.h"

#include "account/account_config.h"
#include "account/device_service.h"
#include "account/windows_firebase_rest_service.h"
#include "core/text.h"
#include "platform/settings_store.h"
#include "store/records/billing_json.h"

namespace lumbrisk {
namespace {

constexpr std::size_t kMaxParams = 12;
constexpr std::size_t kMaxValueLength = 120;

// Removes the key from the in-flight set on every way out.
template <typename State>
class InFlight {
public:
    InFlight(std::shared_ptr<State> state, std::string key)
        : _state(std::move(state)), _key(std::move(key)) {}
    ~InFlight() { _state->inFlight.erase(_key); }
    InFlight(const InFlight&) = delete;
    InFlight& operator=(const InFlight&) = delete;

private:
    std::shared_ptr<State> _state;
    std::string _key;
};

}  // namespace

std::string OnboardingMilestoneGate::key(const std::string& scope, const std::string& milestone) {
    return "onboarding_v1_production_" + scope + "_" + milestone;
}

bool OnboardingMilestoneGate::isBillingMilestone(const std::string& milestone) {
    return milestone == "billing_product_created" || milestone == "billing_bill_saved";
}

QCoro::Task<> OnboardingMilestoneGate::record(std::string milestone, SendAction send,
                                              std::string scope) {
    // An empty scope means nobody is signed in; without this check such reports would share one
    // mark that belongs to no account.
    if (scope.empty() || !isBillingMilestone(milestone)) {
        co_return;
    }
    // Taken before the wait, since the code after co_await must not touch members of a gate that
    // may have been destroyed.
    const std::shared_ptr<State> state = _state;
    const std::string settingsKey = key(scope, milestone);
    // insert answers false in second when the key is already there. The guard is made only after a
    // successful insert, so a turned-away duplicate cannot erase the first report's key.
    if (!state->inFlight.insert(settingsKey).second) {
        co_return;
    }
    InFlight<State> guard(state, settingsKey);
    if (state->settings->getBool(settingsKey).value_or(false)) {
        co_return;
    }
    // If send throws, the guard still frees the key and the mark stays unset, so the milestone can
    // be tried again.
    const bool accepted = co_await send();
    // The program may have closed its services while the cloud answered.
    if (!accepted || !state->settings) {
        co_return;
    }
    if (!state->settings->setBool(settingsKey, true)) {
        throw std::runtime_error("Unable to save the milestone.");
    }
}

Json AppConversionTrackingService::_safeParams(const Json& params) {
    Json out = Json::object();
    if (!params.is_object()) {
        return out;
    }
    std::size_t taken = 0;
    for (const auto& [rawKey, value] : params.items()) {
        // Compares before counting, so twelve entries pass and the thirteenth ends the loop.
        // Entries dropped further down count too: with two unusable ones among the first twelve,
        // ten are sent.
        if (taken++ == kMaxParams) {
            break;
        }
        std::string cleanKey;
        for (const char c : rawKey) {
            if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                c == '_') {
                cleanKey.push_back(c);
            }
        }
        if (cleanKey.empty()) {
            continue;
        }
        const auto text = BillingJson::_textForm(value);
        if (!text) {
            continue;
        }
        std::string cleanValue = trim(*text);
        if (cleanValue.empty()) {
            continue;
        }
        // Measured in code points rather than bytes, so the cut does not split a multi-byte UTF-8
        // character.
        if (codePointLength(cleanValue) > kMaxValueLength) {
            cleanValue = substrCodePoints(cleanValue, 0, kMaxValueLength);
        }
        // Keys that become equal after cleaning overwrite each other: "a-b" and "ab" both end as
        // "ab", and the later one stays.
        out[cleanKey] = cleanValue;
    }
    return out;
}

Json AppConversionTrackingService::_payload(const std::string& eventName, const std::string& source,
                                            const TrackOptions& options) {
    Json data = Json::object();
    data["eventName"] = eventName;
    data["platform"] = "windows";
    data["deviceId"] = _device.getDeviceId();
    data["analyticsClientId"] = _device._analyticsClientId();
    data["appVersion"] = kAppVersionText;
    if (options.status && !options.status->empty()) {
        data["status"] = *options.status;
    }
    if (!source.empty()) {
        data["source"] = source;
    }
    if (options.params) {
        Json params = _safeParams(*options.params);
        if (!params.empty()) {
            data["params"] = std::move(params);
        }
    }
    return data;
}

QCoro::Task<bool> AppConversionTrackingService::track(std::string eventName, std::string source,
                                                      TrackOptions options) {
    try {
        Json data = _payload(eventName, source, options);
        const Json result = co_await _rest.callFunction("trackAppConversionEvent", std::move(data));
        if (!BillingJson::trueOnlyWhenTrue(jsonField(result, "ok"))) {
            co_return false;
        }
        if (options.expectedUid) {
            // A missing uid compares unequal to any expected one, so the event counts as accepted
            // only if the cloud names the same account. This keeps the mark from being set for a
            // session that changed in the meantime.
            co_return BillingJson::_textForm(jsonField(result, "analyticsUid")) ==
                *options.expectedUid;
        }
        co_return true;
    } catch (...) {
        co_return false;
    }
}

AppConversionTrackingService::AppConversionTrackingService(SettingsStore& settings,
                                                           WindowsFirebaseRestService& rest,
                                                           DeviceService& device)
    : _rest(rest), _device(device), _gate(settings) {}

QCoro::Task<> AppConversionTrackingService::trackBillingMilestone(std::string milestone) {
    try {
        const auto session = co_await _rest.currentSession();
        const std::string scope = session ? session->uid : std::string();
        // Named, not a temporary inside the co_await: GCC 12 destroys such
        // temporaries twice.
        OnboardingMilestoneGate::SendAction send = [this, milestone, scope]() -> QCoro::Task<bool> {
            TrackOptions options;
            options.expectedUid = scope;
            co_return co_await track(milestone, "billing_save_success", options);
        };
        // record holds the action in its own coroutine frame until the answer is in; the lambda's
        // coroutine reads its captures from there.
        co_await _milestones().record(milestone, std::move(send), scope);
    } catch (...) {
        // Usage events never disturb the user.
    }
}

}  // namespace lumbrisk
