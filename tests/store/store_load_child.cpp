// Loads the store at DATABASE once and prints the outcome: "loaded <number
// of products>", or "refused <cause> <message>" for a store refused as
// unreadable or not writable. Started as root it first becomes the user
// "nobody", so that file permissions hold as for any other user; it exits
// with 77 when it cannot.

#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <string>

#include <qcoro/qcorotask.h>

#include "async/detach.h"
#include "platform/settings_store.h"
#include "store/persistence/billing_store_service.h"

namespace {

using namespace lumbrisk;

constexpr int kCannotDropPrivileges = 77;

bool becomeNobodyWhenRoot() {
    if (geteuid() != 0) {
        return true;
    }
    const passwd* nobody = getpwnam("nobody");
    return nobody && setgroups(0, nullptr) == 0 && setgid(nobody->pw_gid) == 0 &&
           setuid(nobody->pw_uid) == 0 && geteuid() != 0;
}

QCoro::Task<void> loadOnce(BillingStoreService& store) {
    int code = 0;
    try {
        auto loading = store.load(BillingStoreLoadScope::essential);
        const BillingStoreSnapshot snapshot = co_await loading;
        std::printf("loaded %zu\n", snapshot.products.size());
    } catch (const BillingStoreLoadException& e) {
        std::printf("refused %d %s\n", static_cast<int>(e.cause()), e.message().c_str());
    } catch (const std::exception& e) {
        std::printf("failed %s\n", e.what());
        code = 2;
    }
    std::fflush(stdout);
    QCoreApplication::exit(code);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: store_load_child DATABASE SETTINGS_FILE\n");
        return 64;
    }
    if (!becomeNobodyWhenRoot()) {
        return kCannotDropPrivileges;
    }
    QCoreApplication app(argc, argv);
    SettingsStore settings{std::filesystem::path(argv[2])};
    BillingStoreService store(settings);
    store.selectDatabasePath(argv[1]);
    QTimer::singleShot(0, &app, [&store] { detach(loadOnce(store)); });
    return app.exec();
}
