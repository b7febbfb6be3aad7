#include "store/billing_store_service.h"

#include <algorithm>
#include <any>
#include <array>
#include <cstdio>
#include <cstring>
#include <deque>
#ifdef __GLIBC__
#include <malloc.h>
#include <sqlite3.h>
#endif
#include <stdexcept>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/ids.h"
#include "core/json.h"
#include "core/number_text.h"
#include "core/text.h"
#include "core/timestamp.h"
#include "store/cached_row_map.h"
#include "store/format_exception.h"
#include "store/stored_payload.h"
#include "store/stored_record_reader.h"

namespace lumbrisk {
namespace {

// Statements go to SQLite in groups of at most this many.
constexpr int kBatchSize = 250;

struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const noexcept {
        return std::hash<std::string_view>{}(key);
    }
};

// What the store knows of one table since the last database read. Every part
// of it is only ever set from rows read or written in this process, and all
// of it is dropped with the cache when a write fails.
struct TableCache {
    // One entry per row read or written, keyed by the row key.
    CachedRowMap rows;
    // How many rows the table holds, when known.
    std::optional<std::int64_t> rowCount;
    // The list (a RecordList of the table's records) last read from or
    // written to the table, when the table holds exactly its rows: each
    // record under its own key, no key twice, none made from its position,
    // and (for tables that keep positions) each row at the record's index.
    std::any synced;
};

using PayloadCache = std::unordered_map<std::string, TableCache>;

std::int64_t dataVersion(SqlExecutor& executor) {
    std::int64_t version = 0;
    executor.forEach("PRAGMA data_version", {},
                     [&](const SqlRow& row) { version = row.integer(0); });
    return version;
}

// One record table: where its rows live and how a record fills a row.
template <typename R>
struct TableSpec {
    const char* table;
    const char* keyColumn;
    const char* orderBy;
    bool updateWhenSortOrderChanges;
    bool integerKey;  // drafts are keyed by their slot number
    // The row key of a record at a position; `scratch` holds it when it is
    // not a plain view of the record's own text.
    std::string_view (*key)(const R& record, std::size_t position, std::string& scratch);
    void (*columns)(const R& record, SqlValues& out);
};

// Whether `key` had to be made rather than taken from the record as it is:
// trimmed, or built from the position. Such keys may change when the record
// moves, so the shortcuts below leave those lists to the full comparison.
template <typename R>
bool madeKey(const TableSpec<R>& spec, std::string_view key, const std::string& scratch) {
    return !spec.integerKey && key.data() == scratch.data();
}

template <typename R>
SqlValue keyValue(const TableSpec<R>& spec, std::string_view key) {
    if (spec.integerKey) {
        return SqlValue(parseInt(key).value_or(0));
    }
    return SqlValue(std::string(key));
}

bool plainEnds(std::string_view id) {
    const auto plain = [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u > 0x20 && u < 0x7F;
    };
    return !id.empty() && plain(id.front()) && plain(id.back());
}

// The trimmed id, or the prefix and the position when that is blank. Most ids
// are plain digits: those need neither the Unicode trim nor a copy.
std::string_view rowKey(std::string_view id, std::string_view prefix, std::size_t position,
                        std::string& scratch) {
    if (plainEnds(id)) {
        return id;
    }
    scratch = trim(id);
    if (scratch.empty()) {
        scratch = std::string(prefix) + "_" + std::to_string(position);
    }
    return scratch;
}

std::string timeText(const Timestamp& time) {
    return time.toText();
}

// clang-format off
const TableSpec<BillingProduct> kProducts{
    "billing_products", "id", "sort_order ASC", true, false,
    [](const BillingProduct& r, std::size_t i, std::string& s) {
        return rowKey(r.id, "product", i, s);
    },
    [](const BillingProduct& r, SqlValues& out) {
        out.emplace_back("name", r.name);
        out.emplace_back("category", r.category);
    }};
const TableSpec<BillingParty> kParties{
    "billing_parties", "id", "sort_order ASC", true, false,
    [](const BillingParty& r, std::size_t i, std::string& s) {
        return rowKey(r.id, "party", i, s);
    },
    [](const BillingParty& r, SqlValues& out) {
        out.emplace_back("name", r.name);
        out.emplace_back("phone", r.phone);
        out.emplace_back("type", r.type);
    }};
const TableSpec<BillingPartyDeletionRequest> kPartyDeletionRequests{
    "billing_party_deletion_requests", "party_id", "sort_order ASC", true, false,
    [](const BillingPartyDeletionRequest& r, std::size_t, std::string&) {
        return std::string_view(r.partyId);
    },
    [](const BillingPartyDeletionRequest& r, SqlValues& out) {
        out.emplace_back("requested_at", timeText(r.requestedAt));
    }};
const TableSpec<BillingBill> kBills{
    "billing_bills", "id", "created_at DESC, bill_number DESC", false, false,
    [](const BillingBill& r, std::size_t i, std::string& s) {
        return rowKey(r.id, "bill", i, s);
    },
    [](const BillingBill& r, SqlValues& out) {
        out.emplace_back("bill_number", r.billNumber);
        out.emplace_back("created_at", timeText(r.createdAt));
        out.emplace_back("status", r.status);
        out.emplace_back("party_id", r.partyId ? SqlValue(*r.partyId) : SqlValue());
    }};
const TableSpec<BillingSalesReturn> kSalesReturns{
    "billing_sales_returns", "id", "date DESC", false, false,
    [](const BillingSalesReturn& r, std::size_t i, std::string& s) {
        return rowKey(r.id, "sales_return", i, s);
    },
    [](const BillingSalesReturn& r, SqlValues& out) {
        out.emplace_back("date", timeText(r.date));
        out.emplace_back("original_bill_id", r.originalBillId);
    }};
const TableSpec<BillingDraft> kDrafts{
    "billing_drafts", "slot_number", "sort_order ASC", true, true,
    [](const BillingDraft& r, std::size_t, std::string& s) {
        s = std::to_string(r.slotNumber);
        return std::string_view(s);
    },
    [](const BillingDraft& r, SqlValues& out) {
        out.emplace_back("updated_at", timeText(r.updatedAt));
    }};
const TableSpec<BillingPurchase> kPurchases{
    "billing_purchases", "id", "date DESC", false, false,
    [](const BillingPurchase& r, std::size_t i, std::string& s) {
        return rowKey(r.id, "purchase", i, s);
    },
    [](const BillingPurchase& r, SqlValues& out) {
        out.emplace_back("date", timeText(r.date));
        out.emplace_back("supplier_id", r.supplierId);
        out.emplace_back("stock_location", r.stockLocation);
    }};
const TableSpec<BillingPurchaseReturn> kPurchaseReturns{
    "billing_purchase_returns", "id", "date DESC", false, false,
    [](const BillingPurchaseReturn& r, std::size_t i, std::string& s) {
        return rowKey(r.id, "purchase_return", i, s);
    },
    [](const BillingPurchaseReturn& r, SqlValues& out) {
        out.emplace_back("date", timeText(r.date));
        out.emplace_back("original_purchase_id", r.originalPurchaseId);
        out.emplace_back("supplier_id", r.supplierId);
    }};
const TableSpec<BillingCollection> kCollections{
    "billing_collections", "id", "date DESC", false, false,
    [](const BillingCollection& r, std::size_t i, std::string& s) {
        return rowKey(r.id, "collection", i, s);
    },
    [](const BillingCollection& r, SqlValues& out) {
        out.emplace_back("date", timeText(r.date));
        out.emplace_back("borrower_id", r.borrowerId);
    }};
const TableSpec<BillingExpense> kExpenses{
    "billing_expenses", "id", "date DESC", false, false,
    [](const BillingExpense& r, std::size_t i, std::string& s) {
        return rowKey(r.id, "expense", i, s);
    },
    [](const BillingExpense& r, SqlValues& out) {
        out.emplace_back("date", timeText(r.date));
        out.emplace_back("category", r.category);
    }};
const TableSpec<BillingSupplierPayment> kSupplierPayments{
    "billing_supplier_payments", "id", "date DESC", false, false,
    [](const BillingSupplierPayment& r, std::size_t i, std::string& s) {
        return rowKey(r.id, "supplier_payment", i, s);
    },
    [](const BillingSupplierPayment& r, SqlValues& out) {
        out.emplace_back("date", timeText(r.date));
        out.emplace_back("supplier_id", r.supplierId);
    }};
const TableSpec<BillingDayClose> kDayCloses{
    "billing_day_closes", "id", "business_date DESC", false, false,
    [](const BillingDayClose& r, std::size_t i, std::string& s) {
        return rowKey(r.id, "day_close", i, s);
    },
    [](const BillingDayClose& r, SqlValues& out) {
        out.emplace_back("business_date", timeText(r.businessDate));
        out.emplace_back("closed_at", timeText(r.closedAt));
    }};
const TableSpec<BillingStaffShift> kStaffShifts{
    "billing_staff_shifts", "id", "opened_at DESC", false, false,
    [](const BillingStaffShift& r, std::size_t i, std::string& s) {
        return rowKey(r.id, "staff_shift", i, s);
    },
    [](const BillingStaffShift& r, SqlValues& out) {
        out.emplace_back("opened_at", timeText(r.openedAt));
        out.emplace_back("staff_name", r.staffName);
    }};
const TableSpec<BillingGtcTransfer> kGtcTransfers{
    "billing_gtc_transfers", "id", "date DESC", false, false,
    [](const BillingGtcTransfer& r, std::size_t i, std::string& s) {
        return rowKey(r.id, "gtc", i, s);
    },
    [](const BillingGtcTransfer& r, SqlValues& out) {
        out.emplace_back("date", timeText(r.date));
    }};
const TableSpec<BillingStockMovement> kStockMovements{
    "billing_stock_movements", "id", "date DESC", false, false,
    [](const BillingStockMovement& r, std::size_t i, std::string& s) {
        return rowKey(r.id, "movement", i, s);
    },
    [](const BillingStockMovement& r, SqlValues& out) {
        out.emplace_back("date", timeText(r.date));
        out.emplace_back("product_id", r.productId);
    }};
const TableSpec<BillingKotCancelLog> kKotCancelLogs{
    "billing_kot_cancel_logs", "id", "time DESC", false, false,
    [](const BillingKotCancelLog& r, std::size_t i, std::string& s) {
        return rowKey(r.id, "kot_log", i, s);
    },
    [](const BillingKotCancelLog& r, SqlValues& out) {
        out.emplace_back("time", timeText(r.time));
    }};
const TableSpec<BillingProductLog> kProductLogs{
    "billing_product_logs", "id", "time DESC", false, false,
    [](const BillingProductLog& r, std::size_t i, std::string& s) {
        return rowKey(r.id, "product_log", i, s);
    },
    [](const BillingProductLog& r, SqlValues& out) {
        out.emplace_back("time", timeText(r.time));
        out.emplace_back("product_id", r.productId);
        out.emplace_back("action", r.action);
    }};
// clang-format on

// The record tables in the order the business-rows test walks them.
const char* const kRecordTables[] = {
    "billing_products",        "billing_parties",           "billing_party_deletion_requests",
    "billing_bills",           "billing_sales_returns",     "billing_drafts",
    "billing_purchases",       "billing_purchase_returns",  "billing_collections",
    "billing_expenses",        "billing_supplier_payments", "billing_day_closes",
    "billing_staff_shifts",    "billing_gtc_transfers",     "billing_stock_movements",
    "billing_kot_cancel_logs", "billing_product_logs",
};

// Calls f(spec, list) for the seventeen tables in load and save order.
template <typename Snapshot, typename F>
void forEachTable(Snapshot& s, F&& f) {
    f(kProducts, s.products);
    f(kParties, s.parties);
    f(kPartyDeletionRequests, s.partyDeletionRequests);
    f(kBills, s.bills);
    f(kSalesReturns, s.salesReturns);
    f(kDrafts, s.drafts);
    f(kPurchases, s.purchases);
    f(kPurchaseReturns, s.purchaseReturns);
    f(kCollections, s.collections);
    f(kExpenses, s.expenses);
    f(kSupplierPayments, s.supplierPayments);
    f(kDayCloses, s.dayCloses);
    f(kStaffShifts, s.staffShifts);
    f(kGtcTransfers, s.gtcTransfers);
    f(kStockMovements, s.stockMovements);
    f(kKotCancelLogs, s.kotCancelLogs);
    f(kProductLogs, s.productLogs);
}

bool isEssentialTable(const std::string_view table) {
    return table == "billing_products" || table == "billing_parties" ||
           table == "billing_party_deletion_requests" || table == "billing_drafts";
}

std::optional<std::int64_t> parseMetaInt(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    return parseInt(*text);
}

// One column of a table's load order, as SQLite orders values: NULL first,
// then numbers by value, then text (and blobs) byte by byte. Text lies in
// the table's shared pool, so a row's order costs no allocation of its own.
struct OrderValue {
    enum class Kind : std::uint8_t { null, number, text } kind = Kind::null;
    bool isReal = false;
    std::uint32_t textLength = 0;
    // The integer, the real's bits, or where the text starts in the pool.
    std::uint64_t bits = 0;

    static OrderValue read(const SqlRow& row, int column, std::string& pool) {
        OrderValue out;
        if (row.isNull(column)) {
            return out;
        }
        SqlValue value = row.value(column);
        if (const auto* i = std::get_if<std::int64_t>(&value)) {
            out.kind = Kind::number;
            out.bits = static_cast<std::uint64_t>(*i);
        } else if (const auto* d = std::get_if<double>(&value)) {
            out.kind = Kind::number;
            out.isReal = true;
            std::memcpy(&out.bits, d, sizeof out.bits);
        } else if (const auto* t = std::get_if<std::string>(&value)) {
            out.kind = Kind::text;
            out.bits = pool.size();
            out.textLength = static_cast<std::uint32_t>(t->size());
            pool += *t;
        }
        return out;
    }

    double real() const {
        if (!isReal) {
            return static_cast<double>(static_cast<std::int64_t>(bits));
        }
        double value = 0;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }

    static int compare(const OrderValue& a, const OrderValue& b, std::string_view pool) {
        if (a.kind != b.kind) {
            return a.kind < b.kind ? -1 : 1;
        }
        switch (a.kind) {
            case Kind::null:
                return 0;
            case Kind::number:
                if (!a.isReal && !b.isReal) {
                    const auto x = static_cast<std::int64_t>(a.bits);
                    const auto y = static_cast<std::int64_t>(b.bits);
                    return x < y ? -1 : x > y ? 1 : 0;
                } else {
                    const double x = a.real();
                    const double y = b.real();
                    return x < y ? -1 : x > y ? 1 : 0;
                }
            case Kind::text:
                return pool.substr(a.bits, a.textLength).compare(pool.substr(b.bits, b.textLength));
        }
        return 0;
    }
};

// A table's load order: its ORDER BY columns ("a DESC, b DESC"), one way.
struct LoadOrder {
    std::vector<std::string> columns;
    bool descending = false;

    static LoadOrder parse(std::string_view orderBy) {
        LoadOrder out;
        for (std::size_t start = 0; start < orderBy.size();) {
            std::size_t end = orderBy.find(',', start);
            if (end == std::string_view::npos) {
                end = orderBy.size();
            }
            const std::string part = trim(orderBy.substr(start, end - start));
            const std::size_t space = part.find(' ');
            if (out.columns.size() == 2) {
                throw std::logic_error("A load order has at most two columns.");
            }
            out.columns.push_back(part.substr(0, space));
            out.descending = space != std::string::npos && part.substr(space + 1) == "DESC";
            start = end + 1;
        }
        return out;
    }
};

enum class LoadedRowState : std::uint8_t { skipped, malformed, ok };

// One stored row of a batch on its way to a record.
template <typename R>
struct LoadedRow {
    // Where the row key sits in the batch's pool of keys.
    std::uint32_t keyStart = 0;
    std::uint32_t keyLength = 0;
    std::int64_t sortOrder = 0;
    // Where the payload sits in the batch's text while it waits for decoding.
    std::uint32_t payloadStart = 0;
    std::uint32_t payloadLength = 0;
    using State = LoadedRowState;
    State state = State::skipped;
    std::shared_ptr<const R> record;
    PayloadHash hash;
};

// What a table's load keeps of every row until the rows are in order: the
// decoded record, its fingerprint and stored position wait in the row's
// cache entry, so nothing is held twice at the load's peak.
struct SortRow {
    std::array<OrderValue, 2> order{};
    // The row's cache entry, or (with kRepeatedKey) its place among the
    // rows whose key an earlier row already had.
    std::uint32_t entry = 0;
    LoadedRowState state = LoadedRowState::skipped;
    static constexpr std::uint32_t kRepeatedKey = 0x80000000u;
};

// Decodes one row's payload, which lies in `text`, with `tape`. Records do
// not depend on each other, so rows are decoded on several threads at once.
template <typename R>
void decodeRow(LoadedRow<R>& row, std::string_view text, JsonTape& tape) {
    if (row.payloadLength == 0) {
        return;
    }
    const std::string_view payload = text.substr(row.payloadStart, row.payloadLength);
    // Rows in the plain form this program writes are read straight into
    // records; any other text takes the general parser, which accepts or
    // refuses it as ever.
    if constexpr (TapeReadableRecord<R>) {
        if (tape.read(payload) && tape.root().is_object()) {
            try {
                row.record = std::make_shared<const R>(readFromTape(RecordTag<R>{}, tape.root()));
                row.hash = hashPayload(payload);
                row.state = LoadedRowState::ok;
            } catch (const std::exception&) {
                row.state = LoadedRowState::malformed;
            }
            return;
        }
    }
    const std::optional<Json> json = parseStoredPayload(payload);
    if (!json) {
        row.state = LoadedRowState::malformed;
        return;
    }
    if (!json->is_object()) {
        return;
    }
    try {
        row.record = std::make_shared<const R>(R::fromJson(*json));
        row.hash = hashPayload(payload);
        row.state = LoadedRowState::ok;
    } catch (const std::exception&) {
        row.state = LoadedRowState::malformed;
    }
}

// Rows read from the table and not yet decoded: their payloads and keys in
// one text each, and the index in the load's row table of the first.
template <typename R>
struct PayloadBatch {
    std::vector<LoadedRow<R>> rows;
    std::string text;
    std::string keys;
    std::size_t firstRow = 0;
};

// Payload text read ahead of decoding, at most about this much at a time, so
// a load never holds a table's payloads whole: enough rows to keep the
// decoding threads busy, little enough to stay out of the load's peak.
constexpr std::size_t kDecodeBatchBytes = 1u << 20;
// How many batches may wait for the decoding threads while the next one is
// read: a little slack for threads a busy machine holds back.
constexpr std::size_t kDecodeBatchesInFlight = 2;

// Reads a table in its natural order (SQLite would otherwise sort every
// payload through a temporary B-tree), decodes the payloads batch by batch
// on helper threads while the next batch is read, and puts the records in
// the table's load order in memory.
template <typename R>
RecordList<R> readRows(SqlExecutor& executor, const TableSpec<R>& spec, PayloadCache& caches) {
    const std::string table = spec.table;
    const LoadOrder order = LoadOrder::parse(spec.orderBy);
    std::string sql = std::string("SELECT ") + spec.keyColumn + ", sort_order, payload";
    for (const std::string& column : order.columns) {
        sql += ", " + column;
    }
    sql += " FROM " + table;

    TableCache& cache = caches[table];
    std::int64_t rowCount = 0;
    std::vector<SortRow> rows;
    executor.forEach("SELECT COUNT(*) FROM " + table, {}, [&](const SqlRow& row) {
        rows.reserve(static_cast<std::size_t>(std::max<std::int64_t>(0, row.integer(0))));
    });
    cache.rows.reserve(cache.rows.size() + rows.capacity());
    std::string orderText;
    // Rows whose key an earlier row already had (no table allows that, but
    // a file may), with their cache entry, and the entries those earlier rows
    // had put in the cache.
    std::vector<std::pair<std::uint32_t, CachedRowPayload>> repeated;
    std::unordered_map<std::uint32_t, CachedRowPayload> shadowed;
    // The keys of rows that do not decode, for the error.
    std::unordered_map<std::uint32_t, std::string> malformedKeys;
    // One batch fills while the others decode. The crew is declared after
    // the batches, so its helpers are gone before the batches go.
    std::array<PayloadBatch<R>, kDecodeBatchesInFlight + 1> batches;
    for (PayloadBatch<R>& batch : batches) {
        batch.text.reserve(kDecodeBatchBytes + (64u << 10));
    }
    std::size_t filling = 0;
    // Batches handed to the crew, oldest first, with their indexes.
    std::deque<std::pair<std::size_t, std::shared_ptr<PayloadDecodeCrew::Batch>>> decoding;
    PayloadDecodeCrew crew(payloadDecodeThreads(rows.capacity()) - 1);
    // Puts a decoded batch's records in the cache, in read order.
    const auto place = [&](PayloadBatch<R>& batch) {
        const auto keyOf = [&batch](const LoadedRow<R>& loaded) {
            return std::string_view(batch.keys).substr(loaded.keyStart, loaded.keyLength);
        };
        for (std::size_t i = 0; i < batch.rows.size(); ++i) {
            LoadedRow<R>& loaded = batch.rows[i];
            const auto at = static_cast<std::uint32_t>(batch.firstRow + i);
            SortRow& row = rows[at];
            row.state = loaded.state;
            if (loaded.state == LoadedRowState::malformed) {
                malformedKeys.try_emplace(at, keyOf(loaded));
            }
            if (loaded.state != LoadedRowState::ok) {
                continue;
            }
            CachedRowPayload payload{std::move(loaded.record), loaded.hash, loaded.sortOrder, 0};
            const auto placed = cache.rows.emplace(keyOf(loaded), CachedRowPayload{});
            const auto entry = static_cast<std::uint32_t>(placed.first.position());
            if (placed.second) {
                (*placed.first).second = std::move(payload);
                row.entry = entry;
            } else {
                shadowed.try_emplace(entry, (*placed.first).second);
                row.entry = SortRow::kRepeatedKey | static_cast<std::uint32_t>(repeated.size());
                repeated.emplace_back(entry, std::move(payload));
            }
        }
        batch.rows.clear();
        batch.text.clear();
        batch.keys.clear();
    };
    // Waits for the oldest batch in decoding and places it.
    const auto placeOldest = [&] {
        const auto [index, handle] = decoding.front();
        crew.wait(handle);
        place(batches[index]);
        decoding.pop_front();
    };
    // Hands the filled batch to the crew and takes a free one to fill.
    const auto handOver = [&] {
        PayloadBatch<R>& batch = batches[filling];
        if (batch.rows.empty()) {
            return;
        }
        decoding.emplace_back(
            filling, crew.submit(batch.rows.size(), [&batch](std::size_t i, JsonTape& tape) {
                decodeRow(batch.rows[i], batch.text, tape);
            }));
        if (decoding.size() == batches.size()) {
            placeOldest();
        }
        filling = (filling + 1) % batches.size();
    };
    executor.forEach(sql, {}, [&](const SqlRow& row) {
        ++rowCount;
        if (row.isNull(0) || row.isNull(2)) {
            return;
        }
        PayloadBatch<R>& batch = batches[filling];
        if (batch.rows.empty()) {
            batch.firstRow = rows.size();
        }
        SortRow sortRow;
        LoadedRow<R> loaded;
        const std::string_view key = row.textView(0);
        loaded.keyStart = static_cast<std::uint32_t>(batch.keys.size());
        loaded.keyLength = static_cast<std::uint32_t>(key.size());
        batch.keys.append(key);
        loaded.sortOrder = row.integer(1);
        for (std::size_t c = 0; c < order.columns.size(); ++c) {
            sortRow.order[c] = OrderValue::read(row, static_cast<int>(3 + c), orderText);
        }
        const std::string_view payload = row.textView(2);
        loaded.payloadStart = static_cast<std::uint32_t>(batch.text.size());
        loaded.payloadLength = static_cast<std::uint32_t>(payload.size());
        batch.text.append(payload);
        rows.push_back(sortRow);
        batch.rows.push_back(std::move(loaded));
        if (batch.text.size() >= kDecodeBatchBytes) {
            handOver();
        }
    });
    handOver();
    while (!decoding.empty()) {
        placeOldest();
    }
    for (PayloadBatch<R>& batch : batches) {
        batch = PayloadBatch<R>();
    }

    std::vector<std::uint32_t> sorted(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        sorted[i] = static_cast<std::uint32_t>(i);
    }
    // Rows equal in every order column keep the order SQLite read them in.
    std::stable_sort(sorted.begin(), sorted.end(), [&](std::uint32_t a, std::uint32_t b) {
        for (std::size_t c = 0; c < order.columns.size(); ++c) {
            const int cmp = OrderValue::compare(rows[a].order[c], rows[b].order[c], orderText);
            if (cmp != 0) {
                return order.descending ? cmp > 0 : cmp < 0;
            }
        }
        return false;
    });

    RecordList<R> records;
    bool exact = rowCount == static_cast<std::int64_t>(rows.size());  // rows stand for records
    std::string scratch;
    for (const std::uint32_t at : sorted) {
        const SortRow& row = rows[at];
        if (row.state == LoadedRowState::malformed) {
            throw FormatException("Malformed row payload in " + table + " for id " +
                                  malformedKeys[at]);
        }
        if (row.state == LoadedRowState::skipped) {
            exact = false;
            continue;
        }
        // Of rows sharing a key, the cache keeps the last in load order.
        std::uint32_t entry = row.entry;
        const CachedRowPayload* payload = nullptr;
        if ((row.entry & SortRow::kRepeatedKey) != 0) {
            const auto& [ownEntry, ownPayload] = repeated[row.entry & ~SortRow::kRepeatedKey];
            entry = ownEntry;
            payload = &ownPayload;
        } else if (const auto found = shadowed.find(row.entry); found != shadowed.end()) {
            payload = &found->second;
        }
        const std::string_view rowKey = (*cache.rows.at(entry)).first;
        if (payload) {
            (*cache.rows.at(entry)).second = *payload;
        } else {
            payload = &(*cache.rows.at(entry)).second;
        }
        auto record = std::static_pointer_cast<const R>(payload->record);
        const std::size_t index = records.size();
        const std::string_view ownKey = spec.key(*record, index, scratch);
        if (ownKey != rowKey || madeKey(spec, ownKey, scratch) ||
            (spec.updateWhenSortOrderChanges &&
             payload->sortOrder != static_cast<std::int64_t>(index))) {
            exact = false;
        }
        records.push_back(std::move(record));
    }
    cache.rowCount = rowCount;
    if (exact && cache.rows.size() == records.size()) {
        cache.synced = records;
    } else {
        cache.synced.reset();
    }
    return records;
}

// Whether the row's payload is one the loads skip (empty, or JSON that is no
// object). Such a row never reaches a snapshot, so a save must not take its
// absence there for a deletion.
bool isSkippedRow(SqlExecutor& executor, const std::string& table, const char* keyColumn,
                  const SqlValue& key) {
    std::optional<std::string> payload;
    executor.forEach("SELECT payload FROM " + table + " WHERE " + keyColumn + " = ?", {key},
                     [&](const SqlRow& row) { payload = row.text(0); });
    if (!payload || payload->empty()) {
        return true;
    }
    const std::optional<Json> json = parseStoredPayload(*payload);
    return json && !json->is_object();
}

struct PendingBatch {
    SqlExecutor& transaction;
    SqlBatch batch;
    int pending = 0;

    void added() {
        if (++pending >= kBatchSize) {
            flush();
        }
    }
    void flush() {
        if (pending > 0) {
            transaction.apply(batch);
            batch.clear();
            pending = 0;
        }
    }
};

std::uint64_t nextSyncMark() {
    static std::uint64_t mark = 0;
    return ++mark;
}

template <typename R>
void writeRow(PendingBatch& out, const TableSpec<R>& spec, std::string_view key, const R& record,
              std::int64_t position, const std::string& payload, bool exists) {
    const SqlValue keyArg = keyValue(spec, key);
    SqlValues values;
    values.reserve(8);
    values.emplace_back(spec.keyColumn, keyArg);
    values.emplace_back("sort_order", position);
    spec.columns(record, values);
    values.emplace_back("payload", payload);
    if (exists) {
        out.batch.update(spec.table, values, std::string(spec.keyColumn) + " = ?", {keyArg});
    } else {
        out.batch.insert(spec.table, values, SqlConflict::replace);
    }
    out.added();
}

// The common shapes of a commit, recognised without walking the list: the
// same list (nothing to write), a history list that only gained records in
// front, and a list of the same length whose chunks show which records were
// replaced; new records must bring keys no row has. Gives false, having
// written nothing, for any other change; the writes it makes are exactly
// those of the full comparison.
template <typename R>
bool syncByShape(PendingBatch& out, const TableSpec<R>& spec, const RecordList<R>& records,
                 TableCache& cache) {
    const auto* last = std::any_cast<RecordList<R>>(&cache.synced);
    if (!last) {
        return false;
    }
    if (records.sharesStorageWith(*last)) {
        return true;
    }
    struct Change {
        std::size_t index;
        std::string key;
        bool exists;
    };
    std::vector<Change> changes;
    std::string scratch;
    std::string lastScratch;
    std::unordered_set<std::string> newKeys;
    const auto addNew = [&](std::size_t i) {
        const std::string_view key = spec.key(*records[i], i, scratch);
        if (madeKey(spec, key, scratch) || cache.rows.find(key) != cache.rows.end() ||
            !newKeys.emplace(key).second) {
            return false;
        }
        changes.push_back({i, std::string(key), false});
        return true;
    };
    const auto addReplaced = [&](std::size_t i) {
        const std::string_view oldKey = spec.key(*(*last)[i], i, lastScratch);
        const std::string_view key = spec.key(*records[i], i, scratch);
        if (madeKey(spec, key, scratch) || key != oldKey) {
            return false;
        }
        changes.push_back({i, std::string(key), true});
        return true;
    };
    const std::optional<std::size_t> added = records.addedInFrontOf(*last);
    if (added && (*added == 0 || !spec.updateWhenSortOrderChanges)) {
        // History rows keep their stored position when records come in front.
        for (std::size_t i = 0; i < *added; ++i) {
            if (!addNew(i)) {
                return false;
            }
        }
    } else {
        bool fits = true;
        const bool sameLayout =
            records.forEachReplaced(*last, [&](std::size_t i) { fits = fits && addReplaced(i); });
        if (!sameLayout || !fits) {
            return false;
        }
    }
    for (const Change& change : changes) {
        const R& record = *records[change.index];
        const std::string payload = writeJson(record.toJson());
        const PayloadHash hash = hashPayload(payload);
        const auto position = static_cast<std::int64_t>(change.index);
        const auto cached = cache.rows.find(change.key);
        const bool samePayload =
            change.exists && cached != cache.rows.end() && cached->second.hash == hash &&
            (!spec.updateWhenSortOrderChanges || cached->second.sortOrder == position);
        if (!samePayload) {
            writeRow(out, spec, change.key, record, position, payload, change.exists);
        }
        const std::int64_t stored = samePayload ? cached->second.sortOrder : position;
        cache.rows.insert_or_assign(change.key,
                                    CachedRowPayload{records[change.index], hash, stored, 0});
    }
    *cache.rowCount += static_cast<std::int64_t>(records.size() - last->size());
    cache.synced = records;
    return true;
}

// Makes the table's rows equal to `records`, writing only what changed.
//
// The cache holds an entry only for a row this process read or wrote since
// the last database read, with a fingerprint of the row's payload and its
// position, and knows how many rows the table holds; a failed write drops all
// of it. When it holds every row, the table need not be read: unchanged
// records are recognised by identity and the rows to delete are the entries
// no record marked. Otherwise (after an essential load, a failed write, or
// with rows the loads skip) the stored keys are read first.
template <typename R>
void syncRows(SqlExecutor& transaction, const TableSpec<R>& spec, const RecordList<R>& records,
              PayloadCache& caches) {
    const std::string table = spec.table;
    const std::string keyColumn = spec.keyColumn;
    TableCache& cache = caches[table];
    PendingBatch out{transaction, {}, 0};
    const bool cacheKnowsEveryRow =
        cache.rowCount && *cache.rowCount == static_cast<std::int64_t>(cache.rows.size());
    if (cacheKnowsEveryRow && syncByShape(out, spec, records, cache)) {
        out.flush();
        return;
    }

    struct StoredRow {
        std::int64_t sortOrder = 0;
        bool seen = false;
    };
    std::unordered_map<std::string, StoredRow, KeyHash, std::equal_to<>> stored;
    if (!cacheKnowsEveryRow) {
        // History tables never need the stored position, and reading the keys
        // alone lets SQLite answer from the key index instead of the wide rows.
        const std::string select = spec.updateWhenSortOrderChanges
                                       ? "SELECT " + keyColumn + ", sort_order FROM " + table
                                       : "SELECT " + keyColumn + " FROM " + table;
        transaction.forEach(select, {}, [&](const SqlRow& row) {
            if (!row.isNull(0)) {
                stored.insert_or_assign(
                    std::string(row.textView(0)),
                    StoredRow{spec.updateWhenSortOrderChanges ? row.integer(1) : 0, false});
            }
        });
    }

    const std::uint64_t mark = nextSyncMark();
    std::size_t marked = 0;  // cache entries that a record of this list stands for
    bool exact = true;       // no key twice, none made from a position
    std::string scratch;
    std::size_t i = 0;
    for (auto it = records.begin(); it != records.end(); ++it, ++i) {
        const std::shared_ptr<const R>& record = *it;
        const auto position = static_cast<std::int64_t>(i);
        const std::string_view key = spec.key(*record, i, scratch);
        if (madeKey(spec, key, scratch)) {
            exact = false;
        }
        auto cached = cache.rows.find(key);
        if (cached != cache.rows.end() && cached->second.mark == mark) {
            exact = false;  // the same key again: the later record wins
        }
        const bool unchanged =
            cached != cache.rows.end() &&
            cached->second.record.get() == static_cast<const void*>(record.get());
        bool exists = false;
        std::int64_t storedPosition = 0;
        if (cacheKnowsEveryRow) {
            exists = cached != cache.rows.end();
            storedPosition = exists ? cached->second.sortOrder : 0;
        } else if (const auto found = stored.find(key); found != stored.end()) {
            exists = true;
            found->second.seen = true;
            storedPosition = found->second.sortOrder;
        }
        const bool moved = spec.updateWhenSortOrderChanges && exists && storedPosition != position;
        if (exists && unchanged && !moved) {
            if (cached->second.mark != mark) {
                cached->second.mark = mark;
                ++marked;
            }
            continue;
        }
        // The cache keeps no payload text, so a row that only moved is
        // written with its record encoded again.
        const std::string payload = writeJson(record->toJson());
        const PayloadHash hash = hashPayload(payload);
        // A new object that encodes to the stored text changes nothing.
        const bool samePayload = exists && !unchanged && !moved && cached != cache.rows.end() &&
                                 cached->second.mark != mark && cached->second.hash == hash;
        if (!samePayload) {
            writeRow(out, spec, key, *record, position, payload, exists);
        }
        if (cached == cache.rows.end()) {
            cached = cache.rows.emplace(std::string(key), CachedRowPayload{}).first;
        }
        if (cached->second.mark != mark) {
            ++marked;
        }
        cached->second = CachedRowPayload{record, hash, position, mark};
    }

    if (cacheKnowsEveryRow) {
        if (marked != cache.rows.size()) {
            for (auto entry = cache.rows.begin(); entry != cache.rows.end();) {
                if (entry->second.mark == mark) {
                    ++entry;
                    continue;
                }
                out.batch.remove(table, keyColumn + " = ?", {keyValue(spec, entry->first)});
                entry = cache.rows.erase(entry);
                out.added();
            }
        }
        cache.rowCount = static_cast<std::int64_t>(cache.rows.size());
    } else {
        for (const auto& [key, row] : stored) {
            if (row.seen) {
                continue;
            }
            const SqlValue keyArg = keyValue(spec, key);
            if (isSkippedRow(transaction, table, spec.keyColumn, keyArg)) {
                exact = false;
                continue;
            }
            out.batch.remove(table, keyColumn + " = ?", {keyArg});
            if (const auto entry = cache.rows.find(std::string_view(key));
                entry != cache.rows.end()) {
                cache.rows.erase(entry);
            }
            out.added();
        }
        out.flush();
        std::int64_t rows = 0;
        transaction.forEach("SELECT COUNT(*) FROM " + table, {},
                            [&](const SqlRow& row) { rows = row.integer(0); });
        cache.rowCount = rows;
    }
    out.flush();
    if (exact && cache.rowCount == static_cast<std::int64_t>(records.size()) &&
        cache.rows.size() == records.size()) {
        cache.synced = records;
    } else {
        cache.synced.reset();
    }
}

void createTable(SqlExecutor& database, const char* statement) {
    database.execute(statement);
}

// A lock that outlasted the busy timeout reads as the database being in use,
// never as a damaged file or a failed write.
void throwIfBusy(const SqlException& error) {
    if (error.isBusy()) {
        throw BillingStoreBusyException();
    }
}

// Awaits `task`, turning a busy failure into BillingStoreBusyException.
template <typename T>
QCoro::Task<T> unlessBusy(QCoro::Task<T>& task) {
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
        } else {
            co_return co_await task;
        }
    } catch (const SqlException& error) {
        throwIfBusy(error);
        throw;
    }
}

}  // namespace

std::string toString(BillingStoreLoadScope scope) {
    return scope == BillingStoreLoadScope::essential ? "BillingStoreLoadScope.essential"
                                                     : "BillingStoreLoadScope.full";
}

// ---------------------------------------------------------------- the object

// Touched only by code that holds the store lock (or at start-up, before any
// load), so the database worker may use the cache while the UI thread awaits
// it.
struct BillingStoreService::State {
    std::optional<std::filesystem::path> selectedPath;
    std::shared_ptr<SqlDatabase> database;
    // The open database's move flag was found or set: nothing unsets it, so
    // later loads and saves need not read it again.
    bool legacyMoveDone = false;
    PayloadCache payloadCache;
    // The stored revision as this object last read or wrote it, valid while
    // the database's data version (which moves only when another connection
    // commits) stays `knownDataVersion`. Dropped with the payload cache.
    std::optional<std::int64_t> knownRevision;
    std::int64_t knownDataVersion = 0;

    void clearPayloadCache() {
        payloadCache.clear();
        knownRevision.reset();
    }
};

BillingStoreService::BillingStoreService(SettingsStore& settings)
    : _settingsStore(settings), _state(std::make_unique<State>()) {}

// The database closes with its last handle; its worker finishes what was posted.
BillingStoreService::~BillingStoreService() = default;

// ---------------------------------------------------------------- location and opening

void BillingStoreService::selectDatabasePath(std::filesystem::path path) {
    if (_state->database && _state->database->isOpen()) {
        throw std::logic_error("Cannot change storage while billing is open.");
    }
    _state->selectedPath = std::move(path);
}

std::filesystem::path BillingStoreService::_databaseFilePath() const {
    if (_state->selectedPath) {
        return *_state->selectedPath;
    }
    return SqlDatabase::databasesFolder() / "mirabo_billing.db";
}

AsyncLock& BillingStoreService::_storeLock() {
    return _lock;
}

namespace {

// Whether the schema holds any table, index, view or trigger.
bool holdsTables(SqlExecutor& executor) {
    std::int64_t count = 0;
    executor.forEach("SELECT count(*) FROM sqlite_master", {},
                     [&count](const SqlRow& row) { count = row.isNull(0) ? 0 : row.integer(0); });
    return count > 0;
}

}  // namespace

QCoro::Task<std::shared_ptr<SqlDatabase>> BillingStoreService::_openDatabase() {
    if (_state->database && _state->database->isOpen()) {
        // QCoro moves from an lvalue given to co_return: hand back a copy, keep the handle.
        std::shared_ptr<SqlDatabase> kept = _state->database;
        co_return kept;
    }
    SqlOpenOptions options;
    options.version = kSchemaVersion;
    options.onConfigure = [](SqlExecutor& database) {
        // Another program's database at our path (no schema version, but
        // tables) is refused like an unreadable store before anything here
        // changes it (the switch to WAL alone rewrites its header): our
        // tables are never added beside its own.
        if (database.userVersion() == 0 && holdsTables(database)) {
            throw SqlException(SQLITE_MISMATCH,
                               "The database file holds another program's tables.");
        }
        database.execute("PRAGMA journal_mode=WAL;");
        database.execute("PRAGMA synchronous=FULL;");
    };
    options.onCreate = [](SqlExecutor& database, int) { _createSchema(database); };
    options.onUpgrade = [](SqlExecutor& database, int oldVersion, int) {
        _upgradeSchema(database, oldVersion);
    };
    auto opening = SqlDatabase::open(_databaseFilePath(), std::move(options));
    auto guarded = unlessBusy(opening);
    auto database = co_await guarded;
    _state->database = database;
    _state->legacyMoveDone = false;
    _state->knownRevision.reset();
    co_return database;
}

QCoro::Task<void> BillingStoreService::close() {
    auto guard = co_await _storeLock().lock();
    if (_state->database) {
        co_await _state->database->close();
    }
    _state->database.reset();
    _state->legacyMoveDone = false;
    _state->selectedPath.reset();
    _state->clearPayloadCache();
}

// ---------------------------------------------------------------- schema

void BillingStoreService::_createSchema(SqlExecutor& database) {
    createTable(database, "CREATE TABLE billing_meta (key TEXT PRIMARY KEY, value TEXT NOT NULL)");
    createTable(database,
                "CREATE TABLE billing_products (id TEXT PRIMARY KEY, sort_order INTEGER NOT NULL, "
                "name TEXT NOT NULL, category TEXT NOT NULL, payload TEXT NOT NULL)");
    createTable(database,
                "CREATE TABLE billing_parties (id TEXT PRIMARY KEY, sort_order INTEGER NOT NULL, "
                "name TEXT NOT NULL, phone TEXT NOT NULL, type TEXT NOT NULL, payload TEXT NOT "
                "NULL)");
    createTable(database,
                "CREATE TABLE billing_bills (id TEXT PRIMARY KEY, sort_order INTEGER NOT NULL, "
                "bill_number INTEGER NOT NULL, created_at TEXT NOT NULL, status TEXT NOT NULL, "
                "party_id TEXT, payload TEXT NOT NULL)");
    _createSalesReturnsTable(database);
    createTable(database,
                "CREATE TABLE billing_drafts (slot_number INTEGER PRIMARY KEY, sort_order INTEGER "
                "NOT NULL, updated_at TEXT NOT NULL, payload TEXT NOT NULL)");
    createTable(database,
                "CREATE TABLE billing_purchases (id TEXT PRIMARY KEY, sort_order INTEGER NOT NULL, "
                "date TEXT NOT NULL, supplier_id TEXT NOT NULL, stock_location TEXT NOT NULL, "
                "payload TEXT NOT NULL)");
    _createPurchaseReturnsTable(database);
    createTable(database,
                "CREATE TABLE billing_collections (id TEXT PRIMARY KEY, sort_order INTEGER NOT "
                "NULL, date TEXT NOT NULL, borrower_id TEXT NOT NULL, payload TEXT NOT NULL)");
    _createExpensesTable(database);
    createTable(database,
                "CREATE TABLE billing_supplier_payments (id TEXT PRIMARY KEY, sort_order INTEGER "
                "NOT NULL, date TEXT NOT NULL, supplier_id TEXT NOT NULL, payload TEXT NOT NULL)");
    _createDayClosesTable(database);
    _createStaffShiftsTable(database);
    _createPartyDeletionRequestsTable(database);
    createTable(database,
                "CREATE TABLE billing_gtc_transfers (id TEXT PRIMARY KEY, sort_order INTEGER NOT "
                "NULL, date TEXT NOT NULL, payload TEXT NOT NULL)");
    createTable(database,
                "CREATE TABLE billing_stock_movements (id TEXT PRIMARY KEY, sort_order INTEGER NOT "
                "NULL, date TEXT NOT NULL, product_id TEXT NOT NULL, payload TEXT NOT NULL)");
    createTable(database,
                "CREATE TABLE billing_kot_cancel_logs (id TEXT PRIMARY KEY, sort_order INTEGER NOT "
                "NULL, time TEXT NOT NULL, payload TEXT NOT NULL)");
    createTable(database,
                "CREATE TABLE billing_product_logs (id TEXT PRIMARY KEY, sort_order INTEGER NOT "
                "NULL, time TEXT NOT NULL, product_id TEXT NOT NULL, action TEXT NOT NULL, payload "
                "TEXT NOT NULL)");
    database.execute("CREATE INDEX idx_billing_bills_created_at ON billing_bills(created_at)");
    database.execute("CREATE INDEX idx_billing_purchases_date ON billing_purchases(date)");
    database.execute("CREATE INDEX idx_billing_collections_date ON billing_collections(date)");
    database.execute("CREATE INDEX idx_billing_gtc_date ON billing_gtc_transfers(date)");
    database.execute(
        "CREATE INDEX idx_billing_stock_movements_date ON billing_stock_movements(date)");
    database.execute("CREATE INDEX idx_billing_product_logs_time ON billing_product_logs(time)");
}

void BillingStoreService::_createSalesReturnsTable(SqlExecutor& database) {
    createTable(database,
                "CREATE TABLE IF NOT EXISTS billing_sales_returns (id TEXT PRIMARY KEY, sort_order "
                "INTEGER NOT NULL, date TEXT NOT NULL, original_bill_id TEXT NOT NULL, payload "
                "TEXT NOT NULL)");
    database.execute(
        "CREATE INDEX IF NOT EXISTS idx_billing_sales_returns_date ON billing_sales_returns(date)");
}

void BillingStoreService::_createPurchaseReturnsTable(SqlExecutor& database) {
    createTable(database,
                "CREATE TABLE IF NOT EXISTS billing_purchase_returns (id TEXT PRIMARY KEY, "
                "sort_order INTEGER NOT NULL, date TEXT NOT NULL, original_purchase_id TEXT NOT "
                "NULL, supplier_id TEXT NOT NULL, payload TEXT NOT NULL)");
    database.execute(
        "CREATE INDEX IF NOT EXISTS idx_billing_purchase_returns_date ON "
        "billing_purchase_returns(date)");
}

void BillingStoreService::_createExpensesTable(SqlExecutor& database) {
    createTable(database,
                "CREATE TABLE IF NOT EXISTS billing_expenses (id TEXT PRIMARY KEY, sort_order "
                "INTEGER NOT NULL, date TEXT NOT NULL, category TEXT NOT NULL, payload TEXT NOT "
                "NULL)");
    database.execute(
        "CREATE INDEX IF NOT EXISTS idx_billing_expenses_date ON billing_expenses(date)");
}

void BillingStoreService::_createDayClosesTable(SqlExecutor& database) {
    createTable(database,
                "CREATE TABLE IF NOT EXISTS billing_day_closes (id TEXT PRIMARY KEY, sort_order "
                "INTEGER NOT NULL, business_date TEXT NOT NULL, closed_at TEXT NOT NULL, payload "
                "TEXT NOT NULL)");
    database.execute(
        "CREATE INDEX IF NOT EXISTS idx_billing_day_closes_business_date ON "
        "billing_day_closes(business_date)");
}

void BillingStoreService::_createStaffShiftsTable(SqlExecutor& database) {
    createTable(database,
                "CREATE TABLE IF NOT EXISTS billing_staff_shifts (id TEXT PRIMARY KEY, sort_order "
                "INTEGER NOT NULL, opened_at TEXT NOT NULL, staff_name TEXT NOT NULL, payload "
                "TEXT NOT NULL)");
    database.execute(
        "CREATE INDEX IF NOT EXISTS idx_billing_staff_shifts_opened_at ON "
        "billing_staff_shifts(opened_at)");
}

void BillingStoreService::_createPartyDeletionRequestsTable(SqlExecutor& database) {
    createTable(database,
                "CREATE TABLE IF NOT EXISTS billing_party_deletion_requests (party_id TEXT PRIMARY "
                "KEY, sort_order INTEGER NOT NULL, requested_at TEXT NOT NULL, payload TEXT NOT "
                "NULL)");
    database.execute(
        "CREATE INDEX IF NOT EXISTS idx_billing_party_deletion_requested_at ON "
        "billing_party_deletion_requests(requested_at)");
}

void BillingStoreService::_upgradeSchema(SqlExecutor& database, int oldVersion) {
    if (oldVersion < 2) {
        _createDayClosesTable(database);
    }
    if (oldVersion < 3) {
        _createSalesReturnsTable(database);
    }
    if (oldVersion < 4) {
        _createExpensesTable(database);
    }
    if (oldVersion < 5) {
        _createStaffShiftsTable(database);
    }
    if (oldVersion < 6) {
        _createPurchaseReturnsTable(database);
    }
    if (oldVersion < 7) {
        _createPartyDeletionRequestsTable(database);
    }
}

// ---------------------------------------------------------------- meta and row tests

bool BillingStoreService::_databaseHasBusinessRows(SqlExecutor& executor) {
    for (const char* table : kRecordTables) {
        std::int64_t count = 0;
        executor.forEach(std::string("SELECT COUNT(*) AS count FROM ") + table, {},
                         [&](const SqlRow& row) {
                             if (count == 0 && !row.isNull(0)) {
                                 count = row.integer(0);
                             }
                         });
        if (count > 0) {
            return true;
        }
    }
    return false;
}

std::optional<std::string> BillingStoreService::_readMeta(SqlExecutor& executor,
                                                          const std::string& key) {
    const SqlRows rows = executor.query("billing_meta", {"value"}, "key = ?", {key}, {}, 1);
    if (rows.empty()) {
        return std::nullopt;
    }
    return sqlText(rows.rows.front().front());
}

void BillingStoreService::_writeMeta(SqlExecutor& executor, const std::string& key,
                                     const std::string& value) {
    executor.insert("billing_meta", {{"key", key}, {"value", value}}, SqlConflict::replace);
}

std::int64_t BillingStoreService::_readStoredRevision(SqlExecutor& executor) {
    return parseMetaInt(_readMeta(executor, "snapshotRevision")).value_or(0);
}

std::int64_t BillingStoreService::_storedRevision(SqlExecutor& executor) {
    const std::int64_t version = dataVersion(executor);
    if (_state->knownRevision && _state->knownDataVersion == version) {
        return *_state->knownRevision;
    }
    const std::int64_t revision = _readStoredRevision(executor);
    _state->knownRevision = revision;
    _state->knownDataVersion = version;
    return revision;
}

std::int64_t BillingStoreService::_safeReadNextBillNumber(SqlExecutor& executor) {
    try {
        return parseMetaInt(_readMeta(executor, "nextBillNumber")).value_or(1);
    } catch (const std::exception&) {
        return 1;
    }
}

std::size_t BillingStoreService::_cachedRowCount(const std::string& table) const {
    const auto found = _state->payloadCache.find(table);
    return found == _state->payloadCache.end() ? 0 : found->second.rows.size();
}

// ---------------------------------------------------------------- loading

QCoro::Task<void> BillingStoreService::_moveLegacyStoreOnce(std::shared_ptr<SqlDatabase> database) {
    if (_state->legacyMoveDone) {
        co_return;
    }
    auto moving = _migrateLegacyPreferencesIfNeeded(std::move(database));
    auto guarded = unlessBusy(moving);
    co_await guarded;
    _state->legacyMoveDone = true;
}

BillingStoreSnapshot BillingStoreService::_readSnapshotFromDatabase(SqlExecutor& executor,
                                                                    BillingStoreLoadScope scope) {
    _state->clearPayloadCache();
    BillingStoreSnapshot snapshot;
    snapshot.nextBillNumber = _safeReadNextBillNumber(executor);
    snapshot.persistenceRevision = _storedRevision(executor);
    snapshot.hasFullHistory = scope == BillingStoreLoadScope::full;
    forEachTable(snapshot, [&](const auto& spec, auto& list) {
        if (scope == BillingStoreLoadScope::full || isEssentialTable(spec.table)) {
            list = readRows(executor, spec, _state->payloadCache);
        }
    });
#ifdef __GLIBC__
    // The load's working memory (row tables, payload batches) lies freed
    // between the records now: give those pages back, so the process holds
    // what the store holds.
    malloc_trim(0);
#endif
    return snapshot;
}

QCoro::Task<BillingStoreSnapshot> BillingStoreService::load(BillingStoreLoadScope scope) {
    auto guard = co_await _storeLock().lock();
    const std::filesystem::path path = _databaseFilePath();
    const bool fileExisted = std::filesystem::exists(path);

    std::shared_ptr<SqlDatabase> database;
    try {
        database = co_await _openDatabase();
        co_await _moveLegacyStoreOnce(database);
        auto reading = database->run([this, scope](SqlExecutor& executor) {
            return _readSnapshotFromDatabase(executor, scope);
        });
        co_return co_await reading;
    } catch (const BillingStoreBusyException&) {
        throw;
    } catch (const SqlException& error) {
        throwIfBusy(error);
    } catch (...) {
        // Decided below: the failure itself is not passed on.
    }

    if (database) {
        bool hasBusinessRows = true;
        try {
            auto counting = database->run(
                [](SqlExecutor& executor) { return _databaseHasBusinessRows(executor); });
            hasBusinessRows = co_await counting;
        } catch (const SqlException& error) {
            throwIfBusy(error);
            hasBusinessRows = true;
        } catch (...) {
            hasBusinessRows = true;
        }
        if (hasBusinessRows) {
            throw BillingStoreLoadException(path);
        }
    }
    BillingStoreSnapshot legacy = _loadLegacyPreferencesSnapshot();
    if (legacy.hasBusinessData()) {
        co_return legacy;
    }
    if (fileExisted) {
        throw BillingStoreLoadException(path);
    }
    co_return BillingStoreSnapshot::empty();
}

// ---------------------------------------------------------------- saving

std::string BillingStoreService::newId() {
    return ::lumbrisk::newId();
}

std::string BillingStoreService::_rowId(std::string_view id, std::string_view prefix,
                                        std::size_t position) {
    std::string scratch;
    return std::string(rowKey(id, prefix, position, scratch));
}

std::int64_t BillingStoreService::_writeSnapshot(SqlExecutor& executor,
                                                 const BillingStoreSnapshot& snapshot,
                                                 bool replaceForRestore) {
    try {
        const std::int64_t revision = executor.transaction([&](SqlExecutor& transaction) {
            const std::int64_t stored = _storedRevision(transaction);
            if (!snapshot.hasFullHistory) {
                throw BillingStoreConflictException();
            }
            if (!replaceForRestore && stored != snapshot.persistenceRevision) {
                throw BillingStoreConflictException();
            }
            forEachTable(snapshot, [&](const auto& spec, const auto& list) {
                syncRows(transaction, spec, list, _state->payloadCache);
            });
            _writeMeta(transaction, "nextBillNumber", std::to_string(snapshot.nextBillNumber));
            _writeMeta(transaction, "snapshotRevision", std::to_string(stored + 1));
            return stored + 1;
        });
        // This connection's own commits leave the data version as it was.
        _state->knownRevision = revision;
        return revision;
    } catch (...) {
        _state->clearPayloadCache();
        throw;
    }
}

void BillingStoreService::_insertKotCancelLogs(SqlExecutor& transaction,
                                               const RecordList<BillingKotCancelLog>& logs) {
    const std::string table = kKotCancelLogs.table;
    TableCache& cache = _state->payloadCache[table];
    // The rows no longer match a list the store wrote.
    cache.synced.reset();
    const bool cacheKnowsEveryRow =
        cache.rowCount && *cache.rowCount == static_cast<std::int64_t>(cache.rows.size());
    PendingBatch out{transaction, {}, 0};
    for (std::size_t i = 0; i < logs.size(); ++i) {
        const auto& log = logs[i];
        std::string key = _rowId(log->id, "kot_log", i);
        const std::string payload = writeJson(log->toJson());
        const auto position = static_cast<std::int64_t>(i);
        out.batch.insert(table,
                         {{"id", key},
                          {"sort_order", position},
                          {"time", timeText(log->time)},
                          {"payload", payload}},
                         SqlConflict::replace);
        const bool added =
            cache.rows
                .insert_or_assign(std::move(key),
                                  CachedRowPayload{log, hashPayload(payload), position, 0})
                .second;
        if (cacheKnowsEveryRow && added) {
            *cache.rowCount += 1;
        }
        out.added();
    }
    if (!cacheKnowsEveryRow) {
        cache.rowCount.reset();
    }
    out.flush();
}

QCoro::Task<BillingStoreService::DayClosesAndShifts>
BillingStoreService::loadDayClosesAndStaffShifts() {
    auto guard = co_await _storeLock().lock();
    auto database = co_await _openDatabase();
    auto reading = database->run([](SqlExecutor& executor) {
        // A cache of its own: these records are not the ones the next save
        // compares against.
        PayloadCache scratch;
        DayClosesAndShifts tables;
        tables.dayCloses = readRows(executor, kDayCloses, scratch);
        tables.staffShifts = readRows(executor, kStaffShifts, scratch);
        return tables;
    });
    auto guarded = unlessBusy(reading);
    DayClosesAndShifts tables = co_await guarded;
    co_return tables;
}

std::filesystem::path unreadableDatabaseAsidePath(const std::filesystem::path& path) {
    const DateTimeFields now = Timestamp::now().fields();
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%04d%02d%02d-%02d%02d%02d", now.year, now.month, now.day,
                  now.hour, now.minute, now.second);
    const std::string base = path.string() + ".unreadable-" + std::string(stamp);
    std::filesystem::path aside = base;
    for (int n = 2;
         std::filesystem::exists(aside) || std::filesystem::exists(aside.string() + "-wal"); ++n) {
        aside = base + "-" + std::to_string(n);
    }
    return aside;
}

QCoro::Task<bool> BillingStoreService::_databaseReadable() {
    try {
        auto database = co_await _openDatabase();
        auto probing = database->run([](SqlExecutor& executor) {
            // quick_check reads every page, so a torn or truncated file is
            // found here rather than halfway through the write.
            const SqlRows check = executor.rawQuery("PRAGMA quick_check(1)");
            const bool intact = !check.empty() && !check.rows.front().empty() &&
                                sqlText(check.rows.front().front()) == std::string("ok");
            if (intact) {
                _readStoredRevision(executor);
            }
            return intact;
        });
        auto guarded = unlessBusy(probing);
        const bool readable = co_await guarded;
        co_return readable;
    } catch (const BillingStoreBusyException&) {
        throw;
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<void> BillingStoreService::_setAsideUnreadableDatabase() {
    if (_state->database) {
        co_await _state->database->close();
    }
    _state->database.reset();
    _state->legacyMoveDone = false;
    _state->knownRevision.reset();
    _state->clearPayloadCache();
    const std::filesystem::path path = _databaseFilePath();
    const std::filesystem::path aside = unreadableDatabaseAsidePath(path);
    // The journal files belong to the broken file: they go with it, or SQLite
    // would replay them into the new one.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        const std::filesystem::path from = path.string() + suffix;
        if (std::filesystem::exists(from)) {
            std::filesystem::rename(from, aside.string() + suffix);
        }
    }
}

QCoro::Task<BillingStoreSnapshot> BillingStoreService::save(BillingStoreSnapshot snapshot,
                                                            bool replaceForRestore) {
    auto guard = co_await _storeLock().lock();
    if (replaceForRestore && std::filesystem::exists(_databaseFilePath())) {
        // A restore is the way out of a database that cannot be read: the
        // broken file is kept beside the new one, never overwritten.
        const bool readable = co_await _databaseReadable();
        if (!readable) {
            co_await _setAsideUnreadableDatabase();
        }
    }
    auto database = co_await _openDatabase();
    co_await _moveLegacyStoreOnce(database);
    auto writing = database->run([&](SqlExecutor& executor) {
        return _writeSnapshot(executor, snapshot, replaceForRestore);
    });
    auto guarded = unlessBusy(writing);
    const std::int64_t revision = co_await guarded;
    snapshot.persistenceRevision = revision;
    co_return std::move(snapshot);
}

QCoro::Task<std::int64_t> BillingStoreService::saveDraftsAndKotLogs(
    RecordList<BillingDraft> drafts, std::int64_t persistenceRevision,
    RecordList<BillingKotCancelLog> newKotCancelLogs) {
    auto guard = co_await _storeLock().lock();
    auto database = co_await _openDatabase();
    co_await _moveLegacyStoreOnce(database);
    auto writing = database->run([&](SqlExecutor& executor) {
        try {
            const std::int64_t revision = executor.transaction([&](SqlExecutor& transaction) {
                const std::int64_t stored = _storedRevision(transaction);
                if (stored != persistenceRevision) {
                    throw BillingStoreConflictException();
                }
                syncRows(transaction, kDrafts, drafts, _state->payloadCache);
                if (!newKotCancelLogs.empty()) {
                    _insertKotCancelLogs(transaction, newKotCancelLogs);
                }
                _writeMeta(transaction, "snapshotRevision", std::to_string(stored + 1));
                return stored + 1;
            });
            _state->knownRevision = revision;
            return revision;
        } catch (...) {
            _state->clearPayloadCache();
            throw;
        }
    });
    auto guarded = unlessBusy(writing);
    co_return co_await guarded;
}

}  // namespace lumbrisk
