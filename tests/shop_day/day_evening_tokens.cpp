// The evening: a billing token that did not print, and Token Mode.
#include "day_evening_steps.h"

namespace lumbrisk::shopday::evening {

namespace {

// ---- A billing token that did not print --------------------------------------------

// The table that takes the evening's last order.
constexpr std::int64_t kEveningSlot = 5;

// A label's text as it reads on screen (rich text without its tags).
QString plain(QLabel* label) {
    // A missing label reads as "(none)", so a check on it fails as a plain text mismatch instead
    // of crashing the test on a null pointer.
    if (!label) {
        return QStringLiteral("(none)");
    }
    QString text = label->text();
    // The pattern takes everything from an opening angle bracket to the next closing one, so bold
    // tags around "Qty:" vanish and "Qty: 2" is left. Only the local copy changes, and HTML
    // entities are not decoded.
    return text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
}

// Types a line on the token home (or the modify screen): name, quantity
// by the plus button, line price. A screen that fills its fields once it
// shows may still overwrite them: the line is typed again until it stays.
void typeLine(ShopDay& day, const QString& name, int quantity, const QString& price) {
    // Each try has to start with the quantity at one, because the plus presses below count up from
    // there. A failed try therefore takes its own presses back before the next one.
    for (int attempt = 0; attempt < 3; ++attempt) {
        day.typeInto(QStringLiteral("productNameField"), name);
        // The count starts at one, not zero: quantity 2 takes one press and quantity 1 takes none.
        for (int i = 1; i < quantity; ++i) {
            day.click(QStringLiteral("increaseQuantity"));
        }
        day.typeInto(QStringLiteral("priceField"), price);
        // The pause gives a late fill time to land before the fields are read back. Comparing at
        // once could accept a text that is about to be overwritten.
        QTest::qWait(150);
        auto* typedName = day.find<QLineEdit>(QStringLiteral("productNameField"));
        auto* typedPrice = day.find<QLineEdit>(QStringLiteral("priceField"));
        // Name and price alone decide whether the line stayed. The quantity is not read back here,
        // so a caller that depends on it checks the quantity label itself, as runTokenMode does
        // for the tea.
        if (typedName && typedName->text() == name && typedPrice && typedPrice->text() == price) {
            return;
        }
        // Back to one before the next try.
        for (int i = 1; i < quantity; ++i) {
            day.click(QStringLiteral("decreaseQuantity"));
        }
    }
    // The fields are looked up once more so that the message shows what they hold after the last
    // try. ADD_FAILURE does not stop anything: the caller goes on, and its later checks may fail
    // as a consequence.
    auto* typedName = day.find<QLineEdit>(QStringLiteral("productNameField"));
    auto* typedPrice = day.find<QLineEdit>(QStringLiteral("priceField"));
    ADD_FAILURE() << "the line " << name.toStdString() << " did not stay in the fields: "
                  << (typedName ? typedName->text().toStdString() : "(no name field)") << " / "
                  << (typedPrice ? typedPrice->text().toStdString() : "(no price field)") << "\n"
                  << onScreen(day);
}

// Answers the new-product question that follows a token, yes or no.
void answerNewProduct(ShopDay& day, const QString& text, bool save) {
    // A fatal failure here leaves only this helper. The caller carries on with its next line
    // unless it asks HasFatalFailure.
    QDialog* ask = day.waitForDialog(QStringLiteral("confirmDialog"));
    ASSERT_NE(ask, nullptr) << "asked about " << text.toStdString();
    EXPECT_TRUE(visibleText(ask).contains(QStringLiteral("Save New Product?")));
    EXPECT_TRUE(visibleText(ask).contains(text)) << visibleText(ask).toStdString();
    // The answer matters to later steps: saving the tea is what lets runTokenMode pick it from the
    // suggestions for its second token.
    day.click(save ? QStringLiteral("confirmButton") : QStringLiteral("cancelButton"));
    // Other questions use the same dialog name, so this one must be gone before the next is
    // awaited, or the next wait could find this dialog again.
    EXPECT_TRUE(day.waitGone(QStringLiteral("confirmDialog")));
}

// Works out from the stored tokens what the history screen and the cycle question must show for
// one date. It returns the count as a label text and writes the sum through `amount`, which must
// not be null. Tokens with totals of 40 and 35 give "Tokens: 2" and 75; a date without tokens
// gives "Tokens: 0" and 0.
QString scopeCountText(const TokenStoreSnapshot& store, const std::string& key, double* amount) {
    int count = 0;
    double total = 0;
    for (const auto& entry : store.history) {
        // A voided token still belongs to its date but adds neither to the count nor to the sum.
        if (dateKey(entry->time()) == key && !entry->voided()) {
            ++count;
            // The active total leaves out cancelled lines: once the samosa for 15 is cancelled, a
            // token of 15 and 20 adds 20.
            total += entry->activeTotal();
        }
    }
    *amount = total;
    return QStringLiteral("Tokens: ") + QString::number(count);
}

}  // namespace

// A dosa ordered at a table; its token is sent, but the cashier answers that
// it did not print: the token is kept as VOIDED and the line stays pending.
void voidABillingToken(ShopDay& day, TokenDay& out) {
    // The store is read before anything is ordered. The new token is later found as the one whose
    // id is missing from this snapshot, so tokens from earlier in the day do no harm.
    const TokenStoreSnapshot before = tokenStore(day);
    ASSERT_TRUE(day.openSection(QStringLiteral("Billing")));
    ASSERT_TRUE(day.selectSlot(kEveningSlot));
    ASSERT_TRUE(day.enterLine(QString::fromLatin1(script::kDosa), 1));
    // The number of jobs so far is also the index of the next one, which is how this token's job
    // is picked out of the list below.
    const std::size_t jobs = day.printedJobs().size();
    ASSERT_TRUE(day.clickCheckout(QStringLiteral("KOT")));
    ASSERT_TRUE(day.answerDialog(
        QStringLiteral("kotTokenSheet"),
        [&](QDialog& sheet) {
            auto* list = sheet.findChild<QListWidget*>(QStringLiteral("printActionList"));
            ASSERT_NE(list, nullptr);
            for (int i = 0; i < list->count(); ++i) {
                // The two spaces and the line break pin down the whole entry name. An entry that
                // merely ends in "Token" after another word has one space before it and does not
                // match.
                if (list->item(i)->text().contains(QStringLiteral("  Token\n"))) {
                    // The click goes to the viewport because visualItemRect gives viewport
                    // coordinates. It is itself the answer to the sheet, so no button is named in
                    // the call.
                    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                                      list->visualItemRect(list->item(i)).center());
                    return;
                }
            }
            ADD_FAILURE() << "the print sheet has no Token";
        },
        {}));
    ASSERT_TRUE(day.answerDialog(
        QStringLiteral("confirmDialog"),
        [](QDialog& dialog) {
            EXPECT_TRUE(visibleText(&dialog).contains(
                QStringLiteral("Did the billing token print successfully?")));
        },
        QStringLiteral("cancelButton")));
    const QString voided =
        QStringLiteral("Token saved as VOIDED. Pending items can be printed again.");
    // The wait takes a fragment and gives back the full message, so a wrong wording shows up in
    // the comparison and not just as a timeout.
    EXPECT_EQ(day.waitForSnack(QStringLiteral("VOIDED")), voided);
    // The job is expected although the cashier answers no: the answer decides how the token is
    // kept, not whether it was sent.
    const std::vector<std::string> printed = day.printedJobs(jobs + 1);
    ASSERT_GT(printed.size(), jobs) << "the token went to the printer";
    EXPECT_NE(printedText(printed[jobs], day.rootDir()).find("MASALA DOSA x 1"), std::string::npos)
        << printed[jobs];

    // Saying no must not lose the token. Exactly one new entry is expected, holding the dosa,
    // marked voided and with the mode that sets billing tokens apart from those made in Token
    // Mode.
    const TokenStoreSnapshot now = tokenStore(day);
    const std::vector<std::string> added = newTokenIds(now, before);
    ASSERT_EQ(added.size(), 1u) << "the voided token is kept";
    out.voidedId = added.front();
    // The id was just taken from this same snapshot, so the lookup finds an entry and the pointer
    // needs no null check.
    const TokenEntry* token = tokenWithId(now, out.voidedId);
    EXPECT_TRUE(token->voided());
    EXPECT_EQ(token->mode(), "From Billing");
    ASSERT_EQ(token->items().size(), 1u);
    EXPECT_EQ(token->items()[0].liquor, script::kDosa);
}

// ---- Token Mode ---------------------------------------------------------------------

// Clicks through a guide overlay when one is up (first runs show them),
// waiting up to `showsWithinMs` for one that is still on its way.
void finishGuides(ShopDay& day, int showsWithinMs) {
    // With zero, the default, there is no wait and only a guide that is already up gets closed.
    // Running out of time is no failure either, since a guide may simply not come.
    if (showsWithinMs > 0) {
        (void)QTest::qWaitFor([&] { return day.find(QStringLiteral("guideOverlay")) != nullptr; },
                              showsWithinMs);
    }
    // The limit of 20 steps ends the loop even if a guide never closes. A press that cannot be
    // made ends it too.
    for (int step = 0; step < 20 && day.find(QStringLiteral("guideOverlay")); ++step) {
        if (!day.click(QStringLiteral("guideNext"))) {
            break;
        }
        QTest::qWait(20);
    }
}

// Clicks `name` once it is shown and enabled (a screen may still be busy
// with what came before).
bool clickWhenReady(ShopDay& day, const QString& name) {
    (void)QTest::qWaitFor(
        [&] {
            QWidget* widget = day.find(name);
            return widget && widget->isEnabled();
        },
        kWaitMs);
    // The wait's own result is dropped. If the widget never became ready, the click is tried all
    // the same and its result tells the caller.
    return day.click(name);
}

// The token card holding the token `id`, once the history shows it.
QWidget* tokenCard(ShopDay& day, const std::string& id) {
    const QString wanted = QStringLiteral("Token ID: ") + QString::fromStdString(id);
    QWidget* found = nullptr;
    (void)QTest::qWaitFor(
        [&] {
            // The cards are searched afresh on each poll because the history may still be filling.
            // With no match before the time runs out the result is null. Callers fetch the card
            // again after a change to the token instead of keeping the old pointer.
            for (QWidget* card : day.findAll<QWidget>(QStringLiteral("tokenCard"))) {
                auto* label = card->findChild<QLabel*>(QStringLiteral("tokenIdLabel"));
                if (label && label->text() == wanted) {
                    found = card;
                    return true;
                }
            }
            return false;
        },
        kWaitMs);
    return found;
}

// Runs the load to its end and hands back the snapshot by value, so one read before an act can be
// compared with one read after it. A later change in the store shows only in a new call.
TokenStoreSnapshot tokenStore(ShopDay& day) {
    return testing::run(day.app().tokenStore.load());
}

// Gives the token with this id, or null when the snapshot has none. The pointer is borrowed from
// the snapshot's entry: look it up again after the snapshot variable has been assigned a new
// value.
const TokenEntry* tokenWithId(const TokenStoreSnapshot& store, const std::string& id) {
    for (const auto& entry : store.history) {
        if (entry->tokenId() == id) {
            return entry.get();
        }
    }
    return nullptr;
}

// The ids of the tokens in the store that are not in `before`.
std::vector<std::string> newTokenIds(const TokenStoreSnapshot& now,
                                     const TokenStoreSnapshot& before) {
    std::vector<std::string> ids;
    for (const auto& entry : now.history) {
        // A null lookup means the id is new. Entries are compared by id alone, so a token that was
        // modified or voided in between does not count as new.
        if (!tokenWithId(before, entry->tokenId())) {
            ids.push_back(entry->tokenId());
        }
    }
    return ids;
}

// Opens Token Mode from the mode selection screen with the app PIN.
void openTokenMode(ShopDay& day, bool tryWrongPinFirst) {
    ASSERT_NE(day.waitFor(QStringLiteral("startupScreen")), nullptr);
    // A guide lies over the screen and would take the click on the mode card, so it is closed
    // first.
    finishGuides(day);
    ASSERT_TRUE(clickWhenReady(day, QStringLiteral("tokenModeCard")));
    ASSERT_NE(day.waitFor(QStringLiteral("tokenModeSelectionScreen")), nullptr);
    // First visits bring a guide a moment after the screen shows; it takes
    // the keys until it is closed.
    finishGuides(day, 1500);
    ASSERT_TRUE(clickWhenReady(day, QStringLiteral("tokenOffButton")));
    QDialog* pin = day.waitForDialog(QStringLiteral("pinVerificationDialog"));
    ASSERT_NE(pin, nullptr) << "Token Mode asks for the app PIN";
    EXPECT_TRUE(visibleText(pin).contains(QStringLiteral("Please verify your PIN to proceed")));
    if (tryWrongPinFirst) {
        day.typeInto(QStringLiteral("pinField"), QString::fromLatin1(kWrongPin));
        day.click(QStringLiteral("pinVerify"));
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                // One wrong try leaves 4, so this text also shows that no earlier wrong try is
                // still being counted.
                auto* error = day.find<QLabel>(QStringLiteral("pinError"));
                return error &&
                       error->text() == QStringLiteral("Incorrect PIN (4 attempts remaining)");
            },
            kWaitMs))
            << visibleText(pin).toStdString();
        // The wrong PIN must not open the token home behind the dialog. This is asked after the
        // error has shown, when the try has been judged.
        EXPECT_EQ(day.find(QStringLiteral("tokenHomePage")), nullptr);
    }
    day.typeInto(QStringLiteral("pinField"), QString::fromLatin1(script::kPin));
    day.click(QStringLiteral("pinVerify"));
    ASSERT_NE(day.waitFor(QStringLiteral("tokenHomePage")), nullptr)
        << visibleText(pin).toStdString();
    finishGuides(day, 2500);
}

// Leaves Token Mode back to the mode selection screen.
void leaveTokenMode(ShopDay& day) {
    // Each round leaves one screen. Four screens can lie above the mode selection, so five rounds
    // are enough to get out from the deepest one.
    for (int i = 0; i < 5 && !day.find(QStringLiteral("startupScreen")); ++i) {
        QWidget* page = nullptr;
        // The names run from the innermost screen outwards, and the first one found supplies the
        // back button. Asking for the outer screens first could press the button of a page that is
        // covered.
        for (const char* name : {"modifyTokenScreen", "tokenHistoryScreen", "tokenHomePage",
                                 "tokenModeSelectionScreen"}) {
            if ((page = day.find(QString::fromLatin1(name)))) {
                break;
            }
        }
        if (!page) {
            break;
        }
        auto* back = page->findChild<QWidget*>(QStringLiteral("backButton"));
        if (!back) {
            break;
        }
        day.click(back);
        QTest::qWait(100);
    }
    // The loop may stop early without a page or a back button, so this wait is what really decides
    // whether Token Mode was left.
    EXPECT_NE(day.waitFor(QStringLiteral("startupScreen")), nullptr);
}

// Walks one day in Token Mode and records the ids, the MT code and the final store in `out`. The
// acts build on each other: the saved tea feeds the suggestions of the second token, both tokens
// are changed in the history, and closing the cycle comes last because it locks them.
void runTokenMode(ShopDay& day, TokenDay& out) {
    const TokenStoreSnapshot before = tokenStore(day);
    openTokenMode(day, false);
    // An ASSERT inside openTokenMode returns from that function only, so the failure has to be
    // asked for here before going on.
    if (::testing::Test::HasFatalFailure()) {
        return;
    }

    // One line: two teas for 40.
    typeLine(day, QStringLiteral("Masala Tea"), 2, QStringLiteral("40"));
    EXPECT_EQ(plain(day.find<QLabel>(QStringLiteral("quantityLabel"))), QStringLiteral("Qty: 2"));
    clickWhenReady(day, QStringLiteral("generateToken"));
    EXPECT_EQ(day.waitForSnack(QStringLiteral("Token generated")),
              QStringLiteral("Token generated"));
    // The price field held 40 for the whole line of two, and the question offers the price of one:
    // 40 / 2 = 20.
    answerNewProduct(day, QStringLiteral("Do you want to save \"Masala Tea\" with price Rs 20?"),
                     true);
    TokenStoreSnapshot now = tokenStore(day);
    std::vector<std::string> added = newTokenIds(now, before);
    ASSERT_EQ(added.size(), 1u) << "one token stored";
    out.teaId = added.front();
    const TokenEntry* tea = tokenWithId(now, out.teaId);
    // The stored amount is that of the line, 40 for two teas, not the unit price of 20.
    EXPECT_EQ(tea->items(), (std::vector<TokenItem>{{"Masala Tea", 2, 40, false}}));
    EXPECT_EQ(tea->mode(), "Token OFF");
    EXPECT_FALSE(tea->voided());
    EXPECT_EQ(day.find<QLineEdit>(QStringLiteral("productNameField"))->text(), QString());
    EXPECT_EQ(day.find<QLineEdit>(QStringLiteral("priceField"))->text(), QString());

    // Two lines: a samosa typed by hand, the tea picked from the price list
    // the first token filled (once the first token's work is over).
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            // Both the enabled state and the caption are checked, so that the second token does
            // not start while the button still reads as something else.
            auto* generate = day.find<QPushButton>(QStringLiteral("generateToken"));
            return generate && generate->isEnabled() &&
                   generate->text() == QStringLiteral("Generate Token");
        },
        kWaitMs));
    typeLine(day, QStringLiteral("Samosa"), 1, QStringLiteral("15"));
    clickWhenReady(day, QStringLiteral("addToToken"));
    EXPECT_EQ(day.waitForSnack(QStringLiteral("Item Added to Token")),
              QStringLiteral("Item Added to Token"));
    day.typeInto(QStringLiteral("productNameField"), QStringLiteral("masala"));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return day.find(QStringLiteral("productSuggestions")) != nullptr; }, kWaitMs))
        << "the price list suggests the tea; on screen:\n"
        << onScreen(day);
    day.key(day.find(QStringLiteral("productNameField")), Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // Typing just "masala" and pressing Return must replace the text by the full name and
            // bring the saved unit price of 20, not the 40 of the first line.
            return day.find<QLineEdit>(QStringLiteral("productNameField"))->text() ==
                       QStringLiteral("Masala Tea") &&
                   day.find<QLineEdit>(QStringLiteral("priceField"))->text() ==
                       QStringLiteral("20");
        },
        kWaitMs))
        << "picking the tea fills its price";
    clickWhenReady(day, QStringLiteral("addToToken"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // 15 for the samosa and 20 for one tea make 35.
            auto* total = day.find<QLabel>(QStringLiteral("multiItemTotal"));
            return total && plain(total) == QStringLiteral("Rs 35.00");
        },
        kWaitMs));
    clickWhenReady(day, QStringLiteral("generateToken"));
    EXPECT_EQ(day.waitForSnack(QStringLiteral("Token generated")),
              QStringLiteral("Token generated"));
    answerNewProduct(day, QStringLiteral("Do you want to save \"Samosa\" with price Rs 15?"),
                     false);
    // The store as it stood after the first token is the baseline now. Against `before`, both
    // tokens would count as new.
    const TokenStoreSnapshot afterTea = now;
    now = tokenStore(day);
    added = newTokenIds(now, afterTea);
    ASSERT_EQ(added.size(), 1u);
    out.comboId = added.front();
    EXPECT_EQ(tokenWithId(now, out.comboId)->items(),
              (std::vector<TokenItem>{{"Samosa", 1, 15, false}, {"Masala Tea", 1, 20, false}}));
    EXPECT_EQ(day.find(QStringLiteral("multiItemBox")), nullptr) << "the buffer is empty";

    // The history of today: every token of the day, the billing ones too.
    day.click(QStringLiteral("tokenHistoryButton"));
    ASSERT_NE(day.waitFor(QStringLiteral("tokenHistoryScreen")), nullptr);
    // The key is fixed once and used again when the cycle is closed, so both counts and the final
    // check speak of the same date.
    const std::string today = dateKey(Timestamp::now());
    double amount = 0;
    // The expected figures come from the store and not from fixed numbers, because other tokens of
    // the same date count as well.
    const QString count = scopeCountText(now, today, &amount);
    EXPECT_EQ(plain(day.find<QLabel>(QStringLiteral("scopeTokens"))), count);
    EXPECT_EQ(plain(day.find<QLabel>(QStringLiteral("scopeTotal"))),
              QStringLiteral("Total: Rs ") + QString::fromStdString(money2(amount)));

    // The voided billing token: shown struck, counted nowhere, never reprinted.
    if (!out.voidedId.empty()) {
        QWidget* voidedCard = tokenCard(day, out.voidedId);
        ASSERT_NE(voidedCard, nullptr);
        // The findChild calls below use the token's own card, so the buttons of other tokens
        // cannot satisfy the checks.
        EXPECT_NE(voidedCard->findChild<QLabel*>(QStringLiteral("voidedBadge")), nullptr);
        EXPECT_FALSE(
            voidedCard->findChild<QPushButton*>(QStringLiteral("reprintToken"))->isEnabled());
        EXPECT_FALSE(
            voidedCard->findChild<QPushButton*>(QStringLiteral("modifyToken"))->isEnabled());
        EXPECT_TRUE(voidedCard->findChildren<QWidget*>(QStringLiteral("cancelProduct")).isEmpty());
    }

    // Modify the tea token: a biscuit added after the save.
    QWidget* card = tokenCard(day, out.teaId);
    ASSERT_NE(card, nullptr);
    day.click(card->findChild<QPushButton*>(QStringLiteral("modifyToken")));
    ASSERT_NE(day.waitFor(QStringLiteral("modifyTokenScreen")), nullptr);
    EXPECT_EQ(plain(day.find<QLabel>(QStringLiteral("originalToken"))),
              QStringLiteral("Original Token: ") + QString::fromStdString(out.teaId));
    EXPECT_EQ(plain(day.find<QLabel>(QStringLiteral("currentTotal"))),
              QStringLiteral("Current total: Rs 40.00"));
    // The modify screen uses the same field names as the token home, which is why typeLine works
    // on both.
    typeLine(day, QStringLiteral("Biscuit"), 1, QStringLiteral("10"));
    day.click(QStringLiteral("addToModification"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // This total covers the added lines only, here 10. The one below adds them to the
            // issued token: 40 + 10 = 50.
            auto* items = day.find<QLabel>(QStringLiteral("itemsTotal"));
            return items && plain(items) == QStringLiteral("Items total: Rs 10.00");
        },
        kWaitMs));
    EXPECT_EQ(plain(day.find<QLabel>(QStringLiteral("updatedTotal"))),
              QStringLiteral("Updated token total: Rs 50.00"));
    day.click(QStringLiteral("saveModification"));
    const QString updated = day.waitForSnack(QStringLiteral("Token updated with MT Code "));
    ASSERT_TRUE(updated.startsWith(QStringLiteral("Token updated with MT Code ")))
        << updated.toStdString();
    // "Token updated with MT Code " is 27 characters long, so the code is what follows. The check
    // on the prefix above has to pass first for the cut to be right.
    out.mtCode = updated.mid(27).toStdString();
    answerNewProduct(day, QStringLiteral("Do you want to save \"Biscuit\" with price Rs 10?"),
                     false);
    ASSERT_NE(day.waitFor(QStringLiteral("tokenHistoryScreen")), nullptr);
    card = tokenCard(day, out.teaId);
    ASSERT_NE(card, nullptr);
    EXPECT_TRUE(visibleText(card).contains(QStringLiteral("MT Code: ") +
                                           QString::fromStdString(out.mtCode)));
    EXPECT_EQ(plain(card->findChild<QLabel*>(QStringLiteral("tokenTotal"))),
              QStringLiteral("Rs 50.00"));
    now = tokenStore(day);
    tea = tokenWithId(now, out.teaId);
    // The addition is kept as a separate modification with its own code. The issued lines still
    // hold the tea alone, while the card totals both parts.
    ASSERT_EQ(tea->modifications().size(), 1u);
    EXPECT_EQ(tea->modifications().front().mtCode, out.mtCode);
    EXPECT_EQ(tea->modifications().front().items,
              (std::vector<TokenItem>{{"Biscuit", 1, 10, false}}));
    EXPECT_EQ(tea->items().size(), 1u) << "the issued lines stay as they were";

    // Void the samosa of the two-line token.
    card = tokenCard(day, out.comboId);
    ASSERT_NE(card, nullptr);
    const auto cancels = card->findChildren<QWidget*>(QStringLiteral("cancelProduct"));
    // One cancel control per line is expected. The first is taken to be the samosa's, and the
    // question naming 'Samosa' confirms it before anything is cancelled.
    ASSERT_EQ(cancels.size(), 2u);
    day.click(cancels.front());
    QDialog* confirm = day.waitForDialog(QStringLiteral("confirmDialog"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_TRUE(visibleText(confirm).contains(QStringLiteral("Confirm Cancel")));
    EXPECT_TRUE(
        visibleText(confirm).contains(QStringLiteral("Cancel 'Samosa' product from this token?")));
    day.click(QStringLiteral("confirmButton"));
    EXPECT_TRUE(day.waitGone(QStringLiteral("confirmDialog")));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // The card is looked up again on each poll, so a rebuilt history list does not leave
            // an old pointer in use.
            QWidget* combo = tokenCard(day, out.comboId);
            auto* total = combo ? combo->findChild<QLabel*>(QStringLiteral("tokenTotal")) : nullptr;
            return total && plain(total) == QStringLiteral("Rs 20.00");
        },
        kWaitMs));
    now = tokenStore(day);
    const TokenEntry* combo = tokenWithId(now, out.comboId);
    ASSERT_NE(combo, nullptr);
    // A cancelled line stays in the token with a flag, so the indexes of the other lines do not
    // shift. The total falls from 35 to 20.
    EXPECT_TRUE(combo->items()[0].canceled);
    EXPECT_FALSE(combo->items()[1].canceled);
    EXPECT_DOUBLE_EQ(combo->activeTotal(), 20);

    // A duplicate of the modified tea token reaches the printer.
    const std::size_t jobsBefore = day.printedJobs().size();
    card = tokenCard(day, out.teaId);
    day.click(card->findChild<QPushButton*>(QStringLiteral("reprintToken")));
    EXPECT_EQ(day.waitForSnack(QStringLiteral("Duplicate token printed")),
              QStringLiteral("Duplicate token printed"));
    const std::vector<std::string> jobs = day.printedJobs(jobsBefore + 1);
    ASSERT_GT(jobs.size(), jobsBefore) << "the duplicate printed";
    // Without a receipt profile the queue gets a page: its text is read back.
    const std::string duplicate = printedText(jobs.back(), day.rootDir());
    EXPECT_NE(duplicate.find("DUPLICATE TOKEN"), std::string::npos) << duplicate;
    EXPECT_NE(duplicate.find("TOKEN ID: " + out.teaId), std::string::npos) << duplicate;
    EXPECT_NE(duplicate.find("MT CODE: " + out.mtCode), std::string::npos) << duplicate;
    EXPECT_NE(duplicate.find("Masala Tea"), std::string::npos) << duplicate;
    EXPECT_NE(duplicate.find("Biscuit"), std::string::npos) << duplicate;

    // Close today's cycle.
    now = tokenStore(day);
    // Count and sum are worked out again because the modification and the cancelled samosa came
    // after the first reading.
    double dayAmount = 0;
    const QString dayCount = scopeCountText(now, today, &dayAmount);
    const QString label = QString::fromStdString(slashDate(Timestamp::now()));
    ASSERT_NE(day.waitFor(QStringLiteral("closeThisCycle")), nullptr) << onScreen(day);
    ASSERT_TRUE(day.click(QStringLiteral("closeThisCycle")));
    confirm = day.waitForDialog(QStringLiteral("confirmDialog"));
    ASSERT_NE(confirm, nullptr);
    // The text is copied before the confirming click, so the checks do not depend on the dialog
    // still being there.
    const QString asked = visibleText(confirm);
    EXPECT_TRUE(asked.contains(QStringLiteral("Close Date Cycle")));
    EXPECT_TRUE(asked.contains(QStringLiteral("This will close the cycle for ") + label +
                               QStringLiteral(" only.")))
        << asked.toStdString();
    EXPECT_TRUE(asked.contains(dayCount)) << asked.toStdString();
    EXPECT_TRUE(asked.contains(QStringLiteral("Total amount: Rs ") +
                               QString::fromStdString(money2(dayAmount))))
        << asked.toStdString();
    day.click(QStringLiteral("confirmButton"));
    EXPECT_EQ(day.waitForSnack(QStringLiteral("cycle closed.")),
              label + QStringLiteral(" cycle closed."));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return day.find(QStringLiteral("closeThisCycle")) == nullptr; }, kWaitMs));
    card = tokenCard(day, out.teaId);
    ASSERT_NE(card, nullptr);
    EXPECT_FALSE(card->findChild<QPushButton*>(QStringLiteral("modifyToken"))->isEnabled())
        << "a closed cycle locks its tokens";
    EXPECT_TRUE(card->findChildren<QWidget*>(QStringLiteral("cancelProduct")).isEmpty());
    // This last reading holds the closed cycle and all changes, and is what the restart has to
    // find again. Taking it any earlier would miss the closing.
    out.stored = tokenStore(day);
    EXPECT_TRUE(out.stored.closedDateKeys.count(today));

    leaveTokenMode(day);
}

}  // namespace lumbrisk::shopday::evening
