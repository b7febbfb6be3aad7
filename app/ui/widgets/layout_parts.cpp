/*
 * Builds the frames that pages sit in: a plain padded one, a scrolling one, and one that scrolls
 * when height runs short. The first two wrap their content in the same width-capped row and take
 * up spare height with stretches. The third adds a minimum size of its own and a way to bring one
 * child fully into view.
 */
#include "ui/widgets/layout_parts.h"

#include <QHBoxLayout>
#include <QScrollBar>
#include <QVBoxLayout>

namespace lumbrisk {

CompactAppBarIcon::CompactAppBarIcon(const QString& tooltip, const QIcon& icon, QWidget* parent)
    : QToolButton(parent) {
    setToolTip(tooltip);
    setIcon(icon);
    setAutoRaise(true);
    setFixedSize(38, 56);
    setStyleSheet(QStringLiteral("QToolButton { padding: 0px; }"));
}

namespace {

// Centres `content` horizontally with a width cap.
QWidget* centredColumn(QWidget* content, int maxWidth) {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    content->setMaximumWidth(maxWidth);
    // An aligned item gets its size hint instead of the whole cell, so content may end up narrower
    // than `maxWidth`.
    layout->addWidget(content, 1, Qt::AlignTop | Qt::AlignHCenter);
    return row;
}

}  // namespace

ResponsivePageFrame::ResponsivePageFrame(QWidget* content, int maxWidth, QMargins padding,
                                         QWidget* parent)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(padding);
    layout->addWidget(centredColumn(content, maxWidth));
    layout->addStretch(1);
}

ResponsiveScrollFrame::ResponsiveScrollFrame(QWidget* content, int maxWidth, QMargins padding,
                                             bool centerVertically, QWidget* parent)
    : QScrollArea(parent) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget;
    auto* layout = new QVBoxLayout(inner);
    layout->setContentsMargins(padding);
    if (centerVertically) {
        // Shares spare height equally with the stretch below; both shrink to nothing once the
        // content is taller than the view.
        layout->addStretch(1);
    }
    layout->addWidget(centredColumn(content, maxWidth));
    layout->addStretch(1);
    setWidget(inner);
}

ShortSpaceScroll::ShortSpaceScroll(QWidget* parent) : QScrollArea(parent) {
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::NoFocus);
    viewport()->setAutoFillBackground(false);
}

QSize ShortSpaceScroll::minimumSizeHint() const {
    const QSize base = QScrollArea::minimumSizeHint();
    if (!widget()) {
        return base;
    }
    // Room for the vertical bar is counted even while it is hidden: when it appears it takes width
    // from the content, and no horizontal bar would reach what is cut off.
    return {widget()->minimumSizeHint().width() + verticalScrollBar()->sizeHint().width(),
            base.height()};
}

void ShortSpaceScroll::showWhole(const QWidget* child) {
    if (!widget() || !widget()->isAncestorOf(child)) {
        return;
    }
    constexpr int kRoom = 8;
    const QRect box(child->mapTo(widget(), QPoint(0, 0)), child->size());
    const int view = viewport()->height();
    QScrollBar* bar = verticalScrollBar();
    int value = bar->value();
    if (box.top() - kRoom < value || box.height() + 2 * kRoom > view) {
        value = box.top() - kRoom;
    } else if (box.bottom() + kRoom >= value + view) {
        // bottom() is the last row inside the box, hence the + 1: a view of 200 at 0 and a child
        // at 300, 40 tall, give 339 + 8 - 200 + 1 = 148, showing rows 148 to 347.
        value = box.bottom() + kRoom - view + 1;
    }
    // The bar clamps to its range, so a child at the very top, giving -8, scrolls to 0.
    bar->setValue(value);
}

}  // namespace lumbrisk
