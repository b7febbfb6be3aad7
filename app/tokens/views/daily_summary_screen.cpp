/*
 * Shows the number of tokens in the chosen scope, their money total and the units sold per
 * product, with a button that prints the same figures. Both the screen and the print start from
 * the shared book's history and _scope: summary() filters and sums them afresh on every call,
 * _rebuild() writes the result to the labels and rows, and _printSummary() hands it to the
 * printing code. A change of _scope must be followed by _rebuild(), as in setScope() and
 * showEvent(), or the old figures stay on screen.
 */
#include "tokens/views/daily_summary_screen.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "async/detach.h"
#include "tokens/controllers/daily_summary_print.h"
#include "ui/base/qt_text.h"
#include "ui/widgets/layout_parts.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {
namespace {

// A small grey label above a bold value.
QWidget* summaryStat(const QString& objectName, const QString& label, QLabel** value) {
    // makeTokenCard fills this with the card's inner layout. The value parameter works the same
    // way for the caller: it receives the label, still without text, and _rebuild() fills it
    // later.
    QVBoxLayout* layout = nullptr;
    auto* box = makeTokenCard(objectName, &layout);
    auto* caption = new QLabel(label);
    setRole(caption, "muted");
    *value = new QLabel;
    (*value)->setObjectName(objectName + QStringLiteral("Value"));
    (*value)->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 18px;"));
    layout->addWidget(caption);
    layout->addWidget(*value);
    return box;
}

}  // namespace

// _scope is worked out from the member _book, because the parameter has already been moved from.
// This relies on _book being declared before _scope in the class.
DailySummaryScreen::DailySummaryScreen(TokenBook book, PrinterService& printerService,
                                       std::optional<BillingPrintProfile> basePrintProfile,
                                       std::function<QCoro::Task<void>(QWidget*)> selectPrinter,
                                       QWidget* parent)
    : TokenPage(QStringLiteral("dailySummaryScreen"), QStringLiteral("Daily Summary"),
                QStringLiteral("Back"), parent),
      _book(std::move(book)),
      _printer(printerService),
      _profile(std::move(basePrintProfile)),
      _selectPrinter(std::move(selectPrinter)),
      _ui(std::make_shared<WidgetTokenUi>(this)),
      _scope(TokenFigures::defaultScope(_book->history)) {
    auto* select = addAction(QStringLiteral("selectPrinter"), QStringLiteral("Select Printer"),
                             QStringLiteral("\u16D2"));
    auto* print = addAction(QStringLiteral("printSummary"), QStringLiteral("Print Summary"),
                            QStringLiteral("\U0001F5A8"));

    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    _scopeCard =
        new TokenScopeCard(QStringLiteral("summaryScopeCard"), QStringLiteral("Summary scope"));
    auto* stats = new QHBoxLayout;
    stats->addWidget(
        summaryStat(QStringLiteral("summaryTokens"), QStringLiteral("Tokens"), &_tokens));
    stats->addWidget(summaryStat(QStringLiteral("summaryTotal"), QStringLiteral("Total"), &_total));
    _scopeCard->cardLayout()->addLayout(stats);
    layout->addWidget(_scopeCard);
    _none = new QLabel(QStringLiteral("No tokens in the selected summary yet."));
    _none->setObjectName(QStringLiteral("noSummaryRows"));
    _none->setAlignment(Qt::AlignCenter);
    layout->addWidget(_none);
    _rows = new KeyedRows<std::pair<std::string, std::int64_t>>(
        [](const std::pair<std::string, std::int64_t>& line) {
            // A line of {"Rum", 3} gives "Rum" in the stretching left part and "Qty: 3" at the
            // right.
            auto* row = new QWidget;
            row->setObjectName(QStringLiteral("summaryRow"));
            auto* rowLayout = new QHBoxLayout(row);
            rowLayout->addWidget(new QLabel(qtext(line.first)), 1);
            rowLayout->addWidget(
                new QLabel(QStringLiteral("Qty: ") + QString::number(line.second)));
            return row;
        });
    layout->addWidget(_rows);
    layout->addStretch(1);
    body()->addWidget(makeTokenScroll(column, 820, QMargins(16, 16, 16, 16)), 1);

    connect(_scopeCard, &TokenScopeCard::scopePicked, this, &DailySummaryScreen::setScope);
    connect(select, &QToolButton::clicked, this, [this] {
        // The callback may be empty, and the button then does nothing.
        if (_selectPrinter) {
            detach(_selectPrinter(this));
        }
    });
    connect(print, &QToolButton::clicked, this, [this] { detach(_printSummary()); });
    // Must come after the widgets are built, since it writes through the label and row pointers
    // set above.
    _rebuild();
}

void DailySummaryScreen::showEvent(QShowEvent* event) {
    TokenPage::showEvent(event);
    // The history is shared and can change while the screen is hidden, so the scope is checked
    // against it again before the figures are redrawn.
    _scope = TokenFigures::keepScope(_book->history, _scope);
    _rebuild();
}

void DailySummaryScreen::setScope(const std::string& scope) {
    // An empty scope is ignored and the current one stays. Other values are taken as they are;
    // only showEvent() holds the scope against the history.
    if (scope.empty()) {
        return;
    }
    _scope = scope;
    _rebuild();
}

TokenFigures::Summary DailySummaryScreen::summary() const {
    return TokenFigures::summarize(TokenFigures::visibleEntries(_book->history, _scope));
}

QCoro::Task<void> DailySummaryScreen::_printSummary() {
    // The rows print in first-appearance order, as counted.
    auto printing =
        printDailySummary(_printer, _ui, summary(), _profile, TokenFigures::labelForScope(_scope));
    co_await std::move(printing);
}

void DailySummaryScreen::_rebuild() {
    _scopeCard->showScope(*_book, _scope);
    const TokenFigures::Summary figures = summary();
    _tokens->setText(QString::number(figures.tokenCount));
    _total->setText(qtext(TokenFigures::money(figures.total)));
    _none->setVisible(figures.quantities.empty());
    std::vector<KeyedRows<std::pair<std::string, std::int64_t>>::Item> rows;
    // Only the screen sorts its rows. The print receives summary() as counted.
    for (auto& line : TokenFigures::sortedRows(figures.quantities)) {
        // The name is copied out first because the whole pair, name included, is moved into the
        // item on the next line.
        std::string key = line.first;
        rows.push_back({std::move(key), std::move(line)});
    }
    _rows->setItems(std::move(rows));
}

}  // namespace lumbrisk
