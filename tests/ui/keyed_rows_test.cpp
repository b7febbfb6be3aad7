#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include "ui/widgets/keyed_rows.h"

namespace lumbrisk {
namespace {

using Rows = KeyedRows<std::string>;

// A field, the rows (each a button showing its text) and a field after
// them, in a shown window.
struct RowWindow {
    QWidget window;
    QLineEdit* before = new QLineEdit;
    int made = 0;
    Rows* rows = new Rows([this](const std::string& text) {
        ++made;
        auto* button = new QPushButton(QString::fromStdString(text));
        button->setObjectName(QStringLiteral("row"));
        button->setFocusPolicy(Qt::StrongFocus);
        return button;
    });
    QLineEdit* after = new QLineEdit;

    RowWindow() {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(before);
        layout->addWidget(rows);
        layout->addWidget(after);
        window.show();
        QApplication::setActiveWindow(&window);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }

    void show(const std::vector<std::pair<std::string, std::string>>& items) {
        std::vector<Rows::Item> list;
        for (const auto& [key, text] : items) {
            list.push_back({key, text});
        }
        rows->setItems(std::move(list));
        // New rows of a shown column show after the current event.
        QCoreApplication::processEvents();
    }

    std::vector<QWidget*> widgets() const {
        std::vector<QWidget*> out;
        for (int i = 0; i < rows->count(); ++i) {
            out.push_back(rows->rowAt(i));
        }
        return out;
    }

    QString text(int row) const { return static_cast<QPushButton*>(rows->rowAt(row))->text(); }

    // The widgets Tab reaches from `from`, `steps` times.
    std::vector<QWidget*> tabWalk(QWidget* from, int steps) {
        from->setFocus(Qt::OtherFocusReason);
        std::vector<QWidget*> out;
        for (int i = 0; i < steps; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            out.push_back(QApplication::focusWidget());
        }
        return out;
    }
};

TEST(KeyedRows, OnlyNewAndChangedItemsMakeRows) {
    RowWindow w;
    w.show({{"a", "A"}, {"b", "B"}, {"c", "C"}});
    ASSERT_EQ(w.made, 3);
    const std::vector<QWidget*> first = w.widgets();

    // The same list again: nothing made, nothing moved.
    w.show({{"a", "A"}, {"b", "B"}, {"c", "C"}});
    EXPECT_EQ(w.made, 3);
    EXPECT_EQ(w.widgets(), first);

    // One item changed: one new row in its place, the others kept.
    w.show({{"a", "A"}, {"b", "B2"}, {"c", "C"}});
    EXPECT_EQ(w.made, 4);
    const std::vector<QWidget*> second = w.widgets();
    EXPECT_EQ(second[0], first[0]);
    EXPECT_NE(second[1], first[1]);
    EXPECT_EQ(second[2], first[2]);
    EXPECT_EQ(w.text(1), QStringLiteral("B2"));

    // One removed, one added on top, one moved to the end: no row made but
    // the new one, and the layout shows the new order.
    QPointer<QWidget> gone = second[1];
    w.show({{"d", "D"}, {"c", "C"}, {"a", "A"}});
    EXPECT_EQ(w.made, 5);
    EXPECT_EQ(w.rows->rowAt(1), first[2]);
    EXPECT_EQ(w.rows->rowAt(2), first[0]);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(w.rows->columnLayout()->itemAt(i)->widget(), w.rows->rowAt(i)) << i;
    }
    EXPECT_EQ(w.rows->columnLayout()->count(), 3);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(gone.isNull());

    // Equal keys match in order: removing the first of two equal items keeps
    // the second one's row.
    w.show({{"x", "X"}, {"x", "X"}, {"y", "Y"}});
    const std::vector<QWidget*> twins = w.widgets();
    w.show({{"x", "X"}, {"y", "Y"}});
    EXPECT_EQ(w.widgets(), (std::vector<QWidget*>{twins[0], twins[2]}));
}

TEST(KeyedRows, ANewRowTakesItsPlaceInTheTabOrderAndTheFocus) {
    RowWindow w;
    w.show({{"a", "A"}, {"b", "B"}, {"c", "C"}});
    w.rows->rowAt(1)->setFocus(Qt::OtherFocusReason);

    // The focused row changes: its replacement has the focus, and Tab walks
    // the rows in their order, from the field before to the field after.
    std::vector<Rows::Item> changed{{"a", "A"}, {"b", "B2"}, {"c", "C"}};
    w.rows->setItems(std::move(changed));
    EXPECT_EQ(QApplication::focusWidget(), w.rows->rowAt(1));
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), w.rows->rowAt(1));
    EXPECT_EQ(w.tabWalk(w.before, 4), (std::vector<QWidget*>{w.rows->rowAt(0), w.rows->rowAt(1),
                                                             w.rows->rowAt(2), w.after}));

    // A new first row, and a row removed while it has the focus: the row
    // that moves up into its place takes it.
    w.rows->rowAt(1)->setFocus(Qt::OtherFocusReason);
    w.show({{"z", "Z"}, {"a", "A"}, {"c", "C"}});
    EXPECT_EQ(QApplication::focusWidget(), w.rows->rowAt(1));
    EXPECT_EQ(w.tabWalk(w.before, 4), (std::vector<QWidget*>{w.rows->rowAt(0), w.rows->rowAt(1),
                                                             w.rows->rowAt(2), w.after}));

    // The row's own button opened a dialog that changed the list: when the
    // dialog goes, the window gives the focus to the row's replacement.
    w.rows->rowAt(1)->setFocus(Qt::OtherFocusReason);
    QWidget dialog;
    auto* field = new QLineEdit(&dialog);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    field->setFocus(Qt::OtherFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), field);
    std::vector<Rows::Item> again{{"z", "Z"}, {"a", "A2"}, {"c", "C"}};
    w.rows->setItems(std::move(again));
    EXPECT_EQ(QApplication::focusWidget(), field);
    EXPECT_EQ(w.window.focusWidget(), w.rows->rowAt(1));
}

}  // namespace
}  // namespace lumbrisk
