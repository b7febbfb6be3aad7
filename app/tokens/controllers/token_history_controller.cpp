/*
 * Runs the token history screen over a token book, showing the entries of one chosen scope and
 * changing the book through the actions it was given. A change starts with checks on the book;
 * closing, clearing and cancelling also ask the user first. The action then goes through _run,
 * which turns a failure into a snack bar and returns whether it succeeded. On failure _run emits
 * `changed` itself, and on success that is left to the caller. Lists and closed dates are worked
 * out from the book on each call, so there is no copy to keep in step.
 */
#include "tokens/controllers/token_history_controller.h"

#include <QPointer>
#include <exception>

#include "tokens/core/token_store_codec.h"
#include "tokens/storage/token_store_service.h"
#include "ui/base/qt_text.h"

namespace lumbrisk {

// `_scope` is worked out through `_book`, because the `book` parameter has been moved from by
// then. This relies on `_book` being declared before `_scope`, as members are initialised in the
// order of their declaration.
TokenHistoryController::TokenHistoryController(TokenBook book, TokenHistoryActions actions,
                                               std::shared_ptr<TokenUiPort> ui, QObject* parent)
    : ScreenController(parent),
      _book(std::move(book)),
      _actions(std::move(actions)),
      _ui(std::move(ui)),
      _scope(TokenFigures::defaultScope(_book->history)) {
    setObjectName(QStringLiteral("tokenHistoryController"));
}

// An empty scope is ignored: the current one stays and nothing is redrawn.
void TokenHistoryController::setScope(const std::string& scope) {
    if (scope.empty()) {
        return;
    }
    _scope = scope;
    emit changed();
}

// Works the scope out again from the old one and the history as it is now, so it belongs after a
// change to the history.
void TokenHistoryController::refreshScope() {
    _scope = TokenFigures::keepScope(_book->history, _scope);
    emit changed();
}

TokenHistory TokenHistoryController::visibleEntries() const {
    return TokenFigures::visibleEntries(_book->history, _scope);
}

std::set<std::string> TokenHistoryController::openDateKeys() const {
    return TokenFigures::openDateKeys(_book->history, _book->closedDateKeys);
}

bool TokenHistoryController::isDateClosed(const std::string& dateKey) const {
    return _book->closedDateKeys.count(dateKey) != 0;
}

// The key comes from the codec, and it must have the same form as the keys in closedDateKeys or a
// closed day would pass as open.
bool TokenHistoryController::isEntryDateClosed(const TokenEntry& entry) const {
    return isDateClosed(TokenStoreCodec::dateKeyFor(entry.time()));
}

// False means either that the action failed, which the user has then been told if the screen is
// shown, or that the controller is gone. Callers therefore must not touch members after false.
QCoro::Task<bool> TokenHistoryController::_run(QCoro::Task<void> action) {
    QString failure;
    try {
        co_await guard(std::move(action));
        co_return true;
    } catch (const ControllerGone&) {
        // No signal and no message here: both would need a controller that no longer exists.
        co_return false;
    } catch (const TokenStoreSaveError&) {
        // Caught ahead of std::exception so that a failed save shows the fixed text and not the
        // exception's own.
        failure = kTokenSaveFailedText;
    } catch (const std::exception& error) {
        failure = qtext(error.what());
    }
    // The book can have changed in memory before the failure, as in _confirmCancelProduct, so the
    // view redraws here too.
    emit changed();
    if (_ui->isShown()) {
        _ui->showSnackBar(failure);
    }
    co_return false;
}

// Works on the given date whatever scope is on screen. A date without entries or already closed
// ends it before any question is asked.
QCoro::Task<void> TokenHistoryController::_confirmCloseDateCycle(std::string dateKey) {
    const QPointer<TokenHistoryController> self(this);
    const TokenHistory entries = TokenFigures::visibleEntries(_book->history, dateKey);
    if (entries.empty() || isDateClosed(dateKey)) {
        co_return;
    }
    const QString label = qtext(TokenFigures::formatDateKey(dateKey));
    const QString text = QStringLiteral("This will close the cycle for ") + label +
                         QStringLiteral(" only.\n\nTokens: ") +
                         QString::number(TokenFigures::activeTokenCount(entries)) +
                         QStringLiteral("\nTotal amount: ") +
                         qtext(TokenFigures::money(TokenFigures::totalAmount(entries)));
    const bool yes = co_await _ui->ask(QStringLiteral("Close Date Cycle"), text,
                                       QStringLiteral("Cancel"), QStringLiteral("Close"));
    if (!yes || !self) {
        co_return;
    }
    // Named first: g++ 12 destroys a task made inside a co_await twice.
    auto action = _actions.closeDateCycle(dateKey);
    // The order of the two tests matters: when _run returns false the controller may be gone, and
    // the short circuit then keeps `_ui` from being read.
    if (!co_await _run(std::move(action)) || !_ui->isShown()) {
        co_return;
    }
    emit changed();
    _ui->showSnackBar(label + QStringLiteral(" cycle closed."));
}

QCoro::Task<void> TokenHistoryController::_confirmCloseAllCycles() {
    const QPointer<TokenHistoryController> self(this);
    // The set serves only the check for nothing open and the number in the question; the action is
    // given no dates.
    const std::set<std::string> open = openDateKeys();
    if (open.empty()) {
        co_return;
    }
    const QString text = QStringLiteral("This will close all open date cycles (") +
                         QString::number(open.size()) + QStringLiteral(").");
    const bool yes = co_await _ui->ask(QStringLiteral("Close All Cycles"), text,
                                       QStringLiteral("Cancel"), QStringLiteral("Close All"));
    if (!yes || !self) {
        co_return;
    }
    auto action = _actions.closeAllOpenCycles();
    if (!co_await _run(std::move(action)) || !_ui->isShown()) {
        co_return;
    }
    emit changed();
    _ui->showSnackBar(QStringLiteral("All open date cycles closed."));
}

QCoro::Task<void> TokenHistoryController::_confirmClearHistory() {
    const QPointer<TokenHistoryController> self(this);
    if (_book->empty()) {
        co_return;
    }
    const bool yes = co_await _ui->ask(
        QStringLiteral("Clear Token History"),
        QStringLiteral("This will permanently remove all token history and cycle status from "
                       "this device. No clear log will be kept."),
        QStringLiteral("Cancel"), QStringLiteral("Clear All"));
    if (!yes || !self) {
        co_return;
    }
    auto action = _actions.clearHistory();
    if (!co_await _run(std::move(action)) || !_ui->isShown()) {
        co_return;
    }
    // A date chosen before the clearing would have no entries left to show, so the scope goes back
    // to all cycles.
    _scope = TokenFigures::kAllCycles;
    emit changed();
    _ui->showSnackBar(QStringLiteral("Token history cleared."));
}

// `index` counts within allItems, cancelled ones included. An index past the end, a product
// already cancelled, a voided token and a closed date each end it before the question. Holding the
// entry by shared_ptr keeps it alive while the dialog is open.
QCoro::Task<void> TokenHistoryController::_confirmCancelProduct(std::shared_ptr<TokenEntry> entry,
                                                                std::size_t index) {
    const QPointer<TokenHistoryController> self(this);
    const std::vector<TokenItem> items = entry->allItems();
    if (index >= items.size() || items[index].canceled || entry->voided() ||
        isEntryDateClosed(*entry)) {
        co_return;
    }
    const QString text = QStringLiteral("Cancel '") + qtext(items[index].liquor) +
                         QStringLiteral("' product from this token?");
    const bool yes = co_await _ui->ask(QStringLiteral("Confirm Cancel"), text, QStringLiteral("No"),
                                       QStringLiteral("Yes"));
    if (!yes || !self) {
        co_return;
    }
    // Shown at once; a failed save keeps it cancelled in memory, for the
    // next successful save to write.
    entry->setCanceled(index, true);
    emit changed();
    auto action = _actions.save();
    // The result is not needed: the change is already on screen, and _run reports a failed save
    // itself.
    co_await _run(std::move(action));
}

// Asks no question of its own. The view redraws after success here and after failure in _run.
QCoro::Task<void> TokenHistoryController::_handleModify(std::shared_ptr<TokenEntry> entry) {
    auto action = _actions.modify(_ui, std::move(entry));
    if (co_await _run(std::move(action))) {
        emit changed();
    }
}

// Follows the same path as _handleModify, with the reprint action in place of the modify one.
QCoro::Task<void> TokenHistoryController::_handleReprint(std::shared_ptr<TokenEntry> entry) {
    auto action = _actions.reprint(_ui, std::move(entry));
    if (co_await _run(std::move(action))) {
        emit changed();
    }
}

}  // namespace lumbrisk
