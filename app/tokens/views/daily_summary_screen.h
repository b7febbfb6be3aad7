#pragma once

#include <QLabel>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "printing/core/billing_print_profile.h"
#include "tokens/core/token_figures.h"
#include "tokens/views/token_view_kit.h"

class QVBoxLayout;

namespace lumbrisk {

// Totals the tokens of one date cycle, or all, per product, and prints the
// summary. Reads the shared book and changes nothing.
class DailySummaryScreen : public TokenPage {
    Q_OBJECT
public:
    DailySummaryScreen(TokenBook book, PrinterService& printerService,
                       std::optional<BillingPrintProfile> basePrintProfile,
                       std::function<QCoro::Task<void>(QWidget*)> selectPrinter,
                       QWidget* parent = nullptr);

    const std::string& scope() const { return _scope; }
    void setScope(const std::string& scope);
    TokenFigures::Summary summary() const;
    QCoro::Task<void> _printSummary();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void _rebuild();

    TokenBook _book;
    PrinterService& _printer;
    std::optional<BillingPrintProfile> _profile;
    std::function<QCoro::Task<void>(QWidget*)> _selectPrinter;
    std::shared_ptr<WidgetTokenUi> _ui;
    std::string _scope;
    TokenScopeCard* _scopeCard;
    QLabel* _tokens;
    QLabel* _total;
    QLabel* _none;
    // Product name and units.
    KeyedRows<std::pair<std::string, std::int64_t>>* _rows;
};

}  // namespace lumbrisk
