/*
 * Holds a bill while it is still being edited, as a list of lines plus a bill discount, a tip and
 * print progress, and converts it to and from its stored form. Lines are shared const objects, so
 * an edit builds a new line through create and the draft swaps the pointer in its list. A line's
 * quantity is the sum of its change history, and the constructor fits that history and the printed
 * counts to the requested quantity. Money is worked out on demand: line totals, then line
 * discounts, then the bill discount on what is left. Adding, merging or stepping lines and setting
 * the bill discount also clear the estimate-printed flag.
 */
#include "billing/core/bill_draft.h"

#include <algorithm>
#include <cmath>

#include "core/billing_discount_math.h"
#include "core/money.h"
#include "core/numeric.h"
#include "core/text.h"

namespace lumbrisk {
namespace {

std::int64_t clampPrinted(std::int64_t printed, std::int64_t quantity) {
    // A quantity below 0 (a stored line kept as it was) leaves nothing
    // printed rather than a range that crosses.
    return clampValue<std::int64_t>(printed, 0, quantity);
}

// Compares position by position, so the same deductions in a different order count as different.
bool sameFrozenStockDeductions(const std::vector<BillingFrozenStockDeduction>& a,
                               const std::vector<BillingFrozenStockDeduction>& b) {
    if (&a == &b) {
        return true;
    }
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The source's name is only shown; it does not make another line.
        if (a[i].sourceProductId != b[i].sourceProductId ||
            a[i].stockQuantityPerSaleUnit != b[i].stockQuantityPerSaleUnit ||
            a[i].ingredientQuantityPerSaleUnit != b[i].ingredientQuantityPerSaleUnit ||
            a[i].ingredientUnit != b[i].ingredientUnit ||
            a[i].unitCostPerStockUnitAtSale != b[i].unitCostPerStockUnitAtSale) {
            return false;
        }
    }
    return true;
}

// std::round takes halves away from zero, so 2.5 becomes 3 and 0.4 becomes 0. The saturating
// conversion matters because casting a double outside the 64-bit range is undefined.
std::int64_t roundedQuantity(double quantity) {
    return saturatingToInt64(std::round(quantity));
}

}  // namespace

// ---------------------------------------------------------------- BillItem

BillItemRef BillItem::create(BillItemFields fields, std::int64_t quantity) {
    // applyQuantityChange may return shared_from_this, which needs the line to be owned by a
    // shared_ptr already; building lines here guarantees that.
    return std::make_shared<const BillItem>(Key{}, std::move(fields), quantity);
}

BillItem::BillItem(Key, BillItemFields fields, std::int64_t quantity) : _fields(std::move(fields)) {
    // The requested quantity is not stored. It only steers this normalisation, and quantity()
    // later reads the result back from the history.
    _fields.quantityChanges = _normalizeItemQuantityChanges(_fields.quantityChanges, quantity);
    // Lowering a quantity also lowers the printed counts. With 5 printed and a new quantity of 3,
    // the count becomes 3, so going back up to 4 leaves 1 pending.
    _fields.kotPrintedQuantity = clampPrinted(_fields.kotPrintedQuantity, quantity);
    _fields.tokenPrintedQuantity = clampPrinted(_fields.tokenPrintedQuantity, quantity);
}

std::vector<BillingQuantityChange> BillItem::_normalizeItemQuantityChanges(
    const std::vector<BillingQuantityChange>& changes, std::int64_t quantity) {
    return BillingBillItem::_normalizeQuantityChanges(changes, static_cast<double>(quantity));
}

std::int64_t BillItem::quantity() const {
    std::int64_t sum = 0;
    for (const auto& change : _fields.quantityChanges) {
        sum += change.amount;
    }
    return sum;
}

double BillItem::total() const {
    return static_cast<double>(quantity()) * _fields.rate;
}

double BillItem::lineDiscountAmount() const {
    return BillingDiscountMath::line(_fields.lineDiscountType, total(), _fields.lineDiscountValue);
}

double BillItem::netTotal() const {
    // The discount is taken from the unrounded total, and rounding happens once, on the
    // difference.
    return r2(total() - lineDiscountAmount());
}

std::int64_t BillItem::kotPendingQuantity() const {
    // A line with this kind of printing switched off reports nothing pending, whatever its printed
    // count, which also keeps it out of _pendingItems.
    if (!_fields.kotEnabled) {
        return 0;
    }
    const std::int64_t q = quantity();
    return clampValue<std::int64_t>(q - _fields.kotPrintedQuantity, 0, q);
}

std::int64_t BillItem::tokenPendingQuantity() const {
    if (!_fields.tokenEnabled) {
        return 0;
    }
    const std::int64_t q = quantity();
    return clampValue<std::int64_t>(q - _fields.tokenPrintedQuantity, 0, q);
}

BillItemRef BillItem::copyWith(const BillItemChanges& changes) const {
    BillItemFields fields = _fields;
    if (changes.quantityChanges) {
        fields.quantityChanges = *changes.quantityChanges;
    }
    if (changes.lineDiscountType) {
        fields.lineDiscountType = *changes.lineDiscountType;
    }
    if (changes.lineDiscountValue) {
        fields.lineDiscountValue = *changes.lineDiscountValue;
    }
    if (changes.kotPrintedQuantity) {
        fields.kotPrintedQuantity = *changes.kotPrintedQuantity;
    }
    if (changes.tokenPrintedQuantity) {
        fields.tokenPrintedQuantity = *changes.tokenPrintedQuantity;
    }
    // When no new quantity is given the current one is passed on, so changing only a discount or a
    // printed count still goes through the constructor's normalising and clamping.
    return create(std::move(fields), changes.quantity.value_or(quantity()));
}

// Returns the line itself for a zero delta and null when the quantity would fall below 1. Null is
// the signal changeQuantity uses to remove the line, so callers must check for it.
BillItemRef BillItem::applyQuantityChange(std::int64_t delta, std::string_view source) const {
    if (delta == 0) {
        return shared_from_this();
    }
    // Worked out before delta is merged with the last history entry below; afterwards delta no
    // longer means just this change.
    const std::int64_t newQuantity = quantity() + delta;
    if (newQuantity < 1) {
        return nullptr;
    }
    std::vector<BillingQuantityChange> history = _fields.quantityChanges;
    // Only the last entry is considered, and it must have the same source and sign. After {5,
    // manual}, {-1, step}, another step of -1 gives {5, manual}, {-2, step} and a quantity of 3.
    // Manual entries stay separate.
    if (!history.empty() && source != "manual" && history.back().source == source &&
        (history.back().amount > 0) == (delta > 0)) {
        // Runs of plus or minus steps, or of quick adds, collapse into one.
        delta += history.back().amount;
        history.pop_back();
    }
    history.push_back({delta, std::string(source)});
    return copyWith({.quantity = newQuantity, .quantityChanges = std::move(history)});
}

// Replaces the whole history with one entry that carries the full quantity under the given source.
BillItemRef BillItem::withInitialSource(std::string_view source) const {
    const std::int64_t q = quantity();
    return copyWith(
        {.quantityChanges = std::vector<BillingQuantityChange>{{q, std::string(source)}}});
}

// The quantity comes from the caller because the stored one is a double; fromStoredDraft rounds it
// and applies the minimum first.
BillItemRef BillItem::fromStoredItem(const BillingBillItem& stored, std::int64_t quantity) {
    return create(
        {
            .productId = stored.productId,
            .stockSourceProductId = stored.stockSourceProductId,
            .stockDeductionPerUnit = stored.stockDeductionPerUnit,
            .stockDeductions = stored.stockDeductions,
            .productName = stored.productName,
            .category = stored.category,
            .unit = stored.unit,
            .rate = stored.rate,
            .lineDiscountType = stored.lineDiscountType,
            .lineDiscountValue = stored.lineDiscountValue,
            .kotEnabled = stored.kotEnabled,
            .kotType = stored.kotType,
            .kotPrintedQuantity = stored.kotPrintedQuantity,
            .tokenEnabled = stored.tokenEnabled,
            .tokenPrintedQuantity = stored.tokenPrintedQuantity,
            .quantityChanges = stored.quantityChanges,
            .hsnCode = stored.hsnCode,
            .taxCategory = stored.taxCategory,
            .taxRate = stored.taxRate,
            .cessRate = stored.cessRate,
            .taxIncluded = stored.taxIncluded,
        },
        quantity);
}

// Mirrors fromStoredItem field by field. A field added to one must be added to the other, or it is
// lost when a draft is stored and loaded again.
BillingBillItem BillItem::toStoredItem() const {
    const BillItemFields& f = _fields;
    BillingBillItem item;
    item.productId = f.productId;
    item.stockSourceProductId = f.stockSourceProductId;
    item.stockDeductionPerUnit = f.stockDeductionPerUnit;
    item.stockDeductions = f.stockDeductions;
    item.productName = f.productName;
    item.category = f.category;
    item.unit = f.unit;
    item.quantity = static_cast<double>(quantity());
    item.rate = f.rate;
    item.lineDiscountType = f.lineDiscountType;
    item.lineDiscountValue = f.lineDiscountValue;
    item.kotEnabled = f.kotEnabled;
    item.kotType = f.kotType;
    item.kotPrintedQuantity = f.kotPrintedQuantity;
    item.tokenEnabled = f.tokenEnabled;
    item.tokenPrintedQuantity = f.tokenPrintedQuantity;
    item.quantityChanges = f.quantityChanges;
    item.hsnCode = f.hsnCode;
    item.taxCategory = f.taxCategory;
    item.taxRate = f.taxRate;
    item.cessRate = f.cessRate;
    item.taxIncluded = f.taxIncluded;
    return item;
}

// ---------------------------------------------------------------- BillDraft

void BillDraft::setWaiterTip(double tip) {
    // The tip is kept apart from the bill's money: total() does not include it.
    _waiterTip = tip < 0 ? 0.0 : tip;
}

void BillDraft::setItem(std::int64_t index, BillItemRef line) {
    // Null is refused because the other methods dereference each line in the list without
    // checking.
    if (index < 0 || static_cast<std::size_t>(index) >= _items.size() || !line) {
        return;
    }
    _items[static_cast<std::size_t>(index)] = std::move(line);
}

// Adds up quantities, not lines: two lines of 3 and 2 give 5.
std::int64_t BillDraft::itemCount() const {
    std::int64_t count = 0;
    for (const auto& line : _items) {
        count += line->quantity();
    }
    return count;
}

bool BillDraft::_anyLineDiscount() const {
    for (const auto& line : _items) {
        if (line->lineDiscountValue() > 0) {
            return true;
        }
    }
    return false;
}

double BillDraft::subtotal() const {
    // One discounted line switches rounding on for every line, so the subtotal can shift slightly
    // when the first line discount is set or the last one is removed.
    const bool roundLines = _anyLineDiscount();
    double sum = 0;
    for (const auto& line : _items) {
        sum += roundLines ? r2(line->total()) : line->total();
    }
    return sum;
}

double BillDraft::itemDiscountAmount() const {
    double sum = 0;
    for (const auto& line : _items) {
        sum += line->lineDiscountAmount();
    }
    return r2(sum);
}

double BillDraft::billDiscountAmount() const {
    // The bill discount applies to what the line discounts leave. With a subtotal of 200 and line
    // discounts of 20, the base is 180; if the bill discount then comes to 18, discountAmount() is
    // 38 and total() is 162.
    const double base = subtotal() - itemDiscountAmount();
    return _calculateDraftDiscount(_discountType, _discountValue, base < 0 ? 0.0 : base);
}

double BillDraft::discountAmount() const {
    return r2(itemDiscountAmount() + billDiscountAmount());
}

double BillDraft::total() const {
    const double sub = subtotal();
    // Keeps a discount larger than the subtotal from turning the bill negative.
    return safeClamp(sub - discountAmount(), 0, sub);
}

// Decides whether two lines may be joined into one. A discount on either line rules it out, since
// the discount belongs to that line's own quantity. Names match regardless of case and surrounding
// spaces, while rates must be exactly equal. History and printed counts are ignored, because they
// differ between otherwise equal lines.
bool BillDraft::_isLikeLine(const BillItem& existing, const BillItem& incoming) {
    const BillItemFields& a = existing.fields();
    const BillItemFields& b = incoming.fields();
    return a.lineDiscountValue == 0 && b.lineDiscountValue == 0 && a.productId == b.productId &&
           a.stockSourceProductId == b.stockSourceProductId &&
           a.stockDeductionPerUnit == b.stockDeductionPerUnit &&
           sameFrozenStockDeductions(a.stockDeductions, b.stockDeductions) &&
           toLower(trim(a.productName)) == toLower(trim(b.productName)) &&
           a.category == b.category && a.unit == b.unit && a.rate == b.rate &&
           a.kotEnabled == b.kotEnabled && a.kotType == b.kotType &&
           a.tokenEnabled == b.tokenEnabled && a.hsnCode == b.hsnCode &&
           a.taxCategory == b.taxCategory && a.taxRate == b.taxRate && a.cessRate == b.cessRate &&
           a.taxIncluded == b.taxIncluded;
}

std::optional<std::size_t> BillDraft::_likeLineIndex(const BillItem& incoming) const {
    for (std::size_t i = 0; i < _items.size(); ++i) {
        if (_isLikeLine(*_items[i], incoming)) {
            return i;
        }
    }
    return std::nullopt;
}

// Joins by quantity alone: the incoming line's history and printed counts are not carried into a
// like line, so the added amount counts as a fresh change from this source. The line must not be
// null.
void BillDraft::addItem(const BillItemRef& line, std::string_view source) {
    _estimatePrinted = false;
    const auto like = _likeLineIndex(*line);
    if (!like) {
        _items.push_back(line->withInitialSource(source));
        return;
    }
    BillItemRef joined = _items[*like]->applyQuantityChange(line->quantity(), source);
    // A null result means the joined quantity would be below 1; the existing line then stays as it
    // was.
    if (joined) {
        _items[*like] = std::move(joined);
    }
}

// Unlike addItem, this keeps what the incoming line already went through: its history is appended
// and its printed counts are added. Joining 3 with 3 printed and 2 with none printed gives 5 with
// 3 printed, so only 2 remain pending.
void BillDraft::mergeItem(const BillItemRef& line) {
    _estimatePrinted = false;
    const auto like = _likeLineIndex(*line);
    if (!like) {
        _items.push_back(line);
        return;
    }
    const BillItem& target = *_items[*like];
    std::vector<BillingQuantityChange> history = target.quantityChanges();
    history.insert(history.end(), line->quantityChanges().begin(), line->quantityChanges().end());
    _items[*like] = target.copyWith({
        .quantity = target.quantity() + line->quantity(),
        .quantityChanges = std::move(history),
        .kotPrintedQuantity = target.kotPrintedQuantity() + line->kotPrintedQuantity(),
        .tokenPrintedQuantity = target.tokenPrintedQuantity() + line->tokenPrintedQuantity(),
    });
}

void BillDraft::changeQuantity(std::int64_t index, std::int64_t delta) {
    if (index < 0 || static_cast<std::size_t>(index) >= _items.size()) {
        return;
    }
    _estimatePrinted = false;
    const auto at = static_cast<std::size_t>(index);
    const BillItem& line = *_items[at];
    const std::int64_t newQuantity = line.quantity() + delta;
    // A fixed discount may not exceed the line's new total. At rate 10 with 25 off, stepping from
    // 3 to 2 throws because 25 is more than 20. A step below 1 skips the check, so a discounted
    // line can still be removed.
    if (newQuantity >= 1 && line.lineDiscountType() == "amount" &&
        line.lineDiscountValue() > r2(static_cast<double>(newQuantity) * line.rate())) {
        throw BillingDiscountValidationException(
            BillingDiscountValidationException::kQuantityBelowDiscount);
    }
    BillItemRef stepped = line.applyQuantityChange(delta, "step");
    if (!stepped) {
        _items.erase(_items.begin() + static_cast<std::ptrdiff_t>(at));
    } else {
        _items[at] = std::move(stepped);
    }
}

void BillDraft::setDiscount(std::string_view type, double value) {
    _estimatePrinted = false;
    _discountType = _normalizeDiscountType(type);
    _discountValue = value < 0 ? 0.0 : value;
}

// Copies the lines with their history and printed counts, so quantities already printed do not
// become pending again in the new slot.
BillDraft BillDraft::copyForSlot(std::int64_t slotNumber) const {
    BillDraft copy(slotNumber);
    copy._discountType = _discountType;
    copy._discountValue = _discountValue;
    copy._waiterTip = _waiterTip;
    copy._estimatePrinted = _estimatePrinted;
    copy._items.reserve(_items.size());
    for (const auto& line : _items) {
        copy._items.push_back(line->copyWith({}));
    }
    return copy;
}

// Takes the pending count as a member pointer so both kinds of printing share one loop. The
// returned pointers keep the lines as they are now, even after the draft replaces them.
std::vector<BillItemRef> BillDraft::_pendingItems(std::int64_t (BillItem::*pending)() const) const {
    std::vector<BillItemRef> out;
    for (const auto& line : _items) {
        if (((*line).*pending)() > 0) {
            out.push_back(line);
        }
    }
    return out;
}

std::vector<BillItemRef> BillDraft::pendingKotItems() const {
    return _pendingItems(&BillItem::kotPendingQuantity);
}

// Fetch pendingKotItems before calling this, since the list is empty afterwards. Lines fetched
// earlier are unaffected, because marking swaps in new line objects.
void BillDraft::markKotPrinted() {
    for (auto& line : _items) {
        if (line->kotEnabled() && line->kotPendingQuantity() > 0) {
            line = line->copyWith({.kotPrintedQuantity = line->quantity()});
        }
    }
}

std::vector<BillItemRef> BillDraft::pendingTokenItems() const {
    return _pendingItems(&BillItem::tokenPendingQuantity);
}

void BillDraft::markTokenPrinted() {
    for (auto& line : _items) {
        if (line->tokenEnabled() && line->tokenPendingQuantity() > 0) {
            line = line->copyWith({.tokenPrintedQuantity = line->quantity()});
        }
    }
}

// Fills the members directly instead of going through addItem, so like lines stay separate and the
// stored estimate flag is not cleared.
BillDraft BillDraft::fromStoredDraft(const BillingDraft& draft, bool preserveLiveQuantities) {
    BillDraft out(draft.slotNumber);
    out._discountType = _normalizeDiscountType(draft.discountType);
    out._discountValue = draft.discountValue < 0 ? 0.0 : draft.discountValue;
    out._waiterTip = draft.waiterTip < 0 ? 0.0 : draft.waiterTip;
    out._estimatePrinted = draft.estimatePrinted;
    out._items.reserve(draft.items.size());
    for (const BillingBillItem& stored : draft.items) {
        std::int64_t quantity = roundedQuantity(stored.quantity);
        // Unless live quantities are to be preserved, a stored 0.4, which rounds to 0, is loaded
        // as 1. When preserving, zero and negative quantities pass through unchanged.
        if (!preserveLiveQuantities && quantity < 1) {
            quantity = 1;
        }
        out._items.push_back(BillItem::fromStoredItem(stored, quantity));
    }
    return out;
}

BillingDraft BillDraft::toStoredDraft() const {
    BillingDraft draft;
    draft.slotNumber = _slotNumber;
    // Stamped on each call, so two conversions of an unchanged draft can differ in this field.
    draft.updatedAt = Timestamp::now();
    draft.discountType = _discountType;
    draft.discountValue = _discountValue;
    draft.waiterTip = _waiterTip;
    draft.estimatePrinted = _estimatePrinted;
    draft.items.reserve(_items.size());
    for (const auto& line : _items) {
        draft.items.push_back(line->toStoredItem());
    }
    return draft;
}

std::string BillDraft::_normalizeDiscountType(std::string_view type) {
    // The match is exact: anything else, including an empty string or "Percent", is treated as a
    // fixed amount.
    return type == "percent" ? "percent" : "amount";
}

double BillDraft::_calculateDraftDiscount(std::string_view type, double value, double base) {
    return BillingBill::_calculateDiscountAmount(type, value, base);
}

bool sameLineValues(const BillItemRef& a, const BillItemRef& b) {
    // The pointer test comes first: it settles shared lines cheaply and makes two nulls equal,
    // while a null never equals a real line.
    return a == b || (a && b && a->fields() == b->fields());
}

bool sameLineValues(const std::vector<BillItemRef>& a, const std::vector<BillItemRef>& b) {
    // Passing both end iterators makes lists of different length unequal instead of reading past
    // the shorter one.
    return std::equal(
        a.begin(), a.end(), b.begin(), b.end(),
        [](const BillItemRef& x, const BillItemRef& y) { return sameLineValues(x, y); });
}

// Returns 0 when every draft is empty. The number comes from the draft itself, not from the map
// key.
std::int64_t highestActiveDraftSlot(const BillDrafts& drafts) {
    std::int64_t highest = 0;
    for (const auto& [slot, draft] : drafts) {
        if (!draft.isEmpty() && draft.slotNumber() > highest) {
            highest = draft.slotNumber();
        }
    }
    return highest;
}

}  // namespace lumbrisk
