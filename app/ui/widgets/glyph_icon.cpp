/*
 * Turns a glyph name into an icon painted in code. A pixmap is made at double density, the line
 * drawing for the name is tried on it first, and a name without a drawing is painted as text
 * instead. For a button whose icon must follow its text colour, a small helper object watches the
 * button's events and asks for a new icon when that colour differs from the last one painted.
 * Icons made directly keep the colour they were drawn in.
 */
#include "ui/widgets/glyph_icon.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QPolygonF>
#include <utility>

#include "ui/widgets/text_colour_glyph.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {

namespace {

// Draws a named line icon on a 24 by 24 grid; false for an unknown name.
bool paintLineIcon(QPainter& p, const QString& name) {
    const auto roundRect = [&p](qreal x, qreal y, qreal w, qreal h, qreal r) {
        p.drawRoundedRect(QRectF(x, y, w, h), r, r);
    };
    // Points are in grid units: the caller has set the scale, the pen and the empty brush. Names
    // sharing a branch share a drawing, and some add strokes of their own.
    if (name == QLatin1String("store") || name == QLatin1String("general")) {
        p.drawPolyline(QPolygonF({{3, 10}, {5, 4}, {19, 4}, {21, 10}}));
        p.drawLine(QPointF(3, 10), QPointF(21, 10));
        p.drawRect(QRectF(5, 10, 14, 10));
        p.drawRect(QRectF(10, 14, 4, 6));
    } else if (name == QLatin1String("wholesale")) {
        p.drawPolyline(QPolygonF({{3, 20}, {3, 9}, {12, 4}, {21, 9}, {21, 20}}));
        p.drawRect(QRectF(7, 12, 10, 8));
        p.drawLine(QPointF(7, 16), QPointF(17, 16));
    } else if (name == QLatin1String("lock") || name == QLatin1String("lockOpen")) {
        roundRect(5, 11, 14, 10, 2);
        QPainterPath shackle;
        shackle.moveTo(8, 11);
        shackle.lineTo(8, 8);
        // The negative sweep runs clockwise, from the left (8, 7) over the top (12, 3) to the
        // right (16, 7). The right leg then reaches the body at y 11 when locked, or stops short
        // at y 8 when open.
        shackle.arcTo(QRectF(8, 3, 8, 8), 180, -180);
        shackle.lineTo(16, name == QLatin1String("lock") ? 11 : 8);
        p.drawPath(shackle);
        p.drawPoint(QPointF(12, 16));
    } else if (name == QLatin1String("shield") || name == QLatin1String("shieldCheck")) {
        QPainterPath shield;
        shield.moveTo(12, 3);
        shield.lineTo(20, 6);
        shield.cubicTo(20, 13, 17, 18, 12, 21);
        shield.cubicTo(7, 18, 4, 13, 4, 6);
        shield.closeSubpath();
        p.drawPath(shield);
        if (name == QLatin1String("shieldCheck")) {
            p.drawPolyline(QPolygonF({{8.5, 12}, {11, 14.5}, {15.5, 9.5}}));
        }
    } else if (name == QLatin1String("eye") || name == QLatin1String("eyeOff")) {
        QPainterPath eye;
        eye.moveTo(2, 12);
        // A quadratic curve goes only halfway to its control point: with ends at y 12 and control
        // at y 2 the lid peaks at y 7, which leaves room for the pupil, whose top is at y 9.
        eye.quadTo(12, 2, 22, 12);
        eye.quadTo(12, 22, 2, 12);
        p.drawPath(eye);
        p.drawEllipse(QPointF(12, 12), 3, 3);
        if (name == QLatin1String("eyeOff")) {
            p.drawLine(QPointF(4, 4), QPointF(20, 20));
        }
    } else if (name == QLatin1String("search")) {
        p.drawEllipse(QPointF(10, 10), 6, 6);
        p.drawLine(QPointF(14.5, 14.5), QPointF(20, 20));
    } else if (name == QLatin1String("key")) {
        p.drawEllipse(QPointF(8, 12), 4, 4);
        p.drawPolyline(QPolygonF({{12, 12}, {21, 12}, {21, 15}}));
        p.drawLine(QPointF(17, 12), QPointF(17, 15));
    } else if (name == QLatin1String("restaurant")) {
        p.drawLine(QPointF(7, 3), QPointF(7, 21));
        p.drawPolyline(QPolygonF({{4, 3}, {4, 8}, {10, 8}, {10, 3}}));
        QPainterPath knife;
        knife.moveTo(17, 21);
        knife.lineTo(17, 3);
        knife.quadTo(20, 6, 20, 13);
        knife.lineTo(17, 13);
        p.drawPath(knife);
    } else if (name == QLatin1String("liquor")) {
        p.drawPolygon(QPolygonF({{4, 4}, {20, 4}, {12, 13}}));
        p.drawLine(QPointF(12, 13), QPointF(12, 20));
        p.drawLine(QPointF(8, 20), QPointF(16, 20));
    } else if (name == QLatin1String("kirana")) {
        p.drawPolyline(QPolygonF({{2, 4}, {5, 4}, {8, 16}, {19, 16}, {21, 8}, {6, 8}}));
        p.drawEllipse(QPointF(9, 20), 1.5, 1.5);
        p.drawEllipse(QPointF(18, 20), 1.5, 1.5);
    } else if (name == QLatin1String("clothing")) {
        QPainterPath hanger;
        hanger.moveTo(10, 7);
        // Three quarters of a circle, clockwise from the left (10, 5) to the bottom (12, 7), where
        // the neck goes on down.
        hanger.arcTo(QRectF(10, 3, 4, 4), 180, -270);
        hanger.lineTo(12, 10);
        hanger.lineTo(21, 17);
        hanger.lineTo(3, 17);
        hanger.closeSubpath();
        p.drawPath(hanger);
    } else if (name == QLatin1String("pharmacy")) {
        // A radius of half the height makes the ends full half circles.
        roundRect(3, 8, 18, 8, 4);
        p.drawLine(QPointF(12, 8), QPointF(12, 16));
    } else if (name == QLatin1String("services") || name == QLatin1String("hardware")) {
        p.drawLine(QPointF(4, 20), QPointF(13, 11));
        // drawArc counts in sixteenths of a degree, unlike arcTo, which takes degrees. The sweep
        // of 290 degrees leaves a gap of 70 as the jaw.
        p.drawArc(QRectF(12, 3, 9, 9), 200 * 16, 290 * 16);
        if (name == QLatin1String("hardware")) {
            p.drawLine(QPointF(5, 4), QPointF(20, 19));
            p.drawLine(QPointF(3, 6), QPointF(7, 2));
        }
    } else if (name == QLatin1String("download")) {
        p.drawLine(QPointF(12, 3), QPointF(12, 15));
        p.drawPolyline(QPolygonF({{7, 10}, {12, 15}, {17, 10}}));
        p.drawPolyline(QPolygonF({{4, 15}, {4, 20}, {20, 20}, {20, 15}}));
    } else {
        // Nothing has been painted at this point, so the caller can still draw the name as text.
        return false;
    }
    return true;
}

// Draws a button's glyph again in its text colour whenever the theme
// changes what that colour is.
class TextColourGlyph final : public QObject {
public:
    TextColourGlyph(QAbstractButton* button, QString glyph)
        : QObject(button), _button(button), _glyph(std::move(glyph)) {
        // The button is also the parent, so this object lives as long as the button it points to.
        button->installEventFilter(this);
        _paint();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == _button &&
            (event->type() == QEvent::StyleChange || event->type() == QEvent::PaletteChange ||
             event->type() == QEvent::Polish)) {
            _paint();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void _paint() {
        const QColor ink = _button->palette().color(QPalette::ButtonText);
        // _ink starts as an invalid colour, so the first call paints. Later calls stop here while
        // the colour is the same, whatever event came. The icon size is read only on a repaint, so
        // it should be set before the glyph.
        if (ink != _ink) {
            _ink = ink;
            _button->setIcon(glyphIcon(_glyph, ink, _button->iconSize().height()));
        }
    }

    QAbstractButton* _button;
    QString _glyph;
    QColor _ink;
};

}  // namespace

void setTextColourGlyph(QAbstractButton* button, const QString& glyph) {
    if (button) {
        // Owned by the button through its parent.
        new TextColourGlyph(button, glyph);
    }
}

QIcon glyphIcon(const QString& glyph, const QColor& color, int size) {
    // With size 18 the pixmap is 36 by 36 pixels, but the painter still works in 0 to 18.
    QPixmap pixmap(size * 2, size * 2);
    pixmap.setDevicePixelRatio(2.0);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor ink = color.isValid() ? color : currentTheme().muted;
    painter.save();
    // For size 18 the factor is 0.75, so the pen of 1.8 comes out 1.35 wide and strokes keep their
    // proportion at other sizes.
    painter.scale(size / 24.0, size / 24.0);
    QPen pen(ink, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const bool drawn = paintLineIcon(painter, glyph);
    painter.restore();
    // The restore above has dropped the grid scale, so the text is laid out in icon units. The
    // font is 2 smaller than the icon, which therefore has to be larger than 2.
    if (!drawn) {
        QFont font = painter.font();
        font.setPixelSize(size - 2);
        painter.setFont(font);
        painter.setPen(ink);
        painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, glyph);
    }
    painter.end();
    return QIcon(pixmap);
}

}  // namespace lumbrisk
