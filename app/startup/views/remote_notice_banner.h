#pragma once

#include <qcoro/qcorotask.h>
#include <QColor>
#include <QFrame>
#include <QString>

#include "account/app_runtime_config.h"

namespace lumbrisk {

class SettingsStore;

// The colours and icon of a notice's severity (compared in lower case).
struct NoticePalette {
    QColor background;
    QColor foreground;
    QColor border;
    QColor shadow;
    QString icon;

    static NoticePalette forSeverity(const std::string& severity);
};

// The remote notice on the mode selection screen; hidden when the notice
// cannot show or the user dismissed this notice's id.
class RemoteNoticeBanner : public QFrame {
    Q_OBJECT
public:
    // The dismissed notice is kept in `settings`, which must outlive this.
    RemoteNoticeBanner(SettingsStore& settings, RemoteNoticeConfig notice,
                       QWidget* parent = nullptr);
    void setNotice(RemoteNoticeConfig notice);

    static constexpr const char* kDismissedKey = "dismissedRemoteNoticeId";

private:
    void _rebuild();
    void _dismiss();
    void _openAction();

    SettingsStore& _settings;
    RemoteNoticeConfig _notice;
    bool _dismissed = false;
};

// The update prompt of the mode selection screen: at most once per process,
// and only for an enabled policy that offers a newer build with a download
// address. The address opens only when it is a safe https link.
QCoro::Task<void> checkAndPromptForUpdate(QWidget* context, RemoteUpdateConfig policy);

}  // namespace lumbrisk
