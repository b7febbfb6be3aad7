#pragma once

#include <QLabel>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include <QCoro/QCoroTask>

#include "printing/core/billing_print_profile.h"
#include "tokens/controllers/token_mode_ports.h"
#include "tokens/core/token_figures.h"

class QFrame;
class QVBoxLayout;

namespace lumbrisk {

class PrinterService;
class TokenStoreService;

// A guide entry of the dashboard: title, summary and points.
struct TokensPageGuide {
    QString title;
    QString summary;
    QStringList points;
};

// What the dashboard hands its Tokens page.
struct TokensPageDependencies {
    TokenStoreService* tokenStore = nullptr;
    PrinterService* printer = nullptr;
    // The dashboard's current print profile, read when the summary opens.
    std::function<std::optional<BillingPrintProfile>()> basePrintProfile;
    // The dashboard's guide mode and its guide hook.
    std::function<bool()> guideModeOn;
    std::function<void(const TokensPageGuide& guide)> showGuide;
    // The Windows printer picker; the token screens' own when empty.
    std::function<QCoro::Task<void>(QWidget* context)> selectPrinter;
};

// The dashboard's Tokens page: today's figures of the token store, the way
// into the token history and the daily summary, and duplicate reprints. It
// loads and saves the token store itself; the history opened from here
// cannot modify tokens.
class TokensPage : public QWidget {
    Q_OBJECT
public:
    explicit TokensPage(TokensPageDependencies dependencies, QWidget* parent = nullptr);

    bool loading() const { return _loading; }
    // The loaded book, or none before the first load or after a failed one.
    const std::optional<TokenBook>& snapshot() const { return _snapshot; }

    QCoro::Task<void> _reload();
    QCoro::Task<void> _openHistory();
    QCoro::Task<void> _openSummary();
    // The history actions over working copies of the loaded book.
    TokenHistoryActions historyActions(TokenBook working);

private:
    // Pushes `screen` over the page; the page reloads when it closed.
    QCoro::Task<void> _showOnTop(QWidget* screen);
    bool _guideMode() const;
    void _showGuide(int which);
    void _rebuild();

    TokensPageDependencies _dependencies;
    std::optional<TokenBook> _snapshot;
    bool _loading = false;
    // Bumped by each reload: only the newest load is installed.
    int _generation = 0;
    QLabel* _subtitle;
    QLabel* _active;
    QLabel* _billing;
    QLabel* _amount;
    QWidget* _historyCard;
    QWidget* _summaryCard;
    QWidget* _emptyState;
};

// Makes the Tokens page for the dashboard's page factory.
QWidget* makeTokensPage(TokensPageDependencies dependencies);
// The entry of the guide banner over the page: "Tokens Guide".
TokensPageGuide tokensPageGuide();

}  // namespace lumbrisk
