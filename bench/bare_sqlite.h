/*
 * Opens one SQLite connection, sets it up and closes it with the object; a failing call throws
 * std::runtime_error.
 */
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <stdexcept>

namespace lumbrisk {

// A bare SQLite connection with the store's settings (WAL, synchronous=FULL):
// the baseline the store's own figures are read against.
class BareSqlite {
public:
    explicit BareSqlite(const std::filesystem::path& path) {
        if (sqlite3_open(path.c_str(), &_db) != SQLITE_OK) {
            throw std::runtime_error("open failed");
        }
        exec("PRAGMA journal_mode=WAL");
        // Unlike the WAL mode, which the database file remembers, this setting belongs to the
        // connection and must be made on each open.
        exec("PRAGMA synchronous=FULL");
    }
    ~BareSqlite() { sqlite3_close(_db); }
    BareSqlite(const BareSqlite&) = delete;
    BareSqlite& operator=(const BareSqlite&) = delete;

    void exec(const char* sql) {
        if (sqlite3_exec(_db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
            throw std::runtime_error(sqlite3_errmsg(_db));
        }
    }
    // The caller owns the statement and must finalise it before this object goes, or the
    // connection cannot be closed.
    sqlite3_stmt* prepare(const char* sql) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(_db, sql, -1, &statement, nullptr) != SQLITE_OK) {
            throw std::runtime_error(sqlite3_errmsg(_db));
        }
        return statement;
    }
    sqlite3* db() { return _db; }

private:
    sqlite3* _db = nullptr;
};

}  // namespace lumbrisk
