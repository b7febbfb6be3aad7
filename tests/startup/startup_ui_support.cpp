#include "startup_ui_support.h"

namespace lumbrisk::testing {

void run(QCoro::Task<> task) {
    std::exception_ptr error;
    auto wrapper = [](QCoro::Task<> inner, std::exception_ptr& failure) -> QCoro::Task<bool> {
        try {
            co_await std::move(inner);
        } catch (...) {
            failure = std::current_exception();
        }
        co_return true;
    };
    QCoro::waitFor(wrapper(std::move(task), error));
    if (error) {
        std::rethrow_exception(error);
    }
}

TempStores::TempStores() {
    const std::filesystem::path dir(_dir.path().toStdString());
    _settings = std::make_unique<SettingsStore>(dir / "settings.json");
    _secrets = std::make_unique<SecretStore>(dir / "secrets.json");
    SettingsStore::setInstanceForTesting(_settings.get());
    SecretStore::setInstanceForTesting(_secrets.get());
}

TempStores::~TempStores() {
    SettingsStore::setInstanceForTesting(nullptr);
    SecretStore::setInstanceForTesting(nullptr);
}

}  // namespace lumbrisk::testing
