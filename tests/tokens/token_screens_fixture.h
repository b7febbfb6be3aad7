/*
 * Gives a test the services that token mode's screens need and a shown navigator to put the
 * screens in. `environment()` bundles pointers to the fixture's own services with a PIN prompt and
 * a session check that answer at once, so the screens work on the same stores that the test reads.
 */
#pragma once

// Token mode's screens offscreen over their own stores, in one navigator.
#include <QLabel>
#include <QString>
#include <memory>

#include "printing/service/printer_service.h"
#include "printing/service/windows_print_service.h"
#include "tokens/storage/inventory_service.h"
#include "tokens/storage/token_store_service.h"
#include "tokens/token_files_fixture.h"
#include "tokens/views/token_view_kit.h"
#include "ui/widgets/navigator.h"

namespace lumbrisk::testing {

// A function with a by-value parameter keeps the answer in the coroutine's own frame; a lambda
// that was itself the coroutine would lose its captures once the lambda was gone.
inline QCoro::Task<bool> answerOf(bool value) {
    co_return value;
}

class TokenScreensFixture : public TokenFilesFixture {
public:
    TokenScreensFixture()
        : tokens(*settings, documents()), inventory(*settings, documents(), temporary()) {
        WindowsPrintService::Config config;
        config.settings = settings.get();
        transport = std::make_unique<WindowsPrintService>(config);
        printer = std::make_unique<PrinterService>(*transport);
        // Both guides are marked as seen so that none opens over a screen; a test about guides
        // sets its flag back to false.
        settings->setBool("homeGuideShown", true);
        settings->setBool("startupGuideShown", true);
        navigator.resize(1000, 700);
        navigator.show();
    }

    // The screens' services; the PIN prompt answers `pinVerified`.
    TokenModeEnvironment environment(bool pinVerified = true) {
        TokenModeEnvironment result;
        result.tokenStore = &tokens;
        result.inventory = &inventory;
        result.printer = printer.get();
        result.settings = settings.get();
        result.verifyPin = [pinVerified](QWidget*) { return answerOf(pinVerified); };
        result.checkSession = [](QWidget*) { return answerOf(true); };
        return result;
    }

    // Empty when no snack bar exists, so callers can compare the text without a null check.
    QString snackBar() const {
        auto* bar = navigator.findChild<QLabel*>(QStringLiteral("snackBar"));
        return bar ? bar->text() : QString();
    }

    TokenStoreService tokens;
    InventoryService inventory;
    std::unique_ptr<WindowsPrintService> transport;
    std::unique_ptr<PrinterService> printer;
    // Declared last and so destroyed first, with the screens in it, while the services they point
    // to still exist.
    Navigator navigator;
};

}  // namespace lumbrisk::testing
