#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QLabel>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "billing/core/checkout_bar_model.h"

namespace lumbrisk {

// A state colour of billing_colors.h as a QColor.
QColor billingColor(std::uint32_t rgb);

// Stand-in for the desktop colour set of the dashboard shell: the few
// shades the counter's parts use, derived from the current theme. The shell
// provides the real set; swap this for it when the Billing page is placed.
struct BillingDeskColorsStandIn {
    QColor accentStrong;
    QColor onAccentStrong;  // text on an `accentStrong` fill
    QColor accent;
    QColor surface;
    QColor altSurface;
    QColor text;
    QColor muted;
    QColor slotBorder;
    QColor hover;
    QColor rowShadow;
    bool light = true;
};
BillingDeskColorsStandIn billingDeskColors();

// How the parts hand a guide entry to the dashboard's guide sheet and a
// refusal to its overlay message.
using BillingGuideCallback = std::function<void(const BillingGuideEntry&)>;
using BillingOverlayCallback = std::function<void(const QString&)>;

// Stand-in for the dashboard's overlay message: one short message over the
// window of `anyWidget` for 2.6 s, a new one replacing the old. The shell's
// own overlay replaces it when the Billing page is placed.
void showBillingOverlayStandIn(QWidget* anyWidget, const QString& text);
// A refusal through `overlay`, or through the stand-in over `over` when no
// overlay was handed down.
void showBillingOverlay(const BillingOverlayCallback& overlay, QWidget* over, const QString& text);

// A label with a role for the theme and an object name for tests.
QLabel* billingLabel(const QString& objectName, const QString& text, int pointSize = 0,
                     bool heavy = false);
// A one-line label cut with an ellipsis to the room it has, on the side
// `cut` names; it never widens its row. The whole text is its accessible name.
class ElidingLabel : public QLabel {
public:
    explicit ElidingLabel(Qt::TextElideMode cut, QWidget* parent = nullptr);
    void setWholeText(const QString& text);
    QString wholeText() const { return _whole; }
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void _elide();
    Qt::TextElideMode _cut;
    QString _whole;
};
// Colours a label's text (a state colour or a theme colour).
void setLabelColor(QLabel* label, const QColor& color);
// Marks a widget with the property "tone" that a container's one style sheet
// colours (cheaper than a sheet per label where many are made).
void setLabelTone(QWidget* widget, const char* tone);

// The rounded key-shaped cap that names a shortcut ("F2", "Enter").
class ShortcutKeyCap : public QWidget {
    Q_OBJECT
public:
    ShortcutKeyCap(const QString& keyLabel, bool small, QWidget* parent = nullptr);
    QString keyLabel() const { return _label; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString _label;
    bool _small;
};

// One action button of the checkout bar: optional icon, bold label and key
// cap, in a filled gradient or an outlined look. Never disabled.
class CheckoutButton : public QAbstractButton {
    Q_OBJECT
public:
    struct Look {
        int height = 34;
        int fontSize = 13;
        int iconSize = 16;
        int radius = 8;
    };
    CheckoutButton(const CheckoutButtonSpec& spec, Look look, QWidget* parent = nullptr);

    const CheckoutButtonSpec& spec() const { return _spec; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    CheckoutButtonSpec _spec;
    Look _look;
    bool _hover = false;
};

// The small text glyph that stands for an icon name of the counter's parts.
QString billingGlyph(const std::string& iconName);

}  // namespace lumbrisk
