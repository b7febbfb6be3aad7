#pragma once

#include <QAbstractScrollArea>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <optional>

namespace lumbrisk {

// Lets a mouse drag a scroll area along one axis, as a finger would: a press
// that moves past the drag distance scrolls the content with the pointer.
// Watches the area's viewport and whatever is handed to `watchTree` (the
// content, whose tiles still get their taps when the press does not move).
class MouseDragScroller : public QObject {
    Q_OBJECT
public:
    MouseDragScroller(QAbstractScrollArea* area, Qt::Orientation orientation);

    // Watches `root` and every widget inside it.
    void watchTree(QWidget* root);
    bool dragging() const { return _dragging; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<QAbstractScrollArea> _area;
    Qt::Orientation _orientation;
    std::optional<QPointF> _pressedAt;
    int _startValue = 0;
    bool _dragging = false;
};

}  // namespace lumbrisk
