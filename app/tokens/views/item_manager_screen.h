#pragma once

#include <QLabel>
#include <QLineEdit>
#include <memory>

#include "tokens/controllers/item_manager_controller.h"
#include "tokens/views/token_view_kit.h"

class QBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace lumbrisk {

// The editor of token mode's price list. A view over ItemManagerController.
class ItemManagerScreen : public TokenPage {
    Q_OBJECT
public:
    ItemManagerScreen(InventoryService& inventory, const TokenModeEnvironment& environment,
                      QWidget* parent = nullptr);

    ItemManagerController* controller() const { return _controller; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _rebuild();
    QWidget* _productRow(const std::pair<std::string, QString>& product);

    std::shared_ptr<WidgetTokenUi> _ui;
    ItemManagerController* _controller;
    QWidget* _keptBox;
    QLabel* _keptText;
    QWidget* _recoveryBox;
    QBoxLayout* _recoveryRow;
    QPushButton* _recoverButton;
    QLineEdit* _search;
    QLabel* _none;
    // A product's name and price text.
    KeyedRows<std::pair<std::string, QString>>* _rows;
};

// The add or edit dialog of a product: the two texts on "Save".
QCoro::Task<std::optional<std::pair<QString, QString>>> showProductDialog(QWidget* context,
                                                                          QString title,
                                                                          QString name,
                                                                          QString priceText);

}  // namespace lumbrisk
