// The Lumbrisk program: one copy per user, one main window, and the
// application logic loaded from data/app.so beside the program.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QLibrary>
#include <QMessageBox>
#include <QSocketNotifier>
#include <QVariant>
#include <cstdio>
#include <string>
#include <vector>

#include "core/text.h"
#include "platform/single_instance.h"
#include "runner/engine_host_window.h"
#include "startup/entry/app_entry.h"

namespace {

int gTerminatePipe[2] = {-1, -1};

// A request to end the session (SIGTERM, SIGINT) closes the windows the way
// their close boxes do, so the program ends normally with code 0.
void closeOnTerminateRequest(QApplication& application) {
    if (::pipe2(gTerminatePipe, O_CLOEXEC) != 0) {
        return;
    }
    struct sigaction action {};
    action.sa_handler = [](int) {
        const char byte = 1;
        [[maybe_unused]] const auto written = ::write(gTerminatePipe[1], &byte, 1);
    };
    ::sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
    auto* notifier = new QSocketNotifier(gTerminatePipe[0], QSocketNotifier::Read, &application);
    QObject::connect(notifier, &QSocketNotifier::activated, &application, [] {
        char byte = 0;
        [[maybe_unused]] const auto read = ::read(gTerminatePipe[0], &byte, 1);
        QApplication::closeAllWindows();
        QApplication::quit();
    });
}

// The arguments after the program name as UTF-8; one that is not valid text
// arrives empty in its place.
std::vector<std::string> collectArguments(int argc, char** argv) {
    std::vector<std::string> out;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i] ? argv[i] : "";
        out.push_back(lumbrisk::isValidUtf8(arg) ? arg : std::string());
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments = collectArguments(argc, argv);
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Lumbrisk"));
    QApplication::setOrganizationName(QStringLiteral("Lumbrisk"));
    closeOnTerminateRequest(application);

    lumbrisk::SingleInstanceGuard guard(QStringLiteral("LumbriskSingleInstance"));
    switch (guard.acquire()) {
        case lumbrisk::SingleInstanceGuard::Outcome::Failed:
            // Nothing the program could do on its own: say why rather than
            // end without a word.
            std::fprintf(stderr, "%s\n", qPrintable(guard.failureReason()));
            QMessageBox::critical(nullptr, QStringLiteral("Lumbrisk"), guard.failureReason());
            return 1;
        case lumbrisk::SingleInstanceGuard::Outcome::AlreadyRunning:
            // Found or not (the first copy may still be starting), this copy ends.
            guard.activateRunningInstance();
            return 0;
        case lumbrisk::SingleInstanceGuard::Outcome::Acquired:
            break;
    }

    // The application gives the guard up before it starts the installed copy.
    application.setProperty("lumbriskSingleInstanceGuard", QVariant::fromValue<QObject*>(&guard));

    // Resolved against the program's own folder, never the working directory.
    QLibrary appLibrary(QDir(QCoreApplication::applicationDirPath()).filePath("data/app.so"));
    if (!appLibrary.load()) {
        return 1;
    }
    auto entry = reinterpret_cast<LumbriskAppMain>(appLibrary.resolve("lumbrisk_app_main"));
    if (!entry) {
        return 1;
    }

    lumbrisk::EngineHostWindow window;
    QObject::connect(&guard, &lumbrisk::SingleInstanceGuard::activationRequested, &window,
                     &lumbrisk::EngineHostWindow::bringToFront);
    std::vector<const char*> rawArguments;
    for (const auto& arg : arguments) {
        rawArguments.push_back(arg.c_str());
    }
    if (!entry(window.contentArea(), static_cast<int>(rawArguments.size()), rawArguments.data())) {
        return 1;
    }
    window.openAt(QRect(10, 10, 1280, 720));
    const int code = application.exec();
    return code == 0 ? 0 : 1;
}
