// The counter walked at random, as a shop uses it, on the real Billing Mode
// screen offscreen: every entry typed ends in one place, and each fault the
// keys were mended for is caught when it is put back.
#include <chrono>
#include <iostream>

#include "counter_walk.h"

namespace lumbrisk::testing {
namespace {

TEST_F(CounterWalkTest, EveryEntryEndsInOnePlace) {
    const std::uint64_t seed = seedOr(78);
    const auto started = std::chrono::steady_clock::now();
    const Outcome outcome = walk(seed, 1500);
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - started);
    ASSERT_EQ(outcome.failedAt, 0u)
        << "seed " << seed << " (LUMBRISK_WALK_SEED), step " << outcome.failedAt << ":\n"
        << outcome.failure << "\nsteps:\n"
        << stepList();
    std::cout << "[ walk     ] seed " << seed << ": " << outcome.steps << " steps in "
              << took.count() << " ms;";
    for (const auto& [kind, count] : _tally) {
        std::cout << " " << kind << " " << count << ";";
    }
    std::cout << "\n";
    // Every kind of step was taken and entries ended in every place: no
    // check held for want of a case.
    for (const char* kind :
         {"scan", "scanUnknown", "pause", "escape", "answer", "holdWrites", "releaseWrites",
          "sectionKey", "tapSlot", "strayKeys", "openDropDown", "openTools", "largeQuantity",
          "personName", "openCloseQuestion", "entries lines", "entries named", "entries kept",
          "entries declined"}) {
        EXPECT_GT(_tally[kind], 0) << kind;
    }
}

// Each fault put back breaks the invariant within a short walk of the steps
// around it, while the same walk without it keeps it at least as long.
TEST_F(CounterWalkTest, EachPlantedFaultIsCaught) {
    // The Billing page alone, a question's keys sent once it shows.
    WalkMix counter;
    counter.bills = false;
    counter.scanAsAQuestionComesUp = false;
    counter.keysAfterAHeldSectionKey = false;
    WalkMix questions = counter;
    questions.weights = {{"largeQuantity", 25}, {"pause", 20}, {"answer", 15}, {"escape", 15}};
    // A question declined puts its entry back; then the next scan.
    WalkMix putBacks = questions;
    putBacks.steps = {"scan", "scanUnknown", "largeQuantity", "pause", "answer", "escape"};
    WalkMix escapes = counter;
    escapes.weights = {{"escape", 20}, {"strayKeys", 10}};
    // Scans, section keys and taps while line writes are held.
    WalkMix writes;
    writes.steps = {"scan",    "holdWrites", "releaseWrites", "sectionKey",
                    "tapSlot", "strayKeys",  "escape"};
    writes.weights = {{"holdWrites", 10}, {"sectionKey", 15}, {"tapSlot", 15}};
    WalkMix sectionKeys = writes;
    sectionKeys.keysAfterAHeldSectionKey = false;
    WalkMix taps = writes;
    taps.bills = false;
    const struct {
        WalkFault fault;
        WalkMix mix;
        std::uint64_t seed;
    } faults[] = {
        {WalkFault::questionBlocksWindow, questions, 1},
        {WalkFault::sectionKeyDropped, sectionKeys, 2},
        {WalkFault::tapOvertakesHeldKeys, taps, 3},
        {WalkFault::escapeLeavesCounter, escapes, 4},
        {WalkFault::putBackUnselected, putBacks, 5},
    };
    for (const auto& planted : faults) {
        SCOPED_TRACE(walkFaultName(planted.fault));
        const Outcome caught = walk(planted.seed, 250, planted.fault, planted.mix);
        ASSERT_NE(caught.failedAt, 0u)
            << "not caught in " << caught.steps << " steps, seed " << planted.seed << "\nsteps:\n"
            << stepList();
        // The steps that led to it, for the log.
        const std::string caughtSteps = stepList(9);
        const Outcome control = walk(planted.seed, caught.failedAt, WalkFault::none, planted.mix);
        EXPECT_EQ(control.failedAt, 0u)
            << "the same walk fails without the fault, step " << control.failedAt << ":\n"
            << control.failure << "\nsteps:\n"
            << stepList();
        std::cout << "[ fault    ] " << walkFaultName(planted.fault) << ": caught at step "
                  << caught.failedAt << " (seed " << planted.seed
                  << "): " << caught.failure.substr(0, caught.failure.find('\n')) << "\n"
                  << caughtSteps;
    }
}

}  // namespace
}  // namespace lumbrisk::testing
