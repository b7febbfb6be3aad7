/*
 * Finds out whether the running program is the installed copy, and can start that copy instead.
 * inspect collects the real paths and inspectWindowsPaths compares them, so the comparison can be
 * run with any paths; the launch and the label both build on that result.
 */
#include "startup/views/windows_app_launch_service.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace lumbrisk {

WindowsAppLaunchContext WindowsAppLaunchService::inspect() {
    const QString currentExe =
        QDir::cleanPath(QFileInfo(QCoreApplication::applicationFilePath()).canonicalFilePath());
    const QString local = QString::fromLocal8Bit(qgetenv("LOCALAPPDATA")).trimmed();
    // Without the folder there is nothing to compare, so installedExe stays unset and the label
    // becomes "Portable copy".
    if (local.isEmpty()) {
        WindowsAppLaunchContext context;
        context.currentExe = currentExe;
        return context;
    }
    return inspectWindowsPaths(local, currentExe);
}

WindowsAppLaunchContext WindowsAppLaunchService::inspectWindowsPaths(const QString& localAppData,
                                                                     const QString& currentExe) {
    const QString folder = localAppData + "/Programs/Mirabo Billing/app";
    const QString a = QDir::cleanPath(folder + "/" + kInstalledProgram);
    const QString b = QDir::cleanPath(folder + "/" + kOlderInstalledProgram);
    // The older name is also the fallback when neither file exists, so installedExe can hold a
    // path while installedExists is false.
    const QString installed = QFileInfo(a).isFile() ? a : b;
    WindowsAppLaunchContext context;
    context.currentExe = QDir::cleanPath(currentExe);
    context.installedExe = installed;
    context.installedExists = QFileInfo(installed).isFile();
    // Windows paths ignore case, so both sides are lowered after cleaning.
    context.isInstalledCopy =
        context.installedExists && context.currentExe.toLower() == installed.toLower();
    return context;
}

bool WindowsAppLaunchService::launchInstalledCopy() {
    const WindowsAppLaunchContext context = inspect();
    if (!context.installedExists || !context.installedExe || context.installedExe->isEmpty()) {
        return false;
    }
    // The runner publishes its guard on the application object.
    if (auto* guard = qvariant_cast<QObject*>(qApp->property("lumbriskSingleInstanceGuard"))) {
        // A direct call runs release before the next statement, so the guard is free when the new
        // process starts.
        QMetaObject::invokeMethod(guard, "release", Qt::DirectConnection);
    }
    return QProcess::startDetached(*context.installedExe, {},
                                   QFileInfo(*context.installedExe).absolutePath());
}

QString WindowsAppLaunchService::launchKindLabel(const WindowsAppLaunchContext& context) {
    if (context.isInstalledCopy) {
        return QStringLiteral("Installed app");
    }
    if (context.installedExists) {
        return QStringLiteral("External copy");
    }
    return QStringLiteral("Portable copy");
}

}  // namespace lumbrisk
