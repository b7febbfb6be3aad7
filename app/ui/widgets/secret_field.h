#pragma once

#include <QString>

class QDialog;
class QLineEdit;
class QMenu;

namespace lumbrisk {

// Makes `edit` a field for a PIN or password: no undo or redo (keys or
// menu) that could bring an earlier entry back, no predictive input.
void keepSecretField(QLineEdit* edit);

// Overwrites what `edit` holds of its text, where it is stored (the text
// and the undo history the field keeps of each typed character), and
// empties it. Emits no signal of `edit`.
void wipeSecretField(QLineEdit* edit);

// Wipes every secret field of `dialog` as it closes, whatever its answer.
void wipeSecretFieldsWhenFinished(QDialog* dialog);

// Shows `text` in a secret field: a field whose text is replaced or emptied
// is wiped first.
void syncSecretField(QLineEdit* edit, const QString& text);

// The context menu a secret field offers: the standard one without undo and
// redo. The caller owns it.
QMenu* secretFieldMenu(QLineEdit* edit);

}  // namespace lumbrisk
