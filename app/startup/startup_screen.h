#pragma once

#include <qcoro/qcorotask.h>
#include <QColor>
#include <QFrame>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "account/app_runtime_config.h"

class QVBoxLayout;

namespace lumbrisk {

class RemoteNoticeBanner;
struct AppContext;

// One large mode card; without an action it is disabled.
class ModuleCard : public QFrame {
    Q_OBJECT
public:
    ModuleCard(const QString& icon, const QString& title, const QString& description,
               const std::optional<QString>& badge, const QColor& accent,
               std::function<void()> action, QWidget* parent = nullptr);

protected:
    void mouseReleaseEvent(class QMouseEvent* event) override;

private:
    std::function<void()> _action;
};

// The mode selection screen: the mark and build, the remote notice, and the
// Token Mode and Billing Mode cards.
class StartupScreen : public QWidget {
    Q_OBJECT
public:
    explicit StartupScreen(AppContext& app, QWidget* parent = nullptr);
    ~StartupScreen() override;

    void _openTokenMode();
    QCoro::Task<void> _openBillingMode();
    QCoro::Task<void> _loadRuntimeConfigAndCheckUpdates();

    bool isBusy() const { return _busy; }

protected:
    void resizeEvent(class QResizeEvent* event) override;

private:
    // Re-checks the start state, sharing a running check. True when ready;
    // otherwise restarts the road (when this screen still exists).
    QCoro::Task<bool> _recheck();
    void _setBusy(bool busy);

    AppContext& _app;
    std::optional<AppRuntimeConfig> _config;
    bool _busy = false;
    QWidget* _column = nullptr;
    QVBoxLayout* _columnLayout = nullptr;
    RemoteNoticeBanner* _banner = nullptr;
    ModuleCard* _tokenCard = nullptr;
    ModuleCard* _billingCard = nullptr;
    QWidget* _busyLayer = nullptr;
};

}  // namespace lumbrisk
