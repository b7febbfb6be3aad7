#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <chrono>
#include <cstdlib>

#include "year/year_simulation.h"

namespace lumbrisk::year {
namespace {

TEST(YearSimulationProbe, OneDay) {
    QTemporaryDir dir;
    YearConfig config;
    config.days = std::getenv("YEAR_DAYS") ? std::atoi(std::getenv("YEAR_DAYS")) : 1;
    config.billsPerDay = std::getenv("YEAR_BILLS") ? std::atoi(std::getenv("YEAR_BILLS")) : 274;
    YearSimulation year(config, dir.path().toStdString());
    const auto start = std::chrono::steady_clock::now();
    year.run();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
    const YearCounts& c = year.counts();
    std::printf("%lld ms: bills %lld returns %lld exchanges %lld purchases %lld transfers %lld "
                "collections %lld payments %lld preturns %lld closes %lld drafts %lld\n",
                (long long)ms, (long long)c.bills, (long long)c.salesReturns,
                (long long)c.exchanges, (long long)c.purchases, (long long)c.gtcTransfers,
                (long long)c.collections, (long long)c.supplierPayments,
                (long long)c.purchaseReturns, (long long)c.dayCloses, (long long)c.draftWrites);
}

}  // namespace
}  // namespace lumbrisk::year
