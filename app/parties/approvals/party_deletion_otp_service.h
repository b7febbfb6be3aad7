#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/json.h"

namespace lumbrisk {

// A code the cloud mailed to the owner for a set of parties.
struct PartyDeletionOtpChallenge {
    std::string challengeId;  // trimmed, never empty
    std::string maskedEmail;  // trimmed, never empty; shown as it comes
    std::int64_t expiresInSeconds = 1;

    bool operator==(const PartyDeletionOtpChallenge&) const = default;
};

// The owner's one-time code for deleting parties: asks the cloud to mail a
// code for a set of party ids and has it verify a typed code for the same
// set. Failures are OwnerApprovalError with the user text, or the cloud
// client's own exception; errorMessage turns any of them into one text.
//
// The typed code is a secret: it is sent and never written anywhere else.
class PartyDeletionOtpService {
public:
    // The cloud client's callFunction (function name, data → result object).
    using CallFunction = std::function<QCoro::Task<Json>(std::string name, Json data)>;

    static constexpr std::size_t kMaxParties = 100;
    static constexpr const char* kTimeoutText =
        "Confirmation timed out. An OTP email may still arrive, but this screen has not "
        "received its verification challenge. Wait at least one minute before requesting a new "
        "code, then use that new code.";
    static constexpr const char* kFallbackText =
        "Owner verification could not complete. Please try again.";

    explicit PartyDeletionOtpService(CallFunction callFunction)
        : _callFunction(std::move(callFunction)) {}

    static std::vector<std::string> normalizePartyIds(const std::vector<std::string>& ids);
    // Normalised 1 to 100 ids; throws OwnerApprovalError otherwise.
    static std::vector<std::string> _validatedPartyIds(const std::vector<std::string>& ids);
    // True for exactly six ASCII digits.
    static bool isSixDigitCode(std::string_view code);

    QCoro::Task<PartyDeletionOtpChallenge> requestOtp(std::vector<std::string> partyIds);
    QCoro::Task<void> verifyOtp(std::string challengeId, std::string otp,
                                std::vector<std::string> partyIds);

    // The user text of any failure of these steps.
    static std::string errorMessage(std::exception_ptr error);

private:
    CallFunction _callFunction;
};

}  // namespace lumbrisk
