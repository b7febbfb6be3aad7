/*
 * Holds what the token screen is entering (one typed line, a buffer of finished lines) and the
 * history book it shares with the screens it opens, and turns lines into saved tokens. start()
 * runs two separate loads, and the history load completes _historyLoaded whether it worked or not.
 * Saving the book goes through _requireHistory(), which waits for that signal and retries a failed
 * load, so an action begun without start() would wait on. Issuing checks the session, adds the
 * entry to the book, saves, and takes the entry out again when the save throws. Actions for other
 * screens hold a QPointer, because those screens can outlast this object.
 */
#include "tokens/controllers/token_home_controller.h"

#include <algorithm>
#include <exception>
#include <stdexcept>

#include "async/detach.h"
#include "async/object_awaiters.h"
#include "async/single_flight.h"
#include "core/log.h"
#include "printing/service/printer_service.h"
#include "rules/fuzzy_search.h"
#include "tokens/core/token_figures.h"
#include "tokens/storage/inventory_service.h"
#include "tokens/storage/token_store_service.h"
#include "ui/base/qt_text.h"

namespace lumbrisk {
namespace {

// What Generate and every action that writes the book say when the
// history is not there.
std::string historyLoadFailedText(const char* reason) {
    return std::string("Token history could not be loaded: ") + reason;
}

// How long a successful session check holds.
constexpr std::int64_t kAccessCheckMicros = 300LL * 1000 * 1000;

// What an action of a home that is gone does.
QCoro::Task<void> nothing() {
    co_return;
}

}  // namespace

// The lambdas keep references to both services, so these must outlive the ports and whatever holds
// a copy of them. `now` is not set here and keeps its default, the local clock.
TokenStorePorts tokenStorePorts(TokenStoreService& tokens, InventoryService& inventory) {
    TokenStorePorts ports;
    ports.loadHistory = [&tokens] { return tokens.load(); };
    ports.saveHistory = [&tokens](TokenStoreSnapshot snapshot) {
        return tokens.save(std::move(snapshot));
    };
    ports.loadPrices = [&inventory] { return inventory.load(); };
    ports.savePrices = [&inventory](TokenPriceList list) {
        return inventory.save(std::move(list));
    };
    ports.keptPriceList = [&inventory] { return inventory.keptAside(); };
    return ports;
}

// Both shared pointers are taken by value, so the coroutine keeps the screen port and the entry
// alive while the printer works, even if the caller has let go of them.
QCoro::Task<void> printDuplicateToken(PrinterService& printer, std::shared_ptr<TokenUiPort> ui,
                                      std::shared_ptr<TokenEntry> entry, bool withPeriod) {
    if (entry->voided()) {
        co_return;
    }
    if (!printer.ensurePrinterAccess(ui->printContext())) {
        co_return;
    }
    if (!printer.verifyPrinterConnection()) {
        if (ui->isShown()) {
            ui->showSnackBar(QStringLiteral("Printer not connected or not responding"));
        }
        co_return;
    }
    // The period goes on the two plain outcomes only. The "not connected" text and the text of a
    // thrown error stay as they are.
    const QString period = withPeriod ? QStringLiteral(".") : QString();
    QString outcome;
    // Success, refusal and exception all end in `outcome`, so the one check below covers them. The
    // screen may have closed during the print, which is why isShown() is asked after the wait.
    try {
        auto printing =
            printer.printAuditToken(ui->printContext(), *entry, "Duplicate Token", "DUPLICATE");
        const bool printed = co_await std::move(printing);
        outcome = (printed ? QStringLiteral("Duplicate token printed")
                           : QStringLiteral("Token reprint failed")) +
                  period;
    } catch (const std::exception& error) {
        outcome = QStringLiteral("Token reprint failed: ") + qtext(error.what());
    }
    if (ui->isShown()) {
        ui->showSnackBar(outcome);
    }
}

// One session check that several callers wait on together. Destroying `running` is the signal that
// it ended; `ready` and `error` are filled in before that. Callers hold it by shared_ptr, so a
// late one can still read the result after the controller has dropped its own pointer.
struct TokenHomeController::AccessRun {
    std::unique_ptr<QObject> running = std::make_unique<QObject>();
    bool ready = false;
    std::exception_ptr error;
};

// The clock is read through the member _store, since the parameter has been moved from by then;
// _store must therefore stay declared before _lastAccessCheck. Starting from now counts
// construction as a passed check, so the first five minutes need none.
TokenHomeController::TokenHomeController(TokenStorePorts store,
                                         std::function<QCoro::Task<bool>()> checkSession,
                                         PrinterService& printer, std::shared_ptr<TokenUiPort> ui,
                                         QObject* parent)
    : ScreenController(parent),
      _store(std::move(store)),
      _checkSession(std::move(checkSession)),
      _printer(printer),
      _ui(std::move(ui)),
      _book(std::make_shared<TokenStoreSnapshot>()),
      _lastAccessCheck(_store.now()) {
    setObjectName(QStringLiteral("tokenHomeController"));
}

TokenHomeController::~TokenHomeController() = default;

// The loads run side by side and each handles its own errors, so a broken price list does not stop
// the history from loading.
void TokenHomeController::start() {
    detach(_loadHistory());
    detach(_loadInventory());
}

QCoro::Task<void> TokenHomeController::_loadHistory() {
    try {
        auto loading = _store.loadHistory();
        // A ControllerGone thrown here leaves through the empty catch below, so no member is
        // touched after it.
        TokenStoreSnapshot loaded = co_await guard(std::move(loading));
        // The book must be filled before complete(): an action waiting in _requireHistory() goes
        // on to use it as soon as it wakes.
        _installHistory(std::move(loaded));
        _historyLoaded.complete();
        emit changed();
    } catch (const ControllerGone&) {
    } catch (const std::exception& error) {
        // Writing stays closed: a book saved now would replace the stored
        // history with one that lacks it.
        logLine(std::string("Token history load failed: ") + error.what());
        // Set before complete(), so that a woken waiter sees the failure and loads again instead
        // of saving an empty book.
        _historyLoadFailed = true;
        _historyLoaded.complete();
        _ui->showSnackBar(qtext(historyLoadFailedText(error.what())));
    }
}

// Fills the existing snapshot instead of pointing _book at a new one, because other screens hold
// the same pointer and would keep showing the old lists. Whatever the lists held before is
// replaced.
void TokenHomeController::_installHistory(TokenStoreSnapshot loaded) {
    _book->history = std::move(loaded.history);
    _book->closedDateKeys = std::move(loaded.closedDateKeys);
    _historyLoadFailed = false;
}

QCoro::Task<void> TokenHomeController::_requireHistory() {
    co_await guard(_historyLoaded.wait());
    if (!_historyLoadFailed) {
        co_return;
    }
    TokenStoreSnapshot loaded;
    try {
        auto loading = _store.loadHistory();
        loaded = co_await guard(std::move(loading));
    } catch (const ControllerGone&) {
        // Passed on unchanged, so that a home that went away is not reported as a history that
        // could not be loaded.
        throw;
    } catch (const std::exception& error) {
        logLine(std::string("Token history load failed: ") + error.what());
        throw std::runtime_error(historyLoadFailedText(error.what()));
    }
    // Another action may have loaded it meanwhile and built on it already.
    if (_historyLoadFailed) {
        _installHistory(std::move(loaded));
        emit changed();
    }
}

QCoro::Task<void> TokenHomeController::_loadInventory() {
    try {
        TokenPriceList loaded = co_await guard(_store.loadPrices());
        _prices = std::move(loaded);
        // _names is derived from _prices and has to be rebuilt after each change to it, or the
        // suggestions miss the new products.
        _names = TokenLineRules::sortedNames(_prices);
        emit changed();
        _nameKeptPriceList();
    } catch (const ControllerGone&) {
    } catch (const std::exception& error) {
        // No suggestions then; the price list manager shows the error itself.
        logLine(std::string("Token price list load failed: ") + error.what());
    }
}

void TokenHomeController::holdNotices(bool held) {
    _noticesHeld = held;
    if (!held) {
        _nameKeptPriceList();
    }
}

void TokenHomeController::_nameKeptPriceList() {
    // Under a layer (the first-run guide) it could not be read: it waits.
    if (_noticesHeld || !_ui->isShown()) {
        return;
    }
    // Nothing here remembers that the notice was shown. It comes again with a later load or end of
    // hold for as long as the store still reports a kept file.
    if (const auto kept = _store.keptPriceList()) {
        _ui->showSnackBar(
            qtext(TokenPriceListFormat::unreadableKeptText(kept->filename().string())));
    }
}

// The picked name is left alone while the user types; _currentLine() hands both texts to the line
// rules, which settle the name.
void TokenHomeController::setProductText(const QString& text) {
    _productText = text;
    emit changed();
}

void TokenHomeController::setPriceText(const QString& text) {
    _priceText = text;
    // A typed total sets the unit price; text that is no number counts as 0.
    const double total = TokenLineRules::readPrice(utf8(text)).value_or(0);
    // With quantity 4 a typed 500 gives a unit price of 125, and a later change to quantity 5
    // makes the total 625. The check keeps a quantity of 0 from dividing.
    if (_quantity > 0) {
        _unitPrice = total / static_cast<double>(_quantity);
    }
    emit changed();
}

void TokenHomeController::_onLiquorSelected(const QString& name) {
    _productText = name;
    _pickedName = name;
    // A name that is not in the price list gets unit price 0. The quantity stays, and the total
    // typed before is overwritten by the next call.
    _unitPrice = _prices.price(utf8(name)).value_or(0);
    _updateTotalForQty();
    emit changed();
}

void TokenHomeController::increaseQuantity() {
    _quantity = TokenLineRules::increased(_quantity);
    _updateTotalForQty();
    emit changed();
}

void TokenHomeController::decreaseQuantity() {
    _quantity = TokenLineRules::decreased(_quantity);
    _updateTotalForQty();
    emit changed();
}

void TokenHomeController::_updateTotalForQty() {
    if (_quantity > 0) {
        // Not done through setPriceText(), which would work the unit price back out of the
        // formatted text.
        _setTotalPrice(_unitPrice * static_cast<double>(_quantity));
    }
}

void TokenHomeController::_setTotalPrice(double amount) {
    // Written by the screen itself: the unit price keeps its full value.
    _priceText = qtext(TokenLineRules::homePriceText(amount));
}

QStringList TokenHomeController::suggestions() const {
    const std::string query = utf8(_productText);
    QStringList list;
    // An empty product field offers nothing and never reaches the search.
    if (query.empty()) {
        return list;
    }
    FuzzySearchOptions<std::string> options;
    options.limit = 12;
    const auto found = fuzzySearch(
        _names, query, [](const std::string& name) { return name; }, options);
    for (const auto& name : found) {
        list.append(qtext(name));
    }
    return list;
}

void TokenHomeController::removeBufferItem(int index) {
    if (index < 0 || index >= static_cast<int>(_buffer.size())) {
        return;
    }
    _buffer.erase(_buffer.begin() + index);
    emit changed();
}

// A line's price already covers its quantity, so it is added as it stands: two lines priced 250
// and 100 give 350 whatever their quantities.
double TokenHomeController::_bufferTotal() const {
    double total = 0;
    for (const TokenItem& item : _buffer) {
        total += item.price;
    }
    return total;
}

// Empty when the line rules accept no line from the inputs. The price text and the unrounded unit
// price are both passed on.
std::optional<TokenItem> TokenHomeController::_currentLine() const {
    return TokenLineRules::line(TokenLineRules::currentName(utf8(_productText), utf8(_pickedName)),
                                utf8(_priceText), _unitPrice, _quantity);
}

// The quantity goes back to 1, not 0, since a quantity of 0 would switch off the price
// calculations. Callers emit changed() themselves.
void TokenHomeController::_clearInputs() {
    _quantity = 1;
    _priceText.clear();
    _productText.clear();
    _pickedName.clear();
    _unitPrice = 0;
}

void TokenHomeController::_addItemToBuffer() {
    const auto line = _currentLine();
    if (!line) {
        return;
    }
    _buffer.push_back(*line);
    _clearInputs();
    emit changed();
    _ui->showSnackBar(QStringLiteral("Item Added to Token"));
}

QCoro::Task<void> TokenHomeController::_generateToken() {
    // No wait lies between this test and the BusyScope below, so a second press cannot slip in
    // between them.
    if (busy()) {
        co_return;
    }
    // A copy, because the buffer is cleared before the product offers need the lines. When the
    // buffer holds lines the token is made of those alone; the typed line counts only when it is
    // empty.
    std::vector<TokenItem> lines = _buffer;
    const bool fromBuffer = !lines.empty();
    if (!fromBuffer) {
        const auto line = _currentLine();
        if (!line) {
            _ui->showSnackBar(QStringLiteral("Enter product name and valid price first."));
            co_return;
        }
        lines.push_back(*line);
    }
    try {
        // Lasts to the end of the try block, so the screen stays busy through the save and the
        // product dialogs.
        BusyScope busyScope(this);
        // A token issued before the stored history arrived would replace it.
        co_await guard(_requireHistory());
        const bool allowed = co_await guard(_ensureSessionAccess());
        if (!allowed) {
            co_return;
        }
        // Read once for the entry, its id and its date key. Separate readings around midnight
        // could file a token under a day that its id does not name.
        const Timestamp time = _store.now();
        auto entry = std::make_shared<TokenEntry>(lines, TokenEntry::kModeTokenOff, time,
                                                  TokenEntry::buildTokenId(time));
        const std::string key = TokenStoreCodec::dateKeyFor(time);
        // erase() returns 1 when the day was closed and 0 when it was not. The answer is kept for
        // undoing the change and for choosing the message.
        const bool reopened = _book->closedDateKeys.erase(key) > 0;
        _book->history.push_back(entry);
        try {
            co_await guard(_saveHistory());
        } catch (const ControllerGone&) {
            // Must skip the undo below, which works on members and the screen.
            throw;
        } catch (const std::exception& error) {
            logLine(std::string("Token save failed: ") + error.what());
            auto& history = _book->history;
            // Compares pointers, so only this entry is taken out and others added during the save
            // stay.
            history.erase(std::remove(history.begin(), history.end(), entry), history.end());
            // Only a day that this call reopened is closed again.
            if (reopened) {
                _book->closedDateKeys.insert(key);
            }
            emit changed();
            _ui->showSnackBar(kTokenSaveFailedText);
            co_return;
        }
        // Inputs and buffer are cleared only once the save has succeeded; after a failure the user
        // can press again without retyping.
        _clearInputs();
        if (fromBuffer) {
            _buffer.clear();
        }
        emit changed();
        _ui->showSnackBar(reopened ? QStringLiteral("Token generated. Today's cycle was reopened.")
                                   : QStringLiteral("Token generated"));
        auto offering = _promptSaveNewProducts(_ui, lines);
        co_await guard(std::move(offering));
    } catch (const ControllerGone&) {
    } catch (const std::exception& error) {
        // The history could not be loaded or the session check failed:
        // nothing was issued.
        _ui->showSnackBar(qtext(error.what()));
    }
}

// `ui` is passed in because the offers may have to appear over the history screen instead of the
// home. The waits here are not guarded, so `self` is tested before members are used again.
QCoro::Task<void> TokenHomeController::_promptSaveNewProducts(std::shared_ptr<TokenUiPort> ui,
                                                              std::vector<TokenItem> lines) {
    const QPointer<TokenHomeController> self(this);
    const auto offers = TokenLineRules::newProductOffers(lines, _prices);
    for (const auto& offer : offers) {
        if (!self || !ui->isShown()) {
            co_return;
        }
        // Asked again for each offer, since the price list can change while an earlier dialog is
        // open.
        if (TokenLineRules::findExistingProductKey(_prices, offer.name)) {
            continue;
        }
        const QString text = QStringLiteral("Do you want to save \"") + qtext(offer.name) +
                             QStringLiteral("\" with price Rs ") +
                             qtext(TokenFigures::wholeNumber(offer.unitPrice)) +
                             QStringLiteral("?");
        const bool yes = co_await ui->ask(QStringLiteral("Save New Product?"), text,
                                          QStringLiteral("No"), QStringLiteral("Yes"));
        // A refusal moves on to the next offer. If the home is gone, the test at the top of the
        // loop ends it.
        if (!yes || !self) {
            continue;
        }
        // The exact quotient is kept; the dialog showed it rounded.
        _prices.set(offer.name, offer.unitPrice);
        _names = TokenLineRules::sortedNames(_prices);
        emit changed();
        // When this fails the product stays in the list in memory and the remaining offers still
        // follow.
        try {
            auto saving = _store.savePrices(_prices);
            co_await std::move(saving);
        } catch (const std::exception& error) {
            if (ui->isShown()) {
                ui->showSnackBar(QStringLiteral("Products could not be saved: ") +
                                 qtext(error.what()));
            }
        }
    }
}

QCoro::Task<bool> TokenHomeController::_ensureSessionAccess(bool force) {
    const QPointer<TokenHomeController> self(this);
    // A check passed at 10:00:00 still holds at 10:04:59; at 10:05:00 exactly a new one runs.
    if (!force && _store.now().micros() - _lastAccessCheck.micros() < kAccessCheckMicros) {
        co_return true;
    }
    // The local pointer keeps the run alive after _accessRun is reset. A forced call also joins a
    // check that is already under way.
    std::shared_ptr<AccessRun> run = _accessRun;
    if (!run) {
        run = std::make_shared<AccessRun>();
        _accessRun = run;
        // The copy keeps the function and its captures alive in this coroutine if the home is
        // destroyed during the check.
        const auto check = _checkSession;
        try {
            run->ready = co_await check();
        } catch (...) {
            // Stored, not thrown at once, so that the waiting callers are still woken; each of
            // them then rethrows it.
            run->error = std::current_exception();
        }
        if (self) {
            // Dropped before the waiters wake, so that a call made from then on starts a new
            // check. Only a passed check renews the five minutes; after a refusal the next call
            // asks again.
            _accessRun.reset();
            if (run->ready && !run->error) {
                _lastAccessCheck = _store.now();
            }
        }
        // Wakes every caller that shares this check.
        run->running.reset();
    } else {
        co_await objectDestroyed(run->running.get());
    }
    if (run->error) {
        std::rethrow_exception(run->error);
    }
    // With the home gone the answer is false even if the check passed, so callers do not go on to
    // use it.
    const bool ready = self && run->ready;
    co_return ready;
}

// Forces the check whatever the age of the last one. Nobody waits for the answer, so an error is
// only logged.
void TokenHomeController::applicationResumed() {
    detach(_ensureSessionAccess(true), [](std::exception_ptr error) {
        logLine("Token session check failed: " + async_detail::errorText(error));
    });
}

TokenHistoryActions TokenHomeController::historyActions() {
    // Tested at the moment an action is called, not when the actions are handed out.
    const QPointer<TokenHomeController> self(this);
    // The book outlives the home: a history screen still shown after the
    // home went works on its own and saves nothing more.
    auto gone = [] { return nothing(); };
    TokenHistoryActions actions;
    actions.save = [self, gone] { return self ? self->_saveHistory() : gone(); };
    actions.closeDateCycle = [self, gone](std::string key) {
        return self ? self->_closeDateCycle(std::move(key)) : gone();
    };
    actions.closeAllOpenCycles = [self, gone] {
        return self ? self->_closeAllOpenCycles() : gone();
    };
    actions.clearHistory = [self, gone] { return self ? self->_clearTokenHistory() : gone(); };
    actions.modify = [self, gone](std::shared_ptr<TokenUiPort> ui,
                                  std::shared_ptr<TokenEntry> entry) {
        return self ? self->_modifyToken(std::move(ui), std::move(entry)) : gone();
    };
    actions.reprint = [self, gone](std::shared_ptr<TokenUiPort> ui,
                                   std::shared_ptr<TokenEntry> entry) {
        return self ? self->_reprintToken(std::move(ui), std::move(entry)) : gone();
    };
    return actions;
}

QCoro::Task<void> TokenHomeController::_saveHistory() {
    // Never over a book that lacks the stored history.
    co_await _requireHistory();
    // The lists are copied, so tokens added or removed during the write do not disturb it; the
    // entries themselves are still shared. From here on no member is needed while the write runs,
    // so the home may go meanwhile.
    TokenStoreSnapshot snapshot = *_book;
    const auto save = _store.saveHistory;
    auto saving = save(std::move(snapshot));
    co_await std::move(saving);
}

QCoro::Task<void> TokenHomeController::_closeDateCycle(std::string dateKey) {
    co_await _requireHistory();
    // A date that is already closed changes nothing, so no save follows.
    if (!_book->closedDateKeys.insert(dateKey).second) {
        co_return;
    }
    co_await _saveHistory();
}

QCoro::Task<void> TokenHomeController::_closeAllOpenCycles() {
    co_await _requireHistory();
    const std::set<std::string> keys = TokenFigures::allDateKeys(_book->history);
    if (keys.empty()) {
        co_return;
    }
    // Adds to the dates already closed and removes none.
    _book->closedDateKeys.insert(keys.begin(), keys.end());
    co_await _saveHistory();
}

QCoro::Task<void> TokenHomeController::_clearTokenHistory() {
    co_await _requireHistory();
    _book->history.clear();
    _book->closedDateKeys.clear();
    co_await _saveHistory();
}

QCoro::Task<void> TokenHomeController::_modifyToken(std::shared_ptr<TokenUiPort> ui,
                                                    std::shared_ptr<TokenEntry> entry) {
    // The waits below are not guarded, so `self` is tested after them before a member is used.
    const QPointer<TokenHomeController> self(this);
    if (entry->voided()) {
        co_return;
    }
    if (!historyLoaded()) {
        co_await _requireHistory();
        // The entry came from before the load: change the book's own copy.
        entry = _bookEntry(*entry);
        if (!entry || entry->voided()) {
            co_return;
        }
    }
    // Goes by the day the token was issued, not by today.
    if (_book->closedDateKeys.count(TokenStoreCodec::dateKeyFor(entry->time()))) {
        if (ui->isShown()) {
            ui->showSnackBar(
                QStringLiteral("This date cycle is closed. Modified entries are locked."));
        }
        co_return;
    }
    const bool allowed = co_await _ensureSessionAccess();
    if (!allowed || !self) {
        co_return;
    }
    auto modifying = ui->modifyToken(entry, _prices);
    const std::optional<std::vector<TokenItem>> added = co_await std::move(modifying);
    if (!self || !added || added->empty()) {
        co_return;
    }
    // Read after the modify screen closes, so the code and the time are those of the saved change.
    // The one reading serves both.
    const Timestamp time = _store.now();
    const std::string mtCode = TokenEntry::buildTokenId(time);
    entry->addModification(TokenModification{*added, time, mtCode});
    co_await _saveHistory();
    if (!self || !ui->isShown()) {
        co_return;
    }
    ui->showSnackBar(QStringLiteral("Token updated with MT Code ") + qtext(mtCode));
    auto offering = _promptSaveNewProducts(ui, *added);
    co_await std::move(offering);
}

// Gives the first entry with the same token id, or null when the loaded history has none.
std::shared_ptr<TokenEntry> TokenHomeController::_bookEntry(const TokenEntry& entry) const {
    for (const auto& held : _book->history) {
        if (held->tokenId() == entry.tokenId()) {
            return held;
        }
    }
    return nullptr;
}

// Does not wait for the history, since printing neither changes nor saves the book.
QCoro::Task<void> TokenHomeController::_reprintToken(std::shared_ptr<TokenUiPort> ui,
                                                     std::shared_ptr<TokenEntry> entry) {
    const QPointer<TokenHomeController> self(this);
    if (entry->voided()) {
        co_return;
    }
    const bool allowed = co_await _ensureSessionAccess();
    if (!allowed || !self) {
        co_return;
    }
    auto printing = printDuplicateToken(_printer, std::move(ui), std::move(entry), false);
    co_await std::move(printing);
}

}  // namespace lumbrisk
