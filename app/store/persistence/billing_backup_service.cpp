/*
 * Turns store snapshots into JSON backup files and reads such files back as previews. The three
 * methods that write a file each hold `_lock` from first step to last and pass the snapshot to
 * `writeDocument`, which encodes it on a worker. The daily backup also leaves its date, path, time
 * and summary in the settings; `latestAutoBackupInfo` answers from those where it can and parses
 * the file only without a usable summary. File previews go from `previewFile` through a worker to
 * `readBackupFile`, which feeds the streaming parser.
 */
#include "store/persistence/billing_backup_service.h"

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "async/async_lock.h"
#include "async/thread_call.h"
#include "core/json_stream.h"
#include "core/number_text.h"
#include "platform/atomic_file.h"
#include "platform/folders.h"
#include "platform/settings_store.h"
#include "platform/whole_file.h"
#include "store/records/billing_json.h"
#include "store/records/format_exception.h"

namespace lumbrisk {
namespace {

// The daily backup sets these four in one call. The date alone decides whether a day is done; the
// other three serve `latestAutoBackupInfo`.
constexpr const char* kLastDateKey = "billingAutoBackupLastDate";
constexpr const char* kLastPathKey = "billingAutoBackupLastPath";
constexpr const char* kLastTimeKey = "billingAutoBackupLastTime";
constexpr const char* kLastSummaryKey = "billingAutoBackupLastSummary";
constexpr const char* kAutoPrefix = "lumbrisk_auto_backup_";
constexpr const char* kSafetyPrefix = "lumbrisk_restore_safety_";
constexpr const char* kManualPrefix = "lumbrisk_billing_backup_";

// Gives the pages that the records of a preview no longer wanted held back
// to the system. It holds every thread's allocator while it runs (half a
// second at 100k bills, the UI thread's included), so only a preview the
// user waits for pays it; a write needs none, as it works a record at a
// time.
void releaseFreedMemory() {
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

// A backup file read front to back through a small buffer. Anything but a
// regular file is refused before it is opened.
BillingBackupPreview readBackupFile(const std::filesystem::path& path, std::string fileName,
                                    std::uintmax_t tolerantReadLimit) {
    // Built inside the `try` but used after it: only errors from opening are translated here, and
    // later reads get their own text in the callback below.
    std::optional<RegularFileReader> opened;
    try {
        opened.emplace(path);
    } catch (const FileReadError& error) {
        if (error.step() == FileReadError::Step::NotAFile) {
            throw FormatException(BillingBackupService::kNotAFileText);
        }
        throw std::runtime_error("Could not open " + path.string() + ".");
    }
    RegularFileReader& file = *opened;
    JsonStreamReader in([&file, &path](char* buffer, std::size_t size) {
        try {
            return file.read(buffer, size);
        } catch (const FileReadError&) {
            throw std::runtime_error("Could not read " + path.string() + ".");
        }
    });
    // The comparison is strict: with the default limit a file of exactly 268435456 bytes still
    // gets the tolerant reading, and one byte more ends it.
    return BillingBackupDocument::read(in, std::move(fileName), file.size() > tolerantReadLimit);
}

Timestamp lastModified(const std::filesystem::path& path) {
    const auto written = std::filesystem::last_write_time(path);
    // The file clock may count from another epoch than the system clock, so the time is converted
    // before its microseconds are counted.
    const auto system = std::chrono::file_clock::to_sys(written);
    const auto micros =
        std::chrono::duration_cast<std::chrono::microseconds>(system.time_since_epoch()).count();
    return Timestamp(micros, false);
}

std::optional<Timestamp> parseTime(const std::optional<std::string>& text) {
    if (!text) {
        return std::nullopt;
    }
    return Timestamp::parse(*text);
}

// Writes the document away from the UI thread, a record at a time, into a
// temporary file that replaces `path` only when complete. The worker gets
// its own snapshot (the records are shared, not copied). Files the program
// keeps are the user's own; one saved where the user chose gets the usual
// mode.
QCoro::Task<void> writeDocument(BillingStoreSnapshot snapshot, std::string source,
                                Timestamp generatedAt, std::filesystem::path path, bool ownerOnly) {
    auto writing = onWorker([snapshot = std::move(snapshot), source = std::move(source),
                             generatedAt, path = std::move(path), ownerOnly] {
        AtomicFileWriter file(path, ownerOnly);
        BillingBackupDocument::write(snapshot, source, generatedAt,
                                     [&file](std::string_view piece) { file.write(piece); });
        // Reached only when the whole document was written; an exception above skips it, and with
        // it the replacement of `path`.
        file.commit();
    });
    co_await writing;
}

}  // namespace

// ---------------------------------------------------------------- documents

BillingBackupSummary BillingBackupService::summaryFor(const BillingStoreSnapshot& snapshot) {
    return BillingBackupSummary::fromSnapshot(snapshot);
}

Json BillingBackupService::buildPayload(const BillingStoreSnapshot& snapshot,
                                        const std::string& source,
                                        std::optional<Timestamp> generatedAt) {
    Json out = Json::object();
    out["type"] = BillingBackupDocument::kType;
    out["version"] = 1;
    out["generatedAt"] = generatedAt.value_or(Timestamp::now()).toText();
    out["source"] = source;
    out["summary"] = summaryFor(snapshot).toJson();
    out["data"] = snapshot.toJson();
    return out;
}

std::string BillingBackupService::encodePayload(const BillingStoreSnapshot& snapshot,
                                                const std::string& source,
                                                std::optional<Timestamp> generatedAt) {
    std::string text;
    BillingBackupDocument::write(snapshot, source, generatedAt.value_or(Timestamp::now()),
                                 [&text](std::string_view piece) { text.append(piece); });
    return text;
}

std::string BillingBackupService::_dateKey(const Timestamp& time) {
    const DateTimeFields f = time.fields();
    char text[16];
    // Zero padding keeps the width fixed, so 9 March 2025 becomes 20250309 and text order is date
    // order, which `keepNewest` sorts by.
    std::snprintf(text, sizeof text, "%04d%02d%02d", f.year, f.month, f.day);
    return text;
}

std::string BillingBackupService::_fileTimestamp(const Timestamp& time) {
    const DateTimeFields f = time.fields();
    char text[24];
    std::snprintf(text, sizeof text, "%04d%02d%02d_%02d%02d%02d", f.year, f.month, f.day, f.hour,
                  f.minute, f.second);
    return text;
}

std::filesystem::path BillingBackupService::_backupFolderPath() {
    return Folders::documents() / "lumbrisk_billing_backups";
}

std::filesystem::path BillingBackupService::_backupFolder() {
    const std::filesystem::path folder = _backupFolderPath();
    createPrivateDirectories(folder);
    return folder;
}

// Looks at the start and the end only, so a safety copy with an added "_2" still counts. Deletion
// goes by the stricter `_isAutoBackupFileName`.
bool BillingBackupService::_isBackupFileName(std::string_view name) {
    return (name.starts_with(kAutoPrefix) || name.starts_with(kSafetyPrefix) ||
            name.starts_with(kManualPrefix)) &&
           name.ends_with(".json");
}

namespace {

// Whether `name` is `prefix`, then text of the form `pattern` ('9' for any
// ASCII digit, any other character for itself), then ".json".
bool isStampedName(std::string_view name, std::string_view prefix, std::string_view pattern) {
    // The 5 is the length of ".json"; an automatic backup's name has 21 + 8 + 5 = 34 characters.
    // Checking the total length first also keeps `stamp[i]` in range for every index of the
    // pattern.
    if (name.size() != prefix.size() + pattern.size() + 5 || !name.starts_with(prefix) ||
        !name.ends_with(".json")) {
        return false;
    }
    const std::string_view stamp = name.substr(prefix.size(), pattern.size());
    for (std::size_t i = 0; i < pattern.size(); ++i) {
        const bool digit = stamp[i] >= '0' && stamp[i] <= '9';
        // Checks the shape, not the calendar: 20251399 passes as eight digits.
        if (pattern[i] == '9' ? !digit : stamp[i] != pattern[i]) {
            return false;
        }
    }
    return true;
}

// Deletes all but the `kept` newest of the files in `folder` that `isOurs`
// names (the stamp in the name orders them); a failed delete is passed over.
void keepNewest(const std::filesystem::path& folder, std::size_t kept,
                bool (*isOurs)(std::string_view)) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::error_code error;
        if (entry.is_regular_file(error) && isOurs(entry.path().filename().string())) {
            files.push_back(entry.path());
        }
    }
    // Descending order. The paths share the folder and, for automatic backups, the prefix, so the
    // date decides: 20250310 comes before 20250309.
    std::sort(files.begin(), files.end(),
              [](const auto& a, const auto& b) { return a.string() > b.string(); });
    // With 14 kept and 16 found, indexes 14 and 15 go, the two oldest; with 14 or fewer the loop
    // does not run.
    for (std::size_t i = kept; i < files.size(); ++i) {
        std::error_code ignored;
        std::filesystem::remove(files[i], ignored);
    }
}

}  // namespace

bool BillingBackupService::_isAutoBackupFileName(std::string_view name) {
    return isStampedName(name, kAutoPrefix, "99999999");
}

void BillingBackupService::_trimAutoBackups(const std::filesystem::path& folder) {
    keepNewest(folder, kKeptAutoBackups, _isAutoBackupFileName);
}

// ---------------------------------------------------------------- writing

BillingBackupService::BillingBackupService(SettingsStore& settings) : _settings(settings) {}

// Decides and writes under one hold of the lock, so a second call that waited finds the date
// recorded by the first and returns without writing.
QCoro::Task<std::optional<std::filesystem::path>>
BillingBackupService::createDailyAutoBackupIfNeeded(BillingStoreSnapshot snapshot) {
    auto guard = co_await _lock.lock();
    // Taken now because the snapshot is moved into the writer below, and the settings need the
    // summary after that.
    const BillingBackupSummary summary = summaryFor(snapshot);
    if (summary.isEmpty()) {
        co_return std::nullopt;
    }
    // One reading of the clock serves the date key, the file name, the document and the settings,
    // so a run that crosses midnight stays with the day it began.
    const Timestamp now = Timestamp::now();
    const std::string dateKey = _dateKey(now);
    SettingsStore& settings = _settings;
    if (settings.getString(kLastDateKey) == dateKey) {
        co_return std::nullopt;
    }
    const std::filesystem::path folder = _backupFolder();
    const std::filesystem::path path = folder / (kAutoPrefix + dateKey + ".json");
    // The file comes before the settings: if writing throws, the date stays unrecorded and the
    // next call tries again.
    co_await writeDocument(std::move(snapshot), "auto_daily", now, path, true);
    const bool stored = settings.apply({
        {kLastDateKey, SettingsValue(dateKey)},
        {kLastPathKey, SettingsValue(path.string())},
        {kLastTimeKey, SettingsValue(now.toText())},
        {kLastSummaryKey, SettingsValue(writeJson(summary.toJson()))},
    });
    // The new file is in place by now and stays; only the trim is skipped.
    if (!stored) {
        throw std::runtime_error("Could not record the automatic backup in the settings.");
    }
    // Runs with the lock still held and after the new file exists, so today's backup is counted
    // among those kept.
    auto trimming = onWorker([folder] { _trimAutoBackups(folder); });
    co_await trimming;
    co_return path;
}

// Touches neither the settings nor the automatic files, so a manual backup does not stand in for
// the day's automatic one.
QCoro::Task<std::filesystem::path> BillingBackupService::createManualBackup(
    BillingStoreSnapshot snapshot, std::filesystem::path path) {
    auto guard = co_await _lock.lock();
    co_await writeDocument(std::move(snapshot), "manual", Timestamp::now(), path, false);
    co_return path;
}

std::string BillingBackupService::manualBackupFileName() {
    return kManualPrefix + _fileTimestamp(Timestamp::now()) + ".json";
}

std::filesystem::path BillingBackupService::_freeSafetyPath(const std::filesystem::path& folder,
                                                            const std::string& stamp) {
    // A second restore within the same second must not write over the copy of
    // the store the first one replaced: it takes the next free suffix.
    std::filesystem::path path = folder / (kSafetyPrefix + stamp + ".json");
    std::error_code error;
    // `symlink_status` looks at the name itself, so even a link whose target is gone counts as
    // taken. With the plain name and "_2" present, the result ends in "_3".
    for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(path, error)); ++n) {
        path = folder / (kSafetyPrefix + stamp + "_" + std::to_string(n) + ".json");
    }
    return path;
}

QCoro::Task<std::filesystem::path> BillingBackupService::createRestoreSafetyBackup(
    BillingStoreSnapshot snapshot) {
    auto guard = co_await _lock.lock();
    const Timestamp now = Timestamp::now();
    // The name is chosen and used under one hold of the lock; otherwise two copies made in the
    // same second could both find it free before either file exists.
    const std::filesystem::path path = _freeSafetyPath(_backupFolder(), _fileTimestamp(now));
    co_await writeDocument(std::move(snapshot), "restore_safety", now, path, true);
    co_return path;
}

// ---------------------------------------------------------------- reading

BillingBackupPreview BillingBackupService::previewRaw(const std::string& text,
                                                      const std::string& fileName) {
    JsonStreamReader in{std::string_view(text)};
    return BillingBackupDocument::read(in, fileName, false);
}

BillingBackupPreview BillingBackupService::_previewBackupFileSync(
    const std::map<std::string, std::string>& request, std::uintmax_t tolerantReadLimit) {
    const auto path = request.find("path");
    if (path == request.end()) {
        throw std::invalid_argument("A preview request needs a path.");
    }
    const auto name = request.find("fileName");
    // A missing and an empty name are treated alike.
    std::string fileName =
        name == request.end() || name->second.empty() ? "Backup file" : name->second;
    return readBackupFile(path->second, std::move(fileName), tolerantReadLimit);
}

QCoro::Task<BillingBackupPreview> BillingBackupService::previewFile(
    std::filesystem::path path, std::uintmax_t tolerantReadLimit) {
    // Even a small backup takes a noticeable moment to parse (0.6 s for 8 MB).
    std::map<std::string, std::string> request{{"path", path.string()},
                                               {"fileName", path.filename().string()}};
    auto reading = onWorker([request = std::move(request), tolerantReadLimit] {
        // Once the reading's buffers (and, after a refusal, the records
        // read so far) are freed.
        struct ReleaseAfter {
            ~ReleaseAfter() { releaseFreedMemory(); }
        } release;
        return _previewBackupFileSync(request, tolerantReadLimit);
    });
    co_return co_await reading;
}

// Knows only the last recorded backup: when that file is gone the answer is empty, and the folder
// is not searched for an older one.
QCoro::Task<std::optional<BillingAutoBackupInfo>> BillingBackupService::latestAutoBackupInfo() {
    SettingsStore& settings = _settings;
    const std::optional<std::string> stored = settings.getString(kLastPathKey);
    std::error_code error;
    if (!stored || stored->empty() || !std::filesystem::exists(*stored, error)) {
        co_return std::nullopt;
    }
    const std::filesystem::path path = *stored;
    std::optional<BillingBackupSummary> summary;
    // Missing, empty, unparsable or non-object text leaves `summary` unset, which leads to the
    // slower reading of the file below.
    if (const auto text = settings.getString(kLastSummaryKey); text && !text->empty()) {
        if (const auto json = parseJson(*text); json && json->is_object()) {
            summary = BillingBackupSummary::fromJson(*json);
        }
    }
    const std::optional<Timestamp> storedTime = parseTime(settings.getString(kLastTimeKey));
    if (summary) {
        // With a stored summary the backup itself is not parsed, whatever its size.
        co_return BillingAutoBackupInfo{path, storedTime ? *storedTime : lastModified(path),
                                        *summary};
    }
    // 31457280 bytes is 30 MiB. A larger file without a stored summary is not parsed and gives no
    // info, so `latestAutoBackupFile` gives none either.
    if (std::filesystem::file_size(path) > kLatestInfoPreviewLimit) {
        co_return std::nullopt;
    }
    const BillingBackupPreview preview = co_await previewFile(path);
    // The time inside the document wins, then the stored one, then the file's own.
    const Timestamp time = preview.generatedAt ? *preview.generatedAt
                           : storedTime        ? *storedTime
                                               : lastModified(path);
    co_return BillingAutoBackupInfo{path, time, preview.summary};
}

QCoro::Task<std::optional<std::filesystem::path>> BillingBackupService::latestAutoBackupFile() {
    const auto info = co_await latestAutoBackupInfo();
    std::error_code error;
    // Looked at again, because a preview awaited in between leaves time for the file to disappear.
    if (!info || !std::filesystem::exists(info->path, error)) {
        co_return std::nullopt;
    }
    std::filesystem::path path = info->path;
    co_return path;
}

}  // namespace lumbrisk
