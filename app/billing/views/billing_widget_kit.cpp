/*
 * Supplies the shared look of the billing widgets: theme colours, labels, icon glyphs, a passing
 * overlay message, and key caps and checkout buttons painted by hand. billingDeskColors reads the
 * theme afresh on each call, and the paint handlers call it each time, so a repaint is enough to
 * follow a theme change. The painted widgets measure their labels in the same fonts they draw them
 * with, so sizeHint and paintEvent have to change together.
 */
#include "billing/views/billing_widget_kit.h"

#include <QEnterEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>

#include "ui/base/qt_text.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {

// Takes 0xRRGGBB and returns it opaque: 0x102030 gives red 16, green 32, blue 48.
QColor billingColor(std::uint32_t rgb) {
    return QColor::fromRgb(static_cast<QRgb>(0xFF000000u | rgb));
}

BillingDeskColorsStandIn billingDeskColors() {
    const ThemeColors& t = currentTheme();
    // Light or dark is judged by the surface colour alone, on a scale of 0 to 255, and also sets
    // the strength of the shadow below.
    const bool light = t.surface.lightness() > 128;
    BillingDeskColorsStandIn c;
    c.accentStrong = t.primary;
    c.onAccentStrong = t.onPrimary;
    c.accent = t.secondary;
    c.surface = t.surface;
    c.altSurface = t.inputFill;
    c.text = t.onSurface;
    c.muted = t.muted;
    c.slotBorder = t.border;
    c.hover = over(t.primary, 0x14, t.surface);
    c.rowShadow = QColor(0, 0, 0, light ? 28 : 70);
    c.light = light;
    return c;
}

void showBillingOverlay(const BillingOverlayCallback& overlay, QWidget* over, const QString& text) {
    if (overlay) {
        overlay(text);
    } else {
        showBillingOverlayStandIn(over, text);
    }
}

void showBillingOverlayStandIn(QWidget* anyWidget, const QString& text) {
    if (!anyWidget) {
        return;
    }
    QWidget* window = anyWidget->window();
    const QString name = QStringLiteral("billingOverlayMessage");
    if (auto* old = window->findChild<QLabel*>(name, Qt::FindDirectChildrenOnly)) {
        // deleteLater leaves the old label in place until the event loop runs. Without its name it
        // cannot be found again, so a further message in the same turn meets the newest label.
        old->setObjectName(QString());
        old->deleteLater();
    }
    auto* label = new QLabel(text, window);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    setRole(label, "overlayMessage");
    const ThemeColors& t = currentTheme();
    label->setStyleSheet(QStringLiteral("background: %1; color: %2; padding: 12px 18px; "
                                        "border-radius: 10px; font-weight: 700;")
                             .arg(t.snackBar.name(), t.onSnackBar.name()));
    // The width is fixed before adjustSize, which then finds the height of the wrapped text; the
    // centring needs both. A window 400 wide gives 352, one of 800 the upper limit 460, one of 180
    // the lower limit 160.
    label->setFixedWidth(qBound(160, window->width() - 48, 460));
    label->adjustSize();
    label->move((window->width() - label->width()) / 2, (window->height() - label->height()) / 2);
    label->show();
    label->raise();
    QPointer<QLabel> guard(label);
    // Each message has a timer of its own, bound to its label, so the timer of a replaced message
    // goes with it and cannot remove the new one early.
    QTimer::singleShot(2600, label, [guard] {
        if (guard) {
            guard->deleteLater();
        }
    });
}

// pointSize is applied as a size in pixels, and 0 or less keeps the default size. The label has no
// parent, so the caller has to put it in a layout or otherwise own it.
QLabel* billingLabel(const QString& objectName, const QString& text, int pointSize, bool heavy) {
    auto* label = new QLabel(text);
    label->setObjectName(objectName);
    QFont font = label->font();
    if (pointSize > 0) {
        font.setPixelSize(pointSize);
    }
    if (heavy) {
        font.setWeight(QFont::Black);
    }
    label->setFont(font);
    return label;
}

ElidingLabel::ElidingLabel(Qt::TextElideMode cut, QWidget* parent) : QLabel(parent), _cut(cut) {}

void ElidingLabel::setWholeText(const QString& text) {
    _whole = text;
    setAccessibleName(text);
    _elide();
}

QSize ElidingLabel::minimumSizeHint() const {
    // Zero width lets a layout squeeze the label below its text, where QLabel's own hint would
    // hold the row open.
    return {0, QLabel::minimumSizeHint().height()};
}

// It asks for the whole text's width (not the cut text's, which would keep it
// cut once it had been), and takes what the row can give.
QSize ElidingLabel::sizeHint() const {
    const QMargins margins = contentsMargins();
    // A pixel more: the advance is rounded, and a text a hair too wide is cut.
    const int text = fontMetrics().horizontalAdvance(_whole) + 1;
    return {text + margins.left() + margins.right() + 2 * margin(), QLabel::sizeHint().height()};
}

void ElidingLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    _elide();
}

// Setting the text may start a new layout and so another resize. That settles because sizeHint
// measures _whole and not the text on show, and because an equal text is not set again.
void ElidingLabel::_elide() {
    const int room = contentsRect().width();
    const QString shown = room > 0 ? fontMetrics().elidedText(_whole, _cut, room) : _whole;
    if (text() != shown) {
        setText(shown);
    }
}

void setLabelColor(QLabel* label, const QColor& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    label->setPalette(palette);
    // The theme's sheet colours every widget, so the label needs a rule of
    // its own. Parts drawn many times use setLabelTone instead.
    label->setStyleSheet(
        QStringLiteral("color: %1; background: transparent;").arg(color.name(QColor::HexArgb)));
}

// Sets the property alone. On a widget already polished the style has to be applied again, as
// retone in the bill tile does.
void setLabelTone(QWidget* widget, const char* tone) {
    widget->setProperty("tone", QString::fromLatin1(tone));
}

// An unknown name gives an empty string, which CheckoutButton paints as no icon.
QString billingGlyph(const std::string& iconName) {
    static const std::pair<const char*, const char*> kGlyphs[] = {
        {"payments", "\u20B9"},  {"addPerson", "+"},      {"wallet", "\u25A3"},
        {"ticket", "\u2261"},    {"menu", "\u2630"},      {"receipt", "\u2399"},
        {"swap", "\u21C4"},      {"merge", "\u2934"},     {"save", "\u2713"},
        {"check", "\u2713"},     {"returnKey", "\u21B5"}, {"search", "\u2315"},
        {"error", "!"},          {"note", "\u270E"},      {"box", "\u25A1"},
        {"plus", "+"},           {"minus", "\u2212"},     {"removeCircle", "\u2296"},
        {"addCircle", "\u2295"}, {"arrowDown", "\u2193"}, {"delete", "\u2715"},
    };
    for (const auto& [name, glyph] : kGlyphs) {
        if (iconName == name) {
            return QString::fromUtf8(glyph);
        }
    }
    return {};
}

ShortcutKeyCap::ShortcutKeyCap(const QString& keyLabel, bool small, QWidget* parent)
    : QWidget(parent), _label(keyLabel), _small(small) {
    setObjectName(QStringLiteral("shortcutKeyCap"));
    setAccessibleName(keyLabel);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

// The font has to match the one in paintEvent, or the label may not fit its cap. A text 30 wide
// gives 44, which the normal cap keeps and the small one, lower but with the wider minimum, raises
// to 54.
QSize ShortcutKeyCap::sizeHint() const {
    QFont font = this->font();
    font.setPixelSize(11);
    font.setWeight(QFont::Black);
    const int text = QFontMetrics(font).horizontalAdvance(_label) + 14;
    return _small ? QSize(qMax(54, text), 22) : QSize(qMax(40, text), 24);
}

void ShortcutKeyCap::paintEvent(QPaintEvent*) {
    const BillingDeskColorsStandIn c = billingDeskColors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -2.5);
    p.setPen(Qt::NoPen);
    p.setBrush(c.rowShadow);
    p.drawRoundedRect(box.translated(0, 1.5), 6, 6);
    p.setBrush(c.surface);
    p.setPen(QPen(c.slotBorder, 1));
    p.drawRoundedRect(box, 6, 6);
    QFont font = this->font();
    font.setPixelSize(11);
    font.setWeight(QFont::Black);
    p.setFont(font);
    p.setPen(c.text);
    p.drawText(box, Qt::AlignCenter, _label);
}

CheckoutButton::CheckoutButton(const CheckoutButtonSpec& spec, Look look, QWidget* parent)
    : QAbstractButton(parent), _spec(spec), _look(look) {
    setText(qtext(spec.label));
    setObjectName(QStringLiteral("checkoutButton"));
    setAccessibleName(qtext(spec.label));
    setCursor(Qt::PointingHandCursor);
    // Tab reaches the button, but a click does not move the focus to it, so the widget being
    // worked in keeps it.
    setFocusPolicy(Qt::TabFocus);
    setMinimumHeight(look.height);
    setMaximumHeight(look.height);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize CheckoutButton::sizeHint() const {
    QFont font = this->font();
    font.setPixelSize(_look.fontSize);
    font.setBold(true);
    int width = QFontMetrics(font).horizontalAdvance(text()) + 24;
    if (!_spec.icon.empty())
        width += _look.iconSize + 6;
    if (!_spec.keyCap.empty())
        width += 32;
    return {width, _look.height};
}

// The button may shrink well below sizeHint, since paintEvent scales its content down to the width
// it gets.
QSize CheckoutButton::minimumSizeHint() const {
    return {48, _look.height};
}

void CheckoutButton::enterEvent(QEnterEvent* event) {
    _hover = true;
    update();
    QAbstractButton::enterEvent(event);
}

void CheckoutButton::leaveEvent(QEvent* event) {
    _hover = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void CheckoutButton::paintEvent(QPaintEvent*) {
    const BillingDeskColorsStandIn c = billingDeskColors();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const bool filled = _spec.style == CheckoutButtonStyle::filled;
    // A fill of 0 means that none was given, so pure black cannot be asked for.
    const QColor fill = _spec.fill == 0 ? c.accentStrong : billingColor(_spec.fill);
    const QColor foreground =
        filled ? (_spec.darkForeground ? QColor(Qt::black) : QColor(Qt::white)) : c.text;
    if (filled) {
        // 8 % toward white at the top, 6 % toward black at the bottom.
        QLinearGradient gradient(box.topLeft(), box.bottomLeft());
        gradient.setColorAt(0, over(Qt::white, 20, fill));
        gradient.setColorAt(1, over(Qt::black, 15, fill));
        p.setBrush(gradient);
        p.setPen(hasFocus() ? QPen(c.text, 2) : Qt::NoPen);
    } else {
        p.setBrush(_hover ? c.hover : c.altSurface);
        QColor border = _spec.accentBorder ? c.accent : c.slotBorder;
        if (_spec.accentBorder)
            border.setAlphaF(0.48);
        p.setPen(QPen(hasFocus() ? c.accentStrong : border, hasFocus() ? 2 : 1));
    }
    p.drawRoundedRect(box, _look.radius, _look.radius);
    if (isDown()) {
        p.setBrush(QColor(0, 0, 0, 30));
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(box, _look.radius, _look.radius);
    }

    QFont font = this->font();
    font.setPixelSize(_look.fontSize);
    font.setBold(true);
    QFont capFont = font;
    capFont.setPixelSize(10);
    capFont.setWeight(QFont::Black);
    const QString glyph = billingGlyph(_spec.icon);
    const QString cap = qtext(_spec.keyCap);
    const int capWidth = cap.isEmpty() ? 0 : QFontMetrics(capFont).horizontalAdvance(cap) + 10;
    const int iconWidth = glyph.isEmpty() ? 0 : _look.iconSize + 6;
    const int textWidth = QFontMetrics(font).horizontalAdvance(text());
    // An icon of 16 takes 22, a text 60, and a cap of 30 takes 36 with its gap, so content is 118.
    // In a button 100 wide the scale is 88 / 118, about 0.75; from 130 on it is 1. qMax keeps the
    // divisor above zero when there is nothing to draw.
    const int content = iconWidth + textWidth + (capWidth ? capWidth + 6 : 0);
    // The whole row scales down to fit the button.
    const double scale = qMin(1.0, (width() - 12.0) / qMax(content, 1));
    // The origin moves to the centre before scaling, so the row shrinks evenly about it. With a
    // content of 118, x starts at -59, the icon moves it to -37, the text and its gap to 29, and
    // the cap ends at 59.
    p.translate(width() / 2.0, height() / 2.0);
    p.scale(scale, scale);
    double x = -content / 2.0;
    p.setPen(foreground);
    if (!glyph.isEmpty()) {
        QFont iconFont = font;
        iconFont.setPixelSize(_look.iconSize);
        p.setFont(iconFont);
        p.drawText(QRectF(x, -_look.iconSize / 2.0 - 2, _look.iconSize + 2, _look.iconSize + 4),
                   Qt::AlignCenter, glyph);
        x += iconWidth;
    }
    p.setFont(font);
    p.drawText(QRectF(x, -height() / 2.0, textWidth + 1, height()), Qt::AlignVCenter, text());
    x += textWidth + 6;
    if (capWidth) {
        const QRectF capBox(x, -9, capWidth, 18);
        if (filled) {
            p.setBrush(_spec.darkForeground ? QColor(255, 255, 255, 128) : QColor(0, 0, 0, 41));
            p.setPen(Qt::NoPen);
        } else {
            p.setBrush(c.surface);
            p.setPen(QPen(c.accent, 1));
        }
        p.drawRoundedRect(capBox, 5, 5);
        p.setFont(capFont);
        p.setPen(foreground);
        p.drawText(capBox, Qt::AlignCenter, cap);
    }
}

}  // namespace lumbrisk
