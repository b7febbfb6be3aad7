#pragma once

#include <QWidget>

namespace lumbrisk {

struct ShellContext;

// The Bills & Returns page in Billing Mode: the dashboard's lists, business
// date and drafts now and on each change, its gates and commits (staff
// permission, bill update, party), the shared date picker and the guide
// hook. Reprint, sales return and exchange are left to their hooks in
// BillsPagePorts (see the note in the .cpp).
QWidget* makeDashboardBillsPage(ShellContext& context);

}  // namespace lumbrisk
