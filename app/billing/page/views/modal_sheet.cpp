/*
 * Keeps one card placed inside a dialog that covers its whole window. Showing and resizing both
 * end in _placeCard, which works out the card's rectangle from the dialog's size, the placement
 * and, for a centred card, the layout a subclass has put in it. Painting dims the area around the
 * card, and a press outside that same rectangle rejects the dialog.
 */
#include "billing/page/views/modal_sheet.h"

#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "billing/views/billing_widget_kit.h"
#include "ui/widgets/dialog_layer.h"

namespace lumbrisk {

ModalSheet::ModalSheet(Placement placement, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint),
      _placement(placement),
      _card(new QFrame(this)),
      _window(parent ? parent->window() : nullptr) {
    const BillingDeskColorsStandIn c = billingDeskColors();
    _card->setObjectName(QStringLiteral("modalSheetCard"));
    const QString radius = placement == Placement::centred ? QStringLiteral("border-radius: 16px;")
                                                           : QStringLiteral(
                                                                 "border-top-left-radius: 22px; "
                                                                 "border-top-right-radius: 22px;");
    // The selector names the card, so frames placed inside it don't take on its border and
    // background.
    _card->setStyleSheet(QStringLiteral("QFrame#modalSheetCard { background: %1; border: 1px "
                                        "solid %2; %3 }")
                             .arg(c.surface.name(), c.slotBorder.name(), radius));
    // Drawn over the whole of its window, which it dims itself.
    setDialogPlacement(this, DialogPlacement::fill);
}

QRect ModalSheet::cardGeometry() const {
    return _card->geometry();
}

// A bottom sheet in an 805 pixel high window is 660 high and starts at 145. A centred card is 560
// wide, or 452 in a 500 wide window; its height follows its layout, from 120 up to the window's
// height less 48.
void ModalSheet::_placeCard() {
    const QSize area = size();
    if (_placement == Placement::bottomSheet) {
        const int height = static_cast<int>(area.height() * 0.82);
        _card->setGeometry(0, area.height() - height, area.width(), height);
        return;
    }
    const int width = std::min(560, std::max(area.width() - 48, 200));
    const int wanted = _card->layout() ? _card->layout()->sizeHint().height() : 320;
    const int height = std::min(std::max(wanted, 120), std::max(area.height() - 48, 120));
    _card->setGeometry((area.width() - width) / 2, (area.height() - height) / 2, width, height);
}

void ModalSheet::showEvent(QShowEvent* event) {
    if (!_window) {
        // No window to draw it in: a window of its own.
        resize(std::max(width(), 640), std::max(height(), 480));
    }
    QDialog::showEvent(event);
    _placeCard();
}

void ModalSheet::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    _placeCard();
}

void ModalSheet::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 110));
}

// A press that a child ignores travels up to here too, so the position decides: on the card's bare
// ground the dialog stays open.
void ModalSheet::mousePressEvent(QMouseEvent* event) {
    if (!_card->geometry().contains(event->position().toPoint())) {
        reject();
        return;
    }
    QDialog::mousePressEvent(event);
}

}  // namespace lumbrisk
