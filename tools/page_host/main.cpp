// The page host: prints one plain-text or design document as pages. It takes
// the named arguments of the page scripts ("-PrinterName", "-InputPath", ...)
// after the document kind, "text" or "design". "-OutputPath" with a .pdf or
// .png file writes the pages there instead of printing them.
//
// Exit code 0 when the pages were handed to the printer; otherwise 1 with the
// reason on standard error (and nothing else there).

#include <QGuiApplication>
#include <QStringList>
#include <cstdio>
#include <exception>

#include "page_render.h"

namespace {

// Qt's own messages go to standard output: standard error carries the one
// reason a run failed.
void toStandardOutput(QtMsgType, const QMessageLogContext&, const QString& message) {
    std::fprintf(stdout, "%s\n", message.toLocal8Bit().constData());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    qInstallMessageHandler(toStandardOutput);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");  // pages need no display
    }
    using namespace lumbrisk::page_host;
    try {
        QGuiApplication app(argc, argv);
        registerFontSubstitutes();
        QStringList arguments = QCoreApplication::arguments().mid(1);
        if (arguments.isEmpty()) {
            throw HostError("Usage: page_host text|design -Name value ...");
        }
        const QString kind = arguments.takeFirst();
        const Arguments named(arguments, {QStringLiteral("FitPrintableArea")});
        if (kind == QLatin1String("text")) {
            printTextDocument(named);
        } else if (kind == QLatin1String("design")) {
            printDesignDocument(named);
        } else {
            throw HostError(("Unknown document kind: " + kind).toStdString());
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
