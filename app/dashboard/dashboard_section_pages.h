#pragma once

#include <QWidget>

namespace lumbrisk {

struct ShellContext;

// The Tokens page over the program's token store and printer, with the
// dashboard's guide mode, guide sheet and print profile. Its history and
// daily summary open over Billing Mode in the program's navigator.
QWidget* makeDashboardTokensPage(ShellContext& context);

// The Reports & Expenses page: its commits go through the screen's record
// commits, and it is handed the dashboard's lists, business date, print
// profile and guide mode now and on each change of the dashboard.
QWidget* makeDashboardReportsPage(ShellContext& context);

// The Products page: saves and deletes go through the screen's record
// commits; it is handed the dashboard's products, business preset and guide
// mode now and on each change of the dashboard.
QWidget* makeDashboardProductsPage(ShellContext& context);

}  // namespace lumbrisk
