/*
 * Drives the real designer window, and the launcher that opens it, with simulated mouse, keyboard
 * and button events. Widgets are looked up by object name, so renaming one breaks these tests. The
 * DesignerScreen tests own their window and read its state after each event, turning template dots
 * into canvas points through the page scale. The DesignerLaunch tests wait for openReceiptDesigner
 * to finish, so the click that closes the designer has to be queued on a timer before the wait
 * begins.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPalette>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QtTest/QTest>
#include <memory>

#include "designer/core/designer_launch_plan.h"
#include "designer/views/designer_launchers.h"
#include "designer/views/print_template_designer_screen.h"
#include "designer/views/receipt_canvas.h"
#include "printing/core/billing_print_design_template.h"
#include "store/records/billing_json.h"
#include "support/shown_layers.h"
#include "support/task_runner.h"
#include "ui/base/qt_text.h"
#include "ui/widgets/navigator.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {
namespace {

using Template = BillingPrintDesignTemplate;

// Opens the built-in bill, so elements such as "shop", "title" and "slot" exist at known
// positions. The window is 1280 points wide, which keeps the toolbar on one row until the wrapping
// test narrows it. The caller owns the window.
std::unique_ptr<PrintTemplateDesignerScreen> billDesigner(const char* paper = "58mm") {
    PrintTemplateDesignerOptions options;
    options.title = "Bill Print Designer";
    options.paperSize = paper;
    options.allowBillItemsArea = true;
    options.helpText = "Useful fields: {total}.";
    options.templateJson = Template::defaultBillJsonForPaperSize(paper);
    auto screen = std::make_unique<PrintTemplateDesignerScreen>(options);
    screen->resize(1280, 800);
    screen->show();
    return screen;
}

// An unknown id gives a null value held in a static, so the returned reference stays valid.
// Callers that compare an element before and after an edit copy the result first.
const Json& element(const PrintTemplateDesignerScreen& screen, const std::string& id) {
    for (const auto& e : screen.state()._elements()) {
        if (e["id"] == id) {
            return e;
        }
    }
    static const Json none;
    return none;
}

// A point inside an element's box on the canvas, `inset` points from its
// top-left corner.
QPoint pointIn(const PrintTemplateDesignerScreen& screen, const std::string& id, double inset = 4) {
    const Json& e = element(screen, id);
    // Positions are stored in dots, while the canvas works in points with a margin round the page.
    // For the title at x = 16 the point is the margin + 16 x 0.78125 + 4, so the margin + 16.5,
    // with the fraction cut off by the cast.
    const double s = screen.canvas()->pageScale();
    return QPoint(static_cast<int>(ReceiptCanvas::kMargin + e["x"].get<double>() * s + inset),
                  static_cast<int>(ReceiptCanvas::kMargin + e["y"].get<double>() * s + inset));
}

// Presses, moves once and releases, in the widget's own coordinates. A drag by (0, 0) acts as a
// plain click, which is how an element is selected.
void drag(QWidget* widget, QPoint from, QPoint by) {
    QTest::mousePress(widget, Qt::LeftButton, {}, from);
    const QPoint to = from + by;
    // In a move event no button changes, so the first button argument is NoButton, while the
    // second says that the left one is still held. Without the held button this would be a hover
    // and not a drag.
    QMouseEvent move(QEvent::MouseMove, QPointF(to), widget->mapToGlobal(QPointF(to)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(widget, &move);
    QTest::mouseRelease(widget, Qt::LeftButton, {}, to);
}

// A missing label gives an empty string, so the comparison in the test fails with a message and
// there is no null pointer to follow.
QString labelText(QWidget* root, const char* name) {
    auto* label = root->findChild<QLabel*>(QString::fromUtf8(name));
    return label != nullptr ? label->text() : QString();
}

TEST(DesignerScreen, DraggingAnElementSelectsAndMovesItInDots) {
    auto screen = billDesigner();
    EXPECT_EQ(screen->canvas()->pageScale(), 0.78125);
    EXPECT_EQ(screen->canvas()->width(), 300 + 2 * ReceiptCanvas::kMargin);
    // 39 points right and 8 down at 0.78125 points per dot: 49.92 and 10.24 dots.
    drag(screen->canvas(), pointIn(*screen, "title"), QPoint(39, 8));
    ASSERT_TRUE(screen->state().selectedId());
    EXPECT_EQ(*screen->state().selectedId(), "title");
    // The moved distance is divided by the scale and added without snapping: 16 + 49.92 = 65.92.
    // That is the number the panel then shows with its two decimals.
    EXPECT_DOUBLE_EQ(element(*screen, "title")["x"].get<double>(), 16 + 39 / 0.78125);
    EXPECT_DOUBLE_EQ(element(*screen, "title")["y"].get<double>(), 116 + 8 / 0.78125);
    EXPECT_EQ(labelText(screen.get(), "designerPanelHeading"), "TEXT");
    auto* x = screen->findChild<QLineEdit*>("designerFieldX");
    ASSERT_NE(x, nullptr);
    EXPECT_EQ(x->text(), "65.92");

    // Far past the left edge: held at 0.
    drag(screen->canvas(), pointIn(*screen, "title"), QPoint(-200, 0));
    // 200 points are 256 dots, which would put the element at 65.92 - 256, about -190.
    EXPECT_EQ(element(*screen, "title")["x"].get<double>(), 0);
}

TEST(DesignerScreen, CornerHandleResizesTheSelectedElement) {
    auto screen = billDesigner();
    // The corner can be dragged only on a selected element, so this click has to come first.
    drag(screen->canvas(), pointIn(*screen, "slot"), QPoint(0, 0));  // select
    // A copy, because the drag changes the element and the old size is needed for the comparison.
    const Json before = element(*screen, "slot");
    const double s = screen->canvas()->pageScale();
    // x + w and y + h give the lower right corner in dots. Going 3 points back inside puts the
    // press on the handle and not beside the element.
    const QPoint corner(
        static_cast<int>(ReceiptCanvas::kMargin +
                         (before["x"].get<double>() + before["w"].get<double>()) * s - 3),
        static_cast<int>(ReceiptCanvas::kMargin +
                         (before["y"].get<double>() + before["h"].get<double>()) * s - 3));
    // At 0.78125 points per dot this makes the element 64 dots narrower and 32 dots taller, while
    // its left edge stays where it was.
    drag(screen->canvas(), corner, QPoint(-50, 25));
    const Json& after = element(*screen, "slot");
    EXPECT_EQ(after["x"], before["x"]);
    EXPECT_DOUBLE_EQ(after["w"].get<double>(), before["w"].get<double>() - 50 / s);
    EXPECT_DOUBLE_EQ(after["h"].get<double>(), before["h"].get<double>() + 25 / s);
}

TEST(DesignerScreen, PanelNumberFieldsSendParsedValuesOnly) {
    auto screen = billDesigner();
    QApplication::setActiveWindow(screen.get());
    // A widget gets the keyboard focus only in an active window, and the checks below depend on
    // which field has it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
    auto* x = screen->findChild<QLineEdit*>("designerFieldX");
    ASSERT_NE(x, nullptr);
    x->setFocus();
    x->selectAll();
    // Nothing has been clicked, yet the edit reaches "shop": that element is already selected when
    // the window opens. The selected text is replaced by the first key, and each key after that is
    // another edit.
    QTest::keyClicks(x, "-5");
    EXPECT_EQ(element(*screen, "shop")["x"].get<double>(), 0);
    // Writing the stored 0 back now would change the text under the user's cursor, so the field
    // and the design may differ until the focus leaves.
    EXPECT_EQ(x->text(), "-5");  // the typed text stays while focused
    x->selectAll();
    QTest::keyClicks(x, "abc");
    EXPECT_EQ(element(*screen, "shop")["x"].get<double>(), 0);
    x->selectAll();
    // The keys arrive one by one, so the field holds "1" and "1e" on the way; the check looks at
    // the design after the last key.
    QTest::keyClicks(x, "1e3");
    EXPECT_EQ(element(*screen, "shop")["x"].get<double>(), 1000);
    EXPECT_EQ(x->text(), "1e3");

    auto* color = screen->findChild<QLineEdit*>("designerFieldColor");
    ASSERT_NE(color, nullptr);
    // Moving the focus here also takes it from the X field, which is what the last check of this
    // test relies on.
    color->setFocus();
    color->selectAll();
    QTest::keyClicks(color, "a1b2c3");
    // The design stores the colour in one form, with # and capitals, while the focused field keeps
    // the text as typed.
    EXPECT_EQ(element(*screen, "shop")["color"], "#A1B2C3");
    EXPECT_EQ(color->text(), "a1b2c3");
    // Leaving the X field writes its number back in the short form.
    EXPECT_EQ(x->text(), "1000");
}

TEST(DesignerScreen, BillAreaButtonAddsTheLayoutAndThePanelExplainsIt) {
    auto screen = billDesigner("80mm");
    auto* button = screen->findChild<QToolButton*>("designerAdd_billItemsArea");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "Bill Area");
    // The options allow the bill area and no stock table, so that button must not be made at all.
    EXPECT_EQ(screen->findChild<QToolButton*>("designerAdd_stockTable"), nullptr);
    button->click();
    EXPECT_EQ(labelText(screen.get(), "designerPanelHeading"), "BILLITEMSAREA");
    EXPECT_TRUE(labelText(screen.get(), "designerHelp")
                    .startsWith("Use this area as the first row zone for repeating bill items."));
    // The bill area has a row height in place of a font size. The panel has to drop the fields of
    // the earlier selection, because a leftover one would still be found by name.
    EXPECT_NE(screen->findChild<QLineEdit*>("designerFieldRowHeight"), nullptr);
    EXPECT_EQ(screen->findChild<QLineEdit*>("designerFieldFontSize"), nullptr);
}

TEST(DesignerScreen, ToolbarWrapsWhenTheWindowIsNarrow) {
    auto screen = billDesigner();
    auto* text = screen->findChild<QToolButton*>("designerAdd_text");
    auto* image = screen->findChild<QToolButton*>("designerAdd_image");
    ASSERT_NE(text, nullptr);
    ASSERT_NE(image, nullptr);
    // The layout runs from queued events, so positions read before this could be out of date. The
    // same holds after the resize.
    QApplication::processEvents();
    EXPECT_EQ(image->y(), text->y());
    screen->resize(700, 800);
    QApplication::processEvents();
    EXPECT_GT(image->y(), text->y());
    // The toolbar has to grow with the new row, or the wrapped buttons would be cut off at its
    // lower edge.
    EXPECT_GE(screen->findChild<QWidget*>("designerToolbar")->height(),
              image->y() + image->height());
}

TEST(DesignerScreen, DeletingEverythingLeavesTheEmptyPanel) {
    auto screen = billDesigner();
    // Taken before the loop, since the list gets shorter with each click.
    const std::size_t count = screen->state()._elements().size();
    for (std::size_t i = 0; i < count; ++i) {
        // Looked up again each time, because the panel may be rebuilt after a deletion. Finding
        // the button also shows that another element was selected, as the panel has no Delete
        // button without a selection.
        auto* remove = screen->findChild<QPushButton*>("designerDelete");
        ASSERT_NE(remove, nullptr);
        remove->click();
    }
    EXPECT_TRUE(screen->state()._elements().empty());
    EXPECT_EQ(labelText(screen.get(), "designerPanelEmpty"), "Select an object to edit it.");
    EXPECT_EQ(screen->findChild<QPushButton*>("designerDelete"), nullptr);
    EXPECT_EQ(screen->findChild<QPushButton*>("designerDuplicate"), nullptr);
}

TEST(DesignerScreen, SaveReturnsTheTemplateAndBackReturnsNothing) {
    auto saving = billDesigner();
    int closed = 0;
    QObject::connect(saving.get(), &PrintTemplateDesignerScreen::closed, [&] { ++closed; });
    saving->findChild<QPushButton*>("designerSave")->click();
    ASSERT_TRUE(saving->result());
    // The result has to be the same text that the state gives for saving, so the window adds
    // nothing of its own.
    EXPECT_EQ(*saving->result(), saving->state()._saveJson());
    EXPECT_EQ(closed, 1);

    auto leaving = billDesigner();
    leaving->findChild<QToolButton*>("designerBack")->click();
    // An empty result is how the caller tells leaving from saving.
    EXPECT_FALSE(leaving->result());
}

// The question Escape asks before it drops a changed design, once shown.
QWidget* discardQuestion(QWidget* screen) {
    // A dialog that was already answered may still be a child of the screen, and other questions
    // may share the object name, so both visibility and title are checked.
    for (auto* dialog : screen->findChildren<QWidget*>(QStringLiteral("confirmDialog"))) {
        auto* title = dialog->findChild<QLabel*>(QStringLiteral("dialogTitle"));
        if (dialog->isVisible() && title && title->text() == QStringLiteral("Discard changes?")) {
            return dialog;
        }
    }
    return nullptr;
}

// Escape in a field of the properties panel, where people press it to get
// out of a half-typed value, ends that edit: the design keeps what was
// typed and the designer stays. Elsewhere Escape leaves at once when
// nothing changed and asks before it drops a changed design: "Keep
// editing" stays, "Discard" leaves without a result. The back arrow leaves
// without asking.
TEST(DesignerScreen, EscapeEndsAFieldEditAndAsksBeforeDroppingAChangedDesign) {
    for (const bool change : {false, true}) {
        SCOPED_TRACE(change ? "changed" : "unchanged");
        // A new window for each round, so the edit made in one round cannot count as a change in
        // the other.
        auto screen = billDesigner();
        QApplication::setActiveWindow(screen.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(screen.get()));
        int closed = 0;
        QObject::connect(screen.get(), &PrintTemplateDesignerScreen::closed, [&] { ++closed; });
        auto* x = screen->findChild<QLineEdit*>("designerFieldX");
        ASSERT_NE(x, nullptr);
        x->setFocus(Qt::OtherFocusReason);
        x->selectAll();
        if (change) {
            QTest::keyClicks(x, "40");
        }
        QTest::keyClick(x, Qt::Key_Escape);
        // The first Escape only ends the edit: the field loses the focus, and the window stays
        // open even when nothing was typed.
        EXPECT_EQ(closed, 0);
        EXPECT_FALSE(x->hasFocus());
        // 18 is where the built-in bill places the shop name, so the unchanged round shows that
        // Escape alone writes nothing to the design.
        EXPECT_EQ(element(*screen, "shop")["x"].get<double>(), change ? 40 : 18);
        EXPECT_EQ(x->text(), change ? "40" : "18");
        EXPECT_EQ(screen->hasChanges(), change);

        // Sent to whatever took the focus after the field lost it, which is where a second key
        // press by the user would go.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        if (change) {
            QWidget* question = discardQuestion(screen.get());
            ASSERT_NE(question, nullptr);
            question->findChild<QPushButton*>("cancelButton")->click();
            // Lets the answer reach the designer before the state is checked.
            QApplication::processEvents();
            EXPECT_EQ(closed, 0);
            EXPECT_EQ(element(*screen, "shop")["x"].get<double>(), 40);

            // Goes to the canvas directly, so the second question does not depend on where the
            // focus went when the dialog closed.
            QTest::keyClick(screen->canvas(), Qt::Key_Escape);
            question = discardQuestion(screen.get());
            ASSERT_NE(question, nullptr);
            question->findChild<QPushButton*>("confirmButton")->click();
            QApplication::processEvents();
        } else {
            EXPECT_EQ(discardQuestion(screen.get()), nullptr);
        }
        // Both rounds close exactly once: the unchanged one on the second Escape, the changed one
        // only after Discard.
        EXPECT_EQ(closed, 1);
        EXPECT_FALSE(screen->result());
    }

    auto leaving = billDesigner();
    // Changes the design first, so the missing question below is due to the back arrow and not to
    // an unchanged design.
    leaving->apply([](PrintTemplateDesignerState& s) { s._addElement("text"); });
    leaving->findChild<QToolButton*>("designerBack")->click();
    EXPECT_EQ(discardQuestion(leaving.get()), nullptr);
    EXPECT_FALSE(leaving->result());
}

// The sample rows of the bill, stock and token summary previews, on both
// papers, shown in a window of each counter PC's size and in both themes:
// each text shows only the lines its box holds whole (a product name too
// long for its column is cut with an ellipsis on its one line, never
// wrapped under the row's rule).
TEST(DesignerScreen, TheSampleRowsShowWholeInTheirRows) {
    const std::pair<const char*, DesignTemplateKind> kinds[] = {
        {"bill", DesignTemplateKind::Bill},
        {"stock", DesignTemplateKind::StockReport},
        {"token summary", DesignTemplateKind::TokenSummary}};
    for (const auto& [name, kind] : kinds) {
        for (const char* paper : {"58mm", "80mm"}) {
            // One window for each kind and paper, 6 in all, is kept while theme and size change.
            // The 6 combinations of these therefore also test laying out again in place, and the
            // checks run 36 times.
            PrintTemplateDesignerScreen screen(
                DesignerLaunchPlan::optionsFor(kind, BillingPrinterSettings::defaults(), paper));
            screen.show();
            for (const bool light : {true, false}) {
                for (const QSize window : {QSize(1024, 578), QSize(1366, 700), QSize(1920, 1012)}) {
                    SCOPED_TRACE(::testing::Message()
                                 << name << " " << paper << " " << window.width()
                                 << (light ? " light" : " dark"));
                    applyTheme(*qApp, light);
                    screen.resize(window);
                    QApplication::processEvents();
                    const ReceiptCanvas& canvas = *screen.canvas();
                    int sampleRows = 0;
                    for (const Json& element : canvas.preview().elements) {
                        // An element without a type is treated as text, so it is checked as well
                        // and not skipped.
                        const std::string type =
                            BillingJson::textOr(jsonField(element, "type"), "text");
                        if (type != "text" && type != "field") {
                            continue;
                        }
                        // The box is worked out with the same scale as the canvas uses, so it can
                        // be compared directly with the rectangles of the shown lines.
                        const CanvasRect placed =
                            DesignerCanvasGeometry::placement(element, canvas.pageScale());
                        const QRectF box(placed.left, placed.top, placed.width, placed.height);
                        const auto lines = canvas.shownLines(element);
                        const QString text =
                            qtext(BillingJson::textOr(jsonField(element, "text"), ""));
                        // Starts at the second line, so a first line taller than its box is not
                        // counted as a failure. The 0.01 allows for rounding in the font
                        // measurements.
                        for (std::size_t i = 1; i < lines.size(); ++i) {
                            EXPECT_LE(lines[i].rect.bottom(), box.bottom() + 0.01)
                                << text.toStdString() << " line " << i;
                        }
                        if (text == QStringLiteral("Sample Item 1")) {
                            ++sampleRows;
                            ASSERT_EQ(lines.size(), 1u);
                            // Only the beginning is compared, because a narrow column may cut the
                            // name short with an ellipsis.
                            EXPECT_TRUE(lines[0].text.startsWith(QStringLiteral("Sample")))
                                << lines[0].text.toStdString();
                        }
                    }
                    // Guards the checks above: if the sample row were missing or renamed, the loop
                    // would otherwise pass without having looked at it.
                    EXPECT_EQ(sampleRows, 1);
                }
            }
        }
    }
    // Theme and palette belong to the whole application, so they are put back for the tests that
    // run after this one.
    qApp->setStyleSheet(QString());
    qApp->setPalette(QPalette());
}

// Presses a button of the first top-level widget named `window` (any, when
// empty) once it shows.
void pressLater(const QString& window, const QString& button) {
    // The function has to outlive this call, since timers run it later, and it has to be able to
    // queue itself again. It therefore sits behind a shared pointer of which it holds a copy.
    auto attempt = std::make_shared<std::function<void()>>();
    *attempt = [window, button, attempt] {
        for (QWidget* top : lumbrisk::testing::shownLayers()) {
            if ((window.isEmpty() || top->objectName() == window) && top->isVisible()) {
                if (auto* target = top->findChild<QAbstractButton*>(button)) {
                    target->click();
                    // Ends the search at once, because the click may have closed the window and
                    // changed the list of layers. It also ends the retries, so one call presses
                    // one button.
                    return;
                }
            }
        }
        // The window may not be up yet at the first attempt, so the search is repeated every 10 ms
        // until the button is found.
        QTimer::singleShot(10, *attempt);
    };
    // Even with no delay the function waits for the event loop, so the caller can queue the press
    // first and then open the window that it is for.
    QTimer::singleShot(0, *attempt);
}

// The designer window shown now, if any.
PrintTemplateDesignerScreen* openDesigner() {
    for (QWidget* top : lumbrisk::testing::shownLayers()) {
        if (auto* designer = qobject_cast<PrintTemplateDesignerScreen*>(top)) {
            // Skips a designer that is closed or hidden but not yet deleted.
            if (designer->isVisible()) {
                return designer;
            }
        }
    }
    return nullptr;
}

TEST(DesignerLaunch, SavingHandsBackTheDesignOfTheGivenTemplate) {
    QWidget sheet;
    sheet.show();
    const std::string mine = Template::enableWindowsDesigner(
        R"({"pageWidth":576,"elements":[{"id":"t","type":"text","text":"Mine"}]})");
    std::optional<PrintTemplateDesignerOptions> seen;
    // Copies the options while the designer is open, because the window may be gone once the
    // launch has finished. It is queued before the press so that it looks first; if it finds no
    // designer, seen stays empty and the assertion below fails.
    QTimer::singleShot(0, [&seen] {
        if (auto* designer = openDesigner()) {
            seen = designer->state().options();
        }
    });
    pressLater("printTemplateDesigner", "designerSave");
    const auto design =
        testing::run(openReceiptDesigner(&sheet, DesignTemplateKind::StockReport, "80mm", mine));
    ASSERT_TRUE(design);
    const Json saved = Template::decode(*design);
    // The text comes from the template passed in, which shows that a filled one is not replaced by
    // the built-in stock report.
    EXPECT_EQ(saved["elements"][0]["text"], "Mine");
    ASSERT_TRUE(seen);
    EXPECT_EQ(seen->paperSize, "80mm");
    EXPECT_EQ(seen->title, "Stock Report Designer");
    EXPECT_TRUE(seen->stockReportMode);
}

TEST(DesignerLaunch, ABlankTemplateOpensTheBuiltInDesignOfTheKindAndPaper) {
    QWidget sheet;
    sheet.show();
    for (const std::string& blank : {std::string(), std::string(" \n ")}) {
        // Each press serves one window, so it is queued again for every round.
        pressLater("printTemplateDesigner", "designerSave");
        const auto design =
            testing::run(openReceiptDesigner(&sheet, DesignTemplateKind::Kot, "58mm", blank));
        ASSERT_TRUE(design);
        // Compares the elements alone, because a saved template may differ from the built-in one
        // in other members, such as the Windows designer mark.
        EXPECT_EQ(Template::decode(*design)["elements"],
                  Template::decode(Template::defaultKotJsonForPaperSize("58mm"))["elements"]);
    }
}

TEST(DesignerLaunch, LeavingWithoutSavingGivesNothing) {
    QWidget sheet;
    sheet.show();
    pressLater("printTemplateDesigner", "designerBack");
    const auto design =
        testing::run(openReceiptDesigner(&sheet, DesignTemplateKind::Bill, "58mm", std::string()));
    // Even with a blank template, for which the built-in design was opened, leaving must not
    // return that design.
    EXPECT_FALSE(design);
}

TEST(DesignerLaunch, InsideANavigatorTheDesignerIsAPageThatLeavesOnSave) {
    Navigator navigator;
    auto* sheet = new QWidget;
    navigator.push(sheet);
    navigator.show();
    bool pushed = false;
    QObject::connect(&navigator, &QStackedWidget::currentChanged, [&] {
        // The signal comes again when the page is left, and the sheet is then on top. Keeping an
        // earlier true stops that second call from clearing the result.
        pushed = pushed || qobject_cast<PrintTemplateDesignerScreen*>(navigator.top()) != nullptr;
    });
    // The designer is a page inside the navigator here and not a window of its own, so no window
    // name is given and each shown layer is searched for the button.
    pressLater(QString(), "designerSave");
    const auto design =
        testing::run(openReceiptDesigner(sheet, DesignTemplateKind::Gtc, "58mm", std::string()));
    EXPECT_TRUE(pushed);
    // Only the sheet is left, so the launcher has removed the page that it pushed.
    EXPECT_EQ(navigator.depth(), 1);
    EXPECT_TRUE(design);
}

TEST(DesignerLaunch, ASheetClosedWhileTheDesignerIsOpenIgnoresTheResult) {
    // Created on the heap because the timer below deletes it while the launch is still being
    // waited for.
    auto* sheet = new QWidget;
    sheet->show();
    QTimer::singleShot(0, [sheet] {
        if (auto* designer = openDesigner()) {
            designer->findChild<QPushButton*>("designerSave")->click();
        }
        // Follows the click in the same callback, so a design has been saved by the time its sheet
        // is gone.
        delete sheet;
    });
    const auto design =
        testing::run(openReceiptDesigner(sheet, DesignTemplateKind::Kot, "58mm", std::string()));
    // The wait still has to end, and it gives nothing: with the sheet deleted there is no one left
    // to take the saved design.
    EXPECT_FALSE(design);
}

}  // namespace
}  // namespace lumbrisk
