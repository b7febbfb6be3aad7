/*
 * Runs the billing screen's entry card: it keeps the typed product, rate and quantity, searches a
 * product catalogue for them and turns submits, keys and buttons into calls on a port of
 * callbacks. Dashboard changes enter through dashboardChanged(), which refreshes the catalogue,
 * clears the entry when the slot changed and re-reads the discount; views redraw on changed().
 * Large catalogues are prepared on a worker and installed in one step, and submits and adds that
 * come meanwhile wait for them. Coroutines that use members after an await first test a QPointer
 * to the controller, and busy flags keep two adds or two purchase saves from overlapping.
 */
#include "billing/billing_page_controller.h"

#include <QPointer>
#include <algorithm>
#include <exception>
#include <utility>

#include "async/detach.h"
#include "async/thread_call.h"
#include "billing/slot_navigator_rules.h"
#include "core/billing_discount_math.h"
#include "core/number_text.h"
#include "core/text.h"
#include "dashboard/business_presets.h"
#include "dashboard/dashboard_products.h"
#include "dashboard/dashboard_stock_units.h"
#include "dashboard/slot_layout.h"
#include "rules/billing_quantity_rules.h"
#include "store/billing_store_service.h"

namespace lumbrisk {

namespace {

const char* const kQuantityRangeMessage =
    "Enter a quantity from 1 to 999999 (negative for correction).";
const char* const kConflictMessage =
    "Item not added. Billing data changed; reopen billing before retrying.";
const char* const kDiscountMessage = "Reduce the item discount before reducing this quantity.";

// The suggestions of `from` as `patched` (made from it by replacing records
// in place) answers them: the same places with the newer records, so the
// history's arrival does not search 100k names again here. None when a
// repeated id hides a place.
std::optional<std::vector<BillingProductRef>> _carriedSuggestions(
    const BillingProductCatalog& from, const BillingProductCatalog& patched,
    const std::vector<BillingProductRef>& list) {
    std::vector<BillingProductRef> carried;
    carried.reserve(list.size());
    for (const BillingProductRef& product : list) {
        // byId() answers one record per id. If two products share an id, the one it does not
        // answer would be replaced by its twin in the new list, so the whole list is given up and
        // searched again when next asked for.
        if (from.byId(product->id) != product) {
            return std::nullopt;
        }
        carried.push_back(patched.byId(product->id));
    }
    return carried;
}

}  // namespace

std::optional<BillingIntent> billingIntentForKey(int key, Qt::KeyboardModifiers modifiers) {
    // Only these four modifiers count. Qt also sets a keypad modifier for the numeric pad; masking
    // it out lets the pad's Enter work like the main one.
    const Qt::KeyboardModifiers held =
        modifiers & (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // The modifiers have to match exactly. F9 saves as paid, but Shift+F9 gives nothing, and
    // Ctrl+Shift+Enter is credit rather than the Ctrl+Enter of paid. A plain Enter has no intent
    // here either; the product field submits through handleProductSubmitted().
    if (held == Qt::NoModifier) {
        switch (key) {
            case Qt::Key_F2:
                return BillingIntent::focusProduct;
            case Qt::Key_F4:
                return BillingIntent::addItem;
            case Qt::Key_F6:
                return BillingIntent::printToken;
            case Qt::Key_F7:
                return BillingIntent::printKot;
            case Qt::Key_F8:
                return BillingIntent::printEstimate;
            case Qt::Key_F9:
                return BillingIntent::savePaid;
            case Qt::Key_F10:
                return BillingIntent::saveCredit;
            case Qt::Key_F11:
                return BillingIntent::collect;
            default:
                return std::nullopt;
        }
    }
    if (held == Qt::AltModifier) {
        if (enter) {
            return BillingIntent::addItem;
        }
        if (key == Qt::Key_Up) {
            return BillingIntent::increaseQty;
        }
        if (key == Qt::Key_Down) {
            return BillingIntent::decreaseQty;
        }
    }
    if (held == Qt::ControlModifier && enter) {
        return BillingIntent::savePaid;
    }
    if (held == (Qt::ControlModifier | Qt::ShiftModifier) && enter) {
        return BillingIntent::saveCredit;
    }
    return std::nullopt;
}

BillingPageController::BillingPageController(BillingPagePort port, QObject* parent)
    : QObject(parent), _port(std::move(port)), _knownSlot(_port.selectedSlot()) {
    _lastAddedTimer.setSingleShot(true);
    _lastAddedTimer.setInterval(kLastAddedMs);
    connect(&_lastAddedTimer, &QTimer::timeout, this, [this] {
        _showLastAdded = false;
        emit changed();
    });
    // The id is made ahead of the save and replaced only after a successful one, so a repeated
    // attempt carries the same id.
    _purchaseId = BillingStoreService::newId();
    _refreshCatalog();
    syncDiscountFromDraft();
}

// A list of exactly kInlineCatalogLimit products still counts as small and is built on the calling
// thread.
bool BillingPageController::_isLargeCatalog(std::size_t size) {
    return size > kInlineCatalogLimit;
}

// Brings the catalogue in line with the port's list by the cheapest way that works: nothing if the
// list is the installed one or the one being built, a patch if only records were replaced, a
// direct build for a small list, and a worker build for a large one. It emits no changed() itself;
// that is left to the caller or to the worker's install.
void BillingPageController::_refreshCatalog() {
    static const RecordList<BillingProduct> none;
    const RecordList<BillingProduct>& products = _port.products ? _port.products() : none;
    // Compares record pointers, not contents: an equal product in a new record counts as a change.
    // Lists that share their storage are settled without walking through them.
    const auto sameAs = [&](const RecordList<BillingProduct>& held) {
        return held.sharesStorageWith(products) ||
               (held.size() == products.size() &&
                std::equal(held.begin(), held.end(), products.begin(),
                           [](const auto& a, const auto& b) { return a.get() == b.get(); }));
    };
    if (_catalogSerial != 0 && sameAs(_catalog->products())) {
        // The list came back to the installed one: a newer build is dropped.
        _endBuild();
        // The list is the same, but the selected slot may have another mode now, whose pool has
        // not been prepared yet.
        _ensurePool();
        return;
    }
    if (_building.running() && sameAs(*_building.subject())) {
        return;
    }
    // Records replaced in place (a sale's stock) keep the indexes as they are.
    if (_catalogSerial != 0) {
        // The order matters here. The carried suggestions are made while the outgoing catalogue is
        // still held, and the install then raises the serial and drops the suggestion key. With
        // the serial going from 7 to 8, the carried list needs a key with 8, or the next
        // suggestions() call would search again.
        if (auto patched = _catalog->withReplacedRecords(products)) {
            const bool current =
                _suggestionKey &&
                *_suggestionKey == SuggestionKey{_catalogSerial, _suggestionQuery()};
            auto carried =
                current ? _carriedSuggestions(*_catalog, *patched, _suggestions) : std::nullopt;
            _installCatalog(std::move(patched), false);
            if (carried) {
                _suggestions = std::move(*carried);
                _suggestionKey = SuggestionKey{_catalogSerial, _suggestionQuery()};
            }
            _endBuild();
            _ensurePool();
            return;
        }
    }
    if (!_isLargeCatalog(products.size())) {
        // No pool is asked for on this path, since _searchReady() lets a small catalogue be
        // searched without one.
        _installCatalog(std::make_shared<BillingProductCatalog>(products), false);
        _endBuild();
        return;
    }
    // A large list: the maps and the selected slot's search are made on a
    // worker and installed in one step; the older catalog serves meanwhile.
    // Whoever waits for an older build waits for this one.
    const std::uint64_t build = _building.start(products);
    // The slot mode is fixed at the start, and the build number lets the coroutine see after each
    // wait whether a later list has taken its place.
    detach(_buildCatalog(products, mode(), build));
}

void BillingPageController::_endBuild() {
    _building.finish();
}

QCoro::Task<void> BillingPageController::_buildCatalog(RecordList<BillingProduct> products,
                                                       EntrySlotMode slotMode,
                                                       std::uint64_t build) {
    QPointer<BillingPageController> self(this);
    struct Built {
        std::shared_ptr<BillingProductCatalog> catalog;
        std::shared_ptr<const BillingPoolSearch> pool;
        std::optional<ReadySuggestions> suggestions;
    };
    // The records are immutable and shared: the worker only reads them.
    auto building =
        onWorker([products = std::move(products), slotMode, query = _suggestionQuery()]() {
            Built built;
            built.catalog = std::make_shared<BillingProductCatalog>(products);
            built.pool = built.catalog->preparePool(slotMode);
            built.catalog->installPool(slotMode, built.pool);
            if (query.mode == slotMode) {
                built.suggestions =
                    ReadySuggestions{query, _searchSuggestions(*built.catalog, *built.pool, query)};
            }
            return built;
        });
    Built built = co_await building;
    // A finished build is thrown away if a newer one was started or the build was ended meanwhile.
    // The test is repeated after the next await, because the same can happen there.
    if (!self || !_building.isLatest(build)) {
        co_return;
    }
    auto searching =
        _suggestionsForInstall(built.catalog, built.pool, slotMode, std::move(built.suggestions));
    std::optional<ReadySuggestions> ready = co_await searching;
    if (!self || !_building.isLatest(build)) {
        co_return;
    }
    // Installed before the waiters resume, so an add finds the new products.
    const BillingProductCatalog& searched = *built.catalog;
    // The steps depend on each other. The install raises the serial that the ready suggestions are
    // keyed with, and the announcement then measures the highlight against those suggestions.
    // Ending the build lets waiting adds go on with the new catalogue, and a waiting submit needs
    // the build ended, since _entryReady() is false while one runs.
    _installCatalog(std::move(built.catalog), false);
    _takeReadySuggestions(searched, std::move(ready));
    _announceCatalog();
    _endBuild();
    _submitIfWaiting();
}

// Everything in the entry that decides the suggestions: the raw text, the mode and the category.
// Two equal queries on one catalogue may share a result, which is what the cache and the worker
// results rely on.
BillingPageController::SuggestionQuery BillingPageController::_suggestionQuery() const {
    return {_productText, mode(), _selectedCategory};
}

std::vector<BillingProductRef> BillingPageController::_searchSuggestions(
    const BillingProductCatalog& catalog, const BillingPoolSearch& pool,
    const SuggestionQuery& query) {
    return catalog.suggestions(catalog.entryCommand(query.text), query.mode, query.category, pool);
}

// Brings a worker's suggestions up to the current text before the install. If "ric" was searched
// and the field now says "rice", one more round searches "rice". The result may still be behind
// after the last round; _takeReadySuggestions() compares it again and refuses it then.
QCoro::Task<std::optional<BillingPageController::ReadySuggestions>>
BillingPageController::_suggestionsForInstall(std::shared_ptr<const BillingProductCatalog> catalog,
                                              std::shared_ptr<const BillingPoolSearch> pool,
                                              EntrySlotMode poolMode,
                                              std::optional<ReadySuggestions> ready) {
    QPointer<BillingPageController> self(this);
    // Typing went on during the search: search again there, a few rounds at
    // most; whatever is still behind is searched at the install.
    for (int round = 0; round < 3; ++round) {
        SuggestionQuery query = _suggestionQuery();
        // Another mode needs another pool, so searching this one again would be of no use. The
        // search also ends as soon as the answer belongs to what is typed now.
        if (query.mode != poolMode || (ready && ready->query == query)) {
            break;
        }
        auto searching = onWorker([catalog, pool, query]() {
            return ReadySuggestions{query, _searchSuggestions(*catalog, *pool, query)};
        });
        ready = co_await searching;
        if (!self) {
            break;
        }
    }
    co_return ready;
}

// Accepts a worker's list only if it was searched in the very catalogue that is installed and for
// the query that is current. A refusal costs only time: the key stays unset and suggestions()
// searches on its next call.
void BillingPageController::_takeReadySuggestions(const BillingProductCatalog& searched,
                                                  std::optional<ReadySuggestions> ready) {
    // A catalog patched meanwhile holds newer records than those searched.
    if (&searched != _catalog.get() || !ready || !(ready->query == _suggestionQuery())) {
        return;
    }
    _suggestions = std::move(ready->list);
    _suggestionKey = SuggestionKey{_catalogSerial, std::move(ready->query)};
}

void BillingPageController::_installCatalog(std::shared_ptr<BillingProductCatalog> catalog,
                                            bool announce) {
    // A patched catalogue shares its indexes with the previous one, so a pool preparation already
    // running stays useful and keeps its mark. With new indexes the mark is cleared, so that
    // _ensurePool() can start over. The comparison dereferences _catalog, which therefore must not
    // be null before an install.
    if (!catalog->sharesIndexesWith(*_catalog)) {
        _preparingPool.reset();
    }
    // Letting 100k records and their indexes go is a pause of its own.
    releaseOnWorker(std::exchange(_catalog, std::move(catalog)));
    // The serial marks everything derived from a catalogue: the suggestion key and the grid
    // indexes compare against it. It is 0 only until the first install, which is how
    // _refreshCatalog() recognises that nothing has been installed yet.
    ++_catalogSerial;
    _suggestionKey.reset();
    if (announce) {
        _announceCatalog();
    }
}

void BillingPageController::_announceCatalog() {
    _refreshHighlight();
    _ensurePool();
    emit changed();
}

// A small catalogue can always be searched. A large one needs the pool of the current mode, so
// switching from a bill to a purchase can make it unready for a moment.
bool BillingPageController::_searchReady() const {
    return !_isLargeCatalog(_catalog->products().size()) || _catalog->hasPool(mode());
}

// Stricter than _searchReady(): while a newer list is being built, the installed catalogue still
// answers suggestions, but a submit waits, since the scanned product may be in the new list only.
bool BillingPageController::_entryReady() const {
    return !_building.running() && _searchReady();
}

// Starts a preparation only if the catalogue is large, the pool is missing and none is under way
// for this mode. It is called after every change that could make a pool necessary, so a repeated
// call has to cost nothing.
void BillingPageController::_ensurePool() {
    const EntrySlotMode slotMode = mode();
    if (!_isLargeCatalog(_catalog->products().size()) || _catalog->hasPool(slotMode) ||
        _preparingPool == slotMode) {
        return;
    }
    _preparingPool = slotMode;
    detach(_preparePool(_catalog, slotMode));
}

// Prepares one mode's pool for the installed catalogue and searches the current text in it on the
// same worker run. The shared pointer keeps the catalogue alive even if another one is installed
// meanwhile.
QCoro::Task<void> BillingPageController::_preparePool(
    std::shared_ptr<BillingProductCatalog> catalog, EntrySlotMode slotMode) {
    QPointer<BillingPageController> self(this);
    struct Prepared {
        std::shared_ptr<const BillingPoolSearch> pool;
        std::optional<ReadySuggestions> suggestions;
    };
    auto preparing = onWorker([catalog, slotMode, query = _suggestionQuery()]() {
        Prepared prepared;
        prepared.pool = catalog->preparePool(slotMode);
        if (query.mode == slotMode) {
            prepared.suggestions =
                ReadySuggestions{query, _searchSuggestions(*catalog, *prepared.pool, query)};
        }
        return prepared;
    });
    Prepared prepared = co_await preparing;
    // Shared indexes are tested rather than the same object: after a sale has replaced a few
    // records, the pool still fits the patched catalogue. The suggestions do not, and
    // _takeReadySuggestions() refuses them in that case.
    if (!self || !_catalog->sharesIndexesWith(*catalog)) {
        co_return;
    }
    auto searching =
        _suggestionsForInstall(catalog, prepared.pool, slotMode, std::move(prepared.suggestions));
    std::optional<ReadySuggestions> ready = co_await searching;
    if (!self || !_catalog->sharesIndexesWith(*catalog)) {
        co_return;
    }
    _catalog->installPool(slotMode, std::move(prepared.pool));
    // The mark may belong to another mode by now, if the slot changed and a second preparation
    // started. Only its own mark is removed.
    if (_preparingPool == slotMode) {
        _preparingPool.reset();
    }
    _suggestionKey.reset();
    _takeReadySuggestions(*catalog, std::move(ready));
    _refreshHighlight();
    // The selected slot may have changed meanwhile.
    _ensurePool();
    emit changed();
    _submitIfWaiting();
}

// Both ways of adding a product await this before they read the catalogue, so that a product from
// a list still being built can be found.
QCoro::Task<void> BillingPageController::_catalogInstalled() {
    return _building.finished();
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

// One flag stands for any number of submits made during the wait, so they end in a single one,
// with the text that is in the field by then. The flag is cleared first, because
// handleProductSubmitted() may have to set it again.
void BillingPageController::_submitIfWaiting() {
    if (_submitWaiting && _entryReady()) {
        _submitWaiting = false;
        handleProductSubmitted();
    }
}

const BillDraft& BillingPageController::selectedDraft() const {
    const std::int64_t slot = selectedSlot();
    // Callers can read a draft for whatever slot is selected and need no null test. Code that has
    // to know whether a draft is really stored, such as _guardedBillAction(), asks the port
    // itself.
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
    // The list is searched again only if the catalogue, the text, the mode or the category differs
    // from the last search, so redraws are cheap. The returned reference shows the new contents
    // after such a search; whoever changes the entry while using a product from it has to hold
    // that product separately.
    SuggestionKey key{_catalogSerial, _suggestionQuery()};
    if (!_suggestionKey || !(*_suggestionKey == key)) {
        _suggestions = _catalog->suggestions(entryCommand(), key.query.mode, key.query.category);
        _suggestionKey = std::move(key);
    }
    return _suggestions;
}

// Null until the arrow keys have been used since the text last changed. Enter on a merely typed
// text therefore takes no suggestion, while suggestionAtHighlight() names the row without asking
// for that.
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
    // The mark belongs to the slot the line was added to. Within it the line is found by its
    // reference and not by a stored position, so the index is right after other rows have come or
    // gone, and is empty once the line itself is no longer there.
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
    // Reading the options can change the selection: a category missing from the current mode's
    // options falls back to "All". That also changes the suggestion query, so the next
    // suggestions() call searches again.
    if (std::find(options.begin(), options.end(), _selectedCategory) == options.end()) {
        _selectedCategory = "All";
    }
    return options;
}

// ---- Entry card

void BillingPageController::_refreshHighlight() {
    // Case and outer spaces do not count as a new query, so going from "Rice" to "rice " keeps the
    // highlighted row, while any other text starts again at the top without a highlight.
    const std::string query = toLower(trim(_productText));
    if (query != _lastQuery) {
        _highlightActive = false;
        _highlightedIndex = 0;
        _lastQuery = query;
    }
    const int count = _highlightRange();
    // Keeps the index inside the drawn rows. With index 7 and 3 rows left it becomes 2; with no
    // rows it becomes -1 here and 0 in the next step.
    if (_highlightedIndex >= count) {
        _highlightedIndex = count - 1;
    }
    if (count == 0 || _highlightedIndex < 0) {
        _highlightedIndex = 0;
    }
}

void BillingPageController::setProductText(const std::string& text) {
    // An unchanged text emits nothing, so a view that writes the controller's text back into its
    // field does not start a loop.
    if (text == _productText) {
        return;
    }
    _productText = text;
    _refreshHighlight();
    emit changed();
}

void BillingPageController::moveHighlight(int step) {
    const int count = _highlightRange();
    if (count == 0) {
        return;
    }
    // The first key press only turns the highlight on, at the first row for Down and at the last
    // for Up.
    if (!_highlightActive) {
        _highlightActive = true;
        _highlightedIndex = step > 0 ? 0 : count - 1;
    } else {
        const int index = std::clamp(_highlightedIndex, 0, count - 1);
        // Wraps around at both ends. The remainder of a negative number is negative in C++, hence
        // the added count: from row 0 of 5 with step -1, -1 % 5 is -1, plus 5 is 4, the last row.
        _highlightedIndex = ((index + step) % count + count) % count;
    }
    emit changed();
}

void BillingPageController::_applyCommandQuantity(const ProductEntryCommand& command) {
    // A text without a quantity leaves the entry quantity as it was set before.
    if (command.hasQuantity) {
        onQuantityChanged(command.quantity);
        _syncQuantityText(command.quantity);
    }
}

// The quantity is held twice, as the field's text and as the number that an add uses. This sets
// the text and onQuantityChanged() sets the number, so code that means both has to call both.
void BillingPageController::_syncQuantityText(std::int64_t value) {
    _quantityText = std::to_string(BillingEntryRules::clampEntryQuantity(value));
}

void BillingPageController::onQuantityChanged(std::int64_t value) {
    _entryQuantity = BillingEntryRules::clampEntryQuantity(value);
    emit changed();
}

void BillingPageController::selectSuggestedProduct(const BillingProductRef& chosen) {
    // The reference may point into the suggestion list, which the steps
    // below recompute: hold the product itself.
    const BillingProductRef product = chosen;
    if (!product) {
        return;
    }
    // The quantity has to be read before _productText becomes the plain product name, because it
    // is part of the typed text and would be lost with it.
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
        return;
    }
    _productText = product->name;
    _refreshHighlight();
    _rateText = fixed(BillingEntryRules::defaultRate(*product, mode()), 2);
    emit changed();
    // On the desktop the quantity is typed next, so the focus moves there. Elsewhere it stays with
    // the product field.
    if (_desktop) {
        emit focusQuantityRequested();
    } else {
        emit focusProductRequested(false);
    }
}

// Tries the possible meanings in a fixed order: a barcode is added at once, then an exact name,
// then a row highlighted with the arrow keys. Only when none of them fits does the user get a
// message.
void BillingPageController::handleProductSubmitted() {
    if (!_entryReady()) {
        // A scan while a large catalogue is prepared is answered once it is in.
        _submitWaiting = true;
        return;
    }
    const ProductEntryCommand command = entryCommand();
    const BillingProductRef exact = exactProduct();
    const std::vector<BillingProductRef> list = suggestions();
    if (exact && DashboardProducts::_barcodeMatches(*exact, command.name)) {
        // A scan: added at once, the field keeps the focus for the next one.
        selectSuggestedProduct(exact);
        addItem();
        return;
    }
    if (exact) {
        // On the desktop an exact name only selects the product, and adding it is a second step
        // after the quantity. Elsewhere it is added right away; it is selected first only when the
        // text carries a quantity, since that is where the quantity gets applied.
        if (_desktop) {
            selectSuggestedProduct(exact);
        } else if (command.hasQuantity) {
            selectSuggestedProduct(exact);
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
    // The typed text stays so that it can be corrected, but the rate and quantity may belong to an
    // earlier product and go back to empty and 1.
    _rateText.clear();
    _syncQuantityText(1);
    onQuantityChanged(1);
    emit focusProductRequested(true);
    _snack(list.empty()
               ? "No exact product or barcode found. Add this barcode to the correct product."
               : "Suggestions are not selected yet. Press Down then Enter, or click the product.");
}

bool BillingPageController::handleProductEscape() {
    // False means there was nothing to clear, so the caller can give Escape another use.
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
    _rateText.clear();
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
    // Reset by hand, because _refreshHighlight() goes back to the top only when the text changes,
    // and here only the list does.
    _highlightedIndex = 0;
    _highlightActive = false;
    emit changed();
}

void BillingPageController::toggleAdvancedTools() {
    _advancedTools = !_advancedTools;
    emit changed();
}

// On the desktop the quantity is typed as text, so it is checked and copied to _entryQuantity
// before an add. Elsewhere the number is used as it is.
bool BillingPageController::validateQuantityForAdd() {
    if (!_desktop) {
        return true;
    }
    const std::string typed = trim(_quantityText);
    const auto value = parseBillingEntryQuantity(typed, true);
    // A scanner may send its digits to the quantity field. A number that is a saved barcode is
    // refused even if it is within the range, and the minus is cut off for the lookup, so "-123"
    // is refused when "123" is a barcode.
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
    emit changed();
    emit focusProductRequested(false);
}

void BillingPageController::stepEntryQuantity(std::int64_t delta) {
    // Takes over the typed text before stepping. With "5" typed on the desktop, plus gives 6, even
    // if the stored number was still 1. An invalid text stops the step and keeps the field.
    if (validateQuantityForAdd()) {
        changeQuantity(delta);
    }
}

// ---- Add pipeline

BillingPageController::EntrySnapshot BillingPageController::_entrySnapshot() const {
    // What an add was started with. Comparing it again after a dialog or a save shows whether the
    // cashier has changed the slot, product, rate or quantity meanwhile.
    return {selectedSlot(), _productText, _rateText, _entryQuantity};
}

void BillingPageController::addItem() {
    if (_guide(addItemGuide())) {
        return;
    }
    if (!validateQuantityForAdd()) {
        return;
    }
    detach(addItemAsync());
}

QCoro::Task<bool> BillingPageController::addItemAsync() {
    // A second add is dropped, not queued, while the first is waiting for a dialog, the catalogue
    // or the save.
    if (_isAddingItem) {
        co_return false;
    }
    QPointer<BillingPageController> self(this);
    _isAddingItem = true;
    std::string failure;
    bool added = false;
    // The port reports a failed save by throwing. The entry is cleared only after the port's call
    // has returned normally, so each message here leaves the typed values ready for another try.
    try {
        auto once = _addItemOnce();
        added = co_await once;
    } catch (const BillingStoreConflictException&) {
        failure = kConflictMessage;
    } catch (const BillingDiscountValidationException&) {
        failure = kDiscountMessage;
    } catch (...) {
        failure = "Item not added: saving failed. Your entry is kept. Please retry.";
    }
    if (!self) {
        co_return false;
    }
    // Reached after success, refusal and failure alike, so the flag cannot stay set while the
    // controller lives.
    _isAddingItem = false;
    if (!failure.empty()) {
        _overlay(failure);
        emit changed();
        co_return false;
    }
    co_return added;
}

// Checks the entry step by step, asks the user where needed, builds the line and stores it through
// the port. False means that nothing was added, whether after a message or a cancelled question;
// true also covers a quantity correction, which is handed to _correct().
QCoro::Task<bool> BillingPageController::_addItemOnce() {
    QPointer<BillingPageController> self(this);
    // The products being prepared may hold the one this add names.
    co_await _catalogInstalled();
    if (!self) {
        co_return false;
    }
    // Taken after the wait for the catalogue, so the add uses what the entry holds then and not
    // what it held at the key press.
    const EntrySnapshot start = _entrySnapshot();
    const EntrySlotMode slotMode = mode();
    // Lines must not change while the purchase draft is being saved; the add is dropped without a
    // message.
    if (_isSavingPurchaseDraft || (_port.isSavingPurchase && _port.isSavingPurchase())) {
        co_return false;
    }
    const BillingProductRef product = _catalog->findForAdd(start.product, slotMode);
    // The bulk total and tax details waiting for this product's next line.
    std::optional<BillingPurchaseItem> pending;
    if (slotMode == EntrySlotMode::purchase && product) {
        if (const auto found = _purchaseLineDetails.find(product->id);
            found != _purchaseLineDetails.end()) {
            // Copied, because questions and the save are awaited further down and the map can
            // change during them.
            pending = found->second;
        }
    }
    // Without a saved product the typed text itself becomes the name of a manual line, which only
    // bill mode accepts below.
    const std::string name = product ? product->name : trim(start.product);
    const std::optional<double> rate =
        BillingEntryRules::entryRate(product.get(), slotMode, start.rate);
    const std::int64_t quantity = start.quantity;
    // Tested here as well, since only desktop entries pass the check of the quantity text. The
    // message names the limits: 1 to 999999, or the same with a minus.
    if (quantity == 0 || quantity > BillingEntryRules::kMaxQuantity ||
        quantity < -BillingEntryRules::kMaxQuantity) {
        _overlay(kQuantityRangeMessage);
        co_return false;
    }
    if (BillingEntryRules::needsLargeQuantityConfirmation(quantity)) {
        bool confirmed = false;
        if (_port.confirmLargeQuantity) {
            auto asking = _port.confirmLargeQuantity(name, quantity);
            confirmed = co_await asking;
        }
        // A large quantity needs a clear yes, and a port without the question counts as no. If the
        // entry changed while the question was open, the answer was about something else and the
        // add is dropped.
        if (!confirmed || !self || !(_entrySnapshot() == start)) {
            co_return false;
        }
    }
    // A negative quantity takes away from a line already in the bill, so it leaves before the
    // product, stock and permission checks for new lines.
    if (quantity < 0) {
        auto correcting = _correct(name, rate);
        co_return co_await correcting;
    }
    // Has to come before the stock check, which dereferences the product. Bill mode skips both and
    // may go on without a product.
    if (slotMode != EntrySlotMode::bill && !product) {
        _overlay(slotMode == EntrySlotMode::transfer
                     ? "Select a saved product for GTC."
                     : "Select a saved stock product for purchase.");
        co_return false;
    }
    if (slotMode != EntrySlotMode::bill && !DashboardStockUnits::_isStockManagedProduct(*product)) {
        _overlay(slotMode == EntrySlotMode::transfer
                     ? "GTC should use pack/stock products."
                     : "Purchase should use stock-managed products.");
        co_return false;
    }
    if (name.empty() || !rate || *rate <= 0) {
        _overlay("Enter product name and valid rate.");
        co_return false;
    }
    if (slotMode == EntrySlotMode::bill && !product) {
        bool allowed = true;
        if (_port.requirePermission) {
            auto asking = _port.requirePermission("addManualItems", "add manual billing item");
            allowed = co_await asking;
        }
        if (!allowed || !self) {
            co_return false;
        }
    }
    std::string sourceId = product ? product->stockSourceProductId : std::string();
    // A loose product is sold out of a pack. If it names no source, the cashier picks one from the
    // compatible packs; with none available the add ends with a message, and closing the picker
    // ends it without one.
    if (slotMode == EntrySlotMode::bill && product && product->stockMode == "loose" &&
        trim(sourceId).empty()) {
        const auto candidates = _catalog->looseSourceCandidates(*product);
        if (candidates.empty()) {
            _overlay(
                "No compatible source pack found. Use the same unit, or kg/gram compatible "
                "packs.");
            co_return false;
        }
        std::optional<BillingProductRef> chosen;
        if (_port.pickLooseSource) {
            auto picking = _port.pickLooseSource(product, candidates);
            chosen = co_await picking;
        }
        if (!self || !chosen || !*chosen) {
            co_return false;
        }
        sourceId = (*chosen)->id;
    }
    // The permission question and the pack picker may have been open for a while, so the entry is
    // compared once more before anything is stored.
    if (!self || !(_entrySnapshot() == start)) {
        co_return false;
    }
    // A copy, not a reference, because the draft is changed by the add and the comparison below
    // needs the lines as they were.
    const std::vector<BillItemRef> before = selectedDraft().items();
    const std::int64_t sequence = ++_addSequence;
    EntryLineRequest request;
    request.product = product.get();
    request.name = name;
    request.rate = *rate;
    request.quantity = quantity;
    request.mode = slotMode;
    request.sourceId = sourceId;
    // The request only borrows the product and the pending details from locals of this coroutine,
    // so it is turned into a line right away and must not be kept across an await.
    request.purchaseDetails = pending ? &*pending : nullptr;
    const BillItemRef line = BillingEntryRules::buildLine(request, *_catalog);
    auto adding = _port.addLine(line, "manual");
    co_await adding;
    // The line is stored at this point, so the answer is true even if the controller has gone;
    // only the updates of its own state are left out.
    if (!self) {
        co_return true;
    }
    // The details are used up by this line. A failed add throws before reaching here, so they are
    // still there for the retry.
    if (start.slot == SlotLayout::kPurchaseSlot && product) {
        _purchaseLineDetails.erase(product->id);
    }
    // The mark is set only if the same slot is still selected, no later add has started and
    // exactly one line has grown by comparison. Otherwise the previous mark stays as it is.
    if (selectedSlot() == start.slot && _addSequence == sequence) {
        const auto& after = selectedDraft().items();
        if (const auto grown = BillingEntryRules::singleGrownLine(before, after)) {
            _lastAddedItem = after[*grown];
            _lastAddedSlot = start.slot;
            _showLastAdded = true;
            _lastAddedTimer.start();
            emit lastAddedMarked();
        }
    }
    // If the next product was typed during the save, the entry differs from the snapshot and is
    // left alone, so no typing is lost.
    if (_entrySnapshot() == start) {
        _resetEntryAfterAdd();
    }
    emit changed();
    co_return true;
}

// Lowers the quantity of a line in the bill. The name comes by reference from the caller, which
// has to stay suspended on this task while it is used, as _addItemOnce() does.
QCoro::Task<bool> BillingPageController::_correct(const std::string& name,
                                                  std::optional<double> rate) {
    QPointer<BillingPageController> self(this);
    if (name.empty() || !rate || *rate <= 0) {
        _overlay("Click an item first, then enter -qty.");
        co_return false;
    }
    const BillDraft* draft = _port.drafts().find(selectedSlot());
    // The line loaded by loadItemForCorrection() is passed along with the name and rate, to tell
    // the intended line from others. Without a match the bill stays as it was.
    const auto index =
        BillingEntryRules::matchingCorrectionIndex(draft, selectedSlot(), _correction, name, *rate);
    if (!index) {
        _overlay("No matching item found in this bill.");
        co_return false;
    }
    // _entryQuantity still holds the negative number that the caller checked, since nothing is
    // awaited in between. With -2 the line is stepped down by two.
    auto stepping = _port.stepLine(static_cast<std::int64_t>(*index), _entryQuantity);
    co_await stepping;
    if (self) {
        _resetEntryAfterAdd();
        emit changed();
    }
    co_return true;
}

void BillingPageController::_resetEntryAfterAdd() {
    _productText.clear();
    _rateText.clear();
    _refreshHighlight();
    _clearCorrectionSelection();
    _entryQuantity = 1;
    _syncQuantityText(1);
    emit focusProductRequested(false);
}

void BillingPageController::quickAddProduct(BillingProductRef product) {
    if (!product || _guide(quickAddGuide(*product))) {
        return;
    }
    detach(quickAddProductAsync(std::move(product)));
}

// Adds one piece at the product's default rate and leaves the typed entry alone. It shares
// _isAddingItem with the normal add, so only one of the two runs at a time. The checks for stock
// products and loose packs follow _addItemOnce(), without the large quantity, correction and
// manual item steps.
QCoro::Task<void> BillingPageController::quickAddProductAsync(BillingProductRef product) {
    if (_isAddingItem) {
        co_return;
    }
    QPointer<BillingPageController> self(this);
    _isAddingItem = true;
    bool failed = false;
    try {
        co_await _catalogInstalled();
        if (!self) {
            co_return;
        }
        const EntrySlotMode slotMode = mode();
        const std::int64_t slot = selectedSlot();
        bool go = !_isSavingPurchaseDraft && !(_port.isSavingPurchase && _port.isSavingPurchase());
        if (go && slotMode != EntrySlotMode::bill &&
            !DashboardStockUnits::_isStockManagedProduct(*product)) {
            _overlay(slotMode == EntrySlotMode::transfer
                         ? "GTC should use pack/stock products."
                         : "Purchase should use stock-managed products.");
            go = false;
        }
        std::string sourceId = product->stockSourceProductId;
        if (go && slotMode == EntrySlotMode::bill && product->stockMode == "loose" &&
            trim(sourceId).empty()) {
            const auto candidates = _catalog->looseSourceCandidates(*product);
            std::optional<BillingProductRef> chosen;
            if (candidates.empty()) {
                _overlay(
                    "No compatible source pack found. Use the same unit, or kg/gram compatible "
                    "packs.");
            } else if (_port.pickLooseSource) {
                auto picking = _port.pickLooseSource(product, candidates);
                chosen = co_await picking;
            }
            // The controller is tested first, as it may have gone while the picker was open. No
            // choice ends the add without a further message.
            go = self && chosen && *chosen;
            if (go) {
                sourceId = (*chosen)->id;
            }
        }
        // The line was meant for the slot that was tapped in. If another slot was selected while
        // the picker was open, nothing is added.
        if (go && self && selectedSlot() == slot) {
            EntryLineRequest request;
            request.product = product.get();
            request.name = product->name;
            request.rate = BillingEntryRules::defaultRate(*product, slotMode);
            request.quantity = 1;
            request.mode = slotMode;
            request.sourceId = sourceId;
            const BillItemRef line = BillingEntryRules::buildLine(request, *_catalog);
            auto adding = _port.addLine(line, "quick");
            co_await adding;
            if (self) {
                emit focusProductRequested(false);
            }
        }
    } catch (...) {
        failed = true;
    }
    if (!self) {
        co_return;
    }
    _isAddingItem = false;
    if (failed) {
        _overlay(
            "Item not added: saving failed. Please retry after reopening billing if the problem "
            "continues.");
    }
    emit changed();
}

QCoro::Task<void> BillingPageController::stepBillItemQuantity(std::int64_t index,
                                                              std::int64_t delta) {
    // The index is a position in the draft, so a step is dropped while another step or an add may
    // be changing the lines.
    if (_isSteppingQuantity || _isAddingItem || _guide(quantityGuide(true))) {
        co_return;
    }
    QPointer<BillingPageController> self(this);
    _isSteppingQuantity = true;
    std::string failure;
    try {
        auto stepping = _port.stepLine(index, delta);
        co_await stepping;
    } catch (const BillingDiscountValidationException&) {
        failure = kDiscountMessage;
    } catch (...) {
        failure = "Quantity was not saved. Please retry.";
    }
    if (!self) {
        co_return;
    }
    _isSteppingQuantity = false;
    // After a failure the focus is not moved, and the message is shown. The final changed() comes
    // in both cases and makes the view draw what the draft really holds.
    if (!failure.empty()) {
        _overlay(failure);
    } else {
        emit focusProductRequested(false);
    }
    emit changed();
}

void BillingPageController::loadItemForCorrection(std::size_t index) {
    if (_guide(quantityGuide(true))) {
        return;
    }
    const auto& items = selectedDraft().items();
    // The row may have left the bill since the view was drawn; an index past the end does nothing.
    if (index >= items.size()) {
        return;
    }
    const BillItem& line = *items[index];
    _productText = line.productName();
    _refreshHighlight();
    _rateText = fixed(line.rate(), 2);
    _entryQuantity = 1;
    _syncQuantityText(1);
    // Remembers which line was meant. Name and rate alone may fit more than one row, so the index
    // and the slot go with them to _correct(). The quantity starts at 1, and the cashier replaces
    // it with a negative number.
    _correction = BillingEntryRules::CorrectionSelection{
        static_cast<std::int64_t>(index), selectedSlot(), line.productName(), line.rate()};
    ++_correctionLoadCount;
    emit changed();
    emit focusQuantityRequested();
}

// ---- Slots and discount

QCoro::Task<void> BillingPageController::handleSlotTap(std::int64_t slot) {
    if (slotGuideShown(slot)) {
        co_return;
    }
    if (slot == selectedSlot()) {
        emit focusProductRequested(true);
        co_return;
    }
    QPointer<BillingPageController> self(this);
    auto selecting = _port.selectSlot(slot);
    co_await selecting;
    if (self) {
        // Called here directly so that the entry is reset without waiting for the dashboard to
        // report. If that report comes too, _knownSlot already has the new slot and nothing is
        // cleared twice.
        dashboardChanged();
    }
}

void BillingPageController::_resetProductEntryAfterSlotChange() {
    _syncQuantityText(1);
    _productText.clear();
    _rateText.clear();
    _refreshHighlight();
    _entryQuantity = 1;
    _clearCorrectionSelection();
}

// Can be called for any change, however small. Only a different slot clears the entry and the mark
// of the last added line; a stock update from elsewhere keeps what the cashier is typing.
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
    syncDiscountFromDraft();
    emit changed();
}

void BillingPageController::syncDiscountFromDraft() {
    const std::int64_t slot = selectedSlot();
    // Only bills, with slots from 1 up, have the discount field filled; the transfer slot 0 and
    // the purchase slot -1 leave it as it is.
    if (slot < 1) {
        return;
    }
    const BillDraft& draft = selectedDraft();
    // The field is refilled only for another slot or when the draft turns empty or stops being
    // empty. A discount half typed in slot 4 therefore survives other dashboard changes, and goes
    // once that bill has been emptied.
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

// Sends the typed discount to the port and then trusts the draft, not the text. If the save
// failed, or the draft holds another value or type than the one sent, both fields are taken back
// from the draft.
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
    // After a slot change the field belongs to the other bill, and the outcome of this save must
    // not be written into it.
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
    // Anything but "percent" counts as an amount. The typed number is then committed again under
    // the new type, so "10" turns from ten off the bill into ten percent.
    _discountType = type == "percent" ? "percent" : "amount";
    emit changed();
    auto committing = commitDiscount(_discountText);
    co_await committing;
}

// ---- Purchase table

std::vector<BillingParty> BillingPageController::purchaseSuppliers() const {
    static const RecordList<BillingParty> none;
    return PurchaseTableEntry::_suppliers(_port.parties ? _port.parties() : none);
}

std::optional<BillingParty> BillingPageController::purchaseSupplier() const {
    return PurchaseTableEntry::_purchaseSupplier(_purchaseDetails.supplierId, purchaseSuppliers());
}

double BillingPageController::purchaseTotal() const {
    const BillDraft* draft = _port.drafts().find(SlotLayout::kPurchaseSlot);
    // A purchase without a stored draft or without lines totals 0. It always looks at the purchase
    // slot, whichever slot is selected.
    if (!draft || draft->isEmpty()) {
        return 0;
    }
    return PurchaseTableEntry::_purchaseTotal(
        PurchaseTableEntry::_purchaseItemsFromDraft(_purchaseId, draft->toStoredDraft().items));
}

void BillingPageController::setPurchaseDetails(PurchaseDetails details) {
    if (details == _purchaseDetails) {
        return;
    }
    _purchaseDetails = std::move(details);
    emit changed();
}

void BillingPageController::runSavePurchaseButton() {
    if (_guide(PurchaseTableEntry::_savePurchaseGuide())) {
        return;
    }
    savePurchaseDraft();
}

void BillingPageController::savePurchaseDraft() {
    detach(savePurchaseDraftAsync());
}

// While the flag is set, a second save returns at once and both ways of adding a line refuse. It
// is announced through changed() when it is set and when it is cleared, so that the view can
// follow.
QCoro::Task<void> BillingPageController::savePurchaseDraftAsync() {
    if (_isSavingPurchaseDraft) {
        co_return;
    }
    QPointer<BillingPageController> self(this);
    _isSavingPurchaseDraft = true;
    emit changed();
    std::exception_ptr failure;
    try {
        auto committing = _commitPurchaseDraft();
        co_await committing;
    } catch (...) {
        // The exception is held back so that the flag is cleared first. Thrown on directly, it
        // would leave the purchase looking busy and block further adds and saves.
        failure = std::current_exception();
    }
    if (self) {
        _isSavingPurchaseDraft = false;
        emit changed();
    }
    // Passed on to whoever started the save; nothing is shown for it.
    if (failure) {
        std::rethrow_exception(failure);
    }
}

QCoro::Task<void> BillingPageController::_commitPurchaseDraft() {
    QPointer<BillingPageController> self(this);
    if (!_port.savePurchase) {
        co_return;
    }
    PurchaseTableFields fields =
        PurchaseTableEntry::_tableFields(_purchaseDetails, _purchaseId, purchaseSuppliers());
    auto saving = _port.savePurchase(std::move(fields));
    const bool stored = co_await saving;
    // A refused or failed save keeps every field, the lines and the id.
    if (!self || !stored) {
        co_return;
    }
    // Runs only after the port has reported the purchase as stored. The new id matters most: the
    // next purchase would otherwise carry the id of the one just saved.
    _purchaseDetails = PurchaseTableEntry::_detailsAfterSave(_purchaseDetails);
    _purchaseLineDetails.clear();
    _purchaseId = BillingStoreService::newId();
    emit changed();
    _overlay("Purchase saved.");
    emit focusProductRequested(true);
}

// Lets the user enter totals and tax for one purchase line before it is added. The answer updates
// the entry and waits in _purchaseLineDetails under the product's id, until _addItemOnce() uses it
// for the next line of that product.
QCoro::Task<void> BillingPageController::editPurchaseLineDetails() {
    QPointer<BillingPageController> self(this);
    const BillingProductRef product =
        _catalog->findForAdd(trim(_productText), EntrySlotMode::purchase);
    if (!product || !DashboardStockUnits::_isStockManagedProduct(*product)) {
        _overlay("Select a stock product in the search field first.");
        co_return;
    }
    if (!_port.askPurchaseLineDetails) {
        co_return;
    }
    BillingPurchaseItem line;
    line.productId = product->id;
    line.productName = product->name;
    line.unit = product->unit;
    line.hsnCode = product->hsnCode;
    line.quantity = static_cast<double>(_entryQuantity);
    line.rate =
        BillingEntryRules::entryRate(product.get(), EntrySlotMode::purchase, _rateText).value_or(0);
    // An earlier answer for the product comes first, so opening the question again shows the tax
    // that was entered. Otherwise the product's own tax values are offered.
    if (const auto found = _purchaseLineDetails.find(product->id);
        found != _purchaseLineDetails.end()) {
        line.taxCategory = found->second.taxCategory;
        line.taxRate = found->second.taxRate;
        line.cessRate = found->second.cessRate;
        line.taxIncluded = found->second.taxIncluded;
    } else {
        line.taxCategory = product->taxCategory;
        line.taxRate = product->taxRate;
        line.cessRate = product->cessRate;
        // The product's "tax included" is offered only if the rate in the entry is not one that
        // the rules treat as excluding tax; the same rate must not be read both ways.
        line.taxIncluded =
            product->taxIncluded && !BillingEntryRules::purchaseRateExcludesTax(
                                        *product, EntrySlotMode::purchase, line.rate);
    }
    auto asking = _port.askPurchaseLineDetails(std::move(line));
    const std::optional<BillingPurchaseItem> answer = co_await asking;
    if (!self || !answer) {
        co_return;
    }
    // The cast drops any fraction, so 2.7 becomes 2, and the result is then clamped like a typed
    // quantity.
    const auto quantity = static_cast<std::int64_t>(answer->quantity);
    _entryQuantity = BillingEntryRules::clampEntryQuantity(quantity);
    _syncQuantityText(_entryQuantity);
    _rateText = numberText(answer->rate);
    _purchaseLineDetails[answer->productId] = *answer;
    emit changed();
}

void BillingPageController::openPurchaseHistory() {
    if (_port.openPurchaseHistory) {
        _port.openPurchaseHistory();
    }
}

// ---- Keys and checkout

void BillingPageController::_guardedBillAction(BillingCheckoutAction action) {
    const std::int64_t slot = selectedSlot();
    // Slot -1 is the purchase, 0 the transfer, and the bills follow from 1. The purchase has its
    // own save and runs none of these actions.
    if (slot == -1) {
        _overlay("Use Save Purchase in purchase mode.");
        return;
    }
    const bool transferAction = action == BillingCheckoutAction::transferPrintOnly ||
                                action == BillingCheckoutAction::transferSave ||
                                action == BillingCheckoutAction::transferSaveAndPrint;
    // Bill actions never run on the transfer draft, nor transfer actions on a bill.
    if ((slot == 0) != transferAction) {
        _overlay("Select a " + BusinessPresets::_businessPresetSlotTerm(_port.businessPreset()) +
                 " first.");
        return;
    }
    const BillDraft* draft = _port.drafts().find(slot);
    if (!draft || draft->isEmpty()) {
        _overlay("Add at least one item first.");
        return;
    }
    // A port may leave an action unset, and the request then ends here without a message.
    if (const auto& hook = _actionHook(action)) {
        hook();
    }
}

const std::function<void()>& BillingPageController::_actionHook(
    BillingCheckoutAction action) const {
    switch (action) {
        case BillingCheckoutAction::paid:
            return _port.paid;
        case BillingCheckoutAction::credit:
            return _port.credit;
        case BillingCheckoutAction::estimate:
            return _port.estimate;
        case BillingCheckoutAction::token:
            return _port.token;
        case BillingCheckoutAction::kot:
            return _port.kot;
        case BillingCheckoutAction::shift:
            return _port.shift;
        case BillingCheckoutAction::merge:
            return _port.merge;
        case BillingCheckoutAction::transferPrintOnly:
            return _port.transferPrintOnly;
        case BillingCheckoutAction::transferSave:
            return _port.transferSave;
        case BillingCheckoutAction::transferSaveAndPrint:
            return _port.transferSaveAndPrint;
    }
    return _port.paid;
}

// In purchase mode the paid and credit keys save the purchase, and the other checkout keys only
// explain themselves. Elsewhere a checkout key shows its guide entry if the guide is on, and
// otherwise passes the checks of _guardedBillAction().
void BillingPageController::runIntent(BillingIntent intent) {
    const bool purchase = selectedSlot() == -1;
    const auto checkout = [this](BillingCheckoutAction action) {
        if (!_guide(keyGuide(action))) {
            _guardedBillAction(action);
        }
    };
    switch (intent) {
        case BillingIntent::focusProduct:
            emit focusProductRequested(true);
            return;
        case BillingIntent::addItem:
            addItem();
            return;
        case BillingIntent::increaseQty:
            changeQuantity(1);
            return;
        case BillingIntent::decreaseQty:
            changeQuantity(-1);
            return;
        case BillingIntent::printToken:
            purchase ? _overlay("Token is not used in purchase mode.")
                     : checkout(BillingCheckoutAction::token);
            return;
        case BillingIntent::printKot:
            purchase ? _overlay("KOT is not used in purchase mode.")
                     : checkout(BillingCheckoutAction::kot);
            return;
        case BillingIntent::printEstimate:
            purchase ? _overlay("Use Save Purchase in purchase mode.")
                     : checkout(BillingCheckoutAction::estimate);
            return;
        case BillingIntent::savePaid:
            if (purchase) {
                savePurchaseDraft();
            } else {
                checkout(BillingCheckoutAction::paid);
            }
            return;
        case BillingIntent::saveCredit:
            if (purchase) {
                // The credit keys choose credit first, whatever the save says.
                _purchaseDetails.paymentMode = "credit";
                emit changed();
                savePurchaseDraft();
            } else {
                checkout(BillingCheckoutAction::credit);
            }
            return;
        case BillingIntent::collect:
            // Collecting concerns no particular bill, so it goes to the port without the checks
            // for a slot and a filled draft.
            if (purchase) {
                _overlay("Collections are not used in purchase mode.");
            } else if (_port.collect) {
                _port.collect();
            }
            return;
    }
}

void BillingPageController::runCheckoutButton(BillingCheckoutAction action) {
    // Token and KOT buttons show their own guide entries in the bar.
    if (action != BillingCheckoutAction::token && action != BillingCheckoutAction::kot &&
        _guide(buttonGuide(action))) {
        return;
    }
    _guardedBillAction(action);
}

void BillingPageController::openCameraScanner() {
    if (_guide({"Camera Scanner",
                "Opens the phone camera for repeat product barcode scans.",
                {"The scanned barcode is matched with saved product barcodes.",
                 "Matching products are added to the bill while the camera stays open.",
                 "Unknown barcodes stay in the field so you can create or correct the "
                 "product."}})) {
        return;
    }
    _overlay(
        "Camera barcode scanning is Android-only in this build. On PC, use a USB/Bluetooth HID "
        "barcode scanner or type the barcode.");
}

// ---- Guide entries

bool BillingPageController::_guide(const GuideInfo& entry) const {
    // True means the guide has taken the tap, and the caller has to return without acting. That
    // needs both hooks, the guide switched on and the entry accepted, so a port without a guide
    // leaves every button working as usual.
    return _port.guideTap && _port.guideMode && _port.guideMode() && _port.guideTap(entry);
}

GuideInfo BillingPageController::pageGuide() {
    return {"Guide Mode is ON",
            "Buttons now explain their use instead of performing actions.",
            {"Use this mode to learn the billing screen safely.",
             "Turn it off from the help icon in the top bar when you want to work normally."}};
}

GuideInfo BillingPageController::addItemGuide() const {
    const std::string repeat =
        "Repeated adds of the same item increase quantity instead of creating duplicate rows.";
    switch (mode()) {
        case EntrySlotMode::purchase:
            return {"Purchase Product",
                    "Adds the selected stock product to the purchase draft.",
                    {"Only saved stock products can be used here.", repeat,
                     "Purchase is finalized when you Save Purchase."}};
        case EntrySlotMode::transfer:
            return {"Transfer Product",
                    "Adds the selected stock product to the stock transfer draft.",
                    {"Only saved stock products can be used here.", repeat,
                     "Stock transfer is finalized when you Save or Save & Print."}};
        case EntrySlotMode::bill:
            // Leaves the switch for the bill text below. KOT is mentioned there only for business
            // presets that use it.
            break;
    }
    return {
        "Add Product",
        "Adds the selected product, quantity and rate to the active bill.",
        {BusinessPresets::_businessPresetUsesKot(_port.businessPreset())
             ? "Saved products can update stock, KOT and token settings automatically."
             : "Saved products can update stock and token settings automatically.",
         repeat, "The bill is not finalized until Paid, Credit, or another save action is used."}};
}

GuideInfo BillingPageController::quickAddGuide(const BillingProduct& product) const {
    const std::string best = "Quick Add is best for high-selling products.";
    switch (mode()) {
        case EntrySlotMode::purchase:
            return {"Quick Purchase",
                    "Adds quantity 1 of " + product.name + " to the purchase draft.",
                    {best, "It uses the saved purchase rate for supplier stock entry."}};
        case EntrySlotMode::transfer:
            return {"Quick Transfer",
                    "Adds quantity 1 of " + product.name + " to the transfer draft.",
                    {best, "It uses godown stock as the source for transfer."}};
        case EntrySlotMode::bill:
            break;
    }
    return {"Quick Add",
            "Adds quantity 1 of " + product.name + " to the current bill instantly.",
            {best, "It uses the saved product rate and product rules."}};
}

GuideInfo BillingPageController::quantityGuide(bool line) const {
    if (line) {
        return {"Current Item Quantity",
                "Changes the quantity of an item already added to the active bill.",
                {"Plus increases the existing item quantity.",
                 "Minus reduces quantity and can create kitchen cancellation logs for Kitchen KOT "
                 "items."}};
    }
    return {
        "Entry Quantity",
        "Sets how many items will be added next.",
        {"Use plus/minus before pressing Add.", "For Quick Add, each tap adds 1 item directly."}};
}

GuideInfo BillingPageController::keyGuide(BillingCheckoutAction action) const {
    switch (action) {
        case BillingCheckoutAction::token:
            return {"Token", "Prints old token format for token-enabled items.", {}};
        case BillingCheckoutAction::kot:
            return {"KOT", "Prints kitchen/bar preparation order for KOT-enabled items.", {}};
        case BillingCheckoutAction::estimate:
            return {"Estimate",
                    "Prints a temporary customer bill without closing the active slot.",
                    {}};
        case BillingCheckoutAction::credit:
            return {"Credit Bill",
                    "Saves the bill under a borrower when the customer has not paid fully.",
                    {"Borrower name is required. Mobile number is optional.",
                     "The amount appears in borrower ledger and outstanding balance."}};
        // Stands for the paid bill. The keys ask only for token, KOT, estimate, credit and paid,
        // and buttonGuide() has its own texts for the shift, merge and transfer actions.
        default:
            return {"Paid Bill",
                    "Saves the bill after customer payment.",
                    {"You can choose Cash, UPI, or split payment.",
                     "Paid bills update sales reports, payment totals and stock."}};
    }
}

// The button texts name the slot and the transfer the way the business preset does. Paid and
// credit take the key's entry and add one more point, so a change in keyGuide() shows up in both
// places.
GuideInfo BillingPageController::buttonGuide(BillingCheckoutAction action) const {
    const std::string preset = _port.businessPreset();
    const std::string term = BusinessPresets::_businessPresetSlotTerm(preset);
    const std::string label = BusinessPresets::_businessPresetTransferLabel(preset);
    switch (action) {
        case BillingCheckoutAction::paid: {
            GuideInfo entry = keyGuide(action);
            entry.points.push_back("The app can ask whether to print the final receipt.");
            return entry;
        }
        case BillingCheckoutAction::credit: {
            GuideInfo entry = keyGuide(action);
            entry.points.push_back("Collection can be recorded later.");
            return entry;
        }
        case BillingCheckoutAction::estimate:
            return {"Estimate",
                    "Prints a temporary customer bill without closing the active " + term + ".",
                    {"Use this when the customer wants to check the bill before paying.",
                     "Estimate can include a dynamic UPI QR when printer settings are "
                     "configured.",
                     "It does not save the bill as paid or credit."}};
        case BillingCheckoutAction::shift:
            return {"Shift Slot",
                    "Moves the current active bill from one " + term + " to another empty " + term +
                        ".",
                    {"Use when the bill was started on the wrong " + term + ".",
                     "Target " + term + " must be available."}};
        case BillingCheckoutAction::merge:
            return {"Merge Slot",
                    "Combines the current bill into another active " + term + ".",
                    {"Use when two bills should be paid together.",
                     "Items and totals are merged into the target " + term + "."}};
        case BillingCheckoutAction::transferPrintOnly:
            return {"Print " + label + " Only",
                    "Prints the current " + toLower(label) + " draft without saving it.",
                    {"Use this only when someone needs a paper check before final save.",
                     "Stock transfer is not finalized by print-only action."}};
        case BillingCheckoutAction::transferSave:
            return {"Save " + label,
                    "Finalizes godown to counter transfer without printing.",
                    {"Moves selected product quantities from godown stock to counter stock.",
                     "Creates a stock transfer record visible in Bills and Logs."}};
        case BillingCheckoutAction::transferSaveAndPrint:
            return {"Save & Print " + label,
                    "Finalizes godown to counter transfer and prints a saved transfer slip.",
                    {"Use this when stock transfer should be saved and physically verified.",
                     "Creates the same saved stock transfer record as Save."}};
        case BillingCheckoutAction::token:
        case BillingCheckoutAction::kot:
            break;
    }
    return keyGuide(action);
}

// ---- Product grid and slot navigators

// The selected slot's pool; forgets the indexes of an older product list.
std::vector<BillingProductRef> BillingPageController::_gridPool() {
    _refreshCatalog();
    // The indexes of all modes are dropped together as soon as the catalogue has changed, so an
    // index found later always belongs to the serial in _gridSerial.
    if (_gridSerial != _catalogSerial) {
        _gridSerial = _catalogSerial;
        for (auto& index : _gridIndexes) {
            index.reset();
        }
    }
    std::vector<BillingProductRef> pool;
    const EntrySlotMode slotMode = mode();
    for (const auto& product : _catalog->products()) {
        if (BillingProductCatalog::inPool(*product, slotMode)) {
            pool.push_back(product);
        }
    }
    return pool;
}

std::shared_ptr<const PosProductGridIndex> BillingPageController::productGridIndex() {
    _refreshCatalog();
    const int slot = static_cast<int>(mode());
    // An index is good only for its mode and for the installed catalogue. The serial has to be
    // compared as well, because stale indexes stay in place until _gridPool() runs.
    if (_gridIndexes[slot] && _gridSerial == _catalogSerial) {
        return _gridIndexes[slot];
    }
    // _gridPool() clears outdated indexes on the way, so it has to run before the new one is
    // stored.
    auto made = std::make_shared<const PosProductGridIndex>(_gridPool());
    _gridIndexes[slot] = made;
    return made;
}

// Does the work of productGridIndex() with the index made on a worker. Only the pool is collected
// on the calling thread, since that reads the catalogue and the selected slot.
QCoro::Task<std::shared_ptr<const PosProductGridIndex>>
BillingPageController::productGridIndexAsync() {
    _refreshCatalog();
    const int slot = static_cast<int>(mode());
    if (_gridIndexes[slot] && _gridSerial == _catalogSerial) {
        auto ready = _gridIndexes[slot];
        co_return ready;
    }
    std::vector<BillingProductRef> pool = _gridPool();
    const std::uint64_t serial = _gridSerial;
    QPointer<BillingPageController> self(this);
    // The products are immutable and shared: the worker only reads them.
    auto building = onWorker([pool = std::move(pool)]() mutable {
        auto index = std::make_shared<const PosProductGridIndex>(std::move(pool));
        // The search data is prepared before the index is handed out, so that the first search in
        // the grid does not have to pay for it.
        index->prepareSearch();
        return index;
    });
    std::shared_ptr<const PosProductGridIndex> index = co_await building;
    // The index is kept only if the product list is still the one it was made from and no other
    // call has stored one first. The caller gets its index in either case, even when the
    // controller has gone.
    if (self && self->_gridSerial == serial && !self->_gridIndexes[slot]) {
        self->_gridIndexes[slot] = index;
    }
    co_return index;
}

std::vector<BillingProductRef> BillingPageController::popularPool() {
    std::vector<BillingProductRef> out;
    if (!_port.popularProducts) {
        return out;
    }
    const EntrySlotMode slotMode = mode();
    for (const auto& product : _port.popularProducts()) {
        // The port's list may hold empty entries and products that the current mode does not
        // offer; both are left out, and the order is kept.
        if (product && BillingProductCatalog::inPool(*product, slotMode)) {
            out.push_back(product);
        }
    }
    return out;
}

bool BillingPageController::productGridGuideShown() const {
    return _guide(PosProductGridTexts::guide());
}

bool BillingPageController::slotGuideShown(std::int64_t slot) const {
    return _guide(SlotNavigatorRules::slotGuide(slot, _port.businessPreset()));
}

void BillingPageController::_overlay(const std::string& text) const {
    // Without a hook in the port the message is simply dropped, so the callers need no test of
    // their own.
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
