#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include "async/latest_build.h"
#include "core/timestamp.h"
#include "dashboard/controller/dashboard_record_ports.h"
#include "products/core/products_catalogue.h"

namespace lumbrisk {

class BillingDashboardRecords;

// The guide entry an action shows in guide mode instead of running.
struct ProductsGuideInfo {
    std::string title;
    std::string summary;
    std::vector<std::string> points;

    bool operator==(const ProductsGuideInfo&) const = default;
};

class ProductsGuides {
public:
    static ProductsGuideInfo page();
    static ProductsGuideInfo categoryFilter();
    static ProductsGuideInfo addProduct();
    static ProductsGuideInfo editProduct();
    static ProductsGuideInfo deleteProduct();
    static ProductsGuideInfo exportProducts();
    static ProductsGuideInfo importProducts();
    static ProductsGuideInfo quickBarcodeAssign();
    // A Business Profile chip: "Restaurant Preset".
    static ProductsGuideInfo businessPreset(std::string_view preset);
};

// The catalogue commits the page hands its changes to. Each result arrives
// after the dashboard has told the user what went wrong; the page shows
// nothing again.
class ProductCommitPort {
public:
    virtual ~ProductCommitPort() = default;
    virtual QCoro::Task<DashboardCommitResult> upsertProduct(BillingProduct product) = 0;
    virtual QCoro::Task<DashboardCommitResult> deleteProduct(std::string productId) = 0;
    // The whole catalogue replaced by an import, logged once.
    virtual QCoro::Task<DashboardCommitResult> replaceProducts(
        std::vector<BillingProduct> products) = 0;
};

// The commit port over the dashboard's record commits. Answers a refusal
// without a message once the dashboard has gone.
class DashboardProductCommits final : public ProductCommitPort {
public:
    explicit DashboardProductCommits(BillingDashboardRecords& records);
    QCoro::Task<DashboardCommitResult> upsertProduct(BillingProduct product) override;
    QCoro::Task<DashboardCommitResult> deleteProduct(std::string productId) override;
    QCoro::Task<DashboardCommitResult> replaceProducts(
        std::vector<BillingProduct> products) override;

private:
    QPointer<BillingDashboardRecords> _records;
};

// What the product form is opened with.
struct ProductDialogRequest {
    std::optional<BillingProduct> product;  // none for "Add Product"
    ProductList products;
    std::string preset;
};

// What quick barcode assignment is opened with.
struct QuickBarcodeAssignRequest {
    ProductList missing;  // stock products without a barcode, by category, then name
    ProductList known;    // the whole catalogue
};

// The dashboard's parts the page calls, as plain callbacks.
struct ProductsPagePorts {
    ProductCommitPort* commits = nullptr;
    std::function<void(const ProductsGuideInfo&)> showGuide;
    // The staff permission gate; a refusal has been told to the user.
    std::function<QCoro::Task<bool>(std::string key, std::string reason)> requireStaffPermission;
    // The product form; nothing when cancelled or dismissed.
    std::function<QCoro::Task<std::optional<BillingProduct>>(ProductDialogRequest)>
        openProductDialog;
    // "Delete Product" with its message; yes only for "Delete".
    std::function<QCoro::Task<bool>(std::string title, std::string message)> confirmDelete;
    std::function<void(std::string preset)> saveBusinessPreset;
    // Quick barcode assignment; answers how many barcodes it assigned.
    // Absent disables "Assign".
    std::function<QCoro::Task<int>(QuickBarcodeAssignRequest)> openQuickBarcodeAssign;

    // The catalogue's export and import; absent ports disable the buttons.
    std::function<void(std::string text)> showSnackBar;
    std::function<void(std::string text)> showOverlayMessage;
    // "Import Products" with its message; yes only for "Import".
    std::function<QCoro::Task<bool>(std::string title, std::string message)> confirmImport;
    // One ".json" file chosen to import; nothing when closed.
    std::function<QCoro::Task<std::optional<std::filesystem::path>>()> pickImportFile;
    // Hands a file on with a text; throws when it cannot.
    std::function<QCoro::Task<void>(std::filesystem::path file, std::string text)> shareFile;
    // Where the export file is written.
    std::function<std::filesystem::path()> temporaryFolder;
    std::function<Timestamp()> now;
};

// The Products page's state and actions, without widgets: the catalogue the
// dashboard handed over, the search, category and missing-barcode filters,
// the visible list, and the add, edit and delete actions in their order
// (guide hook, permission gate, confirmation, dialog, commit). Every step
// after a wait goes on only while the controller lives.
class ProductsPageController : public QObject {
    Q_OBJECT

public:
    // Catalogues up to this size are indexed at once; larger ones on a
    // worker.
    static constexpr std::size_t kInlineCatalogueLimit = 2000;

    explicit ProductsPageController(ProductsPagePorts ports, QObject* parent = nullptr);
    ~ProductsPageController() override;

    // A new catalogue from the dashboard (after every commit); the filters
    // stay, a category that is gone falls back to "All".
    void setProducts(ProductList products);
    void setPreset(std::string preset) { _preset = std::move(preset); }
    void setGuideMode(bool on) { _guideMode = on; }

    // The catalogue the list shows: a large new one replaces it once it is
    // indexed.
    const ProductsCatalogue& catalogue() const { return *_catalogue; }
    // The newest products handed in.
    const ProductList& products() const { return *_products; }
    bool catalogueBuilding() const { return _building.running(); }
    const ProductsFilter& filter() const { return _filter; }
    const std::string& preset() const { return _preset; }
    bool guideMode() const { return _guideMode; }
    // Positions in catalogue().products() that the list shows.
    const std::vector<std::uint32_t>& visible() const { return _visible; }
    ProductsEmptyState emptyState() const;
    bool assignAvailable() const { return static_cast<bool>(_ports.openQuickBarcodeAssign); }

    void setSearch(std::string text);
    void chooseCategory(std::string category);
    void setMissingBarcodeFilter(bool on);
    // "Assign": guide hook, permission, then the dialog over the products
    // that lack a barcode, and the count assigned as a snack bar.
    void openQuickBarcodeAssign();
    QCoro::Task<void> _openQuickBarcodeAssign();
    void saveBusinessPreset(std::string preset);
    // A Business Profile chip: its guide entry in guide mode, else the
    // change of preset; the current preset again does nothing.
    void chooseBusinessPreset(std::string_view preset);

    // "Add Product" (no product) or a tile's edit.
    QCoro::Task<void> _openProductDialog(std::optional<BillingProduct> product);
    QCoro::Task<void> _confirmDeleteProduct(BillingProduct product);
    bool exchangeAvailable() const;
    // "Export Products": the whole catalogue to a file in the temporary
    // folder (owner-only), handed to the share sheet.
    QCoro::Task<void> _exportProducts();
    // "Import Products": confirmation, file, decoding, then the whole
    // catalogue replaced through the dashboard.
    QCoro::Task<void> _importProducts();
    // "This will replace all 3 current billing products, ... Continue?"
    static std::string importMessage(std::size_t currentCount);

    // "Delete \"Tea\"? This removes it ..."
    static std::string deleteMessage(const BillingProduct& product);

signals:
    // The visible list or a filter changed.
    void changed();

private:
    // Shows the guide entry and answers yes in guide mode.
    bool _guideHook(const ProductsGuideInfo& info);
    void _refresh();
    QCoro::Task<void> _buildCatalogue(std::shared_ptr<const ProductList> products,
                                      std::uint64_t build);
    void _installCatalogue(std::shared_ptr<const ProductsCatalogue> catalogue);
    void _endBuild();
    // Ends when no catalogue build is pending.
    QCoro::Task<void> _catalogueInstalled();

    ProductsPagePorts _ports;
    // Shared with the catalogue build on a worker, which copies it there.
    std::shared_ptr<const ProductList> _products = std::make_shared<const ProductList>();
    std::shared_ptr<const ProductsCatalogue> _catalogue =
        std::make_shared<const ProductsCatalogue>();
    LatestBuild<> _building;
    ProductsFilter _filter;
    std::string _preset = "general";
    bool _guideMode = false;
    std::vector<std::uint32_t> _visible;
};

}  // namespace lumbrisk
