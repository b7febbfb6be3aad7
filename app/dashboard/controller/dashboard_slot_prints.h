#pragma once

#include <QObject>
#include <QPointer>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include "billing/core/bill_draft.h"
#include "core/timestamp.h"
#include "printing/core/billing_print_profile.h"
#include "printing/service/printer_service.h"
#include "store/records/billing_bill.h"
#include "tokens/core/token_entry.h"
#include "tokens/core/token_store_codec.h"

namespace lumbrisk {

class BillingDashboardController;
class TokenStoreService;

// What the slot prints use of the print service and the token store. The
// program hands it PrinterSlotPrintServices; tests a scripted printer.
class SlotPrintServices {
public:
    virtual ~SlotPrintServices() = default;

    // The selected printer's name, when one is selected.
    virtual std::optional<std::string> selectedPrinterName() const = 0;
    // True with a usable printer; otherwise says why on the context.
    virtual bool ensurePrinterAccess(PrintCallerContext& context) = 0;
    virtual QCoro::Task<BillingKotPrintResult> printBillingKot(PrintCallerContext& context,
                                                               std::vector<BillingBillItem> lines,
                                                               BillingPrintProfile profile,
                                                               Timestamp time,
                                                               std::string slotLabel,
                                                               std::int64_t slotNumber) = 0;
    virtual QCoro::Task<bool> printToken(PrintCallerContext& context, std::string itemName,
                                         std::int64_t quantity, Timestamp time, std::string tokenId,
                                         double amount, std::optional<std::string> qrData,
                                         BillingPrintProfile profile) = 0;
    virtual QCoro::Task<bool> printMultiItemToken(PrintCallerContext& context,
                                                  std::vector<TokenItem> items, Timestamp time,
                                                  std::string tokenId,
                                                  std::optional<std::string> qrData,
                                                  BillingPrintProfile profile) = 0;
    virtual QCoro::Task<bool> printStatusBadge(PrintCallerContext& context, std::string word) = 0;
    virtual QCoro::Task<bool> printBillingReceipt(PrintCallerContext& context, BillingBill bill,
                                                  BillingPrintProfile profile,
                                                  std::string slotLabel, std::string title,
                                                  std::optional<std::string> qrData) = 0;
    // Throws when the store cannot be read or the save is not confirmed.
    virtual QCoro::Task<TokenStoreSnapshot> loadTokenStore() = 0;
    virtual QCoro::Task<void> saveTokenStore(TokenStoreSnapshot snapshot) = 0;
};

// The program's print service and token store. Each print is the service's
// own task, so a print still running after the screen went does not need
// this object.
class PrinterSlotPrintServices final : public SlotPrintServices {
public:
    PrinterSlotPrintServices(PrinterService& printer, TokenStoreService& tokenStore)
        : _printer(printer), _tokenStore(tokenStore) {}

    std::optional<std::string> selectedPrinterName() const override;
    bool ensurePrinterAccess(PrintCallerContext& context) override;
    QCoro::Task<BillingKotPrintResult> printBillingKot(PrintCallerContext& context,
                                                       std::vector<BillingBillItem> lines,
                                                       BillingPrintProfile profile, Timestamp time,
                                                       std::string slotLabel,
                                                       std::int64_t slotNumber) override;
    QCoro::Task<bool> printToken(PrintCallerContext& context, std::string itemName,
                                 std::int64_t quantity, Timestamp time, std::string tokenId,
                                 double amount, std::optional<std::string> qrData,
                                 BillingPrintProfile profile) override;
    QCoro::Task<bool> printMultiItemToken(PrintCallerContext& context, std::vector<TokenItem> items,
                                          Timestamp time, std::string tokenId,
                                          std::optional<std::string> qrData,
                                          BillingPrintProfile profile) override;
    QCoro::Task<bool> printStatusBadge(PrintCallerContext& context, std::string word) override;
    QCoro::Task<bool> printBillingReceipt(PrintCallerContext& context, BillingBill bill,
                                          BillingPrintProfile profile, std::string slotLabel,
                                          std::string title,
                                          std::optional<std::string> qrData) override;
    QCoro::Task<TokenStoreSnapshot> loadTokenStore() override;
    QCoro::Task<void> saveTokenStore(TokenStoreSnapshot snapshot) override;

private:
    PrinterService& _printer;
    TokenStoreService& _tokenStore;
};

// What the estimate's tip dialog is asked.
struct WaiterTipRequest {
    double total = 0;
    double currentTip = 0;
    std::string title;
    std::string actionLabel;
};

// The dialogs of the slot prints besides the dashboard's own confirmation.
class SlotPrintUiPort {
public:
    virtual ~SlotPrintUiPort() = default;
    // The chosen tip (0 or more), nothing when cancelled.
    virtual QCoro::Task<std::optional<double>> askWaiterTip(WaiterTipRequest request) = 0;
};

// The estimate of an open bill as the sale would build it (stock planned
// against the other open bills, tax snapshots, the next bill number not
// taken), or the first stock issue that would stop the sale.
struct EstimateBuild {
    std::optional<BillingBill> estimate;
    std::string blockingIssue;
};
using EstimateBuilder =
    std::function<QCoro::Task<EstimateBuild>(BillDraft draft, std::int64_t slot, double tip)>;

// The prints Billing Mode starts from an open slot without saving it (the
// kitchen order ticket of the lines not yet sent, the billing token of the
// token lines not yet tokened, the estimate), the duplicate of a saved bill,
// and the print progress that every print of the dashboard runs under.
//
// Made by the screen right after the dashboard, as its child. A print marks
// in the draft only what it sent, and only once the printer took it; the
// marks are then written with the other open drafts.
class DashboardSlotPrints : public QObject, private PrintCallerContext {
    Q_OBJECT

public:
    static constexpr const char* kIdleProgressMessage = "Sending print to printer...";
    // One frame, so the overlay is on screen before the job starts.
    static constexpr std::chrono::milliseconds kOverlayFrame{16};
    static constexpr std::chrono::milliseconds kStatusBadgeLimit{4000};

    DashboardSlotPrints(BillingDashboardController& dashboard, SlotPrintServices& services,
                        SlotPrintUiPort& ui);

    // Until it is set the estimate does nothing.
    void setEstimateBuilder(EstimateBuilder builder) { _estimateBuilder = std::move(builder); }

    bool printInProgress() const { return _printInProgress; }
    const std::string& printProgressMessage() const { return _printProgressMessage; }
    // The selected printer's name, else "printer".
    std::string printerLabel() const;

    // Runs `job` under the blocking "Printing" overlay showing `message`.
    // The overlay goes on every way out; the job's error passes through.
    template <typename T>
    QCoro::Task<T> _withPrintProgress(std::string message, std::function<QCoro::Task<T>()> job);

    // Each reports its outcome itself and never fails.
    QCoro::Task<void> _printSelectedKot();
    QCoro::Task<void> _printSelectedBillingToken();
    QCoro::Task<void> _printSelectedEstimate();
    // Asks first; prints the bill as stored, titled "Duplicate Bill".
    QCoro::Task<void> _reprintSavedBill(BillingBill bill);

    // A pending KOT line as the ticket prints it: its pending quantity, no
    // stock, discount or tax.
    static BillingBillItem _kotLineFor(const BillItem& line);
    // A pending token line: its pending quantity priced at the rate.
    static TokenItem _tokenItemFor(const BillItem& line);

private:
    class ProgressShown;
    // One printed line: the line as sent and its quantity then.
    struct SentLine {
        BillItemRef line;
        std::size_t index = 0;
        std::int64_t quantity = 0;
    };
    enum class Mark { kot, token };

    bool isShown() const override { return true; }
    void showSnackBar(const std::string& text) override;

    QCoro::Task<void> _showPrintProgress(std::string message);
    void _endPrintProgress();
    // The selected slot and its draft with lines, or nothing after `emptyText`.
    std::optional<std::int64_t> _startSlotPrint(const char* emptyText);
    // The lines a KOT or token would print now, with what marks them
    // later; nothing after the message when there are none.
    struct PendingPrint {
        std::int64_t slot = 0;
        std::vector<BillItemRef> pending;
        std::string label;
        std::vector<SentLine> sent;
    };
    std::optional<PendingPrint> _pendingPrint(Mark mark, const char* emptyText,
                                              const char* noneText);
    // Marks what was sent as printed on the slot's draft as it is now; true
    // when any line changed.
    bool _markSent(std::int64_t slot, const std::vector<SentLine>& sent, Mark mark);
    // Writes the drafts; false when the write failed (after the message) or
    // the screen went.
    QCoro::Task<bool> _writeDrafts();
    QCoro::Task<void> _reportingFailure(QCoro::Task<void> task, const char* what);
    QCoro::Task<void> _kot();
    QCoro::Task<void> _token();
    QCoro::Task<void> _estimate();
    QCoro::Task<void> _reprint(BillingBill bill);
    QCoro::Task<bool> _recordBillingToken(TokenEntry entry);
    void _startStatusBadge(std::string word);

    BillingDashboardController& _dashboard;
    SlotPrintServices& _services;
    SlotPrintUiPort& _ui;
    EstimateBuilder _estimateBuilder;
    bool _printInProgress = false;
    std::string _printProgressMessage = kIdleProgressMessage;
};

// Ends the print progress when it goes, unless its owner went first.
class DashboardSlotPrints::ProgressShown {
public:
    explicit ProgressShown(DashboardSlotPrints* owner) : _owner(owner) {}
    ~ProgressShown() {
        if (_owner) {
            _owner->_endPrintProgress();
        }
    }
    ProgressShown(const ProgressShown&) = delete;
    ProgressShown& operator=(const ProgressShown&) = delete;

private:
    QPointer<DashboardSlotPrints> _owner;
};

template <typename T>
QCoro::Task<T> DashboardSlotPrints::_withPrintProgress(std::string message,
                                                       std::function<QCoro::Task<T>()> job) {
    const ProgressShown shown(this);
    auto showing = _showPrintProgress(std::move(message));
    co_await showing;
    auto running = job();
    T result = co_await running;
    co_return result;
}

}  // namespace lumbrisk
