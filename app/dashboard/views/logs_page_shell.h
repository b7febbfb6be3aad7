#pragma once

#include <QWidget>

namespace lumbrisk {

struct ShellContext;

// The Logs page in Billing Mode: the dashboard's lists and business date now
// and on each change, the shared date picker and the guide hook.
QWidget* makeDashboardLogsPage(ShellContext& context);

}  // namespace lumbrisk
