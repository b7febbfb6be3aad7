#pragma once

#include <QPushButton>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QCoro/QCoroTask>

#include "tokens/core/token_entry.h"
#include "tokens/core/token_price_list.h"
#include "tokens/views/token_view_kit.h"

class QVBoxLayout;

namespace lumbrisk {

class TokenLineFields;

// Adds products to an issued token: they come back to the opener as one
// batch through `result` when "Save Modification" closes the screen; any
// other way out leaves `result` empty. The token itself is only read.
class ModifyTokenScreen : public TokenPage {
    Q_OBJECT
public:
    ModifyTokenScreen(std::shared_ptr<TokenEntry> tokenToModify, TokenPriceList unitPrices,
                      std::shared_ptr<std::optional<std::vector<TokenItem>>> result,
                      QWidget* parent = nullptr);

    const std::vector<TokenItem>& pendingItems() const { return _pending; }
    std::int64_t quantity() const { return _quantity; }
    double unitPrice() const { return _unitPrice; }
    TokenLineFields* fields() const { return _fields; }

    void _onProductSelected(const QString& name);
    void _addPendingItem();
    QCoro::Task<void> _confirmRemovePendingItem(int index);
    void _saveModification();

private:
    void _setTotalPrice(double amount);
    void _syncUnitPriceFromTotal(const QString& text);
    void _sync();

    std::shared_ptr<TokenEntry> _token;
    TokenPriceList _prices;
    std::vector<std::string> _productNames;
    std::shared_ptr<std::optional<std::vector<TokenItem>>> _result;
    std::vector<TokenItem> _pending;
    std::int64_t _quantity = 1;
    double _unitPrice = 0;
    QString _pickedName;

    TokenLineFields* _fields;
    QWidget* _pendingBox;
    PendingLineRows* _pendingRows;
    QLabel* _itemsTotal;
    QLabel* _updatedTotal;
    QPushButton* _save;
};

}  // namespace lumbrisk
