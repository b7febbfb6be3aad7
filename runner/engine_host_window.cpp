/*
 * Places the main window so that its outer size, frame included, matches what was asked. openAt
 * picks a screen, scales the logical rectangle, fits it to the available area and keeps the result
 * in _outerTarget. The frame's size may become known only after the window is shown, so openAt and
 * both event handlers call _fitFrame, and the first call that sees a frame uses the target up.
 */
#include "runner/engine_host_window.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace lumbrisk {

QRect scaledWindowRect(const QRect& logical, double dpi, double devicePixelRatio) {
    const double scale = dpi / 96.0;
    // Cuts twice, first to device pixels and then to toolkit pixels. At 120 dpi and ratio 1, x =
    // 10 gives 12.5, cut to 12, and a width of 1280 gives 1600.
    auto scaled = [&](int value) {
        const auto device = static_cast<int>(std::trunc(value * scale));
        return static_cast<int>(std::trunc(device / devicePixelRatio));
    };
    return QRect(scaled(logical.x()), scaled(logical.y()), scaled(logical.width()),
                 scaled(logical.height()));
}

QRect fitWindowRect(const QRect& wanted, const QRect& available) {
    if (available.isEmpty()) {
        return wanted;
    }
    const int width = std::min(wanted.width(), available.width());
    const int height = std::min(wanted.height(), available.height());
    // The width was cut first, so the upper bound cannot fall below the lower one, which
    // std::clamp requires.
    const int x = std::clamp(wanted.x(), available.x(), available.x() + available.width() - width);
    const int y =
        std::clamp(wanted.y(), available.y(), available.y() + available.height() - height);
    return QRect(x, y, width, height);
}

EngineHostWindow::EngineHostWindow(QWidget* parent) : QWidget(parent), _content(new QWidget) {
    setWindowTitle(QStringLiteral("Lumbrisk"));
    setObjectName(QStringLiteral("EngineHostWindow"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _content->setObjectName(QStringLiteral("contentArea"));
    layout->addWidget(_content);
}

void EngineHostWindow::openAt(const QRect& logical) {
    QScreen* screen = QGuiApplication::screenAt(logical.topLeft());
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    const double ratio = screen ? screen->devicePixelRatio() : 1.0;
    const double dpi = screen ? screen->logicalDotsPerInch() * ratio : 96.0;
    // On a screen smaller than the window, the whole window (its buttons
    // included) stays reachable.
    const QRect scaled = scaledWindowRect(logical, dpi, ratio);
    const QRect target = screen ? fitWindowRect(scaled, screen->availableGeometry()) : scaled;
    move(target.topLeft());
    resize(target.size());
    // Set after move and resize, whose events could otherwise use the target up too early, and
    // before showing, which may bring the frame.
    _outerTarget = target;
    showNormal();
    // The size asked for is the outer size; take the frame back out once the
    // window manager has added one (at once, or when it frames the window).
    _fitFrame();
    _content->setFocus();
}

void EngineHostWindow::_fitFrame() {
    if (!_outerTarget) {
        return;
    }
    const QSize frameExtra = frameGeometry().size() - geometry().size();
    if (frameExtra.isEmpty()) {
        return;
    }
    const QRect target = *_outerTarget;
    // Cleared first, because resize and move raise events that call _fitFrame again. With a 2 x 30
    // frame, a 1280 x 720 target leaves 1278 x 690 inside.
    _outerTarget.reset();
    resize(target.size() - frameExtra);
    move(target.topLeft());  // a window's position is that of its frame
}

void EngineHostWindow::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    _fitFrame();
}

void EngineHostWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    _fitFrame();
}

void EngineHostWindow::bringToFront() {
    if (isMinimized()) {
        showNormal();
    } else {
        // Unlike showNormal, this leaves a maximized window maximized.
        show();
    }
    raise();
    activateWindow();
}

}  // namespace lumbrisk
