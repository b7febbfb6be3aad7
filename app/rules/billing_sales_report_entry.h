#pragma once

#include <cstddef>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

#include "rules/record_view.h"
#include "store/records/billing_bill.h"
#include "store/records/billing_sales_return.h"

namespace lumbrisk {

class BillingSalesReportEvents;

// One signed document of the sales stream: a bill (+1), a sales return as a
// pseudo bill (-1) or the exchange part of a return as a pseudo bill (+1).
// Consumers apply the sign to the document's amounts.
class BillingSalesReportEntry {
public:
    // A stored bill, borrowed from the caller's list.
    BillingSalesReportEntry(const BillingBill& bill, int sign) : _bill(&bill), _sign(sign) {}
    // A pseudo bill made for the stream and owned by the entry.
    BillingSalesReportEntry(std::shared_ptr<const BillingBill> bill, int sign)
        : _bill(bill.get()), _owned(std::move(bill)), _sign(sign) {}

    const BillingBill& bill() const { return *_bill; }
    int sign() const { return _sign; }
    // Whether bill() is a pseudo bill that lives only as long as the entry.
    bool ownsBill() const { return _owned != nullptr; }

    // Every bill (+1) in order, then per return its return document (-1)
    // followed, when it has exchange lines, by its exchange document (+1).
    // Produced lazily; the lists must outlive the sequence.
    static BillingSalesReportEvents events(const RecordView<BillingBill>& bills,
                                           const RecordView<BillingSalesReturn>& salesReturns);
    // A return line in the form of a bill line (no line discount, KOT and
    // token off, no quantity changes).
    static BillingBillItem returnItem(const BillingSalesReturnItem& line);

    // The pseudo bills of a return and of its exchange part.
    static BillingBill _returnBill(const BillingSalesReturn& salesReturn);
    static BillingBill _exchangeBill(const BillingSalesReturn& salesReturn);

private:
    const BillingBill* _bill;
    std::shared_ptr<const BillingBill> _owned;
    int _sign;
};

// The lazily produced stream of `BillingSalesReportEntry::events`; an input
// range that makes each pseudo bill only when reached.
class BillingSalesReportEvents {
public:
    class iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = BillingSalesReportEntry;
        using difference_type = std::ptrdiff_t;
        using pointer = const BillingSalesReportEntry*;
        using reference = const BillingSalesReportEntry&;

        iterator() = default;
        reference operator*() const { return *_current; }
        pointer operator->() const { return &*_current; }
        iterator& operator++();
        void operator++(int) { ++*this; }
        friend bool operator==(const iterator& a, const iterator& b) {
            return a._position == b._position;
        }

    private:
        friend class BillingSalesReportEvents;
        iterator(const BillingSalesReportEvents* events, std::size_t position);
        void _load();

        const BillingSalesReportEvents* _events = nullptr;
        // Bills first, then two positions per return (return, exchange).
        std::size_t _position = 0;
        // Held in place: a walk over 100k bills makes no allocation per bill.
        std::optional<BillingSalesReportEntry> _current;
    };

    BillingSalesReportEvents(RecordView<BillingBill> bills,
                             RecordView<BillingSalesReturn> salesReturns)
        : _bills(std::move(bills)), _salesReturns(std::move(salesReturns)) {}

    iterator begin() const;
    iterator end() const;
    // All entries at once, for callers that want a list.
    std::vector<BillingSalesReportEntry> toList() const;

private:
    std::size_t _endPosition() const { return _bills.size() + 2 * _salesReturns.size(); }

    RecordView<BillingBill> _bills;
    RecordView<BillingSalesReturn> _salesReturns;
};

// Money effects of returns and exchanges, each sum in two decimals.
struct BillingSalesAdjustmentTotals {
    double netExchangeDifference = 0;  // sum of exchangeTotal - total
    double netCash = 0;                // sum of cashReceived - cashRefund
    double netUpi = 0;                 // sum of upiReceived - upiRefund
    double exchangeSubtotal = 0;
    double exchangeDiscountAmount = 0;

    static BillingSalesAdjustmentTotals fromReturns(
        const RecordView<BillingSalesReturn>& salesReturns);
    bool operator==(const BillingSalesAdjustmentTotals&) const = default;
};

}  // namespace lumbrisk
