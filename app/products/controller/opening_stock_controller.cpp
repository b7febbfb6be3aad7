/*
 * Runs the entry of opening stock in two steps: a request that validates the typed lines, has the
 * user review them and obtains a challenge, then an approval that sends the typed code with those
 * same lines. _request keeps lines, time and challenge id together, and _approve works from that
 * kept set. The fields stay locked from then until changeDraft drops the challenge. One busy flag
 * keeps the two operations from overlapping, and changed() tells the screen to read the state
 * again.
 */
#include "products/controller/opening_stock_controller.h"

#include <exception>
#include <utility>

#include <QPointer>

#include "core/text.h"

namespace lumbrisk {

// Needs a non-null exception pointer, since rethrowing a null one is undefined; both callers test
// theirs first.
std::string openingStockErrorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return failure.what();
    } catch (...) {
        return "Unknown error";
    }
}

// _products is computed from the member _snapshot, as the parameter has been moved from by then.
// This relies on _snapshot being declared before _products.
OpeningStockController::OpeningStockController(BillingStoreSnapshot snapshot,
                                               OpeningStockScreenPorts ports, QObject* parent)
    : QObject(parent),
      _snapshot(std::move(snapshot)),
      _ports(std::move(ports)),
      _products(OpeningStockScreenRules::eligibleProducts(_snapshot)) {}

void OpeningStockController::setField(std::size_t product, Field field, std::string text) {
    // An edit that arrives while the fields are locked, or for a row that does not exist, is
    // dropped silently.
    if (product >= _products.size() || !fieldsEditable()) {
        return;
    }
    auto& fields = _products[product];
    (field == Field::godown    ? fields.godownQuantity
     : field == Field::counter ? fields.counterQuantity
                               : fields.unitCost) = std::move(text);
}

bool OpeningStockController::hasEntries() const {
    if (codeIssued()) {
        return true;
    }
    // A unit cost typed without any quantity does not count as an entry.
    for (const auto& fields : _products) {
        if (!trim(fields.godownQuantity).empty() || !trim(fields.counterQuantity).empty()) {
            return true;
        }
    }
    return false;
}

void OpeningStockController::setCode(std::string text) {
    _code = std::move(text);
}

void OpeningStockController::_setBusy(bool busy) {
    _busy = busy;
    emit changed();
}

void OpeningStockController::_fail(std::string text) {
    _errorText = std::move(text);
    emit changed();
}

QCoro::Task<void> OpeningStockController::_request() {
    if (!canRequest()) {
        co_return;
    }
    QPointer<OpeningStockController> self(this);
    _errorText.reset();
    _setBusy(true);
    // Read once, after busy has locked the fields, so the lines validated, reviewed, sent and kept
    // are the same.
    const std::vector<OpeningStockLine> lines = OpeningStockScreenRules::readLines(_products);
    const Timestamp requestTime = _ports.now();
    if (auto refusal = OpeningStockRules::validate(requestTime, lines, requestTime, _snapshot)) {
        // Set before _setBusy, whose changed() then shows the error and the unlocked fields
        // together.
        _errorText = std::move(*refusal);
        _setBusy(false);
        co_return;
    }
    auto reviewing = _ports.review(OpeningStockScreenRules::reviewText(_products, lines));
    const std::optional<bool> send = co_await reviewing;
    if (!self) {
        co_return;
    }
    if (!send.value_or(false)) {
        _setBusy(false);
        co_return;
    }
    std::exception_ptr failure;
    std::optional<OpeningStockChallenge> challenge;
    try {
        auto calling = _ports.callFunction(
            "requestOpeningStockOtp", OpeningStockScreenRules::requestData(requestTime, lines));
        const Json answer = co_await calling;
        challenge = OpeningStockScreenRules::readChallenge(answer);
    } catch (...) {
        // Held until after the check of self, because the controller may have gone during the
        // call.
        failure = std::current_exception();
    }
    if (!self) {
        co_return;
    }
    if (failure) {
        _errorText = openingStockErrorText(failure);
    } else if (!challenge) {
        _errorText = OpeningStockScreenRules::kNoChallenge;
    } else {
        _requestedLines = lines;
        _requestTime = requestTime;
        _challengeId = std::move(challenge->challengeId);
        _maskedEmail = std::move(challenge->maskedEmail);
    }
    _setBusy(false);
}

QCoro::Task<bool> OpeningStockController::_approve() {
    if (_busy || !codeIssued() || !_requestTime) {
        co_return false;
    }
    const std::optional<std::string> code = OpeningStockScreenRules::typedCode(_code);
    if (!code) {
        _fail(OpeningStockScreenRules::kEnterCode);
        co_return false;
    }
    QPointer<OpeningStockController> self(this);
    _errorText.reset();
    _setBusy(true);
    std::exception_ptr failure;
    try {
        auto approving = _ports.approve(*_requestTime, _requestedLines, *_challengeId, *code);
        co_await approving;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        // The outcome is still reported when the controller has gone: failure lives in the
        // coroutine, not in the object.
        co_return !failure;
    }
    if (failure) {
        _errorText = openingStockErrorText(failure);
    }
    _setBusy(false);
    co_return !failure;
}

void OpeningStockController::changeDraft() {
    if (_busy) {
        return;
    }
    // Clearing the id makes codeIssued() false, which unlocks the fields and allows a new request;
    // the typed code belonged to the dropped challenge.
    _challengeId.reset();
    _code.clear();
    emit changed();
}

}  // namespace lumbrisk
