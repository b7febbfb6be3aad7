#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/json.h"
#include "core/timestamp.h"
#include "store/records/billing_store_snapshot.h"

namespace lumbrisk {

class JsonStreamReader;

// The record counts a backup records and the backup panels show.
struct BillingBackupSummary {
    std::int64_t products = 0;
    std::int64_t parties = 0;
    std::int64_t bills = 0;
    std::int64_t salesReturns = 0;
    std::int64_t activeDrafts = 0;  // drafts with at least one line
    std::int64_t purchases = 0;
    std::int64_t purchaseReturns = 0;
    std::int64_t collections = 0;
    std::int64_t expenses = 0;
    std::int64_t supplierPayments = 0;
    std::int64_t dayCloses = 0;
    std::int64_t staffShifts = 0;
    std::int64_t gtcTransfers = 0;
    std::int64_t stockMovements = 0;
    std::int64_t auditLogs = 0;  // KOT cancel logs plus product logs
    std::int64_t nextBillNumber = 0;

    static BillingBackupSummary fromSnapshot(const BillingStoreSnapshot& snapshot);
    // Every member's text read as a whole number, 0 otherwise.
    static BillingBackupSummary fromJson(const Json& map);
    Json toJson() const;
    // All counts but the next bill number are 0.
    bool isEmpty() const;
    bool operator==(const BillingBackupSummary&) const = default;
};

struct BillingBackupPreview {
    std::string fileName;
    std::optional<Timestamp> generatedAt;
    std::string source;
    std::int64_t version = 1;
    BillingBackupSummary summary;
    BillingStoreSnapshot data;
};

// The backup file's JSON document, written and read a record at a time, so
// neither side ever holds the whole document as text or as a JSON tree: the
// memory a backup takes is the store's own records and one record's text.
//
// The document is UTF-8 text indented by two spaces per level, members in
// the order type, version, generatedAt, source, summary, data (the store's
// lists in their written order, then nextBillNumber).
class BillingBackupDocument {
public:
    static constexpr const char* kType = "lumbrisk_billing_backup";
    // The type earlier versions wrote; read alike.
    static constexpr const char* kEarlierType = "mirabo_billing_backup";

    static constexpr const char* kNotJsonText = "Backup file is not valid JSON.";
    static constexpr const char* kNotObjectText = "Backup file must contain a JSON object.";
    static constexpr const char* kDataMissingText = "Backup file data is missing.";
    static constexpr const char* kNotBackupText = "This is not a LUMBRISK billing backup file.";

    // Writes the document to `sink` in pieces of about 1 MiB, the same
    // bytes as the whole document written at once. Throws std::domain_error
    // for a non-finite number (nothing after the piece holding it is
    // written); the sink's failures pass on.
    static void write(const BillingStoreSnapshot& snapshot, const std::string& source,
                      const Timestamp& generatedAt,
                      const std::function<void(std::string_view)>& sink);

    // Reads a document: a current or earlier backup, or a bare store
    // snapshot (source "legacy_snapshot", version 0). With `typeFirst` the
    // document must open with a backup type as its first member, so any
    // other file is refused by its first bytes; without it the members may
    // come in any order. The next bill number is read into the range
    // BillingStoreSnapshot::boundedNextBillNumber gives. Throws
    // FormatException with the texts above; the reader's source's failures
    // pass on.
    static BillingBackupPreview read(JsonStreamReader& in, std::string fileName, bool typeFirst);
};

}  // namespace lumbrisk
