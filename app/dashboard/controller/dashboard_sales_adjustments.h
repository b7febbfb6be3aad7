#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QObject>

#include <qcoro/qcorotask.h>

#include "billing/core/payment_dialog_rules.h"
#include "dashboard/core/sales_adjustment_rules.h"
#include "store/records/billing_bill.h"
#include "store/records/billing_sales_return.h"
#include "store/records/billing_store_snapshot.h"

namespace lumbrisk {

class BillingDashboardController;

// ---- What the return and exchange dialogs are asked and answer.

struct SalesReturnRequest {
    BillingBill bill;
    std::vector<std::size_t> returnableLines;  // indexes into the bill's lines
    std::vector<BillingSalesReturn> earlierReturns;
    std::string title;        // "" for the dialog's default
    std::string amountLabel;  // "" for the default
    std::string buttonLabel;  // "" for the default
};

struct SalesReturnDraft {
    std::vector<BillingSalesReturnItem> items;
    double subtotal = 0;
    double discountAmount = 0;
    double total = 0;
    std::string note;
};

struct SalesExchangeRequest {
    RecordList<BillingProduct> products;
};

// The goods going out, already as stored bill lines.
struct ExchangeSelectionDraft {
    std::vector<BillingBillItem> items;
    double subtotal = 0;
    double total = 0;
    std::string note;
};

// The dialogs of a return or an exchange; each answers nothing when
// cancelled or when its screen goes.
class SalesAdjustmentUiPort {
public:
    virtual ~SalesAdjustmentUiPort() = default;
    virtual QCoro::Task<std::optional<SalesReturnDraft>> selectReturnItems(
        SalesReturnRequest request) = 0;
    virtual QCoro::Task<std::optional<ExchangeSelectionDraft>> selectExchangeItems(
        SalesExchangeRequest request) = 0;
    // "cash", "upi", "split" or, when offered, "credit_adjustment".
    virtual QCoro::Task<std::optional<std::string>> pickRefundMode(double amount,
                                                                   bool allowCreditAdjustment) = 0;
    // "cash", "upi" or "split".
    virtual QCoro::Task<std::optional<std::string>> pickExchangeReceiveMode(double amount) = 0;
    // The cash/UPI split of a refund or an exchange's extra (no tip).
    virtual QCoro::Task<std::optional<PaymentSplit>> splitPayment(UpiSplitRequest request) = 0;
};

// Sales returns and exchanges against a saved bill, started from the Bills
// page. One at a time; the store revision taken at the start ties the saved
// record to what the dialogs showed, so any commit meanwhile (a line added
// to an open slot included) refuses the save and nothing is written.
//
// Made by the screen right after the dashboard, as its child.
class DashboardSalesAdjustments : public QObject {
    Q_OBJECT

public:
    static constexpr const char* kFailedText =
        "Unable to complete return/exchange. Check saved returns before retrying.";

    DashboardSalesAdjustments(BillingDashboardController& dashboard, SalesAdjustmentUiPort& ui);

    bool isRunningSalesAdjustment() const { return _isRunningSalesAdjustment; }

    QCoro::Task<void> _openSalesReturn(BillingBill bill);
    QCoro::Task<void> _openSalesExchange(BillingBill bill);

    QCoro::Task<void> _performSalesReturn(BillingBill bill);
    QCoro::Task<void> _performSalesExchange(BillingBill bill);
    QCoro::Task<std::optional<RefundChoice>> _collectSalesReturnRefund(bool allowCreditAdjustment,
                                                                       double amount);
    QCoro::Task<std::optional<ExchangeSettlementChoice>> _collectExchangeSettlement(
        double exchangeTotal, double returnTotal);
    // Throws BillingStoreConflictException when the snapshot moved since
    // `revision`; nothing is written then.
    QCoro::Task<void> _saveSalesAdjustment(BillingSalesReturn record, std::int64_t revision);

private:
    class RunningFlag;
    using Flow = QCoro::Task<void> (DashboardSalesAdjustments::*)(BillingBill);
    QCoro::Task<void> _runSalesAdjustment(Flow flow, BillingBill bill);
    // The checks both flows share; the returnable lines and earlier returns,
    // or nothing after the flow's message.
    struct Start {
        std::vector<std::size_t> returnable;
        std::vector<BillingSalesReturn> earlier;
        Timestamp time;
    };
    QCoro::Task<std::optional<Start>> _start(const BillingBill& bill, std::string noneText,
                                             std::string reason);
    BillingSalesReturn _record(const BillingBill& bill, const Timestamp& time,
                               const SalesReturnDraft& draft) const;

    BillingDashboardController& _dashboard;
    SalesAdjustmentUiPort& _ui;
    bool _isRunningSalesAdjustment = false;
};

}  // namespace lumbrisk
