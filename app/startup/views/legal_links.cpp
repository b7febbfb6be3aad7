/*
 * Builds the addresses of the legal and contact pages from the configured web address, and opens
 * an address in the external browser with a snack bar as the fallback message.
 */
#include "startup/views/legal_links.h"

#include <QPointer>
#include <QWidget>

#include "account/account_config.h"
#include "platform/url_opener.h"
#include "ui/widgets/dialogs.h"

namespace lumbrisk {
namespace {

// Strips trailing slashes from the base, so the path has to bring its own leading one: a base
// ending in two slashes plus "/terms" is joined by a single slash.
QString onSite(const char* pathAndQuery) {
    QString site = QString::fromStdString(AccountConfig::current().productWebAddress);
    while (site.endsWith(QLatin1Char('/'))) {
        site.chop(1);
    }
    return site + QLatin1String(pathAndQuery);
}

}  // namespace

QString LegalLinks::termsAndConditions() {
    return onSite("/terms");
}

QString LegalLinks::privacyPolicy() {
    return onSite("/privacy");
}

QString LegalLinks::accountDeletion() {
    return onSite("/contact?intent=account_deletion");
}

QString LegalLinks::contactPage() {
    return onSite("/contact");
}

bool LegalLinks::open(QWidget* context, const QString& address) {
    // The widget may be destroyed while the opener runs. An exception counts as a failure to open.
    const QPointer<QWidget> guard(context);
    bool opened = false;
    try {
        opened = openExternalUrl(address);
    } catch (...) {
        opened = false;
    }
    if (!opened && guard) {
        showSnackBar(guard, QStringLiteral("Unable to open link right now."), 4000);
    }
    return opened;
}

}  // namespace lumbrisk
