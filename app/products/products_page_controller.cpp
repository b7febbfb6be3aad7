/*
 * Keeps the products page's filter and its visible list in step, and runs the add, edit and delete
 * flows as coroutines. A change of search, category, barcode filter or catalogue ends in _refresh,
 * which recomputes the visible products and then announces them. Dialogs, permission prompts,
 * guides and commits are reached through optional ports, tested before use. A flow changes nothing
 * in the catalogue itself: it hands the product or id to the commits port, which awaits the
 * dashboard records, and the new list comes in through setProducts.
 */
#include "products/products_page_controller.h"

#include <utility>

#include "dashboard/billing_dashboard_records.h"

namespace lumbrisk {

namespace {

// Held in one place because the add and edit guides show the same points. The list is built on the
// first call and lives until the program ends, so the returned reference stays valid.
const std::vector<std::string>& productEditPoints() {
    static const std::vector<std::string> points{
        "Saved products make billing faster and reduce spelling mistakes.",
        "Pack/loose settings control how stock is deducted.",
        "Product changes are saved in the product change log."};
    return points;
}

}  // namespace

ProductsGuideInfo ProductsGuides::page() {
    return {"Products Guide",
            "This screen controls product names, prices, stock rules, KOT and token settings.",
            {"Products are the base for fast billing and accurate reports.",
             "Use pack/loose settings for ml/gram based deduction from source packs.",
             "Use import/export to backup or move product setup."}};
}

ProductsGuideInfo ProductsGuides::categoryFilter() {
    return {"Product Category Filter",
            "Shows products from a selected category.",
            {"Use it to review or edit one product category at a time.",
             "Search and missing-barcode filters apply inside the selected category."}};
}

ProductsGuideInfo ProductsGuides::addProduct() {
    return {"Add Product", "Creates a saved product for fast billing and stock tracking.",
            productEditPoints()};
}

ProductsGuideInfo ProductsGuides::editProduct() {
    return {"Edit Product",
            "Changes saved product details like price, category, stock rules, KOT or token "
            "settings.",
            productEditPoints()};
}

ProductsGuideInfo ProductsGuides::deleteProduct() {
    return {"Delete Product",
            "Removes a product from the product list.",
            {"Existing saved bills and logs remain unchanged.",
             "Delete is logged so product removal can be audited.",
             "Use edit instead of delete when only price/category needs correction."}};
}

DashboardProductCommits::DashboardProductCommits(BillingDashboardRecords& records)
    : _records(&records) {}

// The product is taken by value so that it lives in the coroutine's own frame, then moved into the
// write. With no records to write to, the answer is a refusal and nothing is awaited.
QCoro::Task<DashboardCommitResult> DashboardProductCommits::upsertProduct(BillingProduct product) {
    if (!_records) {
        co_return DashboardCommitResult::refused();
    }
    DashboardCommitResult result = co_await _records->_upsertProduct(std::move(product));
    co_return result;
}

QCoro::Task<DashboardCommitResult> DashboardProductCommits::deleteProduct(std::string productId) {
    if (!_records) {
        co_return DashboardCommitResult::refused();
    }
    DashboardCommitResult result = co_await _records->_deleteProduct(std::move(productId));
    co_return result;
}

ProductsPageController::ProductsPageController(ProductsPagePorts ports, QObject* parent)
    : QObject(parent), _ports(std::move(ports)) {
    // Fills _visible before the first setProducts. Nobody can be connected to changed yet, so the
    // signal itself reaches no one here.
    _refresh();
}

void ProductsPageController::setProducts(ProductList products) {
    // Most commits leave the catalogue alone: its records keep their
    // identity, and the search index is not made again.
    if (!(products == _catalogue.products()) || _catalogue.products().empty()) {
        _catalogue = ProductsCatalogue(std::move(products));
    }
    // The chosen category may have gone with the old products, so it is resolved again. This has
    // to follow the replacement above and come before _refresh, which filters by it.
    _filter.category = _catalogue.effectiveCategory(_filter.category);
    _refresh();
}

ProductsEmptyState ProductsPageController::emptyState() const {
    // Passes on both whether the catalogue itself is empty and the filter in force, so that having
    // no products can be told from having no matches.
    return ProductsCatalogue::emptyState(_catalogue.empty(), _filter);
}

void ProductsPageController::setSearch(std::string text) {
    // The same text again neither recomputes the list nor emits changed.
    if (text == _filter.search) {
        return;
    }
    _filter.search = std::move(text);
    _refresh();
}

void ProductsPageController::chooseCategory(std::string category) {
    // In guide mode the choice is used up by the guide: the filter keeps its category and changed
    // is not emitted.
    if (_guideHook(ProductsGuides::categoryFilter())) {
        return;
    }
    _filter.category = _catalogue.effectiveCategory(category);
    _refresh();
}

void ProductsPageController::setMissingBarcodeFilter(bool on) {
    _filter.missingBarcodes = on;
    _refresh();
}

void ProductsPageController::openQuickBarcodeAssign() {
    if (_ports.openQuickBarcodeAssign && _catalogue.coverage().assignEnabled()) {
        _ports.openQuickBarcodeAssign();
    }
}

void ProductsPageController::showPageGuide() {
    if (_ports.showGuide) {
        _ports.showGuide(ProductsGuides::page());
    }
}

void ProductsPageController::saveBusinessPreset(std::string preset) {
    if (_ports.saveBusinessPreset) {
        _ports.saveBusinessPreset(std::move(preset));
    }
}

// Answers true when guide mode has taken the action, and the caller must then stop. That holds
// without a showGuide port too: the action is still held back, with nothing shown.
bool ProductsPageController::_guideHook(const ProductsGuideInfo& info) {
    if (!_guideMode) {
        return false;
    }
    if (_ports.showGuide) {
        _ports.showGuide(info);
    }
    return true;
}

// An empty product means adding, a filled one editing. The order is guide, permission, dialog,
// commit, and each step can end the flow. The guide comes first so that guide mode never raises a
// permission prompt.
QCoro::Task<void> ProductsPageController::_openProductDialog(
    std::optional<BillingProduct> product) {
    const bool adding = !product.has_value();
    if (_guideHook(adding ? ProductsGuides::addProduct() : ProductsGuides::editProduct())) {
        co_return;
    }
    // The coroutine does not keep the page alive, and the page can be destroyed during any wait.
    // After a wait, self is tested before a member is touched again.
    QPointer<ProductsPageController> self(this);
    if (_ports.requireStaffPermission) {
        auto asking = _ports.requireStaffPermission("addEditProducts",
                                                    adding ? "add product" : "edit product");
        const bool allowed = co_await asking;
        if (!allowed || !self) {
            co_return;
        }
    }
    if (!_ports.openProductDialog || !_ports.commits) {
        co_return;
    }
    // Product is moved from here, which is why adding was worked out at the top. The dialog gets
    // the catalogue as it stands now, after the permission wait.
    ProductDialogRequest request{std::move(product), _catalogue.products(), _preset};
    auto opening = _ports.openProductDialog(std::move(request));
    std::optional<BillingProduct> saved = co_await opening;
    // An empty answer means the dialog was left without saving.
    if (!saved || !self) {
        co_return;
    }
    // A refusal or failed commit has been shown by the dashboard; on success
    // the dashboard hands the page the new catalogue.
    auto committing = _ports.commits->upsertProduct(std::move(*saved));
    co_await committing;
}

std::string ProductsPageController::deleteMessage(const BillingProduct& product) {
    return "Delete \"" + product.name +
           "\"? This removes it from the products list. Existing saved bills and logs will "
           "remain.";
}

// The product is a copy held by the coroutine, since its name and id are needed after the waits,
// when the list it came from may have been replaced.
QCoro::Task<void> ProductsPageController::_confirmDeleteProduct(BillingProduct product) {
    if (_guideHook(ProductsGuides::deleteProduct())) {
        co_return;
    }
    QPointer<ProductsPageController> self(this);
    if (_ports.requireStaffPermission) {
        auto asking = _ports.requireStaffPermission("deleteProducts", "delete product");
        const bool allowed = co_await asking;
        if (!allowed || !self) {
            co_return;
        }
    }
    if (!_ports.confirmDelete || !_ports.commits) {
        co_return;
    }
    auto confirming = _ports.confirmDelete("Delete Product", deleteMessage(product));
    const bool confirmed = co_await confirming;
    if (!confirmed || !self) {
        co_return;
    }
    auto deleting = _ports.commits->deleteProduct(product.id);
    // Nothing of the page is used after this wait, so self needs no further test.
    co_await deleting;
}

// The list is replaced before the signal goes out, so a slot that reads it sees the new products.
void ProductsPageController::_refresh() {
    _visible = _catalogue._visibleProducts(_filter);
    emit changed();
}

}  // namespace lumbrisk
