// The store service's object: the database's location, opening and closing,
// the meta table and the business-rows test. The schema, the loads and the
// saves have files of their own (billing_store_schema.cpp,
// billing_store_loading.cpp, billing_store_saving.cpp), as has the move of
// the settings-held store (billing_store_legacy_move.cpp).
#include "store/persistence/billing_store_service.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>
#include <utility>
#include <vector>

#include "core/log.h"
#include "core/number_text.h"
#include "store/persistence/billing_store_files.h"
#include "store/persistence/billing_store_service_parts.h"

namespace lumbrisk {

using namespace billing_store_parts;

namespace {

std::int64_t dataVersion(SqlExecutor& executor) {
    std::int64_t version = 0;
    executor.forEach("PRAGMA data_version", {},
                     [&](const SqlRow& row) { version = row.integer(0); });
    return version;
}

// Journal pages that ask for a checkpoint (SQLite's own default).
constexpr int kCheckpointAtPages = 1000;

// The record tables in the order the business-rows test walks them.
const char* const kRecordTables[] = {
    "billing_products",        "billing_parties",           "billing_party_deletion_requests",
    "billing_bills",           "billing_sales_returns",     "billing_drafts",
    "billing_purchases",       "billing_purchase_returns",  "billing_collections",
    "billing_expenses",        "billing_supplier_payments", "billing_day_closes",
    "billing_staff_shifts",    "billing_gtc_transfers",     "billing_stock_movements",
    "billing_kot_cancel_logs", "billing_product_logs",
};

std::optional<std::int64_t> parseMetaInt(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    return parseInt(*text);
}

// The tables a file of each schema version holds: those of version 1 (the
// meta table and eleven record tables), then one more with each version up
// to 7, in the order of the upgrade steps.
const char* const kFirstVersionTables[] = {
    "billing_meta",
    "billing_products",
    "billing_parties",
    "billing_bills",
    "billing_drafts",
    "billing_purchases",
    "billing_collections",
    "billing_supplier_payments",
    "billing_gtc_transfers",
    "billing_stock_movements",
    "billing_kot_cancel_logs",
    "billing_product_logs",
};
const char* const kLaterVersionTables[] = {
    "billing_day_closes",   "billing_sales_returns",    "billing_expenses",
    "billing_staff_shifts", "billing_purchase_returns", "billing_party_deletion_requests",
};
static_assert(std::size(kLaterVersionTables) == BillingStoreService::kSchemaVersion - 1);

// The columns our loads and saves use in each table, from the tables' specs.
using TableColumns = std::map<std::string, std::vector<std::string>, std::less<>>;

template <typename R>
std::vector<std::string> columnsOf(const TableSpec<R>& spec) {
    std::vector<std::string> names = {spec.keyColumn, "sort_order", "payload"};
    SqlValues copied;
    spec.columns(R{}, copied);
    for (auto& [name, value] : copied) {
        names.push_back(std::move(name));
    }
    return names;
}

const TableColumns& ourColumns() {
    static const TableColumns columns = [] {
        TableColumns out;
        out.emplace("billing_meta", std::vector<std::string>{"key", "value"});
        BillingStoreSnapshot none;
        forEachTable(none, [&out](const auto& spec, const auto&) {
            out.emplace(spec.table, columnsOf(spec));
        });
        return out;
    }();
    return columns;
}

std::string lowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return out;
}

// Whether `table` has every column of ours (a column a user added is theirs).
bool hasOurColumns(SqlExecutor& executor, const std::string& table,
                   const std::vector<std::string>& columns) {
    std::set<std::string> found;
    executor.forEach("SELECT name FROM pragma_table_info(?)", {table},
                     [&found](const SqlRow& row) { found.insert(lowerAscii(row.textView(0))); });
    return std::all_of(columns.begin(), columns.end(),
                       [&found](const std::string& column) { return found.count(column) != 0; });
}

// Whether the file is one of ours to open: a new one (version 0 with no
// table, index, view or trigger at all), or one at a version we wrote (1 to
// 7) holding every table that version had, each of our tables there with
// the columns we read and write. Tables, views, indexes, triggers and
// columns a user added beside ours (in a database browser, say) are theirs
// and are left alone. Anything else belongs to another program, is damaged
// or is newer than us: it is refused before anything writes to it, so it
// stays byte for byte (the switch to WAL alone rewrites its header).
bool isOurDatabase(SqlExecutor& executor) {
    const std::int64_t version = executor.userVersion();
    if (version < 0 || version > BillingStoreService::kSchemaVersion) {
        return false;
    }
    std::set<std::string, std::less<>> tables;
    bool empty = true;
    executor.forEach("SELECT type, name FROM sqlite_master", {}, [&](const SqlRow& row) {
        empty = false;
        if (row.textView(0) == "table") {
            tables.emplace(row.textView(1));
        }
    });
    if (version == 0) {
        return empty;
    }
    const auto holds = [&tables](const char* table) { return tables.count(table) != 0; };
    if (!std::all_of(std::begin(kFirstVersionTables), std::end(kFirstVersionTables), holds) ||
        !std::all_of(std::begin(kLaterVersionTables),
                     std::begin(kLaterVersionTables) + (version - 1), holds)) {
        return false;
    }
    // Tables a later version adds may already be there (an upgrade step
    // leaves them as they are): any of ours present is checked.
    for (const auto& [table, columns] : ourColumns()) {
        if (tables.count(table) != 0 && !hasOurColumns(executor, table, columns)) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::string toString(BillingStoreLoadScope scope) {
    return scope == BillingStoreLoadScope::essential ? "BillingStoreLoadScope.essential"
                                                     : "BillingStoreLoadScope.full";
}

// ---------------------------------------------------------------- the object

BillingStoreService::BillingStoreService(SettingsStore& settings)
    : _settingsStore(settings), _state(std::make_unique<State>()) {}

// A load or save may still run on a connection's worker, using the state
// (the row cache, the decoding threads): the connections end first, each
// after the statement it runs (a read stops at once), and none of their
// callers resumes afterwards. Then the state goes.
BillingStoreService::~BillingStoreService() {
    _state->connections.stopAll();
}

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

QCoro::Task<std::shared_ptr<SqlDatabase>> BillingStoreService::_openDatabase() {
    if (_state->database && _state->database->isOpen()) {
        // QCoro moves from an lvalue given to co_return: hand back a copy, keep the handle.
        std::shared_ptr<SqlDatabase> kept = _state->database;
        co_return kept;
    }
    // A reader left from a database that closed goes with it.
    co_await _closeReadDatabase();
    _settleDatabaseFiles();
    auto opening = _openDatabaseAt(_databaseFilePath());
    co_return co_await opening;
}

void BillingStoreService::_settleDatabaseFiles() {
    const std::filesystem::path path = _databaseFilePath();
    std::optional<std::filesystem::path> journalWithoutFile;
    try {
        journalWithoutFile = settleDatabaseFiles(path);
    } catch (const std::exception& error) {
        // A restore that cannot be finished: the file in place may lack its
        // journal, and must not be read as if whole.
        logLine(std::string("The billing database files could not be settled: ") + error.what());
        throw BillingStoreLoadException(path, loadFailureCause(path));
    }
    if (journalWithoutFile) {
        // The store it belonged to is gone: never an empty shop in its place
        // without a word.
        std::filesystem::path kept = journalWithoutFile->string() + "-wal";
        if (!std::filesystem::exists(kept)) {
            kept = journalWithoutFile->string() + "-shm";
        }
        throw BillingStoreLoadException(path, BillingStoreLoadException::Cause::unreadable, kept);
    }
}

QCoro::Task<void> BillingStoreService::_closeRefusedDatabase() {
    auto closing = _closeDatabase(true);
    co_await closing;
}

QCoro::Task<void> BillingStoreService::_closeDatabase(bool leavingFiles) {
    // The reader first: the writer, closing last, checkpoints the journal
    // (unless `leavingFiles`).
    co_await _closeReadDatabase();
    if (_state->database) {
        if (leavingFiles) {
            co_await _state->database->closeLeavingFiles();
        } else {
            co_await _state->database->close();
        }
    }
    _state->database.reset();
    _state->legacyMoveDone = false;
    _state->knownRevision.reset();
    _state->clearPayloadCache();
}

QCoro::Task<std::shared_ptr<SqlDatabase>> BillingStoreService::_openDatabaseAt(
    std::filesystem::path path) {
    SqlOpenOptions options;
    options.version = kSchemaVersion;
    options.onConfigure = [path](SqlExecutor& database) {
        // Another program's database at our path, or ours without its
        // tables, is refused like an unreadable store before anything here
        // changes it: our tables are never added beside another's own.
        // SQLite opens a file this user may not write for reading only: every
        // sale would fail at its save. Refused before anything reads it (a
        // read would add journal files beside it), so a load names why.
        if (database.isReadOnly()) {
            throw SqlException(SQLITE_READONLY, "The database file cannot be written.");
        }
        if (!isOurDatabase(database)) {
            throw SqlException(SQLITE_MISMATCH,
                               "The database file is not a billing store of a version we know.");
        }
        // Before the journal files are made: they take the file's mode.
        keepDatabaseOwnerOnly(path);
        database.execute("PRAGMA journal_mode=WAL;");
        database.execute("PRAGMA synchronous=FULL;");
    };
    // A counter's write never waits for the journal's copy into the file:
    // that runs beside it, at SQLite's own mark.
    options.checkpointAsideAtPages = kCheckpointAtPages;
    options.onCreate = [](SqlExecutor& database, int) { _createSchema(database); };
    options.onUpgrade = [](SqlExecutor& database, int oldVersion, int) {
        _upgradeSchema(database, oldVersion);
    };
    options.connections = &_state->connections;
    auto opening = SqlDatabase::open(path, std::move(options));
    auto guarded = unlessBusy(opening);
    auto database = co_await guarded;
    _state->database = database;
    _state->legacyMoveDone = false;
    _state->knownRevision.reset();
    co_return database;
}

QCoro::Task<std::shared_ptr<SqlDatabase>> BillingStoreService::_openReadDatabase() {
    std::shared_ptr<SqlDatabase> writer = co_await _openDatabase();
    if (!_state->readDatabase || !_state->readDatabase->isOpen()) {
        // Opened after the writer, which made the file, brought it to our
        // schema and switched it to WAL.
        auto opening = SqlDatabase::openReader(writer->path(), SqlOpenOptions{}.busyTimeout,
                                               &_state->connections);
        auto guarded = unlessBusy(opening);
        _state->readDatabase = co_await guarded;
    }
    std::shared_ptr<SqlDatabase> kept = _state->readDatabase;
    co_return kept;
}

QCoro::Task<void> BillingStoreService::_closeReadDatabase() {
    std::shared_ptr<SqlDatabase> reader = std::move(_state->readDatabase);
    if (reader) {
        co_await reader->close();
    }
}

QCoro::Task<void> BillingStoreService::close() {
    auto guard = co_await _storeLock().lock();
    auto closing = _closeDatabase(false);
    co_await closing;
    _state->selectedPath.reset();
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
    // An upsert changes the value in place; a REPLACE would delete and insert
    // the row and so rewrite the key index's page on every commit as well.
    executor.execute(
        "INSERT INTO billing_meta (key, value) VALUES (?, ?) "
        "ON CONFLICT(key) DO UPDATE SET value = excluded.value",
        {key, value});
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
    std::int64_t stored = 1;
    try {
        stored = parseMetaInt(_readMeta(executor, "nextBillNumber")).value_or(1);
    } catch (const std::exception&) {
        stored = 1;
    }
    // The stored number may have been changed outside the program (a
    // database browser, a damaged disk): like a backup's, it is kept above
    // every stored bill and at most the last number, and one that does not
    // read goes on after the highest bill. The highest comes from the table
    // itself, as the history may not be loaded yet.
    return BillingStoreSnapshot::boundedNextBillNumber(stored, _highestStoredBillNumber(executor));
}

std::int64_t BillingStoreService::_highestStoredBillNumber(SqlExecutor& executor) {
    // Only numbers count: a text a user typed into the column would sort
    // above every number and hide the highest. With the bill number index
    // this reads a few index pages from its end.
    std::int64_t highest = 0;
    executor.forEach(
        "SELECT MAX(bill_number) FROM billing_bills WHERE typeof(bill_number) IN ('integer', "
        "'real')",
        {}, [&](const SqlRow& row) {
            if (!row.isNull(0)) {
                highest = row.integer(0);
            }
        });
    return highest;
}

std::size_t BillingStoreService::_cachedRowCount(const std::string& table) const {
    const auto found = _state->payloadCache.find(table);
    return found == _state->payloadCache.end() ? 0 : found->second.rows.size();
}

}  // namespace lumbrisk
