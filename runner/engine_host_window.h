#pragma once

#include <QRect>
#include <QWidget>
#include <optional>

namespace lumbrisk {

// Where the main window goes: the logical rectangle (10, 10, 1280 x 720),
// scaled by the monitor's DPI / 96 into device pixels with each value cut
// toward zero, then expressed in the toolkit's device-independent pixels.
QRect scaledWindowRect(const QRect& logical, double dpi, double devicePixelRatio);

// The window rectangle (outer size) cut to the screen's available area where
// the screen is smaller, then moved just enough to lie inside it. A window
// that fits keeps its rectangle.
QRect fitWindowRect(const QRect& wanted, const QRect& available);

// The main window: a top-level window whose whole client area is the
// application's content.
class EngineHostWindow : public QWidget {
    Q_OBJECT
public:
    explicit EngineHostWindow(QWidget* parent = nullptr);

    // The area the application fills.
    QWidget* contentArea() const { return _content; }

    // Places the window at `logical` (outer size, frame included) on the
    // screen nearest its origin and shows it in its normal state.
    void openAt(const QRect& logical);

    // Shows the window normally and brings it to the front (a second copy of
    // the program asked for it).
    void bringToFront();

protected:
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // Takes the window manager's frame out of the outer size asked for, once
    // the frame is known.
    void _fitFrame();

    QWidget* _content;
    std::optional<QRect> _outerTarget;
};

}  // namespace lumbrisk
