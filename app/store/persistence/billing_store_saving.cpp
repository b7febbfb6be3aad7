// The store service's saves: each table's rows made equal to a list,
// writing only what changed, under the revision rule; the full, drafts-only
// and restore saves built on that.
#include "store/persistence/billing_store_service.h"

#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "core/ids.h"
#include "core/json.h"
#include "core/number_text.h"
#include "store/persistence/billing_store_service_parts.h"
#include "store/persistence/stored_payload.h"

namespace lumbrisk {

using namespace billing_store_parts;

namespace {

// Statements go to SQLite in groups of at most this many.
constexpr int kBatchSize = 250;

struct KeyHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view key) const noexcept {
        return std::hash<std::string_view>{}(key);
    }
};

template <typename R>
SqlValue keyValue(const TableSpec<R>& spec, std::string_view key) {
    if (spec.integerKey) {
        return SqlValue(parseInt(key).value_or(0));
    }
    return SqlValue(std::string(key));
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
    // An update leaves the key out of its SET list: the row keeps its key,
    // and SQLite then leaves the key's index page as it is.
    if (!exists) {
        values.emplace_back(spec.keyColumn, keyArg);
    }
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

}  // namespace

std::string BillingStoreService::newId() {
    return ::lumbrisk::newId();
}

std::string BillingStoreService::_rowId(std::string_view id, std::string_view prefix,
                                        std::size_t position) {
    std::string scratch;
    return std::string(rowKey(id, prefix, position, scratch));
}

std::int64_t BillingStoreService::_writeNextRevision(SqlExecutor& executor,
                                                     std::optional<std::int64_t> expected,
                                                     const std::function<void(SqlExecutor&)>& write,
                                                     bool draftsOnly) {
    try {
        const std::int64_t revision = executor.transaction([&](SqlExecutor& transaction) {
            const std::int64_t stored = _storedRevision(transaction);
            if (expected && stored != *expected) {
                throw BillingStoreConflictException();
            }
            _ensureBillNumberIndex(transaction);
            write(transaction);
            _writeMeta(transaction, "snapshotRevision", std::to_string(stored + 1));
            return stored + 1;
        });
        // This connection's own commits leave the data version as it was.
        _state->knownRevision = revision;
        if (!draftsOnly) {
            _state->forgetLastFullRead();
        } else {
            // Also while a full read runs: it is kept once it ends.
            _state->draftsOnlyRevisions.insert(revision);
            if (_state->draftsOnlyRevisions.size() > State::kDraftsOnlyRevisionsKept) {
                _state->draftsOnlyRevisions.erase(_state->draftsOnlyRevisions.begin());
            }
        }
        return revision;
    } catch (...) {
        _state->clearPayloadCache();
        throw;
    }
}

std::int64_t BillingStoreService::_writeSnapshot(SqlExecutor& executor,
                                                 const BillingStoreSnapshot& snapshot,
                                                 bool replaceForRestore) {
    const std::optional<std::int64_t> expected =
        replaceForRestore ? std::nullopt : std::optional(snapshot.persistenceRevision);
    return _writeNextRevision(executor, expected, [&](SqlExecutor& transaction) {
        if (!snapshot.hasFullHistory) {
            throw BillingStoreConflictException();
        }
        forEachTable(snapshot, [&](const auto& spec, const auto& list) {
            syncRows(transaction, spec, list, _state->payloadCache);
        });
        _writeMeta(transaction, "nextBillNumber", std::to_string(snapshot.nextBillNumber));
    });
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

QCoro::Task<BillingStoreSnapshot> BillingStoreService::_restoreIntoNewFile(
    BillingStoreSnapshot snapshot, std::optional<std::filesystem::path>* keptAside) {
    const std::filesystem::path path = _databaseFilePath();
    const std::filesystem::path written = restoreWritePath(path);
    const auto forget = [this] {
        _state->database.reset();
        _state->legacyMoveDone = false;
        _state->knownRevision.reset();
        _state->clearPayloadCache();
    };
    // Nothing may keep the file open as it moves.
    co_await _closeReadDatabase();
    if (_state->database) {
        // No checkpoint on the way out: the file and its journal are kept
        // as they lie, not written into.
        co_await _state->database->closeLeavingFiles();
    }
    forget();
    std::int64_t revision = 0;
    try {
        removeDatabaseFiles(written);
        auto database = co_await _openDatabaseAt(written);
        co_await _moveLegacyStoreOnce(database);
        auto writing = database->run(
            [&](SqlExecutor& executor) { return _writeSnapshot(executor, snapshot, true); });
        auto guarded = unlessBusy(writing);
        revision = co_await guarded;
        // The last connection's close folds the journal into the file: it
        // goes in place as one file.
        co_await database->close();
        forget();
        if (std::filesystem::exists(written.string() + "-wal")) {
            throw std::runtime_error("The restored database could not be completed.");
        }
        std::optional<std::filesystem::path> kept = replaceDatabaseKeepingAside(path, written);
        if (keptAside) {
            *keptAside = std::move(kept);
        }
    } catch (...) {
        forget();
        std::error_code ignored;
        for (const char* suffix : {"", "-wal", "-shm", "-journal"}) {
            std::filesystem::remove(written.string() + suffix, ignored);
        }
        throw;
    }
    snapshot.persistenceRevision = revision;
    co_return std::move(snapshot);
}

QCoro::Task<BillingStoreSnapshot> BillingStoreService::save(BillingStoreSnapshot snapshot,
                                                            bool replaceForRestore) {
    auto saving = _save(std::move(snapshot), replaceForRestore, false, nullptr);
    co_return co_await saving;
}

QCoro::Task<BillingStoreService::RestoreWrite> BillingStoreService::saveForRestore(
    BillingStoreSnapshot snapshot, bool keepCurrentAside) {
    RestoreWrite write;
    auto saving = _save(std::move(snapshot), true, keepCurrentAside, &write.keptAside);
    write.stored = co_await saving;
    co_return write;
}

QCoro::Task<BillingStoreSnapshot> BillingStoreService::_save(
    BillingStoreSnapshot snapshot, bool replaceForRestore, bool keepCurrentAside,
    std::optional<std::filesystem::path>* keptAside) {
    auto guard = co_await _storeLock().lock();
    if (replaceForRestore) {
        // A restore is the way out of a database that cannot be read: the
        // broken file is kept beside the new one, never overwritten. A
        // restore into no file at all is written whole before it shows too.
        bool newFile = keepCurrentAside || !std::filesystem::exists(_databaseFilePath());
        if (!newFile) {
            const bool readable = co_await _databaseReadable();
            newFile = !readable;
        }
        if (newFile) {
            auto restoring = _restoreIntoNewFile(std::move(snapshot), keptAside);
            co_return co_await restoring;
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
        return _writeNextRevision(
            executor, persistenceRevision,
            [&](SqlExecutor& transaction) {
                syncRows(transaction, kDrafts, drafts, _state->payloadCache);
                if (!newKotCancelLogs.empty()) {
                    _insertKotCancelLogs(transaction, newKotCancelLogs);
                }
            },
            newKotCancelLogs.empty());
    });
    auto guarded = unlessBusy(writing);
    co_return co_await guarded;
}

}  // namespace lumbrisk
