#pragma once

#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <memory>
#include <string>

#include "tokens/controllers/token_history_controller.h"
#include "tokens/views/token_view_kit.h"

namespace lumbrisk {

// One row of the token history: a date's card, or one token's card, with
// what it shows.
struct TokenHistoryRow {
    std::string dateKey;
    bool closed = false;
    // A date card's figures.
    QString count;
    QString total;
    // A token card's token, and the token as it was drawn (tokens change in
    // place); an unchanged token shares its earlier copy.
    std::shared_ptr<TokenEntry> entry;
    std::shared_ptr<const TokenEntry> drawn;

    bool operator==(const TokenHistoryRow& other) const {
        const bool sameDrawn =
            drawn == other.drawn || (drawn && other.drawn && *drawn == *other.drawn);
        return dateKey == other.dateKey && closed == other.closed && count == other.count &&
               total == other.total && entry == other.entry && sameDrawn;
    }
};

// The list of issued tokens by date cycle, with its scope, counts and
// amounts, and the actions on issued tokens. A view over
// TokenHistoryController; the opener's book and actions come in.
class TokenHistoryScreen : public TokenPage {
    Q_OBJECT
public:
    TokenHistoryScreen(TokenBook book, TokenHistoryActions actions, QWidget* parent = nullptr);

    TokenHistoryController* controller() const { return _controller; }
    std::shared_ptr<WidgetTokenUi> ui() const { return _ui; }
    // The date and token cards, in their order.
    const KeyedRowColumn* cards() const { return _rows; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void _rebuild();
    QWidget* _buildDateCard(const TokenHistoryRow& row);
    QWidget* _buildTokenCard(const TokenHistoryRow& row);

    std::shared_ptr<WidgetTokenUi> _ui;
    TokenHistoryController* _controller;
    QToolButton* _closeAll;
    TokenScopeCard* _scopeCard;
    QLabel* _tokens;
    QLabel* _total;
    QPushButton* _clear;
    QLabel* _none;
    KeyedRows<TokenHistoryRow>* _rows;
    // The height of a product row's "Cancel product" button, which a row
    // without one keeps as well.
    int _cancelHeight = 0;
};

}  // namespace lumbrisk
