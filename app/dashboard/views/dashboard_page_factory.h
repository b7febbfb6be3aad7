#pragma once

#include <QWidget>
#include <functional>
#include <map>

#include "dashboard/kit/shell_context.h"

namespace lumbrisk {

// Makes the page of one section; the screen takes ownership.
using DashboardPageCreator = std::function<QWidget*(ShellContext&)>;
using DashboardPageCreators = std::map<int, DashboardPageCreator>;

// The pages of this build by section index. A section without an entry shows
// a stand-in page with its title.
const DashboardPageCreators& dashboardPageCreators();

// The entry the shell's guide banner shows over a section's page: the page's
// own guide. A section without one shows its section guide.
using DashboardPageGuides = std::map<int, std::function<GuideInfo()>>;
const DashboardPageGuides& dashboardPageGuides();

// The page of `index`: its creator's, or the stand-in.
QWidget* createDashboardPage(const DashboardPageCreators& creators, int index,
                             ShellContext& context);

// A plain page with the section's title, for a section without a creator
// (tests that give only the pages they look at).
QWidget* makeStandInPage(int index);

}  // namespace lumbrisk
