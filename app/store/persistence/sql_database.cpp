/*
 * Runs SQLite work for coroutines on a worker thread that each SqlDatabase starts for itself. A
 * call becomes a task in a queue; the worker takes tasks in the order they came and runs them
 * against the executor, which holds the connection and its prepared statements. The executor
 * prepares or reuses a statement, binds its arguments, steps through the rows and resets it, and
 * turns failures into SqlException. After a task the worker gives the checkpointer its chance to
 * fold the journal. Opening comes first and settles the file's version before callers get the
 * database; stop lets queued tasks run, closes the connection and joins the thread.
 */
#include "store/persistence/sql_database.h"

#include <sqlite3.h>

#include <atomic>
#include <cctype>
#include <system_error>
#include <type_traits>

#include "platform/folders.h"
#include "store/persistence/sql_checkpointer.h"

namespace lumbrisk {
namespace {

// Statements prepared once are kept for reuse; dynamic SQL beyond this many
// distinct texts empties the cache rather than growing without bound.
constexpr std::size_t kStatementCacheLimit = 128;

// How many virtual machine steps a statement takes between two looks at
// whether its connection stopped: a few microseconds' work.
constexpr int kStepsBetweenProgressChecks = 1000;

// Guards gDatabasesFolder, which may be read on one thread while another sets it.
std::mutex gFolderMutex;
// Empty until setDatabasesFolder is called; until then databasesFolder falls back to a folder
// under the application support path.
std::optional<std::filesystem::path> gDatabasesFolder;

// Table and column names cannot be bound as arguments, so they are pasted into the SQL text, and
// this check keeps anything else out of it. "note_tags" passes; an empty name, "a b" and
// "main.notes" throw. The cast to unsigned char matters because isalnum is undefined for negative
// values.
void checkIdentifier(std::string_view name) {
    bool ok = !name.empty();
    for (const char c : name) {
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) {
            ok = false;
        }
    }
    if (!ok) {
        throw std::invalid_argument("Not a plain SQL identifier: " + std::string(name));
    }
}

// Tells whether the text SQLite left uncompiled holds nothing more to run. "; \n" passes, ";
// SELECT 1" does not, and neither does a trailing comment. A null tail counts as empty.
bool onlySeparators(const char* tail) {
    for (; tail && *tail; ++tail) {
        if (!std::isspace(static_cast<unsigned char>(*tail)) && *tail != ';') {
            return false;
        }
    }
    return true;
}

}  // namespace

// SQL NULL gives no value, which keeps it apart from empty text. Text comes back as it is and
// numbers are formatted, so the integer 42 gives "42".
std::optional<std::string> sqlText(const SqlValue& value) {
    return std::visit(
        [](const auto& v) -> std::optional<std::string> {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                return std::nullopt;
            } else if constexpr (std::is_same_v<T, std::string>) {
                return v;
            } else {
                return std::to_string(v);
            }
        },
        value);
}

// Stricter than SqlRow::integer: NULL and floating point values give no value instead of being
// converted, and text must be a number to its last character.
std::optional<std::int64_t> sqlInteger(const SqlValue& value) {
    if (const auto* i = std::get_if<std::int64_t>(&value)) {
        return *i;
    }
    if (const auto* s = std::get_if<std::string>(&value)) {
        if (s->empty()) {
            return std::nullopt;
        }
        std::size_t used = 0;
        try {
            const long long parsed = std::stoll(*s, &used);
            // stoll stops at the first character it cannot use, so the count tells a whole number
            // from a prefix: "12" uses 2 of 2 and is taken, "12a" uses 2 of 3 and is not. Text out
            // of range throws and also ends as no value.
            if (used == s->size()) {
                return parsed;
            }
        } catch (const std::exception&) {
        }
    }
    return std::nullopt;
}

// Compares case exactly and gives the first match when two columns share a name. The -1 for a
// missing column must be checked before it is used as an index.
int SqlRows::columnIndex(std::string_view name) const {
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (columns[i] == name) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

// ---------------------------------------------------------------- SqlRow

int SqlRow::columnCount() const {
    return sqlite3_column_count(_statement);
}

// The view points into memory of the statement, so copy the name if it must outlive the statement.
std::string_view SqlRow::columnName(int index) const {
    const char* name = sqlite3_column_name(_statement, index);
    return name ? std::string_view(name) : std::string_view();
}

bool SqlRow::isNull(int index) const {
    return sqlite3_column_type(_statement, index) == SQLITE_NULL;
}

// Copies text out of the statement, so the result may be kept after the next step, unlike what
// valueView returns.
SqlValue SqlRow::value(int index) const {
    return std::visit(
        [](auto value) -> SqlValue {
            if constexpr (std::is_same_v<decltype(value), std::string_view>) {
                return std::string(value);
            } else {
                return value;
            }
        },
        valueView(index));
}

// The type is asked before any column is read, since reading a column as another type can convert
// it in place. Blobs have no case of their own and come out through the text branch. A text result
// is borrowed from the statement and ends with the next step or reset.
std::variant<std::monostate, std::int64_t, double, std::string_view> SqlRow::valueView(
    int index) const {
    switch (sqlite3_column_type(_statement, index)) {
        case SQLITE_NULL:
            return std::monostate{};
        case SQLITE_INTEGER:
            return static_cast<std::int64_t>(sqlite3_column_int64(_statement, index));
        case SQLITE_FLOAT:
            return sqlite3_column_double(_statement, index);
        default:
            return textView(index);
    }
}

std::optional<std::string> SqlRow::text(int index) const {
    // NULL has to be caught here, because textView gives an empty view both for NULL and for empty
    // text.
    if (isNull(index)) {
        return std::nullopt;
    }
    return std::string(textView(index));
}

std::string_view SqlRow::textView(int index) const {
    // The text is fetched before its length on purpose: fetching may convert the value to UTF-8,
    // and the byte count must be that of the converted text. Using the count instead of a
    // terminator keeps text with zero bytes inside whole.
    const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(_statement, index));
    if (!data) {
        return {};
    }
    return std::string_view(data,
                            static_cast<std::size_t>(sqlite3_column_bytes(_statement, index)));
}

// SQLite converts whatever is stored, so NULL reads as 0; check isNull first where that difference
// matters.
std::int64_t SqlRow::integer(int index) const {
    return sqlite3_column_int64(_statement, index);
}

// ---------------------------------------------------------------- SQL text

std::string sqlInsertText(std::string_view table, const SqlValues& values, SqlConflict conflict) {
    // Values for id and name on table notes give "INSERT INTO notes (id, name) VALUES (?, ?)". The
    // marks stand in the order of `values`, and valuesThenArgs supplies the arguments in that same
    // order.
    checkIdentifier(table);
    std::string sql = conflict == SqlConflict::replace ? "INSERT OR REPLACE INTO " : "INSERT INTO ";
    sql += table;
    sql += " (";
    std::string marks;
    for (std::size_t i = 0; i < values.size(); ++i) {
        checkIdentifier(values[i].first);
        if (i > 0) {
            sql += ", ";
            marks += ", ";
        }
        sql += values[i].first;
        marks += "?";
    }
    sql += ") VALUES (" + marks + ")";
    return sql;
}

// `where` goes in as written, with marks of its own that come after those of the SET list: "UPDATE
// notes SET name = ? WHERE id = ?" takes the name first, then the id. An empty `where` updates the
// whole table.
std::string sqlUpdateText(std::string_view table, const SqlValues& values, std::string_view where) {
    checkIdentifier(table);
    std::string sql = "UPDATE ";
    sql += table;
    sql += " SET ";
    for (std::size_t i = 0; i < values.size(); ++i) {
        checkIdentifier(values[i].first);
        if (i > 0) {
            sql += ", ";
        }
        sql += values[i].first + " = ?";
    }
    if (!where.empty()) {
        sql += " WHERE ";
        sql += where;
    }
    return sql;
}

namespace {

// An empty `where` leaves the clause out and so deletes all rows of the table.
std::string deleteText(std::string_view table, std::string_view where) {
    checkIdentifier(table);
    std::string sql = "DELETE FROM ";
    sql += table;
    if (!where.empty()) {
        sql += " WHERE ";
        sql += where;
    }
    return sql;
}

// Puts the arguments in the order of the marks: column values first, then those of the WHERE
// clause. Two values and one WHERE argument give three, the last for the clause.
SqlArgs valuesThenArgs(const SqlValues& values, const SqlArgs& more) {
    SqlArgs args;
    args.reserve(values.size() + more.size());
    for (const auto& [name, value] : values) {
        args.push_back(value);
    }
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

}  // namespace

// ---------------------------------------------------------------- SqlBatch

void SqlBatch::execute(std::string sql, SqlArgs args) {
    // Only records the statement; it runs when the batch is handed to SqlExecutor::apply.
    _statements.push_back({std::move(sql), std::move(args)});
}

void SqlBatch::insert(std::string_view table, const SqlValues& values, SqlConflict conflict) {
    // The text is built now, so a bad table or column name throws at the caller adding it, before
    // any statement of the batch has run.
    _statements.push_back({sqlInsertText(table, values, conflict), valuesThenArgs(values, {})});
}

void SqlBatch::update(std::string_view table, const SqlValues& values, std::string_view where,
                      SqlArgs whereArgs) {
    _statements.push_back({sqlUpdateText(table, values, where), valuesThenArgs(values, whereArgs)});
}

void SqlBatch::remove(std::string_view table, std::string_view where, SqlArgs whereArgs) {
    _statements.push_back({deleteText(table, where), std::move(whereArgs)});
}

// ---------------------------------------------------------------- SqlExecutor

SqlExecutor::~SqlExecutor() {
    _close();
}

// Any earlier connection is closed first, so one executor holds one connection at a time.
// SQLITE_OPEN_NOMUTEX turns off SQLite's own locking of the connection, which puts the duty on
// this code to use it from one thread at a time: the worker. A read-only open does not create a
// missing file but fails.
void SqlExecutor::_open(const std::filesystem::path& path, std::chrono::milliseconds busyTimeout,
                        bool readOnly) {
    _close();
    sqlite3* db = nullptr;
    const int flags = readOnly ? SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX
                               : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    const int code = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (code != SQLITE_OK) {
        // SQLite usually hands out a connection even when opening fails. The message is read from
        // it before it is closed, and closing a null one does nothing.
        std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
        sqlite3_close_v2(db);
        throw SqlException(code, message + " (opening " + path.string() + ")");
    }
    sqlite3_extended_result_codes(db, 1);
    // A lock held by another connection is waited out for a while before a
    // statement fails with SQLITE_BUSY.
    sqlite3_busy_timeout(db, static_cast<int>(busyTimeout.count()));
    // Asked every so many steps of a statement: a read of the whole store
    // ends within moments of its connection's stop.
    sqlite3_progress_handler(db, kStepsBetweenProgressChecks, &SqlExecutor::_progress, this);
    // Set only once the open succeeded, so after a failure `_db` stays null and _prepare reports a
    // closed database.
    _db = db;
    _busyTimeout = busyTimeout;
}

// SQLite calls this while a statement runs; a result other than 0 breaks the statement off with an
// error, which _run throws. Once stop has set the flag, reads end this way, but a connection
// inside a write transaction goes on, so queued writes can still finish. Relaxed order is enough
// because the flag guards no other data, and seeing it late costs only some more steps.
int SqlExecutor::_progress(void* executor) {
    auto* self = static_cast<SqlExecutor*>(executor);
    if (!self->_readsRefused.load(std::memory_order_relaxed)) {
        return 0;
    }
    return sqlite3_txn_state(self->_db, nullptr) == SQLITE_TXN_WRITE ? 0 : 1;
}

// False as well when no connection is open.
bool SqlExecutor::isReadOnly() const {
    return _db && sqlite3_db_readonly(_db, "main") == 1;
}

void SqlExecutor::_checkpointAside(const std::filesystem::path& path, int pages) {
    std::int64_t synchronous = 2;
    forEach("PRAGMA synchronous", {}, [&](const SqlRow& row) { synchronous = row.integer(0); });
    // The hook still points at the old checkpointer, so that one is stopped before it is replaced,
    // and no commit runs between its replacement and the new hook.
    if (_checkpointer) {
        _checkpointer->stop();
    }
    std::int64_t pageSize = 4096;
    forEach("PRAGMA page_size", {}, [&](const SqlRow& row) { pageSize = row.integer(0); });
    // A journal that started again from its head shrinks back to the mark
    // at its next commit.
    execute("PRAGMA journal_size_limit=" + std::to_string(pageSize * pages));
    // The hook gets a bare pointer to this object, so it must live as long as the connection can
    // commit. That is why _close stops it but does not destroy it.
    _checkpointer = std::make_unique<SqlCheckpointer>(path, pages, synchronous);
    // Takes the place of SQLite's checkpoint on commit.
    sqlite3_wal_hook(_db, &SqlCheckpointer::onCommit, _checkpointer.get());
}

// Autocommit is off while a transaction is open, and the journal must not be folded then. After a
// task that closed the connection `_db` is null and nothing happens.
void SqlExecutor::_afterTask() {
    if (_checkpointer && _db && sqlite3_get_autocommit(_db)) {
        _checkpointer->foldOnWriterIfDue(_db, _busyTimeout);
    }
}

// Can be called again: a second call finds no statements and no connection. The checkpointer stops
// first, so its own connection is gone before this one closes. Statements are finalized before the
// close, since SQLite keeps a connection alive behind sqlite3_close_v2 while any remain.
void SqlExecutor::_close(bool checkpoint) {
    if (_checkpointer) {
        _checkpointer->stop();
    }
    for (auto& [sql, statement] : _statements) {
        sqlite3_finalize(statement);
    }
    _statements.clear();
    if (_db) {
        // SQLite folds the WAL journal into the file when the last connection closes; this setting
        // keeps it from doing so and leaves both as they are.
        if (!checkpoint) {
            sqlite3_db_config(_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        }
        sqlite3_close_v2(_db);
        _db = nullptr;
    }
    _inTransaction = false;
}

void SqlExecutor::_fail(int code, std::string_view context) {
    std::string message = _db ? sqlite3_errmsg(_db) : sqlite3_errstr(code);
    const int extended = _db ? sqlite3_extended_errcode(_db) : code;
    message += " (code " + std::to_string(extended) + ")";
    if (!context.empty()) {
        message += " while running: ";
        message += context;
    }
    throw SqlException(extended, message);
}

// The cache is keyed by the exact text, so two texts that differ in one space are two entries. It
// owns the statements: callers must not finalize what they get, and the pointer lasts until the
// cache is emptied here or in _close.
sqlite3_stmt* SqlExecutor::_prepare(std::string_view sql) {
    if (!_db) {
        throw SqlException(SQLITE_MISUSE, "The database is closed.");
    }
    const std::string key(sql);
    if (const auto found = _statements.find(key); found != _statements.end()) {
        return found->second;
    }
    // With 128 texts held, the next new one finalizes them all and starts again from an empty
    // cache; a text already held never gets this far.
    if (_statements.size() >= kStatementCacheLimit) {
        for (auto& [text, statement] : _statements) {
            sqlite3_finalize(statement);
        }
        _statements.clear();
    }
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    const int code = sqlite3_prepare_v3(_db, key.c_str(), static_cast<int>(key.size()),
                                        SQLITE_PREPARE_PERSISTENT, &statement, &tail);
    if (code != SQLITE_OK) {
        sqlite3_finalize(statement);
        _fail(code, sql);
    }
    // SQLite reports success with no statement for text that is blank or only a comment.
    if (!statement) {
        throw SqlException(SQLITE_MISUSE, "Empty SQL statement.");
    }
    // SQLite compiles just the first statement of the text. Without this check "DELETE FROM a;
    // DELETE FROM b" would quietly leave b alone.
    if (!onlySeparators(tail)) {
        sqlite3_finalize(statement);
        throw SqlException(SQLITE_MISUSE, "One statement at a time: " + key);
    }
    // Stored only after all the checks, so a text that was refused is checked anew next time.
    _statements.emplace(key, statement);
    return statement;
}

// SQLite treats a mark without an argument as NULL and raises no error, so the count is compared
// first: three marks with two arguments throw.
void SqlExecutor::_bind(sqlite3_stmt* statement, const SqlArgs& args) {
    if (sqlite3_bind_parameter_count(statement) != static_cast<int>(args.size())) {
        throw SqlException(SQLITE_RANGE,
                           "Wrong number of arguments for: " + std::string(sqlite3_sql(statement)));
    }
    for (std::size_t i = 0; i < args.size(); ++i) {
        // SQLite numbers its marks from 1, so args[0] goes to mark 1.
        const int index = static_cast<int>(i) + 1;
        int code = SQLITE_OK;
        const SqlValue& arg = args[i];
        if (std::holds_alternative<std::monostate>(arg)) {
            code = sqlite3_bind_null(statement, index);
        } else if (const auto* integer = std::get_if<std::int64_t>(&arg)) {
            code = sqlite3_bind_int64(statement, index, *integer);
        } else if (const auto* real = std::get_if<double>(&arg)) {
            code = sqlite3_bind_double(statement, index, *real);
        } else {
            const auto& text = std::get<std::string>(arg);
            // The arguments outlive the statement's run, so no copy is needed.
            code = sqlite3_bind_text64(statement, index, text.data(), text.size(), SQLITE_STATIC,
                                       SQLITE_UTF8);
        }
        if (code != SQLITE_OK) {
            _fail(code, sqlite3_sql(statement));
        }
    }
}

// The common path of execute, rawQuery, forEach and userVersion. `onRow` is null when rows are of
// no interest; they are still stepped through until the statement is done.
void SqlExecutor::_run(std::string_view sql, const SqlArgs& args,
                       const std::function<void(const SqlRow&)>* onRow) {
    sqlite3_stmt* statement = _prepare(sql);
    // Runs on every way out, also when binding, a step or the callback throws. Without the reset a
    // cached statement could hold its read lock on the file, and the cleared bindings keep no
    // pointer to argument text the caller is about to free. _fail has read its message by then.
    struct Reset {
        sqlite3_stmt* statement;
        ~Reset() {
            sqlite3_reset(statement);
            sqlite3_clear_bindings(statement);
        }
    } reset{statement};
    _bind(statement, args);
    // Holds no data of its own: each step moves this same object on to the next row.
    const SqlRow row(statement);
    while (true) {
        const int code = sqlite3_step(statement);
        if (code == SQLITE_ROW) {
            if (onRow) {
                (*onRow)(row);
            }
        } else if (code == SQLITE_DONE) {
            return;
        } else {
            _fail(code, sql);
        }
    }
}

void SqlExecutor::execute(std::string_view sql, const SqlArgs& args) {
    _run(sql, args, nullptr);
}

SqlRows SqlExecutor::rawQuery(std::string_view sql, const SqlArgs& args) {
    SqlRows result;
    const std::function<void(const SqlRow&)> collect = [&result](const SqlRow& row) {
        const int count = row.columnCount();
        // Names are taken at the first row, after the first step, when SQLite has already prepared
        // the statement again if the schema had changed. So names and values agree.
        if (result.columns.empty()) {
            for (int i = 0; i < count; ++i) {
                result.columns.emplace_back(row.columnName(i));
            }
        }
        std::vector<SqlValue> values;
        values.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            values.push_back(row.value(i));
        }
        result.rows.push_back(std::move(values));
    };
    _run(sql, args, &collect);
    // No row came, so the names are still unknown. The statement is usually still in the cache and
    // can name its columns without running again; one that returns none, such as an UPDATE, leaves
    // the list empty.
    if (result.columns.empty()) {
        sqlite3_stmt* statement = _prepare(sql);
        for (int i = 0; i < sqlite3_column_count(statement); ++i) {
            result.columns.emplace_back(sqlite3_column_name(statement, i));
        }
    }
    return result;
}

// Only the table and column names are checked; `where` and `orderBy` go into the text as written,
// with values passed through `whereArgs`. No columns means all of them. A negative limit means no
// limit, while 0 returns no rows.
SqlRows SqlExecutor::query(std::string_view table, const std::vector<std::string>& columns,
                           std::string_view where, const SqlArgs& whereArgs,
                           std::string_view orderBy, std::int64_t limit) {
    checkIdentifier(table);
    std::string sql = "SELECT ";
    if (columns.empty()) {
        sql += "*";
    }
    for (std::size_t i = 0; i < columns.size(); ++i) {
        checkIdentifier(columns[i]);
        if (i > 0) {
            sql += ", ";
        }
        sql += columns[i];
    }
    sql += " FROM ";
    sql += table;
    if (!where.empty()) {
        sql += " WHERE ";
        sql += where;
    }
    if (!orderBy.empty()) {
        sql += " ORDER BY ";
        sql += orderBy;
    }
    if (limit >= 0) {
        sql += " LIMIT " + std::to_string(limit);
    }
    return rawQuery(sql, whereArgs);
}

// The row is good only during the callback, and so are text views taken from it; copy what must
// stay.
void SqlExecutor::forEach(std::string_view sql, const SqlArgs& args,
                          const std::function<void(const SqlRow&)>& onRow) {
    _run(sql, args, &onRow);
}

void SqlExecutor::insert(std::string_view table, const SqlValues& values, SqlConflict conflict) {
    execute(sqlInsertText(table, values, conflict), valuesThenArgs(values, {}));
}

void SqlExecutor::update(std::string_view table, const SqlValues& values, std::string_view where,
                         const SqlArgs& whereArgs) {
    execute(sqlUpdateText(table, values, where), valuesThenArgs(values, whereArgs));
}

void SqlExecutor::remove(std::string_view table, std::string_view where, const SqlArgs& whereArgs) {
    execute(deleteText(table, where), whereArgs);
}

// Opens no transaction. A failing statement throws and the rest do not run, but those before it
// stay unless the caller wraps the batch, as applyBatch does.
void SqlExecutor::apply(const SqlBatch& batch) {
    for (const auto& statement : batch.statements()) {
        execute(statement.sql, statement.args);
    }
}

// A newly created file reads as 0, which SqlDatabase::open takes as the sign to create the schema.
std::int64_t SqlExecutor::userVersion() {
    std::int64_t version = 0;
    const std::function<void(const SqlRow&)> read = [&version](const SqlRow& row) {
        version = row.integer(0);
    };
    _run("PRAGMA user_version", {}, &read);
    return version;
}

// SQLite does not nest transactions begun this way, so a second one is refused before it reaches
// the connection. The flag is set after the statement, so a BEGIN that fails leaves it false.
void SqlExecutor::_begin(const char* statement) {
    if (_inTransaction) {
        throw std::logic_error("A transaction is already open on this connection.");
    }
    execute(statement);
    _inTransaction = true;
}

// If COMMIT throws, for instance because the file is busy, the flag stays set until _rollback
// clears it.
void SqlExecutor::_commit() {
    execute("COMMIT");
    _inTransaction = false;
}

void SqlExecutor::_rollback() {
    // Cleared first, so the executor can begin a new transaction whatever SQLite reports. The
    // rollback itself is sent only if SQLite still has a transaction open.
    _inTransaction = false;
    if (_db && !sqlite3_get_autocommit(_db)) {
        // A failed COMMIT may already have rolled back; any error here adds
        // nothing to the one being reported.
        sqlite3_exec(_db, "ROLLBACK", nullptr, nullptr, nullptr);
    }
}

// ---------------------------------------------------------------- SqlDatabase

SqlDatabase::SqlDatabase(std::filesystem::path path) : _path(std::move(path)) {
    // The thread keeps `this`, so the object must stay where it is and be joined before it goes.
    // It has no connection yet; the open step brings one as the first task.
    _worker = std::thread([this] { _workerLoop(); });
}

SqlDatabase::~SqlDatabase() {
    stop();
}

// Blocks until the worker has run what was queued and ended. The flag is set before anything else
// so that a long read under way gives up at its next check instead of holding up the join.
void SqlDatabase::stop() {
    _executor._readsRefused = true;
    {
        std::lock_guard lock(_mutex);
        // Only the first stop queues the close. As `_stopping` is set under the same lock, _post
        // can add nothing behind it, and the close is the last task.
        if (!_stopping) {
            // The close runs on the worker after everything asked before it.
            _tasks.push_back([this] { _executor._close(); });
            _stopping = true;
        }
    }
    _wake.notify_one();
    if (_worker.joinable()) {
        _worker.join();
    }
    _open = false;
    // Every answer the worker posted is still on its way: none resumes now.
    _alive.reset();
}

void SqlDatabase::_post(std::function<void()> task) {
    {
        std::lock_guard lock(_mutex);
        if (_stopping) {
            return;  // never run: its caller never resumes
        }
        _tasks.push_back(std::move(task));
    }
    // Sent after the lock is released, so the woken worker does not at once wait for the mutex.
    _wake.notify_one();
}

// Entries are weak, so the list keeps no database alive. Those already gone are dropped at each
// add, which keeps the list from growing with every open.
void SqlConnections::add(const std::shared_ptr<SqlDatabase>& database) {
    std::erase_if(_connections,
                  [](const std::weak_ptr<SqlDatabase>& each) { return each.expired(); });
    _connections.push_back(database);
}

void SqlConnections::stopAll() {
    for (const auto& each : _connections) {
        // The shared pointer keeps the database alive while it stops. Each stop waits for its
        // worker, so they end one after another and all have ended on return.
        if (const auto database = each.lock()) {
            database->stop();
        }
    }
    _connections.clear();
}

// Tasks run outside the lock, so others can post meanwhile. An exception that left a task would
// end the process, as it would leave the thread's function, so tasks must pass on their own
// errors.
void SqlDatabase::_workerLoop() {
    while (true) {
        std::function<void()> task;
        {
            std::unique_lock lock(_mutex);
            _wake.wait(lock, [this] { return _stopping || !_tasks.empty(); });
            // An empty queue here means stop was called and all is done. Stopping alone does not
            // end the loop: with three tasks left, all three still run first.
            if (_tasks.empty()) {
                return;
            }
            task = std::move(_tasks.front());
            _tasks.pop_front();
        }
        task();
        _executor._afterTask();
    }
}

std::filesystem::path SqlDatabase::databasesFolder() {
    // The lock covers the copy made for the return value, so a set on another thread cannot change
    // the path halfway through it.
    std::lock_guard lock(gFolderMutex);
    if (gDatabasesFolder) {
        return *gDatabasesFolder;
    }
    return Folders::applicationSupport() / "databases";
}

// Affects later calls of databasesFolder; a database that is already open keeps the path it was
// given.
void SqlDatabase::setDatabasesFolder(std::filesystem::path folder) {
    std::lock_guard lock(gFolderMutex);
    gDatabasesFolder = std::move(folder);
}

namespace {

// Shared by the check before the configure step and the one under the write lock. A file at
// version 3 opened for version 2 reads "(3 > 2)".
SqlException newerFileError(int found, int supported) {
    return SqlException(SQLITE_MISMATCH, "The database file is from a newer version (" +
                                             std::to_string(found) + " > " +
                                             std::to_string(supported) + ").");
}

}  // namespace

QCoro::Task<std::shared_ptr<SqlDatabase>> SqlDatabase::open(std::filesystem::path path,
                                                            SqlOpenOptions options) {
    std::shared_ptr<SqlDatabase> database(new SqlDatabase(path));
    // Registered before the open step is queued, so stopAll also reaches a database that is still
    // opening.
    if (options.connections) {
        options.connections->add(database);
    }
    // The step runs on the worker, so it holds its own path and options. The options are moved
    // into it, which is why `connections` had to be read above.
    auto openStep = [path, options = std::move(options)](SqlExecutor& executor) {
        if (path.has_parent_path()) {
            std::filesystem::create_directories(path.parent_path());
        }
        executor._open(path, options.busyTimeout);
        try {
            // The version is checked before the configure step: a file we
            // refuse must leave with every byte as it came (switching it to
            // WAL alone rewrites its header).
            const auto found = static_cast<int>(executor.userVersion());
            if (found > options.version && !options.onDowngrade) {
                throw newerFileError(found, options.version);
            }
            if (options.onConfigure) {
                options.onConfigure(executor);
            }
            // Comes after the configure step, whose synchronous setting it reads, and before the
            // version step, so that step's commit already reaches the hook.
            if (options.checkpointAsideAtPages > 0) {
                executor._checkpointAside(path, options.checkpointAsideAtPages);
            }
            // A file already at the wanted version opens without a write transaction.
            if (found != options.version) {
                executor.transaction([&](SqlExecutor& transaction) {
                    // Read again under the write lock, in case another
                    // connection moved the file on meanwhile.
                    const auto current = static_cast<int>(transaction.userVersion());
                    if (current == options.version) {
                        return;
                    }
                    // For version 5, a file at 0 is created, one at 3 gets a single onUpgrade call
                    // from 3 to 5 that must cover the steps between, and one at 6 goes to
                    // onDowngrade. A file at 0 without onCreate counts as an upgrade from 0. The
                    // new number is written in the same transaction as these changes, so the two
                    // belong together.
                    if (current == 0 && options.onCreate) {
                        options.onCreate(transaction, options.version);
                    } else if (current < options.version) {
                        if (options.onUpgrade) {
                            options.onUpgrade(transaction, current, options.version);
                        }
                    } else if (options.onDowngrade) {
                        options.onDowngrade(transaction, current, options.version);
                    } else {
                        throw newerFileError(current, options.version);
                    }
                    // PRAGMA takes no bound arguments; the version is our own integer.
                    transaction.execute("PRAGMA user_version = " + std::to_string(options.version));
                });
            }
        } catch (...) {
            // A file refused stays as it lies: its journal is not folded in.
            executor._close(false);
            throw;
        }
    };
    auto call = database->_call(std::move(openStep), false);
    co_await call;
    database->_open = true;
    co_return database;
}

// Opens the file as it stands: no folder is made, no version is checked, and no configure step or
// checkpointer is set up. The file must therefore exist already, normally made by
// SqlDatabase::open.
QCoro::Task<std::shared_ptr<SqlDatabase>> SqlDatabase::openReader(
    std::filesystem::path path, std::chrono::milliseconds busyTimeout,
    SqlConnections* connections) {
    std::shared_ptr<SqlDatabase> database(new SqlDatabase(path));
    if (connections) {
        connections->add(database);
    }
    auto openStep = [path, busyTimeout](SqlExecutor& executor) {
        executor._open(path, busyTimeout, true);
    };
    auto call = database->_call(std::move(openStep), false);
    co_await call;
    database->_open = true;
    co_return database;
}

QCoro::Task<void> SqlDatabase::execute(std::string sql, SqlArgs args) {
    // The lambda refers to `sql` and `args` instead of copying them. They are parameters taken by
    // value, so they live in the coroutine's frame while it waits; taking them by reference would
    // lose that.
    auto call = _call([&](SqlExecutor& executor) { executor.execute(sql, args); });
    co_await call;
}

QCoro::Task<SqlRows> SqlDatabase::rawQuery(std::string sql, SqlArgs args) {
    auto call = _call([&](SqlExecutor& executor) { return executor.rawQuery(sql, args); });
    co_return co_await call;
}

QCoro::Task<SqlRows> SqlDatabase::query(std::string table, std::vector<std::string> columns,
                                        std::string where, SqlArgs whereArgs, std::string orderBy,
                                        std::int64_t limit) {
    auto call = _call([&](SqlExecutor& executor) {
        return executor.query(table, columns, where, whereArgs, orderBy, limit);
    });
    co_return co_await call;
}

// The batch is one task and one transaction, so no other task of this database comes between its
// statements.
QCoro::Task<void> SqlDatabase::applyBatch(SqlBatch batch) {
    auto call = _call([&](SqlExecutor& executor) {
        executor.transaction([&](SqlExecutor& transaction) { transaction.apply(batch); });
    });
    co_await call;
}

// Closes the connection but not the worker, which goes on waiting for tasks until stop. Statements
// queued behind the close fail with "The database is closed."
QCoro::Task<void> SqlDatabase::close() {
    auto call = _call([](SqlExecutor& executor) { executor._close(); }, false);
    co_await call;
    _open = false;
}

// Like close, but the journal is not folded into the file, so it stays beside it for the next open
// to read.
QCoro::Task<void> SqlDatabase::closeLeavingFiles() {
    auto call = _call([](SqlExecutor& executor) { executor._close(false); }, false);
    co_await call;
    _open = false;
}

// Reaches the checkpointer directly from the calling thread, not through the queue. Since the open
// step creates it on the worker, call this only after open has completed. Without a checkpointer
// it does nothing.
void SqlDatabase::_holdCheckpoints(bool held) {
    if (_executor._checkpointer) {
        _executor._checkpointer->hold(held);
    }
}

void SqlDatabase::_leaveJournalUnbounded() {
    if (_executor._checkpointer) {
        _executor._checkpointer->leaveUnbounded();
    }
}

// Blocks the calling thread itself until the checkpointer is idle, so it does not belong on a
// thread that must stay responsive.
void SqlDatabase::_settleCheckpoints() {
    if (_executor._checkpointer) {
        _executor._checkpointer->settle();
    }
}

}  // namespace lumbrisk
