#pragma once

#include <qcoro/qcorotask.h>
#include <QObject>

namespace lumbrisk {

// The light/dark appearance of the whole application, kept in the settings
// store under "miraboPcLightMode" (missing means dark).
class AppearanceService : public QObject {
    Q_OBJECT
public:
    static AppearanceService& instance();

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
    AppearanceService() = default;
    bool _lightMode = false;
};

}  // namespace lumbrisk
