#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dashboard/core/insertion_ordered_map.h"
#include "store/records/billing_bill.h"

namespace lumbrisk {

class BillItem;
// Lines are shared and never change, so a pointer names "the very line": a
// line replaced by any write is a different pointer, however equal its
// values.
using BillItemRef = std::shared_ptr<const BillItem>;

// Every field of a line as it is built, the quantity history and printed
// quantities included; construction checks them against the quantity.
struct BillItemFields {
    std::string productId;
    std::string stockSourceProductId;  // empty when the line draws from no pack
    std::optional<double> stockDeductionPerUnit;
    std::vector<BillingFrozenStockDeduction> stockDeductions;
    std::string productName;
    std::string category;
    std::string unit;
    double rate = 0;
    std::string lineDiscountType = "amount";  // "amount" or "percent"
    double lineDiscountValue = 0;
    bool kotEnabled = false;
    std::string kotType;
    std::int64_t kotPrintedQuantity = 0;
    bool tokenEnabled = false;
    std::int64_t tokenPrintedQuantity = 0;
    std::vector<BillingQuantityChange> quantityChanges;
    std::string hsnCode;
    std::string taxCategory = "none";  // "gst", "vat" or "none"
    double taxRate = 0;
    double cessRate = 0;
    bool taxIncluded = true;

    bool operator==(const BillItemFields&) const = default;
};

// What BillItem::copyWith may replace; an unset value keeps the line's.
struct BillItemChanges {
    std::optional<std::int64_t> quantity = std::nullopt;
    std::optional<std::vector<BillingQuantityChange>> quantityChanges = std::nullopt;
    std::optional<std::string> lineDiscountType = std::nullopt;
    std::optional<double> lineDiscountValue = std::nullopt;
    std::optional<std::int64_t> kotPrintedQuantity = std::nullopt;
    std::optional<std::int64_t> tokenPrintedQuantity = std::nullopt;
};

// One line of an open bill. Immutable: every change makes a new line. Its
// quantity is the sum of its quantity history, at least 1.
class BillItem : public std::enable_shared_from_this<BillItem> {
    struct Key {};

public:
    // The history is normalised against `quantity` (zero steps dropped, an
    // empty source read as "manual"; kept only when it adds up to max(quantity,
    // 1), else one manual change of that) and the printed quantities are kept
    // within 0..quantity.
    static BillItemRef create(BillItemFields fields, std::int64_t quantity);
    BillItem(Key, BillItemFields fields, std::int64_t quantity);

    // Changes without zero steps and with "manual" for an empty source, kept
    // when they add up to exactly max(quantity, 1), else one manual change.
    static std::vector<BillingQuantityChange> _normalizeItemQuantityChanges(
        const std::vector<BillingQuantityChange>& changes, std::int64_t quantity);

    const BillItemFields& fields() const { return _fields; }
    const std::string& productId() const { return _fields.productId; }
    const std::string& productName() const { return _fields.productName; }
    const std::string& category() const { return _fields.category; }
    const std::string& unit() const { return _fields.unit; }
    double rate() const { return _fields.rate; }
    const std::string& lineDiscountType() const { return _fields.lineDiscountType; }
    double lineDiscountValue() const { return _fields.lineDiscountValue; }
    bool kotEnabled() const { return _fields.kotEnabled; }
    const std::string& kotType() const { return _fields.kotType; }
    std::int64_t kotPrintedQuantity() const { return _fields.kotPrintedQuantity; }
    bool tokenEnabled() const { return _fields.tokenEnabled; }
    std::int64_t tokenPrintedQuantity() const { return _fields.tokenPrintedQuantity; }
    const std::vector<BillingQuantityChange>& quantityChanges() const {
        return _fields.quantityChanges;
    }

    // The sum of the history.
    std::int64_t quantity() const;
    // quantity x rate, not rounded.
    double total() const;
    // The line discount on quantity x rate, two decimals.
    double lineDiscountAmount() const;
    // quantity x rate less the line discount, two decimals.
    double netTotal() const;
    // What is not yet printed on a KOT (or token); 0 when the line does not
    // go on one.
    std::int64_t kotPendingQuantity() const;
    std::int64_t tokenPendingQuantity() const;

    // A new quantity without a new history replaces the history by one manual
    // change; printed quantities are kept within the new quantity.
    BillItemRef copyWith(const BillItemChanges& changes) const;
    // This very line when `delta` is 0; none when the quantity would drop
    // below 1. A non-manual step that continues a run of the same source and
    // direction joins the last change.
    BillItemRef applyQuantityChange(std::int64_t delta, std::string_view source) const;
    // The line with one change of its whole quantity from `source`.
    BillItemRef withInitialSource(std::string_view source) const;

    // The stored line of a draft: every field by name, the quantity as a
    // double, no allocation and no tax snapshot (made only when a bill is
    // built).
    BillingBillItem toStoredItem() const;
    // A stored line with the given whole quantity; its history and printed
    // quantities go through construction.
    static BillItemRef fromStoredItem(const BillingBillItem& stored, std::int64_t quantity);

private:
    BillItemFields _fields;
};

// The open bill of one slot. Its lines are kept in entry order; totals are
// worked out from them on every read.
class BillDraft {
public:
    explicit BillDraft(std::int64_t slotNumber) : _slotNumber(slotNumber) {}

    std::int64_t slotNumber() const { return _slotNumber; }
    const std::vector<BillItemRef>& items() const { return _items; }
    const std::string& discountType() const { return _discountType; }
    double discountValue() const { return _discountValue; }
    double waiterTip() const { return _waiterTip; }
    bool estimatePrinted() const { return _estimatePrinted; }

    // A tip is never negative.
    void setWaiterTip(double tip);
    void setEstimatePrinted(bool printed) { _estimatePrinted = printed; }
    // Puts `line` in place of the line at `index`; nothing when outside.
    void setItem(std::int64_t index, BillItemRef line);

    bool isEmpty() const { return _items.empty(); }
    std::int64_t itemCount() const;
    // The lines' gross, each rounded to two decimals once any line carries a
    // line discount; the sum is not rounded.
    double subtotal() const;
    double itemDiscountAmount() const;
    // The bill discount on what the line discounts leave.
    double billDiscountAmount() const;
    double discountAmount() const;
    // subtotal - discountAmount within 0..subtotal, not rounded.
    double total() const;

    // Joins the first like line (its quantity stepped from `source`), else
    // appends the line with a history of one change from `source`.
    void addItem(const BillItemRef& line, std::string_view source);
    // Joins the first like line (quantities, histories and printed
    // quantities added), else appends the line as it is.
    void mergeItem(const BillItemRef& line);
    // Steps the line at `index` ("step"); a line stepped below 1 goes. Throws
    // BillingDiscountValidationException, changing nothing more, when an
    // amount line discount would exceed the new line total.
    void changeQuantity(std::int64_t index, std::int64_t delta);
    void setDiscount(std::string_view type, double value);
    BillDraft copyForSlot(std::int64_t slotNumber) const;

    std::vector<BillItemRef> pendingKotItems() const;
    void markKotPrinted();
    std::vector<BillItemRef> pendingTokenItems() const;
    void markTokenPrinted();

    // Stored quantities round half away from zero; without
    // `preserveLiveQuantities` they are at least 1. Bad stored values are
    // repaired, never refused.
    static BillDraft fromStoredDraft(const BillingDraft& draft,
                                     bool preserveLiveQuantities = false);
    // With the current local time and no tax snapshot on the lines.
    BillingDraft toStoredDraft() const;

    // Whether two lines are one line for adding and merging: neither has a
    // line discount, and everything but the history, the printed quantities
    // and the discount type is equal (names trimmed, case ignored).
    static bool _isLikeLine(const BillItem& existing, const BillItem& incoming);
    // "percent" for exactly "percent", else "amount".
    static std::string _normalizeDiscountType(std::string_view type);
    // A percentage (at most 100) of the base or an amount, within 0..base;
    // not rounded.
    static double _calculateDraftDiscount(std::string_view type, double value, double base);

private:
    std::optional<std::size_t> _likeLineIndex(const BillItem& incoming) const;
    std::vector<BillItemRef> _pendingItems(std::int64_t (BillItem::*pending)() const) const;
    bool _anyLineDiscount() const;

    std::int64_t _slotNumber;
    std::vector<BillItemRef> _items;
    std::string _discountType = "amount";
    double _discountValue = 0;
    double _waiterTip = 0;
    bool _estimatePrinted = false;
};

// The open bills by slot, in the order they were opened.
using BillDrafts = InsertionOrderedMap<std::int64_t, BillDraft>;

// The largest slot above 0 whose draft holds a line; 0 when none does.
std::int64_t highestActiveDraftSlot(const BillDrafts& drafts);

// Whether two lines show the same: the very line, or one rebuilt with the
// same values (every write rebuilds a draft's lines from their stored form).
bool sameLineValues(const BillItemRef& a, const BillItemRef& b);
bool sameLineValues(const std::vector<BillItemRef>& a, const std::vector<BillItemRef>& b);

}  // namespace lumbrisk
