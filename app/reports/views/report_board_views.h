#pragma once

#include <QFrame>
#include <QPushButton>
#include <array>
#include <functional>
#include <vector>

#include "reports/core/report_analysis_boards.h"
#include "reports/core/report_page_panels.h"

class QVariantAnimation;

namespace lumbrisk {

// The report boards and the Reports page's panels as widgets. Each is built
// from the tile list reports_core made for it, draws it, keeps nothing else
// and calls only the actions handed to it.

class ProfitMarginBoardView : public QFrame {
    Q_OBJECT
public:
    explicit ProfitMarginBoardView(const ProfitMarginBoardData& board, QWidget* parent = nullptr);
};

class AccountingSnapshotBoardView : public QFrame {
    Q_OBJECT
public:
    explicit AccountingSnapshotBoardView(const AccountingSnapshotBoardData& board,
                                         QWidget* parent = nullptr);
};

class TaxSummaryBoardView : public QFrame {
    Q_OBJECT
public:
    explicit TaxSummaryBoardView(const TaxSummaryBoardData& board, QWidget* parent = nullptr);
};

class ReportMixCardView : public QFrame {
    Q_OBJECT
public:
    explicit ReportMixCardView(const ReportMixCardData& card, QWidget* parent = nullptr);
};

class ReportReceiptBoardView : public QFrame {
    Q_OBJECT
public:
    explicit ReportReceiptBoardView(const ReportReceiptBoardData& board, QWidget* parent = nullptr);
};

class ReportCreditBoardView : public QFrame {
    Q_OBJECT
public:
    explicit ReportCreditBoardView(const ReportCreditBoardData& board, QWidget* parent = nullptr);
};

class ReportDiscountBoardView : public QFrame {
    Q_OBJECT
public:
    explicit ReportDiscountBoardView(const ReportDiscountBoardData& board,
                                     QWidget* parent = nullptr);
};

// The business pulse: five mini tiles, three or two to a row by width.
class ReportLifetimeBoardView : public QFrame {
    Q_OBJECT
public:
    explicit ReportLifetimeBoardView(const std::vector<BoardMetricTile>& tiles,
                                     QWidget* parent = nullptr);
};

class ReportKpiPanelView : public QFrame {
    Q_OBJECT
public:
    explicit ReportKpiPanelView(const ReportKpiPanelData& panel, QWidget* parent = nullptr);
};

// One focus tab: its fill fades in and out over 200 ms when it is selected
// or deselected.
class ReportFocusButton : public QPushButton {
    Q_OBJECT
public:
    explicit ReportFocusButton(const ReportFocusButtonData& button, QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return _selected; }
    ReportFocus focusValue() const { return _focus; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ReportFocus _focus;
    bool _selected = false;
    double _fill = 0;  // 0 .. 1 of the selected fill
    QVariantAnimation* _fade = nullptr;
};

// The four focus tabs. A tap on another tab calls the action with its focus
// once; a tap on the selected one does nothing. The page moves the
// selection with setCurrent.
class ReportFocusSelectorView : public QFrame {
    Q_OBJECT
public:
    ReportFocusSelectorView(ReportFocus current, std::function<void(ReportFocus)> onFocus,
                            QWidget* parent = nullptr);
    void setCurrent(ReportFocus current);

private:
    ReportFocus _current;
    std::function<void(ReportFocus)> _onFocus;
    std::array<ReportFocusButton*, 4> _buttons{};
};

// A board's header: gold bar, title over subtitle, "Print" and "Export".
class ReportSectionHeaderView : public QFrame {
    Q_OBJECT
public:
    ReportSectionHeaderView(const ReportSectionHeaderData& header, std::function<void()> onPrint,
                            std::function<void()> onExport, QWidget* parent = nullptr);
};

class SoldItemsCardView : public QFrame {
    Q_OBJECT
public:
    explicit SoldItemsCardView(const SoldItemsCardData& card, QWidget* parent = nullptr);
};

class ReportGtcBoardView : public QFrame {
    Q_OBJECT
public:
    explicit ReportGtcBoardView(const ReportGtcBoardData& board, QWidget* parent = nullptr);
};

}  // namespace lumbrisk
