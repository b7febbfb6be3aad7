/*
 * Drives OpeningStockController through its request and approve coroutines with no widgets, cloud
 * or real clock. The ports are bound to one shared StockScript: a test queues the answers there,
 * lets run() carry _request() or _approve() through, then compares the controller's state with
 * what the script logged. Answers must be queued before the step that takes them, as the ports pop
 * without looking whether one is left. The last test swaps in its own review port to destroy the
 * controller in the middle of a request.
 */
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "products/controller/opening_stock_controller.h"
#include "support/task_runner.h"

#include "products/product_samples.h"

namespace lumbrisk {
namespace {

using testing::run;
using testing::sampleProduct;

// Scripted cloud, review dialog and approval, with a log of what was asked.
struct StockScript {
    // Taken from the front, one per review, so queue one for each _request() that is expected to
    // get as far as the review.
    std::deque<std::optional<bool>> reviews;
    std::deque<Json> answers;               // code request answers
    // Stays in force until reset, and leaves the queued answers untouched.
    std::optional<std::string> cloudError;  // thrown by the code request
    // While set, an approval is logged first and then throws.
    std::optional<std::string> approveError;
    std::vector<std::string> reviewTexts;
    std::vector<Json> requests;
    struct Approval {
        Timestamp time;
        std::vector<OpeningStockLine> lines;
        std::string challengeId;
        std::string code;
    };
    std::vector<Approval> approvals;
    // Fixed, so that the request's effective date ("2026-03-05") and the approval time can be
    // compared exactly.
    Timestamp now = Timestamp::local(2026, 3, 5, 10, 0);
};

// Each lambda shares ownership of the script, so it outlives both test and controller, and
// whatever a test changes between two calls is seen by the next one.
OpeningStockScreenPorts scriptedPorts(std::shared_ptr<StockScript> script) {
    OpeningStockScreenPorts ports;
    ports.review = [script](std::string text) -> QCoro::Task<std::optional<bool>> {
        script->reviewTexts.push_back(text);
        auto answer = script->reviews.front();
        script->reviews.pop_front();
        co_return answer;
    };
    ports.callFunction = [script](std::string name, Json data) -> QCoro::Task<Json> {
        // EXPECT and not ASSERT: ASSERT contains a plain return, which a coroutine may not have.
        EXPECT_EQ(name, "requestOpeningStockOtp");
        // Logged before the throw, so a request that fails is counted too.
        script->requests.push_back(data);
        if (script->cloudError) {
            throw std::runtime_error(*script->cloudError);
        }
        Json answer = script->answers.front();
        script->answers.pop_front();
        co_return answer;
    };
    ports.approve = [script](Timestamp time, std::vector<OpeningStockLine> lines,
                             std::string challengeId, std::string code) -> QCoro::Task<void> {
        script->approvals.push_back({time, lines, challengeId, code});
        if (script->approveError) {
            throw std::runtime_error(*script->approveError);
        }
        co_return;
    };
    ports.now = [script] { return script->now; };
    return ports;
}

// Tests address these by position: field row 0 is Rice (p1), row 1 is Oil (p2).
BillingStoreSnapshot twoFreshProducts() {
    BillingStoreSnapshot snapshot;
    snapshot.products = {sampleProduct("p1", "Rice", "Grocery"),
                         sampleProduct("p2", "Oil", "Grocery")};
    return snapshot;
}

using Field = OpeningStockController::Field;

// Rice takes the case's texts while Oil has only a cost. An error must stop the request before the
// review opens; without one the review opens once, and its queued "no" ends the request before the
// cloud is asked.
TEST(OpeningStockControllerTest, RefusesInvalidEntriesWithTheFirstMessage) {
    struct Case {
        const char* name;
        std::vector<std::string> rice;  // godown, counter, cost
        std::optional<std::string> error;
    };
    // Blank and zero differ. With both quantities blank the row is left out, so the first case has
    // no lines at all; a typed 0 puts the row in, and it then fails for having no stock. A blank
    // beside a real quantity is accepted. The cost limit is inclusive: 100000000 passes,
    // 100000000.5 does not.
    const std::vector<Case> cases = {
        {"nothing entered", {"", "", "10"}, "Enter between 1 and 100 products."},
        {"explicit zeros",
         {"0", "0", "10"},
         "Enter valid non-negative quantities for Rice, with stock in at least one location."},
        {"too much",
         {"1000001", "", "10"},
         "Enter valid non-negative quantities for Rice, with stock in at least one location."},
        {"not a number",
         {"1x", "", "10"},
         "Enter valid non-negative quantities for Rice, with stock in at least one location."},
        {"blank cost", {"1", "", ""}, "Enter a valid unit cost for Rice."},
        {"letters as cost", {"1", "", "abc"}, "Enter a valid unit cost for Rice."},
        {"cost too high", {"1", "", "100000000.5"}, "Enter a valid unit cost for Rice."},
        {"highest cost, counter only", {"", "2", "100000000"}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto script = std::make_shared<StockScript>();
        script->reviews.push_back(false);
        OpeningStockController controller(twoFreshProducts(), scriptedPorts(script));
        controller.setField(0, Field::godown, c.rice[0]);
        controller.setField(0, Field::counter, c.rice[1]);
        controller.setField(0, Field::unitCost, c.rice[2]);
        controller.setField(1, Field::unitCost, "7");  // no quantity: left out
        run(controller._request());
        EXPECT_EQ(controller.errorText(), c.error);
        EXPECT_EQ(script->reviewTexts.size(), c.error ? 0u : 1u);
        EXPECT_FALSE(controller.busy());
        EXPECT_FALSE(controller.codeIssued());
        EXPECT_TRUE(script->requests.empty());
    }
}

TEST(OpeningStockControllerTest, RequestsACodeAndApprovesTheRequestedLines) {
    auto script = std::make_shared<StockScript>();
    script->reviews.push_back(true);
    script->answers.push_back(Json::parse(R"({"ok":true,"challengeId":"ch-1"})"));
    OpeningStockController controller(twoFreshProducts(), scriptedPorts(script));
    controller.setField(1, Field::godown, "5");
    controller.setField(1, Field::unitCost, "10");
    run(controller._request());

    ASSERT_TRUE(controller.codeIssued());
    // The answer named no address; the code counts as issued all the same.
    EXPECT_EQ(controller.maskedEmail(), std::nullopt);
    ASSERT_EQ(script->requests.size(), 1u);
    // Compares the whole text, so key order and number form matter: "5" goes out as 5.0 and the
    // blank counter as 0.0. Rice, left blank, has no line.
    EXPECT_EQ(writeJson(script->requests[0]),
              R"({"payload":{"operation":"opening_stock","schemaVersion":1,"effectiveDate":)"
              R"("2026-03-05","lines":[{"productId":"p2","godownQuantity":5.0,)"
              R"("counterQuantity":0.0,"unitCost":10.0}]}})");
    // The fields are locked to the request.
    controller.setField(1, Field::godown, "9");
    EXPECT_EQ(controller.products()[1].godownQuantity, "5");

    // Five digits, then six digits with a space inside. Only spaces around the code are forgiven,
    // as " 123456 " shows below.
    for (const char* bad : {"12345", "123 456"}) {
        controller.setCode(bad);
        EXPECT_FALSE(run(controller._approve()));
        EXPECT_EQ(controller.errorText(), "Enter the six-digit owner OTP.");
    }
    EXPECT_TRUE(script->approvals.empty());

    // A failed approval shows the port's own text and keeps the challenge, so the owner need not
    // be sent a new code.
    script->approveError = "Store changed during approval. Review before retrying.";
    controller.setCode(" 123456 ");
    EXPECT_FALSE(run(controller._approve()));
    EXPECT_EQ(controller.errorText(), "Store changed during approval. Review before retrying.");
    EXPECT_TRUE(controller.codeIssued());

    script->approveError.reset();
    // Retries with the code and challenge still held. The failed attempt was logged as well, hence
    // two approvals.
    EXPECT_TRUE(run(controller._approve()));
    ASSERT_EQ(script->approvals.size(), 2u);
    const auto& approval = script->approvals.back();
    EXPECT_EQ(approval.time, script->now);
    EXPECT_EQ(approval.challengeId, "ch-1");
    EXPECT_EQ(approval.code, "123456");
    EXPECT_EQ(approval.lines, (std::vector<OpeningStockLine>{{"p2", 5, 0, 10}}));
    EXPECT_EQ(controller.errorText(), std::nullopt);
}

// One controller goes through four requests in a row, so each step also shows that the outcome
// before it left the controller able to ask again.
TEST(OpeningStockControllerTest, BackFailuresAndANewDraft) {
    auto script = std::make_shared<StockScript>();
    OpeningStockController controller(twoFreshProducts(), scriptedPorts(script));
    controller.setField(0, Field::counter, "3");
    controller.setField(0, Field::unitCost, "2");

    // "Back" in the review: nothing asked, the fields as typed.
    script->reviews.push_back(false);
    run(controller._request());
    EXPECT_TRUE(script->requests.empty());
    EXPECT_EQ(controller.products()[0].counterQuantity, "3");
    EXPECT_TRUE(controller.fieldsEditable());

    // A refusal's own message is not shown.
    script->reviews.push_back(true);
    script->answers.push_back(Json::parse(R"({"ok":false,"message":"quota"})"));
    run(controller._request());
    EXPECT_EQ(controller.errorText(), "No valid approval challenge received.");

    // The cloud client's own text.
    script->reviews.push_back(true);
    // No answer is queued for this request, because the port throws before it would pop one.
    script->cloudError = "Request timed out. Check internet and try again.";
    run(controller._request());
    EXPECT_EQ(controller.errorText(), "Request timed out. Check internet and try again.");
    EXPECT_FALSE(controller.codeIssued());

    script->cloudError.reset();
    script->reviews.push_back(true);
    script->answers.push_back(
        Json::parse(R"({"ok":true,"challengeId":"ch-2","maskedEmail":"o***@shop.in"})"));
    run(controller._request());
    ASSERT_TRUE(controller.codeIssued());
    EXPECT_EQ(controller.maskedEmail(), "o***@shop.in");
    // Half a code, so that there is something for changeDraft() to clear.
    controller.setCode("12");

    controller.changeDraft();
    EXPECT_FALSE(controller.codeIssued());
    EXPECT_EQ(controller.code(), "");
    EXPECT_TRUE(controller.fieldsEditable());
    controller.setField(0, Field::counter, "4");
    EXPECT_EQ(controller.products()[0].counterQuantity, "4");
}

// _request() is waiting for the review when its controller is deleted. Once resumed it must notice
// that and touch no member, even though the answer is yes. The other ports still write to the
// script, so a request made by mistake would be logged.
TEST(OpeningStockControllerTest, AnswerAfterTheScreenWentIsDropped) {
    auto script = std::make_shared<StockScript>();
    auto ports = scriptedPorts(script);
    // Starts null because the review port has to exist before the controller it will delete; it is
    // filled in right after construction.
    auto holder = std::make_shared<OpeningStockController*>(nullptr);
    // The screen goes while the review is open; the answer must ask nothing.
    ports.review = [holder](std::string) -> QCoro::Task<std::optional<bool>> {
        // Read into a local first: the delete may destroy this lambda and the captured holder with
        // it.
        OpeningStockController* controller = *holder;
        delete controller;
        co_return true;
    };
    // A raw pointer, since the review port does the deleting and a smart pointer here would delete
    // twice. After run() it dangles, so only the script is checked.
    auto* controller = new OpeningStockController(twoFreshProducts(), std::move(ports));
    *holder = controller;
    controller->setField(0, Field::godown, "1");
    controller->setField(0, Field::unitCost, "1");
    run(controller->_request());
    EXPECT_TRUE(script->requests.empty());
}

}  // namespace
}  // namespace lumbrisk
