#include "tokens/storage/token_store_service.h"

#include <system_error>

#include "async/thread_call.h"
#include "core/log.h"
#include "platform/settings_store.h"
#include "tokens/storage/token_files.h"

namespace lumbrisk {
namespace {

// The closed keys as they are stored: a list of texts, or (from older
// versions) a text holding a JSON array. Other kinds read as no keys.
Json storedClosedKeys(const SettingsStore& settings) {
    if (auto list = settings.getStringList(TokenStoreCodec::kClosedDateKeysKey)) {
        return Json(*list);
    }
    if (auto text = settings.getString(TokenStoreCodec::kClosedDateKeysKey)) {
        return Json(*text);
    }
    return Json();
}

}  // namespace

TokenStoreService::TokenStoreService(SettingsStore& settings, std::filesystem::path documentsFolder)
    : _settings(settings), _documents(std::move(documentsFolder)) {}

std::filesystem::path TokenStoreService::fallbackFile() const {
    return _documents / TokenStoreCodec::kFallbackFileName;
}

QCoro::Task<TokenStoreSnapshot> TokenStoreService::load() {
    const auto text = _settings.getString(TokenStoreCodec::kHistoryKey);
    if (text && !TokenStoreCodec::isBlank(*text)) {
        TokenStoreSnapshot snapshot;
        snapshot.history = TokenStoreCodec::_decodeHistoryJson(*text);
        snapshot.closedDateKeys =
            TokenStoreCodec::_decodeClosedDateKeys(storedClosedKeys(_settings));
        co_return snapshot;
    }
    // An older store's file may be large: read and decode it on a worker.
    auto reading = onWorker([path = fallbackFile()] { return _loadFileFallback(path); });
    TokenStoreSnapshot fallback = co_await reading;
    if (!fallback.empty()) {
        // From now on the settings store holds the tokens.
        auto writing = _write(fallback);
        co_await writing;
    }
    co_return fallback;
}

QCoro::Task<void> TokenStoreService::save(TokenStoreSnapshot snapshot) {
    auto writing = _write(snapshot);
    co_await writing;
}

QCoro::Task<void> TokenStoreService::_write(const TokenStoreSnapshot& snapshot) {
    std::string history;
    try {
        history = TokenStoreCodec::encodeHistory(snapshot.history);
    } catch (const std::exception& error) {
        throw TokenStoreSaveError(std::string("The token history could not be written: ") +
                                  error.what());
    }
    const SettingsStore::Batch batch{
        {TokenStoreCodec::kHistoryKey, SettingsValue(std::move(history))},
        {TokenStoreCodec::kClosedDateKeysKey,
         SettingsValue(TokenStoreCodec::sortedClosedKeys(snapshot.closedDateKeys))},
    };
    // Awaited, so a save the file did not take is reported and put back.
    const bool written = co_await _settings.write(batch);
    if (!written) {
        throw TokenStoreSaveError("The settings store failed to save the token history.");
    }
}

TokenStoreSnapshot TokenStoreService::_loadFileFallback(const std::filesystem::path& path) {
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        if (error) {
            logLine("Token file fallback load failed: " + error.message());
        }
        return {};
    }
    std::string text;
    try {
        text = readTokenFile(path);
    } catch (const std::exception& failure) {
        logLine(std::string("Token file fallback load failed: ") + failure.what());
        return {};
    }
    return TokenStoreCodec::_decodeFallbackText(text);
}

}  // namespace lumbrisk
