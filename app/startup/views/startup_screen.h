#pragma once

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "startup/controllers/mode_selection_controller.h"
#include "startup/views/module_card.h"
#include "ui/widgets/busy_layer.h"
#include "ui/widgets/key_hold.h"

class QVBoxLayout;

namespace lumbrisk {

class RemoteNoticeBanner;
struct AppContext;

// The mode selection screen: the mark and build, the remote notice, and the
// Token Mode and Billing Mode cards. A view over ModeSelectionController.
class StartupScreen : public QWidget {
    Q_OBJECT
public:
    explicit StartupScreen(AppContext& app, QWidget* parent = nullptr);
    // With the given ports; the navigation ports left empty are the screen's own.
    StartupScreen(AppContext& app, ModeSelectionPorts ports, QWidget* parent = nullptr);
    ~StartupScreen() override;

    ModeSelectionController* controller() const { return _controller; }
    void _openTokenMode();
    // Releases the key hold this screen started, unless a later screen took
    // it over.
    void _releaseOwnHold();
    QCoro::Task<void> _openBillingMode();
    QCoro::Task<void> _loadRuntimeConfigAndCheckUpdates();

    bool isBusy() const { return _controller->busy(); }

    // The start state check, the configuration and the usage event of `app`.
    static ModeSelectionPorts productionPorts(AppContext& app);

protected:
    void resizeEvent(class QResizeEvent* event) override;
    void showEvent(class QShowEvent* event) override;

private:
    void _sync();
    void _startBillingMode();

    AppContext& _app;
    ModeSelectionController* _controller = nullptr;
    bool _wasBusy = false;
    // The keys typed between the choice of Billing Mode and its screen.
    QPointer<KeyHold> _keyHold;
    bool _focusedOnce = false;
    QWidget* _column = nullptr;
    QVBoxLayout* _columnLayout = nullptr;
    RemoteNoticeBanner* _banner = nullptr;
    ModuleCard* _tokenCard = nullptr;
    ModuleCard* _billingCard = nullptr;
    BusyLayer* _busyLayer = nullptr;
};

}  // namespace lumbrisk
