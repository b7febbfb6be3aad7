#pragma once

#include <cstddef>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <QPointer>

#include "core/log.h"
#include "dashboard/controller/billing_dashboard_controller.h"
#include "dashboard/controller/billing_dashboard_records.h"
#include "dashboard/core/admin_pin_rules.h"
#include "store/records/record_list.h"

// Small pieces shared by the dashboard controller's and the record commits'
// files; not for other callers.
namespace lumbrisk::dashboard_records {

inline constexpr const char* kHistoryLoadingText = "Billing history is loading. Please retry.";
inline constexpr const char* kHistoryLoadingWaitText = "Loading billing history...";
inline constexpr const char* kHistoryNotLoadedText =
    "Billing history could not be loaded. Please try again.";
inline constexpr const char* kOwnerVerificationFailedText =
    "Owner verification could not complete. Please try again.";
inline constexpr const char* kPaymentNotSavedText =
    "Unable to save payment. Your entry is kept; please retry.";

// Settings keys the controller reads and the admin control writes.
inline constexpr const char* kAdminEnabledKey = AdminPinRules::kAdminEnabledKey;
inline constexpr const char* kAdminPinKey = AdminPinRules::kAdminPinKey;
inline constexpr const char* kStaffPermissionsKey = "billingStaffPermissions";

inline std::string errorText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

inline void logFailure(std::string_view what, const std::exception_ptr& error) {
    logLine("Billing dashboard: " + std::string(what) + ": " + errorText(error));
}

// The list without the records `removes` picks; the others keep their
// records and their order.
template <typename R, typename Removes>
RecordList<R> without(const RecordList<R>& list, Removes removes) {
    std::vector<std::size_t> positions;
    std::size_t index = 0;
    for (const auto& record : list) {
        if (record && removes(*record)) {
            positions.push_back(index);
        }
        ++index;
    }
    RecordList<R> out = list;
    for (auto at = positions.rbegin(); at != positions.rend(); ++at) {
        out.erase(out.begin() + static_cast<std::ptrdiff_t>(*at));
    }
    return out;
}

// The record first, then the list (newest first).
template <typename R>
RecordList<R> inFront(const RecordList<R>& list,
                      std::type_identity_t<std::shared_ptr<const R>> record) {
    RecordList<R> out = list;
    out.insert(out.begin(), std::move(record));
    return out;
}

// The records first, in their order, then the list.
template <typename R>
RecordList<R> inFrontAll(const RecordList<R>& list, std::type_identity_t<std::vector<R>> records) {
    std::vector<std::shared_ptr<const R>> shared;
    shared.reserve(records.size());
    for (R& record : records) {
        shared.push_back(std::make_shared<const R>(std::move(record)));
    }
    RecordList<R> out = list;
    out.insert(out.begin(), shared.begin(), shared.end());
    return out;
}

// The record first, then the list without the records it replaces.
template <typename R, typename Replaces>
RecordList<R> inFrontWithout(const RecordList<R>& list,
                             std::type_identity_t<std::shared_ptr<const R>> record,
                             Replaces replaces) {
    return inFront(without(list, replaces), std::move(record));
}

}  // namespace lumbrisk::dashboard_records

namespace lumbrisk {

// Sets a saving flag (of the records or of the dashboard) for the length of
// an operation and clears it on every way out. While the records object
// lives, so does the dashboard that owns it.
class BillingDashboardRecords::SavingFlag {
public:
    SavingFlag(BillingDashboardRecords* owner, bool* flag) : _owner(owner), _flag(flag) {
        *flag = true;
        owner->_dashboard._rebuild();
    }
    ~SavingFlag() {
        if (_owner) {
            *_flag = false;
            _owner->_dashboard._rebuild();
        }
    }
    SavingFlag(const SavingFlag&) = delete;
    SavingFlag& operator=(const SavingFlag&) = delete;

private:
    QPointer<BillingDashboardRecords> _owner;
    bool* _flag;
};

}  // namespace lumbrisk
