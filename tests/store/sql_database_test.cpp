/*
 * Runs SqlDatabase on real files in a temporary folder and checks the outcome from outside,
 * through a separate raw SQLite connection or by comparing file bytes. Its calls return tasks,
 * which runTask turns into plain results and exceptions on the test thread. Most tests open with
 * optionsFor, whose hooks write the steps of an open into a StepLog. The later tests cover bound
 * values, rollback, the single worker thread, and checkpoints made beside the writes, for which
 * writeRows fills the journal.
 */
#include "store/persistence/sql_database.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <chrono>
#include <memory>
#include <set>
#include <thread>
#include <vector>

#include "store_db_test_support.h"

namespace lumbrisk {
namespace {

using testing::fileBytes;
using testing::RawDb;
using testing::runTask;

// The hooks from optionsFor keep a reference to this log, so it has to outlive the options and
// every open that uses them. Tests clear it between opens to see the steps of one open alone.
struct StepLog {
    std::vector<std::string> steps;
};

// No downgrade hook is set, which the tests with newer files depend on. With failCreate the create
// hook throws only after making its table, so there is something to roll back.
SqlOpenOptions optionsFor(int version, StepLog& log, bool failCreate = false) {
    SqlOpenOptions options;
    options.version = version;
    options.onConfigure = [&log](SqlExecutor& db) {
        log.steps.push_back("configure");
        db.execute("PRAGMA journal_mode=WAL;");
    };
    options.onCreate = [&log, failCreate](SqlExecutor& db, int v) {
        log.steps.push_back("create " + std::to_string(v));
        db.execute("CREATE TABLE a (id TEXT PRIMARY KEY, value TEXT)");
        if (failCreate) {
            throw std::runtime_error("create failed");
        }
    };
    options.onUpgrade = [&log](SqlExecutor& db, int from, int to) {
        log.steps.push_back("upgrade " + std::to_string(from) + "->" + std::to_string(to));
        db.execute("CREATE TABLE IF NOT EXISTS b (x INTEGER)");
    };
    return options;
}

// Commits of `count` transactions of 25 rows of 4 kB each, keyed from `first`
// on: sixty of them take the journal well past SQLite's mark of 1000 pages.
void writeRows(SqlDatabase& db, int first, int count) {
    // Sixty transactions write 60 * 25 * 4000 = 6,000,000 bytes of values, against 4,096,000 bytes
    // in 1000 pages of 4096. Keys run from "0/0" to "59/24"; a later call needs a first beyond the
    // earlier range, or the primary key clashes.
    for (int t = first; t < first + count; ++t) {
        runTask(db.transaction([t](SqlExecutor& x) {
            for (int row = 0; row < 25; ++row) {
                x.insert("a", {{"id", std::to_string(t) + "/" + std::to_string(row)},
                               {"value", std::string(4000, static_cast<char>('a' + t % 26))}});
            }
        }));
    }
}

// SQLite names the journal by adding to the whole file name, so this appends to the string and not
// to the path.
std::filesystem::path journalOf(const std::filesystem::path& file) {
    return file.string() + "-wal";
}

class SqlDatabaseTest : public ::testing::Test {
protected:
    // The folders in the default name do not exist yet, so opening it also expects them to be
    // created.
    std::filesystem::path path(const char* name = "nested/folder/test.db") const {
        return std::filesystem::path(_dir.path().toStdString()) / name;
    }
    QTemporaryDir _dir;
};

// The version stored in the file decides the steps: a new file is created, one at the wanted
// version is only configured, and an older one is upgraded. Configure runs each time and comes
// first.
TEST_F(SqlDatabaseTest, VersionedOpenRunsCreateOnceAndUpgradesOlderFiles) {
    StepLog log;
    {
        auto db = runTask(SqlDatabase::open(path(), optionsFor(1, log)));
        EXPECT_TRUE(db->isOpen());
        EXPECT_EQ(log.steps, (std::vector<std::string>{"configure", "create 1"}));
        runTask(db->close());
    }
    log.steps.clear();
    {
        auto db = runTask(SqlDatabase::open(path(), optionsFor(1, log)));
        EXPECT_EQ(log.steps, (std::vector<std::string>{"configure"}));
    }
    log.steps.clear();
    {
        auto db = runTask(SqlDatabase::open(path(), optionsFor(3, log)));
        // The upgrade hook is called once for the whole gap, 1 to 3, and not once for each version
        // between.
        EXPECT_EQ(log.steps, (std::vector<std::string>{"configure", "upgrade 1->3"}));
        EXPECT_EQ(runTask(db->run([](SqlExecutor& x) { return x.userVersion(); })), 3);
    }
    RawDb raw(path());
    // WAL mode is stored in the file, so a connection that never set it sees it too.
    EXPECT_EQ(raw.value("PRAGMA journal_mode"), "wal");
    EXPECT_EQ(raw.value("SELECT COUNT(*) FROM sqlite_master WHERE name IN ('a','b')"), "2");
}

// The table and the version number must be undone together. A file left at version 2 without its
// table would skip the create step on the next open; at version 0 that step runs again.
TEST_F(SqlDatabaseTest, FailedCreateStepLeavesTheFileAtItsOldVersion) {
    StepLog log;
    EXPECT_THROW(runTask(SqlDatabase::open(path(), optionsFor(2, log, true))), std::runtime_error);
    {
        RawDb raw(path());
        EXPECT_EQ(raw.value("PRAGMA user_version"), "0");
        EXPECT_EQ(raw.value("SELECT COUNT(*) FROM sqlite_master"), "0");
    }
    log.steps.clear();
    auto db = runTask(SqlDatabase::open(path(), optionsFor(2, log)));
    EXPECT_EQ(log.steps, (std::vector<std::string>{"configure", "create 2"}));
}

TEST_F(SqlDatabaseTest, NewerFileWithoutDowngradeStepFailsAndKeepsItsVersion) {
    StepLog log;
    { runTask(SqlDatabase::open(path(), optionsFor(5, log))); }
    EXPECT_THROW(runTask(SqlDatabase::open(path(), optionsFor(4, log))), SqlException);
    RawDb raw(path());
    EXPECT_EQ(raw.value("PRAGMA user_version"), "5");
}

TEST_F(SqlDatabaseTest, RefusedNewerFileKeepsEveryByte) {
    // Written by a newer build in the default rollback journal mode: switching
    // it to WAL would rewrite its header.
    const auto file = path("newer.db");
    std::filesystem::create_directories(file.parent_path());
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        sqlite3_exec(db, "CREATE TABLE t (x INTEGER); PRAGMA user_version = 9;", nullptr, nullptr,
                     nullptr);
        sqlite3_close(db);
    }
    const std::string before = testing::fileBytes(file);
    StepLog log;
    // The version must be looked at before the configure hook runs, as that hook is what turns on
    // WAL.
    EXPECT_THROW(runTask(SqlDatabase::open(file, optionsFor(7, log))), SqlException);
    EXPECT_TRUE(log.steps.empty());  // not even the configure step ran
    EXPECT_EQ(testing::fileBytes(file), before);
    EXPECT_FALSE(std::filesystem::exists(file.string() + "-wal"));
}

// A second connection holds a lock: a short one is waited out, one that
// outlasts the busy timeout fails as SQLITE_BUSY.
TEST_F(SqlDatabaseTest, LocksOfAnotherConnectionAreWaitedForUpToTheBusyTimeout) {
    StepLog log;
    { runTask(SqlDatabase::open(path(), optionsFor(1, log))); }
    // Held by pointer so that the thread below can end this connection by destroying it.
    auto other = std::make_unique<RawDb>(path());
    // In WAL mode BEGIN EXCLUSIVE alone still lets other connections read; exclusive locking mode
    // shuts them out as well.
    other->exec("PRAGMA locking_mode=EXCLUSIVE");
    other->exec("BEGIN EXCLUSIVE");
    auto options = optionsFor(1, log);
    // The lock is not released during this open, so a short timeout brings the failure quickly.
    options.busyTimeout = std::chrono::milliseconds(100);
    try {
        runTask(SqlDatabase::open(path(), options));
        FAIL() << "opened a database locked by another connection";
    } catch (const SqlException& e) {
        EXPECT_TRUE(e.isBusy()) << e.what();
    }

    options = optionsFor(1, log);
    options.busyTimeout = std::chrono::milliseconds(10000);
    // The lock goes after about 300 ms, well inside the 10,000 ms timeout. The thread uses other
    // by reference, so it has to be joined before the test returns.
    std::thread release([&other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        other.reset();  // the other program ends
    });
    EXPECT_NO_THROW(runTask(SqlDatabase::open(path(), options)));
    release.join();
}

// SQLite finds out that a file is no database when it first reads it, not when it opens the
// handle, so the error comes from a later step of the open.
TEST_F(SqlDatabaseTest, FileThatIsNotADatabaseFailsToOpenAndStaysUntouched) {
    const auto file = path("garbage.db");
    const std::string bytes(5000, 'x');
    testing::writeBytes(file, bytes);
    StepLog log;
    try {
        runTask(SqlDatabase::open(file, optionsFor(1, log)));
        FAIL() << "opened a file that is not a database";
    } catch (const SqlException& e) {
        EXPECT_EQ(e.primaryCode(), SQLITE_NOTADB) << e.what();
    }
    EXPECT_EQ(testing::fileBytes(file), bytes);
}

TEST_F(SqlDatabaseTest, ValuesTravelAsBoundArgumentsAndComeBackTyped) {
    StepLog log;
    auto db = runTask(SqlDatabase::open(path(), optionsFor(1, log)));
    // Quotes and a semicolon would break or extend the statement if the value were pasted into its
    // text; as a bound argument it comes back unchanged.
    const std::string tricky = "O'Brien\"; DROP TABLE a; --";
    runTask(db->execute("INSERT INTO a (id, value) VALUES (?, ?)", {std::string("1"), tricky}));
    // The entries apply in order: key 3 is inserted as "three" and replaced by "drei", then key 2
    // is updated to "zwei". Removing a key that is not there is no error.
    SqlBatch batch;
    batch.insert("a", {{"id", std::string("2")}, {"value", SqlValue()}});
    batch.insert("a", {{"id", std::string("3")}, {"value", std::string("three")}});
    batch.insert("a", {{"id", std::string("3")}, {"value", std::string("drei")}},
                 SqlConflict::replace);
    batch.update("a", {{"value", std::string("zwei")}}, "id = ?", {std::string("2")});
    batch.remove("a", "id = ?", {std::string("missing")});
    runTask(db->applyBatch(std::move(batch)));

    // The condition matches keys 1, 2 and 3; descending order with a limit of 2 leaves 3 and 2.
    const SqlRows rows =
        runTask(db->query("a", {"id", "value"}, "id <> ?", {std::string("x")}, "id DESC", 2));
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows.columns, (std::vector<std::string>{"id", "value"}));
    EXPECT_EQ(sqlText(rows.rows[0][1]), "drei");
    EXPECT_EQ(sqlText(rows.rows[1][1]), "zwei");
    // The literals give one column each of text, real, integer and null, to check that each comes
    // back as its own type.
    const SqlRows first =
        runTask(db->rawQuery("SELECT value, 2.5, 7, NULL FROM a WHERE id = ?", {std::string("1")}));
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(std::get<std::string>(first.rows[0][0]), tricky);
    EXPECT_EQ(std::get<double>(first.rows[0][1]), 2.5);
    EXPECT_EQ(std::get<std::int64_t>(first.rows[0][2]), 7);
    EXPECT_TRUE(sqlIsNull(first.rows[0][3]));
    // An empty result still names its columns.
    EXPECT_EQ(runTask(db->query("a", {"id"}, "id = ?", {std::string("none")})).columns,
              (std::vector<std::string>{"id"}));
}

TEST_F(SqlDatabaseTest, FailureInsideATransactionRollsBackAndPassesTheErrorOn) {
    StepLog log;
    auto db = runTask(SqlDatabase::open(path(), optionsFor(1, log)));
    // A type of its own shows that the exception thrown inside the transaction reaches the caller
    // as it was, not wrapped in a SqlException.
    struct Custom : std::runtime_error {
        Custom() : std::runtime_error("custom") {}
    };
    EXPECT_THROW(runTask(db->transaction([](SqlExecutor& t) {
                     t.insert("a", {{"id", std::string("1")}, {"value", std::string("v")}});
                     throw Custom();
                 })),
                 Custom);
    SqlBatch batch;
    batch.insert("a", {{"id", std::string("2")}, {"value", std::string("v")}});
    // Breaks the primary key after the first insert has succeeded, so the batch has a row to take
    // back.
    batch.insert("a", {{"id", std::string("2")}, {"value", std::string("duplicate")}});
    try {
        runTask(db->applyBatch(std::move(batch)));
        FAIL() << "duplicate key accepted";
    } catch (const SqlException& e) {
        EXPECT_EQ(e.primaryCode(), SQLITE_CONSTRAINT);
    }
    // Zero rows: neither key 1 from the thrown transaction nor the first key 2 from the batch has
    // stayed.
    EXPECT_EQ(runTask(db->rawQuery("SELECT COUNT(*) FROM a")).rows[0][0],
              SqlValue(std::int64_t(0)));
    // The connection is usable afterwards, outside any transaction.
    EXPECT_FALSE(runTask(db->run([](SqlExecutor& x) { return x.inTransaction(); })));
    // SQLite refuses to begin a transaction inside another, so this would fail if a rollback had
    // been left out.
    runTask(db->transaction([](SqlExecutor& t) {
        t.insert("a", {{"id", std::string("9")}, {"value", std::string("ok")}});
    }));
    EXPECT_EQ(runTask(db->rawQuery("SELECT COUNT(*) FROM a")).rows[0][0],
              SqlValue(std::int64_t(1)));
}

TEST_F(SqlDatabaseTest, BadStatementsFailAsExceptions) {
    StepLog log;
    auto db = runTask(SqlDatabase::open(path(), optionsFor(1, log)));
    EXPECT_THROW(runTask(db->execute("SELEKT 1")), SqlException);
    // SQLite compiles one statement at a time and hands back the rest of the text; the rest must
    // lead to an error, not be dropped unnoticed.
    EXPECT_THROW(runTask(db->execute("SELECT 1; DELETE FROM a")), SqlException);
    // SQLite itself reads a placeholder without a value as NULL, so the missing argument has to be
    // caught by the wrapper.
    EXPECT_THROW(runTask(db->execute("SELECT ?", {})), SqlException);
    SqlBatch batch;
    // A table name cannot be bound as an argument, so it is checked while the batch is being
    // built, before a database is involved.
    EXPECT_THROW(batch.insert("a; DROP TABLE a", {{"id", std::string("1")}}),
                 std::invalid_argument);
    runTask(db->close());
    EXPECT_THROW(runTask(db->execute("SELECT 1")), SqlException);
}

TEST_F(SqlDatabaseTest, AllWorkRunsInOrderOnOneWorkerThread) {
    StepLog log;
    auto db = runTask(SqlDatabase::open(path(), optionsFor(1, log)));
    std::vector<std::thread::id> threads;
    std::vector<int> order;
    // All twenty calls are made before the first is waited for, so they are pending together and
    // their order means something.
    std::vector<QCoro::Task<void>> tasks;
    for (int i = 0; i < 20; ++i) {
        tasks.push_back(db->run([&threads, &order, i](SqlExecutor&) {
            // The vectors have no lock: the jobs run one after another on a single thread, and the
            // test reads the vectors only after waiting for every task.
            threads.push_back(std::this_thread::get_id());
            order.push_back(i);
        }));
    }
    for (auto& task : tasks) {
        runTask(std::move(task));
    }
    std::vector<int> expected(20);
    for (int i = 0; i < 20; ++i) {
        expected[i] = i;
    }
    EXPECT_EQ(order, expected);
    EXPECT_EQ(std::set<std::thread::id>(threads.begin(), threads.end()).size(), 1u);
    EXPECT_NE(threads.front(), std::this_thread::get_id());
}

TEST_F(SqlDatabaseTest, CommitsLeaveTheJournalToACheckpointBesideThem) {
    StepLog log;
    SqlOpenOptions options = optionsFor(1, log);
    options.checkpointAsideAtPages = 1000;
    auto db = runTask(SqlDatabase::open(path(), options));
    // Held before the first write; otherwise a checkpoint could copy pages into the file while the
    // test expects it unchanged.
    db->_holdCheckpoints(true);
    const std::string fileBefore = fileBytes(path());
    writeRows(*db, 0, 60);
    // Every commit went into the journal alone, past the mark.
    EXPECT_TRUE(fileBytes(path()) == fileBefore);
    EXPECT_GT(std::filesystem::file_size(journalOf(path())), 1000u * 4096u);

    db->_holdCheckpoints(false);
    // The hold must be lifted first. The file is compared right after this call, so the checkpoint
    // has to be finished when it returns.
    db->_settleCheckpoints();
    EXPECT_FALSE(fileBytes(path()) == fileBefore);
    runTask(db->close());
    // SQLite folds in and deletes the journal when the last connection closes, so a journal still
    // here would mean that one was left open.
    EXPECT_FALSE(std::filesystem::exists(journalOf(path())));
    RawDb raw(path());
    EXPECT_EQ(raw.value("SELECT COUNT(*) FROM a"), "1500");
}

TEST_F(SqlDatabaseTest, ClosingAfterACheckpointBesideTheWrites) {
    // The checkpoint's connection is open when the writer closes: it goes
    // first, so the writer closes last and checkpoints, or leaves the files
    // byte for byte.
    for (const bool leavingFiles : {false, true}) {
        SCOPED_TRACE(leavingFiles ? "closeLeavingFiles" : "close");
        const std::filesystem::path file = path(leavingFiles ? "leaving.db" : "closing.db");
        StepLog log;
        SqlOpenOptions options = optionsFor(1, log);
        options.checkpointAsideAtPages = 1000;
        auto db = runTask(SqlDatabase::open(file, options));
        // Passes the mark of 1000 pages, so that a checkpoint is due and its connection comes into
        // play before the close.
        writeRows(*db, 0, 60);
        db->_settleCheckpoints();
        // In the journal only, below the mark.
        writeRows(*db, 60, 2);
        // Taken after the checkpoint has settled and the last rows are in; a checkpoint still
        // running could change the bytes between here and the comparison.
        const std::string fileBefore = fileBytes(file);
        const std::string journalBefore = fileBytes(journalOf(file));
        if (leavingFiles) {
            runTask(db->closeLeavingFiles());
            // Destroyed before comparing, so that the destructor too is shown to leave both files
            // alone.
            db.reset();
            EXPECT_TRUE(fileBytes(file) == fileBefore);
            EXPECT_TRUE(fileBytes(journalOf(file)) == journalBefore);
        } else {
            runTask(db->close());
            EXPECT_FALSE(std::filesystem::exists(journalOf(file)));
        }
        // Opened only after the byte comparisons, as closing this connection may itself fold the
        // journal in. The count is 62 * 25 = 1550; after closeLeavingFiles the last 50 rows are
        // read from the journal.
        RawDb raw(file);
        EXPECT_EQ(raw.value("SELECT COUNT(*) FROM a"), "1550");
    }
}

}  // namespace
}  // namespace lumbrisk
