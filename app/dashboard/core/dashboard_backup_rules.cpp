#include "dashboard/core/dashboard_backup_rules.h"

#include "core/text.h"

namespace lumbrisk {

ManualBackupTarget manualBackupTarget(std::string_view chosen,
                                      const std::function<bool(const std::string&)>& exists) {
    if (trim(chosen).empty()) {
        return {};
    }
    std::string path(chosen);
    if (endsWith(toLower(path), ".json")) {
        return {ManualBackupTarget::Kind::write, std::move(path)};
    }
    path += ".json";
    if (exists && exists(path)) {
        return {ManualBackupTarget::Kind::refused, std::move(path)};
    }
    return {ManualBackupTarget::Kind::write, std::move(path)};
}

std::string autoBackupLine(std::string_view when, std::int64_t bills, std::int64_t products) {
    return std::string(when) + " | " + std::to_string(bills) + " bills | " +
           std::to_string(products) + " products";
}

std::string backupPreviewMeta(std::string_view source, std::int64_t version,
                              const std::optional<std::string>& when) {
    std::string meta = std::string(source) + " | v" + std::to_string(version);
    if (when) {
        meta += " | " + *when;
    }
    return meta;
}

std::int64_t slotAfterRestore(std::int64_t selected, std::int64_t slotCount) {
    return selected >= 1 && selected <= slotCount ? selected : 1;
}

}  // namespace lumbrisk
