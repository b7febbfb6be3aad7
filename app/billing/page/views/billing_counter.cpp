// BillingCounter: the page controller's port over the dashboard, its
// dialogs and its messages, for the whole of Billing Mode.
#include "billing/page/views/billing_counter.h"

#include <QMenu>

#include "async/detach.h"
#include "billing/page/views/billing_page.h"
#include "billing/page/views/billing_page_keys.h"
#include "billing/page/views/billing_quantity_confirmation.h"
#include "billing/page/views/loose_source_picker_dialog.h"
#include "billing/page/views/purchase_slot_view.h"
#include "billing/purchase/purchase_line_dialog.h"
#include "billing/views/current_bill_panel.h"
#include "dashboard/controller/billing_dashboard_controller.h"
#include "dashboard/controller/billing_dashboard_records.h"
#include "dashboard/controller/dashboard_checkout.h"
#include "dashboard/controller/dashboard_slot_prints.h"
#include "dashboard/kit/shell_context.h"
#include "ui/base/qt_text.h"
#include "ui/widgets/dialog_layer.h"
#include "ui/widgets/key_hold.h"
#include "ui/widgets/key_road.h"
#include "ui/widgets/navigator.h"

namespace lumbrisk {

namespace {

// Whether a line landing in the open bill now is out of the cashier's
// sight: Billing Mode is covered by a screen pushed above it, another
// section is shown, or a dialog over the page (Printer Settings, a payment)
// covers most of the bill. Asked as the line lands, wherever its entry was
// typed: the cashier may have moved since.
bool billOutOfSight(const ShellContext& context, const QWidget* page) {
    if (!context.screen || !context.screen->isVisible()) {
        return true;
    }
    if (!page || !page->isVisible()) {
        return true;
    }
    const QWidget* over = dialogAnsweringOver(page);
    if (!over) {
        return false;
    }
    for (const CurrentBillList* list : page->findChildren<CurrentBillList*>()) {
        if (!list->isVisible() || list->width() <= 0 || list->height() <= 0) {
            continue;
        }
        const QRect bill(list->mapToGlobal(QPoint(0, 0)), list->size());
        const QRect covered = bill.intersected(over->frameGeometry());
        const auto area = [](const QRect& r) { return qint64(r.width()) * r.height(); };
        return area(covered) * 2 >= area(bill);
    }
    return true;
}

// A question of a queued entry takes only the keys pressed after it shows:
// it waits while the cashier is still typing, so a scan under way ends in
// the product field and its Enter queues that entry instead of answering.
QCoro::Task<void> untilTypingStops(QPointer<BillingCounter> counter) {
    if (counter) {
        auto stopping = counter->typing().untilIdle();
        co_await stopping;
    }
}

QCoro::Task<bool> confirmLargeQuantityWhenIdle(QPointer<BillingCounter> counter, std::string name,
                                               std::int64_t quantity) {
    if (BillingEntryRules::needsLargeQuantityConfirmation(quantity)) {
        auto stopping = untilTypingStops(counter);
        co_await stopping;
        if (!counter) {
            co_return false;
        }
    }
    auto asking = confirmLargeBillingQuantity(counter ? counter->dialogParent() : nullptr,
                                              std::move(name), quantity);
    const bool confirmed = co_await asking;
    co_return confirmed;
}

QCoro::Task<std::optional<BillingProductRef>> pickLooseSourceWhenIdle(
    QPointer<BillingCounter> counter, BillingProductRef product,
    std::vector<BillingProductRef> sources) {
    auto stopping = untilTypingStops(counter);
    co_await stopping;
    if (!counter) {
        co_return std::nullopt;
    }
    auto picking =
        pickLooseSourcePack(counter->dialogParent(), std::move(product), std::move(sources));
    std::optional<BillingProductRef> chosen = co_await picking;
    co_return chosen;
}

QCoro::Task<bool> requirePermissionWhenIdle(QPointer<BillingCounter> counter,
                                            QPointer<BillingDashboardController> dashboard,
                                            std::string key, std::string reason, bool heldAlready) {
    if (!dashboard) {
        co_return false;
    }
    // Only the admin PIN prompt waits; a permission held already answers
    // at once.
    if (!heldAlready) {
        auto stopping = untilTypingStops(counter);
        co_await stopping;
        if (!dashboard) {
            co_return false;
        }
    }
    auto asking = dashboard->_requireStaffPermission(std::move(key), std::move(reason));
    const bool allowed = co_await asking;
    co_return allowed;
}

}  // namespace

BillingCounter& BillingCounter::of(ShellContext& context, QObject* fallbackParent) {
    QObject* parent = context.screen ? static_cast<QObject*>(context.screen) : fallbackParent;
    const QString name = QStringLiteral("billingCounter");
    if (auto* counter = parent->findChild<BillingCounter*>(name, Qt::FindDirectChildrenOnly)) {
        return *counter;
    }
    auto* counter = new BillingCounter(context, parent);
    counter->setObjectName(name);
    return *counter;
}

QWidget* BillingCounter::dialogParent() const {
    if (_page && _page->isVisible()) {
        return _page;
    }
    return _context.screen;
}

BillingCounter::BillingCounter(ShellContext& context, QObject* parent)
    : QObject(parent), _context(context), _typing(new EntryTyping(this)) {
    _controller =
        new BillingPageController(_portFor(context, QPointer<BillingCounter>(this)), this);
    connect(&context.controller, &BillingDashboardController::changed, _controller,
            &BillingPageController::dashboardChanged);
    connect(&context.controller, &BillingDashboardController::loadingProductsRead, _controller,
            &BillingPageController::productsRead);
    QPointer<BillingCounter> self(this);
    _scanGuard = std::make_unique<ScanGuard>(
        [self](const std::shared_ptr<const KeyRun>& run, QWidget* typedInto) {
            if (self) {
                self->_handOn(run, typedInto);
            }
        });
    if (context.screen) {
        // The road reads the run an Enter ends against the catalogue: a
        // code split by a pause, or its Enter held up, is still one scan.
        KeyRoad::setCodeNames(
            [self](const QString& text) {
                return self && self->_controller->catalog().isBarcode(utf8(text));
            },
            this);
        // Keys of the dialogs and menus shown over the screen's window, and
        // of the screen's own widgets.
        KeyRoad::add(
            KeyStage::scanGuard, "scanGuard", context.screen,
            [this](KeyVisit& visit) {
                return _scanGuard->take(visit,
                                        [this](const QWidget* widget) { return _placeOf(widget); });
            },
            KeyReach::windowAndAbove, this);
    }
}

KeyPlace BillingCounter::_placeOf(const QWidget* widget) const {
    if (!widget) {
        return KeyPlace::elsewhere;
    }
    const QWidget* window = layerOf(widget);
    if (window != layerOf(_context.screen)) {
        // Over the page, over the close question, over the counter's own
        // questions and over the screen's menus on any section (a scan
        // never takes a menu's item).
        bool screensMenu = false;
        if (qobject_cast<const QMenu*>(window)) {
            for (const QWidget* up = window->parentWidget(); up && !screensMenu;
                 up = up->parentWidget()) {
                screensMenu = up == _context.screen;
            }
        }
        // A sheet set aside behind a screen pushed from it (Printer Settings
        // behind the receipt designer) stands where it was opened: over the
        // page, while the page is the one the pushed screen covers.
        const bool asideOverPage = window->property(kSetAsideBehindScreen).toBool() && _page &&
                                   _page->isVisibleTo(_context.screen);
        const bool guarded = _pageShown() || asideOverPage ||
                             _context.screen->property(kGuardsScans).toBool() ||
                             window->property(kGuardsScans).toBool() || screensMenu;
        return guarded ? KeyPlace::overPage : KeyPlace::elsewhere;
    }
    if (widget != _context.screen && !_context.screen->isAncestorOf(widget)) {
        return KeyPlace::elsewhere;
    }
    return _pageShown() ? KeyPlace::page : KeyPlace::otherSection;
}

BillingCounter::~BillingCounter() = default;

bool BillingCounter::_pageShown() const {
    return _page && _page->isVisible();
}

void BillingCounter::_handOn(const std::shared_ptr<const KeyRun>& run, QWidget* typedInto) {
    // A menu open as the scan came goes, so the keys are the counter's again.
    if (auto* menu = qobject_cast<QMenu*>(typedInto)) {
        menu->close();
    }
    if (_pageShown()) {
        static_cast<BillingPage*>(_page.data())->enterScan(*run, typedInto);
        return;
    }
    // On another section: named as it lands if the bill is still not shown.
    _controller->enterScan(utf8(run->text()));
}

BillingPagePort BillingCounter::_portFor(ShellContext& context, QPointer<BillingCounter> self) {
    BillingDashboardController& dashboard = context.controller;
    BillingPagePort port;
    port.selectedSlot = [&dashboard] { return dashboard.selectedSlot(); };
    port.slotLabel = [&dashboard](std::int64_t slot) { return dashboard._slotLabel(slot); };
    port.linesOutOfSight = [self, &context] {
        return self && billOutOfSight(context, self->_page);
    };
    port.namesEntriesNow = [&context] { return KeyHold::namesEntries(context.screen); };
    port.heldInputHandedOn = [screen = QPointer<QWidget>(context.screen)] {
        return KeyHold::inputHandedOn(screen);
    };
    port.drafts = [&dashboard]() -> const BillDrafts& { return dashboard.drafts(); };
    // Before the store is in, the products its load has read: the page
    // prepares its lookups while the rest of the load runs.
    port.products = [&dashboard]() -> const RecordList<BillingProduct>& {
        return dashboard.storeLoaded() ? dashboard.storeSnapshot().products
                                       : dashboard.loadingProducts();
    };
    port.productsLoaded = [&dashboard] { return dashboard.storeLoaded(); };
    port.draftsFree = [&dashboard] { return dashboard._draftChangesEnded(); };
    port.businessPreset = [&dashboard] { return dashboard.businessPreset(); };
    port.guideMode = [&dashboard] { return dashboard.guideMode(); };
    port.addLine = [&dashboard](std::int64_t slot, BillItemRef line, std::string source) {
        return dashboard._addItemToSlot(slot, std::move(line), std::move(source));
    };
    port.stepLine = [&dashboard](std::int64_t slot, std::int64_t index, std::int64_t delta) {
        return dashboard._changeSlotItemQuantity(slot, index, delta);
    };
    port.updateDiscount = [&dashboard](std::string type, double value) {
        return dashboard._updateSelectedSlotDiscount(std::move(type), value);
    };
    port.selectSlot = [&dashboard](std::int64_t slot) { return dashboard._selectSlot(slot); };
    const auto permissionHeld = [&dashboard](const std::string& key) {
        return dashboard._staffPermissionAllowed(key) ||
               dashboard.sectionAccess().allows(key, dashboard.selectedSectionIndex());
    };
    port.permissionHeld = permissionHeld;
    port.requirePermission = [self, &dashboard, permissionHeld](std::string key,
                                                                std::string reason) {
        const bool held = permissionHeld(key);
        return requirePermissionWhenIdle(self, QPointer<BillingDashboardController>(&dashboard),
                                         std::move(key), std::move(reason), held);
    };
    port.confirmLargeQuantity = [self](std::string name, std::int64_t quantity) {
        return confirmLargeQuantityWhenIdle(self, std::move(name), quantity);
    };
    port.popularProducts = [&dashboard]() -> const RecordList<BillingProduct>& {
        return dashboard.index().topSoldProducts();
    };
    port.pickLooseSource = [self](BillingProductRef product,
                                  std::vector<BillingProductRef> sources) {
        return pickLooseSourceWhenIdle(self, std::move(product), std::move(sources));
    };
    port.showOverlayMessage = [&context](const std::string& text) {
        if (context.showOverlayMessage) {
            context.showOverlayMessage(qtext(text));
        }
    };
    port.showSnackBar = [&context](const std::string& text) { context.ui.showSnackBar(text); };
    port.guideTap = [&context](const GuideInfo& entry) {
        return context.showGuideIfEnabled && context.showGuideIfEnabled(entry);
    };
    port.shift = [&dashboard] { detach(dashboard._shiftSelectedSlot()); };
    port.merge = [&dashboard] { detach(dashboard._mergeSelectedSlot()); };
    // The purchase table (slot -1).
    port.businessDate = [&dashboard] { return dashboard.activeBillingDate(); };
    port.parties = [&dashboard]() -> const RecordList<BillingParty>& {
        return dashboard.storeSnapshot().parties;
    };
    port.isSavingPurchase = [&context] {
        return context.records && context.records->isSavingPurchase();
    };
    port.savePurchase = [&context](PurchaseTableFields fields) {
        return savePurchaseTable(context, std::move(fields));
    };
    port.askPurchaseLineDetails = [self](BillingPurchaseItem line) {
        return PurchaseLineDialog::ask(self ? self->dialogParent() : nullptr, std::move(line));
    };
    port.openPurchaseHistory = [&context] { detach(openPurchaseHistoryPage(context)); };
    if (DashboardSlotPrints* prints = context.slotPrints) {
        port.estimate = [prints] { detach(prints->_printSelectedEstimate()); };
        port.token = [prints] { detach(prints->_printSelectedBillingToken()); };
        port.kot = [prints] { detach(prints->_printSelectedKot()); };
    }
    if (QPointer<DashboardCheckout> checkout = context.checkout) {
        port.paid = [checkout] {
            if (checkout) {
                detach(checkout->_saveSelectedBill("paid"));
            }
        };
        port.credit = [checkout] {
            if (checkout) {
                detach(checkout->_saveSelectedBill("unpaid"));
            }
        };
    }
    if (QPointer<BillingDashboardRecords> records = context.records) {
        port.collect = [records] {
            if (records) {
                detach(records->_openBorrowerCollectionFromHome());
            }
        };
        port.transferPrintOnly = [records] {
            if (records) {
                detach(records->_printSelectedGtcDraft());
            }
        };
        port.transferSave = [records] {
            if (records) {
                detach(records->_saveSelectedGtc(false));
            }
        };
        port.transferSaveAndPrint = [records] {
            if (records) {
                detach(records->_saveSelectedGtc(true));
            }
        };
    }
    return port;
}

}  // namespace lumbrisk
