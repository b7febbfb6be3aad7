#pragma once

#include <QString>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "tokens/controllers/token_mode_ports.h"
#include "tokens/core/token_price_list.h"
#include "ui/base/screen_controller.h"

namespace lumbrisk {

class InventoryService;

// What the price list manager asks of its screen beyond the token UI port.
struct ItemManagerPorts {
    // The add or edit dialog, filled with `name` and `priceText`; the two
    // texts as entered on "Save", nothing on "Cancel".
    std::function<QCoro::Task<std::optional<std::pair<QString, QString>>>(
        QString title, QString name, QString priceText)>
        editProduct;
    // A JSON file to import, or nothing when the user cancelled.
    std::function<QCoro::Task<std::optional<std::filesystem::path>>()> pickImportFile;
    // Hands the exported file on with its accompanying text; throws when
    // that fails.
    std::function<QCoro::Task<void>(std::filesystem::path file, QString text)> shareFile;
};

// The price list manager: the list with its search, add, edit, delete one,
// delete all with the 24-hour recovery, import and export. Every change is
// saved at once and shown once saved; a failed save or file error shows as a
// snack bar and leaves the list as it was.
class ItemManagerController : public ScreenController {
    Q_OBJECT
public:
    ItemManagerController(InventoryService& inventory, ItemManagerPorts ports,
                          std::shared_ptr<TokenUiPort> ui, QObject* parent = nullptr);

    QCoro::Task<void> _loadInventory();
    bool loaded() const { return _loaded; }
    const TokenPriceList& prices() const { return _prices; }
    bool recoverable() const { return _recoverable; }
    // Names the unreadable price list file that was kept aside, while this
    // screen is open; empty when none was.
    const QString& keptText() const { return _keptText; }
    const QString& searchText() const { return _searchText; }
    void setSearchText(const QString& text);

    // The names shown: sorted by lower case, or ranked by the search.
    std::vector<std::string> _allNames() const;
    double _effectivePrice(const std::string& name) const;
    // "Rs 13" or "No price set".
    static QString priceLabel(double price);

    QCoro::Task<void> _addOrEdit(std::optional<std::string> existing = std::nullopt);
    QCoro::Task<void> _deleteProduct(std::string name);
    QCoro::Task<void> _deleteAllInventory();
    QCoro::Task<void> _recoverInventory();
    QCoro::Task<void> _exportInventory();
    QCoro::Task<void> _importInventory();

signals:
    // The search was reset (the view empties its field).
    void searchReset();

private:
    // Saves `next` and only then shows it: a change is on screen once it is
    // in the file. False (after a snack bar naming the failure, the list on
    // screen as it was) when the save failed.
    QCoro::Task<bool> _saveInventory(TokenPriceList next);
    void _showFailure(const QString& prefix, const std::exception& error);
    // Takes the kept unreadable price list file to name on this screen;
    // shown here, the owner has seen it.
    void _takeKeptAside();

    InventoryService& _inventory;
    ItemManagerPorts _ports;
    std::shared_ptr<TokenUiPort> _ui;
    TokenPriceList _prices;
    bool _recoverable = false;
    bool _loaded = false;
    QString _searchText;
    QString _keptText;
};

}  // namespace lumbrisk
