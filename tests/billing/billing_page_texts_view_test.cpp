// The Billing page's texts show whole from a small counter PC to a full HD
// monitor, in both themes, and a message never covers the bill's actions.
#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <memory>
#include <string>
#include <vector>

#include "billing/page/views/billing_page.h"
#include "billing/views/checkout_bar.h"
#include "dashboard_controller_support.h"
#include "dashboard_screen_support.h"
#include "ui/widgets/dialogs.h"
#include "ui/widgets/theme.h"

namespace lumbrisk::testing {
namespace {

// Whether `label` shows all of its text: on one line within its width, or,
// where it wraps, within its height.
bool wholeText(const QLabel* label) {
    const QRect room = label->contentsRect();
    if (label->wordWrap()) {
        return label->heightForWidth(room.width()) <= room.height();
    }
    return QFontMetrics(label->font()).horizontalAdvance(label->text()) <= room.width();
}

std::string namesOf(const std::vector<const QLabel*>& labels) {
    QString out;
    for (const QLabel* label : labels) {
        out += label->objectName() + QStringLiteral(" \"") + label->text() + QStringLiteral("\" ");
    }
    return out.toStdString();
}

class BillingPageTextsTest : public DashboardScreenTest {
protected:
    BillingDashboardScreen& openInWindow(BillingStoreSnapshot snapshot, QSize size) {
        seed(std::move(snapshot));
        BillingDashboardScreen& screen = open(size.width());
        // As in the program's window, whose layout grows it to what the page
        // asks.
        auto* hostLayout = new QVBoxLayout(_host.get());
        hostLayout->setContentsMargins(0, 0, 0, 0);
        hostLayout->addWidget(_navigator);
        _host->resize(size);
        spinEventLoop();
        return screen;
    }

    // The shown labels of `root` among `names` that cut their text.
    static std::vector<const QLabel*> cutLabels(const QWidget* root,
                                                std::initializer_list<const char*> names) {
        std::vector<const QLabel*> cut;
        for (const char* name : names) {
            for (const QLabel* label : root->findChildren<QLabel*>(QString::fromLatin1(name))) {
                if (label->isVisible() && !label->text().isEmpty() && !wholeText(label)) {
                    cut.push_back(label);
                }
            }
        }
        return cut;
    }
};

// A bill of 1250 pieces worth Rs 28500.00 and a manual item typed by hand:
// the bill's item count, the line's amount, the figures of the checkout bar
// and the entry's status line show whole at every size, in both themes; a
// snack bar stands clear of the bill's actions.
TEST_F(BillingPageTextsTest, EveryScreenShowsItsTextsWholeAndMessagesClearOfTheActions) {
    BillingStoreSnapshot snapshot = BillingStoreSnapshot::empty();
    snapshot.products = {stockProduct("p1", "Milk", 30, "8901")};
    snapshot.drafts = {storedDraft(1, {billLine("Ghee", 1250, 22.8), billLine("Tea", 2)})};
    BillingDashboardScreen& screen = openInWindow(std::move(snapshot), QSize(1024, 578));
    const QSize windows[] = {{1024, 578}, {1100, 652}, {1180, 652}, {1280, 652},
                             {1366, 700}, {1600, 860}, {1920, 1012}};
    for (const bool light : {true, false}) {
        applyTheme(*qApp, light);
        for (const QSize& window : windows) {
            SCOPED_TRACE(::testing::Message() << window.width() << "x" << window.height()
                                              << (light ? " light" : " dark"));
            _host->resize(window);
            spinEventLoop();
            auto* page = findVisible<BillingPage>(&screen, "billingPage");
            ASSERT_NE(page, nullptr);
            auto* bar = findVisible<CheckoutBar>(page, "checkoutBar");
            ASSERT_NE(bar, nullptr);
            EXPECT_TRUE(cutLabels(bar, {"pillLabel", "pillCount", "itemCount", "figureValue",
                                        "figureLabel"})
                            .empty())
                << namesOf(cutLabels(
                       bar, {"pillLabel", "pillCount", "itemCount", "figureValue", "figureLabel"}));
            EXPECT_TRUE(cutLabels(page, {"lineAmount", "lineName", "lineDetail"}).empty())
                << namesOf(cutLabels(page, {"lineAmount", "lineName", "lineDetail"}));

            QLineEdit* field = page->productField();
            field->setFocus();
            field->setText(QString());
            QTest::keyClick(field, Qt::Key_F);
            QTest::keyClick(field, Qt::Key_R);
            spinEventLoop();
            auto* status = findVisible<QLabel>(page, "statusText");
            ASSERT_NE(status, nullptr);
            EXPECT_TRUE(status->text().startsWith(QStringLiteral("Manual item.")));
            EXPECT_TRUE(wholeText(status)) << status->text().toStdString();
            QTest::keyClick(field, Qt::Key_Escape);

            showSnackBar(page, QStringLiteral("No new token-enabled items."));
            auto* message = _host->findChild<QLabel*>(QStringLiteral("snackBar"));
            ASSERT_NE(message, nullptr);
            const QRect shown(message->mapTo(_host.get(), QPoint(0, 0)), message->size());
            for (const QWidget* button : bar->findChildren<QWidget*>()) {
                if (button->isVisible() && button->inherits("QAbstractButton")) {
                    EXPECT_FALSE(shown.intersects(
                        QRect(button->mapTo(_host.get(), QPoint(0, 0)), button->size())))
                        << button->objectName().toStdString();
                }
            }
            EXPECT_TRUE(_host->rect().contains(shown));
            delete message;
        }
    }
    qApp->setStyleSheet(QString());
    qApp->setPalette(QPalette());
}

}  // namespace
}  // namespace lumbrisk::testing
