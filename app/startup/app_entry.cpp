/*
 * Gives the host widget an empty layout without margins and returns true; a null host returns
 * false.
 */
#include "startup/app_entry.h"

#include <QVBoxLayout>
#include <QWidget>

extern "C" __attribute__((visibility("default"))) bool lumbrisk_app_main(
    QWidget* host, int argc, const char* const* argv) {
    (void)argc;
    (void)argv;
    if (!host) {
        return false;
    }
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    return true;
}
