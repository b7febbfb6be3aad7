#pragma once

#include <QString>

class QWidget;

namespace lumbrisk {

// The legal pages of the product's web site, opened in the external browser.
class LegalLinks {
public:
    LegalLinks() = delete;

    static QString termsAndConditions();
    static QString privacyPolicy();
    static QString accountDeletion();
    // The contact page the offline help points to.
    static QString contactPage();

    // Opens `address` in the external browser; when that fails and `context`
    // still exists, says so in a snack bar. Answers whether it opened.
    static bool open(QWidget* context, const QString& address);
};

}  // namespace lumbrisk
