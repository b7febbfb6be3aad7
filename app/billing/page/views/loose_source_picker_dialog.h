#pragma once

#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "billing/page/core/product_pickers.h"
#include "billing/page/views/modal_sheet.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace lumbrisk {

// "Choose Pack Source": the packs a loose item can be drawn from, searched
// and filtered by category, picked by keyboard (the first is taken by Enter
// at once) or by click. Closes with the pack, or with nothing on Cancel,
// Escape on an empty search, or a click beside it.
class LooseSourcePickerDialog : public ModalSheet {
    Q_OBJECT
public:
    LooseSourcePickerDialog(BillingProductRef product, std::vector<BillingProductRef> sources,
                            QWidget* parent);

    BillingProductRef chosen() const { return _chosen; }
    const LooseSourcePicker& picker() const { return _picker; }
    QLineEdit* searchField() const { return _search; }
    QComboBox* categoryFilter() const { return _category; }
    QListWidget* options() const { return _options; }
    QLabel* emptyText() const { return _empty; }
    QPushButton* cancelButton() const { return _cancel; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void _refresh();
    void _choose(BillingProductRef pack);
    void _focusSearchAfterFrame();

    LooseSourcePicker _picker;
    BillingProductRef _chosen;
    QLineEdit* _search = nullptr;
    QComboBox* _category = nullptr;
    QListWidget* _options = nullptr;
    QLabel* _empty = nullptr;
    QPushButton* _cancel = nullptr;
};

// Opens the picker over `parent`'s window and waits: the chosen pack, or
// nothing when it was cancelled or the window went first.
QCoro::Task<std::optional<BillingProductRef>> pickLooseSourcePack(
    QWidget* parent, BillingProductRef product, std::vector<BillingProductRef> sources);

}  // namespace lumbrisk
