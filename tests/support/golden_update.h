#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

namespace lumbrisk {

// Whether this run rewrites the golden files: LUMBRISK_UPDATE_GOLDEN=1, set
// by hand after a deliberate change, when the test program is run directly.
// Under CTest the switch fails the test instead (and nothing is rewritten),
// so a suite run never turns a wrong output into the expected one.
inline bool goldenUpdateRequested() {
    if (std::getenv("LUMBRISK_UPDATE_GOLDEN") == nullptr) {
        return false;
    }
    // CTest sets one of these in every test's environment.
    if (std::getenv("DASHBOARD_TEST_FROM_CTEST") != nullptr ||
        std::getenv("CTEST_INTERACTIVE_DEBUG_MODE") != nullptr) {
        ADD_FAILURE() << "LUMBRISK_UPDATE_GOLDEN is set under CTest; run the test program "
                         "itself to rewrite golden files";
        return false;
    }
    return true;
}

}  // namespace lumbrisk
