// Loads the token price list in DOCUMENTS once, as Token Mode's start does,
// and prints "loaded <products>"; the kill test preloads a library that
// kills it at one file step (tests/support/kill_at_step.c). With
// "without-links" every hard link fails, as on a FAT stick.

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <string>

#include <qcoro/qcorotask.h>

#include "async/detach.h"
#include "platform/settings_store.h"
#include "platform/unreadable_file.h"
#include "tokens/storage/inventory_service.h"

namespace {

using namespace lumbrisk;

QCoro::Task<void> loadOnce(InventoryService& inventory) {
    int code = 0;
    try {
        auto loading = inventory.load();
        const TokenPriceList list = co_await loading;
        std::printf("loaded %zu\n", list.size());
    } catch (const std::exception& e) {
        std::printf("failed %s\n", e.what());
        code = 2;
    }
    std::fflush(stdout);
    QCoreApplication::exit(code);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr,
                     "usage: price_list_kill_child DOCUMENTS SETTINGS_FILE links|without-links\n");
        return 64;
    }
    QCoreApplication app(argc, argv);
    refuseHardLinksForTesting(std::string(argv[3]) == "without-links");
    SettingsStore settings{std::filesystem::path(argv[2])};
    const std::filesystem::path documents(argv[1]);
    InventoryService inventory(settings, documents, documents / "tmp");
    QTimer::singleShot(0, &app, [&inventory] { detach(loadOnce(inventory)); });
    return app.exec();
}
