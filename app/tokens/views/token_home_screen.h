#pragma once

#include <QLabel>
#include <QPushButton>
#include <memory>

#include <QCoro/QCoroTask>

#include "tokens/controllers/token_home_controller.h"
#include "tokens/views/token_view_kit.h"

class QVBoxLayout;

namespace lumbrisk {

class TokenLineFields;

// The token generator (the token home): the line being entered, "Generate
// Token", "Add to Token" with the multi-item box, and the way to the daily
// summary, the history, the settings sheet and the price list manager. A
// view over TokenHomeController.
class HomePage : public TokenPage {
    Q_OBJECT
public:
    explicit HomePage(TokenModeEnvironment environment, QWidget* parent = nullptr);

    TokenHomeController* controller() const { return _controller; }
    TokenLineFields* fields() const { return _fields; }
    // The multi-item box's lines.
    const PendingLineRows* bufferRows() const { return _bufferRows; }

    QCoro::Task<void> _openDailySummary();
    QCoro::Task<void> _openHistory();
    QCoro::Task<void> _openItemManager();
    QCoro::Task<void> _showSettingsDialog();
    QCoro::Task<void> _confirmLogout();
    QCoro::Task<void> _requestAccountDeletion();
    // Whether the first-run guide is still to be shown over this page.
    bool _homeGuideDue() const;
    QCoro::Task<void> _maybeShowHomeGuide();

private:
    void _sync();

    TokenModeEnvironment _environment;
    std::shared_ptr<WidgetTokenUi> _ui;
    TokenHomeController* _controller;
    TokenLineFields* _fields;
    QPushButton* _generate;
    QPushButton* _add;
    QWidget* _bufferBox;
    QLabel* _bufferTotal;
    PendingLineRows* _bufferRows;
};

}  // namespace lumbrisk
