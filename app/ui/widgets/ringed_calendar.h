#pragma once

#include <QCalendarWidget>
#include <QRect>

namespace lumbrisk {

// A month calendar whose chosen day is drawn ringed while the calendar has
// the keyboard focus, so a cashier moving the day with the arrow keys sees
// which day Enter takes. The ring is two frames: the theme's focus colour
// at the cell's edge (against the page) and the colour of text on the
// primary fill inside it (against the chosen day's fill).
class RingedCalendar final : public QCalendarWidget {
public:
    explicit RingedCalendar(QWidget* parent = nullptr);

    // Where the ring was drawn last, in the day grid's coordinates; empty
    // when the chosen day was last drawn without it.
    QRect ringedCell() const { return _ringed; }

protected:
    void paintCell(QPainter* painter, const QRect& rect, QDate date) const override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool _focused() const;

    QWidget* _grid = nullptr;
    mutable QRect _ringed;
};

}  // namespace lumbrisk
