/*
 * Asks the cloud functions for a one-time code that approves deleting parties, and checks the code
 * the owner enters. Both calls validate their input before anything is sent, take only an explicit
 * "ok" as success and report failure by throwing. requestOtp yields the challenge whose id
 * verifyOtp needs along with the code and the party ids. errorMessage turns whatever was thrown
 * into text for the user.
 */
#include "parties/approvals/party_deletion_otp_service.h"

#include <algorithm>
#include <cmath>

#include "account/windows_firebase_rest_service.h"
#include "core/text.h"
#include "parties/core/party_deletion_workflow.h"

namespace lumbrisk {
namespace {

// A JSON text value trimmed, or "" when it is not text.
std::string trimmedText(const Json& result, const char* key) {
    // Text of blanks only also comes back as "", so requestOtp treats such a field as missing.
    const auto found = result.find(key);
    return found != result.end() && found->is_string() ? trim(found->get<std::string>()) : "";
}

// Only the JSON boolean true counts; a missing "ok", the text "true" or the number 1 is a refusal.
bool okIsTrue(const Json& result) {
    const auto found = result.find("ok");
    return found != result.end() && found->is_boolean() && found->get<bool>();
}

// The refusal's "message" as text, or `fallback` when there is none.
std::string refusalText(const Json& result, const char* fallback) {
    const auto found = result.find("message");
    if (found == result.end() || found->is_null()) {
        return fallback;
    }
    // A message that is not text, such as an object, is shown as its JSON. An empty text is passed
    // on as it is, and errorMessage later replaces it with the fallback.
    return found->is_string() ? found->get<std::string>() : writeJson(*found);
}

Json idArray(const std::vector<std::string>& ids) {
    // Starts as an explicit array, so that an empty list would be written as [] and not as null.
    Json array = Json::array();
    for (const auto& id : ids) {
        array.push_back(id);
    }
    return array;
}

}  // namespace

std::vector<std::string> PartyDeletionOtpService::normalizePartyIds(
    const std::vector<std::string>& ids) {
    // The qualified name is needed: without it the call would find this method itself and recurse
    // without end.
    return lumbrisk::normalizePartyIds(ids);
}

std::vector<std::string> PartyDeletionOtpService::_validatedPartyIds(
    const std::vector<std::string>& ids) {
    auto normalized = normalizePartyIds(ids);
    if (normalized.empty()) {
        throw OwnerApprovalError("Select at least one party.");
    }
    // The limit applies to the normalized list, not to the ids as passed in. The message spells
    // the figure out, so change it together with kMaxParties.
    if (normalized.size() > kMaxParties) {
        throw OwnerApprovalError("Select no more than 100 parties at a time.");
    }
    return normalized;
}

// Compares bytes with ASCII digits, independent of the locale: "012345" passes, "12345" and "12
// 456" do not.
bool PartyDeletionOtpService::isSixDigitCode(std::string_view code) {
    return code.size() == 6 &&
           std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// As this is a coroutine, even the validation errors reach the caller when the task is awaited,
// not at the call.
QCoro::Task<PartyDeletionOtpChallenge> PartyDeletionOtpService::requestOtp(
    std::vector<std::string> partyIds) {
    const auto ids = _validatedPartyIds(partyIds);
    Json data = Json::object();
    data["platform"] = "windows";
    data["partyIds"] = idArray(ids);
    auto call = _callFunction("requestPartyDeletionOtp", std::move(data));
    const Json result = co_await std::move(call);
    if (!okIsTrue(result)) {
        throw OwnerApprovalError(refusalText(result, "Unable to send OTP."));
    }
    PartyDeletionOtpChallenge challenge;
    challenge.challengeId = trimmedText(result, "challengeId");
    challenge.maskedEmail = trimmedText(result, "maskedEmail");
    // The expiry must be a finite number of at least 1: 0.5 or the text "300" makes the whole
    // response invalid.
    const auto expiry = result.find("expiresInSeconds");
    const bool expiryValid = expiry != result.end() && expiry->is_number() &&
                             std::isfinite(expiry->get<double>()) && expiry->get<double>() >= 1;
    if (challenge.challengeId.empty() || challenge.maskedEmail.empty() || !expiryValid) {
        throw OwnerApprovalError("Invalid owner verification response. Generate a new OTP.");
    }
    // A huge expiry is capped rather than overflowing the whole-second count.
    const double seconds = std::min(std::trunc(expiry->get<double>()), 1e15);
    // Fractions are dropped, so 90.7 gives 90, and 1e300 ends as 1e15, which fits in 64 bits.
    challenge.expiresInSeconds = static_cast<std::int64_t>(seconds);
    co_return challenge;
}

// Finishing without an exception is the only sign of success. The ids are normalized as in
// requestOtp, so the same selection sends the same list both times.
QCoro::Task<void> PartyDeletionOtpService::verifyOtp(std::string challengeId, std::string otp,
                                                     std::vector<std::string> partyIds) {
    const auto ids = _validatedPartyIds(partyIds);
    const std::string challenge = trim(challengeId);
    const std::string code = trim(otp);
    if (challenge.empty() || !isSixDigitCode(code)) {
        throw OwnerApprovalError("A valid challenge and six-digit OTP are required.");
    }
    Json data = Json::object();
    data["platform"] = "windows";
    data["challengeId"] = challenge;
    data["otp"] = code;
    data["partyIds"] = idArray(ids);
    auto call = _callFunction("verifyPartyDeletionOtp", std::move(data));
    const Json result = co_await std::move(call);
    if (!okIsTrue(result)) {
        throw OwnerApprovalError(refusalText(result, "OTP verification failed."));
    }
}

std::string PartyDeletionOtpService::errorMessage(std::exception_ptr error) {
    // Rethrowing a null exception_ptr is undefined, so it is handled before the try.
    if (!error) {
        return kFallbackText;
    }
    try {
        std::rethrow_exception(error);
    } catch (const WindowsFirebaseRestException& cloud) {
        return cloud.code() == "network_timeout" ? std::string(kTimeoutText) : cloud.message();
    } catch (const OwnerApprovalError& refused) {
        const std::string text = refused.what();
        return text.empty() ? std::string(kFallbackText) : text;
    } catch (...) {
        // Other exceptions give the general text, which keeps their internal wording from the
        // user.
        return kFallbackText;
    }
}

}  // namespace lumbrisk
