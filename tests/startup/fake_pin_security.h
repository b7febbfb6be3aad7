/*
 * Lets a test choose the outcome of PIN set-up, recovery and reset mail, while set-up falls
 * through to the real service unless told otherwise. Recovery and the signed-in address wait at
 * separate gates, so either can be held while the other runs.
 */
#pragma once

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "controller_support.h"
#include "startup/controllers/pin_security.h"

namespace lumbrisk::testing {

// The real SecurityService, with single operations replaced where a test
// needs an outcome the local store cannot give.
class FakePinSecurity : public PinSecurity {
public:
    explicit FakePinSecurity(SecurityService& service) : PinSecurity(service), _service(service) {}

    QCoro::Task<bool> setupPin(SecretText pin) override {
        // This is a coroutine, so the exception reaches the caller when it awaits the task, not at
        // the call itself.
        if (setupThrows) {
            throw std::runtime_error("disk full");
        }
        if (setupAnswer) {
            co_return *setupAnswer;
        }
        co_return co_await PinSecurity::setupPin(std::move(pin));
    }
    QCoro::Task<PinRecoveryResult> resetPinWithStoreCredentials(std::string email,
                                                                SecretText password,
                                                                SecretText newPin) override {
        // Recorded before the gate, so a test can inspect the request while it is still held.
        resets.push_back({email, std::string(password.view()), std::string(newPin.view())});
        co_await gate.wait();
        if (resetThrows) {
            throw std::runtime_error("no network");
        }
        // A successful recovery also stores the new PIN in the real service, so later checks
        // against that service see it. A failed result leaves the old PIN alone.
        if (resetResult.ok) {
            co_await _service.setupPin(std::move(newPin));
        }
        co_return resetResult;
    }
    QCoro::Task<std::optional<std::string>> sendPasswordResetForStoreEmail(
        std::string email) override {
        mails.push_back(email);
        co_return mailFailure;
    }
    QCoro::Task<std::optional<std::string>> getSignedInEmailAsync() override {
        co_await emailGate.wait();
        co_return signedInEmail;
    }

    std::optional<bool> setupAnswer;
    bool setupThrows = false;
    bool resetThrows = false;
    PinRecoveryResult resetResult{true, std::nullopt};
    std::vector<std::array<std::string, 3>> resets;
    std::vector<std::string> mails;
    std::optional<std::string> mailFailure;
    std::optional<std::string> signedInEmail;
    Gate gate;
    Gate emailGate;

private:
    SecurityService& _service;
};

}  // namespace lumbrisk::testing
