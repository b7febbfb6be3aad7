#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include <QCoro/QCoroTask>

#include "core/json.h"

namespace lumbrisk {

class DeviceService;
class SettingsStore;
class WindowsFirebaseRestService;

// Sends each billing onboarding milestone once per owner account: the mark in
// the settings store is set only after the cloud accepted the event, and a
// report already in flight in this process is not started twice.
class OnboardingMilestoneGate {
public:
    using SendAction = std::function<QCoro::Task<bool>()>;

    // The marks live in `settings`, which must outlive this.
    explicit OnboardingMilestoneGate(SettingsStore& settings)
        : _state(std::make_shared<State>(State{&settings, {}})) {}
    ~OnboardingMilestoneGate() { _state->settings = nullptr; }
    OnboardingMilestoneGate(const OnboardingMilestoneGate&) = delete;
    OnboardingMilestoneGate& operator=(const OnboardingMilestoneGate&) = delete;

    // Failures of the send action reach the caller; the key stays unset.
    QCoro::Task<> record(std::string milestone, SendAction send, std::string scope);

    static std::string key(const std::string& scope, const std::string& milestone);
    static bool isBillingMilestone(const std::string& milestone);

private:
    // Shared with the records still waiting for the cloud: an answer that
    // comes after the gate (and its services) went touches only this.
    struct State {
        SettingsStore* settings;  // null once the gate is gone
        std::set<std::string> inFlight;
    };
    std::shared_ptr<State> _state;
};

struct TrackOptions {
    std::optional<std::string> status;
    std::optional<Json> params;  // an object; values become text
    std::optional<std::string> expectedUid;
};

// Usage events to the owner account's cloud function. Fire-and-forget:
// nothing here throws; a failure answers false.
class AppConversionTrackingService {
public:
    // Everything passed in must outlive this.
    AppConversionTrackingService(SettingsStore& settings, WindowsFirebaseRestService& rest,
                                 DeviceService& device);

    QCoro::Task<bool> track(std::string eventName, std::string source, TrackOptions options);
    QCoro::Task<bool> track(std::string eventName, std::string source) {
        return track(std::move(eventName), std::move(source), TrackOptions());
    }
    // After a product or bill is saved; never fails.
    QCoro::Task<> trackBillingMilestone(std::string milestone);

    // The first 12 entries, keys reduced to [A-Za-z0-9_], values as trimmed
    // text of at most 120 characters; empty keys and values dropped.
    static Json _safeParams(const Json& params);
    // The payload of `trackAppConversionEvent`.
    Json _payload(const std::string& eventName, const std::string& source,
                  const TrackOptions& options);

    OnboardingMilestoneGate& _milestones() { return _gate; }

private:
    WindowsFirebaseRestService& _rest;
    DeviceService& _device;
    OnboardingMilestoneGate _gate;
};

}  // namespace lumbrisk
