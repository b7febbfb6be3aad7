/*
 * Gives the runner its C-linkage way in: a null host is refused with false, otherwise the start is
 * launched on it and true comes back without waiting for the end.
 */
#include "startup/entry/app_entry.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QShortcut>
#include <QVBoxLayout>
#include <QWidget>
#include <filesystem>

#include "platform/folders.h"
#include "startup/entry/app_start.h"

extern "C" __attribute__((visibility("default"))) bool lumbrisk_app_main(QWidget* host, int argc,
                                                                         const char* const* argv) {
    (void)argc;
    (void)argv;  // no argument is interpreted
    if (!host) {
        return false;
    }
    lumbrisk::startApplication(host);
    return true;
}
