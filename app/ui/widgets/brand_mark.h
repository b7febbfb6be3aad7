#pragma once

#include <QLabel>
#include <QString>

namespace lumbrisk {

// The product's mark: a round badge `side` units across, with the
// accessible label "Lumbrisk logo".
QLabel* makeBrandMark(const QString& objectName, int side);

}  // namespace lumbrisk
