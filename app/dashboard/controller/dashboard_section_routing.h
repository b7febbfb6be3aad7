#pragma once

#include <QPointer>
#include <functional>

#include <qcoro/qcorotask.h>

#include "dashboard/core/dashboard_sections.h"

namespace lumbrisk {

class BillingDashboardController;

// The one way Billing Mode changes section, from the bottom bar, the desktop
// section menu, the section shortcuts and the help destinations. Leaving a
// section ends its unlocks; in guide mode the section's guide shows and the
// change still goes on; a protected section the staff may not open asks for
// the admin PIN, and a refusal keeps the current section. A section that
// needs the full history starts its background load. Nothing happens while
// the admin PIN prompt is open or after the dashboard is gone.
QCoro::Task<void> selectBottomIndex(QPointer<BillingDashboardController> dashboard, int index,
                                    std::function<void(const GuideInfo&)> showGuide);

}  // namespace lumbrisk
