/*
 * Writes a billing snapshot as an indented JSON backup and reads one back, handling records one at
 * a time instead of building the whole document in memory. Writing gathers text in a buffer that
 * goes to a sink in pieces; reading walks the members of a JsonStreamReader and copies each record
 * or small value into one shared scratch before decoding it. Reading accepts both the typed
 * document, with its snapshot under "data", and a bare snapshot whose lists sit at the top level.
 * The stored summary is not used on reading: the counts are taken again from the records.
 */
#include "store/records/billing_backup_document.h"

#include <algorithm>
#include <memory>
#include <type_traits>

#include "core/json_pieces.h"
#include "core/json_stream.h"
#include "core/json_tape.h"
#include "core/number_text.h"
#include "store/records/billing_json.h"
#include "store/records/format_exception.h"
#include "store/records/stored_record_reader.h"

namespace lumbrisk {
namespace {

// How much written text gathers before it goes to the sink.
constexpr std::size_t kWriteChunk = std::size_t{1} << 20;

// Goes through the text form, so a value that has none, or whose text parseInt refuses, counts as
// 0 instead of failing the read.
std::int64_t readCount(const Json& value) {
    const auto text = BillingJson::_textForm(value);
    if (!text) {
        return 0;
    }
    return parseInt(*text).value_or(0);
}

// The string check comes first because get_ref throws on another type. A default Json is null and
// answers false, which is how a document without a "type" member gets to the bare snapshot test in
// read().
bool isBackupType(const Json& type) {
    if (!type.is_string()) {
        return false;
    }
    const auto& text = type.get_ref<const std::string&>();
    return text == BillingBackupDocument::kType || text == BillingBackupDocument::kEarlierType;
}

// Chooses between two messages once the first byte is known not to be '{', which is why '{' is
// missing here: "[1]" is JSON but no object, while "x" is not JSON at all.
bool startsJsonValue(int c) {
    return c == '[' || c == '"' || c == '-' || (c >= '0' && c <= '9') || c == 't' || c == 'f' ||
           c == 'n';
}

// What reading reuses from record to record: one record's text and the tape
// laid over it.
struct RecordScratch {
    // Overwritten by every record and small value, so nothing may keep a view into it, or use the
    // tape over it, past the next read.
    std::string text;
    JsonTape tape;
};

// A value the document reads whole (a type, a time, a count).
Json readSmallValue(JsonStreamReader& in, int depth, RecordScratch& scratch) {
    scratch.text.clear();
    in.copyValue(scratch.text, depth);
    std::optional<Json> value = parseJson(scratch.text);
    if (!value) {
        throw FormatException(BillingBackupDocument::kNotJsonText);
    }
    // The move is needed: *value is not a local variable by itself, so a plain return would copy
    // the Json.
    return std::move(*value);
}

// One record from its text: the records the store loads most read straight
// from the tape, as a stored row is; any other text through the parser. Both
// give the record that the record's own reader gives.
template <typename R>
std::shared_ptr<const R> decodeRecord(RecordScratch& scratch) {
    // Decided at compile time, so a record type without a tape reader needs no readFromTape
    // overload.
    if constexpr (TapeReadableRecord<R>) {
        // Text the tape does not take is not yet an error: it falls through to the parser, which
        // has the last word.
        if (scratch.tape.read(scratch.text) && scratch.tape.root().is_object()) {
            return std::make_shared<const R>(readFromTape(RecordTag<R>{}, scratch.tape.root()));
        }
    }
    const std::optional<Json> json = parseJson(scratch.text);
    if (!json) {
        throw FormatException(BillingBackupDocument::kNotJsonText);
    }
    return std::make_shared<const R>(R::fromJson(*json));
}

// A list member's value at `depth`: its object elements become records,
// other elements are passed over, and a value that is no list leaves the
// list empty. A repeated member replaces the earlier one, as a parse does.
template <typename R>
void readList(JsonStreamReader& in, RecordList<R>& list, int depth, RecordScratch& scratch) {
    // Cleared before the value is looked at, so "bills": [...] followed later by "bills": null
    // ends with an empty list.
    list = RecordList<R>();
    if (in.peek() != '[') {
        in.skipValue(depth);
        return;
    }
    in.expect('[');
    // The loop below expects an element straight away, so an empty array has to be finished here.
    if (in.take(']')) {
        return;
    }
    do {
        if (in.peek() == '{') {
            scratch.text.clear();
            // Elements lie one level below their list. For a bill inside "data" the depths run 1
            // for the data object, 2 for the list and 3 for the record, the same 3 that write()
            // indents records with.
            in.copyValue(scratch.text, depth + 1);
            list.push_back(decodeRecord<R>(scratch));
        } else {
            in.skipValue(depth + 1);
        }
    } while (in.take(','));
    in.expect(']');
}

// Reads the member `key` into the snapshot when it is one of a snapshot's;
// takes nothing and answers false otherwise.
bool readSnapshotMember(JsonStreamReader& in, const std::string& key,
                        BillingStoreSnapshot& snapshot, int depth, RecordScratch& scratch) {
    // The visit goes on over the remaining lists after a match. The flag keeps them from being
    // compared, as the value has already been taken from the stream and can't be read twice.
    bool matched = false;
    snapshot.forEachList([&](const char* name, auto& list) {
        if (!matched && key == name) {
            matched = true;
            readList(in, list, depth, scratch);
        }
    });
    if (!matched && key == "nextBillNumber") {
        matched = true;
        snapshot.nextBillNumber = BillingJson::_readInt(readSmallValue(in, depth, scratch), 1);
    }
    return matched;
}

// A snapshot object at `depth`; members that are no snapshot's are skipped.
void readSnapshotObject(JsonStreamReader& in, BillingStoreSnapshot& snapshot, int depth,
                        RecordScratch& scratch) {
    in.expect('{');
    if (in.take('}')) {
        return;
    }
    do {
        const std::string key = in.readString();
        in.expect(':');
        // On false the reader still stands before the value, so it must be skipped here or the
        // next take(',') would look at the value itself.
        if (!readSnapshotMember(in, key, snapshot, depth + 1, scratch)) {
            in.skipValue(depth + 1);
        }
    } while (in.take(','));
    in.expect('}');
}

// Puts two spaces per level before the key, so depth 2 gives four. The comma after the previous
// member is left to the caller.
void appendMemberStart(std::string& out, const char* key, int depth) {
    out.push_back('\n');
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    appendJsonString(out, key);
    out += ": ";
}

}  // namespace

// ---------------------------------------------------------------- summary

BillingBackupSummary BillingBackupSummary::fromSnapshot(const BillingStoreSnapshot& s) {
    BillingBackupSummary out;
    const auto n = [](const auto& list) { return static_cast<std::int64_t>(list.size()); };
    out.products = n(s.products);
    out.parties = n(s.parties);
    out.bills = n(s.bills);
    out.salesReturns = n(s.salesReturns);
    // Only drafts that hold items count: of three drafts with one filled, the result is 1.
    out.activeDrafts = static_cast<std::int64_t>(std::count_if(
        s.drafts.begin(), s.drafts.end(), [](const auto& d) { return !d->items.empty(); }));
    out.purchases = n(s.purchases);
    out.purchaseReturns = n(s.purchaseReturns);
    out.collections = n(s.collections);
    out.expenses = n(s.expenses);
    out.supplierPayments = n(s.supplierPayments);
    out.dayCloses = n(s.dayCloses);
    out.staffShifts = n(s.staffShifts);
    out.gtcTransfers = n(s.gtcTransfers);
    out.stockMovements = n(s.stockMovements);
    // Two lists share one count, so 2 cancel logs and 5 product logs give 7, and the parts can't
    // be told apart afterwards.
    out.auditLogs = n(s.kotCancelLogs) + n(s.productLogs);
    out.nextBillNumber = s.nextBillNumber;
    return out;
}

// Uses the same keys as toJson; a key renamed in one must be renamed in the other. A count that
// can't be read becomes 0, nextBillNumber included.
BillingBackupSummary BillingBackupSummary::fromJson(const Json& map) {
    BillingBackupSummary out;
    const auto read = [&](const char* key) { return readCount(jsonField(map, key)); };
    out.products = read("products");
    out.parties = read("parties");
    out.bills = read("bills");
    out.salesReturns = read("salesReturns");
    out.activeDrafts = read("activeDrafts");
    out.purchases = read("purchases");
    out.purchaseReturns = read("purchaseReturns");
    out.collections = read("collections");
    out.expenses = read("expenses");
    out.supplierPayments = read("supplierPayments");
    out.dayCloses = read("dayCloses");
    out.staffShifts = read("staffShifts");
    out.gtcTransfers = read("gtcTransfers");
    out.stockMovements = read("stockMovements");
    out.auditLogs = read("auditLogs");
    out.nextBillNumber = read("nextBillNumber");
    return out;
}

Json BillingBackupSummary::toJson() const {
    Json out = Json::object();
    out["products"] = products;
    out["parties"] = parties;
    out["bills"] = bills;
    out["salesReturns"] = salesReturns;
    out["activeDrafts"] = activeDrafts;
    out["purchases"] = purchases;
    out["purchaseReturns"] = purchaseReturns;
    out["collections"] = collections;
    out["expenses"] = expenses;
    out["supplierPayments"] = supplierPayments;
    out["dayCloses"] = dayCloses;
    out["staffShifts"] = staffShifts;
    out["gtcTransfers"] = gtcTransfers;
    out["stockMovements"] = stockMovements;
    out["auditLogs"] = auditLogs;
    out["nextBillNumber"] = nextBillNumber;
    return out;
}

// nextBillNumber is left out on purpose of the test: a store without records is empty whatever
// number comes next. Drafts without items don't count either, as fromSnapshot never counted them.
bool BillingBackupSummary::isEmpty() const {
    return products == 0 && parties == 0 && bills == 0 && salesReturns == 0 && activeDrafts == 0 &&
           purchases == 0 && purchaseReturns == 0 && collections == 0 && expenses == 0 &&
           supplierPayments == 0 && dayCloses == 0 && staffShifts == 0 && gtcTransfers == 0 &&
           stockMovements == 0 && auditLogs == 0;
}

// ---------------------------------------------------------------- writing

void BillingBackupDocument::write(const BillingStoreSnapshot& snapshot, const std::string& source,
                                  const Timestamp& generatedAt,
                                  const std::function<void(std::string_view)>& sink) {
    std::string out;
    // The extra 64 KiB leaves room for the record that takes the buffer past the mark, so it
    // usually fits without a reallocation.
    out.reserve(kWriteChunk + (std::size_t{64} << 10));
    const auto flush = [&](bool always) {
        if (always || out.size() >= kWriteChunk) {
            // The sink gets a view of the buffer that is cleared right after, so it must use or
            // copy the text before it returns.
            sink(out);
            out.clear();
        }
    };
    out.push_back('{');
    // "type" has to stay the first member: read() with typeFirst refuses a document that begins
    // with any other key.
    appendMemberStart(out, "type", 1);
    appendJsonString(out, kType);
    out.push_back(',');
    appendMemberStart(out, "version", 1);
    out.push_back('1');
    out.push_back(',');
    appendMemberStart(out, "generatedAt", 1);
    appendJsonString(out, generatedAt.toText());
    out.push_back(',');
    appendMemberStart(out, "source", 1);
    appendJsonString(out, source);
    out.push_back(',');
    appendMemberStart(out, "summary", 1);
    appendJson(out, BillingBackupSummary::fromSnapshot(snapshot).toJson(), JsonStyle::Indented, 1);
    out.push_back(',');
    appendMemberStart(out, "data", 1);
    out.push_back('{');
    bool firstList = true;
    // The keys come from the same forEachList that readSnapshotMember matches against, so a list
    // added there is both written and read.
    snapshot.forEachList([&](const char* key, const auto& list) {
        if (!firstList) {
            out.push_back(',');
        }
        firstList = false;
        appendMemberStart(out, key, 2);
        if (list.empty()) {
            out += "[]";
            // Leaves only the lambda; the next list follows.
            return;
        }
        out.push_back('[');
        bool firstRecord = true;
        for (const auto& record : list) {
            if (!firstRecord) {
                out.push_back(',');
            }
            firstRecord = false;
            out.push_back('\n');
            // Six spaces are level 3, matching the depth passed to appendJson for the record's
            // inner lines.
            out.append(6, ' ');
            appendJson(out, record->toJson(), JsonStyle::Indented, 3);
            // Checked between records, so a record is never split by a flush and the buffer holds
            // little more than one chunk plus the last record.
            flush(false);
        }
        out += "\n    ]";
    });
    // Needs no first-member test, since the lists always come before it.
    out.push_back(',');
    appendMemberStart(out, "nextBillNumber", 2);
    out += std::to_string(snapshot.nextBillNumber);
    out += "\n  }\n}";
    flush(true);
}

// ---------------------------------------------------------------- reading

BillingBackupPreview BillingBackupDocument::read(JsonStreamReader& in, std::string fileName,
                                                 bool typeFirst) {
    RecordScratch scratch;
    Json type;
    Json generatedAt;
    Json source;
    Json version;
    // Kept optional to tell a missing "data" from an empty one: {} gives an empty snapshot, while
    // a missing member or a value that is no object is refused below.
    std::optional<BillingStoreSnapshot> data;
    BillingStoreSnapshot bare;
    bool bareKeyFound = false;
    try {
        if (const int first = in.peek(); first != '{') {
            // Only the first byte is looked at for a large file; a small
            // one is checked whole, so broken text says so.
            if (!typeFirst) {
                // Runs through the whole value, so a syntax error inside it surfaces as
                // JsonStreamError and is reported as broken JSON, not as a wrong kind of document.
                in.skipValue(0);
                if (!in.atEnd()) {
                    throw FormatException(kNotJsonText);
                }
            }
            throw FormatException(startsJsonValue(first) ? kNotObjectText : kNotJsonText);
        }
        in.expect('{');
        if (!in.take('}')) {
            bool firstMember = true;
            do {
                const std::string key = in.readString();
                in.expect(':');
                // Tested before the value is read, so a large file of another kind is refused
                // after its first key.
                if (typeFirst && firstMember && key != "type") {
                    throw FormatException(kNotBackupText);
                }
                firstMember = false;
                if (key == "type") {
                    // A value that is no string is refused unread, since it could be a huge array
                    // or object that readSmallValue would copy whole.
                    if (typeFirst && in.peek() != '"') {
                        throw FormatException(kNotBackupText);
                    }
                    type = readSmallValue(in, 1, scratch);
                    if (typeFirst && !isBackupType(type)) {
                        throw FormatException(kNotBackupText);
                    }
                } else if (key == "data") {
                    // A repeated member replaces the earlier one, as a parse does.
                    data.reset();
                    if (in.peek() == '{') {
                        data.emplace();
                        readSnapshotObject(in, *data, 1, scratch);
                    } else {
                        in.skipValue(1);
                    }
                } else if (key == "generatedAt") {
                    generatedAt = readSmallValue(in, 1, scratch);
                } else if (key == "source") {
                    source = readSmallValue(in, 1, scratch);
                } else if (key == "version") {
                    version = readSmallValue(in, 1, scratch);
                } else if (readSnapshotMember(in, key, bare, 1, scratch)) {
                    // Only these four keys mark a bare snapshot; an object with just "parties" is
                    // read but refused in the end. The key alone counts, whatever its value.
                    bareKeyFound = bareKeyFound || key == "products" || key == "bills" ||
                                   key == "purchases" || key == "nextBillNumber";
                } else {
                    in.skipValue(1);
                }
            } while (in.take(','));
            in.expect('}');
        }
        if (!in.atEnd()) {
            throw FormatException(kNotJsonText);
        }
    } catch (const JsonStreamError&) {
        throw FormatException(kNotJsonText);
    }

    BillingBackupPreview preview;
    preview.fileName = std::move(fileName);
    // Decided after the whole document is read, because without typeFirst the type may follow the
    // data. For a typed document, snapshot members found at the top level are dropped.
    if (isBackupType(type)) {
        if (!data) {
            throw FormatException(kDataMissingText);
        }
        preview.data = std::move(*data);
        if (const auto text = BillingJson::_textForm(generatedAt)) {
            preview.generatedAt = Timestamp::parse(*text);
        }
        preview.source = BillingJson::textOr(source, "backup");
        const auto versionText = BillingJson::_textForm(version);
        // A missing or unreadable version counts as 1; 0 is kept for the bare snapshot below.
        preview.version = versionText ? parseInt(*versionText).value_or(1) : 1;
    } else if (bareKeyFound) {
        preview.data = std::move(bare);
        preview.source = "legacy_snapshot";
        preview.version = 0;
    } else {
        throw FormatException(kNotBackupText);
    }
    // A hand-edited number would repeat the backup's own bills' numbers or
    // run a sale's number past the last one.
    preview.data.nextBillNumber = BillingStoreSnapshot::boundedNextBillNumber(
        preview.data.nextBillNumber, preview.data.bills);
    // Taken after the number is bounded, so the summary shows the same nextBillNumber as the data.
    preview.summary = BillingBackupSummary::fromSnapshot(preview.data);
    return preview;
}

}  // namespace lumbrisk
