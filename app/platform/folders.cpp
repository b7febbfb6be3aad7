/*
 * Resolves the per-user folders from environment variables, with Qt's standard paths for the rest.
 * The data and config bases share one helper, which tries a named variable, then an XDG variable,
 * then a path under HOME, and may find nothing. The settings folder passes that empty result on to
 * its caller, while application support falls back to Qt's location instead.
 */
#include "platform/folders.h"

#include <QStandardPaths>
#include <cstdlib>

namespace lumbrisk {
namespace {

std::optional<std::filesystem::path> fromEnvironment(const char* name, const char* xdgName,
                                                     const char* xdgFallback) {
    if (const char* value = std::getenv(name)) {
        if (*value == '\0') {
            return std::nullopt;
        }
        return std::filesystem::path(value);
    }
    // Unlike the first variable, an empty XDG variable counts as unset: with XDG_CONFIG_HOME empty
    // and HOME=/home/ana, the config base is /home/ana/.config.
    if (const char* xdg = std::getenv(xdgName); xdg && *xdg) {
        return std::filesystem::path(xdg);
    }
    const char* home = std::getenv("HOME");
    // Without HOME the fallback would become a path relative to the working directory.
    if (!home || !*home) {
        return std::nullopt;
    }
    return std::filesystem::path(home) / xdgFallback;
}

}  // namespace

std::optional<std::filesystem::path> Folders::localAppData() {
    return fromEnvironment("LOCALAPPDATA", "XDG_DATA_HOME", ".local/share");
}

std::optional<std::filesystem::path> Folders::appData() {
    return fromEnvironment("APPDATA", "XDG_CONFIG_HOME", ".config");
}

std::optional<std::filesystem::path> Folders::settingsFolder() {
    auto base = appData();
    if (!base) {
        return std::nullopt;
    }
    return *base / "Lumbrisk" / "Lumbrisk";
}

std::filesystem::path Folders::documents() {
    const QString path = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return std::filesystem::path(path.toStdString());
}

std::filesystem::path Folders::temporary() {
    return std::filesystem::path(
        QStandardPaths::writableLocation(QStandardPaths::TempLocation).toStdString());
}

std::filesystem::path Folders::applicationSupport() {
    if (auto base = localAppData()) {
        return *base / "Lumbrisk" / "support";
    }
    return std::filesystem::path(
        QStandardPaths::writableLocation(QStandardPaths::AppDataLocation).toStdString());
}

}  // namespace lumbrisk
