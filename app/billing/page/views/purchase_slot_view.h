#pragma once

#include <QWidget>
#include <cstdint>
#include <optional>

#include <qcoro/qcorotask.h>

#include "core/timestamp.h"
#include "dashboard/core/purchase_table_entry.h"

class QPushButton;

namespace lumbrisk {

struct ShellContext;
class BillingPageController;
class PurchaseDetailsPanel;

// What the Billing page shows under the entry card in the purchase table
// (slot -1): the "Bulk total & tax" button and the purchase details panel,
// both over the page controller, which holds the details. With
// `panelApart` the view holds the button alone and the page places the
// panel where it has room (the wide page's right side, so the table's lines
// keep the left column's height).
//
// Object names: purchaseSlotView, purchaseBulkTotalButton (and the panel's).
class PurchaseSlotView : public QWidget {
    Q_OBJECT

public:
    explicit PurchaseSlotView(BillingPageController& page, bool panelApart = false,
                              QWidget* parent = nullptr);

    // Shows the view (and the panel, wherever it stands) in the purchase
    // table only.
    void showInPurchaseTable(bool purchase);
    // Shows the controller's details over the business date.
    void refresh(Timestamp businessDate);

    PurchaseDetailsPanel* panel() const { return _panel; }
    QPushButton* bulkTotalButton() const { return _bulkTotal; }

private:
    // What the panel was last handed.
    struct Shown {
        Timestamp businessDate;
        std::uint64_t suppliers = 0;
        double total = 0;
    };

    BillingPageController& _page;
    std::optional<Shown> _shown;
    QPushButton* _bulkTotal = nullptr;
    PurchaseDetailsPanel* _panel = nullptr;
};

// The purchase table's save through the dashboard's record commits: true
// once the purchase is stored and slot -1 cleared.
QCoro::Task<bool> savePurchaseTable(ShellContext& context, PurchaseTableFields fields);

// The purchase details' "History": the dashboard's gates, then the purchase
// history page through `ShellContext::pushPurchaseHistory`.
QCoro::Task<void> openPurchaseHistoryPage(ShellContext& context);

// The tools menu's "Add purchase": its guide entry in guide mode, else the
// dashboard's quick purchase entry (the Billing section on slot -1).
QCoro::Task<void> openQuickPurchaseEntry(ShellContext& context);

}  // namespace lumbrisk
