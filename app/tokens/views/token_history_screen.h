#pragma once

#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <memory>

#include "tokens/controllers/token_history_controller.h"
#include "tokens/views/token_view_kit.h"

class QVBoxLayout;

namespace lumbrisk {

// The list of issued tokens by date cycle, with its scope, counts and
// amounts, and the actions on issued tokens. A view over
// TokenHistoryController; the opener's book and actions come in.
class TokenHistoryScreen : public TokenPage {
    Q_OBJECT
public:
    TokenHistoryScreen(TokenBook book, TokenHistoryActions actions, QWidget* parent = nullptr);

    TokenHistoryController* controller() const { return _controller; }
    std::shared_ptr<WidgetTokenUi> ui() const { return _ui; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void _rebuild();
    QWidget* _buildDateCard(const TokenFigures::DateGroup& group);
    QWidget* _buildTokenCard(const std::shared_ptr<TokenEntry>& entry);

    std::shared_ptr<WidgetTokenUi> _ui;
    TokenHistoryController* _controller;
    QToolButton* _closeAll;
    TokenScopeCard* _scopeCard;
    QLabel* _tokens;
    QLabel* _total;
    QPushButton* _clear;
    QVBoxLayout* _list;
};

}  // namespace lumbrisk
