/*
 * Passes an address to the replacement opener if one is set, otherwise to the desktop through
 * QDesktopServices; setting an empty function brings the desktop opener back.
 */
#include "platform/url_opener.h"

#include <QDesktopServices>
#include <QUrl>

namespace lumbrisk {
namespace {

std::function<bool(const QString&)>& opener() {
    static std::function<bool(const QString&)> current;
    return current;
}

}  // namespace

bool openExternalUrl(const QString& address) {
    if (opener()) {
        return opener()(address);
    }
    return QDesktopServices::openUrl(QUrl(address, QUrl::StrictMode));
}

void setUrlOpenerForTesting(std::function<bool(const QString&)> replacement) {
    opener() = std::move(replacement);
}

}  // namespace lumbrisk
