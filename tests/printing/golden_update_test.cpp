/*
 * Checks when the switch for rewriting golden files is honoured, by setting environment variables
 * around calls to goldenUpdateRequested. The guards are destroyed in reverse order, so two nested
 * settings of one variable unwind to the value it had before the test.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "support/golden_update.h"

namespace lumbrisk {
namespace {

// Sets (or clears) one environment variable for the life of the guard.
class ScopedEnv {
public:
    // The name is kept as a pointer and must outlive the guard. The old value is copied, since
    // setenv may invalidate what getenv returned.
    ScopedEnv(const char* name, const char* value) : _name(name) {
        if (const char* old = std::getenv(name)) {
            _old = old;
        }
        if (value) {
            ::setenv(name, value, 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~ScopedEnv() {
        if (_old) {
            ::setenv(_name, _old->c_str(), 1);
        } else {
            ::unsetenv(_name);
        }
    }

private:
    const char* _name;
    std::optional<std::string> _old;
};

TEST(GoldenUpdateSwitch, RewritesOnlyWhenRunByHand) {
    const ScopedEnv interactive("CTEST_INTERACTIVE_DEBUG_MODE", nullptr);
    {
        const ScopedEnv ctest("DASHBOARD_TEST_FROM_CTEST", nullptr);
        const ScopedEnv unset("LUMBRISK_UPDATE_GOLDEN", nullptr);
        EXPECT_FALSE(goldenUpdateRequested());
        const ScopedEnv set("LUMBRISK_UPDATE_GOLDEN", "1");
        EXPECT_TRUE(goldenUpdateRequested());
    }
    // Under CTest the switch is a failure, and nothing is rewritten.
    const ScopedEnv ctest("DASHBOARD_TEST_FROM_CTEST", "3.25.1");
    const ScopedEnv set("LUMBRISK_UPDATE_GOLDEN", "1");
    // Starts true so that the last check proves the call returned false.
    static bool update = true;
    EXPECT_NONFATAL_FAILURE(update = goldenUpdateRequested(), "set under CTest");
    EXPECT_FALSE(update);
}

}  // namespace
}  // namespace lumbrisk
