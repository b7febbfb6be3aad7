// BillingPageController: construction, the state the view reads, the entry
// card and the slot and discount sync. Its other members are defined by
// responsibility in billing_page_controller_{catalog,adds,purchase,checkout,
// guides}.cpp.
#include "billing/page/controller/billing_page_controller.h"

#include <QPointer>
#include <algorithm>
#include <utility>

#include "async/thread_call.h"
#include "core/number_text.h"
#include "core/text.h"
#include "dashboard/core/business_presets.h"
#include "dashboard/core/dashboard_products.h"
#include "rules/billing_quantity_rules.h"
#include "store/persistence/billing_store_service.h"

namespace lumbrisk {

BillingPageController::BillingPageController(BillingPagePort port, QObject* parent)
    : QObject(parent), _port(std::move(port)), _knownSlot(_port.selectedSlot()) {
    _lastAddedTimer.setSingleShot(true);
    _lastAddedTimer.setInterval(kLastAddedMs);
    connect(&_lastAddedTimer, &QTimer::timeout, this, [this] {
        _showLastAdded = false;
        emit changed();
    });
    _purchaseId = BillingStoreService::newId();
    _refreshCatalog();
    syncDiscountFromDraft();
}

BillingPageController::~BillingPageController() {
    // Adds waiting for a build end (they find this controller gone).
    _endBuild();
    // Leaving Billing Mode lets the last catalog go: 100k records and their
    // indexes, a pause of their own here.
    releaseOnWorker(std::move(_catalog));
    for (auto& grid : _gridIndexes) {
        releaseOnWorker(std::move(grid));
    }
}

const BillDraft& BillingPageController::selectedDraft() const {
    const std::int64_t slot = selectedSlot();
    if (const BillDraft* draft = _port.drafts().find(slot)) {
        return *draft;
    }
    // An empty draft of the slot, stored nowhere; made again only for
    // another slot, so a reference to it stays good.
    if (!_emptyDraft || _emptyDraft->slotNumber() != slot) {
        _emptyDraft.emplace(slot);
    }
    return *_emptyDraft;
}

ProductEntryCommand BillingPageController::entryCommand() {
    return _catalog->entryCommand(_productText);
}

BillingProductRef BillingPageController::exactProduct() {
    return _catalog->exactProduct(entryCommand());
}

const std::vector<BillingProductRef>& BillingPageController::suggestions() {
    if (!_searchReady()) {
        // A large pool still being prepared on a worker: nothing yet, its
        // install redraws. (A newer list being built leaves the installed
        // catalogue in service until then.)
        static const std::vector<BillingProductRef> none;
        return none;
    }
    SuggestionKey key{_catalogSerial, _suggestionQuery()};
    if (!_suggestionKey || !(*_suggestionKey == key)) {
        _suggestions = _catalog->suggestions(entryCommand(), key.query.mode, key.query.category);
        _suggestionKey = std::move(key);
    }
    return _suggestions;
}

BillingProductRef BillingPageController::highlightedSuggestion() {
    return _highlightActive ? suggestionAtHighlight() : nullptr;
}

BillingProductRef BillingPageController::suggestionAtHighlight() {
    const int count = _highlightRange();
    if (count == 0) {
        return nullptr;
    }
    return suggestions()[static_cast<std::size_t>(std::clamp(_highlightedIndex, 0, count - 1))];
}

int BillingPageController::_highlightRange() {
    // Only the drawn rows: Enter never takes a product the cashier cannot see.
    return static_cast<int>(std::min<std::size_t>(suggestions().size(), kDrawnSuggestionLimit));
}

std::optional<std::size_t> BillingPageController::lastAddedIndex() const {
    if (!_lastAddedItem || _lastAddedSlot != selectedSlot()) {
        return std::nullopt;
    }
    const auto& items = selectedDraft().items();
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (items[i] == _lastAddedItem) {
            return i;
        }
    }
    return std::nullopt;
}

std::vector<std::string> BillingPageController::categoryOptions() {
    auto options = _catalog->categoryOptions(mode());
    if (std::find(options.begin(), options.end(), _selectedCategory) == options.end()) {
        _selectedCategory = "All";
    }
    return options;
}

// ---- Entry card

void BillingPageController::_refreshHighlight() {
    const std::string query = toLower(trim(_productText));
    if (query != _lastQuery) {
        _highlightActive = false;
        _highlightedIndex = 0;
        _lastQuery = query;
    }
    const int count = _highlightRange();
    if (_highlightedIndex >= count) {
        _highlightedIndex = count - 1;
    }
    if (count == 0 || _highlightedIndex < 0) {
        _highlightedIndex = 0;
    }
}

void BillingPageController::setProductText(const std::string& text) {
    if (text == _productText) {
        return;
    }
    if (_programText && text.rfind(_productText, 0) != 0) {
        // Typed over the page's text (a scan replacing a put-back entry):
        // a new entry, from quantity 1 and the product's own rate; its own
        // "N x" sets its quantity at its Enter.
        _rateText.clear();
        _rateOffered = false;
        _clearCorrectionSelection();
        _entryQuantity = 1;
        _syncQuantityText(1);
    }
    // Whatever the cashier types is theirs from now on.
    _programText = false;
    _productText = text;
    _chosenProduct.reset();
    _refreshHighlight();
    emit entryChanged();
}

void BillingPageController::moveHighlight(int step) {
    const int count = _highlightRange();
    if (count == 0) {
        return;
    }
    if (!_highlightActive) {
        _highlightActive = true;
        _highlightedIndex = step > 0 ? 0 : count - 1;
    } else {
        const int index = std::clamp(_highlightedIndex, 0, count - 1);
        _highlightedIndex = ((index + step) % count + count) % count;
    }
    emit entryChanged();
}

void BillingPageController::_applyCommandQuantity(const ProductEntryCommand& command) {
    if (command.hasQuantity) {
        onQuantityChanged(command.quantity);
        _syncQuantityText(command.quantity);
    }
}

void BillingPageController::_syncQuantityText(std::int64_t value) {
    _quantityText = std::to_string(BillingEntryRules::clampEntryQuantity(value));
}

void BillingPageController::onQuantityChanged(std::int64_t value) {
    _entryQuantity = BillingEntryRules::clampEntryQuantity(value);
    emit entryChanged();
}

bool BillingPageController::_fillFromProduct(const BillingProductRef& product) {
    _applyCommandQuantity(entryCommand());
    if (_guide(GuideInfo{
            "Product Suggestion",
            "Selects " + product->name + " from saved products and fills its billing rate.",
            {BusinessPresets::_businessPresetUsesKot(_port.businessPreset())
                 ? "Saved product selection is better than manual entry because stock, KOT and "
                   "token rules can apply."
                 : "Saved product selection is better than manual entry because stock and token "
                   "rules can apply.",
             "Search supports spelling mistakes and similar product names."}})) {
        return false;
    }
    _productText = product->name;
    _chosenProduct = ChosenProduct{product->id, product->name};
    _refreshHighlight();
    _rateText = fixed(BillingEntryRules::defaultRate(*product, mode()), 2);
    _rateOffered = true;
    emit entryChanged();
    return true;
}

void BillingPageController::selectSuggestedProduct(const BillingProductRef& chosen) {
    // The reference may point into the suggestion list, which the steps
    // below recompute: hold the product itself.
    const BillingProductRef product = chosen;
    if (!product || !_fillFromProduct(product)) {
        return;
    }
    if (_desktop) {
        emit focusQuantityRequested();
    } else {
        emit focusProductRequested(false);
    }
}

void BillingPageController::handleProductSubmitted() {
    if (!_entryReady()) {
        _submitLater();
        return;
    }
    const ProductEntryCommand command = entryCommand();
    const BillingProductRef exact = exactProduct();
    const std::vector<BillingProductRef> list = suggestions();
    if (exact && DashboardProducts::_barcodeMatches(*exact, command.name)) {
        // A scan: added at once, and the product field keeps the focus for
        // the next one (the quantity field would take its digits).
        _fillFromProduct(exact);
        addItem();
        return;
    }
    if (exact) {
        if (_desktop) {
            selectSuggestedProduct(exact);
        } else if (command.hasQuantity) {
            _fillFromProduct(exact);
            addItem();
        } else {
            addItem();
        }
        return;
    }
    if (const BillingProductRef highlighted = highlightedSuggestion()) {
        selectSuggestedProduct(highlighted);
        return;
    }
    if (!trim(_productText).empty()) {
        // Names nothing: it takes its turn behind the entries before it, so
        // a code in the middle of a burst is named in its message, and comes
        // back selected when nothing was typed after it.
        _submitLater();
        return;
    }
    _rateText.clear();
    _syncQuantityText(1);
    onQuantityChanged(1);
    emit focusProductRequested(true);
    _snack(list.empty()
               ? "No exact product or barcode found. Add this barcode to the correct product."
               : "Suggestions are not selected yet. Press Down then Enter, or click the product.");
}

bool BillingPageController::handleProductEscape() {
    if (trim(_productText).empty()) {
        return false;
    }
    clearProduct();
    return true;
}

void BillingPageController::clearProduct() {
    if (_guide({"Clear Product",
                "Clears the current product search and rate fields.",
                {"Use this when the wrong product was typed or selected.",
                 "It does not remove items already added to the bill."}})) {
        return;
    }
    _productText.clear();
    _programText = false;
    _chosenProduct.reset();
    _rateText.clear();
    _rateOffered = false;
    _refreshHighlight();
    _syncQuantityText(1);
    onQuantityChanged(1);
    emit focusProductRequested(false);
}

void BillingPageController::changeCategory(const std::string& category) {
    if (_guide({"Billing Category Filter",
                "Shows product suggestions from one product category.",
                {"Use All Categories to bring every saved product back.",
                 "Barcode scanner matching still works for saved stock barcodes."}})) {
        return;
    }
    _selectedCategory = category;
    _highlightedIndex = 0;
    _highlightActive = false;
    emit entryChanged();
}

void BillingPageController::toggleAdvancedTools() {
    _advancedTools = !_advancedTools;
    emit entryChanged();
}

bool BillingPageController::validateQuantityForAdd() {
    if (!_desktop) {
        return true;
    }
    const std::string typed = trim(_quantityText);
    const auto value = parseBillingEntryQuantity(typed, true);
    const std::string_view unsigned_ =
        startsWith(typed, "-") ? std::string_view(typed).substr(1) : std::string_view(typed);
    if (!value || _catalog->isBarcode(unsigned_)) {
        _snack(
            "Not added. Enter a quantity from 1 to 999999 (negative for correction). Scan "
            "barcodes in Product / Barcode.");
        emit focusQuantityRequested();
        return false;
    }
    _syncQuantityText(*value);
    onQuantityChanged(*value);
    return true;
}

void BillingPageController::changeQuantity(std::int64_t delta) {
    if (_guide(quantityGuide(false))) {
        return;
    }
    const std::int64_t next = BillingEntryRules::clampEntryQuantity(_entryQuantity + delta);
    _entryQuantity = next;
    _syncQuantityText(next);
    emit entryChanged();
    emit focusProductRequested(false);
}

void BillingPageController::stepEntryQuantity(std::int64_t delta) {
    if (validateQuantityForAdd()) {
        changeQuantity(delta);
    }
}

// ---- Slots and discount

QCoro::Task<void> BillingPageController::handleSlotTap(std::int64_t slot) {
    if (slotGuideShown(slot)) {
        co_return;
    }
    if (slot == selectedSlot()) {
        // The keys come back to the field; what the person typed there stays
        // theirs (only text the page put back is offered selected).
        emit focusProductRequested(false);
        co_return;
    }
    QPointer<BillingPageController> self(this);
    auto selecting = _port.selectSlot(slot);
    co_await selecting;
    if (self) {
        dashboardChanged();
    }
}

void BillingPageController::_resetProductEntryAfterSlotChange() {
    _syncQuantityText(1);
    _productText.clear();
    _programText = false;
    _chosenProduct.reset();
    _rateText.clear();
    _rateOffered = false;
    _refreshHighlight();
    _entryQuantity = 1;
    _clearCorrectionSelection();
}

void BillingPageController::productsRead() {
    _refreshCatalog();
}

void BillingPageController::dashboardChanged() {
    _refreshCatalog();
    const std::int64_t slot = selectedSlot();
    if (slot != _knownSlot) {
        _knownSlot = slot;
        _lastAddedItem.reset();
        _showLastAdded = false;
        _lastAddedTimer.stop();
        _resetProductEntryAfterSlotChange();
        emit focusProductRequested(false);
    }
    _dropCorrectionOfSavedBill();
    syncDiscountFromDraft();
    // The store's products may have come in.
    _wakeEntries();
    emit changed();
}

void BillingPageController::_dropCorrectionOfSavedBill() {
    if (!_correction || _correction->slot != selectedSlot()) {
        return;
    }
    const BillDraft* draft = _port.drafts().find(_correction->slot);
    if (draft && !draft->items().empty()) {
        return;
    }
    // Only the loaded line itself: what the cashier typed over it stays.
    if (_programText && _productText == _correction->name) {
        _resetProductEntryAfterSlotChange();
        emit entryChanged();
    } else {
        _clearCorrectionSelection();
    }
}

void BillingPageController::syncDiscountFromDraft() {
    const std::int64_t slot = selectedSlot();
    if (slot < 1) {
        return;
    }
    const BillDraft& draft = selectedDraft();
    if (_discountSyncedSlot == slot && _discountSyncedEmpty == draft.isEmpty()) {
        return;
    }
    _discountSyncedSlot = slot;
    _discountSyncedEmpty = draft.isEmpty();
    _discountType = draft.discountType();
    _discountText = draft.discountValue() > 0
                        ? BillingEntryRules::formatCompactNumber(draft.discountValue())
                        : std::string();
}

QCoro::Task<void> BillingPageController::commitDiscount(std::string text) {
    QPointer<BillingPageController> self(this);
    _discountText = text;
    const double value = BillingEntryRules::discountValueFromText(text);
    const std::int64_t slot = selectedSlot();
    bool failed = false;
    try {
        auto updating = _port.updateDiscount(_discountType, value);
        co_await updating;
    } catch (...) {
        failed = true;
    }
    if (!self || selectedSlot() != slot) {
        co_return;
    }
    // A refused or failed change: the field shows what the draft holds.
    const BillDraft& draft = selectedDraft();
    if (failed || draft.discountValue() != value || draft.discountType() != _discountType) {
        _discountType = draft.discountType();
        _discountText = draft.discountValue() > 0
                            ? BillingEntryRules::formatCompactNumber(draft.discountValue())
                            : std::string();
        emit changed();
    }
}

QCoro::Task<void> BillingPageController::changeDiscountType(std::string type) {
    _discountType = type == "percent" ? "percent" : "amount";
    emit changed();
    auto committing = commitDiscount(_discountText);
    co_await committing;
}

void BillingPageController::_overlay(const std::string& text) const {
    if (_port.showOverlayMessage) {
        _port.showOverlayMessage(text);
    }
}

void BillingPageController::_snack(const std::string& text) const {
    if (_port.showSnackBar) {
        _port.showSnackBar(text);
    }
}

}  // namespace lumbrisk
