#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QObject>

#include <qcoro/qcorotask.h>

#include "core/json.h"
#include "core/timestamp.h"
#include "products/core/opening_stock_state.h"
#include "rules/opening_stock_rules.h"
#include "store/records/billing_store_snapshot.h"

namespace lumbrisk {

// What the opening stock screen needs from outside.
struct OpeningStockScreenPorts {
    // The cloud client's callFunction (function name, data → result object).
    std::function<QCoro::Task<Json>(std::string name, Json data)> callFunction;
    // The dashboard's approval: completes when the lines are verified and
    // committed, throws with the text to show otherwise.
    std::function<QCoro::Task<void>(Timestamp requestTime, std::vector<OpeningStockLine> lines,
                                    std::string challengeId, std::string code)>
        approve;
    // "Review opening stock" with the text: true for "Send owner OTP";
    // nothing or false for "Back" or a dialog closed otherwise.
    std::function<QCoro::Task<std::optional<bool>>(std::string text)> review;
    std::function<Timestamp()> now;
};

// The opening stock screen's state and its two operations. It works on the
// copy of the store it was given for its whole life; the approval checks
// the live store again.
class OpeningStockController : public QObject {
    Q_OBJECT

public:
    OpeningStockController(BillingStoreSnapshot snapshot, OpeningStockScreenPorts ports,
                           QObject* parent = nullptr);

    const std::vector<OpeningStockProductFields>& products() const { return _products; }
    bool busy() const { return _busy; }
    const std::optional<std::string>& errorText() const { return _errorText; }
    bool codeIssued() const { return _challengeId.has_value(); }
    const std::optional<std::string>& challengeId() const { return _challengeId; }
    const std::optional<std::string>& maskedEmail() const { return _maskedEmail; }
    const std::string& code() const { return _code; }
    const std::vector<OpeningStockLine>& requestedLines() const { return _requestedLines; }

    bool fieldsEditable() const { return !_busy && !codeIssued(); }
    // Something typed that leaving would lose: a quantity, or a code asked
    // of the owner.
    bool hasEntries() const;
    bool canRequest() const { return !_busy && !codeIssued() && !_products.empty(); }

    enum class Field { godown, counter, unitCost };
    void setField(std::size_t product, Field field, std::string text);
    void setCode(std::string text);

    // Validates the lines, shows the review and asks the cloud for a code.
    QCoro::Task<void> _request();
    // Checks the typed code and hands everything to the approval. True when
    // the opening stock was committed.
    QCoro::Task<bool> _approve();
    // Drops the code; the fields unlock with their values.
    void changeDraft();

signals:
    void changed();

private:
    void _setBusy(bool busy);
    void _fail(std::string text);

    BillingStoreSnapshot _snapshot;
    OpeningStockScreenPorts _ports;
    std::vector<OpeningStockProductFields> _products;
    bool _busy = false;
    std::optional<std::string> _errorText;
    std::optional<std::string> _challengeId;
    std::optional<std::string> _maskedEmail;
    std::string _code;
    std::optional<Timestamp> _requestTime;
    std::vector<OpeningStockLine> _requestedLines;
};

// The text of a failed request or approval.
std::string openingStockErrorText(std::exception_ptr error);

}  // namespace lumbrisk
