#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "core/json.h"
#include "core/json_tape.h"

namespace lumbrisk {

// Reads a stored row's payload as parseJson does (no value for any error,
// trailing text or nesting deeper than 512 levels), through the parser's
// event interface directly: a load parses 100k payloads, and the general
// reader's per-event callback costs it several times the parse.
std::optional<Json> parseStoredPayload(std::string_view text);

// How many threads decode `rows` payloads: one per 1024 rows, at most four
// and at most the machine's cores.
std::size_t payloadDecodeThreads(std::size_t rows);

// Helper threads that decode a table's payloads beside the thread reading
// them: made once and kept from table to table and load to load (not made
// per batch, where starting threads cost more than a small batch's work on a
// busy machine) and handed batches while the reader goes on reading the next
// ones. Tasks are taken a few at a time from
// a shared counter, oldest batch first, so a helper the machine holds back
// delays nobody for long.
//
// submit() queues tasks 0..count-1 of `work` and gives the batch back;
// wait(batch), on the thread that submits, takes that batch's remaining
// tasks on the calling thread too, waits for those the helpers took and
// rethrows the first failure of any. Batches are waited for in the order
// they were submitted. Destruction waits for the helpers, which first
// finish the batches queued.
class PayloadDecodeCrew {
public:
    // Each thread reads with a tape of its own.
    using Work = std::function<void(std::size_t task, JsonTape& tape)>;
    struct Batch;

    explicit PayloadDecodeCrew(std::size_t helpers);
    ~PayloadDecodeCrew();
    PayloadDecodeCrew(const PayloadDecodeCrew&) = delete;
    PayloadDecodeCrew& operator=(const PayloadDecodeCrew&) = delete;

    std::shared_ptr<Batch> submit(std::size_t count, Work work);
    void wait(const std::shared_ptr<Batch>& batch);
    std::size_t helpers() const { return _helpers.size(); }

private:
    // Runs tasks of `batch` until none is left to take.
    void _runTasks(Batch& batch, JsonTape& tape);
    void _helperLoop();

    std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _done;
    // Batches with tasks not yet taken, oldest first.
    std::deque<std::shared_ptr<Batch>> _queue;
    bool _stopping = false;
    std::vector<std::thread> _helpers;
    JsonTape _callerTape;
};

// A 128-bit fingerprint of a payload text (its length included): what the
// save cache keeps of each row instead of the text. Two independent 64-bit
// lanes: texts that differ practically never share one.
struct PayloadHash {
    std::uint64_t first = 0;
    std::uint64_t second = 0;
    friend bool operator==(const PayloadHash&, const PayloadHash&) = default;
};
PayloadHash hashPayload(std::string_view text);

}  // namespace lumbrisk
