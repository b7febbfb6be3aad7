/*
 * Shows a remotely configured notice as a coloured strip and, separately, asks the user about a
 * newer build. The strip holds one notice at a time: setNotice works out whether it was already
 * dismissed, then _rebuild empties the row and fills it again from _notice and _dismissed. A
 * dismissal is remembered as a single id in the settings store. The update prompt is a coroutine
 * that shares no state with the strip and suspends while its dialog is up. Both paths check a link
 * with isSafeExternalLink before opening it.
 */
#include "startup/views/remote_notice_banner.h"

#include <QDialog>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "core/text.h"
#include "platform/settings_store.h"
#include "platform/url_opener.h"
#include "startup/views/windows_app_launch_service.h"
#include "ui/widgets/control_text.h"
#include "ui/widgets/dialog_awaiters.h"
#include "ui/widgets/dialog_layer.h"

namespace lumbrisk {

// Colours are 0xAARRGGBB. Each shadow reuses its foreground's RGB with alpha 0x22, about 13%
// opaque. "Warning" and "WARNING" both match after toLower; an empty or unknown severity falls
// through to the blue information palette.
NoticePalette NoticePalette::forSeverity(const std::string& severity) {
    const std::string s = toLower(severity);
    if (s == "warning") {
        return {QColor::fromRgba(0xFFFFF3D8), QColor::fromRgba(0xFF6B3D00),
                QColor::fromRgba(0xFFE2AA45), QColor::fromRgba(0x226B3D00), "\u26A0"};
    }
    if (s == "success") {
        return {QColor::fromRgba(0xFFE4F8EA), QColor::fromRgba(0xFF075A2A),
                QColor::fromRgba(0xFF83C995), QColor::fromRgba(0x22075A2A), "\u2714"};
    }
    if (s == "critical") {
        return {QColor::fromRgba(0xFFFFE3E0), QColor::fromRgba(0xFF8B1F17),
                QColor::fromRgba(0xFFE0887F), QColor::fromRgba(0x228B1F17), "!"};
    }
    return {QColor::fromRgba(0xFFE6F2FF), QColor::fromRgba(0xFF073B73),
            QColor::fromRgba(0xFF85B9E8), QColor::fromRgba(0x22073B73), "\u2139"};
}

RemoteNoticeBanner::RemoteNoticeBanner(SettingsStore& settings, RemoteNoticeConfig notice,
                                       QWidget* parent)
    : QFrame(parent), _settings(settings) {
    setObjectName(QStringLiteral("remoteNoticeBanner"));
    new QHBoxLayout(this);
    _notice.id = std::string();  // force the first setNotice to read the stored id
    // A notice with an empty id equals the cleared id, so the stored id is not read for it and
    // _dismissed stays false.
    setNotice(std::move(notice));
}

// An unchanged id keeps _dismissed, so new wording alone does not bring back a notice the user
// closed. With "a" stored, a dismissible notice "b" shows; once "b" is dismissed it replaces "a"
// in the store, and "a" would show again.
void RemoteNoticeBanner::setNotice(RemoteNoticeConfig notice) {
    const bool newId = notice.id != _notice.id;
    _notice = std::move(notice);
    if (newId) {
        _dismissed = false;
        // A notice that cannot be dismissed ignores the stored id, even when the two match.
        if (_notice.dismissible) {
            _dismissed = _settings.getString(kDismissedKey) == _notice.id;
        }
    }
    _rebuild();
}

void RemoteNoticeBanner::_rebuild() {
    QLayout* row = layout();
    // Deleting a layout item does not delete its widget, so both are deleted here. The stretch
    // item has no widget, and deleting null does nothing.
    while (QLayoutItem* item = row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const bool visible = _notice.canShow() && !_dismissed;
    setVisible(visible);
    if (!visible) {
        return;
    }
    const NoticePalette palette = NoticePalette::forSeverity(_notice.severity);
    // The object name in the selector keeps the background and border off nested widgets.
    // QColor::name() gives #RRGGBB without alpha, which loses nothing here because these three
    // colours are opaque.
    setStyleSheet(
        QStringLiteral("QFrame#remoteNoticeBanner { background: %1; border: 1px solid %2;"
                       " border-radius: 10px; } QLabel, QToolButton, QPushButton { color: %3; }")
            .arg(palette.background.name(), palette.border.name(), palette.foreground.name()));
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(palette.shadow);
    shadow->setBlurRadius(12);
    // QWidget deletes the effect it had before, so repeated rebuilds do not pile up shadows.
    setGraphicsEffect(shadow);
    auto* icon = new QLabel(palette.icon);
    icon->setObjectName(QStringLiteral("noticeIcon"));
    row->addWidget(icon);
    auto* texts = new QWidget;
    auto* column = new QVBoxLayout(texts);
    column->setContentsMargins(0, 0, 0, 0);
    if (!_notice.title.empty()) {
        auto* title = new QLabel(QString::fromStdString(_notice.title));
        title->setObjectName(QStringLiteral("noticeTitle"));
        title->setStyleSheet(QStringLiteral("font-weight: bold;"));
        column->addWidget(title);
    }
    if (!_notice.message.empty()) {
        auto* message = new QLabel(QString::fromStdString(_notice.message));
        message->setObjectName(QStringLiteral("noticeMessage"));
        message->setWordWrap(true);
        message->setStyleSheet(QStringLiteral("font-size: 12px;"));
        column->addWidget(message);
    }
    row->addWidget(texts);
    static_cast<QHBoxLayout*>(row)->addStretch(1);
    // The button needs both a label and an address. The address is not checked until the click, so
    // a button can show for a link that will not open.
    if (_notice.actionLabel && _notice.actionUrl) {
        auto* action = new QPushButton(controlText(QString::fromStdString(*_notice.actionLabel)));
        action->setObjectName(QStringLiteral("noticeAction"));
        connect(action, &QPushButton::clicked, this, [this] { _openAction(); });
        row->addWidget(action);
    }
    if (_notice.dismissible) {
        auto* close = new QToolButton;
        close->setObjectName(QStringLiteral("noticeDismiss"));
        close->setText(QStringLiteral("\u2715"));
        close->setToolTip(QStringLiteral("Dismiss"));
        connect(close, &QToolButton::clicked, this, [this] { _dismiss(); });
        row->addWidget(close);
    }
}

// The id is stored as well as the flag: the flag hides this banner now, and the id lets a later
// banner with the same notice start hidden.
void RemoteNoticeBanner::_dismiss() {
    _settings.setString(kDismissedKey, _notice.id);
    _dismissed = true;
    _rebuild();
}

void RemoteNoticeBanner::_openAction() {
    // Links from the network open only as https.
    if (_notice.actionUrl && isSafeExternalLink(*_notice.actionUrl)) {
        openExternalUrl(QString::fromStdString(*_notice.actionUrl));
    }
}

namespace {

// A required update cannot be waved away: Escape and the close box do
// nothing; only "Download Update" ends it.
class UpdateDialog : public QDialog {
public:
    UpdateDialog(QWidget* parent, bool required) : QDialog(parent), _required(required) {}
    // QDialog sends Escape and the close box through this virtual, and so does the "Later" button.
    // Skipping the base call leaves the dialog open; accept() is not affected.
    void reject() override {
        if (!_required) {
            QDialog::reject();
        }
    }

private:
    bool _required;
};

}  // namespace

// The policy is taken by value so that it lives in the coroutine frame across the await.
// _beginCheck comes first and can end the run before any decision is made.
QCoro::Task<void> checkAndPromptForUpdate(QWidget* context, RemoteUpdateConfig policy) {
    if (!PlayUpdateService::_beginCheck(policy)) {
        co_return;
    }
    const auto prompt = PlayUpdateService::_decide(policy, kAppBuildNumber);
    QPointer<QWidget> guard(context);
    if (!prompt || !guard) {
        co_return;
    }
    auto* dialog = new UpdateDialog(context, !prompt->dismissible);
    dialog->setObjectName(QStringLiteral("updateDialog"));
    // The dialog deletes itself on closing, so nothing after the await may touch it; the code
    // there uses only prompt, which the coroutine frame owns.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(dialog);
    auto* title = new QLabel(QString::fromStdString(prompt->title));
    title->setObjectName(QStringLiteral("dialogTitle"));
    auto* text = new QLabel(QString::fromStdString(prompt->message));
    text->setObjectName(QStringLiteral("dialogText"));
    text->setWordWrap(true);
    layout->addWidget(title);
    layout->addWidget(text);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    if (prompt->offersLater) {
        auto* later = new QPushButton(QStringLiteral("Later"));
        later->setObjectName(QStringLiteral("laterButton"));
        QObject::connect(later, &QPushButton::clicked, dialog, &QDialog::reject);
        buttons->addWidget(later);
    }
    auto* download = new QPushButton(QStringLiteral("Download Update"));
    download->setObjectName(QStringLiteral("downloadButton"));
    QObject::connect(download, &QPushButton::clicked, dialog, &QDialog::accept);
    buttons->addWidget(download);
    layout->addLayout(buttons);
    showInWindow(dialog);
    auto finished = dialogFinished(dialog);
    const std::optional<int> result = co_await finished;
    // An empty result never equals Accepted, so a dialog that ends without an answer opens
    // nothing, just like "Later".
    if (result == QDialog::Accepted && isSafeExternalLink(prompt->downloadUrl)) {
        openExternalUrl(QString::fromStdString(prompt->downloadUrl));
    }
}

}  // namespace lumbrisk
