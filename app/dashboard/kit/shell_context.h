#pragma once

#include <QString>
#include <QWidget>
#include <functional>

#include "dashboard/core/dashboard_sections.h"

namespace lumbrisk {

struct AppContext;
class BillingDashboardController;
class BillingDashboardRecords;
class DashboardAdminControl;
class DashboardSalesAdjustments;
class DashboardSlotPrints;
class DashboardCheckout;
class DashboardUiPort;

// A page that can be put together over several turns of the event loop,
// so no turn holds the screen for the whole page: made while
// ShellContext::pagesBuildInSteps is set, it holds only what takes the keys
// first (they go there at once), and each call of buildNextPart puts the
// next part in, answering false once the page is whole.
class PageInSteps {
public:
    virtual bool buildNextPart() = 0;
    virtual bool whole() const = 0;

protected:
    ~PageInSteps() = default;
};

// What a section page is given. It lives as long as the Billing Mode screen,
// so a page may keep the reference for its whole life.
//
// A page is created when its section is entered (and when the history it
// waits for arrives) and destroyed when the section is left; while shown it
// redraws on `controller.changed()`. It reads the controller's state and
// changes it only through the controller's operations.
struct ShellContext {
    // Billing Mode's state and operations; the one open store.
    BillingDashboardController& controller;
    // The program's services (settings, printer, appearance, account, ...).
    AppContext& app;
    // Messages and dialogs as the controller uses them.
    DashboardUiPort& ui;
    // The Billing Mode screen: the parent for dialogs and messages.
    QWidget* screen = nullptr;
    // Shows a guide entry in the guide sheet (not waiting for it).
    std::function<void(const GuideInfo&)> showGuide;
    // The guide hook: in guide mode shows the entry and answers true, and the
    // caller does not run its action; otherwise answers false.
    std::function<bool(const GuideInfo&)> showGuideIfEnabled;
    // The overlay message of the shared kit, over this screen.
    std::function<void(const QString&)> showOverlayMessage;
    // Changes section with every check of the section change (the Bills
    // page's "Open Billing", for one).
    std::function<void(int index)> selectSection;
    // The record commits (products, parties, purchases, day closes, ...):
    // one per screen, shared by every page. Set by the screen.
    BillingDashboardRecords* records = nullptr;
    // Pushes the full page "Purchase History" (the Stock page showing
    // purchases only) over the screen; the caller has passed the gates.
    std::function<void()> pushPurchaseHistory = {};
    // Admin Control and the sales return and exchange flows (returns and
    // exchanges start with openSalesReturn / openSalesExchange of
    // dashboard_flow_services.h). Set by the screen.
    DashboardAdminControl* adminControl = nullptr;
    DashboardSalesAdjustments* salesAdjustments = nullptr;
    // The slot prints (KOT, token, estimate, duplicate bill) and the print
    // progress every print runs under: one per screen. Set by the screen.
    DashboardSlotPrints* slotPrints = nullptr;
    // The sale checkout (Paid and Credit): one per screen. Set by the screen.
    DashboardCheckout* checkout = nullptr;
    // Set by the screen while it opens: a page that can (PageInSteps) is
    // made with its first part only and put together over the next turns.
    bool pagesBuildInSteps = false;
};

}  // namespace lumbrisk
