/*
 * Connects the bulk total button and the purchase details panel to the page controller, and runs
 * three purchase actions through the shell's records. Edits go up and state comes down: a change
 * in the panel hands its details to the controller, and `refresh` brings the controller's
 * suppliers, total and details back to the panel. The coroutines at the end share no state with
 * the view; they work on the shell context and test `records` before using it.
 */
#include "billing/page/views/purchase_slot_view.h"

#include <QPushButton>
#include <QVBoxLayout>

#include "async/detach.h"
#include "billing/page/controller/billing_page_controller.h"
#include "billing/purchase/purchase_details_panel.h"
#include "dashboard/controller/billing_dashboard_records.h"
#include "dashboard/kit/shell_context.h"
#include "ui/widgets/control_text.h"
#include "ui/widgets/glyph_icon.h"

namespace lumbrisk {

PurchaseSlotView::PurchaseSlotView(BillingPageController& page, bool panelApart, QWidget* parent)
    : QWidget(parent), _page(page) {
    setObjectName(QStringLiteral("purchaseSlotView"));
    _bulkTotal = new QPushButton(controlText(
        QString::fromUtf8("Bulk total & tax \u2014 enter supplier\u2019s total for this product")));
    _bulkTotal->setObjectName(QStringLiteral("purchaseBulkTotalButton"));
    _bulkTotal->setFlat(true);
    _bulkTotal->setIcon(glyphIcon(QStringLiteral("\u229E")));
    _panel = new PurchaseDetailsPanel;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    column->addWidget(_bulkTotal, 0, Qt::AlignLeft);
    // With `panelApart` the panel has no parent yet: the page must place it, and until then
    // nothing here owns it.
    if (!panelApart) {
        column->addWidget(_panel);
    }

    connect(_bulkTotal, &QPushButton::clicked, this,
            [this] { detach(_page.editPurchaseLineDetails()); });
    _panel->setOnChanged([this] { _page.setPurchaseDetails(_panel->details()); });
    _panel->setOnHistory([this] { _page.openPurchaseHistory(); });
    connect(&_page, &BillingPageController::purchaseFieldRefused, _panel,
            &PurchaseDetailsPanel::focusRefused);
}

void PurchaseSlotView::showInPurchaseTable(bool purchase) {
    setVisible(purchase);
    // Set on the panel as well, because a panel placed apart is no child of this view and would
    // not follow it. Without a parent it would open as a window of its own, so it has to be placed
    // first.
    _panel->setVisible(purchase);
}

void PurchaseSlotView::refresh(Timestamp businessDate) {
    // The page redraws on every keystroke; the panel hears only of what
    // changed.
    const std::uint64_t suppliers = _page.purchaseSuppliersRevision();
    const double total = _page.purchaseTotal();
    // The revision number stands in for comparing supplier lists, so the list is fetched only when
    // one of the three values differs or nothing was handed over yet.
    if (!_shown || _shown->businessDate != businessDate || _shown->suppliers != suppliers ||
        _shown->total != total) {
        _panel->setContext(businessDate, _page.purchaseSuppliers(), total);
        _shown = Shown{businessDate, suppliers, total};
    }
    _panel->setDetails(_page.purchaseDetails());
}

// False covers both missing records and a commit that was not ok; the caller cannot tell them
// apart.
QCoro::Task<bool> savePurchaseTable(ShellContext& context, PurchaseTableFields fields) {
    if (!context.records) {
        co_return false;
    }
    auto committing = context.records->_commitPurchaseDraft(std::move(fields));
    const DashboardCommitResult result = co_await committing;
    co_return result.ok();
}

QCoro::Task<void> openPurchaseHistoryPage(ShellContext& context) {
    if (!context.records) {
        co_return;
    }
    auto asking = context.records->_openPurchaseHistory();
    const bool open = co_await asking;
    // Answered true only while the dashboard, and so its screen, lives.
    if (open && context.pushPurchaseHistory) {
        context.pushPurchaseHistory();
    }
}

QCoro::Task<void> openQuickPurchaseEntry(ShellContext& context) {
    // A guide that was shown takes the place of the action, so the entry is not opened as well.
    if (context.showGuideIfEnabled &&
        context.showGuideIfEnabled(PurchaseTableEntry::_quickPurchaseGuide())) {
        co_return;
    }
    if (!context.records) {
        co_return;
    }
    auto opening = context.records->_openQuickPurchaseEntry();
    co_await opening;
}

}  // namespace lumbrisk
