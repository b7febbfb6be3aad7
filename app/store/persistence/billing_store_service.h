#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <qcoro/qcorotask.h>

#include "async/async_lock.h"
#include "store/persistence/sql_database.h"
#include "store/persistence/stored_payload.h"
#include "store/records/billing_store_snapshot.h"

namespace lumbrisk {

class SettingsStore;

// How much of the store a load reads.
enum class BillingStoreLoadScope {
    // Products, parties, party deletion requests, drafts, the next bill
    // number and the revision; every history list stays empty.
    essential,
    // Every table.
    full,
};

// "BillingStoreLoadScope.essential" / "BillingStoreLoadScope.full".
std::string toString(BillingStoreLoadScope scope);

// A write that would overwrite a newer stored state, or a full write from a
// snapshot without its history. Nothing of the write was stored.
class BillingStoreConflictException : public std::exception {
public:
    static constexpr const char* kText =
        "Store changed while saving. Reopen this screen and try again. Nothing from this action "
        "was saved.";
    const char* what() const noexcept override { return kText; }
};

// An existing database with business data that cannot be read safely, or
// that this user cannot write (the file may be whole: a restore is no help).
class BillingStoreLoadException : public std::exception {
public:
    static constexpr const char* kMessage =
        "Billing database could not be read safely. Restore from the latest backup before "
        "continuing.";
    static constexpr const char* kFolderNotWritableMessage =
        "Billing database folder cannot be written: this user may not change it, or the disk is "
        "read-only. The database file was not changed. Allow writing to the folder, then press "
        "Retry load.";
    static constexpr const char* kFileNotWritableMessage =
        "Billing database file cannot be written: this user may not change it, or the disk is "
        "read-only. The file was not changed. Allow writing to it, then press Retry load.";

    enum class Cause { unreadable, folderNotWritable, fileNotWritable };

    // `keptAside`: a file of the store the load kept aside (a journal found
    // without its database), for the owner to be shown.
    explicit BillingStoreLoadException(std::filesystem::path path, Cause cause = Cause::unreadable,
                                       std::optional<std::filesystem::path> keptAside = {})
        : _path(std::move(path)),
          _cause(cause),
          _keptAside(std::move(keptAside)),
          _text(std::string("BillingStoreLoadException: ") + message()) {}

    // The text for the owner: kMessage, or the write problem it names.
    std::string message() const {
        switch (_cause) {
            case Cause::folderNotWritable:
                return kFolderNotWritableMessage;
            case Cause::fileNotWritable:
                return kFileNotWritableMessage;
            case Cause::unreadable:
                break;
        }
        return kMessage;
    }
    Cause cause() const { return _cause; }
    const std::filesystem::path& path() const { return _path; }
    const std::optional<std::filesystem::path>& keptAside() const { return _keptAside; }
    // "BillingStoreLoadException: " and the message.
    const char* what() const noexcept override { return _text.c_str(); }

private:
    std::filesystem::path _path;
    Cause _cause;
    std::optional<std::filesystem::path> _keptAside;
    std::string _text;
};

// Another program held a lock on the database for longer than the busy
// timeout. Nothing was read or written; the same action may simply be tried
// again once the other program lets go.
class BillingStoreBusyException : public std::exception {
public:
    static constexpr const char* kText =
        "Billing database is in use by another program. Close it and try again. Nothing from "
        "this action was saved.";
    const char* what() const noexcept override { return kText; }
};

// The record object last read from or written to a row, with the
// fingerprint of the payload text stored for it (the text itself stays in
// the database). Holding the record keeps its address from being reused by
// another record, so identity stays a safe test of "unchanged".
struct CachedRowPayload {
    std::shared_ptr<const void> record;
    PayloadHash hash;
    std::int64_t sortOrder = 0;  // the row's stored position
    std::uint64_t mark = 0;      // the last save that found the record in its list
};

// The store's whole business state in one SQLite database: opening and the
// schema, loads of the essential or the full store, full and drafts-only
// saves under the revision rule, and the one-time move of the store that
// older versions kept in the settings store.
//
// One object for the process, made at start-up (tests make their own). It
// keeps the database handle open for its whole life. Every write runs inside
// its lock (not reentrant: no load or save may call another) and every
// statement on the database's worker thread. A load of the whole store reads
// on a second connection with a worker of its own, in one read transaction,
// holding the lock only for a moment before and after: no write waits
// behind it (the counter's lines go on while the history is read). Nor does
// a write fold the journal into the database file: a third connection does
// that beside the writes, and stops whenever the writer closes; only writes
// back to back that outrun it have the writer fold the journal between two
// of them, so it stays bounded. A store a load refuses is closed keeping its
// files as they lie. Call from the UI thread.
class BillingStoreService {
public:
    static constexpr int kSchemaVersion = 7;

    // `settings` holds the store of older versions and must outlive this.
    explicit BillingStoreService(SettingsStore& settings);
    // Ends what still runs first: a read stops where it is, a write under
    // way is let finish, and no load or save in progress ever resumes (its
    // caller waits for good), so the program may close at any moment.
    ~BillingStoreService();
    BillingStoreService(const BillingStoreService&) = delete;
    BillingStoreService& operator=(const BillingStoreService&) = delete;

    // The database file for the next open. Throws std::logic_error
    // "Cannot change storage while billing is open." once the database is open.
    void selectDatabasePath(std::filesystem::path path);

    // Throws BillingStoreLoadException when an existing database with
    // business data cannot be read, and BillingStoreBusyException while
    // another program keeps it locked; other failures before the database
    // is touched pass on. The full scope reads beside the writes (see above):
    // the snapshot is the store as committed when its read began.
    QCoro::Task<BillingStoreSnapshot> load(BillingStoreLoadScope scope);

    // The two small tables a closed-day gate and a shift lookup need before
    // the history has loaded, in their load order. Leaves the save cache as it
    // is; failures pass on (BillingStoreBusyException while locked).
    struct DayClosesAndShifts {
        RecordList<BillingDayClose> dayCloses;
        RecordList<BillingStaffShift> staffShifts;
    };
    QCoro::Task<DayClosesAndShifts> loadDayClosesAndStaffShifts();

    // Makes every table equal to `snapshot` and gives it back with the new
    // revision. Throws BillingStoreConflictException when the stored revision
    // is not the snapshot's (unless `replaceForRestore`) or the snapshot lacks
    // its history, BillingStoreBusyException while another program keeps the
    // database locked; any other failure of the write passes on. Either way
    // nothing of it stays.
    //
    // With `replaceForRestore` a database file that cannot be opened or read
    // is kept aside (as "<file>.unreadable-<time>", see
    // platform/unreadable_file.h), with its journal files, and the snapshot
    // goes to a new file, written whole before it takes the old one's place:
    // a kill at any instant leaves the old store or the restored one.
    QCoro::Task<BillingStoreSnapshot> save(BillingStoreSnapshot snapshot,
                                           bool replaceForRestore = false);

    // A restore's write: the stored snapshot, and where the database file it
    // replaced was kept when that was moved aside rather than written over.
    struct RestoreWrite {
        BillingStoreSnapshot stored;
        std::optional<std::filesystem::path> keptAside;
    };
    // `save` with `replaceForRestore`. With `keepCurrentAside` the current
    // database file is moved aside (with its journal files, byte for byte)
    // whatever its state: the restore of a store that could not be loaded,
    // of which no safety copy could be written. Nothing is written when the
    // move fails.
    QCoro::Task<RestoreWrite> saveForRestore(BillingStoreSnapshot snapshot, bool keepCurrentAside);

    // Writes the complete list of open drafts and the KOT cancel logs made
    // since the last write; gives the new revision. Conflicts as `save`,
    // without the history test.
    QCoro::Task<std::int64_t> saveDraftsAndKotLogs(
        RecordList<BillingDraft> drafts, std::int64_t persistenceRevision,
        RecordList<BillingKotCancelLog> newKotCancelLogs);

    // A new record id: the current time in microseconds, never repeated.
    static std::string newId();

    // Closes the database (after the running load or save) and forgets the
    // selected path and the payload cache. The next load opens again.
    QCoro::Task<void> close();

    // ---- Pieces, public for the backup tools and for tests.

    std::filesystem::path _databaseFilePath() const;
    QCoro::Task<std::shared_ptr<SqlDatabase>> _openDatabase();
    // Opens the store's database at `path` (a restore's new file) as the
    // service's handle.
    QCoro::Task<std::shared_ptr<SqlDatabase>> _openDatabaseAt(std::filesystem::path path);
    // The read connection beside the open database (opening both when
    // needed). Call holding the store lock.
    QCoro::Task<std::shared_ptr<SqlDatabase>> _openReadDatabase();
    AsyncLock& _storeLock();
    SettingsStore& _settings() const { return _settingsStore; }

    static void _createSchema(SqlExecutor& database);
    static void _createSalesReturnsTable(SqlExecutor& database);
    static void _createPurchaseReturnsTable(SqlExecutor& database);
    static void _createExpensesTable(SqlExecutor& database);
    static void _createDayClosesTable(SqlExecutor& database);
    static void _createStaffShiftsTable(SqlExecutor& database);
    static void _createPartyDeletionRequestsTable(SqlExecutor& database);
    static void _upgradeSchema(SqlExecutor& database, int oldVersion);
    // The index that finds the highest bill number without reading every
    // bill. Not part of a schema version: every write adds it when missing
    // (a file of an older build, or one whose index was dropped), so nothing
    // is written to a file before it was read.
    static void _ensureBillNumberIndex(SqlExecutor& database);

    static bool _databaseHasBusinessRows(SqlExecutor& executor);
    static std::optional<std::string> _readMeta(SqlExecutor& executor, const std::string& key);
    static void _writeMeta(SqlExecutor& executor, const std::string& key, const std::string& value);
    static std::int64_t _readStoredRevision(SqlExecutor& executor);
    // The stored revision, read from the table only when another connection
    // committed since this process last read or wrote it.
    std::int64_t _storedRevision(SqlExecutor& executor);
    // The stored next bill number, bounded by the highest stored bill.
    static std::int64_t _safeReadNextBillNumber(SqlExecutor& executor);
    // The highest number in the bills table's bill_number column (0 when
    // none); a real number counts as the whole number below it.
    static std::int64_t _highestStoredBillNumber(SqlExecutor& executor);
    // Whether the database opens, passes a quick check and has a readable
    // revision. Busy passes on as BillingStoreBusyException.
    QCoro::Task<bool> _databaseReadable();
    // A restore that replaces the database file: the snapshot is written
    // whole to a new file, which then takes the place of the current one
    // (kept aside with its journal files, byte for byte, when there is one;
    // see billing_store_files.h). Gives the stored snapshot.
    QCoro::Task<BillingStoreSnapshot> _restoreIntoNewFile(
        BillingStoreSnapshot snapshot, std::optional<std::filesystem::path>* keptAside);
    QCoro::Task<BillingStoreSnapshot> _save(BillingStoreSnapshot snapshot, bool replaceForRestore,
                                            bool keepCurrentAside,
                                            std::optional<std::filesystem::path>* keptAside);

    // Runs on the database worker.
    BillingStoreSnapshot _readSnapshotFromDatabase(SqlExecutor& executor,
                                                   BillingStoreLoadScope scope);
    // Runs on the database worker: one transaction that checks the stored
    // revision against `expected` (any revision when empty), lets `write`
    // change the rows and moves the revision on by one. A failure drops the
    // row cache, which may hold rows the rollback undid. `draftsOnly`: the
    // write changes the drafts table alone.
    std::int64_t _writeNextRevision(SqlExecutor& executor, std::optional<std::int64_t> expected,
                                    const std::function<void(SqlExecutor&)>& write,
                                    bool draftsOnly = false);
    // Runs on the database worker, in a transaction of its own.
    std::int64_t _writeSnapshot(SqlExecutor& executor, const BillingStoreSnapshot& snapshot,
                                bool replaceForRestore);
    void _insertKotCancelLogs(SqlExecutor& transaction,
                              const RecordList<BillingKotCancelLog>& logs);
    static std::string _rowId(std::string_view id, std::string_view prefix, std::size_t position);

    // The move of the settings-held store.
    QCoro::Task<void> _migrateLegacyPreferencesIfNeeded(std::shared_ptr<SqlDatabase> database);
    BillingStoreSnapshot _loadLegacyPreferencesSnapshot();
    void _backupAndClearLegacyPreferences();
    void _moveLargeLegacyPreferenceBackupToFile(SettingsStore& settings);
    std::string _writeLegacyPreferenceBackupFile(const std::string& text);
    // Whether `name` is the kept copy's file name (beside the database), for
    // the start-up sweep of temporaries a killed write left.
    static bool _isLegacyCopyFileName(std::string_view name);

    // How many entries the payload cache holds for `table` (tests).
    std::size_t _cachedRowCount(const std::string& table) const;

    // What the object keeps between calls (defined in billing_store_service_parts.h).
    struct State;

private:
    QCoro::Task<void> _moveLegacyStoreOnce(std::shared_ptr<SqlDatabase> database);
    // Call before the database opens: finishes or clears what a killed
    // restore left, and throws BillingStoreLoadException naming a journal
    // found without its database (kept aside) or files that cannot be
    // settled.
    void _settleDatabaseFiles();
    // A store a load refuses closes keeping its files as they lie (no
    // checkpoint folds its journal in); the next call opens it afresh.
    QCoro::Task<void> _closeRefusedDatabase();
    // Closes both connections and forgets what was read through them.
    QCoro::Task<void> _closeDatabase(bool leavingFiles);
    // The full load on the read connection.
    QCoro::Task<BillingStoreSnapshot> _loadBesideWrites();
    // Closes the read connection, after the read running on it.
    QCoro::Task<void> _closeReadDatabase();

    SettingsStore& _settingsStore;
    std::unique_ptr<State> _state;
    AsyncLock _lock;
};

}  // namespace lumbrisk
