// The walk's steps to the places around the counter: a line's + tapped,
// also while the keys wait for a line write; the receipt designer over
// Billing Mode; the mode selection once Billing Mode is closed.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QToolButton>
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "billing/page/views/billing_counter.h"
#include "billing/views/bill_item_tile.h"
#include "billing/views/current_bill_panel.h"
#include "counter_walk.h"
#include "designer/views/print_template_designer_screen.h"
#include "startup/views/startup_screen.h"
#include "startup/views/token_mode_wiring.h"
#include "support/shown_layers.h"
#include "tokens/views/token_mode_selection_screen.h"

namespace lumbrisk::testing {

namespace {

QCoro::Task<StartupState> readyToBill() {
    co_return StartupState::ready;
}

const std::string kOpenBillingModeToScan = "Open Billing Mode to scan products.";

// The + of the line of that name, where a cashier can tap it: within the
// bill's scrolled view.
QWidget* shownPlus(BillingPage* page, const std::string& name) {
    for (CurrentBillList* list :
         page ? page->findChildren<CurrentBillList*>() : QList<CurrentBillList*>()) {
        for (BillItemTile* tile :
             list->isVisible() ? list->tiles() : std::vector<BillItemTile*>()) {
            if (tile->text().name != name) {
                continue;
            }
            for (QToolButton* b : tile->findChildren<QToolButton*>("billIconButton")) {
                if (b->toolTip() == QLatin1String("Increase quantity") && b->isVisible() &&
                    b->visibleRegion().contains(b->rect().center())) {
                    return b;
                }
            }
        }
    }
    return nullptr;
}

}  // namespace

void CounterWalkTest::_tapLine() {
    BillingPage* shown = page();
    const std::int64_t slot = controller().selectedSlot();
    const Lines lines = linesOf(slot);
    if (!shown || lines.empty() || slot != _model.slot) {
        _log("(no line shown to tap)");
        return;
    }
    // (A line scrolled out of the bill's view is not tapped.)
    const std::string name =
        lines[std::uniform_int_distribution<std::size_t>(0, lines.size() - 1)(_random)].first;
    if (!shownPlus(shown, name)) {
        _log("(" + name + "'s line is scrolled out of view)");
        return;
    }
    const int taps = std::min(std::uniform_int_distribution<int>(1, 3)(_random), _lineTapsAtMost);
    const bool held = _model.keysHeld;
    _log("tap on " + name + "'s +" + (taps > 1 ? " " + std::to_string(taps) + " times" : "") +
         (held ? " (held: the lines are drawn anew before its turn)" : ""));
    if (held) {
        ++_tally["tapLine held"];
    }
    int done = 0;
    for (; done < taps; ++done) {
        // Each step is written before the next tap, unless the taps wait.
        if (!held) {
            _waitFor([this] { return _counterQuiet(); });
        }
        // (The bill may scroll its last line into view: the cashier stops
        // where the + went out of view.)
        QWidget* plus = shownPlus(page(), name);
        if (!plus) {
            _log("(" + name + "'s + went out of view after " + std::to_string(done) + " taps)");
            break;
        }
        tap(plus);
    }
    if (done > 0) {
        WalkEntry& entry = _typed(name + "'s +", name);
        entry.stepped = true;
        entry.quantity = done;
        _model.heldLineTap = _model.heldLineTap || held;
    }
}

void CounterWalkTest::_designer() {
    const WalkProduct& product = kWalkProducts[std::uniform_int_distribution<std::size_t>(
        0, kWalkProducts.size() - 1)(_random)];
    _log("Printer Settings by its key, a designer opened from it, and a scan as it comes up");
    _scanIntoDialog = true;
    const std::shared_ptr<void> done(nullptr, [this](void*) { _scanIntoDialog = false; });
    pause();
    QTest::keyClick(mainWindow(), Qt::Key_P, Qt::ControlModifier);
    QDialog* settings = nullptr;
    _waitFor([&] { return (settings = openDialog<QDialog>("printerSettingsDialog")) != nullptr; });
    if (!settings) {
        _model.stepFault += "no printerSettingsDialog came up for Ctrl+P\n";
        return;
    }
    std::vector<QAbstractButton*> openers;
    for (QAbstractButton* b : settings->findChildren<QAbstractButton*>()) {
        // (The stock report's layout is a dialog of the sheet, no designer.)
        if (b->objectName().startsWith(QLatin1String("openDesigner_")) &&
            b->objectName() != QLatin1String("openDesigner_stockReport") && b->isVisible() &&
            b->isEnabled()) {
            openers.push_back(b);
        }
    }
    if (openers.empty()) {
        _model.stepFault += "Printer Settings shows no designer to open\n";
        _closeDialogs();
        return;
    }
    QAbstractButton* opener =
        openers[std::uniform_int_distribution<std::size_t>(0, openers.size() - 1)(_random)];
    // The scan's first keys go to Printer Settings while the designer is
    // on its way (none where it is up at once: typed wholly into the
    // designer), the event loop turning after them.
    int first =
        std::uniform_int_distribution<int>(0, static_cast<int>(product.code.size()))(_random);
    // Space on it as a cashier does, and the scanner's keys at once.
    opener->setFocus(Qt::TabFocusReason);
    spinEventLoop(2);
    if (!opener->hasFocus()) {
        _log("(" + opener->objectName().toStdString() + " did not take the keys)");
        _closeDialogs();
        return;
    }
    const Lines before = linesOf(_model.slot);
    const std::size_t messagesBefore = _messages.size();
    pause();
    QTest::keyClick(settings->window()->windowHandle(), Qt::Key_Space);
    if (qobject_cast<PrintTemplateDesignerScreen*>(_navigator->top())) {
        first = 0;
    }
    _log("Space on " + opener->objectName().toStdString() + ", and a scan of " + product.name +
         " as the designer comes up, its first " + std::to_string(first) +
         " keys to Printer Settings");
    if (first > 0) {
        // Begun over the page: the counter's entry, whole, named as it
        // lands under the designer.
        _scanCode(product.code, 0, 0, first);
    } else {
        scanKeys(product.code);
    }
    spinEventLoop(2);
    _waitFor([&] {
        return qobject_cast<PrintTemplateDesignerScreen*>(_navigator->top()) != nullptr &&
               _counterQuiet();
    });
    auto* designer = qobject_cast<PrintTemplateDesignerScreen*>(_navigator->top());
    if (!designer) {
        _model.stepFault += "no designer came up from " + opener->objectName().toStdString() + "\n";
    }
    // The designer is a screen of its own over Billing Mode: a scan typed
    // there stays whole in its field (or in no field), and nothing reaches
    // the bill; one begun over the page leaves no part in any field.
    const QString code = QString::fromStdString(product.code);
    const QString tail = code.right(5);
    for (QWidget* place : {static_cast<QWidget*>(designer), static_cast<QWidget*>(settings)}) {
        for (QWidget* field : place ? place->findChildren<QWidget*>() : QList<QWidget*>()) {
            QString text;
            if (auto* line = qobject_cast<QLineEdit*>(field)) {
                text = line->text();
            } else if (auto* editor = qobject_cast<QPlainTextEdit*>(field)) {
                text = editor->toPlainText();
            }
            if (text.contains(tail) && (first > 0 || !text.contains(code))) {
                _model.stepFault += "the field " + field->objectName().toStdString() + " holds \"" +
                                    text.toStdString() + "\" after a scan of " + product.code +
                                    " as the designer came up\n";
            }
        }
    }
    if (first > 0 && designer && designer->hasChanges()) {
        _model.stepFault +=
            "a scan of " + product.code + " begun over the page changed the design\n";
    }
    if (first == 0 && linesOf(_model.slot) != before) {
        _model.stepFault += "a scan of " + product.code + " into the designer changed the bill\n";
    }
    for (std::size_t i = messagesBefore; i < _messages.size() && first == 0; ++i) {
        if (_messages[i].find(product.code) != std::string::npos) {
            _model.stepFault += "a message names " + product.code +
                                " scanned into the designer: " + _messages[i] + "\n";
        }
    }
    // Back from the designer to Printer Settings (its question, if the scan
    // changed the design, answered to leave), then that closed.
    for (int round = 0; round < 5 && _openScreen && _navigator->top() != _screen; ++round) {
        if (auto* question = openDialog<QDialog>("confirmDialog")) {
            _log("the designer's question: " +
                 question->findChild<QAbstractButton*>("confirmButton")->text().toStdString());
            tap(question->findChild<QAbstractButton*>("confirmButton"));
        } else {
            _log("Escape on the designer");
            personKey(Qt::Key_Escape);
        }
        spinEventLoop(2);
    }
    if (_navigator->top() != _screen) {
        _model.stepFault += "the designer stays after Escape\n";
    }
    _closeDialogs();
}

void CounterWalkTest::_putModeSelectionUnder() {
    ModeSelectionPorts ports;
    ports.resolveState = [] { return readyToBill(); };
    ports.openTokenMode = [this] {
        if (!_tokenModeAsked) {
            _model.stepFault += "Token Mode opened\n";
            return;
        }
        _navigator->push(new TokenModeSelectionScreen(tokenModeEnvironment(app())));
    };
    QWidget* below = _navigator->widget(0);
    _navigator->insertWidget(0, new StartupScreen(app(), std::move(ports)));
    _navigator->removeWidget(below);
    delete below;
}

void CounterWalkTest::_takeUpScreen() {
    _waitFor([this] {
        auto* screen = qobject_cast<BillingDashboardScreen*>(_navigator->top());
        return screen && screen->controller().historyLoaded() &&
               !screen->controller().historyLoading() &&
               findVisible<BillingPage>(screen, "billingPage") != nullptr;
    });
    _screen = qobject_cast<BillingDashboardScreen*>(_navigator->top());
    _openScreen = _screen;
    if (!_screen) {
        return;
    }
    waitForAutoBackup();
    // Only the walk's own steps end the pause that tells the page nobody
    // is typing.
    counter().typing().idleTimer().setInterval(std::chrono::hours(1));
    QObject::connect(&controller(), &BillingDashboardController::changed, _watch.get(),
                     [this] { _noteLandings(); });
    spinEventLoop(2);
    _noteLandings();
    _model.section = static_cast<int>(controller().selectedSectionIndex());
    _model.slot = controller().selectedSlot();
    _model.personText.clear();
    _model.putBack.reset();
    _model.putBackMaybe.reset();
    _model.over = WalkModel::Over::none;
    ++_model.visit;
}

void CounterWalkTest::_modeSelection() {
    const bool byKey = std::uniform_int_distribution<int>(0, 1)(_random) == 0;
    const bool byEnter = std::uniform_int_distribution<int>(0, 1)(_random) == 0;
    _log(std::string(byKey ? "Alt+Left" : "the back arrow") +
         ", Close: the mode selection; scans there; Billing Mode again by " +
         (byEnter ? "Enter on its card" : "a tap on its card"));
    if (byKey) {
        personKey(Qt::Key_Left, Qt::AltModifier);
    } else if (auto* back = findVisible<QAbstractButton>(_screen, "dashboardBack")) {
        tap(back);
    }
    auto* question = openDialog<QDialog>("confirmDialog");
    auto* close = question ? question->findChild<QAbstractButton*>("confirmButton") : nullptr;
    if (!close) {
        _model.stepFault += "no close question with its Close came up\n";
        _closeDialogs();
        return;
    }
    // Now and then Enter on Close with a scan right behind it, all in one
    // batch of the window system's events (nothing runs between them): the
    // scan waits for the mode selection, which names it.
    std::string behind;
    const std::size_t beforeClose = _messages.size();
    if (std::uniform_int_distribution<int>(0, 1)(_random) == 0) {
        behind = kWalkProducts[std::uniform_int_distribution<std::size_t>(0, 2)(_random)].code;
        _log("Enter on Close, and a scan of " + behind + " behind it");
        close->setFocus(Qt::TabFocusReason);
        pause();
        QTest::keyClick(close, Qt::Key_Return);
        for (const char key : behind + '\r') {
            _keyClockMs += 2;
            QWidget* focused = QApplication::focusWidget();
            QTest::keyClick(focused ? focused : _host.get(),
                            key == '\r' ? Qt::Key_Return : static_cast<Qt::Key>(key));
        }
    } else {
        tap(close);
    }
    _waitFor([this] { return _navigator->top() != _screen; });
    // Its widgets go as the event loop comes back round.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    spinEventLoop(2);
    auto* modes = qobject_cast<StartupScreen*>(_navigator->top());
    if (_openScreen || !modes) {
        _model.stepFault += "Close left Billing Mode up" +
                            (behind.empty() ? std::string() : " with a scan behind its Enter") +
                            "\n";
        return;
    }
    // A scan on the mode selection is named there once, with what to do.
    const auto namedOnce = [this](const std::string& scan, std::size_t before) {
        if (_messages.size() != before + 1 || _messages.back() != kOpenBillingModeToScan) {
            _model.stepFault +=
                scan + " showed " + std::to_string(_messages.size() - before) + " messages" +
                (_messages.size() > before ? ", the last \"" + _messages.back() + "\""
                                           : std::string()) +
                "\n";
        }
    };
    if (!behind.empty()) {
        namedOnce("a scan of " + behind + " behind the Enter on Close", beforeClose);
    }
    auto* card = modes->findChild<QWidget*>("billingModeCard");
    spinEventLoop(2);
    // A scan here opens nothing.
    const int scans = std::uniform_int_distribution<int>(1, 2)(_random);
    for (int i = 0; i < scans; ++i) {
        // A loose good's short code too, at the scanner's own pace with its
        // Enter: it presses no card either.
        const int kind = std::uniform_int_distribution<int>(0, 5)(_random);
        const bool unknown = kind == 0;
        const bool shortCode = kind == 1;
        const std::string code =
            unknown ? walkUnknownCode(++_model.unknownScans)
            : shortCode
                ? kWalkShortProducts[std::uniform_int_distribution<std::size_t>(0, 2)(_random)].code
                : kWalkProducts[std::uniform_int_distribution<std::size_t>(0, 2)(_random)].code;
        _tally["modeSelection short code"] += shortCode ? 1 : 0;
        const std::size_t before = _scanOffTheCounter(code, !shortCode, "the mode selection");
        if (_navigator->top() != modes || modes->isBusy()) {
            _model.stepFault += "a scan of " + code + " on the mode selection opened a mode\n";
            _takeUpScreen();
            return;
        }
        namedOnce("a scan of " + code + " on the mode selection", before);
    }
    if (std::uniform_int_distribution<int>(0, 2)(_random) == 0) {
        _tokenModeScans(modes);
        card = modes->findChild<QWidget*>("billingModeCard");
    }
    // (The first card has the keys unless the mode selection opened Billing
    // Mode itself: Tab moves them on.)
    if (byEnter && card && !card->hasFocus()) {
        personKey(Qt::Key_Tab);
    }
    if (byEnter && card && card->hasFocus()) {
        personKey(Qt::Key_Return);
    } else if (card) {
        tap(card);
    }
    _takeUpScreen();
    if (!_openScreen) {
        _model.stepFault += "Billing Mode did not open again from its card\n";
    }
}

std::size_t CounterWalkTest::_scanOffTheCounter(const std::string& code, bool lateEnter,
                                                const std::string& where) {
    _scanGapMs = 2;
    _enterLateMs = lateEnter && std::uniform_int_distribution<int>(0, 1)(_random) == 0
                       ? std::uniform_int_distribution<int>(100, 300)(_random)
                       : 0;
    if (code.size() < static_cast<std::size_t>(kBarcodeMinLength)) {
        _stretchSomeGaps(code);
    }
    _log("scan " + code + " on " + where +
         (_enterLateMs > 0 ? ", its Enter " + std::to_string(_enterLateMs) + " ms late" : "") +
         (_stretchedGaps > 0 ? ", " + std::to_string(_stretchedGaps) + " of its gaps stretched"
                             : ""));
    const std::size_t before = _messages.size();
    scanKeys(code);
    spinEventLoop(2);
    return before;
}

void CounterWalkTest::_tokenModeScans(QWidget* modes) {
    auto* tokenCard = findVisible<QWidget>(modes, "tokenModeCard");
    if (!tokenCard) {
        _model.stepFault += "the mode selection shows no Token Mode card\n";
        return;
    }
    _log("Token Mode by its card; scans on its choices");
    ++_tally["tokenMode"];
    _tokenModeAsked = true;
    tap(tokenCard);
    _tokenModeAsked = false;
    _waitFor([&] { return _navigator->top() != modes; });
    QWidget* token = _navigator->top();
    if (token == modes || token->objectName() != QLatin1String("tokenModeSelectionScreen")) {
        _model.stepFault += "Token Mode did not open from its card\n";
        return;
    }
    // Its first-run guide may come up over it; a scan presses nothing there
    // either.
    spinEventLoop(4);
    const auto dialogsUp = [] {
        const auto layers = lumbrisk::testing::shownLayers();
        return std::count_if(layers.begin(), layers.end(), [](QWidget* layer) {
            return qobject_cast<QDialog*>(layer) && layer->isVisible();
        });
    };
    const auto dialogs = dialogsUp();
    const int scans = std::uniform_int_distribution<int>(1, 2)(_random);
    for (int i = 0; i < scans; ++i) {
        const bool shortCode = std::uniform_int_distribution<int>(0, 1)(_random) == 0;
        const std::string code =
            shortCode
                ? kWalkShortProducts[std::uniform_int_distribution<std::size_t>(0, 2)(_random)].code
                : kWalkProducts[std::uniform_int_distribution<std::size_t>(0, 2)(_random)].code;
        _tally["tokenMode short code"] += shortCode ? 1 : 0;
        const std::size_t before = _scanOffTheCounter(code, !shortCode, "Token Mode");
        if (_navigator->top() != token || dialogsUp() != dialogs) {
            _model.stepFault += "a scan of " + code + " on Token Mode pressed a button\n";
        } else if (_messages.size() != before + 1 || _messages.back() != kOpenBillingModeToScan) {
            _model.stepFault += "a scan of " + code + " on Token Mode showed " +
                                std::to_string(_messages.size() - before) + " messages\n";
        }
    }
    // Back to the mode selection, past the guide if it is up.
    for (int round = 0; round < 6 && _navigator->top() != modes; ++round) {
        _closeDialogs();
        if (_navigator->top() != modes) {
            personKey(Qt::Key_Left, Qt::AltModifier);
            spinEventLoop(2);
        }
    }
    if (_navigator->top() != modes) {
        _model.stepFault += "Token Mode did not go back to the mode selection\n";
    }
}

}  // namespace lumbrisk::testing
