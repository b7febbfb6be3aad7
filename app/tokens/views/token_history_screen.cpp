/*
 * Draws issued tokens as a column of cards, one per date followed by one per token of that date,
 * and passes clicks on to the controller. The controller's change signal leads to _rebuild, which
 * reads the visible tokens, refreshes the scope figures and gives the row column a new list of
 * keyed rows. The row column calls back into the two card builders to draw them. Tokens change in
 * place, so a token row also carries a copy of the token as it was drawn, and comparing those
 * copies is what reveals a change.
 */
#include "tokens/views/token_history_screen.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "async/detach.h"
#include "tokens/core/token_store_codec.h"
#include "ui/base/qt_text.h"
#include "ui/widgets/glyph_icon.h"
#include "ui/widgets/layout_parts.h"
#include "ui/widgets/text_colour_glyph.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {
namespace {

// The result is either a character or a glyph name such as lockOpen; glyphIcon takes both. A mode
// that matches none of the three constants gets a question mark, so the card still draws.
QString modeGlyph(const std::string& mode) {
    if (mode == TokenEntry::kModeTokenOn) {
        return QStringLiteral("\U0001F5A8");
    }
    if (mode == TokenEntry::kModeTokenOff) {
        return QStringLiteral("lockOpen");
    }
    if (mode == TokenEntry::kModeFromBilling) {
        return QStringLiteral("\u2261");
    }
    return QStringLiteral("?");
}

// Serves the original token and every later addition alike, so the caller passes the ID with its
// prefix already in place. A token with additions therefore has several labels named tokenIdLabel
// in one card.
QWidget* sectionHeader(const QString& title, const QString& idLabel, const Timestamp& time) {
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* heading = new QLabel(title);
    heading->setStyleSheet(QStringLiteral("font-weight: bold;"));
    auto* id = new QLabel(idLabel);
    id->setObjectName(QStringLiteral("tokenIdLabel"));
    id->setStyleSheet(QStringLiteral("font-weight: 600;"));
    auto* when = new QLabel(qtext(TokenFigures::formatDateTime(time)));
    setRole(when, "muted");
    layout->addWidget(heading);
    layout->addWidget(id);
    layout->addWidget(when);
    return box;
}

QFrame* divider() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    return line;
}

// Used for the whole visible list and for a single date, so both figures follow the same counting
// rule. That rule is activeTokenCount's, not the length of the list.
QString summaryCount(const TokenHistory& entries) {
    return QStringLiteral("Tokens: ") + QString::number(TokenFigures::activeTokenCount(entries));
}

QString summaryTotal(const TokenHistory& entries) {
    return QStringLiteral("Total: ") +
           qtext(TokenFigures::money(TokenFigures::totalAmount(entries)));
}

}  // namespace

TokenHistoryScreen::TokenHistoryScreen(TokenBook book, TokenHistoryActions actions, QWidget* parent)
    : TokenPage(QStringLiteral("tokenHistoryScreen"), QStringLiteral("Token History"),
                QStringLiteral("Back"), parent),
      _ui(std::make_shared<WidgetTokenUi>(this)) {
    // The book and the actions are moved from here, so the rest of the screen must reach the book
    // through the controller. _ui is set in the initialiser list and is ready to be shared by now.
    _controller = new TokenHistoryController(std::move(book), std::move(actions), _ui, this);
    _closeAll = addAction(QStringLiteral("closeAllCycles"), QStringLiteral("Close all open cycles"),
                          QStringLiteral("\u2714"));

    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    _scopeCard =
        new TokenScopeCard(QStringLiteral("historyScopeCard"), QStringLiteral("History scope"));
    auto* figures = new QHBoxLayout;
    _tokens = new QLabel;
    _tokens->setObjectName(QStringLiteral("scopeTokens"));
    _total = new QLabel;
    _total->setObjectName(QStringLiteral("scopeTotal"));
    _total->setAlignment(Qt::AlignRight);
    figures->addWidget(_tokens, 1);
    figures->addWidget(_total, 1);
    _clear = new QPushButton(glyphIcon(QStringLiteral("\u2715"), currentTheme().error),
                             QStringLiteral("Clear History"));
    _clear->setObjectName(QStringLiteral("clearHistory"));
    _scopeCard->cardLayout()->addLayout(figures);
    _scopeCard->cardLayout()->addWidget(_clear);
    layout->addWidget(_scopeCard);
    _none = new QLabel(QStringLiteral("No token history yet."));
    _none->setObjectName(QStringLiteral("noTokenHistory"));
    _none->setAlignment(Qt::AlignCenter);
    layout->addWidget(_none);
    // One card per date and per token; a change to one token redraws its
    // card alone.
    {
        // A throwaway button is measured to learn the height a cancel button will have. It is a
        // child of the screen and polished first, so that the style in force here counts in the
        // size hint. It is gone at the end of the block, before the layout could show it.
        QToolButton cancel(this);
        cancel.setIcon(glyphIcon(QStringLiteral("\u2715"), currentTheme().error));
        cancel.ensurePolished();
        _cancelHeight = cancel.sizeHint().height();
    }
    // The token pointer tells the two kinds of row apart: date rows leave it null. The builders
    // read _cancelHeight, so it has to be measured before the first rows are set.
    _rows = new KeyedRows<TokenHistoryRow>([this](const TokenHistoryRow& row) {
        return row.entry ? _buildTokenCard(row) : _buildDateCard(row);
    });
    layout->addWidget(_rows);
    layout->addStretch(1);
    body()->addWidget(makeTokenScroll(column, 820, QMargins(16, 16, 16, 16)), 1);

    connect(_controller, &TokenHistoryController::changed, this, &TokenHistoryScreen::_rebuild);
    connect(_scopeCard, &TokenScopeCard::scopePicked, _controller,
            &TokenHistoryController::setScope);
    // A slot cannot await a task, so the controller's coroutine is handed to detach. The other
    // buttons of this screen do the same.
    connect(_closeAll, &QToolButton::clicked, this,
            [this] { detach(_controller->_confirmCloseAllCycles()); });
    connect(_clear, &QPushButton::clicked, this,
            [this] { detach(_controller->_confirmClearHistory()); });
    // The labels and buttons made above have no state yet; this first pass fills them without
    // waiting for a change signal.
    _rebuild();
}

// Runs on the first show as well, after the constructor has filled the screen, and again when a
// minimised window is restored. The refresh must therefore bear repeated calls with nothing new to
// show.
void TokenHistoryScreen::showEvent(QShowEvent* event) {
    TokenPage::showEvent(event);
    // Back on top: what the screens above changed shows now.
    _controller->refreshScope();
}

void TokenHistoryScreen::_rebuild() {
    const std::string& scope = _controller->scope();

    _scopeCard->showScope(*_controller->book(), scope);
    // One snapshot feeds the scope figures, the empty notice and the cards, so they cannot
    // disagree within one redraw.
    const TokenHistory visible = _controller->visibleEntries();
    _tokens->setText(summaryCount(visible));
    _total->setText(summaryTotal(visible));
    _clear->setEnabled(_controller->canClear());
    _closeAll->setEnabled(!_controller->openDateKeys().empty());

    _none->setVisible(visible.empty());
    // The copy drawn last time, for a token in the same place that did not
    // change since: most redraws copy no token.
    const auto& shown = _rows->items();
    // Reuses the earlier copy only if the same token stood at this index and its contents are
    // still equal. The pointer test comes first and fails for date rows, whose entry is null, so
    // their null copy is never dereferenced. A token that moved to another index simply gets a
    // fresh copy, which still compares equal by value.
    auto drawnCopy =
        [&shown](std::size_t index,
                 const std::shared_ptr<TokenEntry>& entry) -> std::shared_ptr<const TokenEntry> {
        if (index < shown.size() && shown[index].shown.entry == entry &&
            *shown[index].shown.drawn == *entry) {
            return shown[index].shown.drawn;
        }
        return std::make_shared<const TokenEntry>(*entry);
    };
    std::vector<KeyedRows<TokenHistoryRow>::Item> rows;
    // Rows go in display order: a date with two tokens gives its date row, then two token rows,
    // then the next date.
    for (const auto& group : TokenFigures::groupByDate(visible)) {
        const bool closed = _controller->isDateClosed(group.dateKey);
        // The leading letter keeps date keys and token keys from ever colliding. The two null
        // pointers mark this as a date row.
        rows.push_back({"d" + group.dateKey,
                        {group.dateKey, closed, summaryCount(group.entries),
                         summaryTotal(group.entries), nullptr, nullptr}});
        for (const auto& entry : group.entries) {
            // The address identifies the token however its contents change. The row holds a shared
            // pointer to the token, so the address cannot pass to another token while the row is
            // listed.
            const auto address = reinterpret_cast<std::uintptr_t>(entry.get());
            // rows.size() is read before the push, so it is the index this row is about to take.
            // Carrying the closed flag makes the token cards differ, and so redraw, when their
            // date is closed.
            rows.push_back({"t" + std::to_string(address),
                            {group.dateKey, closed, {}, {}, entry, drawnCopy(rows.size(), entry)}});
        }
    }
    // Has to come last: shown refers to the old list, and drawnCopy reads it up to this point.
    _rows->setItems(std::move(rows));
}

QWidget* TokenHistoryScreen::_buildDateCard(const TokenHistoryRow& row) {
    QVBoxLayout* layout = nullptr;
    auto* card = makeTokenCard(QStringLiteral("dateSectionCard"), &layout);
    const bool closed = row.closed;
    auto* top = new QHBoxLayout;
    auto* label = new QLabel(qtext(TokenFigures::formatDateKey(row.dateKey)));
    label->setStyleSheet(QStringLiteral("font-weight: bold;"));
    top->addWidget(label, 1);
    top->addWidget(makeCyclePill(closed));
    auto* figures = new QHBoxLayout;
    auto* count = new QLabel(row.count);
    auto* total = new QLabel(row.total);
    total->setAlignment(Qt::AlignRight);
    figures->addWidget(count, 1);
    figures->addWidget(total, 1);
    layout->addLayout(top);
    layout->addLayout(figures);
    // Only an open date offers the button; a closed one has just its pill and figures.
    if (!closed) {
        auto* close = new QPushButton(QStringLiteral("Close This Cycle"));
        close->setObjectName(QStringLiteral("closeThisCycle"));
        setRole(close, "primary");
        setTextColourGlyph(close, QStringLiteral("lock"));
        // The click can come long after the row passed in is gone, so the lambda keeps its own
        // copy of the key.
        const std::string key = row.dateKey;
        connect(close, &QPushButton::clicked, this,
                [this, key] { detach(_controller->_confirmCloseDateCycle(key)); });
        layout->addWidget(close);
    }
    return card;
}

// Builds the card from top to bottom: heading, mode, original products, later additions, buttons,
// total. Voided strikes out everything and disables both buttons, while closed only takes away the
// means to change the token.
QWidget* TokenHistoryScreen::_buildTokenCard(const TokenHistoryRow& row) {
    QVBoxLayout* layout = nullptr;
    auto* card = makeTokenCard(QStringLiteral("tokenCard"), &layout);
    // Drawn from the copy, which is what the row is compared by; the actions
    // act on the shared token.
    const TokenEntry* entry = row.drawn.get();
    const std::shared_ptr<TokenEntry>& shared = row.entry;
    const bool voided = entry->voided();
    const bool closed = row.closed;
    if (voided) {
        setRole(card, "boardFilledTile");
        card->setProperty("accent", QStringLiteral("red"));
    }
    auto* top = new QHBoxLayout;
    auto* word = new QLabel(QStringLiteral("Token"));
    word->setStyleSheet(QStringLiteral("font-weight: 600;"));
    top->addWidget(word);
    if (voided) {
        auto* badge = new QLabel(QStringLiteral("VOIDED"));
        badge->setObjectName(QStringLiteral("voidedBadge"));
        setRole(badge, "boardAccentText");
        badge->setProperty("accent", QStringLiteral("red"));
        top->addWidget(badge);
    }
    top->addStretch(1);
    layout->addLayout(top);
    layout->addWidget(sectionHeader(QStringLiteral("Original token"),
                                    QStringLiteral("Token ID: ") + qtext(entry->tokenId()),
                                    entry->time()));
    auto* mode = new QLabel(qtext(entry->mode()));
    mode->setObjectName(QStringLiteral("tokenMode"));
    auto* modeRow = new QHBoxLayout;
    auto* modeIcon = new QLabel;
    modeIcon->setPixmap(glyphIcon(modeGlyph(entry->mode())).pixmap(18, 18));
    modeRow->addWidget(modeIcon);
    modeRow->addWidget(mode, 1);
    layout->addLayout(modeRow);
    layout->addWidget(divider());

    std::size_t index = 0;
    auto addRow = [&](const TokenItem& item) {
        // The number runs on through the original products and then all additions, and struck rows
        // count too. With two original products and one addition of a single product, that last
        // one gets index 2. The controller receives this number, so it must count in the same
        // order.
        const std::size_t itemIndex = index++;
        const bool struck = voided || item.canceled;
        auto* row = new QHBoxLayout;
        auto* name =
            new QLabel(qtext(item.liquor) + QStringLiteral(" x") + QString::number(item.quantity));
        name->setObjectName(QStringLiteral("itemName"));
        auto* price = new QLabel(qtext(TokenFigures::money(item.price)));
        price->setAlignment(Qt::AlignRight);
        setStruck(name, struck);
        setStruck(price, struck);
        row->addWidget(name, 1);
        row->addWidget(price);
        // A product cancelled keeps its row's height: the card stays as tall,
        // and the cards under it stay where they are.
        row->addStrut(_cancelHeight);
        // A struck product is already out, and a closed date takes no more changes; either way the
        // row stays without a button.
        if (!struck && !closed) {
            auto* cancel = new QToolButton;
            cancel->setObjectName(QStringLiteral("cancelProduct"));
            cancel->setToolTip(QStringLiteral("Cancel product"));
            cancel->setIcon(glyphIcon(QStringLiteral("\u2715"), currentTheme().error));
            // The lambda holds the token itself, so a click still has a live token even if the row
            // list has been replaced.
            std::shared_ptr<TokenEntry> target = shared;
            connect(cancel, &QToolButton::clicked, this, [this, target, itemIndex] {
                detach(_controller->_confirmCancelProduct(target, itemIndex));
            });
            row->addWidget(cancel);
        }
        layout->addLayout(row);
    };
    for (const TokenItem& item : entry->items()) {
        addRow(item);
    }
    for (const TokenModification& modification : entry->modifications()) {
        layout->addWidget(divider());
        layout->addWidget(sectionHeader(QStringLiteral("Added after save"),
                                        QStringLiteral("MT Code: ") + qtext(modification.mtCode),
                                        modification.time));
        for (const TokenItem& item : modification.items) {
            addRow(item);
        }
    }

    auto* buttons = new QHBoxLayout;
    auto* modify = new QPushButton(QStringLiteral("Modify"));
    modify->setObjectName(QStringLiteral("modifyToken"));
    setTextColourGlyph(modify, QStringLiteral("\u270E"));
    // Modify needs an open date, but Reprint below does not: a token of a closed date can still be
    // printed again, a voided one cannot.
    modify->setEnabled(!voided && !closed);
    auto* reprint = new QPushButton(QStringLiteral("Reprint"));
    reprint->setObjectName(QStringLiteral("reprintToken"));
    setTextColourGlyph(reprint, QStringLiteral("\U0001F5A8"));
    reprint->setEnabled(!voided);
    buttons->addWidget(modify, 1);
    buttons->addWidget(reprint, 1);
    layout->addLayout(buttons);
    std::shared_ptr<TokenEntry> target = shared;
    connect(modify, &QPushButton::clicked, this,
            [this, target] { detach(_controller->_handleModify(target)); });
    connect(reprint, &QPushButton::clicked, this,
            [this, target] { detach(_controller->_handleReprint(target)); });

    auto* totalRow = new QHBoxLayout;
    totalRow->addWidget(new QLabel(QStringLiteral("Total")), 1);
    // Summed from the drawn copy, so the total matches the product rows above it. On a voided
    // token the amount stays readable but struck out.
    auto* total = new QLabel(qtext(TokenFigures::money(TokenFigures::entryVisibleTotal(*entry))));
    total->setObjectName(QStringLiteral("tokenTotal"));
    setStruck(total, voided);
    totalRow->addWidget(total);
    layout->addLayout(totalRow);
    return card;
}

}  // namespace lumbrisk
