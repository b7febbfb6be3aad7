#pragma once

#include <QApplication>
#include <QFileDialog>
#include <QTimer>
#include <QWidget>
#include <functional>

#include "support/shown_layers.h"

namespace lumbrisk::testing {

// Runs `answer` on the file dialog once it is up: a static file dialog runs
// its own event loop until it is answered, so the answer is polled for.
inline void whenFileDialogShown(std::function<void(QFileDialog*)> answer) {
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, answer] {
        for (QWidget* top : lumbrisk::testing::shownLayers()) {
            if (auto* dialog = qobject_cast<QFileDialog*>(top); dialog && dialog->isVisible()) {
                poll->stop();
                poll->deleteLater();
                answer(dialog);
                return;
            }
        }
    });
    poll->start(0);
}

}  // namespace lumbrisk::testing
