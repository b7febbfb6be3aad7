#pragma once

#include <gtest/gtest.h>

#include <chrono>

#include "billing/page/views/billing_page.h"
#include "dashboard/controller/billing_dashboard_controller.h"
#include "support/event_loop.h"

namespace lumbrisk::testing {

// Until the page's add and line step and the dashboard's write are over.
inline void settlePage(BillingPage& page, BillingDashboardController& dashboard) {
    EXPECT_TRUE(spinUntil(
        [&] {
            return !page.controller().isAddingItem() && !page.controller().isSteppingQuantity() &&
                   !dashboard.isMutatingDraft();
        },
        std::chrono::seconds(30)));
    spinEventLoop();
}

}  // namespace lumbrisk::testing
