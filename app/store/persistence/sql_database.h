#pragma once

#include <QObject>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <coroutine>
#include <cstdint>
#include <deque>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include <qcoro/qcorotask.h>

#include "async/thread_call.h"

struct sqlite3;
struct sqlite3_stmt;

namespace lumbrisk {

class SqlCheckpointer;
class SqlConnections;

// A value bound to or read from SQL: NULL, integer, real or text.
using SqlValue = std::variant<std::monostate, std::int64_t, double, std::string>;
using SqlArgs = std::vector<SqlValue>;
// Column name and value, in column order (inserts and updates).
using SqlValues = std::vector<std::pair<std::string, SqlValue>>;

inline bool sqlIsNull(const SqlValue& value) {
    return std::holds_alternative<std::monostate>(value);
}
// The value as text: integers and reals in their decimal form; NULL gives none.
std::optional<std::string> sqlText(const SqlValue& value);
// An integer column value; text holding a whole number counts too.
std::optional<std::int64_t> sqlInteger(const SqlValue& value);

// A failed SQLite call. `code` is the extended result code.
class SqlException : public std::runtime_error {
public:
    SqlException(int code, const std::string& message) : std::runtime_error(message), _code(code) {}
    int code() const { return _code; }
    int primaryCode() const { return _code & 0xFF; }
    // Another connection held a lock past the busy timeout (SQLITE_BUSY or
    // SQLITE_LOCKED).
    bool isBusy() const { return primaryCode() == 5 || primaryCode() == 6; }

private:
    int _code;
};

// What SQLite does when an insert meets an existing key.
enum class SqlConflict { none, replace };

// A fully read result.
struct SqlRows {
    std::vector<std::string> columns;
    std::vector<std::vector<SqlValue>> rows;

    // Index of a column by name, or -1.
    int columnIndex(std::string_view name) const;
    std::size_t size() const { return rows.size(); }
    bool empty() const { return rows.empty(); }
};

// One row of a running query, valid only inside the callback that gets it.
class SqlRow {
public:
    explicit SqlRow(sqlite3_stmt* statement) : _statement(statement) {}
    int columnCount() const;
    std::string_view columnName(int index) const;
    bool isNull(int index) const;
    SqlValue value(int index) const;
    // The column as value() gives it, with text borrowed (valid until the
    // next row) instead of copied.
    std::variant<std::monostate, std::int64_t, double, std::string_view> valueView(int index) const;
    // The column as text (numbers converted); NULL gives none.
    std::optional<std::string> text(int index) const;
    // Borrowed text, valid until the next row; NULL gives an empty view.
    std::string_view textView(int index) const;
    std::int64_t integer(int index) const;

private:
    sqlite3_stmt* _statement;
};

// Statements collected on any thread and applied together, inside a
// transaction, without collecting their results.
class SqlBatch {
public:
    struct Statement {
        std::string sql;
        SqlArgs args;
    };

    void execute(std::string sql, SqlArgs args = {});
    void insert(std::string_view table, const SqlValues& values,
                SqlConflict conflict = SqlConflict::none);
    // UPDATE table SET ... WHERE `where` (which uses ? for `whereArgs`).
    void update(std::string_view table, const SqlValues& values, std::string_view where,
                SqlArgs whereArgs);
    void remove(std::string_view table, std::string_view where, SqlArgs whereArgs);

    std::size_t size() const { return _statements.size(); }
    bool empty() const { return _statements.empty(); }
    const std::vector<Statement>& statements() const { return _statements; }
    void clear() { _statements.clear(); }

private:
    std::vector<Statement> _statements;
};

// SQL text builders shared by the batch and the executor. Table and column
// names must be plain identifiers written in our code; values always travel
// as bound arguments.
std::string sqlInsertText(std::string_view table, const SqlValues& values, SqlConflict conflict);
std::string sqlUpdateText(std::string_view table, const SqlValues& values, std::string_view where);

// The synchronous face of the connection. It exists only on the database
// worker thread and is handed to the functions that `SqlDatabase::run` and
// `SqlDatabase::transaction` run there; the same object serves as the
// executor of a transaction.
class SqlExecutor {
public:
    SqlExecutor(const SqlExecutor&) = delete;
    SqlExecutor& operator=(const SqlExecutor&) = delete;

    void execute(std::string_view sql, const SqlArgs& args = {});
    SqlRows rawQuery(std::string_view sql, const SqlArgs& args = {});
    // SELECT columns (all when empty) FROM table [WHERE] [ORDER BY] [LIMIT].
    SqlRows query(std::string_view table, const std::vector<std::string>& columns = {},
                  std::string_view where = {}, const SqlArgs& whereArgs = {},
                  std::string_view orderBy = {}, std::int64_t limit = -1);
    // Streams the rows of a query to `onRow` without keeping them.
    void forEach(std::string_view sql, const SqlArgs& args,
                 const std::function<void(const SqlRow&)>& onRow);

    void insert(std::string_view table, const SqlValues& values,
                SqlConflict conflict = SqlConflict::none);
    void update(std::string_view table, const SqlValues& values, std::string_view where,
                const SqlArgs& whereArgs);
    void remove(std::string_view table, std::string_view where, const SqlArgs& whereArgs);
    // Runs every statement of the batch in order; the first failure throws
    // and leaves the rest unrun.
    void apply(const SqlBatch& batch);

    std::int64_t userVersion();
    bool inTransaction() const { return _inTransaction; }

    // Runs `body` between BEGIN IMMEDIATE and COMMIT; any exception rolls the
    // transaction back and passes on.
    template <typename F>
    auto transaction(F&& body) -> std::invoke_result_t<F, SqlExecutor&> {
        return _within("BEGIN IMMEDIATE", std::forward<F>(body));
    }

    // Runs `body` between BEGIN DEFERRED and COMMIT, writing nothing: every
    // statement in it sees the state committed before its first read, and
    // (in WAL mode) writers on other connections commit beside it, unheld.
    // Any exception ends the transaction and passes on.
    template <typename F>
    auto readTransaction(F&& body) -> std::invoke_result_t<F, SqlExecutor&> {
        return _within("BEGIN DEFERRED", std::forward<F>(body));
    }

    // Whether SQLite opened the file for reading only (this user may not
    // write it, or it was opened as a reader).
    bool isReadOnly() const;

private:
    friend class SqlDatabase;
    SqlExecutor() = default;
    ~SqlExecutor();

    // `readOnly`: an existing file, never created nor written.
    void _open(const std::filesystem::path& path, std::chrono::milliseconds busyTimeout,
               bool readOnly = false);
    // From now on this connection's commits leave the WAL journal to a
    // checkpointer of its own (see SqlOpenOptions::checkpointAsideAtPages).
    void _checkpointAside(const std::filesystem::path& path, int pages);
    // Between two tasks of the worker: the journal folded on this connection
    // once it reached its ceiling (see SqlOpenOptions::checkpointAsideAtPages).
    void _afterTask();
    // `checkpoint` false: no checkpoint of the journal on the way out. The
    // checkpointer, if any, stops first: nothing writes into the files once
    // this returns, and a closing writer is the last connection.
    void _close(bool checkpoint = true);
    bool _isOpen() const { return _db != nullptr; }
    sqlite3_stmt* _prepare(std::string_view sql);
    void _bind(sqlite3_stmt* statement, const SqlArgs& args);
    void _run(std::string_view sql, const SqlArgs& args,
              const std::function<void(const SqlRow&)>* onRow);
    [[noreturn]] void _fail(int code, std::string_view context);
    void _begin(const char* statement);
    template <typename F>
    auto _within(const char* begin, F&& body) -> std::invoke_result_t<F, SqlExecutor&> {
        _begin(begin);
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<F, SqlExecutor&>>) {
                body(*this);
                _commit();
            } else {
                auto result = body(*this);
                _commit();
                return result;
            }
        } catch (...) {
            _rollback();
            throw;
        }
    }
    void _commit();
    void _rollback();
    // SQLite's progress callback: ends a statement that reads once reads
    // are refused. A write, already under way, is let finish.
    static int _progress(void* executor);

    sqlite3* _db = nullptr;
    // Set by SqlDatabase::stop from another thread.
    std::atomic<bool> _readsRefused = false;
    std::unordered_map<std::string, sqlite3_stmt*> _statements;
    bool _inTransaction = false;
    std::chrono::milliseconds _busyTimeout{0};
    // Kept, stopped, after a close, for the test hold below.
    std::unique_ptr<SqlCheckpointer> _checkpointer;
};

// How a database is opened: the schema version kept in `PRAGMA user_version`,
// a configure step run on every open, and create and upgrade steps run with
// the setting of the new version in one transaction. A file newer than
// `version` without a downgrade step is refused before the configure step, so
// it is left unchanged.
struct SqlOpenOptions {
    int version = 1;
    // How long a statement waits for a lock held by another connection
    // before it fails with SQLITE_BUSY.
    std::chrono::milliseconds busyTimeout{5000};
    std::function<void(SqlExecutor&)> onConfigure;
    std::function<void(SqlExecutor&, int version)> onCreate;
    std::function<void(SqlExecutor&, int oldVersion, int newVersion)> onUpgrade;
    // Without a downgrade step a newer file fails to open.
    std::function<void(SqlExecutor&, int oldVersion, int newVersion)> onDowngrade;
    // For a file in WAL mode. Above zero, no commit of this connection folds
    // the journal into the database file itself (SQLite's own checkpoint
    // copies and syncs the whole journal inside the commit that takes it past
    // its mark). Instead, a commit that leaves this many pages or more in the
    // journal beyond what the last checkpoint copied asks a checkpoint of a
    // connection and worker thread of their own, set after the configure
    // step: PASSIVE, copying what no reader still needs, never waiting for a
    // writer or reader nor holding one up. At most one runs and one waits;
    // one that leaves frames written while it ran is asked again at once.
    // Should the journal still reach twice the mark (writes back to back),
    // the connection's own worker folds it whole between two of its tasks
    // and empties the file, unless a reader needs part of it; and a journal
    // that started again shrinks back to the mark at its next commit. Zero
    // leaves SQLite's checkpoint on commit.
    int checkpointAsideAtPages = 0;
    // When set, the connection joins these as soon as it is made, before
    // its open runs.
    SqlConnections* connections = nullptr;
};

// One SQLite connection with a worker thread of its own: every statement runs
// there, one at a time in the order asked, and the asking coroutine resumes on
// its own thread through the async kit (it needs a Qt event loop). Failures
// come back as exceptions (SqlException, or whatever the function threw).
// A lambda that captures values with destructors is named before it is
// awaited (the g++ 12 rule in async/async.h).
//
// Its end (stop, or the destructor) comes before that of anything its tasks
// use: once it returns, no task of it runs, and no caller still waiting on
// it ever resumes.
class SqlDatabase {
public:
    // stop().
    ~SqlDatabase();
    SqlDatabase(const SqlDatabase&) = delete;
    SqlDatabase& operator=(const SqlDatabase&) = delete;

    // Opens (creating when missing, parent folders included) and brings the
    // schema to `options.version`. A failure closes the connection again and
    // leaves the file at its old version.
    static QCoro::Task<std::shared_ptr<SqlDatabase>> open(std::filesystem::path path,
                                                          SqlOpenOptions options);
    // A second connection to a file that `open` brought to its schema, for
    // reading only (SQLite refuses its writes; nothing is created or
    // configured). It has a worker of its own, so a long read on it never
    // holds up the statements of the first connection, nor they it; in WAL
    // mode its reads see committed states only and never block a writer.
    static QCoro::Task<std::shared_ptr<SqlDatabase>> openReader(
        std::filesystem::path path, std::chrono::milliseconds busyTimeout,
        SqlConnections* connections = nullptr);

    // The folder for database files named without a folder.
    static std::filesystem::path databasesFolder();
    static void setDatabasesFolder(std::filesystem::path folder);

    const std::filesystem::path& path() const { return _path; }
    bool isOpen() const { return _open; }

    // Runs `fn(SqlExecutor&)` on the worker and gives its result.
    template <typename F>
    QCoro::Task<std::invoke_result_t<F, SqlExecutor&>> run(F fn) {
        return _call(std::move(fn));
    }
    // Runs `fn(SqlExecutor&)` on the worker inside one transaction.
    template <typename F>
    QCoro::Task<std::invoke_result_t<F, SqlExecutor&>> transaction(F fn) {
        auto body = [fn = std::move(fn)](SqlExecutor& executor) mutable {
            return executor.transaction(fn);
        };
        return _call(std::move(body));
    }

    QCoro::Task<void> execute(std::string sql, SqlArgs args = {});
    QCoro::Task<SqlRows> rawQuery(std::string sql, SqlArgs args = {});
    QCoro::Task<SqlRows> query(std::string table, std::vector<std::string> columns = {},
                               std::string where = {}, SqlArgs whereArgs = {},
                               std::string orderBy = {}, std::int64_t limit = -1);
    // Applies the batch in a transaction of its own.
    QCoro::Task<void> applyBatch(SqlBatch batch);
    QCoro::Task<void> close();
    // Closes without the checkpoint SQLite runs as the last connection goes:
    // the file and its "-wal" journal stay byte for byte as they are (a file
    // about to be kept aside, never written into).
    QCoro::Task<void> closeLeavingFiles();
    // Ends the connection at once, from its owner's teardown, on the callers'
    // thread: a statement that reads stops at its next step (a write under
    // way is let finish), so do those of the tasks asked before, the
    // connection closes (checkpointing as close() does) and the worker is
    // joined. Callers still waiting on it, and any that ask later, never
    // resume: their coroutines stay suspended for good. Idempotent.
    void stop();

    // Tests, with checkpointAsideAtPages: while held, a checkpoint asked
    // waits (the journal only grows); let go, it runs.
    void _holdCheckpoints(bool held);
    // Benchmarks' baseline, with checkpointAsideAtPages: one checkpoint per
    // ask and none on the writer (also set `PRAGMA journal_size_limit=-1`).
    void _leaveJournalUnbounded();
    // Tests: returns once no checkpoint runs or waits to run, unless held.
    void _settleCheckpoints();

private:
    explicit SqlDatabase(std::filesystem::path path);
    void _post(std::function<void()> task);
    void _workerLoop();
    // `requireOpen` is false only for the open itself.
    template <typename F>
    auto _call(F fn, bool requireOpen = true) -> QCoro::Task<std::invoke_result_t<F, SqlExecutor&>>;

    std::filesystem::path _path;
    bool _open = false;
    SqlExecutor _executor;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::deque<std::function<void()>> _tasks;
    bool _stopping = false;
    std::thread _worker;
    // Callers resume only while this lives; stop() lets it go.
    std::shared_ptr<const void> _alive = std::make_shared<int>(0);
};

// The connections one owner opened, so that its teardown ends them all
// (SqlDatabase::stop), also those whose open still runs. Owner's thread only.
class SqlConnections {
public:
    void add(const std::shared_ptr<SqlDatabase>& database);
    // Stops every connection of these still alive.
    void stopAll();

private:
    std::vector<std::weak_ptr<SqlDatabase>> _connections;
};

template <typename F>
auto SqlDatabase::_call(F fn, bool requireOpen)
    -> QCoro::Task<std::invoke_result_t<F, SqlExecutor&>> {
    using R = std::invoke_result_t<F, SqlExecutor&>;
    SqlExecutor* executor = &_executor;
    return onExecutor([this](std::function<void()> job) { _post(std::move(job)); },
                      [fn = std::move(fn), executor, requireOpen]() mutable -> R {
                          if (requireOpen && !executor->_isOpen()) {
                              throw SqlException(21, "The database is closed.");
                          }
                          return fn(*executor);
                      },
                      std::weak_ptr<const void>(_alive));
}

}  // namespace lumbrisk
