/*
 * Stands in for the dashboard behind the page controller, so tests can drive the real controller
 * without a store or dialogs. A test sets the fake's plain fields, the controller calls in through
 * the port's lambdas, and the fake changes its drafts or logs the call in vectors the test then
 * reads. Coroutine calls can be made to wait on a completion or a timer, to fail, or to answer
 * from a queue, which lets a test act while an entry is half done. The GoogleTest fixture at the
 * end builds a small stock of products and one page over the fake.
 */
#pragma once

#include <gtest/gtest.h>

#include <QTimer>
#include <algorithm>
#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "async/completion.h"
#include "billing/page/controller/billing_page_controller.h"
#include "core/number_text.h"
#include "dashboard/core/dashboard_record_rules.h"
#include "store/persistence/billing_store_service.h"
#include "support/task_runner.h"

#include <qcoro/qcorotimer.h>

// The Billing page's controller over a scripted dashboard, shared by its
// tests.
namespace lumbrisk::testing {

// The record is shared as const, so a test that wants other fields copies it, changes the copy and
// shares that as a new record.
inline BillingProductRef product(std::string id, std::string name, double price,
                                 std::string barcode = {}) {
    BillingProduct p;
    p.id = std::move(id);
    p.name = std::move(name);
    p.salePrice = price;
    p.barcode = std::move(barcode);
    p.category = "Dairy";
    return std::make_shared<const BillingProduct>(std::move(p));
}

// Copies the const record from product() in order to change it. The nonStock behaviour is what
// keeps such an item out of the transfer suggestions and makes purchase adds refuse it.
inline BillingProductRef kitchenProduct(std::string id, std::string name, double price) {
    BillingProduct p = *product(std::move(id), std::move(name), price);
    p.inventoryBehavior = BillingInventoryBehavior::nonStock;
    return std::make_shared<const BillingProduct>(std::move(p));
}

// The dashboard as the page sees it: drafts written at once, scripted
// answers to the dialogs and a log of messages.
struct FakeDashboard {
    std::int64_t slot = 1;
    BillDrafts drafts;
    RecordList<BillingProduct> products;
    bool guide = false;
    // Used up from the front, one per question. Once empty, the large quantity question is
    // declined but a permission is granted, so a queue of one false permission refuses the first
    // manual add and lets the retry through.
    std::deque<bool> confirmAnswers;
    std::deque<bool> permissionAnswers;
    std::vector<std::int64_t> confirmedQuantities;
    std::vector<std::string> overlays;
    std::vector<std::string> snacks;
    std::vector<std::string> guides;
    std::vector<std::string> actions;
    bool refuseDiscount = false;
    bool failAdd = false;
    bool conflictAdd = false;
    // While on, line writes wait until `releaseWrites` completes (a slow
    // disk); the write of a line named `failWriteOf` fails. `writes` lists
    // every write asked for, in order: its slot and line name.
    bool holdWrites = false;
    // Completing it lasts: later writes pass without waiting, although holdWrites is still on,
    // until a test puts a fresh Completion here.
    Completion releaseWrites;
    std::string failWriteOf;
    std::vector<std::string> failWritesOf;
    // Whether the store's products are in.
    bool loaded = true;
    // A checkout of the dashboard (its payment dialog open): while it runs,
    // line changes wait for `checkoutEnded`. Paid starts one when asked to.
    bool paidStartsCheckout = false;
    bool checkoutRunning = false;
    Completion checkoutEnded;
    // While on, the large quantity question stays open until released.
    bool holdConfirm = false;
    Completion releaseConfirm;
    std::vector<std::pair<std::int64_t, std::string>> writes;
    // The lines of the selected slot at each paid action.
    std::vector<std::size_t> paidLines;
    // The purchase table: the parties, the saves asked for and their
    // answers (true clears slot -1 as the dashboard does), the bulk total
    // dialog's scripted answer and the line it was opened with.
    RecordList<BillingParty> parties;
    std::vector<PurchaseTableFields> purchaseSaves;
    std::deque<bool> purchaseAnswers;
    int purchaseSaveDelayMs = 0;
    bool purchaseSaveThrows = false;
    std::optional<BillingPurchaseItem> lineDetailsAnswer;
    std::vector<BillingPurchaseItem> lineDetailsAsked;
    int historyOpened = 0;

    // The lambdas capture this, so the fake must stay in place and outlive any page made from the
    // port. Drafts, products and parties are returned by reference to the members, so what a test
    // assigns later is what the next call reads.
    BillingPagePort port() {
        BillingPagePort p;
        p.selectedSlot = [this] { return slot; };
        p.drafts = [this]() -> const BillDrafts& { return drafts; };
        p.products = [this]() -> const RecordList<BillingProduct>& { return products; };
        p.businessPreset = [] { return std::string("general"); };
        p.guideMode = [this] { return guide; };
        // The line and source are taken by value, so they live in the coroutine's frame and remain
        // valid across the wait.
        p.addLine = [this](std::int64_t into, BillItemRef line,
                           std::string source) -> QCoro::Task<void> {
            // Logged before the hold and the failures, so a write still waiting or about to throw
            // is counted too.
            writes.emplace_back(into, line->productName());
            if (holdWrites) {
                // Waits through a copy of its own, which keeps this write on the completion it
                // began with even if the member is replaced meanwhile.
                Completion released = releaseWrites;
                auto waiting = released.wait();
                co_await waiting;
            }
            if (conflictAdd) {
                throw BillingStoreConflictException();
            }
            if (failAdd || line->productName() == failWriteOf ||
                std::find(failWritesOf.begin(), failWritesOf.end(), line->productName()) !=
                    failWritesOf.end()) {
                throw std::runtime_error("disk full");
            }
            // Looked up after the wait, since the drafts may have changed during it. A slot has no
            // draft until something is stored there, so a failed first write leaves find()
            // returning null.
            BillDraft* draft = drafts.find(into);
            if (!draft) {
                draft = &drafts.set(into, BillDraft(into));
            }
            draft->addItem(line, source);
        };
        p.stepLine = [this](std::int64_t in, std::int64_t index,
                            std::int64_t delta) -> QCoro::Task<void> {
            if (BillDraft* draft = drafts.find(in)) {
                draft->changeQuantity(index, delta);
            }
            co_return;
        };
        p.updateDiscount = [this](std::string type, double value) -> QCoro::Task<void> {
            // A refusal ends normally, without throwing and with the draft unchanged; the page can
            // learn of it only by reading the stored value again.
            if (!refuseDiscount) {
                BillDraft* draft = drafts.find(slot);
                if (!draft) {
                    draft = &drafts.set(slot, BillDraft(slot));
                }
                draft->setDiscount(type, value);
            }
            co_return;
        };
        p.selectSlot = [this](std::int64_t s) -> QCoro::Task<void> {
            slot = s;
            co_return;
        };
        p.requirePermission = [this](std::string, std::string) -> QCoro::Task<bool> {
            bool answer = permissionAnswers.empty() ? true : permissionAnswers.front();
            if (!permissionAnswers.empty()) {
                permissionAnswers.pop_front();
            }
            co_return answer;
        };
        p.confirmLargeQuantity = [this](std::string, std::int64_t q) -> QCoro::Task<bool> {
            // Recorded before the wait, so a test can see that the question is open. The answer is
            // taken from the queue only after the release.
            confirmedQuantities.push_back(q);
            if (holdConfirm) {
                Completion released = releaseConfirm;
                auto waiting = released.wait();
                co_await waiting;
            }
            bool answer = confirmAnswers.empty() ? false : confirmAnswers.front();
            if (!confirmAnswers.empty()) {
                confirmAnswers.pop_front();
            }
            co_return answer;
        };
        p.showOverlayMessage = [this](const std::string& t) { overlays.push_back(t); };
        p.showSnackBar = [this](const std::string& t) { snacks.push_back(t); };
        p.guideTap = [this](const GuideInfo& g) {
            guides.push_back(g.title + "/" + std::to_string(g.points.size()));
            return true;
        };
        p.productsLoaded = [this] { return loaded; };
        p.draftsFree = [this]() -> QCoro::Task<void> {
            // The flag is tested again after each wake, so a test clears checkoutRunning before it
            // completes checkoutEnded.
            while (checkoutRunning) {
                Completion ended = checkoutEnded;
                auto waiting = ended.wait();
                co_await waiting;
            }
        };
        p.paid = [this] {
            actions.push_back("paid");
            // Set before this call returns, so an entry whose turn comes next already finds the
            // checkout running.
            checkoutRunning = checkoutRunning || paidStartsCheckout;
            const BillDraft* draft = drafts.find(slot);
            paidLines.push_back(draft ? draft->items().size() : 0);
        };
        p.credit = [this] { actions.push_back("credit"); };
        p.collect = [this] { actions.push_back("collect"); };
        // A fixed day keeps results independent of the clock.
        p.businessDate = [] { return Timestamp::local(2026, 3, 10); };
        p.parties = [this]() -> const RecordList<BillingParty>& { return parties; };
        p.savePurchase = [this](PurchaseTableFields fields) -> QCoro::Task<bool> {
            actions.push_back("savePurchase");
            purchaseSaves.push_back(fields);
            if (purchaseSaveDelayMs > 0) {
                QTimer timer;
                timer.setSingleShot(true);
                timer.start(purchaseSaveDelayMs);
                co_await timer;
            }
            // Thrown before an answer is taken, so a failing save leaves purchaseAnswers as it
            // was. With no answers queued, the save reports false and slot -1 keeps its lines.
            if (purchaseSaveThrows) {
                throw std::runtime_error("disk full");
            }
            const bool stored = purchaseAnswers.empty() ? false : purchaseAnswers.front();
            if (!purchaseAnswers.empty()) {
                purchaseAnswers.pop_front();
            }
            if (stored) {
                drafts.erase(-1);
            }
            co_return stored;
        };
        p.askPurchaseLineDetails =
            [this](BillingPurchaseItem line) -> QCoro::Task<std::optional<BillingPurchaseItem>> {
            lineDetailsAsked.push_back(line);
            // Not used up: each question gets the same answer until a test changes it, and none by
            // default.
            std::optional<BillingPurchaseItem> answer = lineDetailsAnswer;
            co_return answer;
        };
        p.openPurchaseHistory = [this] { ++historyOpened; };
        p.transferSave = [this] { actions.push_back("transferSave"); };
        p.transferSaveAndPrint = [this] { actions.push_back("transferSaveAndPrint"); };
        return p;
    }
};

class BillingPageControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The code "2x5" also reads as a count of two and a product "5", which tests that codes
        // win over counts. Two names begin with "Milk" so that a search has more than one hit, and
        // Tea is the item without stock.
        dash.products = {product("p1", "Milk", 30, "8901"), product("p2", "Bread", 45.5, "2x5"),
                         product("p3", "Milk Shake", 60), kitchenProduct("p4", "Tea", 12)};
        page = std::make_unique<BillingPageController>(dash.port());
    }
    // Types the entry and adds it, waiting for the add.
    bool add(const std::string& text, const std::string& rate = {},
             const std::string& quantity = "1") {
        page->setProductText(text);
        page->setRateText(rate);
        page->setQuantityText(quantity);
        // A refused quantity returns false here, before an add is started, so a false result alone
        // does not tell a bad count from a failed add.
        if (!page->validateQuantityForAdd()) {
            return false;
        }
        return run(page->addItemAsync());
    }
    // Follows the slot selected now, and is null while nothing is stored there.
    const BillDraft* draft() { return dash.drafts.find(dash.slot); }

    // Declared before the page so that it is destroyed after it; the page's port points into it.
    FakeDashboard dash;
    std::unique_ptr<BillingPageController> page;
};

}  // namespace lumbrisk::testing
