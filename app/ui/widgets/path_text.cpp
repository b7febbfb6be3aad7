#include "ui/widgets/path_text.h"

#include <QResizeEvent>
#include <QTextDocument>
#include <QVariant>
#include <algorithm>
#include <cmath>
#include <memory>

namespace lumbrisk {

PathText::PathText(const QString& path, QWidget* parent) : QTextEdit(parent) {
    setProperty("role", QStringLiteral("pathText"));
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // Tab goes on to the next control, as from a label.
    setTabChangesFocus(true);
    // A little room inside the focus ring.
    document()->setDocumentMargin(2);
    setPlainText(path);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(heightAt(sizeHint().width()));
}

int PathText::heightAt(int width) const {
    const QMargins margins = contentsMargins();
    const int textWidth = std::max(1, width - margins.left() - margins.right());
    const std::unique_ptr<QTextDocument> laidOut(document()->clone());
    laidOut->setDocumentMargin(document()->documentMargin());
    laidOut->setDefaultFont(font());
    laidOut->setTextWidth(textWidth);
    return static_cast<int>(std::ceil(laidOut->size().height())) + margins.top() + margins.bottom();
}

QSize PathText::sizeHint() const {
    const QMargins margins = contentsMargins();
    return {fontMetrics().horizontalAdvance(toPlainText()) + margins.left() + margins.right() + 2,
            height()};
}

QSize PathText::minimumSizeHint() const {
    const QMargins margins = contentsMargins();
    return {fontMetrics().averageCharWidth() * 8 + margins.left() + margins.right(), height()};
}

void PathText::resizeEvent(QResizeEvent* event) {
    QTextEdit::resizeEvent(event);
    _fitHeight(event->size().width());
}

void PathText::changeEvent(QEvent* event) {
    QTextEdit::changeEvent(event);
    // The theme's font comes after construction, and with a switch of theme.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) {
        _fitHeight(width());
    }
}

void PathText::_fitHeight(int width) {
    // The width decides the lines, and the lines the height: the layout is
    // asked again only when that changes, so it settles at once.
    const int fitted = heightAt(width);
    if (fitted != height()) {
        setFixedHeight(fitted);
    }
}

}  // namespace lumbrisk
