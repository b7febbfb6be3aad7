#pragma once

#include <QWidget>

namespace lumbrisk {

struct ShellContext;

// The Parties & Ledgers page: adds go through the screen's record commits;
// its cards show the dashboard's parties and index now and on each change,
// and open the party lists over Billing Mode with the lists of that moment.
QWidget* makeDashboardPartiesPage(ShellContext& context);

}  // namespace lumbrisk
