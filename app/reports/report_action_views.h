#pragma once

#include <QFrame>
#include <QLayout>
#include <QList>
#include <functional>
#include <string>
#include <vector>

#include "reports/report_action_boards.h"
#include "reports/reports_page_model.h"

class QPushButton;

namespace lumbrisk {

// The widgets of the Reports page's action boards, its date range card and
// its category button. Each draws what reports_core made for it and calls
// only the actions handed to it.

// Children left to right, wrapping onto new rows as the width runs out.
class FlowLayout : public QLayout {
    Q_OBJECT
public:
    explicit FlowLayout(int spacing, QWidget* parent = nullptr);
    ~FlowLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    void setGeometry(const QRect& rect) override;

private:
    int _layOut(const QRect& rect, bool apply) const;

    int _spacing;
    QList<QLayoutItem*> _items;
};

// A wrapping row of chips (`_DayCloseChip`), each named "chip".
QWidget* chipRow(const std::vector<std::string>& chips);

class DayCloseBoardView : public QFrame {
    Q_OBJECT
public:
    DayCloseBoardView(const DayCloseBoardData& board, std::function<void()> onClose,
                      QWidget* parent = nullptr);
};

class ExpenseBoardView : public QFrame {
    Q_OBJECT
public:
    // `onEdit` and `onDelete` get the row's index into the board's expenses.
    ExpenseBoardView(const ExpenseBoardData& board, std::function<void()> onAdd,
                     std::function<void(std::size_t)> onEdit,
                     std::function<void(std::size_t)> onDelete, QWidget* parent = nullptr);
};

class StaffShiftControlBoardView : public QFrame {
    Q_OBJECT
public:
    StaffShiftControlBoardView(const StaffShiftControlBoardData& board,
                               std::function<void()> onStart, std::function<void()> onClose,
                               QWidget* parent = nullptr);
};

// The staff sales and cash drawer boards (`_StaffReportPanel`).
class StaffReportPanelView : public QFrame {
    Q_OBJECT
public:
    explicit StaffReportPanelView(const StaffReportPanelData& panel, QWidget* parent = nullptr);
};

// The date range card: heading, Clear, From and To, and the summary chips.
class DateRangeCardView : public QFrame {
    Q_OBJECT
public:
    DateRangeCardView(const ReportsDateRangeCardData& card, std::function<void()> onFrom,
                      std::function<void()> onTo, std::function<void()> onClear,
                      QWidget* parent = nullptr);
};

// The sold-items category picker: a button showing the chosen category whose
// menu offers every option.
class CategoryFilterButton : public QFrame {
    Q_OBJECT
public:
    CategoryFilterButton(const std::vector<std::string>& options, const std::string& chosen,
                         std::function<void(std::string)> onChoose, QWidget* parent = nullptr);
};

}  // namespace lumbrisk
