#pragma once

#include <QString>
#include <string>

namespace lumbrisk {

// Text crosses the Qt boundary here: Qt keeps UTF-16, the rest of the
// program UTF-8 `std::string`.
std::string utf8(const QString& text);
// UTF-8 text trimmed of Unicode white space.
std::string trimmedUtf8(const QString& text);
QString qtext(const std::string& text);

}  // namespace lumbrisk
