#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>

#include "dashboard/controller/dashboard_record_ports.h"

namespace lumbrisk {

struct AppContext;

// The record commits' ports of one Billing Mode screen over the program's
// services: the transfer slip printer over the print service, usage events
// over the conversion tracking, and the party and collection dialogs. Made by
// the screen before its dashboard and destroyed after it.
class DashboardRecordServices {
public:
    DashboardRecordServices(AppContext& app, QWidget* screen);
    ~DashboardRecordServices();
    DashboardRecordServices(const DashboardRecordServices&) = delete;
    DashboardRecordServices& operator=(const DashboardRecordServices&) = delete;

    DashboardRecordPorts ports();

private:
    struct Owned;
    std::unique_ptr<Owned> _owned;
};

}  // namespace lumbrisk
