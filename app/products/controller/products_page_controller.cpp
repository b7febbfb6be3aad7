/*
 * Drives the products page: it holds the product list, an index built from it and the filter, and
 * recomputes the visible rows whenever the index or the filter changes. A new list replaces
 * _products at once, while a large one is indexed on a worker, so _catalogue can lag behind
 * _products for a while. User actions first pass the guide hook, then the staff permission
 * question where they need one, and then run their dialogs and commits through the ports. These
 * flows are coroutines, and the page can be destroyed during any wait, so they hold a QPointer to
 * it. Commits go to the dashboard's records, which in turn supply the new list.
 */
#include "products/controller/products_page_controller.h"

#include <utility>

#include "async/detach.h"
#include "async/thread_call.h"
#include "core/text.h"
#include "dashboard/controller/billing_dashboard_records.h"
#include "dashboard/core/business_presets.h"
#include "platform/atomic_file.h"
#include "platform/whole_file.h"
#include "products/core/product_catalogue_exchange.h"
#include "store/records/format_exception.h"

namespace lumbrisk {
namespace {

// The import file's text; a file over the limit, or anything but a regular
// file (a named pipe would block the read), is refused before it is read,
// as a format error the user is shown.
std::string readImportFile(const std::filesystem::path& path) {
    try {
        return readWholeFile(path, ProductCatalogueExchange::kImportSizeLimit);
    } catch (const FileReadError& error) {
        if (error.step() == FileReadError::Step::TooLarge) {
            throw FormatException(ProductCatalogueExchange::kTooLargeText);
        }
        if (error.step() == FileReadError::Step::NotAFile) {
            throw FormatException(ProductCatalogueExchange::kNotAFileText);
        }
        // Other read failures go on with their own type, as there is no text for the user to put
        // in their place.
        throw;
    }
}

// Shared by the add and edit guides so that both give the same points. The list is built on the
// first call and copied into each guide.
const std::vector<std::string>& productEditPoints() {
    static const std::vector<std::string> points{
        "Saved products make billing faster and reduce spelling mistakes.",
        "Pack/loose settings control how stock is deducted.",
        "Product changes are saved in the product change log."};
    return points;
}

}  // namespace

// The title is used as it stands in the heading and in lower case in the sentence: a title "Cafe"
// would give "Cafe Preset" and "for cafe businesses". The second point depends on whether the
// preset uses KOT.
ProductsGuideInfo ProductsGuides::businessPreset(std::string_view preset) {
    const std::string title(BusinessPresets::_businessPresetDetails(preset).title);
    return {title + " Preset",
            "Adjusts product setup options for " + toLower(title) + " businesses.",
            {"Presets hide unnecessary product fields for simpler setup.",
             BusinessPresets::_businessPresetUsesKot(preset)
                 ? "Restaurant and bar profiles keep KOT/token workflow available."
                 : "Shop profiles keep the billing flow focused on products, stock, credit and "
                   "payments.",
             "Changing preset is logged in the product change log."}};
}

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

ProductsGuideInfo ProductsGuides::exportProducts() {
    return {"Export Products",
            "Creates a backup/share file containing all billing product details.",
            {"Export includes prices, categories, stock, minimum alerts, KOT/token settings and "
             "loose/pack links.",
             "Use it before replacing phone or making big product changes."}};
}

ProductsGuideInfo ProductsGuides::importProducts() {
    return {"Import Products",
            "Loads products from a LUMBRISK product backup JSON file.",
            {"Import replaces the current product list.",
             "Use only trusted/exported LUMBRISK product files.",
             "This is useful for restoring products or moving setup to another device."}};
}

ProductsGuideInfo ProductsGuides::quickBarcodeAssign() {
    return {"Quick Barcode Assign",
            "Assigns missing stock barcodes one after another using keyboard or barcode scanner.",
            {"The first missing product is selected automatically.",
             "Scan into the barcode box and scanner Enter will save immediately.",
             "Use arrow keys to move product selection when needed."}};
}

// Keeps the address of the records, not a copy, so commits act on the dashboard's own data.
DashboardProductCommits::DashboardProductCommits(BillingDashboardRecords& records)
    : _records(&records) {}

QCoro::Task<DashboardCommitResult> DashboardProductCommits::upsertProduct(BillingProduct product) {
    // With no records to act on, the caller gets an ordinary refused result and needs no separate
    // error path. The other two commits do the same.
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

QCoro::Task<DashboardCommitResult> DashboardProductCommits::replaceProducts(
    std::vector<BillingProduct> products) {
    if (!_records) {
        co_return DashboardCommitResult::refused();
    }
    auto replacing = _records->_replaceBillingProducts(std::move(products));
    DashboardCommitResult result = co_await replacing;
    co_return result;
}

ProductsPageController::ProductsPageController(ProductsPagePorts ports, QObject* parent)
    : QObject(parent), _ports(std::move(ports)) {
    // Fills _visible from the catalogue the members start with, so _catalogue must already point
    // to one here. The changed() it emits reaches nobody, since nothing can be connected yet.
    _refresh();
}

// Takes the whole new list, not a difference. An equal list is skipped only if its index is being
// built or the present index has products; otherwise, as with a first empty list, the catalogue is
// still made.
void ProductsPageController::setProducts(ProductList products) {
    // Most commits leave the catalogue alone: its records keep their
    // identity, and the search index is not made again.
    if (products == *_products && (_building.running() || !_catalogue->products().empty())) {
        _filter.category = _catalogue->effectiveCategory(_filter.category);
        _refresh();
        return;
    }
    // Letting go of 100k records costs as much as handing them over: the
    // old list goes on a worker.
    releaseOnWorker(
        std::exchange(_products, std::make_shared<const ProductList>(std::move(products))));
    // A list of up to kInlineCatalogueLimit records is indexed on this thread, so the visible rows
    // match it when the call returns.
    if (_products->size() <= kInlineCatalogueLimit) {
        _endBuild();
        _installCatalogue(std::make_shared<const ProductsCatalogue>(*_products));
        return;
    }
    // A large catalogue is indexed on a worker and installed in one step;
    // the list shows the older one meanwhile.
    const std::uint64_t build = _building.start();
    // The build number travels with the task, so that its result can be recognised as outdated if
    // another list arrives before it is done.
    detach(_buildCatalogue(_products, build));
}

QCoro::Task<void> ProductsPageController::_buildCatalogue(
    std::shared_ptr<const ProductList> products, std::uint64_t build) {
    // Taken before the first wait, while the page surely exists; after the wait it tells whether
    // the page is still there.
    QPointer<ProductsPageController> self(this);
    // The records are immutable and shared: the worker only reads them.
    auto building = onWorker([products = std::move(products)]() {
        return std::make_shared<const ProductsCatalogue>(*products);
    });
    std::shared_ptr<const ProductsCatalogue> catalogue = co_await building;
    // self is tested first because _building belongs to the page. If build 7 starts while build 6
    // is running, the result of 6 is no longer the latest and is discarded, so an older list
    // cannot replace a newer one.
    if (!self || !_building.isLatest(build)) {
        co_return;
    }
    // Installed before the build is ended, so that a flow waiting in _catalogueInstalled finds the
    // new catalogue when it goes on.
    _installCatalogue(std::move(catalogue));
    _endBuild();
}

void ProductsPageController::_installCatalogue(std::shared_ptr<const ProductsCatalogue> catalogue) {
    // The old index goes on a worker too.
    releaseOnWorker(std::exchange(_catalogue, std::move(catalogue)));
    // The chosen category may not exist in the new catalogue, so it is settled again before the
    // rows are filtered. Both steps read _catalogue and have to follow the exchange.
    _filter.category = _catalogue->effectiveCategory(_filter.category);
    _refresh();
}

void ProductsPageController::_endBuild() {
    _building.finish();
}

// Lets a flow wait for a running build, for use where an outdated index would give wrong answers.
// The page can be gone when the wait ends, so the caller has to check for that.
QCoro::Task<void> ProductsPageController::_catalogueInstalled() {
    return _building.finished();
}

ProductsPageController::~ProductsPageController() {
    // Ends the build so that a flow waiting for it is not left suspended after the page has gone.
    _endBuild();
}

ProductsEmptyState ProductsPageController::emptyState() const {
    // Passes both whether the catalogue itself is empty and the filter, so that having no products
    // can be told from having no match.
    return ProductsCatalogue::emptyState(_catalogue->empty(), _filter);
}

void ProductsPageController::setSearch(std::string text) {
    // Unchanged text returns early, which spares a pass over the catalogue and a changed() signal.
    if (text == _filter.search) {
        return;
    }
    _filter.search = std::move(text);
    _refresh();
}

void ProductsPageController::chooseCategory(std::string category) {
    // In guide mode the tap explains the filter and leaves the chosen category as it was.
    if (_guideHook(ProductsGuides::categoryFilter())) {
        return;
    }
    _filter.category = _catalogue->effectiveCategory(category);
    _refresh();
}

void ProductsPageController::setMissingBarcodeFilter(bool on) {
    _filter.missingBarcodes = on;
    _refresh();
}

void ProductsPageController::openQuickBarcodeAssign() {
    detach(_openQuickBarcodeAssign());
}

QCoro::Task<void> ProductsPageController::_openQuickBarcodeAssign() {
    // The guide hook comes first, so the explanation appears even when no dialog port is set.
    if (_guideHook(ProductsGuides::quickBarcodeAssign()) || !_ports.openQuickBarcodeAssign) {
        co_return;
    }
    QPointer<ProductsPageController> self(this);
    if (_ports.requireStaffPermission) {
        auto asking = _ports.requireStaffPermission("addEditProducts", "assign product barcode");
        const bool allowed = co_await asking;
        // The page can close while the staff question is open, so a yes alone is not enough to go
        // on.
        if (!allowed || !self) {
            co_return;
        }
    }
    // The products lacking a barcode come from the newest catalogue.
    co_await _catalogueInstalled();
    // Checked again because the build was another wait. _catalogue is read only below this point,
    // as the wait may have replaced it.
    if (!self) {
        co_return;
    }
    // Both lists are taken from the same catalogue with no wait between them, so each missing
    // product is also in the full list.
    QuickBarcodeAssignRequest request{_catalogue->_missingBarcodeProducts(),
                                      _catalogue->products()};
    if (request.missing.empty()) {
        if (_ports.showSnackBar) {
            _ports.showSnackBar("Every stock product already has a barcode.");
        }
        co_return;
    }
    auto opening = _ports.openQuickBarcodeAssign(std::move(request));
    const int assigned = co_await opening;
    // A count below 1 means that nothing was assigned, and the flow ends without a message.
    if (!self || assigned < 1 || !_ports.showSnackBar) {
        co_return;
    }
    // A count of 1 gives "1 barcode assigned." and 3 gives "3 barcodes assigned."
    _ports.showSnackBar(assigned == 1 ? std::string("1 barcode assigned.")
                                      : std::to_string(assigned) + " barcodes assigned.");
}

void ProductsPageController::saveBusinessPreset(std::string preset) {
    // Only passes the preset on and does not set _preset itself; without the port nothing happens.
    if (_ports.saveBusinessPreset) {
        _ports.saveBusinessPreset(std::move(preset));
    }
}

void ProductsPageController::chooseBusinessPreset(std::string_view preset) {
    if (_guideHook(ProductsGuides::businessPreset(preset))) {
        return;
    }
    const std::string chosen = BusinessPresets::_normalizeBusinessPreset(preset);
    // Both sides are normalised before they are compared, so another spelling of the current
    // preset does not cause a save.
    if (chosen != BusinessPresets::_normalizeBusinessPreset(_preset)) {
        saveBusinessPreset(chosen);
    }
}

// Returns true when guide mode has used up the tap, and the caller must then stop. That holds even
// without a showGuide port, so guide mode does not let the real action through.
bool ProductsPageController::_guideHook(const ProductsGuideInfo& info) {
    if (!_guideMode) {
        return false;
    }
    if (_ports.showGuide) {
        _ports.showGuide(info);
    }
    return true;
}

// Serves both adding and editing: an empty product means add. The product is moved into the dialog
// request further down, so it must not be tested after that.
QCoro::Task<void> ProductsPageController::_openProductDialog(
    std::optional<BillingProduct> product) {
    const bool adding = !product.has_value();
    if (_guideHook(adding ? ProductsGuides::addProduct() : ProductsGuides::editProduct())) {
        co_return;
    }
    QPointer<ProductsPageController> self(this);
    if (_ports.requireStaffPermission) {
        // Adding and editing ask for the same permission; only the wording of the action differs.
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
    // Hands over *_products and not the catalogue's list, because _products is already the newest
    // one while a large catalogue is still being indexed.
    ProductDialogRequest request{std::move(product), *_products, _preset};
    auto opening = _ports.openProductDialog(std::move(request));
    std::optional<BillingProduct> saved = co_await opening;
    // An empty answer means that the dialog gave no product, so nothing is committed.
    if (!saved || !self) {
        co_return;
    }
    // A refusal or failed commit has been shown by the dashboard; on success
    // the dashboard hands the page the new catalogue.
    auto committing = _ports.commits->upsertProduct(std::move(*saved));
    co_await committing;
}

std::string ProductsPageController::deleteMessage(const BillingProduct& product) {
    // For a product named Tea the question begins: Delete "Tea"?
    return "Delete \"" + product.name +
           "\"? This removes it from the products list. Existing saved bills and logs will "
           "remain.";
}

// The product is taken by value because the coroutine outlives the call: a reference could dangle
// by the time the permission and confirmation answers arrive.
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
    // Only the id is passed on; the copied record served for the question.
    auto deleting = _ports.commits->deleteProduct(product.id);
    co_await deleting;
}

// Export and import call these ports without testing them again, so a port newly used there
// belongs in this check. requireStaffPermission is not part of it and is tested where it is used.
bool ProductsPageController::exchangeAvailable() const {
    return _ports.commits && _ports.showSnackBar && _ports.showOverlayMessage &&
           _ports.confirmImport && _ports.pickImportFile && _ports.shareFile &&
           _ports.temporaryFolder && _ports.now;
}

// The count makes plain how much is lost: with 120 products the text begins "This will replace all
// 120 current billing products".
std::string ProductsPageController::importMessage(std::size_t currentCount) {
    return "This will replace all " + std::to_string(currentCount) +
           " current billing products, including prices, categories, units, counter stock, "
           "godown stock, minimum stock alerts, pack/loose settings, KOT/token settings and "
           "source product links.\n\nContinue?";
}

QCoro::Task<void> ProductsPageController::_exportProducts() {
    if (_guideHook(ProductsGuides::exportProducts()) || !exchangeAvailable()) {
        co_return;
    }
    QPointer<ProductsPageController> self(this);
    if (_ports.requireStaffPermission) {
        auto asking = _ports.requireStaffPermission("importExportProducts", "export products");
        const bool allowed = co_await asking;
        if (!allowed || !self) {
            co_return;
        }
    }
    // _products holds pointers to shared records, while the export works on plain ones, so each
    // record is copied.
    std::vector<BillingProduct> products;
    products.reserve(_products->size());
    for (const auto& product : *_products) {
        products.push_back(*product);
    }
    // Stops before any file is written or the share dialog is opened.
    if (products.empty()) {
        _ports.showSnackBar("No products available to export.");
        co_return;
    }
    // Turns true only after sharing has completed, so a failure in finding the folder, writing or
    // sharing ends in the same message.
    bool exported = false;
    try {
        const std::filesystem::path file =
            _ports.temporaryFolder() / ProductCatalogueExchange::exportFileName(_ports.now());
        // The catalogue holds prices and stock: only this user may read it.
        writeFileAtomically(file, ProductCatalogueExchange::exportText(products, _ports.now()),
                            true);
        auto sharing = _ports.shareFile(file, "LUMBRISK billing products backup");
        co_await sharing;
        exported = true;
    } catch (const std::exception&) {
        exported = false;
    }
    // The page may have closed while sharing was under way, and the message needs its ports;
    // exported itself lives in the coroutine.
    if (!exported && self) {
        _ports.showSnackBar("Failed to export products.");
    }
}

QCoro::Task<void> ProductsPageController::_importProducts() {
    if (_guideHook(ProductsGuides::importProducts()) || !exchangeAvailable()) {
        co_return;
    }
    QPointer<ProductsPageController> self(this);
    if (_ports.requireStaffPermission) {
        auto asking = _ports.requireStaffPermission("importExportProducts", "import products");
        const bool allowed = co_await asking;
        if (!allowed || !self) {
            co_return;
        }
    }
    // The size is read after the permission wait, so the question names the list as it stands when
    // it is asked.
    auto confirming = _ports.confirmImport("Import Products", importMessage(_products->size()));
    const bool confirmed = co_await confirming;
    if (!confirmed || !self) {
        co_return;
    }
    auto picking = _ports.pickImportFile();
    const std::optional<std::filesystem::path> file = co_await picking;
    // Picking no file ends the import quietly, with the current products untouched.
    if (!file || !self) {
        co_return;
    }
    std::vector<BillingProduct> products;
    try {
        // A catalogue file of real size is read and decoded off this thread.
        auto decoding = onWorker([path = *file]() {
            // The lambda has its own copy of the path, so the worker does not reach into the
            // coroutine's variables. Reading and decoding happen together there, and the present
            // list is not replaced until both have succeeded.
            return ProductCatalogueExchange::_decodeImportedProducts(readImportFile(path));
        });
        products = co_await decoding;
    } catch (const FormatException& error) {
        _ports.showOverlayMessage(error.what());
        co_return;
    } catch (const std::exception&) {
        _ports.showSnackBar("Failed to import products.");
        co_return;
    }
    if (products.empty()) {
        _ports.showSnackBar("Invalid or empty products file.");
        co_return;
    }
    // Counted before the move below, after which the vector can no longer be relied on for its
    // size.
    const std::size_t count = products.size();
    auto replacing = _ports.commits->replaceProducts(std::move(products));
    const DashboardCommitResult result = co_await replacing;
    // A refusal or failure has been shown by the dashboard already.
    if (result.ok() && self) {
        _ports.showSnackBar("Imported " + std::to_string(count) + " products.");
    }
}

// Recomputes the rows before it emits changed(), so that a listener reading them in its slot gets
// the new ones. Changes to the filter or the catalogue have to end here, or the page keeps showing
// the old rows.
void ProductsPageController::_refresh() {
    _visible = _catalogue->_visibleProducts(_filter);
    emit changed();
}

}  // namespace lumbrisk
