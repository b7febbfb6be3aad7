#include "ui/widgets/busy_layer.h"

#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace lumbrisk {

BusyLayer::BusyLayer(const QString& text, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("busyLayer"));
    setAttribute(Qt::WA_StyledBackground);
    auto* layout = new QVBoxLayout(this);
    auto* panel = new QFrame;
    panel->setObjectName(QStringLiteral("card"));
    auto* panelLayout = new QVBoxLayout(panel);
    auto* spinner = new QProgressBar;
    spinner->setRange(0, 0);
    _text = new QLabel(text);
    _text->setObjectName(QStringLiteral("busyText"));
    panelLayout->addWidget(spinner);
    panelLayout->addWidget(_text);
    layout->addWidget(panel, 0, Qt::AlignCenter);
    hide();
    parent->installEventFilter(this);
}

QString BusyLayer::text() const {
    return _text->text();
}

void BusyLayer::setText(const QString& text) {
    _text->setText(text);
}

void BusyLayer::setBusy(bool busy) {
    const bool appearing = busy && isHidden();
    setGeometry(parentWidget()->rect());
    setVisible(busy);
    if (busy) {
        raise();
    }
    if (appearing) {
        // Painted now, not at the next frame: what the busy work does next
        // in this same turn may take the window and hold its painting (a
        // screen that waits for its data before it shows), and the window
        // then keeps this frame.
        repaint();
    }
}

bool BusyLayer::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        setGeometry(parentWidget()->rect());
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace lumbrisk
