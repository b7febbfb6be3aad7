/*
 * Turns a store snapshot into an indented JSON document, writes it on a worker, and reads such
 * documents back for preview. The three coroutines that write take _lock before anything else,
 * hold it until they finish, and go through writeDocument and encodePayload. The daily run also
 * leaves its date, path, time and summary in the settings; latestAutoBackupInfo answers from those
 * and parses the file only when the summary is unusable. Reading goes from previewFile to
 * _previewBackupFileSync on a worker, then to previewRaw, which tells a wrapped backup from a bare
 * snapshot.
 */
#include "store/billing_backup_service.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iterator>
#include <stdexcept>
#include <system_error>
#include <vector>

#include "async/async_lock.h"
#include "async/thread_call.h"
#include "core/number_text.h"
#include "platform/atomic_file.h"
#include "platform/folders.h"
#include "platform/settings_store.h"
#include "platform/whole_file.h"
#include "store/billing_json.h"
#include "store/format_exception.h"

namespace lumbrisk {
namespace {

// The daily run stores these four values in one apply call, after the file is in place. The date
// decides whether today's backup is due, so a changed key would make the next run write it again.
constexpr const char* kLastDateKey = "billingAutoBackupLastDate";
constexpr const char* kLastPathKey = "billingAutoBackupLastPath";
constexpr const char* kLastTimeKey = "billingAutoBackupLastTime";
constexpr const char* kLastSummaryKey = "billingAutoBackupLastSummary";
// Names the daily files and also picks out the ones _trimAutoBackups may delete. Suggested manual
// names and safety copies start differently, so trimming passes them by.
constexpr const char* kAutoPrefix = "lumbrisk_auto_backup_";

// Goes through the text form, so a count stored as a number or as a string of digits reads the
// same. Null, or text that parseInt rejects, gives 0, so a damaged summary still loads.
std::int64_t readCount(const Json& value) {
    const auto text = BillingJson::_textForm(value);
    if (!text) {
        return 0;
    }
    return parseInt(*text).value_or(0);
}

// The whole file, refusing one beyond the preview limit before anything is
// read.
std::string readBackupText(const std::filesystem::path& path) {
    try {
        return readWholeFile(path, BillingBackupService::kPreviewSizeLimit);
    } catch (const FileReadError& error) {
        // Only the size refusal becomes a FormatException, as it says the file is no backup; open
        // and read failures become runtime_error with the path. Read leaves the switch for the
        // throw below it.
        switch (error.step()) {
            case FileReadError::Step::TooLarge:
                throw FormatException(BillingBackupService::kTooLargeText);
            case FileReadError::Step::Open:
                throw std::runtime_error("Could not open " + path.string() + ".");
            case FileReadError::Step::Read:
                break;
        }
        throw std::runtime_error("Could not read " + path.string() + ".");
    }
}

// The file clock's epoch is up to the library, so the time is moved to the system clock, which
// counts from 1970, before it is taken as microseconds. last_write_time throws here if the file is
// gone.
Timestamp lastModified(const std::filesystem::path& path) {
    const auto written = std::filesystem::last_write_time(path);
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

// Encodes and writes the document away from the UI thread. The worker gets
// its own snapshot (the records are shared, not copied). Files the program
// keeps are the user's own; one saved where the user chose gets the usual mode.
QCoro::Task<void> writeDocument(BillingStoreSnapshot snapshot, std::string source,
                                Timestamp generatedAt, std::filesystem::path path, bool ownerOnly) {
    // The closure owns its snapshot, source and path, so the worker needs nothing from this
    // coroutine's parameters.
    auto writing = onWorker([snapshot = std::move(snapshot), source = std::move(source),
                             generatedAt, path = std::move(path), ownerOnly] {
        // The whole text is encoded before the write is called, so a failure to encode leaves an
        // existing file untouched.
        writeFileAtomically(
            path, BillingBackupService::encodePayload(snapshot, source, generatedAt), ownerOnly);
    });
    co_await writing;
}

}  // namespace

// ---------------------------------------------------------------- summary

BillingBackupSummary BillingBackupSummary::fromSnapshot(const BillingStoreSnapshot& s) {
    BillingBackupSummary out;
    const auto n = [](const auto& list) { return static_cast<std::int64_t>(list.size()); };
    out.products = n(s.products);
    out.parties = n(s.parties);
    out.bills = n(s.bills);
    out.salesReturns = n(s.salesReturns);
    // Drafts without a line are left out: three drafts of which one has items count as 1. isEmpty
    // therefore treats a store holding nothing but blank drafts as empty.
    out.activeDrafts = static_cast<std::int64_t>(std::count_if(
        s.drafts.begin(), s.drafts.end(), [](const auto& d) { return !d->items.empty(); }));
    out.purchases = n(s.purchases);
    out.purchaseReturns = n(s.purchaseReturns);
    out.collections = n(s.collections);
    out.expenses = n(s.expenses);
    out.supplierPayments = n(s.supplierPayments);
    out.dayCloses = n(s.dayCloses);
    out.staffShifts = n(s.staffShifts);
    out.gtcTransfers = n(s.gtcTransfers);
    out.stockMovements = n(s.stockMovements);
    // Two logs share one count: 3 KOT cancel entries and 2 product entries give 5, and the split
    // can't be recovered from the summary.
    out.auditLogs = n(s.kotCancelLogs) + n(s.productLogs);
    out.nextBillNumber = s.nextBillNumber;
    return out;
}

// Reads the keys toJson writes. A new member has to be added to both, to fromSnapshot and, if it
// counts records, to isEmpty.
BillingBackupSummary BillingBackupSummary::fromJson(const Json& map) {
    BillingBackupSummary out;
    const auto read = [&](const char* key) { return readCount(jsonField(map, key)); };
    out.products = read("products");
    out.parties = read("parties");
    out.bills = read("bills");
    out.salesReturns = read("salesReturns");
    out.activeDrafts = read("activeDrafts");
    out.purchases = read("purchases");
    out.purchaseReturns = read("purchaseReturns");
    out.collections = read("collections");
    out.expenses = read("expenses");
    out.supplierPayments = read("supplierPayments");
    out.dayCloses = read("dayCloses");
    out.staffShifts = read("staffShifts");
    out.gtcTransfers = read("gtcTransfers");
    out.stockMovements = read("stockMovements");
    out.auditLogs = read("auditLogs");
    out.nextBillNumber = read("nextBillNumber");
    return out;
}

// The result goes into the backup document and, as text, into the settings, where
// latestAutoBackupInfo reads it back.
Json BillingBackupSummary::toJson() const {
    Json out = Json::object();
    out["products"] = products;
    out["parties"] = parties;
    out["bills"] = bills;
    out["salesReturns"] = salesReturns;
    out["activeDrafts"] = activeDrafts;
    out["purchases"] = purchases;
    out["purchaseReturns"] = purchaseReturns;
    out["collections"] = collections;
    out["expenses"] = expenses;
    out["supplierPayments"] = supplierPayments;
    out["dayCloses"] = dayCloses;
    out["staffShifts"] = staffShifts;
    out["gtcTransfers"] = gtcTransfers;
    out["stockMovements"] = stockMovements;
    out["auditLogs"] = auditLogs;
    out["nextBillNumber"] = nextBillNumber;
    return out;
}

// The daily run asks this before writing, so a store with a bill number but no records makes no
// file and does not use up the day.
bool BillingBackupSummary::isEmpty() const {
    return products == 0 && parties == 0 && bills == 0 && salesReturns == 0 && activeDrafts == 0 &&
           purchases == 0 && purchaseReturns == 0 && collections == 0 && expenses == 0 &&
           supplierPayments == 0 && dayCloses == 0 && staffShifts == 0 && gtcTransfers == 0 &&
           stockMovements == 0 && auditLogs == 0;
}

// ---------------------------------------------------------------- documents

BillingBackupSummary BillingBackupService::summaryFor(const BillingStoreSnapshot& snapshot) {
    return BillingBackupSummary::fromSnapshot(snapshot);
}

// previewRaw looks for this type text and accepts the document only while data is an object. It
// does not read the summary back but counts the records in data again.
Json BillingBackupService::buildPayload(const BillingStoreSnapshot& snapshot,
                                        const std::string& source,
                                        std::optional<Timestamp> generatedAt) {
    Json out = Json::object();
    out["type"] = "lumbrisk_billing_backup";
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
    return writeJson(buildPayload(snapshot, source, generatedAt), JsonStyle::Indented);
}

// Zero padding gives eight characters for a four-digit year, 5 March 2025 becoming 20250305, so
// text order is date order. _trimAutoBackups sorts by that, and the daily run compares the text
// with the stored date.
std::string BillingBackupService::_dateKey(const Timestamp& time) {
    const DateTimeFields f = time.fields();
    char text[16];
    std::snprintf(text, sizeof text, "%04d%02d%02d", f.year, f.month, f.day);
    return text;
}

// 09:07:03 on 5 March 2025 becomes 20250305_090703. Two calls within one second give the same
// text.
std::string BillingBackupService::_fileTimestamp(const Timestamp& time) {
    const DateTimeFields f = time.fields();
    char text[24];
    std::snprintf(text, sizeof text, "%04d%02d%02d_%02d%02d%02d", f.year, f.month, f.day, f.hour,
                  f.minute, f.second);
    return text;
}

// The folder is ensured on each call, so one deleted while the program runs is made again before
// the next write.
std::filesystem::path BillingBackupService::_backupFolder() {
    const std::filesystem::path folder = Folders::documents() / "lumbrisk_billing_backups";
    createPrivateDirectories(folder);
    return folder;
}

void BillingBackupService::_trimAutoBackups(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        // With an error code, an entry that can't be examined is skipped instead of ending the
        // trim with an exception.
        std::error_code error;
        if (entry.is_regular_file(error) &&
            entry.path().filename().string().starts_with(kAutoPrefix)) {
            files.push_back(entry.path());
        }
    }
    // All these paths share the folder and the prefix, so comparing them as text compares their
    // dates, and descending order puts the newest first.
    std::sort(files.begin(), files.end(),
              [](const auto& a, const auto& b) { return a.string() > b.string(); });
    // With 16 files and 14 kept, indexes 14 and 15 go, the two oldest; with 14 or fewer the loop
    // does not run. A file that can't be removed is passed over and listed again at the next trim.
    for (std::size_t i = kKeptAutoBackups; i < files.size(); ++i) {
        std::error_code ignored;
        std::filesystem::remove(files[i], ignored);
    }
}

// ---------------------------------------------------------------- writing

BillingBackupService::BillingBackupService(SettingsStore& settings) : _settings(settings) {}

QCoro::Task<std::optional<std::filesystem::path>>
BillingBackupService::createDailyAutoBackupIfNeeded(BillingStoreSnapshot snapshot) {
    // Held across every co_await below. A second run started meanwhile waits here, then finds
    // today's date in the settings and stops.
    auto guard = co_await _lock.lock();
    // Taken now because the snapshot is moved away by the write, while the summary is still needed
    // for the settings.
    const BillingBackupSummary summary = summaryFor(snapshot);
    if (summary.isEmpty()) {
        co_return std::nullopt;
    }
    // One reading of the clock serves the file name, the document and the settings, so a run that
    // crosses midnight still carries a single date.
    const Timestamp now = Timestamp::now();
    const std::string dateKey = _dateKey(now);
    SettingsStore& settings = _settings;
    if (settings.getString(kLastDateKey) == dateKey) {
        co_return std::nullopt;
    }
    const std::filesystem::path folder = _backupFolder();
    const std::filesystem::path path = folder / (kAutoPrefix + dateKey + ".json");
    co_await writeDocument(std::move(snapshot), "auto_daily", now, path, true);
    // Recorded only after the file is in place: a failed write throws before this, leaves the day
    // open, and the next run tries again.
    const bool stored = settings.apply({
        {kLastDateKey, SettingsValue(dateKey)},
        {kLastPathKey, SettingsValue(path.string())},
        {kLastTimeKey, SettingsValue(now.toText())},
        {kLastSummaryKey, SettingsValue(writeJson(summary.toJson()))},
    });
    if (!stored) {
        throw std::runtime_error("Could not record the automatic backup in the settings.");
    }
    // Trimming comes last, so an old backup is deleted only once the new one is written and
    // recorded. The closure holds its own copy of the folder path.
    auto trimming = onWorker([folder] { _trimAutoBackups(folder); });
    co_await trimming;
    co_return path;
}

// Leaves the settings alone, so a manual backup neither counts as the day's automatic one nor
// changes what latestAutoBackupInfo reports.
QCoro::Task<std::filesystem::path> BillingBackupService::createManualBackup(
    BillingStoreSnapshot snapshot, std::filesystem::path path) {
    auto guard = co_await _lock.lock();
    co_await writeDocument(std::move(snapshot), "manual", Timestamp::now(), path, false);
    co_return path;
}

// Gives a name alone; the file goes wherever the path handed to createManualBackup says.
std::string BillingBackupService::manualBackupFileName() {
    return "lumbrisk_billing_backup_" + _fileTimestamp(Timestamp::now()) + ".json";
}

// Unlike the daily run, this checks neither for an empty store nor for an earlier copy, and it
// records nothing in the settings.
QCoro::Task<std::filesystem::path> BillingBackupService::createRestoreSafetyBackup(
    BillingStoreSnapshot snapshot) {
    auto guard = co_await _lock.lock();
    const Timestamp now = Timestamp::now();
    const std::filesystem::path path =
        _backupFolder() / ("lumbrisk_restore_safety_" + _fileTimestamp(now) + ".json");
    co_await writeDocument(std::move(snapshot), "restore_safety", now, path, true);
    co_return path;
}

// ---------------------------------------------------------------- reading

BillingBackupPreview BillingBackupService::previewRaw(const std::string& text,
                                                      const std::string& fileName) {
    const std::optional<Json> decoded = parseJson(text);
    if (!decoded) {
        throw FormatException("Backup file is not valid JSON.");
    }
    const Json& document = *decoded;
    if (!document.is_object()) {
        throw FormatException("Backup file must contain a JSON object.");
    }
    BillingBackupPreview preview;
    preview.fileName = fileName;
    // Two type texts mark a wrapped backup, though buildPayload writes only the first. is_string
    // has to be tested first, because get_ref throws on another type.
    const Json& type = jsonField(document, "type");
    if (type.is_string() && (type.get_ref<const std::string&>() == "lumbrisk_billing_backup" ||
                             type.get_ref<const std::string&>() == "mirabo_billing_backup")) {
        const Json& data = jsonField(document, "data");
        // Once the type matches, missing data is an error; the file is not tried as a bare
        // snapshot.
        if (!data.is_object()) {
            throw FormatException("Backup file data is missing.");
        }
        preview.data = BillingStoreSnapshot::fromJson(data);
        preview.generatedAt = parseTime(BillingJson::_textForm(jsonField(document, "generatedAt")));
        preview.source = BillingJson::textOr(jsonField(document, "source"), "backup");
        const auto version = BillingJson::_textForm(jsonField(document, "version"));
        // A version stored as the number 2 or the string "2" reads as 2; null or text that
        // parseInt rejects reads as 1.
        preview.version = version ? parseInt(*version).value_or(1) : 1;
    } else if (document.contains("products") || document.contains("bills") ||
               document.contains("purchases") || document.contains("nextBillNumber")) {
        // One of these top-level keys is enough to take the document itself as the data.
        // generatedAt stays empty, so latestAutoBackupInfo falls back on another time, and version
        // 0 lies below the 1 that buildPayload writes.
        preview.data = BillingStoreSnapshot::fromJson(document);
        preview.source = "legacy_snapshot";
        preview.version = 0;
    } else {
        throw FormatException("This is not a LUMBRISK billing backup file.");
    }
    // Counted from the parsed records, so the preview agrees with its data even if the file's own
    // summary differs.
    preview.summary = summaryFor(preview.data);
    return preview;
}

BillingBackupPreview BillingBackupService::_previewBackupFileSync(
    const std::map<std::string, std::string>& request) {
    // A missing path is the caller's mistake and throws, while a missing or empty name only falls
    // back to a general label.
    const auto path = request.find("path");
    if (path == request.end()) {
        throw std::invalid_argument("A preview request needs a path.");
    }
    const auto name = request.find("fileName");
    const std::string fileName =
        name == request.end() || name->second.empty() ? "Backup file" : name->second;
    return previewRaw(readBackupText(path->second), fileName);
}

QCoro::Task<BillingBackupPreview> BillingBackupService::previewFile(std::filesystem::path path) {
    // Even a small backup takes a noticeable moment to parse (0.6 s for 8 MB).
    std::map<std::string, std::string> request{{"path", path.string()},
                                               {"fileName", path.filename().string()}};
    auto reading =
        onWorker([request = std::move(request)] { return _previewBackupFileSync(request); });
    co_return co_await reading;
}

QCoro::Task<std::optional<BillingAutoBackupInfo>> BillingBackupService::latestAutoBackupInfo() {
    SettingsStore& settings = _settings;
    const std::optional<std::string> stored = settings.getString(kLastPathKey);
    // With the error code, a path that can't be checked counts as missing, so the caller gets no
    // info instead of an exception.
    std::error_code error;
    if (!stored || stored->empty() || !std::filesystem::exists(*stored, error)) {
        co_return std::nullopt;
    }
    const std::filesystem::path path = *stored;
    std::optional<BillingBackupSummary> summary;
    // Text that isn't a JSON object leaves the summary unset, which sends the call on to parse the
    // file itself.
    if (const auto text = settings.getString(kLastSummaryKey); text && !text->empty()) {
        if (const auto json = parseJson(*text); json && json->is_object()) {
            summary = BillingBackupSummary::fromJson(*json);
        }
    }
    const std::optional<Timestamp> storedTime = parseTime(settings.getString(kLastTimeKey));
    if (summary) {
        // The conditional asks the disk for the file's time only when no stored time parses;
        // value_or would ask on every call.
        co_return BillingAutoBackupInfo{path, storedTime ? *storedTime : lastModified(path),
                                        *summary};
    }
    // Without a stored summary the whole file has to be parsed, so one above 30 MiB gives no info.
    // The limit does not matter when the summary came from the settings.
    if (std::filesystem::file_size(path) > kLatestInfoPreviewLimit) {
        co_return std::nullopt;
    }
    const BillingBackupPreview preview = co_await previewFile(path);
    // The document's own time comes first, then the stored one, then the file's. The quick answer
    // above does not open the document, so it starts from the stored time.
    const Timestamp time = preview.generatedAt ? *preview.generatedAt
                           : storedTime        ? *storedTime
                                               : lastModified(path);
    co_return BillingAutoBackupInfo{path, time, preview.summary};
}

QCoro::Task<std::optional<std::filesystem::path>> BillingBackupService::latestAutoBackupFile() {
    const auto info = co_await latestAutoBackupInfo();
    std::error_code error;
    // latestAutoBackupInfo may have waited on a worker since its own check, so the file is looked
    // for again.
    if (!info || !std::filesystem::exists(info->path, error)) {
        co_return std::nullopt;
    }
    std::filesystem::path path = info->path;
    co_return path;
}

}  // namespace lumbrisk
