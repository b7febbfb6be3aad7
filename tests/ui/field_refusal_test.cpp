#include <gtest/gtest.h>

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <string>
#include <vector>

#include "ui/widgets/field_refusal.h"

namespace lumbrisk {
namespace {

// A form as the dialogs build it: a total at the top, fields in three kinds
// of rows (alone in the column, behind "Rs " in a row layout, inside a row
// widget at the bottom of a tall scrolling part) and the buttons.
struct Form {
    QWidget window;
    QLabel* total = new QLabel(QStringLiteral("Payable: Rs 256.00"));
    QLineEdit* plain = new QLineEdit;
    QLineEdit* money = new QLineEdit;
    QScrollArea* scroll = new QScrollArea;
    QLineEdit* deep = new QLineEdit;
    QPushButton* save = new QPushButton(QStringLiteral("Save"));

    Form() {
        auto* column = new QVBoxLayout(&window);
        column->addWidget(total);
        plain->setObjectName(QStringLiteral("plain"));
        column->addWidget(plain);
        auto* row = new QHBoxLayout;
        row->addWidget(new QLabel(QStringLiteral("Rs ")));
        money->setObjectName(QStringLiteral("money"));
        row->addWidget(money, 1);
        column->addLayout(row);
        auto* content = new QWidget;
        auto* inner = new QVBoxLayout(content);
        inner->addSpacing(900);
        auto* rowWidget = new QWidget;
        auto* rowLayout = new QHBoxLayout(rowWidget);
        deep->setObjectName(QStringLiteral("deep"));
        rowLayout->addWidget(deep);
        inner->addWidget(rowWidget);
        scroll->setWidget(content);
        scroll->setWidgetResizable(true);
        column->addWidget(scroll, 1);
        column->addWidget(save);
        window.resize(320, 400);
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
};

// The part of `widget` on screen, in its window (a scroll area clips what
// it holds).
QRect inWindow(const QWidget* widget) {
    const QRect visible = widget->visibleRegion().boundingRect();
    return QRect(widget->mapTo(widget->window(), visible.topLeft()), visible.size());
}

TEST(FieldRefusal, TheMessageStandsUnderTheFieldWhichTakesTheKeysUntilItsTextChanges) {
    struct Case {
        const char* what;
        QLineEdit* Form::*field;
    };
    const std::vector<Case> cases = {
        {"a field alone in the column", &Form::plain},
        {"a field behind Rs in a row", &Form::money},
        {"a field at the bottom of a scrolling part", &Form::deep},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Form form;
        QLineEdit* field = form.*c.field;
        field->setText(QStringLiteral("2oo"));
        // The button keeps the focus that its key press gave it.
        form.save->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(showFieldRefusal(field, QStringLiteral("Enter a valid amount.")));
        QApplication::processEvents();
        QWidget* line = fieldRefusalLine(field);
        ASSERT_NE(line, nullptr);
        EXPECT_EQ(line->objectName(), field->objectName() + QStringLiteral("Refusal"));
        EXPECT_EQ(QApplication::focusWidget(), field);
        EXPECT_EQ(field->selectedText(), QStringLiteral("2oo"));
        // Under the field, over nothing else: the total and the button show.
        EXPECT_FALSE(inWindow(line).isEmpty());
        EXPECT_GE(inWindow(line).top(), inWindow(field).bottom());
        EXPECT_FALSE(inWindow(line).intersects(inWindow(form.total)));
        EXPECT_FALSE(inWindow(line).intersects(inWindow(form.save)));
        if (field == form.deep) {
            const QRect inViewport(field->mapTo(form.scroll->viewport(), QPoint(0, 0)),
                                   field->size());
            EXPECT_TRUE(form.scroll->viewport()->rect().contains(inViewport));
        }
        // The next key replaces what was refused, and the message goes.
        QTest::keyClicks(field, QStringLiteral("200"));
        EXPECT_EQ(field->text(), QStringLiteral("200"));
        EXPECT_EQ(fieldRefusalLine(field), nullptr);
    }
}

TEST(FieldRefusal, OneRefusalAtATimeAndNoneForAFieldOutOfSight) {
    Form form;
    ASSERT_TRUE(showFieldRefusal(form.plain, QStringLiteral("Enter the name.")));
    ASSERT_TRUE(showFieldRefusal(form.money, QStringLiteral("Enter the amount.")));
    EXPECT_EQ(fieldRefusalLine(form.plain), nullptr);
    ASSERT_NE(fieldRefusalLine(form.money), nullptr);
    // A second refusal of the same field reuses its line.
    ASSERT_TRUE(showFieldRefusal(form.money, QStringLiteral("Too much.")));
    EXPECT_EQ(form.window.findChildren<QLabel*>(QStringLiteral("moneyRefusal")).size(), 1);
    EXPECT_EQ(static_cast<QLabel*>(fieldRefusalLine(form.money))->text(),
              QStringLiteral("Too much."));

    form.plain->hide();
    EXPECT_FALSE(showFieldRefusal(form.plain, QStringLiteral("Enter the name.")));
    EXPECT_FALSE(showFieldRefusal(nullptr, QStringLiteral("Enter the name.")));
}

}  // namespace
}  // namespace lumbrisk
