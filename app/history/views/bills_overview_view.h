#pragma once

#include <QFrame>
#include <string>
#include <vector>

#include "history/core/bills_history.h"
#include "history/core/bills_overview.h"

class QBoxLayout;
class QGridLayout;
class QLabel;
class QPushButton;

namespace lumbrisk {

// The block at the top of the Bills page: the active day's net customer
// collection strip with its breakdown, the header of the page's figures
// with "Payment details", and the figure cards in rows.
class BillsOverviewView : public QFrame {
    Q_OBJECT
public:
    explicit BillsOverviewView(QWidget* parent = nullptr);

    void setContent(const BillingDayCloseSummary& activeDay, std::string headerText,
                    std::vector<BillsOverviewMetric> cards,
                    std::vector<BillsOverviewMetric> details);

    void _showCollectionBreakdown();
    void _showPaymentDetails();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void _layOut();
    static double _textScale();

    BillingDayCloseSummary _activeDay;
    std::string _headerText;
    std::vector<BillsOverviewMetric> _cards;
    std::vector<BillsOverviewMetric> _details;

    QFrame* _strip = nullptr;
    QBoxLayout* _stripLayout = nullptr;
    QLabel* _stripSubtitle = nullptr;
    QLabel* _amount = nullptr;
    QLabel* _cash = nullptr;
    QLabel* _upi = nullptr;
    QLabel* _header = nullptr;
    QPushButton* _detailsButton = nullptr;
    QWidget* _cardBox = nullptr;
    QGridLayout* _cardGrid = nullptr;
    int _perRow = 0;
};

}  // namespace lumbrisk
