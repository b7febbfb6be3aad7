#pragma once

#include <QString>
#include <QWidget>

namespace lumbrisk {

// The share sheet of this desktop: there is no system one, so a text to
// share shows in a dialog of its own with its subject, "Copy" (to the
// clipboard) and "Close". Returns at once; the dialog closes itself and goes
// with `parent`.
void shareText(QWidget* parent, const QString& text, const QString& subject);

}  // namespace lumbrisk
