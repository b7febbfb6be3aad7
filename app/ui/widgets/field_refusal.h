#pragma once

#include <QString>

class QWidget;

namespace lumbrisk {

// How a form refuses what one of its fields holds. The message stands on a
// red line right under the field, inside the form, so it hides neither a
// total nor a button; the keyboard focus goes into the field with its text
// selected, so the next keys replace what was refused; and the line goes as
// soon as the field's text changes. Only one refusal shows in a window at a
// time.

// Shows `text` under `field` and puts the focus in it. The line is named
// after the field (its object name + "Refusal"). False, and nothing shown,
// when there is no field or no column of widgets to put the line in; the
// caller shows the message its own way then.
bool showFieldRefusal(QWidget* field, const QString& text);

// Puts the focus in `field` with its text selected, after the current
// events (a button that keeps the focus on its release, or the message
// shown for the refusal, cannot take it back), and brings it into view.
// Nothing happens when the field has gone or is hidden by then.
void focusRefusedField(QWidget* field);

// The refusal line shown under `field` now, if any.
QWidget* fieldRefusalLine(const QWidget* field);

}  // namespace lumbrisk
