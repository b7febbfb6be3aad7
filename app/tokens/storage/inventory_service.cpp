#include "tokens/storage/inventory_service.h"

#include <stdexcept>
#include <string>
#include <utility>

#include "async/thread_call.h"
#include "core/text.h"
#include "platform/atomic_file.h"
#include "platform/settings_store.h"
#include "platform/unreadable_file.h"
#include "platform/whole_file.h"
#include "tokens/storage/token_files.h"

namespace lumbrisk {
namespace {

namespace fs = std::filesystem;

// Bad content reads as an empty list; text that is not UTF-8 is an error of
// the file, passed on like any other.
TokenPriceList readPriceListFile(const fs::path& path) {
    const std::string text = readTokenFile(path);
    if (!isValidUtf8(text)) {
        throw std::runtime_error(path.string() + " is not UTF-8 text.");
    }
    return TokenPriceListFormat::_decodeMap(text);
}

// Whether the file can be read as a price list, empty or not.
bool isReadablePriceList(const fs::path& path) {
    try {
        return TokenPriceListFormat::decodeStrict(readTokenFile(path)).has_value();
    } catch (const std::runtime_error&) {
        return false;
    }
}

// A file the user picked: refused unread when it is too large or no regular
// file at all.
TokenPriceList readImportFile(const fs::path& path) {
    std::error_code missing;
    if (fs::status(path, missing).type() == fs::file_type::not_found) {
        return {};
    }
    std::string text;
    try {
        text = readWholeFile(path, TokenPriceListFormat::kImportSizeLimit);
    } catch (const FileReadError& error) {
        switch (error.step()) {
            case FileReadError::Step::NotAFile:
                throw PriceListImportRefused(TokenPriceListFormat::kImportNotAFileText);
            case FileReadError::Step::TooLarge:
                throw PriceListImportRefused(TokenPriceListFormat::kImportTooLargeText);
            case FileReadError::Step::Open:
            case FileReadError::Step::Read:
                break;
        }
        throw std::runtime_error("Could not read " + path.string() + ": " + error.code().message());
    }
    if (!isValidUtf8(text)) {
        throw std::runtime_error(path.string() + " is not UTF-8 text.");
    }
    return TokenPriceListFormat::_decodeMap(text);
}

void writeListFile(const fs::path& path, const TokenPriceList& list) {
    fs::create_directories(path.parent_path());
    writeFileAtomically(path, TokenPriceListFormat::encode(list), true);
}

}  // namespace

InventoryService::InventoryService(SettingsStore& settings, fs::path documentsFolder,
                                   fs::path temporaryFolder)
    : _settings(settings),
      _documents(std::move(documentsFolder)),
      _temporary(std::move(temporaryFolder)) {}

fs::path InventoryService::_file(std::string_view name) const {
    return _documents / fs::path(name);
}

QCoro::Task<TokenPriceList> InventoryService::load() {
    const fs::path file = _file(TokenPriceListFormat::kFileName);
    TokenPriceList list;
    if (fs::exists(file)) {
        std::optional<TokenPriceList> stored;
        try {
            stored = TokenPriceListFormat::decodeStrict(readTokenFile(file));
        } catch (const std::runtime_error&) {
            // Unreadable: _writePriceList below keeps it aside.
        }
        if (stored && !stored->empty()) {
            co_return *stored;
        }
        // The file is the list from the first start on: a list the owner
        // emptied stays empty, and the older settings list, which still
        // holds every product deleted since, is never read again.
    } else if (const auto text = _settings.getString(TokenPriceListFormat::kSettingsFallbackKey);
               text && !text->empty()) {
        // The first start after the upgrade: the list moves to the file.
        list = TokenPriceListFormat::_decodeMap(*text);
    }
    _writePriceList(list);
    co_return list;
}

QCoro::Task<void> InventoryService::save(TokenPriceList list) {
    _writePriceList(list);
    co_return;
}

void InventoryService::_writePriceList(const TokenPriceList& list) {
    const fs::path file = _file(TokenPriceListFormat::kFileName);
    if (fs::exists(file) && !isReadablePriceList(file)) {
        _keptAside = linkUnreadableFileAside(file, "Price list file");
    }
    writeListFile(file, list);
}

QCoro::Task<void> InventoryService::backup(TokenPriceList list) {
    writeListFile(_file(TokenPriceListFormat::kBackupFileName), list);
    const SettingsStore::Batch batch{
        {TokenPriceListFormat::kBackupTimeKey, SettingsValue(Timestamp::now().millis())}};
    const bool written = co_await _settings.write(batch);
    if (!written) {
        throw std::runtime_error("The settings store failed to save the price list backup time.");
    }
}

InventoryService::Window InventoryService::_backupWindow() const {
    const auto time = _settings.getInt(TokenPriceListFormat::kBackupTimeKey);
    if (!time) {
        return Window::None;
    }
    return TokenPriceListFormat::isWithinBackupWindow(Timestamp::now().millis(), *time)
               ? Window::Within
               : Window::Expired;
}

QCoro::Task<bool> InventoryService::hasRecoverableBackup() {
    switch (_backupWindow()) {
        case Window::None:
            co_return false;
        case Window::Expired:
            co_await _clearBackup();
            co_return false;
        case Window::Within:
            break;
    }
    co_return fs::exists(_file(TokenPriceListFormat::kBackupFileName));
}

QCoro::Task<std::optional<TokenPriceList>> InventoryService::restoreBackup() {
    auto reading = recoverableBackup();
    std::optional<TokenPriceList> list = co_await reading;
    if (list) {
        co_await _clearBackup();
    }
    co_return list;
}

QCoro::Task<std::optional<TokenPriceList>> InventoryService::recoverableBackup() {
    switch (_backupWindow()) {
        case Window::None:
            co_return std::nullopt;
        case Window::Expired:
            co_await _clearBackup();
            co_return std::nullopt;
        case Window::Within:
            break;
    }
    const fs::path file = _file(TokenPriceListFormat::kBackupFileName);
    if (!fs::exists(file)) {
        co_return std::nullopt;
    }
    co_return readPriceListFile(file);
}

QCoro::Task<void> InventoryService::clearBackup() {
    co_await _clearBackup();
}

QCoro::Task<void> InventoryService::_clearBackup() {
    // The time goes first: should it fail, the backup stays whole and
    // recoverable.
    const SettingsStore::Batch batch{{TokenPriceListFormat::kBackupTimeKey, std::nullopt}};
    const bool written = co_await _settings.write(batch);
    if (!written) {
        throw std::runtime_error("The settings store failed to forget the price list backup.");
    }
    fs::remove(_file(TokenPriceListFormat::kBackupFileName));
}

QCoro::Task<fs::path> InventoryService::exportToFile(TokenPriceList list) {
    const fs::path file = _temporary / TokenPriceListFormat::exportFileName(Timestamp::now());
    writeListFile(file, list);
    co_return file;
}

QCoro::Task<TokenPriceList> InventoryService::importFromFile(fs::path path) {
    // The user may pick anything: read and decode it on a worker.
    auto reading = onWorker([path] { return readImportFile(path); });
    co_return co_await reading;
}

}  // namespace lumbrisk
