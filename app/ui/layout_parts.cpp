/*
 * Builds the page frames around a content widget: centredColumn() caps the width for both, and
 * stretches take the spare height. Adding the content to the column's layout hands it to the
 * frame, which then deletes it with its other children.
 */
#include "ui/layout_parts.h"

#include <QHBoxLayout>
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
    // An aligned item gets no more than its size hint: content with a hint of 400 stays 400 wide
    // under a cap of 900.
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
    // Lets the inner widget fill the viewport; otherwise the stretches have nothing to share. With
    // 300 spare, centring puts 150 above and below.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget;
    auto* layout = new QVBoxLayout(inner);
    layout->setContentsMargins(padding);
    if (centerVertically) {
        layout->addStretch(1);
    }
    layout->addWidget(centredColumn(content, maxWidth));
    layout->addStretch(1);
    setWidget(inner);
}

}  // namespace lumbrisk
