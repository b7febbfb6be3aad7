#pragma once

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <memory>

#include "billing/views/smooth_wheel_scroller.h"
#include "support/shown_layers.h"

namespace lumbrisk::billing_views_test {

// Lays a widget out at a size and lets it settle.
inline void showAt(QWidget* widget, int width, int height) {
    widget->resize(width, height);
    widget->show();
    QApplication::processEvents();
}

// Steps a wheel glide frame by frame until it rests.
inline void glideToRest(SmoothWheelScroller* scroller) {
    for (int frame = 0; frame < 100 && scroller->stepFrame(); ++frame) {
    }
}

// With LUMBRISK_BILLING_SHOTS set to a folder, writes `widget` there as
// <name>.png, so the parts can be looked at before a page places them.
inline void grabIfAsked(QWidget* widget, const QString& name) {
    const QString folder = qEnvironmentVariable("LUMBRISK_BILLING_SHOTS");
    if (folder.isEmpty()) {
        return;
    }
    QDir().mkpath(folder);
    widget->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// The texts of the visible labels named `name` under `root`, in creation order.
inline QStringList visibleTexts(const QWidget* root, const QString& name) {
    QStringList out;
    for (const QLabel* label : root->findChildren<QLabel*>(name)) {
        if (label->isVisibleTo(root)) {
            out << label->text();
        }
    }
    return out;
}

// Runs `script` on the first visible top-level widget named `name` once it
// shows (a dialog a task opens).
template <typename Dialog>
void whenDialogShown(const QString& name, std::function<void(Dialog*)> script) {
    // The pending look holds the poll; once the dialog is found nothing
    // does, and it goes.
    auto poll = std::make_shared<std::function<void()>>();
    const std::weak_ptr<std::function<void()>> weak = poll;
    *poll = [name, script, weak] {
        for (QWidget* w : lumbrisk::testing::shownLayers()) {
            if (w->objectName() == name && w->isVisible()) {
                script(static_cast<Dialog*>(w));
                return;
            }
        }
        if (const auto again = weak.lock()) {
            QTimer::singleShot(5, [again] { (*again)(); });
        }
    };
    QTimer::singleShot(0, [poll] { (*poll)(); });
}

}  // namespace lumbrisk::billing_views_test
