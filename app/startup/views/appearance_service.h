#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>

namespace lumbrisk {

class SettingsStore;

// The light/dark appearance of the whole application, kept in the settings
// store under "miraboPcLightMode" (missing means dark).
class AppearanceService : public QObject {
    Q_OBJECT
public:
    // The value lives in `settings`, which must outlive this.
    explicit AppearanceService(SettingsStore& settings, QObject* parent = nullptr);

    bool lightMode() const { return _lightMode; }
    // Reads the stored value; tells nobody.
    QCoro::Task<void> load();
    // A different value: set it, tell the listeners, then store it. An equal
    // value does nothing.
    QCoro::Task<void> setLightMode(bool value);
    QCoro::Task<void> toggle() { return setLightMode(!_lightMode); }

    static constexpr const char* kLightModeKey = "miraboPcLightMode";

signals:
    void changed();

private:
    SettingsStore& _settings;
    bool _lightMode = false;
};

}  // namespace lumbrisk
