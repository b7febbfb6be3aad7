/*
 * Drives token mode's screens as a user would, with real clicks and keys, and checks labels,
 * focus, open pages and stored tokens. A test usually builds a screen, gives it to the fixture's
 * navigator, waits until its data has loaded, acts, and runs the event loop before it looks at the
 * result. Screens and test share the fixture's services or one token book, so a change made on one
 * side can be checked on the other. Tests about focus first make the navigator the active window,
 * because Qt gives keyboard focus only inside the active window.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "async/completion.h"
#include "printing/service/printer_service.h"
#include "printing/service/windows_print_service.h"
#include "support/control_texts.h"
#include "support/event_loop.h"
#include "support/form_escape.h"
#include "support/glyph_contrast.h"
#include "support/shown_layers.h"
#include "support/task_runner.h"
#include "tokens/storage/inventory_service.h"
#include "tokens/storage/token_store_service.h"
#include "tokens/token_screens_fixture.h"
#include "tokens/views/daily_summary_screen.h"
#include "tokens/views/item_manager_screen.h"
#include "tokens/views/modify_token_screen.h"
#include "tokens/views/token_history_screen.h"
#include "tokens/views/token_home_screen.h"
#include "tokens/views/token_line_fields.h"
#include "tokens/views/token_mode_selection_screen.h"
#include "tokens/views/tokens_page.h"
#include "ui/widgets/focus_kit.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {
namespace {

using namespace std::chrono_literals;
using testing::run;
using testing::spinEventLoop;
using testing::spinUntil;

// The token is dated 9:00 on the given day of March 2026. Two tokens of the same day therefore
// have the same ID, which matters to a test that tells them apart by it.
std::shared_ptr<TokenEntry> storedToken(int day, double price, bool voided = false,
                                        std::string mode = TokenEntry::kModeTokenOff) {
    const Timestamp time = Timestamp::local(2026, 3, day, 9, 0, 0);
    return std::make_shared<TokenEntry>(std::vector<TokenItem>{{"Tea", 1, price, false}},
                                        std::move(mode), time, TokenEntry::buildTokenId(time),
                                        std::vector<TokenModification>{}, voided);
}

// The coach mark closing: the focus moves on to the next button in the
// window, the page's back arrow.
QCoro::Task<void> guideLeavingFocusOnBack(QWidget* context, int* shown) {
    // Counted before the focus moves, so once the count is 1 and the expected field has the focus,
    // the screen must have taken it back after the guide.
    ++*shown;
    if (auto* back = context->findChild<QToolButton*>(QStringLiteral("backButton"))) {
        back->setFocus(Qt::OtherFocusReason);
    }
    co_return;
}

// A coach mark that stays up until `closed` completes.
QCoro::Task<void> guideUntil(bool* open, Completion closed) {
    *open = true;
    // The coroutine is suspended here, so `*open` stays true until the test completes its
    // `Completion`. Both pointer targets and the completion must outlast that wait.
    co_await closed.wait();
    *open = false;
}

class TokenViews : public testing::TokenScreensFixture {
protected:
    // The stored history with one token, as a screen of token mode gets it.
    TokenBook oneTokenBook() {
        // Saved and loaded again, so the screens work on entries that came from the store and not
        // on the objects made here.
        run(tokens.save({{storedToken(5, 40)}, {}}));
        return std::make_shared<TokenStoreSnapshot>(run(tokens.load()));
    }
    // The token home pushed in the active window, its history loaded;
    // nothing when it never loaded.
    HomePage* activeHome() {
        auto* home = new HomePage(environment());
        navigator.push(home);
        QApplication::setActiveWindow(&navigator);
        const bool loaded = spinUntil([&] { return home->controller()->historyLoaded(); },
                                      std::chrono::seconds(30));
        // Google Test's ASSERT macros work only in functions that return void, so a failed load is
        // reported as null and each caller asserts on it.
        return loaded ? home : nullptr;
    }
    // Replaces the whole stack, where `pushed` leaves the earlier page below the new one. Tests of
    // going back use this first, to have a known page to return to.
    QWidget* onlyPage(QWidget* page) {
        navigator.replaceAll(page);
        return page;
    }
    QWidget* pushed(QWidget* screen) {
        navigator.push(screen);
        spinEventLoop();
        return screen;
    }
    // Needs a book with at least one token, since it takes the first. The shared optional is where
    // the screen can leave its changed lines; these tests do not read it.
    static QWidget* modifyScreen(const TokenBook& book) {
        return new ModifyTokenScreen(book->history.front(), TokenPriceList{},
                                     std::make_shared<std::optional<std::vector<TokenItem>>>());
    }

    // Each screen of token mode, made anew, by name.
    struct NamedScreen {
        const char* what;
        std::function<QWidget*()> make;
    };
    // The functions that use the book hold their own shared pointer to it, while those that use
    // `this` must run while the fixture exists. A test calls `make` each time it needs a screen,
    // such as once for each theme.
    std::vector<NamedScreen> everyScreen(const TokenBook& book) {
        return {
            {"mode selection", [this] { return new TokenModeSelectionScreen(environment()); }},
            {"token home", [this] { return new HomePage(environment()); }},
            {"history", [book] { return new TokenHistoryScreen(book, TokenHistoryActions{}); }},
            {"daily summary",
             [this, book] {
                 return new DailySummaryScreen(book, *printer, std::nullopt, nullptr);
             }},
            {"manage products", [this] { return new ItemManagerScreen(inventory, environment()); }},
            {"modify token", [book] { return modifyScreen(book); }},
        };
    }

    // Searches everything under the navigator and returns the first match, or null. With several
    // screens on the stack a name may occur more than once, so such tests search from the screen
    // itself.
    template <typename T>
    T* find(const char* name) const {
        return navigator.findChild<T*>(QString::fromLatin1(name));
    }
};

TEST_F(TokenViews, TheHomeIssuesATokenFromTheFields) {
    auto* home = new HomePage(environment());
    navigator.push(home);
    ASSERT_TRUE(spinUntil([&] { return home->controller()->historyLoaded(); }, 30s));

    QTest::keyClicks(home->fields()->productField(), QStringLiteral("Tea"));
    QTest::keyClicks(home->fields()->priceField(), QStringLiteral("30"));
    // The price field shows the price of the whole line: 30 for one becomes 60 for two.
    QTest::mouseClick(home->fields()->increaseButton(), Qt::LeftButton);
    EXPECT_EQ(home->fields()->priceField()->text(), QStringLiteral("60"));
    EXPECT_EQ(home->fields()->quantityLabel()->text(), QStringLiteral("Qty: <b>2</b>"));

    QTest::mouseClick(find<QPushButton>("addToToken"), Qt::LeftButton);
    EXPECT_EQ(snackBar(), QStringLiteral("Item Added to Token"));
    EXPECT_TRUE(find<QWidget>("multiItemBox")->isVisible());
    EXPECT_EQ(find<QLabel>("multiItemTotal")->text(), QStringLiteral("Rs 60.00"));
    EXPECT_TRUE(home->fields()->productField()->text().isEmpty());

    QTest::mouseClick(find<QPushButton>("generateToken"), Qt::LeftButton);
    // Tea is not in the price list yet: offered once the token is saved.
    QWidget* offer = nullptr;
    // The assignment inside the condition keeps the dialog that ended the wait. Saving goes
    // through the event loop, so the offer is not there right after the click.
    ASSERT_TRUE(spinUntil(
        [&] { return (offer = navigator.findChild<QWidget*>(QStringLiteral("confirmDialog"))); },
        5s));
    // The offer names the price of one piece, the line's 60 divided by its quantity of 2.
    EXPECT_EQ(offer->findChild<QLabel*>(QStringLiteral("dialogText"))->text(),
              QStringLiteral("Do you want to save \"Tea\" with price Rs 30?"));
    EXPECT_EQ(snackBar(), QStringLiteral("Token generated"));
    // The question has to be answered before the wait for `busy()` below can end.
    QTest::mouseClick(offer->findChild<QPushButton*>(QStringLiteral("cancelButton")),
                      Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !home->controller()->busy(); }, 30s));
    spinEventLoop();
    const TokenStoreSnapshot saved = run(tokens.load());
    ASSERT_EQ(saved.history.size(), 1u);
    // Quantity and line price are stored as shown, 2 and 60, although 30 was offered for the price
    // list. Declining that offer does not undo the token.
    EXPECT_EQ(saved.history[0]->items(), (std::vector<TokenItem>{{"Tea", 2, 60, false}}));
    EXPECT_FALSE(find<QWidget>("multiItemBox")->isVisible());
}

// A token generated from the keyboard: the keys go back to the product
// field, where the next token starts, not on to the back arrow (where the
// next Enter would leave Token Mode).
TEST_F(TokenViews, AfterGenerateTokenTheNextTokenStartsInTheProductField) {
    HomePage* home = activeHome();
    ASSERT_NE(home, nullptr);
    QLineEdit* product = home->fields()->productField();
    QTest::keyClicks(product, QStringLiteral("Tea"));
    QTest::keyClicks(home->fields()->priceField(), QStringLiteral("30"));
    auto* generate = find<QPushButton>("generateToken");
    generate->setFocus(Qt::TabFocusReason);
    QTest::keyClick(generate, Qt::Key_Space);
    // Read straight after the key press, without running the event loop. The navigator's own
    // `focusWidget()` is used because it still names the field that holds its focus when a dialog
    // becomes the active window.
    EXPECT_EQ(navigator.focusWidget(), product);
    // Tea is offered for the price list; the answer leaves the keys there.
    QWidget* offer = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] { return (offer = navigator.findChild<QWidget*>(QStringLiteral("confirmDialog"))); },
        5s));
    QTest::mouseClick(offer->findChild<QPushButton*>(QStringLiteral("cancelButton")),
                      Qt::LeftButton);
    ASSERT_TRUE(spinUntil([&] { return !home->controller()->busy(); }, 30s));
    spinEventLoop();
    EXPECT_EQ(run(tokens.load()).history.size(), 1u);
    // Checked again after the dialog has closed, since closing it hands the focus back to the
    // window.
    EXPECT_EQ(navigator.focusWidget(), product);
}

// "Add to Token" by keys: a line taken leaves the keys in the product field
// for the next line; a line that cannot be taken leaves them on the button.
TEST_F(TokenViews, AfterAddToTokenTheNextLineStartsInTheProductField) {
    HomePage* home = activeHome();
    ASSERT_NE(home, nullptr);
    QLineEdit* product = home->fields()->productField();
    auto* add = find<QPushButton>("addToToken");
    add->setFocus(Qt::TabFocusReason);
    // Both fields are still empty, so this press cannot add a line and the focus should not move.
    QTest::keyClick(add, Qt::Key_Space);
    EXPECT_EQ(navigator.focusWidget(), add);
    QTest::keyClicks(product, QStringLiteral("Tea"));
    QTest::keyClicks(home->fields()->priceField(), QStringLiteral("30"));
    add->setFocus(Qt::TabFocusReason);
    QTest::keyClick(add, Qt::Key_Space);
    EXPECT_EQ(home->controller()->buffer().size(), 1u);
    EXPECT_EQ(navigator.focusWidget(), product);
}

// The price list's add and edit form: Escape asks before it drops what was
// typed; untouched it closes as before, and Cancel closes without asking.
TEST_F(TokenViews, EscapeInTheProductFormAsksOnlyWhenAFieldChanged) {
    QWidget* page = onlyPage(new QWidget);
    // The add form starts empty and the edit form starts filled. The question must depend on a
    // change from the starting text, not on a field merely having text.
    for (const auto& [name, price] : {std::pair{"", ""}, std::pair{"Tea", "30"}}) {
        SCOPED_TRACE(*name ? "edit" : "add");
        // Holds the task of each dialog opened in this round, as the helper may call the opener
        // more than once.
        std::vector<QCoro::Task<std::optional<std::pair<QString, QString>>>> asked;
        testing::expectEscapeKeepsTypedWork(
            {[&]() -> QDialog* {
                 asked.push_back(showProductDialog(page, QStringLiteral("Add Product"),
                                                   QString::fromLatin1(name),
                                                   QString::fromLatin1(price)));
                 QDialog* dialog = nullptr;
                 // A dialog closed earlier may still be a child of the page, so the visible one is
                 // picked. If none is visible the opener returns null.
                 for (auto* open : testing::dialogsFrom(page, QStringLiteral("productDialog"))) {
                     if (open->isVisible()) {
                         dialog = open;
                     }
                 }
                 if (dialog) {
                     QApplication::setActiveWindow(dialog);
                     dialog->findChild<QLineEdit*>(QStringLiteral("productNameInput"))->setFocus();
                 }
                 return dialog;
             },
             [](QDialog* dialog) {
                 // One more digit makes the price differ from its starting text in both rounds.
                 QTest::keyClicks(
                     dialog->findChild<QLineEdit*>(QStringLiteral("productPriceInput")),
                     QStringLiteral("5"));
             },
             QStringLiteral("cancelButton")});
        // Lets the closed dialogs finish before the next round opens its own.
        spinEventLoop();
    }
}

// Enter in the price field saves the product typed; it never drops it as
// Cancel would.
TEST_F(TokenViews, EnterInTheProductFormSavesWhatWasTyped) {
    QWidget* page = onlyPage(new QWidget);
    auto asked = showProductDialog(page, QStringLiteral("Add Product"), {}, {});
    // The dialog is already there without running the event loop: the call runs up to its first
    // wait, and the task is finished only by the answer.
    QDialog* dialog = testing::dialogFrom(page, QStringLiteral("productDialog"));
    ASSERT_NE(dialog, nullptr);
    QApplication::setActiveWindow(dialog);
    auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("productNameInput"));
    auto* price = dialog->findChild<QLineEdit*>(QStringLiteral("productPriceInput"));
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("Chai"));
    price->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(price, QStringLiteral("15"));
    QTest::keyClick(price, Qt::Key_Return);
    // Waits for the task that the Return key completed. A cancelled form would give no value here,
    // which is what the assertion below rules out.
    const auto answer = testing::run(std::move(asked));
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(*answer, (std::pair{QStringLiteral("Chai"), QStringLiteral("15")}));
}

// The settings sheet shows "Terms & Conditions" with its "&".
TEST_F(TokenViews, TheSettingsSheetShowsEveryAmpersand) {
    auto* home = new HomePage(environment());
    navigator.push(home);
    find<QToolButton>("settingsButton")->click();
    QDialog* sheet = nullptr;
    ASSERT_TRUE(spinUntil(
        [&] { return (sheet = testing::dialogFrom(home, QStringLiteral("tokenSettingsSheet"))); },
        5s));
    auto* terms = sheet->findChild<QPushButton*>(QStringLiteral("termsEntry"));
    ASSERT_NE(terms, nullptr);
    // In a button's text a single "&" marks the shortcut letter and "&&" draws one ampersand. The
    // pairs are folded so that the comparison is with what a user reads.
    EXPECT_EQ(terms->text().replace(QStringLiteral("&&"), QStringLiteral("&")),
              QStringLiteral("Terms & Conditions"));
    EXPECT_EQ(testing::textsLosingAnAmpersand(sheet), std::vector<std::string>());
    sheet->reject();
    spinEventLoop();
}

// Collects the row widgets as identities. Equal lists before and after a change mean the rows were
// reused and not rebuilt; a saved pointer may be stale after a change, so it should then be
// compared but not followed.
std::vector<const QWidget*> rowsOf(const KeyedRowColumn& column) {
    std::vector<const QWidget*> rows;
    for (int i = 0; i < column.count(); ++i) {
        rows.push_back(column.rowAt(i));
    }
    return rows;
}

TEST_F(TokenViews, TheMultiItemBoxKeepsItsLinesWhileTypingAndRemovesTheOnePressed) {
    auto* home = new HomePage(environment());
    navigator.push(home);
    ASSERT_TRUE(spinUntil([&] { return home->controller()->historyLoaded(); }, 30s));
    for (const auto& [name, price] : {std::pair{"Tea", "30"}, std::pair{"Coffee", "40"}}) {
        QTest::keyClicks(home->fields()->productField(), QString::fromLatin1(name));
        QTest::keyClicks(home->fields()->priceField(), QString::fromLatin1(price));
        QTest::mouseClick(find<QPushButton>("addToToken"), Qt::LeftButton);
    }
    spinEventLoop();
    const std::vector<const QWidget*> lines = rowsOf(*home->bufferRows());
    ASSERT_EQ(lines.size(), 2u);

    // Each keystroke redraws the page; the lines stay the same widgets.
    QTest::keyClicks(home->fields()->productField(), QStringLiteral("Be"));
    // Replacing a row here would lose its focus and any press in progress, so the same pointers
    // must come back in the same order.
    EXPECT_EQ(rowsOf(*home->bufferRows()), lines);

    // The first line's Remove: the second line's row stays and is the one
    // left; the controller lost the first line.
    QTest::mouseClick(lines[0]->findChild<QToolButton*>(QStringLiteral("removeBufferItem")),
                      Qt::LeftButton);
    spinEventLoop();
    // Comparing with `lines[1]` shows that the right row went. A rebuilt list with the correct
    // text would not pass.
    EXPECT_EQ(rowsOf(*home->bufferRows()), std::vector<const QWidget*>{lines[1]});
    ASSERT_EQ(home->controller()->buffer().size(), 1u);
    EXPECT_EQ(home->controller()->buffer()[0].liquor, "Coffee");
}

TEST_F(TokenViews, AChangedTokenRedrawsItsOwnCardAndItsDateCardAlone) {
    // The book is made in memory and shared with the screen, so changing an entry and calling
    // `refreshScope()` is enough; the store takes no part.
    auto book = std::make_shared<TokenStoreSnapshot>();
    book->history = {storedToken(5, 40), storedToken(5, 15), storedToken(5, 25)};
    auto* screen = new TokenHistoryScreen(book, TokenHistoryActions{});
    navigator.push(screen);
    spinEventLoop();
    const std::vector<const QWidget*> before = rowsOf(*screen->cards());
    ASSERT_EQ(before.size(), 4u);  // the date, then its three tokens

    // Shown again (as after the modify screen): nothing changed, nothing made.
    screen->controller()->refreshScope();
    EXPECT_EQ(rowsOf(*screen->cards()), before);

    // A product of the second token cancelled in place.
    book->history[1]->setCanceled(0, true);
    screen->controller()->refreshScope();
    spinEventLoop();
    const std::vector<const QWidget*> after = rowsOf(*screen->cards());
    ASSERT_EQ(after.size(), 4u);
    // The date card adds up its tokens: 40 + 15 + 25 = 80 before and 65 once the 15 is cancelled.
    // Its content changed, so it is replaced along with the token's own card.
    EXPECT_NE(after[0], before[0]);  // its total went down
    // The neighbours on both sides of the replaced card stay the same widgets.
    EXPECT_EQ(after[1], before[1]);
    EXPECT_NE(after[2], before[2]);
    EXPECT_EQ(after[3], before[3]);
    EXPECT_EQ(after[2]->findChild<QLabel*>(QStringLiteral("tokenTotal"))->text(),
              QStringLiteral("Rs 0.00"));
    EXPECT_EQ(find<QLabel>("scopeTotal")->text(), QStringLiteral("Total: Rs 65.00"));
    // The new card's buttons follow the card above it in the tab order.
    auto* reprintAbove = after[1]->findChild<QPushButton*>(QStringLiteral("reprintToken"));
    EXPECT_EQ(reprintAbove->nextInFocusChain(),
              after[2]->findChild<QPushButton*>(QStringLiteral("modifyToken")));
}

// The token IDs of the cards, in their order, and whether each card is
// whole (its own height, below the one above) and follows the card above it
// in the tab order.
struct CardColumn {
    QStringList ids;
    // Counts cards, not faults: a card that is both squeezed and overlapping adds one.
    int squeezedOrOverlapping = 0;
    int outOfTabOrder = 0;
};

// Follows Qt's circular focus chain to the next widget whose policy accepts Tab. It ends after one
// full round and then returns `from` itself. It looks at the policy alone, so hidden and disabled
// widgets count as stops.
QWidget* nextTabStop(QWidget* from) {
    QWidget* next = from->nextInFocusChain();
    while (next && next != from && !(next->focusPolicy() & Qt::TabFocus)) {
        next = next->nextInFocusChain();
    }
    return next;
}

CardColumn readCards(const KeyedRowColumn& column) {
    CardColumn out;
    QWidget* lastStop = nullptr;
    int bottom = 0;
    for (int i = 0; i < column.count(); ++i) {
        QWidget* card = column.rowAt(i);
        // A card lower or higher than its size hint was given the wrong height, and one that
        // starts above `bottom` covers the card before it. Gaps between cards are allowed.
        if (card->height() != card->sizeHint().height() || card->y() < bottom) {
            ++out.squeezedOrOverlapping;
        }
        bottom = card->y() + card->height();
        // A date card has no ID label, so it takes part in the geometry check but adds no ID.
        if (auto* id = card->findChild<QLabel*>(QStringLiteral("tokenIdLabel"))) {
            out.ids.append(id->text());
        }
        QList<QWidget*> stops;
        for (QWidget* child : card->findChildren<QWidget*>()) {
            if (child->focusPolicy() & Qt::TabFocus) {
                stops.append(child);
            }
        }
        // A card without a tab stop is passed over and `lastStop` stays on the earlier card, so
        // the next card with stops is compared with that one.
        if (stops.isEmpty()) {
            continue;
        }
        // The step from the previous card's last stop must land on one of this card's stops;
        // landing anywhere else means Tab jumps out of reading order.
        if (lastStop && !stops.contains(nextTabStop(lastStop))) {
            ++out.outOfTabOrder;
        }
        // The card's last stop in the chain.
        lastStop = stops.front();
        // Walks on while the chain stays inside the card. It ends at the first stop outside it, so
        // the window must hold at least one other tab stop.
        for (QWidget* next = nextTabStop(lastStop); stops.contains(next);
             next = nextTabStop(next)) {
            lastStop = next;
        }
    }
    return out;
}

TEST_F(TokenViews, ALongHistoryKeepsEveryCardWholeAndInOrderAsTokensChange) {
    auto book = std::make_shared<TokenStoreSnapshot>();
    for (int i = 0; i < 80; ++i) {
        // One minute apart, from 9:00 to 10:19 for the eightieth token. Each therefore gets its
        // own ID, and the order of the IDs shows the order of the cards.
        const Timestamp time = Timestamp::local(2026, 3, 5, 9 + i / 60, i % 60, 0);
        book->history.push_back(std::make_shared<TokenEntry>(
            std::vector<TokenItem>{{"Tea", 1, 10.0 + i, false}, {"Soda", 2, 30, false}},
            TokenEntry::kModeTokenOff, time, TokenEntry::buildTokenId(time)));
    }
    auto* screen = new TokenHistoryScreen(book, TokenHistoryActions{});
    navigator.push(screen);
    spinEventLoop();
    const CardColumn first = readCards(*screen->cards());
    ASSERT_EQ(first.ids.size(), 80);
    EXPECT_EQ(first.squeezedOrOverlapping, 0);
    EXPECT_EQ(first.outOfTabOrder, 0);

    // A product cancelled in the middle (its card loses a cancel button and
    // changes height), then a token removed: the others stay whole, in
    // order, and Tab still walks them in reading order.
    const struct {
        const char* change;
        std::function<void()> apply;
        QStringList ids;
    } cases[] = {
        {"cancelled product", [&] { book->history[30]->setCanceled(1, true); }, first.ids},
        {"removed token", [&] { book->history.erase(book->history.begin() + 50); },
         [&] {
             QStringList ids = first.ids;
             ids.removeAll(QStringLiteral("Token ID: ") +
                           QString::fromStdString(book->history[50]->tokenId()));
             return ids;
         }()},
    };
    for (const auto& one : cases) {
        one.apply();
        screen->controller()->refreshScope();
        // Placed at once, not in passes after the event.
        EXPECT_EQ(readCards(*screen->cards()).squeezedOrOverlapping, 0) << one.change;
        // Checked a second time after the event loop has run, since a delayed layout pass could
        // still move the cards.
        spinEventLoop();
        const CardColumn after = readCards(*screen->cards());
        EXPECT_EQ(after.ids, one.ids) << one.change;
        EXPECT_EQ(after.squeezedOrOverlapping, 0) << one.change;
        EXPECT_EQ(after.outOfTabOrder, 0) << one.change;
    }
}

TEST_F(TokenViews, TheHomeTitleBarOpensTheHistory) {
    // Of these two tokens only the one for 40 counts: the voided one is missing from the number
    // and the total but stays in the list with its badge.
    run(tokens.save({{storedToken(5, 40), storedToken(5, 15, true)}, {}}));
    auto* home = new HomePage(environment());
    navigator.push(home);
    ASSERT_TRUE(spinUntil([&] { return home->controller()->historyLoaded(); }, 30s));
    EXPECT_EQ(find<QToolButton>("tokenHistoryButton")->toolTip(), QStringLiteral("Token history"));

    QTest::mouseClick(find<QToolButton>("tokenHistoryButton"), Qt::LeftButton);
    spinEventLoop();
    auto* history = qobject_cast<TokenHistoryScreen*>(navigator.top());
    ASSERT_NE(history, nullptr);
    EXPECT_EQ(find<QLabel>("scopeTokens")->text(), QStringLiteral("Tokens: 1"));
    EXPECT_EQ(find<QLabel>("scopeTotal")->text(), QStringLiteral("Total: Rs 40.00"));
    EXPECT_NE(find<QLabel>("voidedBadge"), nullptr);
    EXPECT_TRUE(find<QToolButton>("closeAllCycles")->isEnabled());
}

TEST_F(TokenViews, ThePriceListManagerListsRoundedPricesAndSearches) {
    TokenPriceList list;
    list.set("Tea", 12.5);
    list.set("coffee", 0);
    run(inventory.save(list));
    auto* screen = new ItemManagerScreen(inventory, environment());
    navigator.push(screen);
    ASSERT_TRUE(spinUntil([&] { return screen->controller()->loaded(); }, 30s));
    spinEventLoop();
    auto texts = [&](const char* name) {
        QStringList found;
        for (auto* label : screen->findChildren<QLabel*>(QString::fromLatin1(name))) {
            found.append(label->text());
        }
        return found;
    };
    // The order ignores case. By character codes "Tea" would come first, because capitals sort
    // before small letters.
    EXPECT_EQ(texts("productName"), (QStringList{"coffee", "Tea"}));
    // A price of 0 is shown as not set, and 12.5 is shown in whole rupees as 13. The stored price
    // is not changed by this.
    EXPECT_EQ(texts("productPrice"), (QStringList{"No price set", "Rs 13"}));
    EXPECT_FALSE(screen->findChild<QWidget*>("recoveryBox")->isVisible());

    QTest::keyClicks(screen->findChild<QLineEdit*>("productSearch"), QStringLiteral("tea"));
    spinEventLoop();
    EXPECT_EQ(texts("productName"), QStringList{"Tea"});
}

// The last product of the list deleted from its row by keys (the only one,
// or the only one a search leaves): the keys go to the search above the
// list, not round to the back arrow.
TEST_F(TokenViews, DeletingTheLastListedProductLeavesTheKeysInTheSearch) {
    struct Case {
        const char* what;
        std::vector<std::string> names;
        QString search;
    };
    const Case cases[] = {{"the only product", {"Tea"}, {}},
                          {"the only one found", {"Tea", "Coffee"}, QStringLiteral("tea")}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TokenPriceList list;
        for (const std::string& name : c.names) {
            list.set(name, 10);
        }
        run(inventory.save(list));
        auto* screen = new ItemManagerScreen(inventory, environment());
        navigator.replaceAll(screen);
        QApplication::setActiveWindow(&navigator);
        ASSERT_TRUE(spinUntil([&] { return screen->controller()->loaded(); }, 30s));
        auto* search = screen->findChild<QLineEdit*>(QStringLiteral("productSearch"));
        // With an empty search text no key is sent, so the first case runs on the full list.
        QTest::keyClicks(search, c.search);
        spinEventLoop();
        QToolButton* remove = nullptr;
        // Rows hidden by the search may still exist, so only a visible delete button counts, and
        // there must be exactly one or the test could delete the wrong product.
        for (auto* button : screen->findChildren<QToolButton*>(QStringLiteral("deleteProduct"))) {
            if (button->isVisible()) {
                ASSERT_EQ(remove, nullptr) << "one row listed";
                remove = button;
            }
        }
        ASSERT_NE(remove, nullptr);
        remove->setFocus(Qt::TabFocusReason);
        QTest::keyClick(remove, Qt::Key_Space);
        // A `QPointer` turns null when its dialog is destroyed, which the second wait relies on:
        // it can ask whether the question is gone without touching a deleted object.
        QPointer<QDialog> question;
        ASSERT_TRUE(spinUntil(
            [&] {
                for (auto* open : testing::dialogsFrom(screen, QStringLiteral("confirmDialog"))) {
                    // A hidden dialog leaves `question` as it was, so one that comes later in the
                    // list cannot replace the visible one.
                    question = open->isVisible() ? open : question.data();
                }
                return question != nullptr;
            },
            5s));
        auto* yes = question->findChild<QPushButton*>(QStringLiteral("confirmButton"));
        yes->setFocus();
        QTest::keyClick(yes, Qt::Key_Space);
        ASSERT_TRUE(spinUntil(
            [&] {
                // In the second case Coffee is still in the price list, so `_allNames()` can only
                // be empty because it holds the names that the search leaves. The dialog must be
                // gone as well, as it would otherwise still hold the keys.
                return screen->controller()->_allNames().empty() &&
                       (!question || !question->isVisible());
            },
            30s));
        // The question was a window of its own, so the navigator is made active again before its
        // focus is judged.
        QApplication::setActiveWindow(&navigator);
        spinEventLoop();
        // The focus may move in a later event, so it is waited for; on failure the message names
        // the widget that has it instead.
        EXPECT_TRUE(spinUntil([&] { return navigator.focusWidget() == search; }, 5s))
            << "keys on "
            << (navigator.focusWidget() ? navigator.focusWidget()->objectName().toStdString()
                                        : std::string("nothing"));
    }
}

TEST_F(TokenViews, AnEmptyHistory) {
    auto book = std::make_shared<TokenStoreSnapshot>();
    // Stands alone, outside the navigator and without an event loop, so the labels must already be
    // right when the constructor returns.
    TokenHistoryScreen screen(book, TokenHistoryActions{});
    EXPECT_EQ(screen.findChild<QLabel*>("noTokenHistory")->text(),
              QStringLiteral("No token history yet."));
    EXPECT_EQ(screen.findChild<QLabel*>("scopeLabel")->text(), QStringLiteral("All cycles"));
    EXPECT_EQ(screen.findChild<QLabel*>("scopeTotal")->text(), QStringLiteral("Total: Rs 0.00"));
    EXPECT_FALSE(screen.findChild<QPushButton*>("clearHistory")->isEnabled());
    EXPECT_FALSE(screen.findChild<QToolButton*>("closeAllCycles")->isEnabled());

    // A closed date without any token still leaves something to clear. A second screen is built
    // because the first has not been told of the change.
    book->closedDateKeys.insert("2026-03-01");
    TokenHistoryScreen leftOver(book, TokenHistoryActions{});
    EXPECT_TRUE(leftOver.findChild<QPushButton*>("clearHistory")->isEnabled());
}

TEST_F(TokenViews, ModeSelectionOpensTheHomeBehindThePin) {
    auto* refused = new TokenModeSelectionScreen(environment(false));
    navigator.push(refused);
    QTest::mouseClick(refused->findChild<QPushButton*>("tokenOffButton"), Qt::LeftButton);
    spinEventLoop();
    // A refused PIN must release the screen again, or its buttons would stay blocked with no page
    // opened.
    EXPECT_FALSE(refused->isBusy());
    EXPECT_EQ(navigator.top(), refused);
    navigator.pop();

    auto* screen = new TokenModeSelectionScreen(environment(true));
    navigator.push(screen);
    QTest::mouseClick(screen->findChild<QPushButton*>("tokenOffButton"), Qt::LeftButton);
    spinEventLoop();
    // The selection screen stays busy for as long as the home lies above it, so a second home
    // cannot be opened from it. Going back ends this state and restores the usual message.
    EXPECT_TRUE(screen->isBusy());
    EXPECT_EQ(screen->busyMessage(), QStringLiteral("Opening token mode..."));
    ASSERT_NE(qobject_cast<HomePage*>(navigator.top()), nullptr);
    EXPECT_EQ(navigator.top()->findChild<QLabel*>("pageTitle")->text(), QStringLiteral("LUMBRISK"));

    QApplication::setActiveWindow(&navigator);
    navigator.back();
    spinEventLoop();
    EXPECT_FALSE(screen->isBusy());
    EXPECT_EQ(screen->busyMessage(), QStringLiteral("Please wait..."));
    // Back on the choices, the first one takes Space or Enter again.
    auto* first = screen->findChild<QPushButton*>("tokenModeButton");
    EXPECT_TRUE(spinUntil([&] { return first->hasFocus(); }, 30s));
}

TEST_F(TokenViews, AfterTheCoachMarkTheFocusIsOnTheFirstFieldOrChoice) {
    struct Case {
        const char* what;
        const char* guideShownKey;
        std::function<QWidget*(TokenModeEnvironment)> screen;
        const char* focused;
    };
    const std::vector<Case> cases = {
        {"mode selection", "startupGuideShown",
         [](TokenModeEnvironment env) -> QWidget* {
             return new TokenModeSelectionScreen(std::move(env));
         },
         "tokenModeButton"},
        {"token home", "homeGuideShown",
         [](TokenModeEnvironment env) -> QWidget* { return new HomePage(std::move(env)); },
         "productNameField"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture marks both guides as seen; clearing this one flag makes the guide of this
        // screen due again.
        settings->setBool(c.guideShownKey, false);
        int shown = 0;
        TokenModeEnvironment env = environment();
        env.showGuide = [&shown](QWidget* context, std::vector<TokenGuideStep>) {
            return guideLeavingFocusOnBack(context, &shown);
        };
        QWidget* screen = c.screen(std::move(env));
        navigator.replaceAll(screen);
        QApplication::setActiveWindow(&navigator);
        auto* expected = screen->findChild<QWidget*>(QString::fromLatin1(c.focused));
        ASSERT_NE(expected, nullptr);
        EXPECT_TRUE(spinUntil([&] { return shown == 1 && expected->hasFocus(); }, 30s))
            << "focus is on "
            << (QApplication::focusWidget()
                    ? QApplication::focusWidget()->objectName().toStdString()
                    : std::string("nothing"));
    }
}

// An unreadable price list kept aside at the first start is named where it
// can be read: on the token home once the first-run guide has closed, never
// under its layer, and in Manage Products for as long as it is open. Seen
// there, neither names it again.
TEST_F(TokenViews, TheKeptPriceListIsNamedWhereItCanBeRead) {
    const QString kept = QStringLiteral("The unreadable price list was kept as inventory.json.");
    const auto namesKept = [&](const QString& text) {
        // The full stop is cut off and ".unreadable-" put in its place, so only the fixed start of
        // the kept file's name is compared and the rest may vary.
        return text.startsWith(kept.chopped(1) + QStringLiteral(".unreadable-"));
    };
    // Written before the home is created, because the home reads the price list as it starts.
    writeFile(documents() / "inventory.json", "{broken");
    settings->setBool("homeGuideShown", false);
    bool guiding = false;
    Completion guideClosed;
    TokenModeEnvironment env = environment();
    // `guiding` is captured by reference and the completion by value. Completing the test's own
    // `guideClosed` still ends the wait, since the copies share one state.
    env.showGuide = [&guiding, guideClosed](QWidget*, std::vector<TokenGuideStep>) {
        return guideUntil(&guiding, guideClosed);
    };
    auto* home = new HomePage(std::move(env));
    navigator.replaceAll(home);
    QApplication::setActiveWindow(&navigator);
    ASSERT_TRUE(spinUntil([&] { return guiding; }, 30s));
    // The file is already set aside while the guide is open, so the missing message on the next
    // line is a delay and not a step that has yet to happen.
    ASSERT_TRUE(inventory.keptAside().has_value());
    EXPECT_FALSE(namesKept(snackBar())) << snackBar().toStdString();
    guideClosed.complete();
    spinEventLoop();
    EXPECT_TRUE(namesKept(snackBar())) << snackBar().toStdString();
    // Removes the message just seen. Otherwise `snackBar()` would keep finding it, and the later
    // check that nothing is named again could not tell old from new.
    delete navigator.findChild<QLabel*>(QStringLiteral("snackBar"));

    // Looks up the button on each call and returns the page then on top, so the second visit gets
    // a newly opened manager.
    const auto openManager = [&] {
        home->findChild<QToolButton*>(QStringLiteral("manageProductsButton"))->click();
        spinEventLoop();
        return navigator.top();
    };
    QWidget* manager = openManager();
    auto* box = manager->findChild<QWidget*>(QStringLiteral("keptPriceListBox"));
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isVisible());
    EXPECT_TRUE(
        namesKept(manager->findChild<QLabel*>(QStringLiteral("keptPriceListText"))->text()));
    manager->findChild<QToolButton*>(QStringLiteral("backButton"))->click();
    spinEventLoop();
    ASSERT_EQ(navigator.top(), home);
    EXPECT_FALSE(namesKept(snackBar())) << snackBar().toStdString();
    manager = openManager();
    // The box still exists in the second manager but is hidden, since the first visit counted as
    // having seen the notice.
    EXPECT_FALSE(manager->findChild<QWidget*>(QStringLiteral("keptPriceListBox"))->isVisible());
}

// Escape as a keyboard sends it: to the screen's first field (its first
// control on a screen without one), whence it travels up when unused.
void pressEscapeIn(QWidget* screen) {
    QWidget* into = firstField(screen);
    if (!into) {
        into = firstControl(screen);
    }
    // A screen with neither a field nor a control receives the key itself.
    QTest::keyClick(into ? into : screen, Qt::Key_Escape);
}

QWidget* discardQuestion(const Navigator& navigator) {
    for (auto* dialog : navigator.findChildren<QWidget*>(QStringLiteral("confirmDialog"))) {
        auto* title = dialog->findChild<QLabel*>(QStringLiteral("dialogTitle"));
        // Other questions use the same dialog name, so the title decides. Visibility is checked
        // because an answered dialog may still be a child of the navigator.
        if (dialog->isVisible() && title && title->text() == QStringLiteral("Discard changes?")) {
            return dialog;
        }
    }
    return nullptr;
}

TEST_F(TokenViews, EscapeLeavesEveryTokenScreenAsItsBackArrowDoes) {
    const TokenBook book = oneTokenBook();
    // A plain page at the bottom gives Escape somewhere to return to, and finding it on top again
    // shows that one screen was left and no more.
    QWidget* below = onlyPage(new QWidget);
    for (const auto& c : everyScreen(book)) {
        SCOPED_TRACE(c.what);
        QWidget* screen = pushed(c.make());
        pressEscapeIn(screen);
        spinEventLoop();
        EXPECT_EQ(navigator.top(), below);
        EXPECT_EQ(discardQuestion(navigator), nullptr);
    }
}

// A glyph on a button of token mode is drawn in the button's text colour:
// it reads on the teal of a main button ("Token Mode", "Generate Token",
// "Save Modification") as on a plain one, in both themes.
TEST_F(TokenViews, ButtonGlyphsReadOnTheirButtonsInBothThemes) {
    const TokenBook book = oneTokenBook();
    for (const bool light : {false, true}) {
        applyTheme(*qApp, light);
        for (const auto& c : everyScreen(book)) {
            const std::string when = std::string(light ? "light " : "dark ") + c.what;
            onlyPage(c.make());
            spinEventLoop();
            // At least one glyph has to be found on each screen; with none, the contrast check
            // would pass without having looked at anything.
            EXPECT_GE(testing::expectButtonGlyphsRead(&navigator, when), 1) << when;
        }
    }
    // Theme, style sheet and palette belong to the application and would carry over into later
    // tests, so they are put back here.
    applyTheme(*qApp, false);
    qApp->setStyleSheet(QString());
    qApp->setPalette(QPalette());
}

// A token being put together (the home's multi-item box, the products
// added to an issued token) is not dropped by a stray Escape: it asks, and
// only "Discard" leaves. The back arrow leaves at once, as it always has.
TEST_F(TokenViews, EscapeAsksBeforeDroppingATokenBeingPutTogether) {
    const TokenBook book = oneTokenBook();
    const struct {
        const char* what;
        std::function<QWidget*()> make;
        const char* add;
    } cases[] = {
        {"token home", [&] { return new HomePage(environment()); }, "addToToken"},
        {"modify token", [&] { return modifyScreen(book); }, "addToModification"},
    };
    QWidget* below = onlyPage(new QWidget);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget* screen = pushed(c.make());
        // Both screens use the same field widget, so one set of steps serves for either; only the
        // name of the button that adds the line differs.
        auto* fields = screen->findChild<TokenLineFields*>();
        ASSERT_NE(fields, nullptr);
        QTest::keyClicks(fields->productField(), QStringLiteral("Tea"));
        QTest::keyClicks(fields->priceField(), QStringLiteral("30"));
        auto* add = screen->findChild<QPushButton*>(QString::fromLatin1(c.add));
        ASSERT_NE(add, nullptr);
        QTest::mouseClick(add, Qt::LeftButton);

        // Cancel comes first because it must leave the screen and its line in place, so that the
        // second Escape has something to ask about. Confirming then closes the screen, and nothing
        // could follow it.
        for (const char* answer : {"cancelButton", "confirmButton"}) {
            QTest::keyClick(fields->productField(), Qt::Key_Escape);
            // The question is looked for right after the key, without running the event loop, so
            // it must open within the key press itself.
            QWidget* question = discardQuestion(navigator);
            ASSERT_NE(question, nullptr) << answer;
            EXPECT_EQ(navigator.top(), screen);
            question->findChild<QPushButton*>(QString::fromLatin1(answer))->click();
            spinEventLoop();
        }
        EXPECT_EQ(navigator.top(), below);

        // The arrow asks nothing.
        screen = pushed(c.make());
        fields = screen->findChild<TokenLineFields*>();
        QTest::keyClicks(fields->productField(), QStringLiteral("Tea"));
        screen->findChild<QToolButton*>(QStringLiteral("backButton"))->click();
        spinEventLoop();
        EXPECT_EQ(navigator.top(), below);
        EXPECT_EQ(discardQuestion(navigator), nullptr);
    }
}

TEST_F(TokenViews, TheTokensPageShowsTheStoredFigures) {
    // The fixture's clock is fixed at 5 March 2026, so this is "today" and the stored token of the
    // 4th falls in another cycle.
    const Timestamp now = Timestamp::now();
    auto today = [&](double price, bool voided) {
        return std::make_shared<TokenEntry>(
            std::vector<TokenItem>{{"Tea", 1, price, false}}, TokenEntry::kModeTokenOff, now,
            TokenEntry::buildTokenId(now), std::vector<TokenModification>{}, voided);
    };
    run(tokens.save({{storedToken(4, 634.3, false, TokenEntry::kModeFromBilling),
                      today(600.3, false), today(50, true)},
                     {}}));
    TokensPageDependencies dependencies;
    dependencies.tokenStore = &tokens;
    dependencies.printer = printer.get();
    auto* page = new TokensPage(dependencies);
    navigator.push(page);
    ASSERT_TRUE(spinUntil([&] { return !page->loading(); }, 30s));

    // The voided token is left out of today's count. Neither of the two dates is closed, so both
    // are open cycles.
    EXPECT_EQ(find<QLabel>("tokensSubtitle")->text(), QStringLiteral("1 today | 2 open cycles"));
    EXPECT_EQ(find<QLabel>("activeStatValue")->text(), QStringLiteral("2"));
    EXPECT_EQ(find<QLabel>("billingStatValue")->text(), QStringLiteral("1"));
    // The sum is rounded, not its parts: 634.3 + 600.3 = 1234.6 shows as 1235, while rounding each
    // first would give 1234. The voided 50 is not included.
    EXPECT_EQ(find<QLabel>("amountStatValue")->text(), QStringLiteral("Rs 1235"));
    EXPECT_TRUE(find<QWidget>("tokenHistoryCard")->isEnabled());
    EXPECT_FALSE(find<QWidget>("tokensEmptyState")->isVisible());
}

TEST_F(TokenViews, TheTokensPageOfAnEmptyStoreAndItsGuideMode) {
    bool guideMode = false;
    std::vector<QString> guides;
    TokensPageDependencies dependencies;
    dependencies.tokenStore = &tokens;
    dependencies.printer = printer.get();
    // Captured by reference, so the page sees the switch made later in the test. This works
    // because the page asks for the mode when a card is pressed and does not keep the value from
    // its start.
    dependencies.guideModeOn = [&guideMode] { return guideMode; };
    dependencies.showGuide = [&guides](const TokensPageGuide& guide) {
        guides.push_back(guide.title);
    };
    auto* page = new TokensPage(dependencies);
    navigator.push(page);
    ASSERT_TRUE(spinUntil([&] { return !page->loading(); }, 30s));
    EXPECT_EQ(find<QLabel>("tokensSubtitle")->text(), QStringLiteral("0 today | 0 open cycles"));
    EXPECT_EQ(find<QLabel>("amountStatValue")->text(), QStringLiteral("Rs 0"));
    EXPECT_TRUE(find<QWidget>("tokensEmptyState")->isVisible());
    // The history card stays usable with nothing stored, and the guide check below needs it to
    // accept a click.
    EXPECT_TRUE(find<QWidget>("tokenHistoryCard")->isEnabled());

    guideMode = true;
    QTest::mouseClick(find<QPushButton>("tokenHistoryCard"), Qt::LeftButton);
    spinEventLoop();
    EXPECT_EQ(guides, std::vector<QString>{QStringLiteral("Token History")});
    // With guide mode on, the click explains the card and opens nothing, so the page is still on
    // top.
    EXPECT_EQ(navigator.top(), page);
}

}  // namespace
}  // namespace lumbrisk
