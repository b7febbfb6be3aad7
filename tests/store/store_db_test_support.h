#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <chrono>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include <qcoro/qcorotask.h>

#include "platform/settings_store.h"
#include "store/persistence/billing_store_service.h"

#include "support/event_loop.h"
#include "support/task_runner.h"

namespace lumbrisk::testing {

template <typename T>
T runTask(QCoro::Task<T> task) {
    return run(std::move(task));
}

// Synchronous SQLite access for checking a file from outside the store.
class RawDb {
public:
    explicit RawDb(const std::filesystem::path& path) {
        if (sqlite3_open_v2(path.c_str(), &_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            const std::string message = sqlite3_errmsg(_db);
            sqlite3_close(_db);
            throw std::runtime_error(message);
        }
    }
    ~RawDb() { sqlite3_close(_db); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    void exec(const std::string& sql) {
        char* error = nullptr;
        if (sqlite3_exec(_db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            const std::string message = error ? error : "error";
            sqlite3_free(error);
            throw std::runtime_error(message + " in " + sql);
        }
    }
    // Every row, every column as text ("NULL" for NULL).
    std::vector<std::vector<std::string>> rows(const std::string& sql) {
        std::vector<std::vector<std::string>> out;
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(_db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
            throw std::runtime_error(std::string(sqlite3_errmsg(_db)) + " in " + sql);
        }
        int code = 0;
        while ((code = sqlite3_step(statement)) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                const auto* text = sqlite3_column_text(statement, i);
                row.push_back(text ? reinterpret_cast<const char*>(text) : "NULL");
            }
            out.push_back(std::move(row));
        }
        sqlite3_finalize(statement);
        if (code != SQLITE_DONE) {
            throw std::runtime_error(std::string(sqlite3_errmsg(_db)) + " in " + sql);
        }
        return out;
    }
    std::string value(const std::string& sql) {
        const auto all = rows(sql);
        return all.empty() || all.front().empty() ? std::string("<none>") : all.front().front();
    }
    std::vector<std::string> column(const std::string& sql) {
        std::vector<std::string> out;
        for (auto& row : rows(sql)) {
            out.push_back(row.empty() ? "" : row.front());
        }
        return out;
    }

private:
    sqlite3* _db = nullptr;
};

// Opens a store a killed process left as the program would: the file passes
// SQLite's integrity check and the store service loads it whole. What fails
// is added to `problems`; nothing is given when the store does not open.
inline std::optional<BillingStoreSnapshot> loadKilledStore(
    const std::filesystem::path& database, const std::filesystem::path& settingsFile,
    std::vector<std::string>& problems) {
    if (std::filesystem::exists(database)) {
        RawDb raw(database);
        const std::string integrity = raw.value("PRAGMA integrity_check");
        if (integrity != "ok") {
            problems.push_back("integrity check: " + integrity);
        }
    }
    SettingsStore settings(settingsFile);
    BillingStoreService store(settings);
    store.selectDatabasePath(database);
    std::optional<BillingStoreSnapshot> snapshot;
    try {
        snapshot = runTask(store.load(BillingStoreLoadScope::full));
    } catch (const std::exception& e) {
        problems.push_back(std::string("the store does not open: ") + e.what());
    }
    runTask(store.close());
    return snapshot;
}

// The problems, one an indented line each, for a failure message.
inline std::string describeProblems(const std::vector<std::string>& problems) {
    std::string text;
    for (const auto& problem : problems) {
        text += "\n  " + problem;
    }
    return text;
}

inline std::string fileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

// A store in a temporary folder with its own settings file. Each test starts
// with its own store service, no database open, pointed at its file.
class StoreTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(_dir.isValid());
        _settings = std::make_unique<SettingsStore>(folder() / "settings" / "settings.json");
        _store = std::make_unique<BillingStoreService>(*_settings);
        _store->selectDatabasePath(dbPath());
    }
    void TearDown() override { runTask(store().close()); }

    std::filesystem::path folder() const { return _dir.path().toStdString(); }
    std::filesystem::path dbPath() const { return folder() / "databases" / "lumbrisk_billing.db"; }
    SettingsStore& settings() { return *_settings; }
    BillingStoreService& store() { return *_store; }
    // Closes the store's handle so the next call opens the file afresh.
    void closeStore() {
        runTask(store().close());
        store().selectDatabasePath(dbPath());
    }

private:
    QTemporaryDir _dir;
    std::unique_ptr<SettingsStore> _settings;
    std::unique_ptr<BillingStoreService> _store;
};

}  // namespace lumbrisk::testing
