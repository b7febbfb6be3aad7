/*
 * Takes the program from a bare host widget to its root screen. startApplication launches
 * runStartup, which selects the database path, merges older settings, loads the appearance and
 * then places LumbriskApp in the host. The order matters, because the settings step asks the store
 * service for the path selected just before it. A standard exception from either of the first two
 * steps puts the fixed error screen there instead.
 */
#include "startup/app_start.h"

#include <QApplication>
#include <QKeySequence>
#include <QLabel>
#include <QPointer>
#include <QShortcut>
#include <QVBoxLayout>
#include <filesystem>
#include <stdexcept>

#include "core/text.h"
#include "platform/folders.h"
#include "startup/appearance_service.h"
#include "startup/startup_flow.h"
#include "startup/windows_billing_location.h"
#include "store/billing_store_service.h"
#include "ui/navigator.h"
#include "ui/theme.h"

namespace lumbrisk {
namespace {

void setOnlyChild(QWidget* host, QWidget* child) {
    QLayout* layout = host->layout();
    if (!layout) {
        layout = new QVBoxLayout(host);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    // takeAt hands over the item but does not delete its widget, so both are deleted here. An item
    // without a widget gives null, which delete accepts.
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    layout->addWidget(child);
    child->show();
}

QWidget* fixedErrorScreen() {
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("storageCheckScreen"));
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 24, 24, 24);
    auto* text = new QLabel(QString::fromUtf8(kStorageCheckText));
    text->setObjectName(QStringLiteral("storageCheckText"));
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignCenter);
    text->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(text, 0, Qt::AlignCenter);
    return page;
}

}  // namespace

void initializeDesktopDatabaseFactory() {
    const auto local = Folders::localAppData();
    const auto roaming = Folders::appData();
    if (!local || !roaming) {
        throw std::logic_error("Windows storage directories unavailable.");
    }
    const WindowsBillingLocation location = selectWindowsBillingLocation(*local, *roaming);
    BillingStoreService::selectDatabasePath(location.databasePath);
    std::filesystem::create_directories(location.databasePath.parent_path());
}

void migrateWindowsSettingsIfNeeded() {
    const auto roaming = Folders::appData();
    // Unlike the database step, a missing roaming folder is no error here; the merge is skipped.
    if (!roaming || trim(roaming->string()).empty()) {
        return;
    }
    // With an error code, exists returns false on failure instead of throwing.
    std::error_code ec;
    const bool hasSqliteStore =
        std::filesystem::exists(BillingStoreService::_databaseFilePath(), ec);
    migrateWindowsPreferences(hasSqliteStore, *roaming);
}

LumbriskApp::LumbriskApp(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("lumbriskApp"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* navigator = new Navigator;
    layout->addWidget(navigator);
    navigator->setRootBackHandler([navigator] {
        if (auto* guard = qobject_cast<RootExitGuard*>(navigator->top())) {
            guard->requestExit();
        }
    });
    auto* back = new QShortcut(QKeySequence::Back, this);
    connect(back, &QShortcut::activated, navigator, &Navigator::back);
    navigator->push(new AppHome);
    auto apply = [] {
        // The cast gives null when the running application is not a QApplication, and the theme is
        // then left alone.
        if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
            applyTheme(*app, AppearanceService::instance().lightMode());
        }
    };
    // Loading the appearance emits no signal, so the first theme is applied by hand; the
    // connection covers later changes and ends with this widget.
    apply();
    connect(&AppearanceService::instance(), &AppearanceService::changed, this, apply);
}

QCoro::Task<void> runStartup(QWidget* host) {
    // The host may be destroyed while the coroutine is suspended; the QPointer then turns null and
    // no screen is placed.
    QPointer<QWidget> guard(host);
    try {
        initializeDesktopDatabaseFactory();
        migrateWindowsSettingsIfNeeded();
    } catch (const std::exception&) {
        // The refusal's own message is not shown: only the fixed text.
        if (guard) {
            setOnlyChild(guard, fixedErrorScreen());
        }
        co_return;
    }
    co_await AppearanceService::instance().load();
    if (guard) {
        setOnlyChild(guard, new LumbriskApp);
    }
}

void startApplication(QWidget* host) {
    // The host is passed as a parameter, not captured: a coroutine copies its parameters into its
    // frame, while captures would die with the temporary lambda at the first suspension.
    [](QWidget* h) -> QCoro::Task<void> {
        try {
            co_await runStartup(h);
        } catch (...) {
        }
    }(host);
}

}  // namespace lumbrisk
