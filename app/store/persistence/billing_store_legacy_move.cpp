// The one-time move of the store that older versions kept as one JSON text
// in the settings store.

#include <stdexcept>

#include "core/json.h"
#include "core/text.h"
#include "platform/atomic_file.h"
#include "platform/settings_store.h"
#include "store/persistence/billing_store_service.h"
#include "store/persistence/billing_store_service_parts.h"

namespace lumbrisk {
namespace {

// Moves the old JSON store into the SQLite database, then sets its text aside in a file beside
// that database. An in-memory flag ends repeat calls early, and a mark in the database does the
// same across restarts. The steps run in a fixed order: import, copy the text to a file, remove
// the setting, write the mark. A failure at one step throws before the later ones, so the next
// call starts again from what is already stored.
constexpr const char* kLegacyKey = "billingStoreV1";
constexpr const char* kLegacyCopyKey = "billingStoreV1BeforeSqliteMigration";
constexpr const char* kLegacyCopyFileName = "billingStoreV1BeforeSqliteMigration.json";
constexpr const char* kFileReference = "file:";

// Turns a refused write into an exception, so a caller never goes on to remove the old text after
// its copy failed to register.
void setOrThrow(SettingsStore& settings, const std::string& key, const std::string& value) {
    if (!settings.setString(key, value)) {
        throw std::runtime_error("Could not write the setting " + key + ".");
    }
}

}  // namespace

QCoro::Task<void> BillingStoreService::_moveLegacyStoreOnce(std::shared_ptr<SqlDatabase> database) {
    if (_state->legacyMoveDone) {
        co_return;
    }
    auto moving = _migrateLegacyPreferencesIfNeeded(std::move(database));
    auto guarded = billing_store_parts::unlessBusy(moving);
    co_await guarded;
    // Reached only when the move did not throw; after a failure the flag stays false and the next
    // call tries again.
    _state->legacyMoveDone = true;
}

QCoro::Task<void> BillingStoreService::_migrateLegacyPreferencesIfNeeded(
    std::shared_ptr<SqlDatabase> database) {
    struct Status {
        bool done = false;
        bool hasBusinessRows = false;
    };
    auto checking = database->run([](SqlExecutor& executor) {
        if (_readMeta(executor, "legacyMigrationDone") == "true") {
            return Status{true, false};
        }
        return Status{false, _databaseHasBusinessRows(executor)};
    });
    const Status status = co_await checking;
    if (status.done) {
        co_return;
    }
    // Rows already in the database win over the old text, which is then only copied aside and
    // removed. This also covers a run that stopped between import and mark: the imported rows are
    // not written twice.
    if (!status.hasBusinessRows) {
        const BillingStoreSnapshot snapshot = _loadLegacyPreferencesSnapshot();
        // The snapshot is captured by reference, so it has to stay alive in this coroutine until
        // the import has been awaited.
        auto importing = database->run([this, &snapshot](SqlExecutor& executor) {
            return _writeSnapshot(executor, snapshot, true);
        });
        co_await importing;
    }
    _backupAndClearLegacyPreferences();
    auto marking = database->run(
        [](SqlExecutor& executor) { _writeMeta(executor, "legacyMigrationDone", "true"); });
    co_await marking;
}

// Changes no setting, so load() can also use it as a fallback when the database gives no result.
BillingStoreSnapshot BillingStoreService::_loadLegacyPreferencesSnapshot() {
    const std::optional<std::string> text = _settingsStore.getString(kLegacyKey);
    if (!text || text->empty()) {
        return BillingStoreSnapshot::empty();
    }
    try {
        const std::optional<Json> json = parseJson(*text);
        if (json && json->is_object()) {
            BillingStoreSnapshot snapshot = BillingStoreSnapshot::fromJson(*json);
            // The settings file is outside our hands as a backup is: its
            // number is bounded by its own bills before anything uses it.
            snapshot.nextBillNumber = BillingStoreSnapshot::boundedNextBillNumber(
                snapshot.nextBillNumber, snapshot.bills);
            return snapshot;
        }
    } catch (const std::exception&) {
        // Bad content reads as an empty store; the text itself is kept.
    }
    return BillingStoreSnapshot::empty();
}

void BillingStoreService::_backupAndClearLegacyPreferences() {
    SettingsStore& settings = _settingsStore;
    _moveLargeLegacyPreferenceBackupToFile(settings);
    const std::optional<std::string> text = settings.getString(kLegacyKey);
    if (text && !text->empty() && !settings.contains(kLegacyCopyKey)) {
        // Always a file of its own: the settings file stays small.
        setOrThrow(settings, kLegacyCopyKey, _writeLegacyPreferenceBackupFile(*text));
    }
    // Tests for the key, not its text, so an empty value is removed too.
    if (settings.contains(kLegacyKey) && !settings.remove(kLegacyKey)) {
        throw std::runtime_error(std::string("Could not remove the setting ") + kLegacyKey + ".");
    }
}

// The copy setting holds either the text itself or a "file:" reference; the prefix makes a second
// call do nothing.
void BillingStoreService::_moveLargeLegacyPreferenceBackupToFile(SettingsStore& settings) {
    const std::optional<std::string> copy = settings.getString(kLegacyCopyKey);
    if (!copy || copy->empty() || copy->starts_with(kFileReference)) {
        return;
    }
    setOrThrow(settings, kLegacyCopyKey, _writeLegacyPreferenceBackupFile(*copy));
}

// With the database in /data, this returns "file:/data/billingStoreV1BeforeSqliteMigration.json".
std::string BillingStoreService::_writeLegacyPreferenceBackupFile(const std::string& text) {
    const std::filesystem::path path = _databaseFilePath().parent_path() / kLegacyCopyFileName;
    // The whole store of an older version: the user's own, like the database.
    writeFileAtomically(path, text, true);
    return kFileReference + path.string();
}

// Expects a bare file name: a full path or a "file:" reference does not match.
bool BillingStoreService::_isLegacyCopyFileName(std::string_view name) {
    return name == kLegacyCopyFileName;
}

}  // namespace lumbrisk
