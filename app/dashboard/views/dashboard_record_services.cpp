/*
 * Supplies one screen's record commits with their dialogs, transfer slip printer and usage events,
 * all built over the program's services. Owned makes these objects together and ports() hands them
 * out, so they last exactly as long as the DashboardRecordServices that holds them. Everything
 * that speaks to the screen goes through a QPointer, so a message that comes after the screen has
 * gone is dropped.
 */
#include "dashboard/views/dashboard_record_services.h"

#include "account/app_conversion_tracking_service.h"
#include "async/detach.h"
#include "dashboard/kit/dashboard_kit.h"
#include "parties/views/party_deletion_dialogs.h"
#include "parties/views/party_dialogs.h"
#include "printing/service/printer_service.h"
#include "startup/controllers/app_context.h"
#include "store/persistence/billing_store_service.h"
#include "ui/widgets/dialogs.h"

namespace lumbrisk {
namespace {

// The print service's view of the screen: shown while the screen lives and
// is visible; its messages are the screen's snack bars.
class ScreenPrintContext final : public PrintCallerContext {
public:
    explicit ScreenPrintContext(QWidget* screen) : _screen(screen) {}
    bool isShown() const override { return _screen && _screen->isVisible(); }
    void showSnackBar(const std::string& text) override {
        if (_screen) {
            lumbrisk::showSnackBar(_screen, QString::fromStdString(text));
        }
    }

private:
    QPointer<QWidget> _screen;
};

class TrackingUsageEvents final : public DashboardUsageEvents {
public:
    explicit TrackingUsageEvents(AppConversionTrackingService& tracking) : _tracking(tracking) {}
    void track(std::string eventName, std::string source, std::optional<std::string> status,
               Json params) override {
        TrackOptions options;
        options.status = std::move(status);
        options.params = std::move(params);
        // Usage events never hold up or fail a commit.
        detach(_tracking.track(std::move(eventName), std::move(source), std::move(options)),
               [](std::exception_ptr) {});
    }

private:
    AppConversionTrackingService& _tracking;
};

}  // namespace

// The member order matters: gtcPrinter is built over printContext, so printContext must be
// declared first and is destroyed after it.
struct DashboardRecordServices::Owned {
    Owned(AppContext& app, QWidget* screen)
        : printContext(screen),
          gtcPrinter(app.printer, printContext),
          events(app.usage),
          dialogs(screen, partyPorts(screen), askDeletion(screen)) {}

    static PartyRecordDialogs::AskDeletionRequest askDeletion(QWidget* screen) {
        // A deletion request made after the screen has gone passes a null parent on, not a
        // dangling pointer.
        const QPointer<QWidget> guarded(screen);
        return [guarded](BillingParty party) {
            return PartyDeletionRequestDialog::ask(guarded, std::move(party));
        };
    }

    static PartyScreenPorts partyPorts(QWidget* screen) {
        const QPointer<QWidget> guarded(screen);
        // Filled by position: the overlay message, the snack bar, then the maker of new ids. The
        // first two do nothing without a screen; the id needs none.
        return PartyScreenPorts{
            [guarded](const std::string& text) {
                if (guarded) {
                    showOverlayMessage(guarded, QString::fromStdString(text));
                }
            },
            [guarded](const std::string& text) {
                if (guarded) {
                    lumbrisk::showSnackBar(guarded, QString::fromStdString(text));
                }
            },
            [] { return BillingStoreService::newId(); },
        };
    }

    ScreenPrintContext printContext;
    PrinterServiceGtcPrinter gtcPrinter;
    TrackingUsageEvents events;
    PartyRecordDialogs dialogs;
};

DashboardRecordServices::DashboardRecordServices(AppContext& app, QWidget* screen)
    : _owned(std::make_unique<Owned>(app, screen)) {}

// Defined here because deleting the unique_ptr's target needs the complete Owned, which the header
// only declares.
DashboardRecordServices::~DashboardRecordServices() = default;

DashboardRecordPorts DashboardRecordServices::ports() {
    // Each call draws on the same Owned members, so the ports must not be used after this object
    // is destroyed.
    return DashboardRecordPorts{_owned->dialogs, _owned->gtcPrinter, _owned->events};
}

}  // namespace lumbrisk
