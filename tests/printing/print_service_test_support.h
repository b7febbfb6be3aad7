/*
 * Stands in for the printer spooler in tests: it notes each call in order, keeps the bytes it
 * accepts and fails, throws or blocks as its public fields say. A test sets those fields, lets the
 * code under test print and then reads the records. One mutex guards the records, so they can be
 * read while a write is blocked on another thread; the readers return copies for that reason.
 */
#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <qcoro/qcorotask.h>

#include "platform/raw_spooler.h"

#include "support/event_loop.h"
#include "support/task_runner.h"

namespace lumbrisk::testing {

// A spooler that records every call and fails or blocks where told.
class FakeSpooler : public RawSpooler {
public:
    // Set these fields before printing starts, since a test changes them without taking the mutex.
    bool failOpen = false;
    bool failStartDocument = false;
    bool failStartPage = false;
    bool failEndDocument = false;
    // The answer of each write in turn: a count taken, 0 for a failed call;
    // past the list every write takes all it is given.
    std::vector<std::int64_t> writeAnswers;
    bool throwOnWrite = false;
    bool blockWrites = false;  // until release()

    std::vector<std::string> calls() const {
        std::lock_guard lock(_mutex);
        return _calls;
    }
    std::vector<std::pair<std::size_t, std::size_t>> writes() const {
        std::lock_guard lock(_mutex);
        return _writes;
    }
    std::vector<std::uint8_t> received() const {
        std::lock_guard lock(_mutex);
        return _received;
    }
    std::string documentName() const {
        std::lock_guard lock(_mutex);
        return _documentName;
    }
    // Lasts for good: once released, later writes do not block either.
    void release() {
        std::lock_guard lock(_mutex);
        _released = true;
        _changed.notify_all();
    }

    Handle openPrinter(const std::string& printerName) override {
        _record("open " + printerName);
        // Zero stands for a failed open; startDocument accepts no handle but 42.
        return failOpen ? 0 : 42;
    }
    std::uint32_t startDocument(Handle handle, const std::string& documentName,
                                const std::string& dataType) override {
        // Must come before the lock, as _record takes the same mutex and it is not recursive.
        _record("startDocument " + dataType);
        std::lock_guard lock(_mutex);
        _documentName = documentName;
        return failStartDocument || handle != 42 ? 0 : 7;
    }
    bool startPage(Handle) override {
        _record("startPage");
        return !failStartPage;
    }
    bool write(Handle, const std::uint8_t* bytes, std::uint32_t count,
               std::uint32_t& written) override {
        std::unique_lock lock(_mutex);
        // Added directly because the lock is already held; _record would deadlock here.
        _calls.push_back("write");
        if (blockWrites) {
            // Waiting gives up the mutex, so release and the readers can get in.
            _changed.wait(lock, [&] { return _released; });
        }
        if (throwOnWrite) {
            throw std::runtime_error("spooler went away");
        }
        const std::size_t index = _writes.size();
        // Holds the offset reached so far and the count offered. If the first answer is 3 for 10
        // bytes, the entries begin with (0, 10), and the next write starts at offset 3.
        _writes.emplace_back(_received.size(), count);
        std::int64_t taken = index < writeAnswers.size() ? writeAnswers[index] : count;
        written = static_cast<std::uint32_t>(taken);
        if (taken <= 0) {
            return false;
        }
        // An answer above the count is reported as it is, but no more bytes are copied than were
        // offered.
        _received.insert(_received.end(), bytes,
                         bytes + std::min<std::int64_t>(taken, static_cast<std::int64_t>(count)));
        return true;
    }
    bool endPage(Handle) override {
        _record("endPage");
        return true;
    }
    bool endDocument(Handle) override {
        _record("endDocument");
        return !failEndDocument;
    }
    bool closePrinter(Handle) override {
        _record("close");
        return true;
    }

private:
    void _record(std::string call) {
        std::lock_guard lock(_mutex);
        _calls.push_back(std::move(call));
    }

    mutable std::mutex _mutex;
    std::condition_variable _changed;
    bool _released = false;
    std::vector<std::string> _calls;
    std::vector<std::pair<std::size_t, std::size_t>> _writes;
    std::vector<std::uint8_t> _received;
    std::string _documentName;
};

}  // namespace lumbrisk::testing
