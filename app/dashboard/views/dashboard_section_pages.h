#pragma once

#include <QWidget>

#include <qcoro/qcorotask.h>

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

// The Stock page: handed the dashboard's lists, open bills, business date,
// slot names, print profile and guide mode now and on each change.
QWidget* makeDashboardStockPage(ShellContext& context);

// The purchase history page: the Stock page in its purchases-only mode under
// a "Purchase History" bar, over the lists of the moment it opens.
QWidget* makePurchaseHistoryPage(ShellContext& context);

}  // namespace lumbrisk
