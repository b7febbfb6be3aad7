#pragma once

#include <QByteArray>
#include <filesystem>

#include <qglobal.h>

namespace lumbrisk::testing {

// Points HOME and XDG_CONFIG_HOME at `home` while it lives, so what the
// program keeps in the user's documents folder (automatic backups) lands in
// the test's own folder, never in the real one.
class ScopedHome {
public:
    explicit ScopedHome(const std::filesystem::path& home)
        : _home(qgetenv("HOME")),
          _config(qgetenv("XDG_CONFIG_HOME")),
          _hadConfig(qEnvironmentVariableIsSet("XDG_CONFIG_HOME")) {
        std::filesystem::create_directories(home / ".config");
        qputenv("HOME", QByteArray::fromStdString(home.string()));
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString((home / ".config").string()));
    }
    ~ScopedHome() {
        qputenv("HOME", _home);
        if (_hadConfig) {
            qputenv("XDG_CONFIG_HOME", _config);
        } else {
            qunsetenv("XDG_CONFIG_HOME");
        }
    }
    ScopedHome(const ScopedHome&) = delete;
    ScopedHome& operator=(const ScopedHome&) = delete;

private:
    QByteArray _home;
    QByteArray _config;
    bool _hadConfig;
};

}  // namespace lumbrisk::testing
