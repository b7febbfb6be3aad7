#pragma once

// Billing Mode's window with dialogs over it, keys typed as the window system
// sends them: to the window that has the keys when each comes.
#include <QAbstractButton>
#include <QLabel>
#include <QWindow>
#include <string>
#include <vector>

#include "billing/page/views/billing_counter.h"
#include "billing_page_keys_support.h"

namespace lumbrisk::testing {

class DialogKeysTest : public BillingPageKeysTest {
protected:
    QWindow* window() { return _host->windowHandle(); }
    // A scanner as the window system types: every key to the window under
    // the dialog (it has not given the dialog the keys yet).
    void scanToWindow(const std::string& code) {
        pause();
        for (const char digit : code) {
            QTest::keyClick(window(), static_cast<Qt::Key>(digit));
        }
        QTest::keyClick(window(), Qt::Key_Return);
        QCoreApplication::processEvents();
    }
    void pressToWindow(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        pause();
        QTest::keyClick(window(), key, modifiers);
        QCoreApplication::processEvents();
    }
    std::string snack() {
        const auto* label = _host->findChild<QLabel*>("snackBar");
        return label ? label->text().toStdString() : std::string();
    }
    // The products of the saved bills' lines, in order.
    std::vector<std::string> savedLines() {
        std::vector<std::string> names;
        for (const auto& bill : controller().storeSnapshot().bills) {
            for (const auto& line : bill->items) {
                names.push_back(line.productName);
            }
        }
        return names;
    }
    QDialog* shownDialog(const char* name) { return openDialog<QDialog>(name); }
    // The stored open bill of `slot`.
    Lines storedLines(std::int64_t slot) {
        Lines out;
        const BillingStoreSnapshot stored = run(app().store.load(BillingStoreLoadScope::full));
        for (const auto& draft : stored.drafts) {
            if (draft->slotNumber == slot) {
                for (const auto& line : draft->items) {
                    out.emplace_back(line.productName, static_cast<std::int64_t>(line.quantity));
                }
            }
        }
        return out;
    }
    BillingCounter& counter() {
        return *_screen->findChild<BillingCounter*>(QString(), Qt::FindDirectChildrenOnly);
    }
    // The open bill of slot 1 comes to `want`, with nothing still on its way.
    void expectLines(const Lines& want) {
        EXPECT_TRUE(spinUntil(
            [&] {
                return linesOf(1) == want && !counter().controller().isAddingItem() &&
                       !controller().isMutatingDraft();
            },
            std::chrono::seconds(10)));
        EXPECT_EQ(linesOf(1), want);
    }
    void closeAll() {
        _host.reset();
        spinEventLoop();
    }
};

}  // namespace lumbrisk::testing
