#include <gtest/gtest.h>

#include <QCoreApplication>
#include <string>

#include "async/latest_build.h"
#include "support/task_runner.h"

namespace lumbrisk {
namespace {

// A newer build supersedes the running one: the older result is no longer
// the latest, and a wait begun on the older build lasts until the newest is
// over.
TEST(LatestBuild, ANewerBuildSupersedesAndCarriesTheOlderWaiters) {
    LatestBuild<std::string> building;
    auto idle = building.finished();
    EXPECT_TRUE(idle.isReady());
    EXPECT_EQ(building.subject(), nullptr);

    const std::uint64_t first = building.start("old list");
    auto waitingOnFirst = building.finished();
    const std::uint64_t second = building.start("new list");
    EXPECT_FALSE(building.isLatest(first));
    EXPECT_TRUE(building.isLatest(second));
    EXPECT_EQ(*building.subject(), "new list");

    QCoreApplication::processEvents();
    EXPECT_FALSE(waitingOnFirst.isReady());
    building.finish();
    EXPECT_FALSE(building.running());
    EXPECT_FALSE(building.isLatest(second));
    testing::run(std::move(waitingOnFirst));
    building.finish();  // nothing runs: no effect
}

}  // namespace
}  // namespace lumbrisk
