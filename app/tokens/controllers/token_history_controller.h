#pragma once

#include <QString>
#include <cstddef>
#include <memory>
#include <set>
#include <string>

#include <QCoro/QCoroTask>

#include "tokens/controllers/token_mode_ports.h"
#include "tokens/core/token_figures.h"
#include "ui/base/screen_controller.h"

namespace lumbrisk {

// The token history screen's state (the scope) and its actions over the
// opener's book: each asks first, calls the opener's action, then reports.
// An action that fails shows the failure as a snack bar and leaves what the
// opener already changed in memory as it is.
class TokenHistoryController : public ScreenController {
    Q_OBJECT
public:
    TokenHistoryController(TokenBook book, TokenHistoryActions actions,
                           std::shared_ptr<TokenUiPort> ui, QObject* parent = nullptr);

    const TokenBook& book() const { return _book; }
    const std::string& scope() const { return _scope; }
    // An empty choice is ignored.
    void setScope(const std::string& scope);
    // Back to the default when the scope's date left the history.
    void refreshScope();

    TokenHistory visibleEntries() const;
    std::set<std::string> openDateKeys() const;
    bool isDateClosed(const std::string& dateKey) const;
    bool isEntryDateClosed(const TokenEntry& entry) const;
    bool canClear() const { return !_book->empty(); }

    QCoro::Task<void> _confirmCloseDateCycle(std::string dateKey);
    QCoro::Task<void> _confirmCloseAllCycles();
    QCoro::Task<void> _confirmClearHistory();
    // Cancels line `index` of the entry's lines (modifications included).
    QCoro::Task<void> _confirmCancelProduct(std::shared_ptr<TokenEntry> entry, std::size_t index);
    QCoro::Task<void> _handleModify(std::shared_ptr<TokenEntry> entry);
    QCoro::Task<void> _handleReprint(std::shared_ptr<TokenEntry> entry);

private:
    // Runs an opener's action; false (after a snack bar) when it failed.
    QCoro::Task<bool> _run(QCoro::Task<void> action);

    TokenBook _book;
    TokenHistoryActions _actions;
    std::shared_ptr<TokenUiPort> _ui;
    std::string _scope;
};

}  // namespace lumbrisk
