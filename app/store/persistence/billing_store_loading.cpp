// The store service's loads: each table read in its natural order (or
// through an index on its first order column), its payloads decoded on
// helper threads and its records put in load order, and the essential, full
// and closed-day loads built on that.
#include "store/persistence/billing_store_service.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <deque>
#include <memory>
#include <optional>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

#include "async/thread_call.h"
#include "core/json.h"
#include "core/log.h"
#include "platform/write_access.h"
#include "store/persistence/billing_store_files.h"
#include "store/persistence/billing_store_service_parts.h"
#include "store/persistence/stored_payload.h"
#include "store/records/format_exception.h"
#include "store/records/stored_record_reader.h"

namespace lumbrisk {

using namespace billing_store_parts;

namespace {

bool isEssentialTable(const std::string_view table) {
    return table == "billing_products" || table == "billing_parties" ||
           table == "billing_party_deletion_requests" || table == "billing_drafts";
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

    // Order texts are times and names of a few dozen bytes: the pool is
    // sized at its first text for `rows` of them (how many rows the table
    // holds), so it is rarely copied as it grows. Never from the first text's
    // own length: one hostile row would ask for its size times the table's.
    static constexpr std::size_t kPooledTextBytes = 40;

    static OrderValue read(const SqlRow& row, int column, std::string& pool, std::size_t rows) {
        OrderValue out;
        const auto value = row.valueView(column);
        if (const auto* i = std::get_if<std::int64_t>(&value)) {
            out.kind = Kind::number;
            out.bits = static_cast<std::uint64_t>(*i);
        } else if (const auto* d = std::get_if<double>(&value)) {
            out.kind = Kind::number;
            out.isReal = true;
            std::memcpy(&out.bits, d, sizeof out.bits);
        } else if (const auto* t = std::get_if<std::string_view>(&value)) {
            if (pool.empty()) {
                pool.reserve(std::max(rows * kPooledTextBytes, t->size()));
            }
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

// Puts a table's rows in its load order as they are read. Read in natural
// order, every row's order values wait (their texts in one pool) for one
// stable sort at the end, so rows equal in every order column keep the
// order SQLite read them in, their rowid order. Read through an index on the
// first order column, the rows come ordered by that column already: only
// rows sharing its value wait, to be ordered by the other columns and then
// by rowid, so the load holds no order values for the whole table.
class RowOrdering {
public:
    RowOrdering(const LoadOrder& order, bool byIndex, std::size_t expectedRows)
        : _columns(order.columns.size()),
          _descending(order.descending),
          _byIndex(byIndex),
          _pooledRows(byIndex ? 1 : expectedRows) {
        if (byIndex) {
            _sorted.reserve(expectedRows);
        } else {
            _values.reserve(expectedRows * _columns);
        }
    }

    // Adds the next row read: its order columns from `firstColumn` on, and
    // its rowid when read by index.
    void add(const SqlRow& row, int firstColumn, std::int64_t rowid) {
        const std::size_t start = _values.size();
        const std::size_t textStart = _text.size();
        for (std::size_t c = 0; c < _columns; ++c) {
            _values.push_back(
                OrderValue::read(row, firstColumn + static_cast<int>(c), _text, _pooledRows));
        }
        ++_rows;
        if (!_byIndex) {
            return;
        }
        if (start > 0 && OrderValue::compare(_values[0], _values[start], _text) != 0) {
            _closeGroup(_rows - 1);
            // The new row's values and texts begin the next group.
            _values.erase(_values.begin(), _values.begin() + static_cast<std::ptrdiff_t>(start));
            _text.erase(0, textStart);
            for (OrderValue& value : _values) {
                if (value.kind == OrderValue::Kind::text) {
                    value.bits -= textStart;
                }
            }
            _rowids.clear();
        }
        _rowids.push_back(rowid);
    }

    // The rows' indexes in load order; what the ordering held goes.
    std::vector<std::uint32_t> finish() {
        if (_byIndex) {
            _closeGroup(_rows);
        } else {
            _sorted.resize(_rows);
            for (std::size_t i = 0; i < _rows; ++i) {
                _sorted[i] = static_cast<std::uint32_t>(i);
            }
            // A table is mostly read in its load order already: that is
            // checked first, in one pass.
            const auto before = [this](std::uint32_t a, std::uint32_t b) { return _before(a, b); };
            if (!std::is_sorted(_sorted.begin(), _sorted.end(), before)) {
                std::stable_sort(_sorted.begin(), _sorted.end(), before);
            }
        }
        std::vector<OrderValue>().swap(_values);
        std::string().swap(_text);
        return std::move(_sorted);
    }

private:
    bool _before(std::size_t a, std::size_t b) const {
        for (std::size_t c = 0; c < _columns; ++c) {
            const int cmp =
                OrderValue::compare(_values[a * _columns + c], _values[b * _columns + c], _text);
            if (cmp != 0) {
                return _descending ? cmp > 0 : cmp < 0;
            }
        }
        return false;
    }
    // Orders the group of rows that ends before row `end`.
    void _closeGroup(std::size_t end) {
        const std::size_t size = _rowids.size();
        const std::size_t first = end - size;
        std::vector<std::uint32_t> local(size);
        for (std::size_t i = 0; i < size; ++i) {
            local[i] = static_cast<std::uint32_t>(i);
        }
        if (size > 1) {
            std::stable_sort(local.begin(), local.end(), [this](std::uint32_t a, std::uint32_t b) {
                if (_before(a, b) || _before(b, a)) {
                    return _before(a, b);
                }
                return _rowids[a] < _rowids[b];
            });
        }
        for (const std::uint32_t i : local) {
            _sorted.push_back(static_cast<std::uint32_t>(first + i));
        }
    }

    std::size_t _columns;
    bool _descending;
    bool _byIndex;
    // How many rows' texts the pool is sized for at its first text.
    std::size_t _pooledRows;
    std::size_t _rows = 0;
    std::vector<OrderValue> _values;
    std::string _text;
    // Read by index: the rowids of the rows waiting.
    std::vector<std::int64_t> _rowids;
    std::vector<std::uint32_t> _sorted;
};

// The name of an index of `table` that lists the rows by `column` exactly
// as ORDER BY orders them (its first column, plain BINARY collation, no
// WHERE part), when the file has one with a plain name.
std::optional<std::string> orderIndexOf(SqlExecutor& executor, const std::string& table,
                                        const std::string& column) {
    std::vector<std::string> names;
    executor.forEach("SELECT name FROM pragma_index_list(?) WHERE partial = 0", {table},
                     [&](const SqlRow& row) { names.emplace_back(row.textView(0)); });
    for (const std::string& name : names) {
        const bool plain = std::all_of(name.begin(), name.end(), [](char c) {
            return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
        });
        bool matches = false;
        executor.forEach("SELECT name, coll FROM pragma_index_xinfo(?) WHERE seqno = 0", {name},
                         [&](const SqlRow& row) {
                             matches = row.textView(0) == column && row.textView(1) == "BINARY";
                         });
        if (plain && matches) {
            return name;
        }
    }
    return std::nullopt;
}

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

// What a table's load keeps of every row until the rows are in order (its
// order values wait beside it): the decoded record, its fingerprint and
// stored position wait in the row's cache entry, so nothing is held twice at
// the load's peak.
struct SortRow {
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

// Payload text read ahead of decoding, at most about this much at a time, so
// a load never holds a table's payloads whole: enough rows to keep the
// decoding threads busy, little enough to stay out of the load's peak.
constexpr std::size_t kDecodeBatchBytes = 512u << 10;
// How many batches may wait for the decoding threads while the next one is
// read: a little slack for threads a busy machine holds back.
constexpr std::size_t kDecodeBatchesInFlight = 2;

// The texts of a batch: its rows' payloads and keys, one text each.
struct BatchText {
    std::string payloads;
    std::string keys;
};

// What one load keeps from table to table: the batches' texts, made once,
// and the service's decoding threads, started when a table first needs them.
class LoadWork {
public:
    explicit LoadWork(std::unique_ptr<PayloadDecodeCrew>& crew) : _crew(crew) {
        for (BatchText& text : texts) {
            text.payloads.reserve(kDecodeBatchBytes + (32u << 10));
        }
    }
    // Threads enough for a table of `rows` rows. Called between tables,
    // when the crew has no batch left.
    PayloadDecodeCrew& crewFor(std::size_t rows) {
        const std::size_t helpers = payloadDecodeThreads(rows) - 1;
        if (!_crew || _crew->helpers() < helpers) {
            _crew.reset();
            _crew = std::make_unique<PayloadDecodeCrew>(helpers);
        }
        return *_crew;
    }

    std::array<BatchText, kDecodeBatchesInFlight + 1> texts;

private:
    std::unique_ptr<PayloadDecodeCrew>& _crew;
};

// Rows read from the table and not yet decoded, with the index in the
// table's row list of the first; their texts lie in `text`.
template <typename R>
struct PayloadBatch {
    std::vector<LoadedRow<R>> rows;
    BatchText* text = nullptr;
    std::size_t firstRow = 0;
};

// Reads a table in its natural order, or through an index on its first
// order column when it has one (never through ORDER BY alone, where SQLite
// may sort every payload through a temporary B-tree), decodes the payloads
// batch by batch on the load's helper threads while the next batch is read,
// and puts the records in the table's load order in memory.
template <typename R>
RecordList<R> readRows(SqlExecutor& executor, const TableSpec<R>& spec, PayloadCache& caches,
                       LoadWork& work) {
    const std::string table = spec.table;
    const LoadOrder order = LoadOrder::parse(spec.orderBy);
    const std::size_t columns = order.columns.size();
    const std::optional<std::string> index =
        order.columns.empty() ? std::nullopt : orderIndexOf(executor, table, order.columns[0]);
    std::string sql = std::string("SELECT ") + spec.keyColumn + ", sort_order, payload";
    for (const std::string& column : order.columns) {
        sql += ", " + column;
    }
    sql += index ? ", rowid FROM " + table + " INDEXED BY " + *index + " ORDER BY " +
                       order.columns[0] + (order.descending ? " DESC" : " ASC")
                 : " FROM " + table;

    TableCache& cache = caches[table];
    std::int64_t rowCount = 0;
    std::vector<SortRow> rows;
    executor.forEach("SELECT COUNT(*) FROM " + table, {}, [&](const SqlRow& row) {
        rows.reserve(static_cast<std::size_t>(std::max<std::int64_t>(0, row.integer(0))));
    });
    const std::size_t expectedRows = rows.capacity();
    cache.rows.reserve(cache.rows.size() + expectedRows);
    RowOrdering ordering(order, index.has_value(), expectedRows);
    // Rows whose key an earlier row already had (no table allows that, but
    // a file may), with their cache entry, and the entries those earlier rows
    // had put in the cache.
    std::vector<std::pair<std::uint32_t, CachedRowPayload>> repeated;
    std::unordered_map<std::uint32_t, CachedRowPayload> shadowed;
    // The keys of rows that do not decode, for the error.
    std::unordered_map<std::uint32_t, std::string> malformedKeys;
    // One batch fills while the others decode.
    std::array<PayloadBatch<R>, kDecodeBatchesInFlight + 1> batches;
    for (std::size_t i = 0; i < batches.size(); ++i) {
        batches[i].text = &work.texts[i];
    }
    std::size_t filling = 0;
    // Batches handed to the crew, oldest first, with their indexes.
    std::deque<std::pair<std::size_t, std::shared_ptr<PayloadDecodeCrew::Batch>>> decoding;
    PayloadDecodeCrew& crew = work.crewFor(expectedRows);
    // The crew outlives this table: however the read ends, no batch of it
    // may still be decoding into the rows and texts of this call.
    struct Drain {
        PayloadDecodeCrew& crew;
        std::deque<std::pair<std::size_t, std::shared_ptr<PayloadDecodeCrew::Batch>>>& decoding;
        std::array<PayloadBatch<R>, kDecodeBatchesInFlight + 1>& batches;
        ~Drain() {
            for (const auto& [index, handle] : decoding) {
                try {
                    crew.wait(handle);
                } catch (...) {
                    // The read already failed; its own error goes on.
                }
            }
            for (PayloadBatch<R>& batch : batches) {
                batch.text->payloads.clear();
                batch.text->keys.clear();
            }
        }
    } drain{crew, decoding, batches};
    // Puts a decoded batch's records in the cache, in read order.
    const auto place = [&](PayloadBatch<R>& batch) {
        const std::string_view keys = batch.text->keys;
        const auto keyOf = [keys](const LoadedRow<R>& loaded) {
            return keys.substr(loaded.keyStart, loaded.keyLength);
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
        batch.text->payloads.clear();
        batch.text->keys.clear();
    };
    // Waits for the oldest batch in decoding and places it.
    const auto placeOldest = [&] {
        const auto [index, handle] = decoding.front();
        crew.wait(handle);
        decoding.pop_front();
        place(batches[index]);
    };
    // Hands the filled batch to the crew and takes a free one to fill.
    const auto handOver = [&] {
        PayloadBatch<R>& batch = batches[filling];
        if (batch.rows.empty()) {
            return;
        }
        decoding.emplace_back(
            filling, crew.submit(batch.rows.size(), [&batch](std::size_t i, JsonTape& tape) {
                decodeRow(batch.rows[i], batch.text->payloads, tape);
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
        BatchText& text = *batch.text;
        if (batch.rows.empty()) {
            batch.firstRow = rows.size();
        }
        LoadedRow<R> loaded;
        const std::string_view key = row.textView(0);
        loaded.keyStart = static_cast<std::uint32_t>(text.keys.size());
        loaded.keyLength = static_cast<std::uint32_t>(key.size());
        text.keys.append(key);
        loaded.sortOrder = row.integer(1);
        ordering.add(row, 3, index ? row.integer(static_cast<int>(3 + columns)) : 0);
        const std::string_view payload = row.textView(2);
        loaded.payloadStart = static_cast<std::uint32_t>(text.payloads.size());
        loaded.payloadLength = static_cast<std::uint32_t>(payload.size());
        text.payloads.append(payload);
        rows.emplace_back();
        batch.rows.push_back(std::move(loaded));
        if (text.payloads.size() >= kDecodeBatchBytes) {
            handOver();
        }
    });
    handOver();
    while (!decoding.empty()) {
        placeOldest();
    }

    const std::vector<std::uint32_t> sorted = ordering.finish();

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

// glibc gives free memory at the top of a heap back to the system once it
// passes a few MB, so every load faulted in again, page by page, the memory
// that the store it replaces had just freed. A store of 100k products and
// 100k bills holds about 300 MB: the process keeps that much free for the
// next load instead. Set once, before the first load.
void keepFreedMemoryForReloads() {
#ifdef __GLIBC__
    static const bool kept = mallopt(M_TRIM_THRESHOLD, 320 << 20) == 1;
    (void)kept;
#endif
}

}  // namespace

// A file this user may not write (or in a folder it may not write, where the
// journal files go) fails to open however whole it is.
BillingStoreLoadException::Cause billing_store_parts::loadFailureCause(
    const std::filesystem::path& path) {
    switch (writeBlockFor(path)) {
        case WriteBlock::folder:
            return BillingStoreLoadException::Cause::folderNotWritable;
        case WriteBlock::file:
            return BillingStoreLoadException::Cause::fileNotWritable;
        case WriteBlock::none:
            break;
    }
    return BillingStoreLoadException::Cause::unreadable;
}

namespace {

// The tables of `scope` read into `snapshot`, and what was read into `cache`.
void readTables(SqlExecutor& executor, BillingStoreLoadScope scope, BillingStoreSnapshot& snapshot,
                PayloadCache& cache, std::unique_ptr<PayloadDecodeCrew>& crew) {
    snapshot.hasFullHistory = scope == BillingStoreLoadScope::full;
    keepFreedMemoryForReloads();
    LoadWork work(crew);
    forEachTable(snapshot, [&](const auto& spec, auto& list) {
        if (scope == BillingStoreLoadScope::full || isEssentialTable(spec.table)) {
            list = readRows(executor, spec, cache, work);
        }
    });
}

// A full load read on the read connection: the snapshot, and the cache of
// what it read, which becomes the writer's when nothing was written since.
struct ReadBesideWrites {
    BillingStoreSnapshot snapshot;
    PayloadCache cache;
    // The last full read, taken out of the store's keeping: let go before
    // a read of the whole store, so two whole copies are never held.
    std::shared_ptr<const BillingStoreSnapshot> earlier;
    // Only the drafts were read; the rest came from the last full read.
    bool draftsOnly = false;
};

// Whether the store at `revision` is `earlier` with only drafts writes
// between (each one a revision of `draftsOnly`).
bool onlyDraftsSince(const BillingStoreSnapshot& earlier, std::int64_t revision,
                     const std::set<std::int64_t>& draftsOnly) {
    if (revision < earlier.persistenceRevision) {
        return false;
    }
    for (std::int64_t each = earlier.persistenceRevision + 1; each <= revision; ++each) {
        if (!draftsOnly.contains(each)) {
            return false;
        }
    }
    return true;
}

}  // namespace

BillingStoreSnapshot BillingStoreService::_readSnapshotFromDatabase(SqlExecutor& executor,
                                                                    BillingStoreLoadScope scope) {
    _state->emptyPayloadCacheForLoad();
    BillingStoreSnapshot snapshot;
    snapshot.nextBillNumber = _safeReadNextBillNumber(executor);
    snapshot.persistenceRevision = _storedRevision(executor);
    readTables(executor, scope, snapshot, _state->payloadCache, _state->decodeCrew);
    return snapshot;
}

QCoro::Task<BillingStoreSnapshot> BillingStoreService::_loadBesideWrites() {
    std::shared_ptr<SqlDatabase> writer;
    std::shared_ptr<SqlDatabase> reader;
    auto read = std::make_shared<ReadBesideWrites>();
    std::set<std::int64_t> draftsOnly;
    {
        auto guard = co_await _storeLock().lock();
        writer = co_await _openDatabase();
        co_await _moveLegacyStoreOnce(writer);
        auto opening = _openReadDatabase();
        reader = co_await opening;
        read->earlier = std::move(_state->lastFullRead);
        if (read->earlier) {
            draftsOnly = _state->draftsOnlyRevisions;
        }
    }
    auto reading = reader->run([this, read, draftsOnly](SqlExecutor& executor) {
        executor.readTransaction([&](SqlExecutor& transaction) {
            const std::int64_t nextBillNumber = _safeReadNextBillNumber(transaction);
            const std::int64_t revision = _readStoredRevision(transaction);
            if (read->earlier && onlyDraftsSince(*read->earlier, revision, draftsOnly)) {
                read->snapshot = *read->earlier;
                LoadWork work(_state->readDecodeCrew);
                read->snapshot.drafts = readRows(transaction, kDrafts, read->cache, work);
                read->draftsOnly = true;
            } else {
                read->earlier.reset();
                readTables(transaction, BillingStoreLoadScope::full, read->snapshot, read->cache,
                           _state->readDecodeCrew);
            }
            read->snapshot.nextBillNumber = nextBillNumber;
            read->snapshot.persistenceRevision = revision;
        });
    });
    auto guarded = unlessBusy(reading);
    co_await guarded;
    {
        // For a moment under the lock, after the writes that came first: the
        // next full save compares against what this read, as long as the
        // store is still at the state it read.
        auto guard = co_await _storeLock().lock();
        if (_state->database == writer && writer->isOpen()) {
            // A read of the drafts alone leaves the writer's cache as it is.
            if (!read->draftsOnly) {
                auto installing = writer->run([this, read](SqlExecutor& executor) {
                    if (_storedRevision(executor) == read->snapshot.persistenceRevision) {
                        std::swap(_state->payloadCache, read->cache);
                    }
                });
                auto installed = unlessBusy(installing);
                co_await installed;
            }
            auto kept = std::make_shared<const BillingStoreSnapshot>(read->snapshot);
            if (auto older = std::exchange(_state->lastFullRead, std::move(kept))) {
                releaseOnWorker(std::move(older));
            }
            auto& revisions = _state->draftsOnlyRevisions;
            revisions.erase(revisions.begin(),
                            revisions.upper_bound(read->snapshot.persistenceRevision));
        }
    }
    BillingStoreSnapshot snapshot = std::move(read->snapshot);
    // The cache left over holds an entry per row: it goes on a worker.
    releaseOnWorker(std::move(read));
    co_return snapshot;
}

QCoro::Task<BillingStoreSnapshot> BillingStoreService::load(BillingStoreLoadScope scope) {
    if (scope == BillingStoreLoadScope::full) {
        std::optional<BillingStoreSnapshot> read;
        try {
            auto reading = _loadBesideWrites();
            read = co_await reading;
        } catch (const BillingStoreBusyException&) {
            throw;
        } catch (const BillingStoreLoadException&) {
            // A journal kept aside: no new store in its place.
            throw;
        } catch (...) {
            // The load under the lock below reads again and decides what the
            // failure means (a damaged file, the settings-held store).
        }
        if (read) {
            co_return std::move(*read);
        }
    }
    auto guard = co_await _storeLock().lock();
    const std::filesystem::path path = _databaseFilePath();
    if (!_state->database) {
        co_await _closeReadDatabase();
        _settleDatabaseFiles();
    }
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
    } catch (const BillingStoreLoadException&) {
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
            co_await _closeRefusedDatabase();
            throw BillingStoreLoadException(path, loadFailureCause(path));
        }
    }
    BillingStoreSnapshot legacy = _loadLegacyPreferencesSnapshot();
    if (legacy.hasBusinessData()) {
        co_return legacy;
    }
    if (fileExisted) {
        co_await _closeRefusedDatabase();
        throw BillingStoreLoadException(path, loadFailureCause(path));
    }
    // A folder where no store can be made (one this user may not write, or
    // one that cannot be created at all) is named, not opened as a shop
    // whose every sale would fail at its save.
    std::error_code ec;
    const bool folderMade = std::filesystem::is_directory(path.parent_path(), ec);
    if ((!database && !folderMade) || (folderMade && writeBlockFor(path) == WriteBlock::folder)) {
        throw BillingStoreLoadException(path, BillingStoreLoadException::Cause::folderNotWritable);
    }
    co_return BillingStoreSnapshot::empty();
}

QCoro::Task<BillingStoreService::DayClosesAndShifts>
BillingStoreService::loadDayClosesAndStaffShifts() {
    auto guard = co_await _storeLock().lock();
    auto database = co_await _openDatabase();
    auto reading = database->run([this](SqlExecutor& executor) {
        // A cache of its own: these records are not the ones the next save
        // compares against.
        PayloadCache scratch;
        LoadWork work(_state->decodeCrew);
        DayClosesAndShifts tables;
        tables.dayCloses = readRows(executor, kDayCloses, scratch, work);
        tables.staffShifts = readRows(executor, kStaffShifts, scratch, work);
        return tables;
    });
    auto guarded = unlessBusy(reading);
    DayClosesAndShifts tables = co_await guarded;
    co_return tables;
}

}  // namespace lumbrisk
