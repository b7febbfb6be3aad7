#pragma once

#include <functional>
#include <vector>

#include <QWidget>

#include "products/controller/opening_stock_controller.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace lumbrisk {

class ErrorLine;

// "Opening Stock — Owner Approval": the owner enters the starting stock of
// unused products, reviews it, and approves it with a mailed code. A full
// page; it calls `onApproved` and leaves the navigator after a committed
// approval.
class OpeningStockScreen : public QWidget {
    Q_OBJECT

public:
    OpeningStockScreen(BillingStoreSnapshot snapshot, OpeningStockScreenPorts ports,
                       std::function<void()> onApproved, QWidget* parent = nullptr);

    OpeningStockController& controller() { return *_controller; }

private:
    struct ProductRow {
        QLineEdit* godown;
        QLineEdit* counter;
        QLineEdit* unitCost;
    };

    void _refresh();
    void _leave();

    OpeningStockController* _controller;
    std::function<void()> _onApproved;
    QToolButton* _back;
    ErrorLine* _error;
    std::vector<ProductRow> _rows;
    QPushButton* _request;
    QWidget* _codeBlock;
    QLabel* _codeSent;
    QLineEdit* _code;
    QPushButton* _approve;
    QPushButton* _changeDraft;
    QProgressBar* _progress;
    // The code field has had the focus since the code was sent.
    bool _codeFocused = false;
};

// The review dialog over `parent`: "Send owner OTP" answers true.
QCoro::Task<std::optional<bool>> reviewOpeningStock(QWidget* parent, std::string text);

}  // namespace lumbrisk
