// The counter walked at random, as a shop uses it, on the real Billing Mode
// screen offscreen: every entry typed ends in one place, and each fault the
// keys were mended for is caught when it is put back.
#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "counter_walk.h"

namespace lumbrisk::testing {
namespace {

// The seeds CI walks: few enough to stay short, each reaching steps the
// others do not (LUMBRISK_WALK_SEEDS and LUMBRISK_WALK_STEPS walk more).
const std::vector<std::uint64_t> kCiSeeds{78, 10, 1427};

TEST_F(CounterWalkTest, EveryEntryEndsInOnePlace) {
    const std::size_t steps = stepsOr(1500);
    std::map<std::string, int> taken;
    int clean = 0;
    const std::vector<std::uint64_t> seeds = seedsOr(kCiSeeds);
    const auto began = std::chrono::steady_clock::now();
    for (const std::uint64_t seed : seeds) {
        const auto started = std::chrono::steady_clock::now();
        const Outcome outcome = walk(seed, steps);
        const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - started);
        EXPECT_EQ(outcome.failedAt, 0u) << "seed " << seed << " (LUMBRISK_WALK_SEEDS=" << seed
                                        << "), step " << outcome.failedAt << ":\n"
                                        << outcome.failure << "\nthe last steps:\n"
                                        << stepList(40);
        clean += outcome.failedAt == 0 ? 1 : 0;
        std::cout << "[ walk     ] seed " << seed << ": " << outcome.steps << " steps in "
                  << took.count() << " ms;";
        for (const auto& [kind, count] : _tally) {
            std::cout << " " << kind << " " << count << ";";
            taken[kind] += count;
        }
        std::cout << "\n";
    }
    std::cout << "[ walk     ] " << clean << " of " << seeds.size() << " seeds clean in "
              << std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() -
                                                                  began)
                     .count()
              << " s\n";
    if (steps < 1000) {
        return;
    }
    // Every kind of step was taken and entries ended in every place: no
    // check held for want of a case.
    for (const char* kind : {"scan",
                             "scanUnknown",
                             "pause",
                             "escape",
                             "answer",
                             "holdWrites",
                             "releaseWrites",
                             "sectionKey",
                             "tapSlot",
                             "strayKeys",
                             "openDropDown",
                             "openTools",
                             "largeQuantity",
                             "personName",
                             "openCloseQuestion",
                             "otherSection",
                             "backKey",
                             "payment",
                             "productGrid",
                             "packPicker",
                             "manualItem",
                             "fastValue",
                             "loneEnter",
                             "relayout",
                             "toolDialog",
                             "tapLine",
                             "tapLine held",
                             "designer",
                             "modeSelection",
                             "modeSelection short code",
                             "tokenMode",
                             "tokenMode short code",
                             "short scan stretched",
                             "tool Slot settings",
                             "tool Billing date",
                             "tool Printer settings",
                             "tool Backup and restore",
                             "backup chooser",
                             "backup chooser up",
                             "tool Add purchase",
                             "scan into the PIN prompt",
                             "loneEnterKey",
                             "heldTapBehindWrite",
                             "amountCode",
                             "amountCode entry",
                             "shortNumber",
                             "pinEdge",
                             "pinEdge prompt",
                             "calendarScan",
                             "dialogScan",
                             "savePrint",
                             "entries lines",
                             "entries named",
                             "entries kept",
                             "entries declined"}) {
        EXPECT_GT(taken[kind], 0) << kind;
    }
}

// Each fault put back breaks the invariant within a short walk of the steps
// around it, while the same walk without it keeps it at least as long.
TEST_F(CounterWalkTest, EachPlantedFaultIsCaught) {
    // The steps of values, lone Enters, layouts, line taps, tools and the
    // places around the counter only where a fault below asks for them.
    const auto earlier = [](std::map<std::string, int> weights) {
        for (const char* kind :
             {"fastValue", "loneEnter", "relayout", "toolDialog", "tapLine", "designer",
              "modeSelection", "loneEnterKey", "heldTapBehindWrite", "amountCode", "shortNumber",
              "pinEdge", "calendarScan", "dialogScan", "savePrint"}) {
            weights.emplace(kind, 0);
        }
        return weights;
    };
    // The Billing page alone, a question's keys sent once it shows.
    WalkMix counter;
    counter.bills = false;
    counter.weights = earlier({});
    counter.scanAsAQuestionComesUp = false;
    counter.keysAfterAHeldSectionKey = false;
    WalkMix questions = counter;
    questions.weights =
        earlier({{"largeQuantity", 25}, {"pause", 20}, {"answer", 15}, {"escape", 15}});
    // A question declined puts its entry back; then the next scan.
    WalkMix putBacks = questions;
    putBacks.steps = {"scan", "scanUnknown", "largeQuantity", "pause", "answer", "escape"};
    WalkMix escapes = counter;
    escapes.weights = earlier({{"escape", 20}, {"strayKeys", 10}});
    // Scans, section keys and taps while line writes are held.
    WalkMix writes;
    writes.steps = {"scan",    "holdWrites", "releaseWrites", "sectionKey",
                    "tapSlot", "strayKeys",  "escape"};
    writes.weights = {{"holdWrites", 10}, {"sectionKey", 15}, {"tapSlot", 15}};
    WalkMix sectionKeys = writes;
    sectionKeys.keysAfterAHeldSectionKey = false;
    WalkMix taps = writes;
    taps.bills = false;
    // Taps behind section keys held for a line write.
    WalkMix heldTaps = writes;
    heldTaps.weights = {{"holdWrites", 10}, {"sectionKey", 20}, {"tapSlot", 20}};
    // A person's amounts and quantities, and the payment dialogs.
    WalkMix amounts = counter;
    amounts.weights = earlier({{"largeQuantity", 15}, {"payment", 15}, {"answer", 10}});
    // (On the bills only: the purchase slot takes no payment.)
    WalkMix dialogs = counter;
    dialogs.weights = earlier({{"payment", 25}, {"openDropDown", 0}});
    WalkMix backs;
    backs.weights = earlier({{"backKey", 20}, {"escape", 15}});
    // The admin PIN prompt, wherever it asks.
    WalkMix pins = counter;
    pins.weights = earlier({{"otherSection", 25}, {"payment", 10}, {"manualItem", 10}});
    // A person's values typed fast with their Enter.
    WalkMix values = counter;
    values.steps = {"scan", "fastValue", "payment", "escape"};
    values.weights = {{"fastValue", 25}, {"payment", 10}, {"escape", 5}};
    // Taps on a line's + held behind Ctrl+1 while lines are written: the
    // lines are drawn anew (the last added first) before their turn.
    WalkMix lineTaps;
    lineTaps.bills = false;
    lineTaps.steps = {"scan", "holdWrites", "releaseWrites", "sectionKey", "tapLine"};
    lineTaps.weights = {{"scan", 10}, {"holdWrites", 5}, {"sectionKey", 10}, {"tapLine", 10}};
    // The close question, and a lone Enter on it after a code's digits and
    // another key.
    WalkMix loneEnters = counter;
    loneEnters.weights = {{"openCloseQuestion", 20},
                          {"loneEnter", 30},
                          {"tapLine", 0},
                          {"designer", 0},
                          {"modeSelection", 0},
                          {"loneEnterKey", 0},
                          {"heldTapBehindWrite", 0},
                          {"amountCode", 0},
                          {"shortNumber", 0},
                          {"pinEdge", 0},
                          {"calendarScan", 0},
                          {"dialogScan", 0},
                          {"savePrint", 0}};
    // The split payment opened from the payment dialog.
    WalkMix splits = counter;
    splits.steps = {"scan", "payment", "escape", "strayKeys"};
    splits.weights = {{"payment", 30}};
    const struct {
        WalkFault fault;
        WalkMix mix;
    } faults[] = {
        {WalkFault::questionIsAWindow, questions},
        {WalkFault::sectionKeyDropped, sectionKeys},
        {WalkFault::tapOvertakesHeldKeys, taps},
        {WalkFault::escapeLeavesCounter, escapes},
        {WalkFault::putBackUnselected, putBacks},
        {WalkFault::fastTypingGivenAway, amounts},
        {WalkFault::dialogIsAWindow, dialogs},
        {WalkFault::heldTapTakesNothing, heldTaps},
        {WalkFault::backKeyPops, backs},
        {WalkFault::secretKeptInRoad, pins},
        {WalkFault::amountRunTakenAsScan, values},
        {WalkFault::heldTapMeaningDropped, lineTaps},
        {WalkFault::loneEnterReadAgainstRun, loneEnters},
        {WalkFault::splitRunJudgedOnTail, splits},
    };
    // With every seed CI walks: a fault one seed happens to miss is not
    // caught by luck.
    // LUMBRISK_WALK_FAULT="tail" walks only the faults whose name holds it.
    const char* only = std::getenv("LUMBRISK_WALK_FAULT");
    for (const auto& planted : faults) {
        if (only && *only &&
            std::string(walkFaultName(planted.fault)).find(only) == std::string::npos) {
            continue;
        }
        for (const std::uint64_t seed : seedsOr(kCiSeeds)) {
            SCOPED_TRACE(std::string(walkFaultName(planted.fault)) + ", seed " +
                         std::to_string(seed));
            const Outcome caught = walk(seed, 250, planted.fault, planted.mix);
            EXPECT_NE(caught.failedAt, 0u)
                << "not caught in " << caught.steps << " steps\nthe last steps:\n"
                << stepList(40);
            if (caught.failedAt == 0) {
                continue;
            }
            // The steps that led to it, for the log.
            const std::string caughtSteps = stepList(6);
            const Outcome control = walk(seed, caught.failedAt, WalkFault::none, planted.mix);
            EXPECT_EQ(control.failedAt, 0u)
                << "the same walk fails without the fault, step " << control.failedAt << ":\n"
                << control.failure << "\nthe last steps:\n"
                << stepList(40);
            std::cout << "[ fault    ] " << walkFaultName(planted.fault) << ": caught at step "
                      << caught.failedAt << " (seed " << seed
                      << "): " << caught.failure.substr(0, caught.failure.find('\n')) << "\n"
                      << caughtSteps;
        }
    }
}

}  // namespace
}  // namespace lumbrisk::testing
