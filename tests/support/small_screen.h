#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>
#include <initializer_list>

#include "ui/widgets/screen_fit.h"

namespace lumbrisk::testing {

// The available area of a small counter screen (1024 x 600).
inline QRect smallScreenArea() {
    return QRect(0, 0, 1024, 600);
}

// Fits the top-level `window` into the small screen as the program does when
// it shows it and when its frame is known, then checks that it lies inside and that each of
// `buttons` is shown whole inside it.
inline ::testing::AssertionResult fitsSmallScreen(QWidget* window,
                                                  std::initializer_list<QWidget*> buttons) {
    fitWindowInto(window, smallScreenArea());
    window->show();
    QApplication::processEvents();
    // Once more with the frame the platform has added.
    fitWindowInto(window, smallScreenArea());
    QApplication::processEvents();
    if (!smallScreenArea().contains(window->frameGeometry())) {
        return ::testing::AssertionFailure()
               << "window " << window->frameGeometry().width() << " x "
               << window->frameGeometry().height() << " does not fit 1024 x 600";
    }
    for (QWidget* button : buttons) {
        if (!button) {
            return ::testing::AssertionFailure() << "a button is missing";
        }
        const QRect at(button->mapTo(window, QPoint(0, 0)), button->size());
        if (!button->isVisible() || !window->rect().contains(at)) {
            return ::testing::AssertionFailure()
                   << "\"" << button->property("text").toString().toStdString()
                   << "\" is out of view";
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace lumbrisk::testing
