// Whole-store JSON in, snapshot out, written again and read back: reading
// must never crash, what it writes must read back to the same text, and its
// next bill number, once bounded, lies after every bill it holds (a number
// within range kept as written, one past the last read as none); no whole
// number written without a sign reads as a negative one.
// The flat tape that loads read stored rows with must agree with the parser
// on the input, and its record readers with the records' Json readers.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/clock.h"
#include "core/json.h"
#include "core/json_tape.h"
#include "store/records/billing_json.h"
#include "store/records/billing_store_snapshot.h"
#include "store/records/stored_record_reader.h"

namespace {

using namespace lumbrisk;

// Each object of the array `key` read both ways must give the same record
// (a row without an id is given a new one each time: those are set equal).
template <typename R>
void compareReaders(const Json& store, std::string_view key, JsonTape& tape) {
    const Json& rows = jsonField(store, key);
    if (!rows.is_array()) {
        return;
    }
    for (const Json& row : rows) {
        if (!row.is_object()) {
            continue;
        }
        const std::string text = writeJson(row);  // the tape reads it in place
        if (!tape.read(text)) {
            continue;
        }
        R fromTape = readFromTape(RecordTag<R>{}, tape.root());
        R fromJson = R::fromJson(row);
        if constexpr (requires { fromTape.id; }) {
            if (jsonField(row, "id").is_null()) {
                fromTape.id = fromJson.id;
            }
        }
        try {
            if (writeJson(fromTape.toJson()) != writeJson(fromJson.toJson())) {
                std::abort();
            }
        } catch (const std::domain_error&) {
            std::abort();
        }
    }
}

// No whole number the text holds without a sign is read as a negative one
// (2^63 and above saturate). Walked without recursion: nesting may be deep.
void checkUnsignedReads(const Json& root) {
    std::vector<const Json*> pending{&root};
    while (!pending.empty()) {
        const Json* value = pending.back();
        pending.pop_back();
        if (value->is_number_unsigned() && BillingJson::_readInt(*value) < 0) {
            std::abort();
        }
        if (value->is_structured()) {
            for (const Json& element : *value) {
                pending.push_back(&element);
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace lumbrisk;
    // "Now" stays put, so rows without a time read alike both ways.
    static const ManualClock fixedClock(1767225600000000);
    static const ScopedClock scope(fixedClock);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto json = parseJson(text);
    JsonTape tape;
    if (tape.read(text) && (!json || writeJson(tape.root().toJson()) != writeJson(*json))) {
        std::abort();
    }
    if (!json) {
        return 0;
    }
    const auto snapshot = BillingStoreSnapshot::fromJson(*json);
    std::string first;
    try {
        first = writeJson(snapshot.toJson());
    } catch (const std::domain_error&) {
        // Only a non-finite number refuses to be written, and readers never
        // produce one from valid JSON; reaching here is a fault.
        std::abort();
    }
    const auto again = BillingStoreSnapshot::fromJson(*parseJson(first));
    if (writeJson(again.toJson()) != first) {
        std::abort();
    }
    // The number a held store gives after its bound: no sale numbered from
    // it repeats one of its bills, and none counts past the last number.
    const std::int64_t next =
        BillingStoreSnapshot::boundedNextBillNumber(snapshot.nextBillNumber, snapshot.bills);
    if (next < 1 || next > BillingStoreSnapshot::kLastBillNumber + 1) {
        std::abort();
    }
    std::int64_t highest = 0;
    for (const auto& bill : snapshot.bills) {
        if (bill->billNumber >= next && next <= BillingStoreSnapshot::kLastBillNumber) {
            std::abort();
        }
        highest = std::max(highest, bill->billNumber);
    }
    // A number within range above every bill is kept as written; one past the
    // last number reads as none, so the sales go on after the highest bill.
    const std::int64_t read = snapshot.nextBillNumber;
    if (read > highest && read <= BillingStoreSnapshot::kLastBillNumber && next != read) {
        std::abort();
    }
    if (read > BillingStoreSnapshot::kLastBillNumber &&
        next != BillingStoreSnapshot::boundedNextBillNumber(1, snapshot.bills)) {
        std::abort();
    }
    checkUnsignedReads(*json);
    compareReaders<BillingProduct>(*json, "products", tape);
    compareReaders<BillingBill>(*json, "bills", tape);
    compareReaders<BillingDraft>(*json, "drafts", tape);
    compareReaders<BillingParty>(*json, "parties", tape);
    return 0;
}
