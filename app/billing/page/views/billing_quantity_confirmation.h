#pragma once

#include <QDialog>
#include <cstdint>
#include <string>

#include <qcoro/qcorotask.h>

class QCheckBox;
class QPushButton;

namespace lumbrisk {

// "Confirm large quantity": the item, the quantity and a box to tick before
// "Confirm quantity" enables. "Cancel" holds the focus, so the Enter that a
// scanner sends cancels.
class LargeQuantityDialog : public QDialog {
    Q_OBJECT

public:
    LargeQuantityDialog(const std::string& itemName, std::int64_t quantity,
                        QWidget* parent = nullptr);
    QCheckBox* checkBox() const { return _check; }
    QPushButton* cancelButton() const { return _cancel; }
    QPushButton* confirmButton() const { return _confirm; }

private:
    QCheckBox* _check;
    QPushButton* _cancel;
    QPushButton* _confirm;
};

// True at once for -999..999; otherwise what the dialog answers (false when
// it is closed any other way, or its parent goes first).
QCoro::Task<bool> confirmLargeBillingQuantity(QWidget* parent, std::string itemName,
                                              std::int64_t quantity);

}  // namespace lumbrisk
