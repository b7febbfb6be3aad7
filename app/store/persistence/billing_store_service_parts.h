#pragma once

#include <any>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>

#include <qcoro/qcorotask.h>

#include "async/thread_call.h"
#include "core/text.h"
#include "core/timestamp.h"
#include "store/persistence/billing_store_service.h"
#include "store/persistence/cached_row_map.h"
#include "store/persistence/sql_database.h"

// What the store service's files share: the save cache it keeps of each
// table, each record table's spec (its rows, key, load order and columns),
// the walk over the seventeen tables, the busy rule, and the service's state.
namespace lumbrisk::billing_store_parts {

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
// moves, so the saves' shortcuts leave those lists to the full comparison.
template <typename R>
bool madeKey(const TableSpec<R>& spec, std::string_view key, const std::string& scratch) {
    return !spec.integerKey && key.data() == scratch.data();
}

inline bool plainEnds(std::string_view id) {
    const auto plain = [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u > 0x20 && u < 0x7F;
    };
    return !id.empty() && plain(id.front()) && plain(id.back());
}

// The trimmed id, or the prefix and the position when that is blank. Most ids
// are plain digits: those need neither the Unicode trim nor a copy.
inline std::string_view rowKey(std::string_view id, std::string_view prefix, std::size_t position,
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

inline std::string timeText(const Timestamp& time) {
    return time.toText();
}

// clang-format off
inline const TableSpec<BillingProduct> kProducts{
    "billing_products", "id", "sort_order ASC", true, false,
    [](const BillingProduct& r, std::size_t i, std::string& s) {
        return rowKey(r.id, "product", i, s);
    },
    [](const BillingProduct& r, SqlValues& out) {
        out.emplace_back("name", r.name);
        out.emplace_back("category", r.category);
    }};
inline const TableSpec<BillingParty> kParties{
    "billing_parties", "id", "sort_order ASC", true, false,
    [](const BillingParty& r, std::size_t i, std::string& s) {
        return rowKey(r.id, "party", i, s);
    },
    [](const BillingParty& r, SqlValues& out) {
        out.emplace_back("name", r.name);
        out.emplace_back("phone", r.phone);
        out.emplace_back("type", r.type);
    }};
inline const TableSpec<BillingPartyDeletionRequest> kPartyDeletionRequests{
    "billing_party_deletion_requests", "party_id", "sort_order ASC", true, false,
    [](const BillingPartyDeletionRequest& r, std::size_t, std::string&) {
        return std::string_view(r.partyId);
    },
    [](const BillingPartyDeletionRequest& r, SqlValues& out) {
        out.emplace_back("requested_at", timeText(r.requestedAt));
    }};
inline const TableSpec<BillingBill> kBills{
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
inline const TableSpec<BillingSalesReturn> kSalesReturns{
    "billing_sales_returns", "id", "date DESC", false, false,
    [](const BillingSalesReturn& r, std::size_t i, std::string& s) {
        return rowKey(r.id, "sales_return", i, s);
    },
    [](const BillingSalesReturn& r, SqlValues& out) {
        out.emplace_back("date", timeText(r.date));
        out.emplace_back("original_bill_id", r.originalBillId);
    }};
inline const TableSpec<BillingDraft> kDrafts{
    "billing_drafts", "slot_number", "sort_order ASC", true, true,
    [](const BillingDraft& r, std::size_t, std::string& s) {
        s = std::to_string(r.slotNumber);
        return std::string_view(s);
    },
    [](const BillingDraft& r, SqlValues& out) {
        out.emplace_back("updated_at", timeText(r.updatedAt));
    }};
inline const TableSpec<BillingPurchase> kPurchases{
    "billing_purchases", "id", "date DESC", false, false,
    [](const BillingPurchase& r, std::size_t i, std::string& s) {
        return rowKey(r.id, "purchase", i, s);
    },
    [](const BillingPurchase& r, SqlValues& out) {
        out.emplace_back("date", timeText(r.date));
        out.emplace_back("supplier_id", r.supplierId);
        out.emplace_back("stock_location", r.stockLocation);
    }};
inline const TableSpec<BillingPurchaseReturn> kPurchaseReturns{
    "billing_purchase_returns", "id", "date DESC", false, false,
    [](const BillingPurchaseReturn& r, std::size_t i, std::string& s) {
        return rowKey(r.id, "purchase_return", i, s);
    },
    [](const BillingPurchaseReturn& r, SqlValues& out) {
        out.emplace_back("date", timeText(r.date));
        out.emplace_back("original_purchase_id", r.originalPurchaseId);
        out.emplace_back("supplier_id", r.supplierId);
    }};
inline const TableSpec<BillingCollection> kCollections{
    "billing_collections", "id", "date DESC", false, false,
    [](const BillingCollection& r, std::size_t i, std::string& s) {
        return rowKey(r.id, "collection", i, s);
    },
    [](const BillingCollection& r, SqlValues& out) {
        out.emplace_back("date", timeText(r.date));
        out.emplace_back("borrower_id", r.borrowerId);
    }};
inline const TableSpec<BillingExpense> kExpenses{
    "billing_expenses", "id", "date DESC", false, false,
    [](const BillingExpense& r, std::size_t i, std::string& s) {
        return rowKey(r.id, "expense", i, s);
    },
    [](const BillingExpense& r, SqlValues& out) {
        out.emplace_back("date", timeText(r.date));
        out.emplace_back("category", r.category);
    }};
inline const TableSpec<BillingSupplierPayment> kSupplierPayments{
    "billing_supplier_payments", "id", "date DESC", false, false,
    [](const BillingSupplierPayment& r, std::size_t i, std::string& s) {
        return rowKey(r.id, "supplier_payment", i, s);
    },
    [](const BillingSupplierPayment& r, SqlValues& out) {
        out.emplace_back("date", timeText(r.date));
        out.emplace_back("supplier_id", r.supplierId);
    }};
inline const TableSpec<BillingDayClose> kDayCloses{
    "billing_day_closes", "id", "business_date DESC", false, false,
    [](const BillingDayClose& r, std::size_t i, std::string& s) {
        return rowKey(r.id, "day_close", i, s);
    },
    [](const BillingDayClose& r, SqlValues& out) {
        out.emplace_back("business_date", timeText(r.businessDate));
        out.emplace_back("closed_at", timeText(r.closedAt));
    }};
inline const TableSpec<BillingStaffShift> kStaffShifts{
    "billing_staff_shifts", "id", "opened_at DESC", false, false,
    [](const BillingStaffShift& r, std::size_t i, std::string& s) {
        return rowKey(r.id, "staff_shift", i, s);
    },
    [](const BillingStaffShift& r, SqlValues& out) {
        out.emplace_back("opened_at", timeText(r.openedAt));
        out.emplace_back("staff_name", r.staffName);
    }};
inline const TableSpec<BillingGtcTransfer> kGtcTransfers{
    "billing_gtc_transfers", "id", "date DESC", false, false,
    [](const BillingGtcTransfer& r, std::size_t i, std::string& s) {
        return rowKey(r.id, "gtc", i, s);
    },
    [](const BillingGtcTransfer& r, SqlValues& out) {
        out.emplace_back("date", timeText(r.date));
    }};
inline const TableSpec<BillingStockMovement> kStockMovements{
    "billing_stock_movements", "id", "date DESC", false, false,
    [](const BillingStockMovement& r, std::size_t i, std::string& s) {
        return rowKey(r.id, "movement", i, s);
    },
    [](const BillingStockMovement& r, SqlValues& out) {
        out.emplace_back("date", timeText(r.date));
        out.emplace_back("product_id", r.productId);
    }};
inline const TableSpec<BillingKotCancelLog> kKotCancelLogs{
    "billing_kot_cancel_logs", "id", "time DESC", false, false,
    [](const BillingKotCancelLog& r, std::size_t i, std::string& s) {
        return rowKey(r.id, "kot_log", i, s);
    },
    [](const BillingKotCancelLog& r, SqlValues& out) {
        out.emplace_back("time", timeText(r.time));
    }};
inline const TableSpec<BillingProductLog> kProductLogs{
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

// Why a load that found a file failed: a file, or a folder, this user may
// not write is named (a restore could not write either); anything else is
// unreadable.
BillingStoreLoadException::Cause loadFailureCause(const std::filesystem::path& path);

// A lock that outlasted the busy timeout reads as the database being in use,
// never as a damaged file or a failed write.
inline void throwIfBusy(const SqlException& error) {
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

}  // namespace lumbrisk::billing_store_parts

namespace lumbrisk {

// Touched only by code that holds the store lock (or at start-up, before any
// load), so the database worker may use the cache while the UI thread awaits
// it; the read connection's crew only by that connection's worker.
struct BillingStoreService::State {
    // Every connection this object opened, still opening ones included: the
    // object's end stops them before the rest of this goes.
    SqlConnections connections;
    std::optional<std::filesystem::path> selectedPath;
    std::shared_ptr<SqlDatabase> database;
    // The open database's move flag was found or set: nothing unsets it, so
    // later loads and saves need not read it again.
    bool legacyMoveDone = false;
    billing_store_parts::PayloadCache payloadCache;
    // The loads' decoding threads: started by the first load that needs
    // them and kept, as the database worker is, so each load's records come
    // from the same threads' memory that the records it replaces freed.
    std::unique_ptr<PayloadDecodeCrew> decodeCrew;
    // The stored revision as this object last read or wrote it, valid while
    // the database's data version (which moves only when another connection
    // commits) stays `knownDataVersion`. Dropped with the payload cache.
    std::optional<std::int64_t> knownRevision;
    std::int64_t knownDataVersion = 0;
    // The read connection's decoding threads, used on its worker only.
    std::unique_ptr<PayloadDecodeCrew> readDecodeCrew;
    // The read connection beside `database`, opened with the first full load
    // and closed with `database`. Declared last, so it goes first: its worker
    // ends (with any read, which uses the crew above) before the rest, and
    // the writer, the last connection, checkpoints the journal.
    std::shared_ptr<SqlDatabase> readDatabase;
    // The last full read on the read connection, and the revisions this
    // object wrote that changed the drafts and nothing else: a full read at
    // a revision those alone lead to from `lastFullRead` reads only the
    // drafts again (a scan's line does not make the history stale).
    std::shared_ptr<const BillingStoreSnapshot> lastFullRead;
    std::set<std::int64_t> draftsOnlyRevisions;
    static constexpr std::size_t kDraftsOnlyRevisionsKept = 4096;

    void forgetLastFullRead() {
        // Possibly the last hold on a whole store's records: a pause of
        // its own to free.
        if (lastFullRead) {
            releaseOnWorker(std::move(lastFullRead));
        }
        draftsOnlyRevisions.clear();
    }
    void clearPayloadCache() {
        payloadCache.clear();
        knownRevision.reset();
        forgetLastFullRead();
    }
    // The same before a load: every entry goes, but each table keeps its
    // storage, which the load fills again to about the same size.
    void emptyPayloadCacheForLoad() {
        for (auto& [table, cache] : payloadCache) {
            cache.rows.clear();
            cache.rowCount.reset();
            cache.synced.reset();
        }
        knownRevision.reset();
    }
};

}  // namespace lumbrisk
