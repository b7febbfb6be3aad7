/*
 * Answers store sign-in, store creation and password reset with preset results and keeps the
 * arguments for later comparison. The three share one gate, so holding it keeps them all pending,
 * while the internet probe, legal links and event tracking go through at once. Results default to
 * success, and a test overwrites them before the call completes.
 */
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "controller_support.h"
#include "startup/controllers/store_setup_actions.h"

namespace lumbrisk::testing {

struct TrackedEvent {
    std::string name;
    std::string source;
    std::optional<std::string> status;
    // Lets whole event lists be compared in one expectation.
    bool operator==(const TrackedEvent&) const = default;
};

// Gives GoogleTest a readable form for failures, with "-" where the event has no status.
inline std::ostream& operator<<(std::ostream& out, const TrackedEvent& e) {
    return out << e.name << "/" << e.source << "/" << e.status.value_or("-");
}

struct CreateCall {
    std::string email;
    std::string password;
    StoreRegionalProfile profile;
    std::string storeName;
};

struct LoginCall {
    std::string email;
    std::optional<std::string> linkedStoreId;
    std::string password;
};

// Stands in for the account services and records every call.
class FakeSetupActions : public StoreSetupActions {
public:
    QCoro::Task<StoreSetupResult> loginStore(std::string email,
                                             std::optional<std::string> linkedStoreId,
                                             SecretText password) override {
        // The call is noted before the gate, so it is visible while the screen is still busy. The
        // password is copied out as plain text so that tests can compare it.
        logins.push_back({email, linkedStoreId, std::string(password.view())});
        co_await gate.wait();
        co_return loginResult;
    }
    QCoro::Task<StoreSetupResult> createStore(std::string email, SecretText password,
                                              StoreRegionalProfile profile,
                                              std::string storeName) override {
        creates.push_back({email, std::string(password.view()), profile, storeName});
        co_await gate.wait();
        co_return createResult;
    }
    void openLegal(QWidget*, bool privacy) override { legal.push_back(privacy); }
    void track(std::string eventName, std::string source,
               std::optional<std::string> status) override {
        events.push_back({eventName, source, status});
    }
    // Counts probes even when the answer is offline, so a test can tell a repeated check from a
    // single one.
    QCoro::Task<bool> hasInternet() override {
        ++probes;
        co_return online;
    }
    QCoro::Task<std::optional<std::string>> sendPasswordReset(std::string email) override {
        resets.push_back(email);
        co_await gate.wait();
        co_return resetFailure;
    }

    Gate gate;
    bool online = true;
    int probes = 0;
    StoreSetupResult loginResult{true, std::nullopt};
    StoreSetupResult createResult{true, std::nullopt};
    std::optional<std::string> resetFailure;
    std::vector<LoginCall> logins;
    std::vector<CreateCall> creates;
    std::vector<std::string> resets;
    std::vector<bool> legal;
    std::vector<TrackedEvent> events;

    // Drops the first recorded event, so at least one must have been tracked before this is
    // called.
    std::vector<TrackedEvent> eventsAfterView() const { return {events.begin() + 1, events.end()}; }
};

}  // namespace lumbrisk::testing
