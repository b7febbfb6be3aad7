#pragma once

#include <filesystem>
#include <stdexcept>

#include <QCoro/QCoroTask>

#include "tokens/core/token_store_codec.h"

namespace lumbrisk {

class SettingsStore;

// A save that the settings store did not confirm. Nothing of it was stored.
class TokenStoreSaveError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Loads and saves the whole token history and the closed date keys. Both
// live in the settings store; a file in the documents folder written by
// older versions is read (never written, moved or deleted) when the settings
// store holds no history, and what it holds is then copied over. There is
// no lock and no revision: each caller saves whole snapshots and the last
// save wins.
class TokenStoreService {
public:
    TokenStoreService(SettingsStore& settings, std::filesystem::path documentsFolder);

    // Never fails on bad stored data (unreadable parts are skipped or
    // defaulted, with a diagnostic line). Throws TokenStoreSaveError only
    // when copying the fallback file's tokens into the settings store fails.
    QCoro::Task<TokenStoreSnapshot> load();

    // Writes the history and the sorted closed keys in one settings write:
    // both change or, when the write fails, neither does, so a token the
    // user was told was not saved never turns up later. Throws
    // TokenStoreSaveError.
    QCoro::Task<void> save(TokenStoreSnapshot snapshot);

    std::filesystem::path fallbackFile() const;

private:
    static TokenStoreSnapshot _loadFileFallback(const std::filesystem::path& path);
    QCoro::Task<void> _write(const TokenStoreSnapshot& snapshot);

    SettingsStore& _settings;
    std::filesystem::path _documents;
};

}  // namespace lumbrisk
