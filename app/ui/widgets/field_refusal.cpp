/*
 * Puts a refusal message under the field it concerns and leads the user back to that field.
 * showFieldRefusal empties the refusal lines of the field's layer, gets or builds the field's own
 * line through lineFor, fills it and hands the field to focusRefusedField. Growing the dialog and
 * scrolling wait for a zero timer, because a line just inserted has no place in the layout yet.
 * The lasting state sits on the widgets: a line carries its field in a dynamic property, and an
 * emptied line stays in the layout to be used again.
 */
#include "ui/widgets/field_refusal.h"

#include <QAbstractSpinBox>
#include <QBoxLayout>
#include <QComboBox>
#include <QDialog>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScreen>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>
#include <optional>

#include "ui/widgets/dialog_layer.h"
#include "ui/widgets/error_line.h"
#include "ui/widgets/focus_kit.h"

namespace lumbrisk {

namespace {

// Dynamic property in which a refusal line keeps its field; an error line without it belongs to
// the form itself and is not touched here.
constexpr const char* kLineOf = "refusalLineOf";

QString lineName(const QWidget* field) {
    return field->objectName() + QStringLiteral("Refusal");
}

bool holds(QLayout* layout, const QWidget* widget) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == widget || (item->layout() && holds(item->layout(), widget))) {
            return true;
        }
    }
    return false;
}

bool isColumn(QLayout* layout) {
    auto* box = qobject_cast<QBoxLayout*>(layout);
    return box && (box->direction() == QBoxLayout::TopToBottom ||
                   box->direction() == QBoxLayout::BottomToTop);
}

struct Slot {
    QBoxLayout* column;
    int index;
};

// The innermost column of `layout` that stacks the row holding `widget`,
// with the row's place in it.
std::optional<Slot> columnIn(QLayout* layout, const QWidget* widget) {
    // With a column of title, row (label and field) and buttons, the field is found inside item 1.
    // The row's own layout is horizontal and gives no slot, so the answer is the outer column with
    // index 1, and the line goes in at 2, above the buttons.
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (item->widget() == widget || (item->layout() && holds(item->layout(), widget))) {
            if (item->layout()) {
                if (auto inner = columnIn(item->layout(), widget)) {
                    return inner;
                }
            }
            if (isColumn(layout)) {
                return Slot{static_cast<QBoxLayout*>(layout), i};
            }
            return std::nullopt;
        }
    }
    return std::nullopt;
}

// Where the line goes: under the row of the field, in the nearest column
// up from it (a field in a row of its own widget is placed under that row).
std::optional<Slot> slotUnder(QWidget* field) {
    // Each step up treats the parent widget as the row to look for, which gets past grids and
    // other layouts that are no column. The walk stops at the layer, so a dialog's line cannot
    // land in the page behind it.
    for (QWidget* row = field; row && !isLayer(row); row = row->parentWidget()) {
        QWidget* parent = row->parentWidget();
        if (parent && parent->layout()) {
            if (auto slot = columnIn(parent->layout(), row)) {
                return slot;
            }
        }
    }
    return std::nullopt;
}

void selectText(QWidget* field) {
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        line->selectAll();
    } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(field)) {
        spin->selectAll();
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(field)) {
        plain->selectAll();
    } else if (auto* rich = qobject_cast<QTextEdit*>(field)) {
        rich->selectAll();
    } else if (auto* combo = qobject_cast<QComboBox*>(field); combo && combo->lineEdit()) {
        combo->lineEdit()->selectAll();
    }
}

// A dialog shorter than its content now grows to hold the new line, within
// its screen, so nothing in it is squeezed; a page keeps its size.
void growToFit(QWidget* window) {
    if (!qobject_cast<QDialog*>(window)) {
        return;
    }
    int wanted = window->sizeHint().height();
    if (const QScreen* screen = window->screen()) {
        // Leaves 40 pixels of the usable screen height free: with 768 available, a hint of 800
        // becomes 728. The dialog only ever grows here.
        wanted = std::min(wanted, screen->availableGeometry().height() - 40);
    }
    if (window->height() < wanted) {
        window->resize(window->width(), wanted);
    }
}

void focusNow(QWidget* field) {
    // Checked on each call, since the field may have been hidden or disabled between the first
    // call and the delayed one.
    if (!field->isVisible() || !field->isEnabled()) {
        return;
    }
    field->setFocus(Qt::OtherFocusReason);
    selectText(field);
    scrollIntoView(field);
}

// Runs `mended` whenever the field's text changes, for as long as `owner`
// lives.
template <typename Mended>
void whenTextChanges(QWidget* field, QObject* owner, Mended mended) {
    if (auto* line = qobject_cast<QLineEdit*>(field)) {
        QObject::connect(line, &QLineEdit::textChanged, owner, mended);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(field)) {
        QObject::connect(plain, &QPlainTextEdit::textChanged, owner, mended);
    } else if (auto* rich = qobject_cast<QTextEdit*>(field)) {
        QObject::connect(rich, &QTextEdit::textChanged, owner, mended);
    } else if (auto* combo = qobject_cast<QComboBox*>(field)) {
        QObject::connect(combo, &QComboBox::currentTextChanged, owner, mended);
    } else if (auto* spin = qobject_cast<QAbstractSpinBox*>(field)) {
        // This base class offers no signal for text changes, so a spin box's line goes when
        // editing finishes.
        QObject::connect(spin, &QAbstractSpinBox::editingFinished, owner, mended);
    }
}

// Gives the field's existing line or builds one, so repeated refusals neither stack up lines nor
// connect the text signal twice. Null when no column can take a line.
ErrorLine* lineFor(QWidget* field) {
    QWidget* window = layerOf(field);
    for (auto* line : window->findChildren<ErrorLine*>()) {
        if (line->property(kLineOf).value<QObject*>() == field) {
            return line;
        }
    }
    const std::optional<Slot> slot = slotUnder(field);
    if (!slot) {
        return nullptr;
    }
    auto* line = new ErrorLine(lineName(field));
    line->setProperty(kLineOf, QVariant::fromValue<QObject*>(field));
    slot->column->insertWidget(slot->index + 1, line);
    QPointer<ErrorLine> guard(line);
    // The connection has the line as its context and ends with it. A change of text made by the
    // program clears the message just as typing does.
    whenTextChanges(field, line, [guard] {
        if (guard) {
            guard->showError({});
        }
    });
    return line;
}

}  // namespace

bool showFieldRefusal(QWidget* field, const QString& text) {
    // A field the form hides now (a closed section) cannot show it.
    if (!field || !field->isVisibleTo(layerOf(field))) {
        return false;
    }
    // This runs before the new line is sought, so an older message is gone even when no place is
    // found and the answer is false.
    for (auto* other : layerOf(field)->findChildren<ErrorLine*>()) {
        if (other->property(kLineOf).isValid()) {
            other->showError({});
        }
    }
    ErrorLine* line = lineFor(field);
    if (!line) {
        return false;
    }
    line->showError(text);
    focusRefusedField(field);
    // Once laid out, the message comes into view under its field.
    QPointer<ErrorLine> shown(line);
    QPointer<QWidget> refused(field);
    // The dialog grows first, as that changes what has to scroll. The field is scrolled to last,
    // so it wins when it and its message do not both fit.
    QTimer::singleShot(0, line, [shown, refused] {
        if (shown && refused && shown->isVisible()) {
            growToFit(layerOf(shown));
            scrollIntoView(shown);
            scrollIntoView(refused);
        }
    });
    return true;
}

void focusRefusedField(QWidget* field) {
    if (!field) {
        return;
    }
    focusNow(field);
    QPointer<QWidget> guard(field);
    // Repeats the focus once pending events have run; the field is the timer's context, so nothing
    // fires after its deletion.
    QTimer::singleShot(0, field, [guard] {
        if (guard) {
            focusNow(guard);
        }
    });
}

QWidget* fieldRefusalLine(const QWidget* field) {
    if (!field) {
        return nullptr;
    }
    for (auto* line : layerOf(field)->findChildren<ErrorLine*>()) {
        if (line->property(kLineOf).value<QObject*>() == field &&
            line->isVisibleTo(layerOf(line)) && !line->text().isEmpty()) {
            return line;
        }
    }
    return nullptr;
}

}  // namespace lumbrisk
