/*
 * Builds the page's widgets once and from then on only rewrites their texts and states from
 * `_snapshot` and `_loading`, which `_rebuild` turns into what is seen. Each load takes a new
 * number from `_generation`, waits for the store, and installs its book only if the page still
 * exists and no later load has begun. The two cards open a screen through `_showOnTop`, which
 * waits for it to close and then loads again, so changes saved there reach the figures. In guide
 * mode the refresh button and the cards show an explanation instead of acting.
 */
#include "tokens/views/tokens_page.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "async/detach.h"
#include "core/log.h"
#include "printing/service/printer_service.h"
#include "tokens/controllers/token_home_controller.h"
#include "tokens/storage/token_store_service.h"
#include "tokens/views/daily_summary_screen.h"
#include "tokens/views/token_history_screen.h"
#include "tokens/views/token_view_kit.h"
#include "ui/base/qt_text.h"
#include "ui/widgets/glyph_icon.h"
#include "ui/widgets/layout_parts.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {
namespace {

// These travel as plain `int` through `_showGuide`, whose declaration does not know this enum.
enum GuideIndex { kBannerGuide, kRefreshGuide, kHistoryGuide, kSummaryGuide };

// `kBannerGuide` has no case of its own: it takes the default branch, as would a number outside
// the enum, so there is an entry for whatever is passed.
TokensPageGuide guideFor(int which) {
    switch (which) {
        case kRefreshGuide:
            return {QStringLiteral("Refresh Tokens"),
                    QStringLiteral("Reloads token history and summary data from local storage."),
                    {QStringLiteral("Use this after returning from Token Mode or after token "
                                    "history changes."),
                     QStringLiteral("It does not delete or modify token data.")}};
        case kHistoryGuide:
            return {QStringLiteral("Token History"),
                    QStringLiteral("Opens saved, voided and billing-generated token records."),
                    {QStringLiteral("Use this to reprint duplicate token or review old token "
                                    "details."),
                     QStringLiteral("Tokens printed from Billing Mode are marked as from "
                                    "billing.")}};
        case kSummaryGuide:
            return {QStringLiteral("Token Summary"),
                    QStringLiteral("Opens daily token summary and token item totals."),
                    {QStringLiteral("Use this to review and print token totals for selected "
                                    "dates."),
                     QStringLiteral("Billing-generated tokens also appear in summary.")}};
        default:
            return {QStringLiteral("Tokens Guide"),
                    QStringLiteral("This screen gives billing users quick access to token "
                                   "history and token summary."),
                    {QStringLiteral("Use History to review saved, voided and duplicate tokens."),
                     QStringLiteral("Use Summary to review daily token totals."),
                     QStringLiteral("Billing Mode token prints are included here.")}};
    }
}

// A small coloured label above a bold value.
QWidget* statCard(const QString& objectName, const QString& label, const char* accent,
                  QLabel** value) {
    // The new value label goes back through `value` so that `_rebuild` can change its text later,
    // while the caption stays fixed. Its object name is derived from the card's: "activeStat"
    // gives "activeStatValue".
    QVBoxLayout* layout = nullptr;
    auto* card = makeTokenCard(objectName, &layout);
    auto* caption = new QLabel(label);
    setRole(caption, "boardAccentLabel");
    caption->setProperty("accent", QString::fromLatin1(accent));
    *value = new QLabel;
    (*value)->setObjectName(objectName + QStringLiteral("Value"));
    (*value)->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 18px;"));
    layout->addWidget(caption);
    layout->addWidget(*value);
    return card;
}

// Icon, bold title, muted description and a chevron; clickable while enabled.
QPushButton* accessCard(const QString& objectName, const QString& glyph, const QString& title,
                        const QString& description) {
    auto* card = new QPushButton;
    card->setObjectName(objectName);
    // A push button works out its size from its own text and icon, not from a layout placed inside
    // it. This one has neither, so without a minimum height the labels could be squeezed.
    card->setMinimumHeight(72);
    auto* layout = new QHBoxLayout(card);
    auto* icon = new QLabel;
    icon->setPixmap(glyphIcon(glyph).pixmap(24, 24));
    auto* texts = new QVBoxLayout;
    auto* heading = new QLabel(title);
    heading->setStyleSheet(QStringLiteral("font-weight: bold;"));
    auto* text = new QLabel(description);
    setRole(text, "muted");
    text->setWordWrap(true);
    texts->addWidget(heading);
    texts->addWidget(text);
    auto* chevron = new QLabel(QStringLiteral("\u203A"));
    layout->addWidget(icon);
    // The stretch gives the texts all spare width, which keeps the chevron at the far edge.
    layout->addLayout(texts, 1);
    layout->addWidget(chevron);
    // The labels cover much of the button. Letting mouse events pass through them makes the whole
    // card react as one button.
    for (QLabel* label : {icon, heading, text, chevron}) {
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    return card;
}

}  // namespace

TokensPageGuide tokensPageGuide() {
    return guideFor(kBannerGuide);
}

// The page is made without a parent, so the caller must place it in a widget that owns it or
// delete it.
QWidget* makeTokensPage(TokensPageDependencies dependencies) {
    return new TokensPage(std::move(dependencies));
}

// `tokenStore` must be set already, because the first load uses it unchecked before the
// constructor returns. It is kept as a plain pointer, so the store has to outlive the page.
TokensPage::TokensPage(TokensPageDependencies dependencies, QWidget* parent)
    : QWidget(parent), _dependencies(std::move(dependencies)) {
    setObjectName(QStringLiteral("tokensPage"));
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setSpacing(12);

    QVBoxLayout* headerLayout = nullptr;
    auto* header = makeTokenCard(QStringLiteral("tokensHeader"), &headerLayout);
    auto* headerRow = new QHBoxLayout;
    auto* ticket = new QLabel;
    ticket->setPixmap(glyphIcon(QStringLiteral("#")).pixmap(28, 28));
    auto* titles = new QVBoxLayout;
    auto* title = new QLabel(QStringLiteral("Tokens"));
    setRole(title, "title");
    _subtitle = new QLabel;
    _subtitle->setObjectName(QStringLiteral("tokensSubtitle"));
    setRole(_subtitle, "muted");
    titles->addWidget(title);
    titles->addWidget(_subtitle);
    auto* refresh = new QToolButton;
    refresh->setObjectName(QStringLiteral("refreshTokens"));
    refresh->setToolTip(QStringLiteral("Refresh tokens"));
    refresh->setIcon(glyphIcon(QStringLiteral("\u21BB")));
    headerRow->addWidget(ticket);
    headerRow->addLayout(titles, 1);
    headerRow->addWidget(refresh);
    headerLayout->addLayout(headerRow);
    layout->addWidget(header);

    auto* stats = new QHBoxLayout;
    // Each call also fills one of the label members, which have no initial value in the class.
    // They must all be set before the first `_rebuild` writes through them.
    stats->addWidget(
        statCard(QStringLiteral("activeStat"), QStringLiteral("Active"), "blue", &_active));
    stats->addWidget(
        statCard(QStringLiteral("billingStat"), QStringLiteral("Billing"), "purple", &_billing));
    stats->addWidget(
        statCard(QStringLiteral("amountStat"), QStringLiteral("Amount"), "darkGreen", &_amount));
    layout->addLayout(stats);

    auto* history = accessCard(QStringLiteral("tokenHistoryCard"), QStringLiteral("\U0001F552"),
                               QStringLiteral("Token History"),
                               QStringLiteral("Open saved, voided and billing-generated token "
                                              "records."));
    auto* summary = accessCard(QStringLiteral("tokenSummaryCard"), QStringLiteral("\U0001F4CA"),
                               QStringLiteral("Token Summary"),
                               QStringLiteral("Open daily summary and print token item totals."));
    // Kept only so that `_rebuild` can enable and disable the cards; the click connections below
    // use the local pointers.
    _historyCard = history;
    _summaryCard = summary;
    layout->addWidget(history);
    layout->addWidget(summary);

    QVBoxLayout* emptyLayout = nullptr;
    auto* empty = makeTokenCard(QStringLiteral("tokensEmptyState"), &emptyLayout);
    auto* emptyIcon = new QLabel;
    emptyIcon->setPixmap(glyphIcon(QStringLiteral("#")).pixmap(32, 32));
    emptyIcon->setAlignment(Qt::AlignCenter);
    auto* emptyTitle = new QLabel(QStringLiteral("No token history yet"));
    emptyTitle->setAlignment(Qt::AlignCenter);
    emptyTitle->setStyleSheet(QStringLiteral("font-weight: bold;"));
    auto* emptyText =
        new QLabel(QStringLiteral("Tokens printed from Billing or Token Mode will appear here."));
    emptyText->setAlignment(Qt::AlignCenter);
    setRole(emptyText, "muted");
    emptyLayout->addWidget(emptyIcon);
    emptyLayout->addWidget(emptyTitle);
    emptyLayout->addWidget(emptyText);
    _emptyState = empty;
    layout->addWidget(empty);
    layout->addStretch(1);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(makeTokenScroll(column, 980, QMargins(16, 16, 16, 16)));

    // A click handler cannot wait for a task, so each one is detached. With `this` as the context
    // object, the connections end together with the page.
    connect(refresh, &QToolButton::clicked, this, [this] { detach(_reload()); });
    connect(history, &QPushButton::clicked, this, [this] { detach(_openHistory()); });
    connect(summary, &QPushButton::clicked, this, [this] { detach(_openSummary()); });
    _rebuild();
    // The first load starts at once and is not a tap: no guide for it.
    _loading = true;
    // Raising the number marks this as the newest load. If the user refreshes before it ends,
    // `_reload` moves the number from 1 to 2, and this result, still carrying 1, is dropped.
    const int generation = ++_generation;
    QPointer<TokensPage> self(this);
    TokenStoreService* store = _dependencies.tokenStore;
    // Everything is passed as a parameter and nothing is captured: parameters are copied into the
    // coroutine's frame, whereas captures would live in the temporary lambda, which is gone once
    // this statement ends.
    detach([](QPointer<TokensPage> page, TokenStoreService* tokens,
              int loadGeneration) -> QCoro::Task<void> {
        std::optional<TokenStoreSnapshot> loaded;
        try {
            loaded = co_await tokens->load();
        } catch (const std::exception& error) {
            logLine(std::string("Token store load failed: ") + error.what());
        }
        // The page is tested first because reading its `_generation` needs it alive. A replaced
        // load leaves `_loading` alone, since the newer one will clear it.
        if (!page || loadGeneration != page->_generation) {
            co_return;
        }
        page->_loading = false;
        page->_snapshot =
            loaded
                ? std::optional<TokenBook>(std::make_shared<TokenStoreSnapshot>(std::move(*loaded)))
                : std::nullopt;
        page->_rebuild();
    }(self, store, generation));
}

// A hook that was not supplied counts as guide mode being off.
bool TokensPage::_guideMode() const {
    return _dependencies.guideModeOn && _dependencies.guideModeOn();
}

void TokensPage::_showGuide(int which) {
    if (_dependencies.showGuide) {
        _dependencies.showGuide(guideFor(which));
    }
}

// Behaves like the first load, but answers with the guide in guide mode and shows the loading
// state before it waits. Overlapping calls are allowed, and the last one started decides what is
// installed.
QCoro::Task<void> TokensPage::_reload() {
    if (_guideMode()) {
        _showGuide(kRefreshGuide);
        co_return;
    }
    // Taken before the wait, since `this` can no longer be relied on once the coroutine resumes.
    QPointer<TokensPage> self(this);
    const int generation = ++_generation;
    _loading = true;
    // `_snapshot` is still the previous book here, so the old figures stay visible under the
    // loading text while both cards are disabled.
    _rebuild();
    std::optional<TokenStoreSnapshot> loaded;
    try {
        loaded = co_await _dependencies.tokenStore->load();
    } catch (const std::exception& error) {
        logLine(std::string("Token store load failed: ") + error.what());
    }
    // A newer reload replaced this one.
    if (!self || generation != _generation) {
        co_return;
    }
    _loading = false;
    // A failed load clears the book instead of keeping the old one. A successful one installs a
    // new shared object, so whoever still holds the previous pointer keeps the previous book
    // unchanged.
    _snapshot =
        loaded ? std::optional<TokenBook>(std::make_shared<TokenStoreSnapshot>(std::move(*loaded)))
               : std::nullopt;
    _rebuild();
}

// The lambdas capture the shared book and the two service pointers but not `this`, so they keep
// the book alive and do not depend on the page. The store and the printer must outlive them.
// Changes are made to `working` in memory first, and then the whole book is saved.
TokenHistoryActions TokensPage::historyActions(TokenBook working) {
    TokenStoreService* store = _dependencies.tokenStore;
    PrinterService* printer = _dependencies.printer;
    auto persist = [working, store]() { return store->save(*working); };
    TokenHistoryActions actions;
    actions.save = persist;
    actions.closeDateCycle = [working, persist](std::string key) {
        // The keys form a set, so closing a date that is already closed adds nothing, though the
        // book is still saved.
        working->closedDateKeys.insert(std::move(key));
        return persist();
    };
    actions.closeAllOpenCycles = [working, persist] {
        const auto keys = TokenFigures::allDateKeys(working->history);
        working->closedDateKeys.insert(keys.begin(), keys.end());
        return persist();
    };
    actions.clearHistory = [working, persist] {
        working->history.clear();
        // The keys go together with the history; one left behind would still mark its date as
        // closed for tokens added later.
        working->closedDateKeys.clear();
        return persist();
    };
    // Only tells the user where to modify tokens; the entry is left untouched and nothing is
    // saved. It captures nothing and waits for nothing.
    actions.modify = [](std::shared_ptr<TokenUiPort> ui,
                        std::shared_ptr<TokenEntry>) -> QCoro::Task<void> {
        if (ui->isShown()) {
            ui->showSnackBar(QStringLiteral("Modify tokens from Token Mode for now."));
        }
        co_return;
    };
    // `printer` is dereferenced only when a reprint is asked for, so it may be null as long as
    // this action is never used.
    actions.reprint = [printer](std::shared_ptr<TokenUiPort> ui,
                                std::shared_ptr<TokenEntry> entry) {
        return printDuplicateToken(*printer, std::move(ui), std::move(entry), true);
    };
    return actions;
}

QCoro::Task<void> TokensPage::_openHistory() {
    if (_guideMode()) {
        _showGuide(kHistoryGuide);
        co_return;
    }
    // The card is disabled without a book, but this method is public and can be called directly,
    // so it checks for itself.
    if (!_snapshot) {
        co_return;
    }
    // Copies of the lists, the same entries.
    auto working = std::make_shared<TokenStoreSnapshot>(**_snapshot);
    co_await _showOnTop(new TokenHistoryScreen(working, historyActions(working)));
}

// Unlike the history, the summary receives the loaded book itself and not a copy. The printer is
// dereferenced here, so it must be set by the time the summary opens.
QCoro::Task<void> TokensPage::_openSummary() {
    if (_guideMode()) {
        _showGuide(kSummaryGuide);
        co_return;
    }
    if (!_snapshot) {
        co_return;
    }
    // Asked for at each opening, so a profile changed since the last time is picked up. Without
    // the hook the screen gets no profile.
    std::optional<BillingPrintProfile> profile;
    if (_dependencies.basePrintProfile) {
        profile = _dependencies.basePrintProfile();
    }
    co_await _showOnTop(new DailySummaryScreen(
        *_snapshot, *_dependencies.printer, std::move(profile),
        printerPickerOr(_dependencies.selectPrinter, *_dependencies.printer)));
}

// Takes over `screen`, which arrives without a parent: it goes to the navigator, or is deleted
// here when the page sits in none, as nothing else would free it.
QCoro::Task<void> TokensPage::_showOnTop(QWidget* screen) {
    QPointer<TokensPage> self(this);
    Navigator* navigator = Navigator::of(this);
    if (!navigator) {
        delete screen;
        co_return;
    }
    co_await navigator->pushAndWait(screen);
    // The page may have been destroyed while the screen was open, and then there is nothing left
    // to reload.
    if (self) {
        co_await _reload();
    }
}

// Works in every state: before a load, during one, and after it succeeded or failed. Call it after
// each change of `_snapshot` or `_loading`, as nothing else updates these widgets.
void TokensPage::_rebuild() {
    // These stand in when no book is loaded, so the figures take the same path either way. They
    // are declared first because the references below may bind to them.
    const TokenHistory empty;
    const std::set<std::string> none;
    const TokenHistory& history = _snapshot ? (*_snapshot)->history : empty;
    const std::set<std::string>& closed = _snapshot ? (*_snapshot)->closedDateKeys : none;
    const TokenFigures::PageFigures figures =
        TokenFigures::pageFigures(history, closed, TokenStoreCodec::dateKeyFor(Timestamp::now()));
    // With 3 tokens today and 2 open cycles this reads "3 today | 2 open cycles".
    _subtitle->setText(_loading ? QStringLiteral("Loading token data...")
                                : QString::number(figures.today) + QStringLiteral(" today | ") +
                                      QString::number(figures.openCycles) +
                                      QStringLiteral(" open cycles"));
    _active->setText(QString::number(figures.active));
    _billing->setText(QString::number(figures.billing));
    _amount->setText(QStringLiteral("Rs ") + qtext(TokenFigures::wholeNumber(figures.amount)));
    // A book that loaded with no tokens still counts as ready: the cards stay enabled and the
    // empty state appears below them.
    const bool ready = _snapshot.has_value() && !_loading;
    _historyCard->setEnabled(ready);
    _summaryCard->setEnabled(ready);
    _emptyState->setVisible(history.empty() && !_loading);
}

}  // namespace lumbrisk
