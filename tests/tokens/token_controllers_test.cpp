/*
 * Runs the token home, history, price list and print controllers against the real stores, with a
 * scripted screen and a fake spooler. A test seeds the stores, builds a controller, awaits an
 * action with run, then compares the messages shown, the controller's memory and what a new load
 * returns. The fixture wraps the history ports to count saves and loads and to make loads fail;
 * such changes belong before home(), which starts the first load. The clock stands at 14:07:09.045
 * on 5 March 2026 unless a test moves it, which fixes token ids and file names.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QCoreApplication>
#include <QTemporaryDir>
#include <deque>
#include <filesystem>
#include <fstream>

#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "async/completion.h"
#include "core/log.h"
#include "printing/print_service_test_support.h"
#include "printing/service/printer_service.h"
#include "printing/service/windows_print_service.h"
#include "support/task_runner.h"
#include "tokens/controllers/daily_summary_print.h"
#include "tokens/controllers/item_manager_controller.h"
#include "tokens/controllers/token_history_controller.h"
#include "tokens/controllers/token_home_controller.h"
#include "tokens/scripted_token_ui.h"
#include "tokens/storage/inventory_service.h"
#include "tokens/storage/token_store_service.h"
#include "tokens/token_files_fixture.h"

namespace lumbrisk {
namespace {

using testing::FakeSpooler;
using testing::run;
using testing::ScriptedTokenUi;

// The fixed clock's date.
constexpr const char* kToday = "2026-03-05";

// A token issued at 09:00 on the given day of March 2026. Its id is built from that time, so two
// tokens made for the same day are told apart by their contents and not by their time. In an item
// such as {"Tea", 2, 20, false} the 20 is the amount of the whole line, not of one piece.
std::shared_ptr<TokenEntry> storedToken(int day, std::vector<TokenItem> items,
                                        bool voided = false) {
    const Timestamp time = Timestamp::local(2026, 3, day, 9, 0, 0);
    return std::make_shared<TokenEntry>(std::move(items), TokenEntry::kModeTokenOff, time,
                                        TokenEntry::buildTokenId(time),
                                        std::vector<TokenModification>{}, voided);
}

// The gate and the pointer are parameters, so the coroutine frame keeps its own copies while it is
// suspended and does not depend on the lambda that called it.
QCoro::Task<TokenStoreSnapshot> loadAfter(Completion gate, TokenStoreService* tokens) {
    co_await gate.wait();
    co_return co_await tokens->load();
}

// Wires the stores, the print services and the scripted screen together as the controllers need
// them. The members are declared in the order they depend on each other, so the printer goes
// before the transport it refers to, and the transport before the stores.
class TokenControllers : public TokenFilesFixture {
protected:
    TokenControllers()
        : tokens(*settings, documents()), inventory(*settings, documents(), temporary()) {
        WindowsPrintService::Config config;
        config.spooler = spooler;
        config.settings = settings.get();
        transport = std::make_unique<WindowsPrintService>(config);
        printer = std::make_unique<PrinterService>(*transport);
        ports = tokenStorePorts(tokens, inventory);
        // Every save is counted on its way to the store.
        auto save = ports.saveHistory;
        // The original port is captured by value, because ports.saveHistory itself is replaced by
        // this lambda and calling it from here would recurse without end.
        ports.saveHistory = [this, save](TokenStoreSnapshot snapshot) {
            ++saves;
            return save(std::move(snapshot));
        };
        // So is every load, and the next `failingLoads` of them fail.
        auto load = ports.loadHistory;
        // This lambda is no coroutine: it has no co_return, so the "disk busy" error is thrown at
        // the call itself and not when the task is awaited. A caller has to make the call inside
        // its try block to catch it.
        ports.loadHistory = [this, load]() -> QCoro::Task<TokenStoreSnapshot> {
            ++loads;
            if (failingLoads > 0) {
                --failingLoads;
                throw std::runtime_error("disk busy");
            }
            return load();
        };
    }

    // Goes to the store directly and not through the ports, so seeding a test does not change
    // `saves`. In the same way stored() does not count as a load and cannot be made to fail.
    void store(TokenStoreSnapshot snapshot) { run(tokens.save(std::move(snapshot))); }
    TokenStoreSnapshot stored() { return run(tokens.load()); }

    // A home whose session check answers `ready` and counts its calls.
    std::unique_ptr<TokenHomeController> home(bool ready = true) {
        // The ports are handed over here. A test that replaces one of them, as the gated load
        // does, must do so before it calls home().
        auto controller = std::make_unique<TokenHomeController>(
            ports,
            [this, ready]() -> QCoro::Task<bool> {
                ++sessionChecks;
                co_return ready;
            },
            *printer, ui);
        // Starts the first history load, so `loads` is already 1 when home() returns after
        // failLoads.
        controller->start();
        return controller;
    }

    // Counts the history loads from now on; the next `count` of them fail.
    void failLoads(int count) {
        // Call this before home(): the controller's own first load then takes the first of the
        // failures, and failLoads(2) leaves one for the first action.
        loads = 0;
        failingLoads = count;
    }

    void usePrinter() {
        settings->setString("storeName", "Ravi Stores");
        settings->setString("billingPrinterWindowsPrintMode", "auto");
        // A failed ASSERT leaves this helper only. The test that called it is marked as failed but
        // runs on.
        ASSERT_TRUE(transport->saveSelectedPrinterName("POS-58 Thermal"));
    }

    std::string sentBytes() const {
        const auto bytes = spooler->received();
        return std::string(bytes.begin(), bytes.end());
    }

    TokenStoreService tokens;
    InventoryService inventory;
    // Shared with the print service, so a test can set failOpen or throwOnWrite after the service
    // was built and still reach the spooler in use.
    std::shared_ptr<FakeSpooler> spooler = std::make_shared<FakeSpooler>();
    std::unique_ptr<WindowsPrintService> transport;
    std::unique_ptr<PrinterService> printer;
    TokenStorePorts ports;
    std::shared_ptr<ScriptedTokenUi> ui = std::make_shared<ScriptedTokenUi>();
    int saves = 0;
    int loads = 0;
    int failingLoads = 0;
    int sessionChecks = 0;
    std::vector<std::string> logs;
    // Declared after `logs`, which its lambda appends to, so the sink is gone before the vector is
    // destroyed.
    ScopedLogSink sink{[this](std::string_view line) { logs.emplace_back(line); }};
};

// Today and the day before are both closed. Issuing a token takes today's key out and leaves the
// other, and the new entry and the changed keys reach the store together: one save, not two.
TEST_F(TokenControllers, GeneratingOnAClosedDayReopensItInTheSameSave) {
    store({{storedToken(4, {{"Tea", 1, 10, false}})}, {kToday, "2026-03-04"}});
    auto controller = home();
    controller->setProductText(QStringLiteral("Coffee"));
    controller->setPriceText(QStringLiteral("40"));

    run(controller->_generateToken());

    // The first message is compared, so a later one, such as one about the new product Coffee,
    // would not matter here.
    EXPECT_EQ(ui->snackBars.front(),
              QStringLiteral("Token generated. Today's cycle was reopened."));
    EXPECT_EQ(saves, 1);
    const TokenStoreSnapshot after = stored();
    ASSERT_EQ(after.history.size(), 2u);
    const TokenEntry& issued = *after.history[1];
    // The id is the clock's time run together: 26 03 05 for the date, 14 07 09 for the time and
    // 045 for the milliseconds.
    EXPECT_EQ(issued.tokenId(), "260305140709045");
    EXPECT_EQ(issued.mode(), "Token OFF");
    EXPECT_EQ(issued.items(), (std::vector<TokenItem>{{"Coffee", 1, 40, false}}));
    EXPECT_EQ(after.closedDateKeys, (std::set<std::string>{"2026-03-04"}));
    // The entry fields are cleared for the next token.
    EXPECT_TRUE(controller->productText().isEmpty());
    EXPECT_TRUE(controller->priceText().isEmpty());
    EXPECT_EQ(controller->quantity(), 1);
    EXPECT_FALSE(controller->busy());
}

// Issuing would add an entry and reopen today. When the save fails neither may stay in memory, or
// the screen would show a token the store does not have; the two buffered lines remain for another
// try.
TEST_F(TokenControllers, AFailedSaveKeepsTheBufferAndStoresNothing) {
    store({{storedToken(4, {{"Tea", 1, 10, false}})}, {kToday}});
    const auto before = settings->getString("tokenHistory");
    auto controller = home();
    for (const char* name : {"Beer", "Chips"}) {
        controller->setProductText(QString::fromLatin1(name));
        controller->setPriceText(QStringLiteral("30"));
        controller->_addItemToBuffer();
    }
    // Placed after the seeding and the first load, since the seeding itself has to write the
    // settings.
    blockSettingsWrites();

    run(controller->_generateToken());

    EXPECT_EQ(ui->lastSnackBar(), kTokenSaveFailedText);
    EXPECT_EQ(controller->buffer().size(), 2u);
    EXPECT_EQ(controller->book()->history.size(), 1u);
    EXPECT_EQ(controller->book()->closedDateKeys, (std::set<std::string>{kToday}));
    EXPECT_EQ(settings->getString("tokenHistory"), before);
    ASSERT_FALSE(logs.empty());
    // rfind with position 0 looks at the start only, so this tests the prefix and leaves the
    // reason after it open.
    EXPECT_EQ(logs.back().rfind("Token save failed: ", 0), 0u) << logs.back();
    // Beer and Chips are not in the price list, but new products are offered only after a token
    // was saved.
    EXPECT_TRUE(ui->questions.empty());
    EXPECT_FALSE(controller->busy());
}

// Pressing the button while the first load is still running must not save a history made of the
// new token alone. The gate holds that load open until the test has seen the action wait.
TEST_F(TokenControllers, GenerateWaitsForTheStoredHistory) {
    store({{storedToken(4, {{"Tea", 1, 10, false}})}, {}});
    Completion gate;
    ports.loadHistory = [this, gate] { return loadAfter(gate, &tokens); };
    auto controller = home();
    controller->setProductText(QStringLiteral("Coffee"));
    controller->setPriceText(QStringLiteral("40"));

    bool done = false;
    // The controller and the flag are passed as arguments and not captured: the lambda is a
    // temporary that is gone after this statement, while its coroutine is still suspended and
    // would read captures that no longer exist.
    auto issuing = [](TokenHomeController* home, bool* finished) -> QCoro::Task<void> {
        co_await home->_generateToken();
        *finished = true;
    }(controller.get(), &done);
    // Twenty turns of the event loop give the action time to go wrong. It must still be busy
    // afterwards, with nothing saved.
    for (int i = 0; i < 20; ++i) {
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(done);
    EXPECT_TRUE(controller->busy());
    EXPECT_EQ(saves, 0);

    gate.complete();
    run(std::move(issuing));
    EXPECT_TRUE(done);
    // Two entries: the stored one was loaded first and the new one was added to it.
    EXPECT_EQ(stored().history.size(), 2u);
}

// A failed first load does not lock the screen for good: each press tries the load again until one
// succeeds. The count goes 1 for the start, 2 for the failed retry and 3 for the press that works.
TEST_F(TokenControllers, GenerateLoadsTheHistoryAgainAfterAFailedFirstLoad) {
    store({{storedToken(4, {{"Tea", 1, 10, false}})}, {}});
    failLoads(2);              // the first load and the first retry
    auto controller = home();  // its first load fails at once
    EXPECT_EQ(loads, 1);
    controller->setProductText(QStringLiteral("Coffee"));
    controller->setPriceText(QStringLiteral("40"));

    // The retry fails too: it says why, and nothing is saved.
    run(controller->_generateToken());
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(ui->lastSnackBar(), QStringLiteral("Token history could not be loaded: disk busy"));
    // A history that could not be read is told apart from one that could not be written, so the
    // owner learns which of the two went wrong.
    EXPECT_NE(ui->lastSnackBar(), kTokenSaveFailedText);
    // The typed line stays, so the next press can issue it without typing it again.
    EXPECT_EQ(controller->productText(), QStringLiteral("Coffee"));

    // The next press loads it and issues the token over the stored history.
    run(controller->_generateToken());
    EXPECT_EQ(loads, 3);
    EXPECT_TRUE(controller->historyLoaded());
    EXPECT_EQ(ui->lastSnackBar(), QStringLiteral("Token generated"));
    EXPECT_EQ(stored().history.size(), 2u);
}

// Each action is tried twice on a book whose first load failed. The first try must end in the load
// error and write nothing, since saving the empty book would wipe the stored tokens. The second
// must load, act and save exactly once.
TEST_F(TokenControllers, ActionsThatWriteTheBookLoadTheHistoryAgainFirst) {
    // Builds new entries at each call. They are held by shared pointers, so a snapshot used by two
    // cases could carry one case's changes into the next.
    const auto initial = [] {
        return TokenStoreSnapshot{
            {storedToken(4, {{"Tea", 1, 10, false}}), storedToken(5, {{"Beer", 1, 120, false}})},
            {"2026-03-01"}};
    };
    using Action = std::function<QCoro::Task<void>(TokenHistoryActions&)>;
    using Check = std::function<void(const TokenStoreSnapshot&)>;
    const auto closed = [](std::set<std::string> keys) -> Check {
        // The keys are captured by value because the returned check is called long after closed()
        // has returned.
        return [keys](const TokenStoreSnapshot& after) {
            EXPECT_EQ(after.history.size(), 2u);
            EXPECT_EQ(after.closedDateKeys, keys);
        };
    };
    // An entry as the history screen holds it; the book is empty after the
    // failed load, so it is not one of the book's own.
    const auto beer = initial().history[1];
    struct Case {
        const char* name;
        Action action;
        Check wentThrough;
    };
    const std::vector<Case> cases = {
        {"save", [](TokenHistoryActions& a) { return a.save(); }, closed({"2026-03-01"})},
        {"close a date", [](TokenHistoryActions& a) { return a.closeDateCycle("2026-03-04"); },
         closed({"2026-03-01", "2026-03-04"})},
        {"close all", [](TokenHistoryActions& a) { return a.closeAllOpenCycles(); },
         closed({"2026-03-01", "2026-03-04", "2026-03-05"})},
        {"clear", [](TokenHistoryActions& a) { return a.clearHistory(); },
         [](const TokenStoreSnapshot& after) { EXPECT_TRUE(after.empty()); }},
        {"modify",
         [this, beer](TokenHistoryActions& a) {
             // Set anew at each run, so the second try finds its reply whatever the refused first
             // try did with the queue.
             ui->modifications = {std::vector<TokenItem>{{"Cake", 1, 45, false}}};
             return a.modify(ui, beer);
         },
         [](const TokenStoreSnapshot& after) {
             ASSERT_EQ(after.history.size(), 2u);
             EXPECT_EQ(after.history[0]->modifications().size(), 0u);
             // The change lands on the loaded entry although `beer` is another object with the
             // same contents, so the action cannot be matching entries by pointer.
             ASSERT_EQ(after.history[1]->modifications().size(), 1u);
             // 120 for the beer and 45 for the added cake.
             EXPECT_DOUBLE_EQ(after.history[1]->activeTotal(), 165);
         }},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        store(initial());
        const auto before = settings->getString("tokenHistory");
        failLoads(2);  // the first load and the first retry
        saves = 0;
        // With no answers queued, the question about saving Cake as a new product is answered with
        // no.
        ui->answers.clear();
        auto controller = home();
        TokenHistoryActions actions = controller->historyActions();

        // The retry fails too: it says why and the stored book stays as it was.
        std::string refusal;
        // These actions throw to their caller instead of showing a message, which leaves the
        // wording to the screen that called them. The next test covers that side.
        try {
            run(c.action(actions));
        } catch (const std::exception& error) {
            refusal = error.what();
        }
        EXPECT_EQ(refusal, "Token history could not be loaded: disk busy");
        EXPECT_EQ(loads, 2);
        EXPECT_EQ(saves, 0);
        // The raw setting is compared, so a rewrite that changed anything in the stored history
        // would be noticed too.
        EXPECT_EQ(settings->getString("tokenHistory"), before);
        EXPECT_FALSE(controller->historyLoaded());

        // The next try loads it and acts over the stored history.
        run(c.action(actions));
        EXPECT_EQ(loads, 3);
        EXPECT_EQ(saves, 1);
        EXPECT_TRUE(controller->historyLoaded());
        c.wentThrough(stored());
    }
}

// The history screen catches the error its action throws and shows the reason. home() uses up the
// first failing load, and the save after the cancelled line meets the second.
TEST_F(TokenControllers, TheHistoryScreenSaysWhyItsChangeWasNotSaved) {
    store({{storedToken(5, {{"Beer", 1, 120, false}, {"Chips", 1, 30, false}})}, {}});
    const auto before = settings->getString("tokenHistory");
    const auto entry = stored().history[0];
    failLoads(2);
    auto controller = home();
    TokenHistoryController history(controller->book(), controller->historyActions(), ui);

    ui->answers = {true};
    // The 1 is an index into the token's items, counted from 0, so this cancels Chips.
    run(history._confirmCancelProduct(entry, 1));
    EXPECT_EQ(ui->lastSnackBar(), QStringLiteral("Token history could not be loaded: disk busy"));
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(settings->getString("tokenHistory"), before);
}

// A product without a price is no line. Adding it to the buffer is ignored without a message,
// while generating says what is needed.
TEST_F(TokenControllers, LinesThatAreNotComplete) {
    auto controller = home();
    controller->setProductText(QStringLiteral("Tea"));
    controller->_addItemToBuffer();
    EXPECT_TRUE(controller->buffer().empty());
    EXPECT_TRUE(ui->snackBars.empty());

    run(controller->_generateToken());
    EXPECT_EQ(ui->lastSnackBar(), QStringLiteral("Enter product name and valid price first."));
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(sessionChecks, 0);
}

// The unit price is kept apart from the rounded text. Were it worked out again from the text, the
// 100 shown for three teas would turn 33.33 into 33.3333 and drift further at each change of
// quantity.
TEST_F(TokenControllers, ThePriceFollowsTheQuantityAndTheUnitPriceKeepsItsValue) {
    // The lambda is called on the spot and builds the list as the argument of save.
    run(inventory.save([] {
        TokenPriceList list;
        list.set("Tea", 33.33);
        return list;
    }()));
    auto controller = home();
    run(controller->_loadInventory());
    controller->increaseQuantity();
    controller->increaseQuantity();
    controller->_onLiquorSelected(QStringLiteral("Tea"));
    // The quantity starts at 1 and is now 3: 3 × 33.33 = 99.99, shown as 100.
    EXPECT_EQ(controller->priceText(), QStringLiteral("100"));
    EXPECT_DOUBLE_EQ(controller->unitPrice(), 33.33);

    controller->decreaseQuantity();
    controller->decreaseQuantity();
    // Back at quantity 1, a typed 250 becomes the unit price, so the next piece makes it 500.
    controller->setPriceText(QStringLiteral("250"));
    controller->increaseQuantity();
    EXPECT_DOUBLE_EQ(controller->unitPrice(), 250);
    EXPECT_EQ(controller->priceText(), QStringLiteral("500"));
    controller->setPriceText(QStringLiteral("abc"));
    // Text that is no number gives a unit price of 0 and does not keep the 250 from before.
    EXPECT_DOUBLE_EQ(controller->unitPrice(), 0);
}

// Names are compared without regard to case when products are offered: "beer" repeats "Beer" and
// "SODA" is already listed as "Soda", so one question is left out of three lines.
TEST_F(TokenControllers, NewProductsAreOfferedOncePerNameAfterTheToken) {
    run(inventory.save([] {
        TokenPriceList list;
        list.set("Soda", 20);
        return list;
    }()));
    auto controller = home();
    run(controller->_loadInventory());
    const std::vector<std::pair<QString, QString>> lines = {
        {"Beer", "50"}, {"beer", "60"}, {"SODA", "20"}};
    for (const auto& [name, price] : lines) {
        controller->setProductText(name);
        controller->setPriceText(price);
        if (name == QStringLiteral("Beer")) {
            controller->increaseQuantity();
            controller->increaseQuantity();
            controller->increaseQuantity();
            // Raising the quantity to 4 also raised the price to 200. Typing 50 again makes it the
            // price of all four, so the unit price is 50 / 4 = 12.5.
            controller->setPriceText(price);
        }
        controller->_addItemToBuffer();
    }
    ui->answers = {true};

    run(controller->_generateToken());

    ASSERT_EQ(ui->questions.size(), 1u);
    // The question rounds 12.5 to 13, but the list stores the exact 12.5, as the check below
    // shows.
    EXPECT_EQ(ui->questions[0],
              QStringLiteral("Save New Product?\nDo you want to save \"Beer\" with price Rs 13?"));
    const TokenPriceList saved = run(inventory.load());
    EXPECT_EQ(saved.price("Beer"), 12.5);
    // Looking up a price list entry does respect case, unlike the offer, so this proves that no
    // second entry was written.
    EXPECT_FALSE(saved.contains("beer"));
    EXPECT_TRUE(controller->buffer().empty());
}

// A save happens only where something changes: closing a closed date, or closing all when no date
// is open, leaves the store alone.
TEST_F(TokenControllers, ClosingAndClearingCycles) {
    store({{storedToken(3, {{"A", 1, 1, false}}), storedToken(4, {{"B", 1, 1, false}}, true),
            storedToken(5, {{"C", 1, 1, false}})},
           {"2026-03-03"}});
    auto controller = home();
    run(controller->_loadHistory());
    saves = 0;

    run(controller->_closeDateCycle("2026-03-03"));
    EXPECT_EQ(saves, 0);
    run(controller->_closeDateCycle("2026-03-05"));
    EXPECT_EQ(saves, 1);
    run(controller->_closeAllOpenCycles());
    EXPECT_EQ(saves, 2);
    EXPECT_EQ(stored().closedDateKeys,
              (std::set<std::string>{"2026-03-03", "2026-03-04", "2026-03-05"}));

    run(controller->_clearTokenHistory());
    EXPECT_EQ(saves, 3);
    // Clearing drops the closed dates along with the tokens; an empty snapshot has neither.
    EXPECT_TRUE(stored().empty());
    run(controller->_closeAllOpenCycles());
    EXPECT_EQ(saves, 3);
}

TEST_F(TokenControllers, ModifyingATokenAddsOneBatchWithItsMtCode) {
    store({{storedToken(4, {{"Tea", 1, 10, false}}), storedToken(5, {{"Tea", 2, 20, false}})},
           {"2026-03-04"}});
    auto controller = home();
    run(controller->_loadHistory());
    const auto closedDay = controller->book()->history[0];
    const auto openDay = controller->book()->history[1];

    // A closed date is refused before the modify screen opens, so nobody edits a token in vain.
    run(controller->_modifyToken(ui, closedDay));
    EXPECT_EQ(ui->lastSnackBar(),
              QStringLiteral("This date cycle is closed. Modified entries are locked."));
    EXPECT_EQ(ui->modifyScreensOpened, 0);

    // One reply for each of the next two calls: the first leaves the screen without a change, the
    // second adds a cake.
    ui->modifications = {std::nullopt, std::vector<TokenItem>{{"Cake", 1, 45, false}}};
    run(controller->_modifyToken(ui, openDay));
    EXPECT_TRUE(openDay->modifications().empty());
    saves = 0;
    run(controller->_modifyToken(ui, openDay));
    EXPECT_EQ(saves, 1);
    ASSERT_EQ(openDay->modifications().size(), 1u);
    // The batch gets a code of the same form as a token id, taken from the time of the change and
    // not from the token's own 09:00.
    EXPECT_EQ(openDay->modifications()[0].mtCode, "260305140709045");
    // 20 for the two teas as issued and 45 for the cake: the batch adds to the token and does not
    // replace its lines.
    EXPECT_DOUBLE_EQ(openDay->activeTotal(), 65);
    EXPECT_EQ(ui->snackBars.back(), QStringLiteral("Token updated with MT Code 260305140709045"));
    // Cake is not in the price list: offered, refused.
    EXPECT_EQ(ui->questions.size(), 1u);
    EXPECT_EQ(stored().history[1]->modifications().size(), 1u);
}

// A duplicate needs a chosen printer and a token that is not voided. The missing printer is
// reported, while a voided token is passed over without a message and without a call to the
// spooler.
TEST_F(TokenControllers, DuplicatesOfIssuedTokens) {
    auto controller = home();
    auto voided = storedToken(5, {{"Tea", 1, 10, false}}, true);
    auto issued = storedToken(5, {{"Tea", 1, 10, false}});

    run(controller->_reprintToken(ui, issued));
    EXPECT_EQ(ui->lastSnackBar(),
              QStringLiteral("Select a Windows printer in Printer Settings first."));

    // Comes after the first reprint, which has to find no printer chosen.
    usePrinter();
    ui->snackBars.clear();
    run(controller->_reprintToken(ui, voided));
    EXPECT_TRUE(ui->snackBars.empty());
    EXPECT_TRUE(spooler->calls().empty());

    run(controller->_reprintToken(ui, issued));
    EXPECT_EQ(ui->lastSnackBar(), QStringLiteral("Duplicate token printed"));
    EXPECT_FALSE(sentBytes().empty());

    // The dashboard's page words it with a period.
    run(printDuplicateToken(*printer, ui, issued, true));
    EXPECT_EQ(ui->lastSnackBar(), QStringLiteral("Duplicate token printed."));
    spooler->failOpen = true;
    run(printDuplicateToken(*printer, ui, issued, true));
    EXPECT_EQ(ui->lastSnackBar(), QStringLiteral("Token reprint failed."));
}

// When the session check answers no, nothing is saved and the typed product stays in its field for
// another try.
TEST_F(TokenControllers, ANotReadySessionIssuesNothing) {
    auto controller = home(false);
    clock.advance(301LL * 1000 * 1000);
    controller->setProductText(QStringLiteral("Tea"));
    controller->setPriceText(QStringLiteral("10"));
    run(controller->_generateToken());
    EXPECT_EQ(sessionChecks, 1);
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(controller->productText(), QStringLiteral("Tea"));
}

TEST_F(TokenControllers, HistoryActionsReportTheirOutcome) {
    store({{storedToken(4, {{"Tea", 1, 10, false}}),
            storedToken(5, {{"Beer", 2, 240, false}, {"Chips", 1, 30, false}})},
           {}});
    auto controller = home();
    run(controller->_loadHistory());
    // The history screen works on the home controller's book and writes through its actions, so
    // both see the same entries. It opens on today's cycle.
    TokenHistoryController history(controller->book(), controller->historyActions(), ui);
    EXPECT_EQ(history.scope(), kToday);

    ui->answers = {true};
    // The summary in the question covers the 4th alone: one token of 10, without the 270 of the
    // 5th.
    run(history._confirmCloseDateCycle("2026-03-04"));
    EXPECT_EQ(ui->questions.back(),
              QStringLiteral("Close Date Cycle\nThis will close the cycle for 04/03/2026 only.\n\n"
                             "Tokens: 1\nTotal amount: Rs 10.00"));
    EXPECT_EQ(ui->lastSnackBar(), QStringLiteral("04/03/2026 cycle closed."));
    EXPECT_EQ(stored().closedDateKeys, (std::set<std::string>{"2026-03-04"}));

    // A cancelled line whose save fails stays cancelled in memory.
    const auto beer = controller->book()->history[1];
    // Blocked only now, because closing the cycle above had to be saved.
    blockSettingsWrites();
    ui->answers = {true};
    run(history._confirmCancelProduct(beer, 1));
    EXPECT_EQ(ui->questions.back(),
              QStringLiteral("Confirm Cancel\nCancel 'Chips' product from this token?"));
    // Here memory and store differ after the failure, unlike with a new token, which is taken back
    // when its save fails.
    EXPECT_TRUE(beer->allItems()[1].canceled);
    EXPECT_EQ(ui->lastSnackBar(), kTokenSaveFailedText);
    // 240 for the beer: the 30 for Chips is cancelled, and the 10 for Tea belongs to the 4th,
    // outside the scope of today.
    EXPECT_DOUBLE_EQ(TokenFigures::totalAmount(history.visibleEntries()), 240);

    ui->answers = {true};
    run(history._confirmClearHistory());
    EXPECT_EQ(ui->lastSnackBar(), kTokenSaveFailedText);
    // The scope changes only after the history was really cleared; a failed save leaves the screen
    // on today.
    EXPECT_EQ(history.scope(), kToday);
}

// With the tokens gone today's cycle has nothing to show, so a successful clear moves the scope to
// all cycles.
TEST_F(TokenControllers, ClearingTheHistoryGoesBackToAllCycles) {
    store({{storedToken(5, {{"Tea", 1, 10, false}})}, {"2026-03-01"}});
    auto controller = home();
    run(controller->_loadHistory());
    TokenHistoryController history(controller->book(), controller->historyActions(), ui);
    ui->answers = {true, true};
    run(history._confirmCloseAllCycles());
    // Only the 5th is counted as open. The 1st is closed already.
    EXPECT_EQ(ui->questions.back(),
              QStringLiteral("Close All Cycles\nThis will close all open date cycles (1)."));
    EXPECT_EQ(ui->lastSnackBar(), QStringLiteral("All open date cycles closed."));
    run(history._confirmClearHistory());
    EXPECT_EQ(history.scope(), TokenFigures::kAllCycles);
    EXPECT_EQ(ui->lastSnackBar(), QStringLiteral("Token history cleared."));
    EXPECT_TRUE(stored().empty());
}

// Walks through the price list manager: adding, refusing, searching, deleting all and recovering.
TEST_F(TokenControllers, ThePriceListManager) {
    ItemManagerPorts itemPorts;
    // One reply for each _addOrEdit below, in this order. The port takes front() unchecked, so a
    // third call would need a third entry.
    std::deque<std::pair<QString, QString>> edits = {{" Green Tea ", "12.5"}, {"Cake", "abc"}};
    itemPorts.editProduct =
        [&edits](QString, QString,
                 QString) -> QCoro::Task<std::optional<std::pair<QString, QString>>> {
        auto next = edits.front();
        edits.pop_front();
        co_return next;
    };
    run(inventory.save([] {
        TokenPriceList list;
        list.set("Tea", 12.5);
        return list;
    }()));
    ItemManagerController manager(inventory, itemPorts, ui);
    run(manager._loadInventory());
    EXPECT_EQ(ItemManagerController::priceLabel(12.5), QStringLiteral("Rs 13"));
    EXPECT_EQ(ItemManagerController::priceLabel(0), QStringLiteral("No price set"));

    run(manager._addOrEdit(std::string("Tea")));
    // The name is trimmed of its spaces. Editing Tea under another name adds a product and keeps
    // the old one.
    EXPECT_EQ(manager._allNames(), (std::vector<std::string>{"Green Tea", "Tea"}));
    run(manager._addOrEdit());
    // "abc" is no price, so Cake is refused and the list stays at two products.
    EXPECT_EQ(ui->lastSnackBar(), QStringLiteral("Enter valid name and price"));

    manager.setSearchText(QStringLiteral("   "));
    // A search text of spaces counts as none and hides nothing.
    EXPECT_EQ(manager._allNames().size(), 2u);

    // Delete all, then again on the empty list: the first copy stays.
    ui->answers = {true, true, true};
    run(manager._deleteAllInventory());
    EXPECT_TRUE(manager.prices().empty());
    EXPECT_TRUE(manager.recoverable());
    // A second deletion that replaced the backup with the now empty list would leave nothing to
    // recover.
    run(manager._deleteAllInventory());
    run(manager._recoverInventory());
    EXPECT_EQ(manager.prices().size(), 2u);
    EXPECT_FALSE(manager.recoverable());
    // Recovering uses the backup up, on disk as well as on the screen.
    EXPECT_FALSE(run(inventory.hasRecoverableBackup()));
    EXPECT_EQ(run(inventory.load()).size(), 2u);
}

// An unreadable price list file kept aside is named until the owner has
// seen it: the token home names it at every load while nothing covers it
// (held under the first-run guide, named when the hold ends), and the price
// list manager names it for as long as it is open, which is seeing it.
TEST_F(TokenControllers, TheKeptPriceListFileIsNamedUntilSeen) {
    const QString named = QStringLiteral(
        "The unreadable price list was kept as inventory.json.unreadable-2026-03-05T14-07-09.045");
    // Checks the start and the closing period only, since the text between them may say more about
    // the file.
    const auto namedLast = [&] {
        return !ui->snackBars.empty() && ui->snackBars.back().startsWith(named) &&
               ui->snackBars.back().endsWith(QStringLiteral("."));
    };
    writeFile(documents() / "inventory.json", "{broken");
    auto controller = home();
    run(controller->_loadInventory());
    EXPECT_TRUE(namedLast());
    ui->snackBars.clear();
    controller->holdNotices(true);
    run(controller->_loadInventory());
    EXPECT_TRUE(ui->snackBars.empty());
    // Ending the hold shows the notice by itself; no further load is needed.
    controller->holdNotices(false);
    EXPECT_TRUE(namedLast());

    ui->snackBars.clear();
    ItemManagerController manager(inventory, ItemManagerPorts{}, ui);
    run(manager._loadInventory());
    EXPECT_TRUE(manager.keptText().startsWith(named)) << manager.keptText().toStdString();
    // The manager shows the notice as part of its page, through keptText, and not as a snack bar
    // that passes.
    EXPECT_TRUE(ui->snackBars.empty());

    // Seen: neither screen names it again.
    run(controller->_loadInventory());
    ItemManagerController again(inventory, ItemManagerPorts{}, ui);
    run(again._loadInventory());
    EXPECT_TRUE(ui->snackBars.empty());
    EXPECT_TRUE(again.keptText().isEmpty());
}

// A change is shown once it is in the file: a save that fails leaves the
// list on screen as the file holds it, and says so.
TEST_F(TokenControllers, ThePriceListShowsAChangeOnceItIsSaved) {
    using Entries = std::vector<TokenPriceList::Entry>;
    ItemManagerPorts itemPorts;
    itemPorts.editProduct = [](QString, QString,
                               QString) -> QCoro::Task<std::optional<std::pair<QString, QString>>> {
        co_return std::pair(QStringLiteral("Tea"), QStringLiteral("15"));
    };
    // The entries come back in the order they were set, Tea before Coffee, so the comparisons
    // below check the order too.
    const Entries stored{{"Tea", 12.5}, {"Coffee", 20}};
    run(inventory.save([&] {
        TokenPriceList list;
        for (const auto& [name, price] : stored) {
            list.set(name, price);
        }
        return list;
    }()));
    ItemManagerController manager(inventory, itemPorts, ui);
    run(manager._loadInventory());
    int redraws = 0;
    // Connected after the load, so only redraws caused by the changes are counted.
    QObject::connect(&manager, &ItemManagerController::changed, [&redraws] { ++redraws; });

    // No save reaches the file: a file stands where its folder was.
    const std::filesystem::path away = documents().string() + ".away";
    std::filesystem::rename(documents(), away);
    writeFile(documents(), "not a folder");
    const std::function<QCoro::Task<void>()> changes[] = {
        [&] { return manager._deleteProduct("Tea"); },
        [&] { return manager._addOrEdit(std::string("Tea")); },
        [&] { return manager._deleteAllInventory(); },
    };
    for (const auto& change : changes) {
        // Cleared for each change, so the count of one below means one message per failure.
        ui->snackBars.clear();
        ui->answers = {true};
        run(change());
        EXPECT_EQ(manager.prices().entries(), stored);
        // A failed deletion of the whole list must not offer a recovery, since nothing was
        // deleted.
        EXPECT_FALSE(manager.recoverable());
        ASSERT_EQ(ui->snackBars.size(), 1u);
        EXPECT_TRUE(ui->snackBars.front().startsWith(QStringLiteral("Products could not be ")))
            << ui->snackBars.front().toStdString();
    }
    EXPECT_EQ(redraws, 0);

    // The folder back: the deletion is saved, then shown.
    std::filesystem::remove(documents());
    std::filesystem::rename(away, documents());
    ui->answers = {true};
    run(manager._deleteProduct("Tea"));
    EXPECT_EQ(manager.prices().entries(), (Entries{{"Coffee", 20}}));
    EXPECT_EQ(run(inventory.load()).entries(), (Entries{{"Coffee", 20}}));

    // Deleted all and recovered: shown once saved, and the backup is gone.
    ui->answers = {true};
    run(manager._deleteAllInventory());
    EXPECT_TRUE(manager.prices().empty());
    ASSERT_TRUE(manager.recoverable());
    ui->answers = {true};
    run(manager._recoverInventory());
    EXPECT_EQ(manager.prices().entries(), (Entries{{"Coffee", 20}}));
    EXPECT_FALSE(manager.recoverable());
    EXPECT_FALSE(run(inventory.hasRecoverableBackup()));
    EXPECT_EQ(run(inventory.load()).entries(), (Entries{{"Coffee", 20}}));
}

// A picked file that is far too large (2 GiB, sparse) or a named pipe is
// refused before anything is read: the import neither stalls nor blocks,
// says why, and the list stays.
TEST_F(TokenControllers, TheImportRefusesHugeFilesAndPipesUnread) {
    QTemporaryDir dir;
    const std::filesystem::path folder = dir.path().toStdString();
    const std::filesystem::path huge = folder / "huge.json";
    std::ofstream(huge) << "{";
    // The file grows to 2 × 2^30 = 2147483648 bytes without writing them. The wide type is needed
    // because that number does not fit a 32-bit int.
    std::filesystem::resize_file(huge, std::uintmax_t{2} << 30);
    const std::filesystem::path pipe = folder / "pipe.json";
    // Nobody writes to this pipe, so opening it for reading in the usual way would wait for ever
    // and the test would hang instead of failing.
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);

    run(inventory.save([] {
        TokenPriceList list;
        list.set("Tea", 12.5);
        return list;
    }()));
    const std::pair<std::filesystem::path, const char*> cases[] = {
        {huge, "Price list file is too large to import (over 4 MB)."},
        {pipe, "Price list file must be a regular file, not a folder or a device."},
    };
    for (const auto& [path, message] : cases) {
        SCOPED_TRACE(path);
        ItemManagerPorts itemPorts;
        itemPorts.pickImportFile = [path]() -> QCoro::Task<std::optional<std::filesystem::path>> {
            co_return path;
        };
        ItemManagerController manager(inventory, itemPorts, ui);
        run(manager._loadInventory());
        ui->answers = {true};
        run(manager._importInventory());
        EXPECT_EQ(ui->lastSnackBar(), QString::fromUtf8(message));
        // Tea is still there: a refused import leaves the list alone.
        EXPECT_EQ(manager.prices().size(), 1u);
    }
}

// Prices no typed price could be read as no price, so an imported list is
// saved and every line made from it stays finite.
TEST_F(TokenControllers, AnImportedPriceOutsideTheTypedRangeIsNoPrice) {
    QTemporaryDir dir;
    const std::filesystem::path file = std::filesystem::path(dir.path().toStdString()) / "p.json";
    // A price of 1e308 is a valid double, but a line of two would overflow to infinity. Rum, Gin
    // and Vodka keep their names and get the price 0, which the list labels as no price; 12 and
    // 999999999 pass unchanged.
    std::ofstream(file) << R"({"Rum":1e308,"Gin":-5,"Vodka":1.2e22,"Tea":12,"Max":999999999})";
    ItemManagerPorts itemPorts;
    itemPorts.pickImportFile = [file]() -> QCoro::Task<std::optional<std::filesystem::path>> {
        co_return file;
    };
    ItemManagerController manager(inventory, itemPorts, ui);
    run(manager._loadInventory());
    ui->answers = {true};
    run(manager._importInventory());
    EXPECT_EQ(ui->lastSnackBar(), QStringLiteral("Products imported"));
    using Entries = std::vector<TokenPriceList::Entry>;
    const Entries expected{{"Rum", 0}, {"Gin", 0}, {"Vodka", 0}, {"Tea", 12}, {"Max", 999999999}};
    EXPECT_EQ(manager.prices().entries(), expected);
    // Loaded again, the file holds the zeros too, so the prices were replaced before the save and
    // not just on screen.
    EXPECT_EQ(run(inventory.load()).entries(), expected);
}

// Three ways a summary is not printed, each with its own message: no printer chosen, no tokens in
// the summary, and a spooler that throws in the middle of the job.
TEST_F(TokenControllers, TheSummaryPrintIsRefusedOrReportsItsFailure) {
    TokenFigures::Summary empty;
    TokenFigures::Summary some{1, {{"Beer", 2}}, 240};
    run(printDailySummary(*printer, ui, some, std::nullopt, "All cycles"));
    EXPECT_EQ(ui->lastSnackBar(), QStringLiteral("Printer not connected"));

    usePrinter();
    printer->verifyPrinterConnection();
    run(printDailySummary(*printer, ui, empty, std::nullopt, "All cycles"));
    EXPECT_EQ(ui->lastSnackBar(), QStringLiteral("No tokens in this summary to print"));

    settings->setString("billingPrinterWindowsPrintMode", "recommended");
    spooler->throwOnWrite = true;
    run(printDailySummary(*printer, ui, some, std::nullopt, "All cycles"));
    // The error thrown while writing is caught and shown. Its reason follows the colon and is left
    // open here.
    EXPECT_TRUE(ui->lastSnackBar().startsWith(QStringLiteral("Summary print failed: ")))
        << ui->lastSnackBar().toStdString();
}

}  // namespace
}  // namespace lumbrisk
