#pragma once

#include <QString>
#include <functional>

namespace lumbrisk {

// Opens an address in the external browser. Tests replace the opener.
bool openExternalUrl(const QString& address);
void setUrlOpenerForTesting(std::function<bool(const QString&)> opener);

}  // namespace lumbrisk
