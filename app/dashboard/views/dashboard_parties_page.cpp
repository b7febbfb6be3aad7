/*
 * Builds the parties page and the borrower or supplier list that opens from it. The page follows
 * the dashboard: each change signal recomputes its figures. A list works differently: it copies
 * parties, purchases, payments and balances when it opens, then asks the dashboard live only for
 * pending deletions, permissions and the billing date. Dialogs, printing and messages need the
 * list's screen before it exists, so they share a slot that is filled once the screen is made. The
 * services behind those ports are kept alive by the screen's own connection.
 */
#include "dashboard/views/dashboard_parties_page.h"

#include <QPointer>
#include <memory>
#include <unordered_map>

#include "dashboard/controller/billing_dashboard_controller.h"
#include "dashboard/controller/billing_dashboard_records.h"
#include "dashboard/kit/dashboard_kit.h"
#include "dashboard/kit/shell_context.h"
#include "dashboard/views/dashboard_app_ports.h"
#include "parties/controller/party_commits.h"
#include "parties/controller/party_ledger_print.h"
#include "parties/views/parties_page.h"
#include "printing/service/printer_service.h"
#include "startup/controllers/app_context.h"
#include "startup/views/appearance_service.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/share_sheet.h"

namespace lumbrisk {
namespace {

// Copies the balances, so the list keeps the figures of its opening even when the dashboard's
// index changes later.
std::unordered_map<std::string, double> amounts(const BillingAmountsById& map) {
    std::unordered_map<std::string, double> out;
    out.reserve(map.size());
    for (const auto& [id, amount] : map) {
        out[id] = amount;
    }
    return out;
}

// Flattens a list of record pointers into plain copies. Null entries are skipped, so the result
// can be shorter than the list; reserve() only sets the upper bound.
template <typename R>
std::vector<R> values(const RecordList<R>& list) {
    std::vector<R> out;
    out.reserve(list.size());
    for (const auto& record : list) {
        if (record) {
            out.push_back(*record);
        }
    }
    return out;
}

// Read in place on every change of the dashboard: no copy of the parties.
PartiesPageFigures figuresOf(const BillingDashboardController& controller) {
    const auto& index = controller.index();
    return PartiesPageFigures::of(
        controller.storeSnapshot().parties, index.borrowerOutstandingByParty(),
        index.supplierPurchaseTotalByParty(), index.supplierPayableByParty());
}

// The list screen, once it exists: the parent of the list's dialogs and
// messages.
using ScreenSlot = std::shared_ptr<QPointer<QWidget>>;

// The list print's view of its screen.
class ListPrintContext final : public PrintCallerContext {
public:
    // The slot may still be empty here. It is shared, not copied, so the screen assigned later
    // becomes visible through it, and its QPointer turns null again when that screen is destroyed.
    explicit ListPrintContext(ScreenSlot screen) : _screen(std::move(screen)) {}
    // False before the screen exists, after it is gone, and while it is hidden.
    bool isShown() const override { return *_screen && (*_screen)->isVisible(); }
    void showSnackBar(const std::string& text) override {
        if (*_screen) {
            lumbrisk::showSnackBar(*_screen, QString::fromStdString(text));
        }
    }

private:
    ScreenSlot _screen;
};

// Every message port checks the slot at the moment of the call, so a message that comes before the
// screen is made or after it is destroyed is dropped. The id port ignores the screen and takes new
// ids from the dashboard's store.
PartyScreenPorts screenPorts(ShellContext& context, ScreenSlot on) {
    DashboardStorePort& store = context.app.dashboardPorts.ports().store;
    return PartyScreenPorts{
        [on](const std::string& text) {
            if (*on) {
                showOverlayMessage(*on, QString::fromStdString(text));
            }
        },
        [on](const std::string& text) {
            if (*on) {
                lumbrisk::showSnackBar(*on, QString::fromStdString(text));
            }
        },
        [&store] { return store.newId(); },
    };
}

// What a pushed list needs besides its controller; freed with the screen.
struct ListServices {
    // Dereferences context.records, which must be set; makeDashboardPartiesPage makes no page
    // without it. The dialogs start with a null parent because the screen is made later, and
    // pushPartyList sets it then.
    ListServices(ShellContext& context, ScreenSlot screen,
                 std::optional<BillingPrintProfile> profile)
        : commits(*context.records),
          printContext(screen),
          dialogs(nullptr, screenPorts(context, screen), commits,
                  PartyDetailsActions{partyLedgerPrint(context.app.printer, printContext, profile),
                                      [screen](std::string text, std::string subject) {
                                          if (*screen) {
                                              shareText(*screen, QString::fromStdString(text),
                                                        QString::fromStdString(subject));
                                          }
                                      },
                                      [screen](const std::string& text) {
                                          if (*screen) {
                                              lumbrisk::showSnackBar(*screen,
                                                                     QString::fromStdString(text));
                                          }
                                      }}) {}

    // The order of these three members matters: dialogs is initialised from commits and
    // printContext, so both must be declared before it. They are also destroyed after it.
    DashboardPartyCommits commits;
    ListPrintContext printContext;
    WidgetPartyListDialogs dialogs;
};

// Gives the permission port a task to return when the dashboard is gone, with the answer "no".
QCoro::Task<bool> refused() {
    co_return false;
}

// Makes the list of `type` from the dashboard's state of this moment and
// pushes it over Billing Mode; completes when it closes.
QCoro::Task<void> pushPartyList(ShellContext& context, QPointer<QWidget> page, std::string type) {
    // A page destroyed before the list could open leaves no navigator to push on, so nothing
    // happens.
    Navigator* navigator = page ? Navigator::of(page) : nullptr;
    if (!navigator) {
        co_return;
    }
    BillingDashboardController& controller = context.controller;
    // A reference into the dashboard's own state. It is read only while the inputs are put
    // together, before the wait at the end.
    const BillingStoreSnapshot& snapshot = controller.storeSnapshot();
    // Any type other than "supplier" gets the borrower titles and colours, while the party filter
    // below still compares the exact string.
    const bool supplier = type == "supplier";
    const DesktopColors colours = desktopColors(context.app.appearance.lightMode());

    PartyListInputs inputs;
    const QPointer<BillingDashboardController> dashboard(&controller);
    // Asked live, unlike the copied lists: a deletion requested while the list is open is found on
    // the next call. Any request for the party counts, and without a dashboard nothing is pending.
    inputs.isPending = [dashboard](const std::string& partyId) {
        if (!dashboard) {
            return false;
        }
        for (const auto& request : dashboard->storeSnapshot().partyDeletionRequests) {
            if (request && request->partyId == partyId) {
                return true;
            }
        }
        return false;
    };
    inputs.title = supplier ? "Suppliers" : "Borrowers";
    inputs.emptyTitle = supplier ? "No suppliers added" : "No borrowers added";
    inputs.emptyMessage = supplier ? "Add suppliers before recording purchase stock."
                                   : "Add borrowers here or while saving a credit bill.";
    PartyListData& data = inputs.data;
    data.type = type;
    // Only the parties are narrowed to the type. The purchases, returns, collections and payments
    // below are copied in full for both kinds of list.
    for (const auto& party : snapshot.parties) {
        if (party && party->type == type) {
            data.parties.push_back(*party);
        }
    }
    data.purchases = values(snapshot.purchases);
    data.purchaseReturns = values(snapshot.purchaseReturns);
    data.collections = values(snapshot.collections);
    data.supplierPayments = values(snapshot.supplierPayments);
    const auto& index = controller.index();
    data.borrowerOutstanding = amounts(index.borrowerOutstandingByParty());
    data.supplierPurchaseTotal = amounts(index.supplierPurchaseTotalByParty());
    data.supplierPayable = amounts(index.supplierPayableByParty());
    inputs.bills = snapshot.bills;
    inputs.salesReturns = snapshot.salesReturns;

    // Taken once at opening and used for both the ledger and the list print, so a later change of
    // the printer settings does not reach an open list.
    const auto profile = controller.printerSettings().printProfile();
    // Empty until the screen is made below; the services already hold it by then.
    auto slot = std::make_shared<QPointer<QWidget>>();
    auto services = std::make_shared<ListServices>(context, slot, profile);
    PartyListPorts ports;
    ports.requireStaffPermission = [dashboard](std::string key, std::string reason) {
        return dashboard ? dashboard->_requireStaffPermission(std::move(key), std::move(reason))
                         : refused();
    };
    // A plain pointer into the services, like those for the dialogs and the print context. It
    // stays valid because the screen's connection holds the services.
    ports.commits = &services->commits;
    BillingDashboardRecords* records = context.records;
    ports.deleteParty = [records](std::string partyId) {
        return records->_deleteParty(std::move(partyId));
    };
    ports.dialogs = &services->dialogs;
    PrinterService& printer = context.app.printer;
    ListPrintContext* printContext = &services->printContext;
    ports.printList = [&printer, printContext, profile](std::vector<BillingPartyPrintRow> rows,
                                                        std::string filter, std::string title) {
        return printer.printBillingPartyList(*printContext, profile, std::move(rows),
                                             std::move(filter), std::move(title));
    };
    ports.showSnackBar = [printContext](const std::string& text) {
        printContext->showSnackBar(text);
    };
    // If the dashboard is gone, the current local time stands in for its billing date.
    ports.dateWithCurrentTime = [dashboard] {
        return dashboard ? dashboard->_dateWithCurrentTime(dashboard->activeBillingDate())
                         : Timestamp::now().toLocal();
    };
    PartyColours partyColours{supplier ? colours.supplierAccent : colours.borrowerAccent,
                              supplier ? colours.supplierPanel : colours.borrowerPanel,
                              colours.mutedText};
    // Made after the services because its ports point into them. The slot and the dialogs' parent
    // are set before the push, so dialogs and messages have their screen when the list appears.
    auto* screen = new PartyListScreen(std::move(inputs), std::move(ports), partyColours);
    *slot = screen;
    services->dialogs.setParentWidget(screen);
    // The services go with the screen (its connections are dropped then).
    QObject::connect(screen, &QObject::destroyed, screen, [services] {});
    // The wait also keeps this coroutine's own hold on the services until the list closes.
    auto pushing = navigator->pushAndWait(screen);
    co_await pushing;
}

}  // namespace

QWidget* makeDashboardPartiesPage(ShellContext& context) {
    if (!context.records) {
        return nullptr;
    }
    BillingDashboardController& controller = context.controller;
    // Read once at creation; the connection below refreshes only the figures and the guide mode.
    const DesktopColors colours = desktopColors(context.app.appearance.lightMode());
    auto commits = std::make_shared<DashboardPartyCommits>(*context.records);
    auto pageSlot = std::make_shared<QPointer<QWidget>>();

    PartiesPageInputs inputs;
    inputs.figures = figuresOf(controller);
    inputs.guideMode = controller.guideMode();
    inputs.borrowerColours = {colours.borrowerAccent, colours.borrowerPanel, colours.mutedText};
    inputs.supplierColours = {colours.supplierAccent, colours.supplierPanel, colours.mutedText};
    PartiesPagePorts& ports = inputs.ports;
    ports.showGuideIfEnabled = [&context](const PartiesGuide& guide) {
        return context.showGuideIfEnabled(GuideInfo{guide.title, guide.summary, guide.points});
    };
    ports.requireStaffPermission = [&controller](std::string key, std::string reason) {
        return controller._requireStaffPermission(std::move(key), std::move(reason));
    };
    // The page's actions hold the commits for as long as they run.
    ports.commits = commits.get();
    // The body does not use commits. The capture keeps the object alive, since ports.commits is
    // only a plain pointer to it and this lambda travels with the ports into the page.
    ports.askNewParty = [&context, commits, pageSlot](std::string type) {
        return PartyDialog::ask(context.screen, std::nullopt, std::move(type),
                                screenPorts(context, pageSlot));
    };
    // The slot is read when the list is asked for, by which time it holds the page. The QPointer
    // is passed by value, so pushPartyList can tell a destroyed page.
    ports.openList = [&context, pageSlot](std::string type) {
        return pushPartyList(context, *pageSlot, std::move(type));
    };
    auto* page = new PartiesPage(std::move(inputs));
    *pageSlot = page;
    // With the page as the receiver, Qt drops the connection when the page is destroyed, so a
    // later change never reaches a deleted page.
    QObject::connect(&controller, &BillingDashboardController::changed, page, [page, &controller] {
        page->setFigures(figuresOf(controller), controller.guideMode());
    });
    return page;
}

}  // namespace lumbrisk
