#include "store/persistence/sql_checkpointer.h"

#include <sqlite3.h>

#include <string>
#include <utility>

namespace lumbrisk {

SqlCheckpointer::SqlCheckpointer(std::filesystem::path path, int pages, std::int64_t synchronous)
    : _path(std::move(path)),
      _pages(pages),
      _ceiling(pages * kCeilingMarks),
      _synchronous(synchronous) {}

SqlCheckpointer::~SqlCheckpointer() {
    stop();
}

int SqlCheckpointer::onCommit(void* self, sqlite3*, const char*, int walPages) noexcept {
    try {
        static_cast<SqlCheckpointer*>(self)->_committed(walPages);
    } catch (...) {
    }
    return SQLITE_OK;
}

void SqlCheckpointer::foldOnWriterIfDue(sqlite3* writer, std::chrono::milliseconds busyTimeout) {
    if (!_writerFoldDue || !_bounded) {
        return;
    }
    _writerFoldDue = false;
    {
        std::unique_lock lock(_mutex);
        if (_held || _stopped) {
            return;
        }
        _writerFolding = true;
        _wake.wait(lock, [this] { return !_running; });
    }
    // No wait for a reader: the counter's next write never waits
    // behind a history read.
    sqlite3_busy_timeout(writer, 0);
    int journal = 0;
    int copied = 0;
    if (sqlite3_wal_checkpoint_v2(writer, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &journal, &copied) ==
        SQLITE_OK) {
        _copied = 0;
        _lastWalPages = 0;
    }
    sqlite3_busy_timeout(writer, static_cast<int>(busyTimeout.count()));
    {
        std::lock_guard lock(_mutex);
        _writerFolding = false;
    }
    _wake.notify_all();
}

void SqlCheckpointer::hold(bool held) {
    {
        std::lock_guard lock(_mutex);
        _held = held;
    }
    _wake.notify_all();
}

void SqlCheckpointer::settle() {
    std::unique_lock lock(_mutex);
    _wake.wait(lock, [this] { return _stopped || (!_running && (!_waiting || _held)); });
}

void SqlCheckpointer::stop() {
    {
        std::lock_guard lock(_mutex);
        _stopped = true;
        _waiting = false;
    }
    _wake.notify_all();
    if (_worker.joinable()) {
        _worker.join();
    }
}

void SqlCheckpointer::_committed(int walPages) {
    if (walPages < _lastWalPages) {
        // The journal started again from its head.
        _copied = 0;
    }
    _lastWalPages = walPages;
    if (walPages >= _ceiling) {
        _writerFoldDue = true;
    }
    const int copied = _copied;
    // A count from before the journal started again is taken for none.
    if (walPages - (copied <= walPages ? copied : 0) < _pages) {
        return;
    }
    _ask();
}

void SqlCheckpointer::_ask() {
    {
        std::lock_guard lock(_mutex);
        if (_stopped || _waiting) {
            return;
        }
        if (!_worker.joinable()) {
            _worker = std::thread([this] { _loop(); });
        }
        _waiting = true;
    }
    _wake.notify_all();
}

void SqlCheckpointer::_loop() {
    std::unique_lock lock(_mutex);
    while (true) {
        _wake.wait(lock, [this] { return _stopped || (_waiting && !_held && !_writerFolding); });
        if (_stopped) {
            break;
        }
        _waiting = false;
        _running = true;
        lock.unlock();
        const bool framesLeft = _checkpoint();
        lock.lock();
        _running = false;
        if (framesLeft && _bounded && !_stopped) {
            _waiting = true;
        }
        _wake.notify_all();
    }
    lock.unlock();
    if (_db) {
        // The writer is still open, so this is never the last connection;
        // it must not checkpoint on its way out all the same.
        sqlite3_db_config(_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
        sqlite3_close_v2(_db);
        _db = nullptr;
    }
}

bool SqlCheckpointer::_checkpoint() {
    if (!_db) {
        // The writer made the file: never created here.
        const int code = sqlite3_open_v2(_path.c_str(), &_db,
                                         SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        const std::string synchronous = "PRAGMA synchronous=" + std::to_string(_synchronous);
        if (code != SQLITE_OK ||
            sqlite3_exec(_db, synchronous.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            sqlite3_close_v2(_db);
            _db = nullptr;
            return false;
        }
    }
    // A checkpoint another connection runs makes this one busy: the
    // journal then waits for the next ask.
    int journal = 0;
    int copied = 0;
    const int before = _copied;
    if (sqlite3_wal_checkpoint_v2(_db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &journal, &copied) !=
        SQLITE_OK) {
        return false;
    }
    _copied = copied;
    return copied < journal && copied != before;
}

}  // namespace lumbrisk
