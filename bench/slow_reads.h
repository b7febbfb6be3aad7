/*
 * Puts a copy of SQLite's default file system in its place, with the open call replaced, so that a
 * file opened through it is a small wrapper in front of the real one. Calls on the wrapper find
 * the real file and go on to its own methods; the read call first counts itself and sleeps for the
 * current delay, and memory mapping is declined. The delay and the count are atomics shared by all
 * connections of the process. `install` has to come before the first open, while the delay may
 * change at any time.
 */
#pragma once

// An old disk or a busy network drive: every read SQLite makes from a
// database or journal file waits `delay` first, while switched on. The shim
// wraps the default file system of SQLite and is made the default before any
// connection opens (a connection keeps the file system it opened with), so
// the switch reaches the connections already open. Writes and syncs are left
// at their own speed.

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <thread>

namespace lumbrisk::bench {

class SlowReads {
public:
    // Call once, before the first database opens.
    static void install() {
        // The initializer of a static runs once, even with several threads calling. A second pass
        // would find the shim as the default, wrap it in itself and make `_open` call itself
        // without end. If it throws, the next call tries again.
        static const bool done = [] {
            sqlite3_vfs* real = sqlite3_vfs_find(nullptr);
            if (!real) {
                throw std::runtime_error("no SQLite file system");
            }
            _real() = real;
            sqlite3_vfs& vfs = _vfs();
            // Copies every function pointer, so deleting files, resolving paths and the rest go
            // straight to the real file system's code; only xOpen is replaced below.
            std::memcpy(&vfs, real, sizeof vfs);
            vfs.pNext = nullptr;
            vfs.zName = "lumbrisk_slow_reads";
            // SQLite allocates this many bytes per file, so one block holds `File` and the real
            // file's object behind it. With 8-byte pointers `File` takes 16 bytes, and a real size
            // of 120 would give 136.
            vfs.szOsFile = static_cast<int>(sizeof(File)) + real->szOsFile;
            vfs.xOpen = &_open;
            if (sqlite3_vfs_register(&vfs, 1) != SQLITE_OK) {
                throw std::runtime_error("the slow file system did not register");
            }
            return true;
        }();
        (void)done;
    }

    // Zero switches the delay off. A read already sleeping finishes its old delay; the next one
    // takes the new value.
    static void setDelay(std::chrono::microseconds delay) { _delayUs() = delay.count(); }
    static std::chrono::microseconds delay() { return std::chrono::microseconds(_delayUs()); }
    // Reads made since the last reset, slowed or not.
    static long reads() { return _reads(); }
    static void resetReads() { _reads() = 0; }

private:
    // `base` must stay the first member: SQLite knows only the sqlite3_file at the start, and the
    // methods cast that pointer back to `File`.
    struct File {
        sqlite3_file base;
        sqlite3_file* real;
    };

    static sqlite3_vfs*& _real() {
        static sqlite3_vfs* real = nullptr;
        return real;
    }
    static sqlite3_vfs& _vfs() {
        static sqlite3_vfs vfs{};
        return vfs;
    }
    static std::atomic<long>& _delayUs() {
        static std::atomic<long> delay{0};
        return delay;
    }
    static std::atomic<long>& _reads() {
        static std::atomic<long> reads{0};
        return reads;
    }
    static sqlite3_file* _inner(sqlite3_file* file) { return reinterpret_cast<File*>(file)->real; }

    static int _open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* file, int flags,
                     int* outFlags) {
        auto* own = reinterpret_cast<File*>(file);
        own->real = reinterpret_cast<sqlite3_file*>(own + 1);
        // SQLite calls xClose after an open, even a failed one, if pMethods is set, so it stays
        // null until there is a real file to close.
        own->base.pMethods = nullptr;
        const int code = _real()->xOpen(_real(), name, own->real, flags, outFlags);
        // The real file's methods decide here, not `code`: an open that failed but left methods
        // set still needs its close passed on.
        if (own->real->pMethods) {
            static const sqlite3_io_methods methods = _methods();
            own->base.pMethods = &methods;
        }
        return code;
    }

    static sqlite3_io_methods _methods() {
        sqlite3_io_methods m{};
        m.iVersion = 3;
        m.xClose = [](sqlite3_file* f) {
            sqlite3_file* real = _inner(f);
            return real->pMethods->xClose(real);
        };
        m.xRead = [](sqlite3_file* f, void* out, int amount, sqlite3_int64 offset) {
            ++_reads();
            // Loaded once, so the test and the sleep use the same value. At 2000 microseconds, ten
            // reads on one connection wait at least 20 ms.
            if (const long us = _delayUs(); us > 0) {
                std::this_thread::sleep_for(std::chrono::microseconds(us));
            }
            sqlite3_file* real = _inner(f);
            return real->pMethods->xRead(real, out, amount, offset);
        };
        m.xWrite = [](sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset) {
            sqlite3_file* real = _inner(f);
            return real->pMethods->xWrite(real, data, amount, offset);
        };
        m.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
            sqlite3_file* real = _inner(f);
            return real->pMethods->xTruncate(real, size);
        };
        m.xSync = [](sqlite3_file* f, int flags) {
            sqlite3_file* real = _inner(f);
            return real->pMethods->xSync(real, flags);
        };
        m.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) {
            sqlite3_file* real = _inner(f);
            return real->pMethods->xFileSize(real, size);
        };
        m.xLock = [](sqlite3_file* f, int lock) {
            sqlite3_file* real = _inner(f);
            return real->pMethods->xLock(real, lock);
        };
        m.xUnlock = [](sqlite3_file* f, int lock) {
            sqlite3_file* real = _inner(f);
            return real->pMethods->xUnlock(real, lock);
        };
        m.xCheckReservedLock = [](sqlite3_file* f, int* out) {
            sqlite3_file* real = _inner(f);
            return real->pMethods->xCheckReservedLock(real, out);
        };
        m.xFileControl = [](sqlite3_file* f, int op, void* arg) {
            sqlite3_file* real = _inner(f);
            return real->pMethods->xFileControl(real, op, arg);
        };
        m.xSectorSize = [](sqlite3_file* f) {
            sqlite3_file* real = _inner(f);
            return real->pMethods->xSectorSize(real);
        };
        m.xDeviceCharacteristics = [](sqlite3_file* f) {
            sqlite3_file* real = _inner(f);
            return real->pMethods->xDeviceCharacteristics(real);
        };
        m.xShmMap = [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
            sqlite3_file* real = _inner(f);
            return real->pMethods->xShmMap(real, page, size, extend, out);
        };
        m.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) {
            sqlite3_file* real = _inner(f);
            return real->pMethods->xShmLock(real, offset, n, flags);
        };
        m.xShmBarrier = [](sqlite3_file* f) {
            sqlite3_file* real = _inner(f);
            real->pMethods->xShmBarrier(real);
        };
        m.xShmUnmap = [](sqlite3_file* f, int deleteFlag) {
            sqlite3_file* real = _inner(f);
            return real->pMethods->xShmUnmap(real, deleteFlag);
        };
        // No memory-mapped pages: every page goes through xRead.
        m.xFetch = [](sqlite3_file*, sqlite3_int64, int, void** out) {
            *out = nullptr;
            // A null page with SQLITE_OK tells SQLite that nothing is mapped, and it falls back to
            // xRead.
            return SQLITE_OK;
        };
        m.xUnfetch = [](sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; };
        return m;
    }
};

}  // namespace lumbrisk::bench
