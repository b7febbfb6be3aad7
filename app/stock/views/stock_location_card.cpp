// The Stock page's location card: a counter or godown choice with its total.
#include "stock/views/stock_page_view.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QVBoxLayout>

#include "stock/views/stock_view_parts.h"
#include "ui/widgets/glyph_icon.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {

using namespace stock_view_parts;

StockLocationCard::StockLocationCard(QString title, QString subtitle, QString icon, QColor colour,
                                     QWidget* parent)
    : QFrame(parent), _colour(std::move(colour)) {
    setCursor(Qt::PointingHandCursor);
    // Chosen by keys as by a tap: Tab reaches it, Enter or Space takes it.
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(title);
    auto* layout = new QHBoxLayout(this);
    _icon = new QLabel;
    _icon->setPixmap(glyphIcon(icon, _colour, 28).pixmap(28, 28));
    layout->addWidget(_icon);
    auto* texts = new QVBoxLayout;
    texts->addWidget(boldLabel(title, QStringLiteral("stockLocationTitle")));
    texts->addWidget(label(subtitle, QStringLiteral("stockLocationSubtitle")));
    layout->addLayout(texts, 1);
    _total = boldLabel({}, QStringLiteral("stockLocationTotal"));
    QFont big = _total->font();
    big.setPointSizeF(big.pointSizeF() * 1.6);
    _total->setFont(big);
    layout->addWidget(_total);
    _check = new QLabel;
    _check->setPixmap(glyphIcon(QStringLiteral("✓"), _colour, 20).pixmap(20, 20));
    layout->addWidget(_check);
}

void StockLocationCard::show(const QString& total, bool chosen) {
    _total->setText(total);
    _check->setVisible(chosen);
    const QColor fill =
        chosen ? over(_colour, 0x30, currentTheme().surface) : currentTheme().surface;
    // By name: a style sheet's type selector does not see classes in a namespace.
    // The focused card shows the theme's focus ring in place of its border.
    setStyleSheet(
        QStringLiteral("#%1 { background: %2; border: %3px solid %4; border-radius: 12px; }"
                       "#%1:focus { border: 3px solid %5; }")
            .arg(objectName(), rgb(fill), chosen ? QStringLiteral("3") : QStringLiteral("1"),
                 rgb(chosen ? _colour : currentTheme().border), rgb(currentTheme().focusRing)));
    setProperty("chosen", chosen);
}

void StockLocationCard::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    const Qt::KeyboardModifiers held =
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (held == Qt::NoModifier &&
        (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        event->accept();
        if (!event->isAutoRepeat()) {
            emit clicked();
        }
        return;
    }
    QFrame::keyPressEvent(event);
}

void StockLocationCard::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
    }
    QFrame::mouseReleaseEvent(event);
}

}  // namespace lumbrisk
