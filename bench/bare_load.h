/*
 * Reads a table's payload column and parses each row as JSON in two ways, both answering how many
 * rows parsed to an object. In the streaming way the calling thread steps one statement and copies
 * the text into a ring of three buffers, which a crew parses. In the ranged way long-lived threads
 * are woken for a round, and each steps and parses its own share of rowids on its own connection.
 * Statements are prepared on a table's first use and reset after each run. One readAndParse call
 * at a time may run on an object, since its buffers and round state serve the whole call.
 */
#pragma once

// The baselines a store load is read against: the best plain code reading a
// table's payloads and parsing each with the flat tape the store reads with.
// Both keep everything they can from run to run (connections, statements,
// buffers, tapes and threads), so a figure holds only the reading and the
// parsing, never the start-up of the machinery.

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "bare_sqlite.h"
#include "core/json_tape.h"
#include "store/persistence/stored_payload.h"

namespace lumbrisk {

// One thread reads a table in row order into batches of about 1 MiB; helper
// threads, started once, parse each batch while the next is read. The batch
// buffers are reused from table to table and run to run.
class BareStreamLoad : public BareSqlite {
public:
    // The calling thread is one of `threads`, so the crew gets the rest: 4 gives 3 helpers. Zero
    // is caught first because 0 - 1 would wrap to a huge std::size_t.
    explicit BareStreamLoad(const std::filesystem::path& path, std::size_t threads)
        : BareSqlite(path), _crew(threads > 0 ? threads - 1 : 0) {
        for (Batch& batch : _batches) {
            // A batch is handed over once it reaches 1 MiB, so its last payload may run past that;
            // an overshoot of up to 64 KiB needs no reallocation.
            batch.text.reserve(kBatchBytes + (64u << 10));
        }
    }

    // Reads and parses every payload of `table`; answers how many parsed to
    // an object.
    std::size_t readAndParse(const std::string& table) {
        // A reference into the map, so the statement prepared below is kept there for the next
        // run.
        sqlite3_stmt*& statement = _statements[table];
        if (!statement) {
            statement = prepare(("SELECT payload FROM " + table).c_str());
        }
        std::atomic<std::size_t> parsed{0};
        std::size_t filling = 0;
        std::vector<std::pair<std::size_t, std::shared_ptr<PayloadDecodeCrew::Batch>>> decoding;
        // Frees the batch handed over first. The clearing must follow the wait, because the crew
        // reads the text until then.
        const auto waitOldest = [&] {
            _crew.wait(decoding.front().second);
            Batch& done = _batches[decoding.front().first];
            done.text.clear();
            done.spans.clear();
            decoding.erase(decoding.begin());
        };
        const auto handOver = [&] {
            Batch& batch = _batches[filling];
            if (batch.spans.empty()) {
                return;
            }
            // The tasks hold references to the batch and to the local counter, so this call must
            // wait for each batch it handed over before it returns.
            decoding.emplace_back(
                filling,
                _crew.submit(batch.spans.size(), [&batch, &parsed](std::size_t i, JsonTape& tape) {
                    const auto [start, size] = batch.spans[i];
                    if (tape.read(std::string_view(batch.text).substr(start, size)) &&
                        tape.root().is_object()) {
                        parsed.fetch_add(1, std::memory_order_relaxed);
                    }
                }));
            // With all three batches out there is no buffer left to fill. After batches 0, 1 and 2
            // have gone, batch 0 is waited for and emptied, and `filling` wraps from 2 to 0, the
            // one just freed.
            if (decoding.size() == _batches.size()) {
                waitOldest();
            }
            filling = (filling + 1) % _batches.size();
        };
        while (sqlite3_step(statement) == SQLITE_ROW) {
            // The text is asked for before its size, so that the size is that of the UTF-8 form.
            // The pointer lasts only until the next step, hence the copy.
            const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, 0));
            Batch& batch = _batches[filling];
            // An offset rather than a pointer, since a later append may move the text.
            batch.spans.emplace_back(batch.text.size(), size);
            batch.text.append(data, size);
            if (batch.text.size() >= kBatchBytes) {
                handOver();
            }
        }
        sqlite3_reset(statement);
        // Sends off the last, partly filled batch; it does nothing when no row came after the
        // previous one.
        handOver();
        while (!decoding.empty()) {
            waitOldest();
        }
        return parsed.load();
    }

    // Runs before the base class closes the connection, which sqlite3_close refuses to do while
    // statements are open.
    ~BareStreamLoad() {
        for (auto& [table, statement] : _statements) {
            sqlite3_finalize(statement);
        }
    }

private:
    static constexpr std::size_t kBatchBytes = 1u << 20;
    struct Batch {
        std::string text;
        std::vector<std::pair<std::size_t, std::size_t>> spans;
    };
    std::array<Batch, 3> _batches;
    std::map<std::string, sqlite3_stmt*> _statements;
    PayloadDecodeCrew _crew;
};

// Threads started once, each with a connection and a tape of its own; a
// table is split into as many rowid ranges as threads, and each thread
// parses its rows as it steps through them.
class BareRangeLoad {
public:
    BareRangeLoad(const std::filesystem::path& path, std::size_t threads) {
        // Every connection is opened before the first thread starts, so an open that throws leaves
        // no running thread behind. Even 0 gives one worker, as readAndParse borrows the first
        // one's connection.
        for (std::size_t i = 0; i < std::max<std::size_t>(1, threads); ++i) {
            _workers.push_back(std::make_unique<Worker>(path));
        }
        for (auto& worker : _workers) {
            worker->thread = std::thread([this, w = worker.get()] { _loop(*w); });
        }
    }
    ~BareRangeLoad() {
        {
            // Set under the mutex, so a worker between its check and its sleep cannot miss the
            // wake-up.
            std::lock_guard lock(_mutex);
            _stopping = true;
        }
        _wake.notify_all();
        // The threads use the mutex and condition variables, which are destroyed before
        // `_workers`, so they must have ended by here.
        for (auto& worker : _workers) {
            worker->thread.join();
        }
    }
    BareRangeLoad(const BareRangeLoad&) = delete;
    BareRangeLoad& operator=(const BareRangeLoad&) = delete;

    std::size_t readAndParse(const std::string& table) {
        // Starts as an empty range: without rows MIN is NULL, the pair stays 0 and -1, and the
        // answer is 0 with no thread woken.
        std::int64_t low = 0;
        std::int64_t high = -1;
        {
            BareSqlite& db = _workers.front()->db;
            sqlite3_stmt* bounds =
                db.prepare(("SELECT MIN(rowid), MAX(rowid) FROM " + table).c_str());
            if (sqlite3_step(bounds) == SQLITE_ROW &&
                sqlite3_column_type(bounds, 0) != SQLITE_NULL) {
                low = sqlite3_column_int64(bounds, 0);
                high = sqlite3_column_int64(bounds, 1);
            }
            sqlite3_finalize(bounds);
        }
        if (high < low) {
            return 0;
        }
        const auto count = static_cast<std::int64_t>(_workers.size());
        // Rounded so that the ranges reach `high`: rowids 1 to 10 over 4 workers give a span of 3
        // and the ranges 1-3, 4-6, 7-9 and 10-10. With rowids 1 to 2 the later workers get a low
        // above their high, which matches no row.
        const std::int64_t span = (high - low) / count + 1;
        {
            std::lock_guard lock(_mutex);
            for (std::int64_t i = 0; i < count; ++i) {
                Worker& worker = *_workers[static_cast<std::size_t>(i)];
                worker.table = table;
                worker.low = low + i * span;
                worker.high = std::min(high, worker.low + span - 1);
                worker.parsed = 0;
            }
            // Set together with the new round, so no worker can finish before it is counted.
            _pending = _workers.size();
            ++_round;
        }
        _wake.notify_all();
        std::unique_lock lock(_mutex);
        _done.wait(lock, [&] { return _pending == 0; });
        std::size_t total = 0;
        for (const auto& worker : _workers) {
            total += worker->parsed;
        }
        return total;
    }

private:
    struct Worker {
        explicit Worker(const std::filesystem::path& path) : db(path) {}
        BareSqlite db;
        JsonTape tape;
        std::map<std::string, sqlite3_stmt*> statements;
        std::string table;
        std::int64_t low = 0;
        std::int64_t high = -1;
        std::size_t parsed = 0;
        std::thread thread;
        ~Worker() {
            for (auto& [name, statement] : statements) {
                sqlite3_finalize(statement);
            }
        }
    };

    void _loop(Worker& worker) {
        // Equals the initial `_round`, so a new thread sleeps until the first round; later it
        // tells a new round from a spurious wake-up.
        std::uint64_t seen = 0;
        for (;;) {
            {
                std::unique_lock lock(_mutex);
                _wake.wait(lock, [&] { return _stopping || _round != seen; });
                if (_stopping) {
                    return;
                }
                seen = _round;
            }
            sqlite3_stmt*& statement = worker.statements[worker.table];
            if (!statement) {
                statement = worker.db.prepare(
                    ("SELECT payload FROM " + worker.table + " WHERE rowid BETWEEN ? AND ?")
                        .c_str());
            }
            sqlite3_bind_int64(statement, 1, worker.low);
            sqlite3_bind_int64(statement, 2, worker.high);
            std::size_t parsed = 0;
            while (sqlite3_step(statement) == SQLITE_ROW) {
                // Parsed in place, without a copy, which works because the text stays valid until
                // the next step.
                const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
                const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement, 0));
                if (worker.tape.read(std::string_view(data, size)) &&
                    worker.tape.root().is_object()) {
                    ++parsed;
                }
            }
            sqlite3_reset(statement);
            std::lock_guard lock(_mutex);
            worker.parsed = parsed;
            if (--_pending == 0) {
                _done.notify_all();
            }
        }
    }

    std::vector<std::unique_ptr<Worker>> _workers;
    std::mutex _mutex;
    std::condition_variable _wake;
    std::condition_variable _done;
    std::uint64_t _round = 0;
    std::size_t _pending = 0;
    bool _stopping = false;
};

}  // namespace lumbrisk
