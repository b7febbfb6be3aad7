#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QCoro/QCoroTask>

#include "async/completion.h"
#include "tokens/controllers/token_mode_ports.h"
#include "ui/base/screen_controller.h"

namespace lumbrisk {

class InventoryService;
class PrinterService;
class TokenStoreService;

// The ports of the real token store and price list.
TokenStorePorts tokenStorePorts(TokenStoreService& tokens, InventoryService& inventory);

// Prints a duplicate of `entry` on the saved printer and says how it went
// over `ui` ("Duplicate token printed", with a final period where
// `withPeriod`). A voided token prints nothing; a print that throws shows
// its error instead of passing it on.
QCoro::Task<void> printDuplicateToken(PrinterService& printer, std::shared_ptr<TokenUiPort> ui,
                                      std::shared_ptr<TokenEntry> entry, bool withPeriod);

// The token generator's state: the line being entered, the multi-item
// buffer, the price list and the shared history book; issuing a token, the
// new-product offers, the session re-check and the history actions.
class TokenHomeController : public ScreenController {
    Q_OBJECT
public:
    // `checkSession` answers whether this PC is still set up (the store and
    // the PIN set-up); when not, it has already sent the user to the start.
    TokenHomeController(TokenStorePorts store, std::function<QCoro::Task<bool>()> checkSession,
                        PrinterService& printer, std::shared_ptr<TokenUiPort> ui,
                        QObject* parent = nullptr);
    ~TokenHomeController() override;

    // Loads the history and the price list (once each).
    void start();
    QCoro::Task<void> _loadHistory();
    QCoro::Task<void> _loadInventory();
    bool historyLoaded() const { return _historyLoaded.isComplete() && !_historyLoadFailed; }
    // While held (a layer such as the first-run guide covers the screen)
    // messages that must be read wait: the kept unreadable price list file is
    // named once the hold ends.
    void holdNotices(bool held);

    const TokenBook& book() const { return _book; }
    const TokenPriceList& prices() const { return _prices; }
    const std::vector<std::string>& names() const { return _names; }

    // The line being entered.
    const QString& productText() const { return _productText; }
    const QString& pickedName() const { return _pickedName; }
    const QString& priceText() const { return _priceText; }
    std::int64_t quantity() const { return _quantity; }
    double unitPrice() const { return _unitPrice; }
    // What the user typed (the view's text edits only).
    void setProductText(const QString& text);
    void setPriceText(const QString& text);
    void _onLiquorSelected(const QString& name);
    void increaseQuantity();
    void decreaseQuantity();
    // Up to 12 price list names matching the product text.
    QStringList suggestions() const;

    const std::vector<TokenItem>& buffer() const { return _buffer; }
    void removeBufferItem(int index);
    double _bufferTotal() const;

    void _addItemToBuffer();
    // Issues a token of the buffer, or of the line being entered, and saves
    // it; a second press while one is issued does nothing.
    QCoro::Task<void> _generateToken();
    QCoro::Task<void> _promptSaveNewProducts(std::shared_ptr<TokenUiPort> ui,
                                             std::vector<TokenItem> lines);

    // True when the last check is under 5 minutes old (unless forced), else
    // the result of a check shared by every caller meanwhile.
    QCoro::Task<bool> _ensureSessionAccess(bool force = false);
    // The application came back to the foreground.
    void applicationResumed();

    // The actions handed to the history screen. Each one that writes the
    // book first loads the history again after a failed load, and throws
    // (saving nothing) when that fails too.
    TokenHistoryActions historyActions();
    QCoro::Task<void> _saveHistory();
    QCoro::Task<void> _closeDateCycle(std::string dateKey);
    QCoro::Task<void> _closeAllOpenCycles();
    QCoro::Task<void> _clearTokenHistory();
    QCoro::Task<void> _modifyToken(std::shared_ptr<TokenUiPort> ui,
                                   std::shared_ptr<TokenEntry> entry);
    QCoro::Task<void> _reprintToken(std::shared_ptr<TokenUiPort> ui,
                                    std::shared_ptr<TokenEntry> entry);

private:
    // Names a kept unreadable price list file while nothing covers the screen.
    void _nameKeptPriceList();
    struct AccessRun;
    void _installHistory(TokenStoreSnapshot loaded);
    // Waits for the first load and, after a failed one, loads again; throws
    // "Token history could not be loaded: …" when it fails once more.
    QCoro::Task<void> _requireHistory();
    std::shared_ptr<TokenEntry> _bookEntry(const TokenEntry& entry) const;
    std::optional<TokenItem> _currentLine() const;
    void _setTotalPrice(double amount);
    void _updateTotalForQty();
    void _clearInputs();

    TokenStorePorts _store;
    std::function<QCoro::Task<bool>()> _checkSession;
    PrinterService& _printer;
    std::shared_ptr<TokenUiPort> _ui;

    TokenBook _book;
    Completion _historyLoaded;
    bool _historyLoadFailed = false;
    bool _noticesHeld = false;
    TokenPriceList _prices;
    std::vector<std::string> _names;

    QString _productText;
    QString _pickedName;
    QString _priceText;
    std::int64_t _quantity = 1;
    double _unitPrice = 0;
    std::vector<TokenItem> _buffer;

    Timestamp _lastAccessCheck;
    std::shared_ptr<AccessRun> _accessRun;
};

}  // namespace lumbrisk
