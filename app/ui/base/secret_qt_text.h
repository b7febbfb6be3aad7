#pragma once

#include <QString>

#include "core/secret_text.h"

namespace lumbrisk {

// The UTF-8 of a typed PIN or password, with no copy left behind on the way.
SecretText secretUtf8(const QString& text);

// Makes `mirror` (a controller's copy of a secret field's text) equal to
// `text` in storage of its own, overwriting its old storage first. Shared,
// the field's text would be copied anew on each key, and each shorter copy
// let go unwiped.
void mirrorSecret(QString& mirror, const QString& text);

// Overwrites the characters of `text` where they are stored, and so in every
// QString sharing them (a field's own text, a copy taken of it), then
// empties `text`. Text in read-only storage (a literal) is only let go.
void wipeSecret(QString& text) noexcept;

}  // namespace lumbrisk
