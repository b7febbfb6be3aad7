#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <QCoro/QCoroTask>

#include "account/store_regional_profile.h"
#include "core/json.h"
#include "core/secret_text.h"

namespace lumbrisk {

class AppConversionTrackingService;
class AsyncLock;
class DeviceService;
class SettingsStore;
class WindowsFirebaseRestService;

// The outcome of a login or a registration, with a text ready to show.
struct StoreAuthResult {
    bool ok = false;
    std::optional<std::string> storeId;
    std::optional<std::string> storeName;
    std::optional<std::string> error;

    static StoreAuthResult success(std::string storeId, std::string storeName) {
        return {true, std::move(storeId), std::move(storeName), std::nullopt};
    }
    static StoreAuthResult failure(std::string error) {
        return {false, std::nullopt, std::nullopt, std::move(error)};
    }

    bool operator==(const StoreAuthResult&) const = default;
};

// Links this PC to exactly one store, identified by its owner account: the
// store id is the owner's user id. The store name and regional profile come
// from the owner's cloud account and are copied into the settings store.
// No operation raises to its caller.
class StoreService {
public:
    // Everything passed in must outlive this.
    StoreService(SettingsStore& settings, WindowsFirebaseRestService& rest,
                 AppConversionTrackingService& tracking, DeviceService& device);
    ~StoreService();
    StoreService(const StoreService&) = delete;
    StoreService& operator=(const StoreService&) = delete;

    QCoro::Task<bool> hasStore();
    QCoro::Task<StoreAuthResult> loginStore(std::string email,
                                            std::optional<std::string> expectedStoreId,
                                            SecretText password);
    QCoro::Task<StoreAuthResult> createStore(std::string email, SecretText password,
                                             StoreRegionalProfile profile, std::string storeName);
    static bool isValidStoreName(std::string_view name);
    // Nothing on success, else the text to show.
    QCoro::Task<std::optional<std::string>> sendPasswordReset(std::string email);
    QCoro::Task<> logout();
    QCoro::Task<std::optional<std::string>> getStoreName();

    QCoro::Task<bool> _hasWindowsStore();
    QCoro::Task<StoreAuthResult> _loginWindowsStore(std::string email,
                                                    std::optional<std::string> expectedStoreId,
                                                    SecretText password);
    QCoro::Task<StoreAuthResult> _createWindowsStore(std::string email, SecretText password,
                                                     StoreRegionalProfile profile,
                                                     std::string storeName);
    QCoro::Task<StoreAuthResult> _registerStoreName(std::string storeName,
                                                    StoreRegionalProfile profile);
    QCoro::Task<> _saveStoreLocally(std::string storeId, std::string storeName,
                                    std::optional<Json> cloudProfile);
    QCoro::Task<> _clearLocalStore();
    AsyncLock& _storePreferencesLock() { return *_preferencesLock; }

    static constexpr const char* kStoreIdKey = "storeId";
    static constexpr const char* kStoreNameKey = "storeName";

private:
    void _sendEvent(std::string eventName, std::string source);

    SettingsStore& _settings;
    WindowsFirebaseRestService& _rest;
    AppConversionTrackingService& _tracking;
    DeviceService& _device;
    std::unique_ptr<AsyncLock> _preferencesLock;
};

}  // namespace lumbrisk
