#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "dashboard/controller/dashboard_slot_prints.h"

class QLabel;

namespace lumbrisk {

class AppearanceService;
class BillingDashboardController;
class PrinterService;
class TokenStoreService;

// The estimate's tip dialog as another screen provides it.
using WaiterTipDialog =
    std::function<QCoro::Task<std::optional<double>>(QWidget* screen, WaiterTipRequest request)>;

// The slot prints' dialogs over the Billing Mode screen. Without the tip
// dialog (or once the screen is gone) the tip counts as cancelled.
class DashboardSlotPrintWidgetUi final : public SlotPrintUiPort {
public:
    DashboardSlotPrintWidgetUi(QWidget* screen, WaiterTipDialog askWaiterTip)
        : _screen(screen), _askWaiterTip(std::move(askWaiterTip)) {}

    QCoro::Task<std::optional<double>> askWaiterTip(WaiterTipRequest request) override;

private:
    QPointer<QWidget> _screen;
    WaiterTipDialog _askWaiterTip;
};

// The blocking "Printing" overlay: over the whole Billing Mode screen while
// a print runs, dimming it, with a spinner, the title and the print's
// message in a card. It takes every pointer event so nothing behind it can
// be pressed; keys still reach the page.
class PrintProgressOverlay final : public QWidget {
    Q_OBJECT
public:
    PrintProgressOverlay(const DashboardSlotPrints& prints, BillingDashboardController& controller,
                         AppearanceService& appearance, QWidget* screen);

    void refresh();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _applyAppearance();

    const DashboardSlotPrints& _prints;
    AppearanceService& _appearance;
    QLabel* _message = nullptr;
};

// What Billing Mode's screen keeps for the slot prints: the program's print
// service and token store behind them, their dialogs, the slot prints
// themselves (the dashboard's child) and the overlay (the screen's child).
class DashboardSlotPrintHost {
public:
    DashboardSlotPrintHost(BillingDashboardController& controller, PrinterService& printer,
                           TokenStoreService& tokenStore, AppearanceService& appearance,
                           QWidget* screen, WaiterTipDialog askWaiterTip);

    DashboardSlotPrints& prints() { return *_prints; }
    PrintProgressOverlay* overlay() const { return _overlay; }

private:
    PrinterSlotPrintServices _services;
    DashboardSlotPrintWidgetUi _ui;
    DashboardSlotPrints* _prints = nullptr;
    QPointer<PrintProgressOverlay> _overlay;
};

}  // namespace lumbrisk
