// The slot navigators' input, offscreen: a drag along the slot path turns
// into steps of 42 pixels, and a vertical wheel notch moves a horizontal
// strip only when it has room to scroll.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <QtTest/QTest>

#include "billing/billing_views_support.h"
#include "billing/views/drag_scroller.h"
#include "billing/views/slot_boards.h"
#include "billing/views/smooth_wheel_scroller.h"

namespace lumbrisk {
namespace {

struct DragFixture {
    QWidget host;
    QWidget* tile = new QWidget(&host);
    std::vector<std::int64_t> steps;
    SlotPathDragScope* scope = new SlotPathDragScope(
        Qt::Vertical, [this](std::int64_t step) { steps.push_back(step); }, &host);

    DragFixture() {
        host.resize(80, 400);
        tile->setGeometry(0, 200, 80, 46);
        scope->watch(tile);
        host.show();
    }
    void send(QEvent::Type type, double dy, Qt::MouseButton button, Qt::MouseButtons buttons) {
        const QPointF local(40, 20 + dy);
        QMouseEvent event(type, local, tile->mapToGlobal(local), button, buttons, Qt::NoModifier);
        QWidget* target = QWidget::mouseGrabber() ? QWidget::mouseGrabber() : tile;
        QApplication::sendEvent(target, &event);
    }
};

TEST(SlotPathDrag, StepsOfFortyTwoPixelsForgottenOnRelease) {
    DragFixture f;
    f.send(QEvent::MouseButtonPress, 0, Qt::LeftButton, Qt::LeftButton);
    // 100 pixels upward in one update: two steps forwards, 16 kept.
    f.send(QEvent::MouseMove, -100, Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(f.steps, (std::vector<std::int64_t>{1, 1}));
    EXPECT_DOUBLE_EQ(f.scope->accumulated(), 16);
    EXPECT_TRUE(f.scope->dragging());
    f.send(QEvent::MouseButtonRelease, -100, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(f.scope->accumulated(), 0);
    EXPECT_FALSE(f.scope->dragging());
    EXPECT_EQ(QWidget::mouseGrabber(), nullptr);

    // 41 pixels downward and a release: no step.
    f.steps.clear();
    f.send(QEvent::MouseButtonPress, 0, Qt::LeftButton, Qt::LeftButton);
    f.send(QEvent::MouseMove, 20, Qt::NoButton, Qt::LeftButton);
    f.send(QEvent::MouseMove, 41, Qt::NoButton, Qt::LeftButton);
    f.send(QEvent::MouseButtonRelease, 41, Qt::LeftButton, Qt::NoButton);
    EXPECT_TRUE(f.steps.empty());
    // Downwards goes back along the path.
    f.send(QEvent::MouseButtonPress, 0, Qt::LeftButton, Qt::LeftButton);
    f.send(QEvent::MouseMove, 43, Qt::NoButton, Qt::LeftButton);
    f.send(QEvent::MouseButtonRelease, 43, Qt::LeftButton, Qt::NoButton);
    EXPECT_EQ(f.steps, (std::vector<std::int64_t>{-1}));
}

// A strip of `width` pixels of content in a 300-wide area.
struct Strip {
    QScrollArea area;
    SmoothWheelScroller* scroller;
    explicit Strip(int width) {
        auto* content = new QWidget;
        content->setFixedSize(width, 40);
        area.setWidget(content);
        area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        area.resize(300, 60);
        scroller = new SmoothWheelScroller(&area, Qt::Horizontal, QString());
        area.show();
        QApplication::processEvents();
    }
    bool wheel(QPoint angle) {
        QWidget* viewport = area.viewport();
        const QPointF at(10, 10);
        QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), angle, Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &event);
        return event.isAccepted();
    }
};

TEST(HorizontalWheelStrip, VerticalNotchMovesAWideStripOnly) {
    Strip wide(900);
    // A notch turned down moves the strip to the right, gliding there.
    wide.wheel(QPoint(0, -120));
    billing_views_test::glideToRest(wide.scroller);
    EXPECT_EQ(wide.area.horizontalScrollBar()->value(), 100);
    // A step with a sideways part is the strip's own.
    EXPECT_EQ(wide.scroller->glide().pendingTarget(), std::nullopt);
    wide.wheel(QPoint(-120, -120));
    EXPECT_EQ(wide.scroller->glide().pendingTarget(), std::nullopt);

    Strip fitting(200);
    fitting.wheel(QPoint(0, -120));
    QApplication::processEvents();
    EXPECT_EQ(fitting.area.horizontalScrollBar()->value(), 0);
    EXPECT_EQ(fitting.scroller->glide().pendingTarget(), std::nullopt);
}

TEST(MouseDragScroll, PressAndMoveScrollsWithThePointer) {
    QScrollArea area;
    auto* content = new QWidget;
    content->setFixedSize(200, 1000);
    area.setWidget(content);
    area.resize(220, 300);
    auto* drag = new MouseDragScroller(&area, Qt::Vertical);
    drag->watchTree(content);
    area.show();
    QApplication::processEvents();
    QScrollBar* bar = area.verticalScrollBar();
    bar->setValue(100);
    QTest::mousePress(content, Qt::LeftButton, {}, QPoint(50, 300));
    QMouseEvent move(QEvent::MouseMove, QPointF(50, 220), content->mapToGlobal(QPointF(50, 220)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(content, &move);
    EXPECT_TRUE(drag->dragging());
    EXPECT_EQ(bar->value(), 180);
    QTest::mouseRelease(content, Qt::LeftButton, {}, QPoint(50, 220));
    EXPECT_FALSE(drag->dragging());
    // A press that does not move is left alone.
    QTest::mouseClick(content, Qt::LeftButton, {}, QPoint(50, 100));
    EXPECT_EQ(bar->value(), 180);
}

}  // namespace
}  // namespace lumbrisk
