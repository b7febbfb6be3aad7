#pragma once

#include <QFrame>
#include <functional>
#include <string>
#include <vector>

#include "reports/core/report_action_boards.h"
#include "reports/core/reports_page_model.h"

class QPushButton;

namespace lumbrisk {

// The widgets of the Reports page's action boards and its date range card.
// Each draws what reports_core made for it and calls only the actions handed
// to it.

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

}  // namespace lumbrisk
