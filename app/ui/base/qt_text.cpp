/*
 * Converts text by copying it between QString and UTF-8 strings, with trimming done after the
 * conversion.
 */
#include "ui/base/qt_text.h"

#include "core/text.h"

namespace lumbrisk {

std::string utf8(const QString& text) {
    return text.toStdString();
}

std::string trimmedUtf8(const QString& text) {
    return trim(text.toStdString());
}

QString qtext(const std::string& text) {
    return QString::fromStdString(text);
}

}  // namespace lumbrisk
