/*
 * Decides which products may take opening stock, writes the text the owner approves, and applies
 * approved lines to a copy of the store. Both public checks go through blockReason, which looks at
 * current stock, then at earlier opening entries in the product logs, then at an index of the
 * product references in the other records. applyApproved validates again before it builds new
 * products and log entries. Those log entries close the circle: they block a second opening entry
 * for the same product, and quantityNotYetEffective later sums the quantities written in their
 * details.
 */
#include "rules/opening_stock_rules.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>

#include "core/text.h"
#include "rules/code_unit_order.h"
#include "store/records/billing_json.h"

namespace lumbrisk {
namespace {

constexpr std::string_view kOpeningStockAction = "opening_stock";
// Searched as raw text in a log's details, so it matches compact JSON with no space after the
// colon. It finds an opening entry even when the log's action says something else.
constexpr std::string_view kOpeningStockMarker = "\"operation\":\"opening_stock\"";

// Keys under which a record names a product by id, and the pairs of an id key
// with the name key that older rows kept alone.
constexpr std::string_view kIdKeys[] = {"productId", "stockSourceProductId", "sourceProductId"};
// stockSourceProductId has no partner here, so under that key a product is matched by id alone.
constexpr std::pair<std::string_view, std::string_view> kIdNamePairs[] = {
    {"productId", "productName"}, {"sourceProductId", "sourceName"}};

// Both sides of a name comparison must pass through here, so that " Rice " in an old row still
// matches a product called "rice".
std::string nameKey(std::string_view name) {
    return toLower(trim(name));
}

// A value of another type, such as a number, does not count as blank, and neither does a string of
// spaces.
bool isBlankId(const Json& value) {
    return value.is_null() || (value.is_string() && value.get_ref<const std::string&>().empty());
}

// The name an object names a product by when its id key is blank; none when
// the name key is missing or null.
std::optional<std::string> orphanName(const Json& object, std::string_view idKey,
                                      std::string_view nameKeyName) {
    // The name is a fallback. A row with an id is never matched by name, because two products may
    // share a name and the row would then block the wrong one.
    if (!isBlankId(jsonField(object, idKey))) {
        return std::nullopt;
    }
    const auto text = BillingJson::_textForm(jsonField(object, nameKeyName));
    if (!text) {
        return std::nullopt;
    }
    return nameKey(*text);
}

// Every product id and orphan name that the records refer to, gathered in
// one walk so that checking many products does not serialise the store
// once per product.
class ReferenceIndex {
public:
    // Walks arrays and objects to their full depth; plain values end the walk. The matching must
    // stay in step with OpeningStockRules::references, which answers the same question for one
    // product without an index.
    void addRecord(const Json& value) {
        if (value.is_array()) {
            for (const auto& element : value) {
                addRecord(element);
            }
            return;
        }
        if (!value.is_object()) {
            return;
        }
        for (const auto key : kIdKeys) {
            const Json& id = jsonField(value, key);
            if (id.is_string()) {
                _ids.insert(id.get<std::string>());
            }
        }
        for (const auto& [idKey, nameKeyName] : kIdNamePairs) {
            if (auto name = orphanName(value, idKey, nameKeyName)) {
                _names.insert(std::move(*name));
            }
        }
        // Children are visited whatever their key is called, so a product named in a nested line
        // is found without this code knowing the record's layout.
        for (const auto& [key, element] : value.items()) {
            addRecord(element);
        }
    }

    template <typename List>
    void addAll(const List& records) {
        for (const auto& record : records) {
            // Some lists hold pointers to records and others yield the records themselves. The
            // pointer form is chosen at compile time, and its null entries are skipped.
            if constexpr (requires { record->toJson(); }) {
                if (record) {
                    addRecord(record->toJson());
                }
            } else {
                addRecord(record.toJson());
            }
        }
    }

    bool refersTo(const BillingProduct& product) const {
        return _ids.count(product.id) > 0 || _names.count(nameKey(product.name)) > 0;
    }

private:
    std::unordered_set<std::string> _ids;
    std::unordered_set<std::string> _names;
};

// productLogs is left out on purpose of the walk: blockReason reads it separately, and a log that
// is not an opening entry does not block a product. Live drafts join the saved ones, so a product
// on an open bill counts as used.
ReferenceIndex buildReferenceIndex(const BillingStoreSnapshot& snapshot,
                                   const RecordView<BillingDraft>& liveDrafts) {
    ReferenceIndex index;
    index.addAll(snapshot.bills);
    index.addAll(snapshot.purchases);
    index.addAll(snapshot.purchaseReturns);
    index.addAll(snapshot.salesReturns);
    index.addAll(snapshot.gtcTransfers);
    index.addAll(snapshot.stockMovements);
    index.addAll(snapshot.kotCancelLogs);
    index.addAll(snapshot.drafts);
    index.addAll(liveDrafts);
    return index;
}

// The block reason, with the reference index built on first need and kept
// for the next product.
std::optional<std::string> blockReason(const BillingStoreSnapshot& snapshot,
                                       const BillingProduct& product,
                                       const RecordView<BillingDraft>& liveDrafts,
                                       std::optional<ReferenceIndex>& index) {
    // Exactly zero in both locations is required. Negative stock blocks as well, and so do NaN and
    // infinity.
    if (!std::isfinite(product.counterStock) || !std::isfinite(product.godownStock) ||
        product.counterStock != 0 || product.godownStock != 0) {
        return OpeningStockRules::kStockExists;
    }
    for (const auto& log : snapshot.productLogs) {
        if (log && log->productId == product.id &&
            (log->action == kOpeningStockAction ||
             log->details.find(kOpeningStockMarker) != std::string::npos)) {
            return OpeningStockRules::kAlreadyEntered;
        }
    }
    // The walk over the records is the costly step, so it comes after the cheap checks. The caller
    // owns the index and must pass it again only with the same snapshot and drafts, since it is
    // not rebuilt once filled.
    if (!index) {
        index = buildReferenceIndex(snapshot, liveDrafts);
    }
    if (index->refersTo(product)) {
        return OpeningStockRules::kHasActivity;
    }
    return std::nullopt;
}

// The first product with the id wins, and null entries are passed over. The pointer is borrowed
// from the snapshot and must not be used after the snapshot lets go of the product.
const BillingProduct* findProduct(const BillingStoreSnapshot& snapshot, const std::string& id) {
    for (const auto& product : snapshot.products) {
        if (product && product->id == id) {
            return product.get();
        }
    }
    return nullptr;
}

// Both bounds are inclusive, so a quantity of 0 or of 1000000 passes the quantity limits.
bool within(double value, double low, double high) {
    return std::isfinite(value) && value >= low && value <= high;
}

// Shared by the approval text and the log details, so both carry the same local calendar day.
std::string effectiveDateText(const Timestamp& effectiveDate) {
    return dateKey(effectiveDate.toLocal());
}

}  // namespace

Json OpeningStockLine::toJson() const {
    Json out = Json::object();
    out["productId"] = productId;
    out["godownQuantity"] = BillingJson::number(godownQuantity);
    out["counterQuantity"] = BillingJson::number(counterQuantity);
    out["unitCost"] = BillingJson::number(unitCost);
    return out;
}

std::optional<std::string> OpeningStockRules::validate(const Timestamp& effectiveDate,
                                                       const std::vector<OpeningStockLine>& lines,
                                                       const Timestamp& now,
                                                       const BillingStoreSnapshot& snapshot,
                                                       const RecordView<BillingDraft>& liveDrafts) {
    // Compares local calendar days, so the time of day is irrelevant. A future date is refused
    // just like a past one.
    if (dateKey(effectiveDate.toLocal()) != dateKey(now.toLocal())) {
        return kBackdated;
    }
    if (lines.empty() || lines.size() > static_cast<std::size_t>(kMaxLines)) {
        return kLineCount;
    }
    std::unordered_set<std::string> seen;
    // Shared by the lines of this call, so even 100 products cost at most one walk over the
    // records.
    std::optional<ReferenceIndex> index;
    for (const auto& line : lines) {
        const BillingProduct* product = findProduct(snapshot, line.productId);
        if (!product || trim(line.productId).empty()) {
            return kProductMissing;
        }
        // applyApproved relies on this: its map would keep the first of two lines for a product,
        // while both would be logged.
        if (!seen.insert(line.productId).second) {
            return kDuplicateProduct;
        }
        if (const auto reason = blockReason(snapshot, *product, liveDrafts, index)) {
            return product->name + ": " + *reason;
        }
        // Stock can be entered only where the product keeps its own count, so a tracked product in
        // "loose" mode is refused too.
        if (product->inventoryBehavior != BillingInventoryBehavior::tracked ||
            product->stockMode == "loose") {
            return product->name +
                   " does not hold independent stock. Enter its source ingredients or packs "
                   "instead.";
        }
        const std::string quantities = "Enter valid non-negative quantities for " + product->name +
                                       ", with stock in at least one location.";
        // The limit holds for each location by itself, so the two together may reach 2000000.
        if (!within(line.godownQuantity, 0, kMaxQuantity) ||
            !within(line.counterQuantity, 0, kMaxQuantity)) {
            return quantities;
        }
        // One location may be empty: 0 in the godown and 5 at the counter pass, 0 and 0 do not.
        if (!(line.godownQuantity + line.counterQuantity > 0)) {
            return quantities;
        }
        // A cost of 0 is accepted, unlike a total quantity of 0.
        if (!within(line.unitCost, 0, kMaxUnitCost)) {
            return "Enter a valid unit cost for " + product->name + ".";
        }
    }
    return std::nullopt;
}

std::optional<std::string> OpeningStockRules::productBlockReason(
    const BillingStoreSnapshot& snapshot, const BillingProduct& product,
    const RecordView<BillingDraft>& liveDrafts) {
    // The index lives for this one call, so asking about many products in a loop can repeat the
    // walk for each of them.
    std::optional<ReferenceIndex> index;
    return blockReason(snapshot, product, liveDrafts, index);
}

// Applies the rules of ReferenceIndex to one value and stops at the first hit: the object's own id
// keys, then its orphan names, then its children.
bool OpeningStockRules::references(const Json& value, const BillingProduct& product) {
    if (value.is_array()) {
        return std::any_of(value.begin(), value.end(),
                           [&](const Json& element) { return references(element, product); });
    }
    if (!value.is_object()) {
        return false;
    }
    for (const auto key : kIdKeys) {
        const Json& id = jsonField(value, key);
        if (id.is_string() && id.get_ref<const std::string&>() == product.id) {
            return true;
        }
    }
    const std::string productName = nameKey(product.name);
    for (const auto& [idKey, nameKeyName] : kIdNamePairs) {
        if (const auto name = orphanName(value, idKey, nameKeyName); name && *name == productName) {
            return true;
        }
    }
    for (const auto& [key, element] : value.items()) {
        if (references(element, product)) {
            return true;
        }
    }
    return false;
}

std::string OpeningStockRules::approvalPayload(const Timestamp& effectiveDate,
                                               const std::vector<OpeningStockLine>& lines) {
    std::vector<OpeningStockLine> sorted = lines;
    // Sorting a copy by product id makes lines entered as B, A give the same text as A, B. Lines
    // with equal ids would keep their given order and so could still change the text, but validate
    // refuses such duplicates.
    std::stable_sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
        return compareCodeUnits(a.productId, b.productId) < 0;
    });
    Json payload = Json::object();
    payload["operation"] = std::string(kOpeningStockAction);
    payload["schemaVersion"] = BillingJson::integer(1);
    payload["effectiveDate"] = effectiveDateText(effectiveDate);
    Json array = Json::array();
    for (const auto& line : sorted) {
        array.push_back(line.toJson());
    }
    payload["lines"] = std::move(array);
    return writeJson(payload);
}

BillingStoreSnapshot OpeningStockRules::applyApproved(const BillingStoreSnapshot& snapshot,
                                                      const Timestamp& effectiveDate,
                                                      const std::vector<OpeningStockLine>& lines,
                                                      const std::string& ownerUid,
                                                      const std::string& approvalId) {
    // The ids are checked for being present and are then copied into the log; the approval itself
    // is not looked up here.
    if (ownerUid.empty() || approvalId.empty()) {
        throw std::runtime_error(kApprovalMissing);
    }
    // Uses the clock at this moment, so lines approved before midnight and applied after it are
    // refused. No live drafts are passed, so the drafts held by the snapshot are the ones that
    // count.
    if (const auto message = validate(effectiveDate, lines, Timestamp::now(), snapshot)) {
        throw std::runtime_error(*message);
    }

    // Points into the caller's lines, which outlive the map.
    std::unordered_map<std::string, const OpeningStockLine*> lineOf;
    for (const auto& line : lines) {
        lineOf.emplace(line.productId, &line);
    }
    RecordList<BillingProduct> products;
    products.reserve(snapshot.products.size());
    for (const auto& product : snapshot.products) {
        // A null entry is treated as not found and carried over, so the new list keeps the length
        // and order of the old one.
        const auto found = product ? lineOf.find(product->id) : lineOf.end();
        if (found == lineOf.end()) {
            products.push_back(product);  // unchanged records keep their identity
            continue;
        }
        // The snapshot's records are shared and constant, so the change is made on a copy. Stock
        // is set and not added, which loses nothing because validate required both locations to be
        // zero.
        BillingProduct changed = *product;
        changed.counterStock = found->second->counterQuantity;
        changed.godownStock = found->second->godownQuantity;
        changed.purchasePrice = found->second->unitCost;
        products.push_back(std::make_shared<const BillingProduct>(std::move(changed)));
    }

    const std::string dateText = effectiveDateText(effectiveDate);
    RecordList<BillingProductLog> logs;
    logs.reserve(lines.size() + snapshot.productLogs.size());
    for (const auto& line : lines) {
        const BillingProduct* product = findProduct(snapshot, line.productId);
        Json details = Json::object();
        // These keys are read back: "operation" gives the marker that blockReason searches for,
        // and the date and quantities feed quantityNotYetEffective. Renaming one breaks its
        // reader.
        details["operation"] = std::string(kOpeningStockAction);
        details["ownerUid"] = ownerUid;
        details["approvalId"] = approvalId;
        details["effectiveDate"] = dateText;
        details["productId"] = line.productId;
        details["godownQuantity"] = BillingJson::number(line.godownQuantity);
        details["counterQuantity"] = BillingJson::number(line.counterQuantity);
        details["unitCost"] = BillingJson::number(line.unitCost);

        BillingProductLog log;
        // Approval "a1" and product "p7" give "opening-a1-p7". Ids cannot clash within one
        // approval, because a product appears in it once.
        log.id = "opening-" + approvalId + "-" + line.productId;
        log.time = Timestamp::now();
        log.action = std::string(kOpeningStockAction);
        log.productId = line.productId;
        log.productName = product ? product->name : std::string();
        log.details = writeJson(details);
        logs.push_back(std::make_shared<const BillingProductLog>(std::move(log)));
    }
    logs.insert(logs.end(), snapshot.productLogs.begin(), snapshot.productLogs.end());

    BillingStoreSnapshot::Changes changes;
    changes.products = std::move(products);
    changes.productLogs = std::move(logs);
    return snapshot.copyWith(std::move(changes));
}

double OpeningStockRules::quantityNotYetEffective(const RecordView<BillingProductLog>& productLogs,
                                                  std::string_view productId,
                                                  std::string_view location,
                                                  const Timestamp& time) {
    const std::string_view quantityKey =
        location == "counter" ? "counterQuantity" : "godownQuantity";
    double sum = 0;
    for (const auto& log : productLogs) {
        if (log.productId != productId || log.action != kOpeningStockAction) {
            continue;
        }
        // One damaged entry must not hide the others: an entry whose details
        // cannot be read is left out.
        const auto details = parseJson(log.details);
        if (!details || !details->is_object()) {
            continue;
        }
        const Json& dateValue = jsonField(*details, "effectiveDate");
        const auto date =
            dateValue.is_string() ? Timestamp::parse(dateValue.get<std::string>()) : std::nullopt;
        const Json& quantity = jsonField(*details, quantityKey);
        // A missing, non-text or unreadable date and a quantity that is not a number all end here.
        if (!date || !quantity.is_number()) {
            continue;
        }
        const Timestamp start = date->toLocal().dateOnly();
        // An entry that starts on 5 March at 00:00 is counted for that exact moment and for
        // earlier ones, but not for 5 March 09:00.
        if (!(start < time)) {
            sum += quantity.get<double>();
        }
    }
    return sum;
}

}  // namespace lumbrisk
