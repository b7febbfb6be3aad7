#pragma once

#include <QTemporaryDir>
#include <filesystem>
#include <memory>

#include "platform/settings_store.h"

namespace lumbrisk {

// A settings store on a file in a private temporary folder.
class TempSettings {
public:
    TempSettings()
        : _store(std::make_unique<SettingsStore>(std::filesystem::path(_dir.path().toStdString()) /
                                                 "settings.json")) {}
    SettingsStore& store() { return *_store; }
    std::filesystem::path folder() const { return _dir.path().toStdString(); }

private:
    QTemporaryDir _dir;
    std::unique_ptr<SettingsStore> _store;
};

}  // namespace lumbrisk
