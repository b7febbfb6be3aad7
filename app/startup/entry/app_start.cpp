#include "startup/entry/app_start.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <filesystem>
#include <stdexcept>

#include "async/detach.h"
#include "core/text.h"
#include "platform/atomic_file.h"
#include "platform/folders.h"
#include "startup/entry/app_services.h"
#include "startup/views/appearance_service.h"
#include "startup/views/startup_flow.h"
#include "startup/views/windows_billing_location.h"
#include "store/persistence/billing_store_service.h"
#include "ui/widgets/back_key.h"
#include "ui/widgets/focus_kit.h"
#include "ui/widgets/key_kit.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/screen_fit.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {
namespace {

void setOnlyChild(QWidget* host, QWidget* child) {
    QLayout* layout = host->layout();
    if (!layout) {
        layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    layout->addWidget(child);
    child->show();
}

// The fixed text, and under it the file at fault when the refusal names
// one, so support knows where to look.
QWidget* fixedErrorScreen(const std::filesystem::path& file) {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("storageCheckScreen"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addStretch();
    const auto addText = [layout](const QString& content, const QString& name) {
        auto* text = new QLabel(content);
        text->setObjectName(name);
        text->setTextFormat(Qt::PlainText);
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignCenter);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(text);
    };
    addText(QString::fromUtf8(kStorageCheckText), QStringLiteral("storageCheckText"));
    if (!file.empty()) {
        addText(QString::fromUtf8(kStorageCheckFileLabel) + QString::fromStdString(file.string()),
                QStringLiteral("storageCheckFile"));
    }
    layout->addStretch();
    return page;
}

}  // namespace

std::filesystem::path initializeDesktopDatabaseFactory() {
    const auto local = Folders::localAppData();
    const auto roaming = Folders::appData();
    if (!local || !roaming) {
        throw std::logic_error("Windows storage directories unavailable.");
    }
    const WindowsBillingLocation location = selectWindowsBillingLocation(*local, *roaming);
    // The business data is the user's own.
    createPrivateDirectories(location.databasePath.parent_path());
    // A kill while the settings-held store's copy was written beside the
    // database left its temporary file there; nothing of ours writes in that
    // folder yet. Only that name goes: the folder is the user's too.
    removeStaleTemporaryFiles(location.databasePath.parent_path(),
                              BillingStoreService::_isLegacyCopyFileName);
    return location.databasePath;
}

void migrateWindowsSettingsIfNeeded(const std::filesystem::path& databasePath) {
    const auto roaming = Folders::appData();
    if (!roaming || trim(roaming->string()).empty()) {
        return;
    }
    std::error_code ec;
    const bool hasSqliteStore = std::filesystem::exists(databasePath, ec);
    migrateWindowsPreferences(hasSqliteStore, *roaming);
}

LumbriskApp::LumbriskApp(AppContext& app, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("lumbriskApp"));
    // Before any screen is built, so every field and dialog is covered.
    if (auto* qtApp = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        installFormWheelGuard(*qtApp);
        installDialogScreenFit(*qtApp);
    }
    installDialogFirstFieldFocus();
    installScrollAreaTabPassThrough();
    installEnterClicksFocusedButton();
    installMenuFirstItemActive();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* navigator = new Navigator;
    layout->addWidget(navigator);
    navigator->setRootBackHandler([navigator] {
        if (auto* guard = qobject_cast<RootExitGuard*>(navigator->top())) {
            guard->requestExit();
        }
    });
    bindPlatformBackKey(this, navigator);
    navigator->push(new AppHome(app));
    auto apply = [&appearance = app.appearance] {
        if (auto* qtApp = qobject_cast<QApplication*>(QCoreApplication::instance())) {
            applyTheme(*qtApp, appearance.lightMode());
        }
    };
    apply();
    connect(&app.appearance, &AppearanceService::changed, this, apply);
}

namespace {

// Ties the services to the host. Made after the root screen, so the host
// destroys the screens first and then the services they use.
class ServicesHolder : public QObject {
public:
    ServicesHolder(std::unique_ptr<AppServices> services, QObject* parent)
        : QObject(parent), _services(std::move(services)) {}

private:
    std::unique_ptr<AppServices> _services;
};

}  // namespace

QCoro::Task<AppServices*> runStartup(QWidget* host) {
    QPointer<QWidget> guard(host);
    std::unique_ptr<AppServices> services;
    try {
        const std::filesystem::path databasePath = initializeDesktopDatabaseFactory();
        migrateWindowsSettingsIfNeeded(databasePath);
        const auto settingsFolder = Folders::settingsFolder();
        if (!settingsFolder) {
            throw std::logic_error("The settings folder is not available.");
        }
        services = std::make_unique<AppServices>(*settingsFolder);
        services->context().store.selectDatabasePath(databasePath);
    } catch (const std::exception& error) {
        // The refusal's own message is not shown: only the fixed text, and
        // the file at fault when one is.
        const auto* refusal = dynamic_cast<const StartupRefusal*>(&error);
        if (guard) {
            setOnlyChild(guard,
                         fixedErrorScreen(refusal ? refusal->file() : std::filesystem::path()));
        }
        co_return nullptr;
    }
    AppContext& app = services->context();
    co_await app.appearance.load();
    if (!guard) {
        co_return nullptr;
    }
    AppServices* made = services.get();
    setOnlyChild(guard, new LumbriskApp(app));
    new ServicesHolder(std::move(services), guard);
    co_return made;
}

void startApplication(QWidget* host) {
    // The start shows its own error screen; nothing else may escape.
    detach(runStartup(host), [](std::exception_ptr) {});
}

}  // namespace lumbrisk
