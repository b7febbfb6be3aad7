#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QString>

#include <QCoro/QCoroTask>

#include "core/timestamp.h"
#include "tokens/core/token_entry.h"
#include "tokens/core/token_price_list.h"
#include "tokens/core/token_store_codec.h"

namespace lumbrisk {

class PrintCallerContext;

// What a token controller needs of the screen it works for. The view owns
// it and hands it out shared, so an action that resumes after the screen
// went finds `isShown()` false and shows nothing.
class TokenUiPort {
public:
    virtual ~TokenUiPort() = default;
    virtual bool isShown() const = 0;
    // A 4-second snack bar over the screen, while it is shown.
    virtual void showSnackBar(const QString& text) = 0;
    // A yes-or-no dialog that only its buttons close; no answers false.
    virtual QCoro::Task<bool> ask(QString title, QString text, QString noLabel,
                                  QString yesLabel) = 0;
    // Opens the modify screen for `entry` over this screen; the new lines,
    // or nothing when it was left without saving.
    virtual QCoro::Task<std::optional<std::vector<TokenItem>>> modifyToken(
        std::shared_ptr<TokenEntry> entry, TokenPriceList prices) = 0;
    // The screen as the print service sees it.
    virtual PrintCallerContext& printContext() = 0;
};

// The token store and the price list as the token controllers reach them.
struct TokenStorePorts {
    std::function<QCoro::Task<TokenStoreSnapshot>()> loadHistory;
    std::function<QCoro::Task<void>(TokenStoreSnapshot)> saveHistory;
    std::function<QCoro::Task<TokenPriceList>()> loadPrices;
    std::function<QCoro::Task<void>(TokenPriceList)> savePrices;
    // Where an unreadable price list file was kept, until the owner has
    // seen it in the price list manager.
    std::function<std::optional<std::filesystem::path>()> keptPriceList = [] {
        return std::optional<std::filesystem::path>();
    };
    // The local time a token or modification is stamped with.
    std::function<Timestamp()> now = [] { return Timestamp::now(); };
};

// The history and closed date keys that the token home and the screens it
// opens share: every screen reads the same lists, so a change made by one
// action shows on the others' next build.
using TokenBook = std::shared_ptr<TokenStoreSnapshot>;

// The six actions the token history screen calls on its opener's book.
// Each may throw (a save the settings store refused); the change in memory
// then stays.
struct TokenHistoryActions {
    std::function<QCoro::Task<void>()> save;
    std::function<QCoro::Task<void>(std::string dateKey)> closeDateCycle;
    std::function<QCoro::Task<void>()> closeAllOpenCycles;
    std::function<QCoro::Task<void>()> clearHistory;
    std::function<QCoro::Task<void>(std::shared_ptr<TokenUiPort>, std::shared_ptr<TokenEntry>)>
        modify;
    std::function<QCoro::Task<void>(std::shared_ptr<TokenUiPort>, std::shared_ptr<TokenEntry>)>
        reprint;
};

// The text every failed token save shows.
inline const QString kTokenSaveFailedText =
    QStringLiteral("Token could not be saved. Please try again.");

}  // namespace lumbrisk
