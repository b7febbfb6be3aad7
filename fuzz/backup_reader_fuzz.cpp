// A backup file in, read a record at a time as the program reads it, and
// read whole into a JSON tree as backups were read before: reading must
// never crash, and both readings must agree on every input (refused with the
// same text, or giving the same store, source, version and time). A
// document read through a small buffer gives the same as in one piece.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <regex>
#include <string>
#include <string_view>

#include "core/clock.h"
#include "core/json.h"
#include "core/json_stream.h"
#include "store/records/billing_backup_document.h"
#include "store/records/billing_json.h"
#include "store/records/format_exception.h"

namespace {

using namespace lumbrisk;

struct Reading {
    std::string refusal;
    std::string data;
    std::string source;
    std::int64_t version = 0;
    std::string generatedAt;
};

// Records read without an id get a new one, and no two new ids are alike:
// each reading's new ids (made from the fixed "now" on) read as one word.
std::string withNewIdsAlike(const std::string& text) {
    static const std::regex kNewId("\"17672256\\d{8}\"");
    return std::regex_replace(text, kNewId, "\"new\"");
}

std::string timeText(const std::optional<Timestamp>& time) {
    return time ? time->toText() : "none";
}

// A store read from a backup, its next bill number kept in range.
BillingStoreSnapshot boundedSnapshot(const Json& data) {
    BillingStoreSnapshot snapshot = BillingStoreSnapshot::fromJson(data);
    snapshot.nextBillNumber =
        BillingStoreSnapshot::boundedNextBillNumber(snapshot.nextBillNumber, snapshot.bills);
    return snapshot;
}

// The whole-tree reading the streamed one replaced.
Reading readWhole(std::string_view text) {
    Reading out;
    const std::optional<Json> document = parseJson(text);
    if (!document) {
        out.refusal = BillingBackupDocument::kNotJsonText;
        return out;
    }
    if (!document->is_object()) {
        out.refusal = BillingBackupDocument::kNotObjectText;
        return out;
    }
    const Json& type = jsonField(*document, "type");
    if (type.is_string() && (type.get<std::string>() == BillingBackupDocument::kType ||
                             type.get<std::string>() == BillingBackupDocument::kEarlierType)) {
        const Json& data = jsonField(*document, "data");
        if (!data.is_object()) {
            out.refusal = BillingBackupDocument::kDataMissingText;
            return out;
        }
        out.data = withNewIdsAlike(writeJson(boundedSnapshot(data).toJson()));
        const auto time = BillingJson::_textForm(jsonField(*document, "generatedAt"));
        out.generatedAt = timeText(time ? Timestamp::parse(*time) : std::nullopt);
        out.source = BillingJson::textOr(jsonField(*document, "source"), "backup");
        const auto version = BillingJson::_textForm(jsonField(*document, "version"));
        out.version = version ? parseInt(*version).value_or(1) : 1;
    } else if (document->contains("products") || document->contains("bills") ||
               document->contains("purchases") || document->contains("nextBillNumber")) {
        out.data = withNewIdsAlike(writeJson(boundedSnapshot(*document).toJson()));
        out.source = "legacy_snapshot";
        out.generatedAt = "none";
    } else {
        out.refusal = BillingBackupDocument::kNotBackupText;
    }
    return out;
}

Reading readStreamed(JsonStreamReader in) {
    Reading out;
    try {
        const BillingBackupPreview preview = BillingBackupDocument::read(in, "f", false);
        out.data = withNewIdsAlike(writeJson(preview.data.toJson()));
        out.source = preview.source;
        out.version = preview.version;
        out.generatedAt = timeText(preview.generatedAt);
    } catch (const FormatException& refused) {
        out.refusal = refused.what();
    }
    return out;
}

bool same(const Reading& a, const Reading& b) {
    if (a.refusal == b.refusal && a.data == b.data && a.source == b.source &&
        a.version == b.version && a.generatedAt == b.generatedAt) {
        return true;
    }
    std::fprintf(stderr, "readings differ:\n%s|%s|%s|%lld|%s\n%s|%s|%s|%lld|%s\n",
                 a.refusal.c_str(), a.source.c_str(), a.generatedAt.c_str(),
                 static_cast<long long>(a.version), a.data.substr(0, 2000).c_str(),
                 b.refusal.c_str(), b.source.c_str(), b.generatedAt.c_str(),
                 static_cast<long long>(b.version), b.data.substr(0, 2000).c_str());
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // "Now" stays put, so records without a time read alike every way.
    static const ManualClock fixedClock(1767225600000000);
    static const ScopedClock scope(fixedClock);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Reading whole;
    try {
        whole = readWhole(text);
    } catch (const std::domain_error&) {
        return 0;  // a number no JSON text can hold: neither reading writes it
    }
    Reading streamed;
    try {
        streamed = readStreamed(JsonStreamReader(text));
    } catch (const std::domain_error&) {
        std::abort();
    }
    if (!same(whole, streamed)) {
        std::abort();
    }
    const std::size_t piece = 1 + size % 7;
    JsonStreamReader inPieces(
        [text, at = std::size_t{0}, piece](char* buffer, std::size_t room) mutable {
            const std::size_t n = std::min({piece, room, text.size() - at});
            std::copy_n(text.data() + at, n, buffer);
            at += n;
            return n;
        },
        piece);
    if (!same(readStreamed(std::move(inPieces)), whole)) {
        std::abort();
    }
    // No sale numbered from a read store repeats one of its bills or counts
    // past the last number.
    if (whole.refusal.empty()) {
        JsonStreamReader again(text);
        const BillingStoreSnapshot read = BillingBackupDocument::read(again, "f", false).data;
        for (const auto& bill : read.bills) {
            if (bill->billNumber >= read.nextBillNumber &&
                read.nextBillNumber <= BillingStoreSnapshot::kLastBillNumber) {
                std::abort();
            }
        }
        if (read.nextBillNumber < 1 ||
            read.nextBillNumber > BillingStoreSnapshot::kLastBillNumber + 1) {
            std::abort();
        }
    }
    return 0;
}
