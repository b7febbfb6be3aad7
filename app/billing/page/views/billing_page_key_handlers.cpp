// The Billing page's keys: its handlers on the window's key road, each a job
// of its own, asked in the order they are added below.
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <algorithm>

#include "billing/page/views/billing_page.h"
#include "billing/page/views/billing_page_keys.h"
#include "billing/views/entry_status_views.h"
#include "ui/base/qt_text.h"
#include "ui/widgets/dialog_layer.h"
#include "ui/widgets/key_kit.h"
#include "ui/widgets/key_road.h"

namespace lumbrisk {

void BillingPage::_addKeyHandlers() {
    const auto add = [this](const char* name, bool (BillingPage::*handler)(KeyVisit&)) {
        KeyRoad::add(KeyStage::billingPage, name, this, [this, handler](KeyVisit& visit) {
            return _onPage(visit) && (this->*handler)(visit);
        });
    };
    add("pageTyping", &BillingPage::_noteTyping);
    add("pageShortcuts", &BillingPage::_takeShortcut);
    add("productFieldKeys", &BillingPage::_takeProductFieldKey);
    add("escapeClearsEntry", &BillingPage::_takeEscape);
    add("typingToProductField", &BillingPage::_takeTypingOffField);
}

bool BillingPage::_onPage(const KeyVisit& visit) const {
    // Keys anywhere in this window while the page is shown (the shell's bars
    // and the window itself included); dialogs and menus keep theirs.
    return visit.isPress() && isVisible() && visit.window == window();
}

bool BillingPage::_noteTyping(KeyVisit& visit) {
    if (!_routing && visit.firstStop) {
        _typing->noteKey(visit);
    }
    return false;
}

bool BillingPage::_takeShortcut(KeyVisit& visit) {
    const QKeyEvent& key = *visit.event;
    QWidget* widget = visit.receiver;
    const bool inPage = widget == this || isAncestorOf(widget);
    const auto intent = billingIntentForKey(key.key(), key.modifiers());
    if (!intent || !inPage || usesOwnKey(widget, key.key(), key.modifiers())) {
        return false;
    }
    _page->runIntent(*intent);
    return true;
}

bool BillingPage::_takeProductFieldKey(KeyVisit& visit) {
    if (visit.receiver != _productField) {
        return false;
    }
    const QKeyEvent& key = *visit.event;
    const KeyReading& reading = visit.reading;
    if (!reading.text && !isModifierKey(key.key()) && _statusHeldForScan) {
        // Any other key ends the run: a code left in the field is a manual
        // item now.
        _refreshEntry();
    }
    if (!reading.text && isPlainEnter(key) && _scanAfterText(reading)) {
        return true;
    }
    // Escape in an empty field is left to the page, which does nothing
    // with it.
    return _handleProductKey(visit.event) || _isPlainEscape(key);
}

bool BillingPage::_takeEscape(KeyVisit& visit) {
    if (!_isPlainEscape(*visit.event)) {
        return false;
    }
    // Escape on the counter only clears the entry: it never leaves Billing
    // Mode (the back arrow does, after its question).
    if (!trimmedUtf8(_productField->text()).empty()) {
        _page->clearProduct();
    }
    return true;
}

bool BillingPage::_takeTypingOffField(KeyVisit& visit) {
    // Only where the key was typed: a character that a field refused passes
    // up through its parents and stays refused.
    return visit.typedHere() &&
           destinationOf(visit.reading, KeyWhere{KeyPlace::page}) == KeyDestination::productField &&
           _routeToProductField(visit);
}

bool BillingPage::_handleProductKey(QKeyEvent* event) {
    if (event->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier)) {
        return false;
    }
    switch (event->key()) {
        case Qt::Key_Down:
        case Qt::Key_Up:
            if (_page->suggestions().empty()) {
                return false;
            }
            _page->moveHighlight(event->key() == Qt::Key_Down ? +1 : -1);
            return true;
        case Qt::Key_Return:
        case Qt::Key_Enter:
            _page->setProductText(utf8(_productField->text()));
            _page->handleProductSubmitted();
            return true;
        case Qt::Key_Escape:
            return _page->handleProductEscape();
        default:
            return false;
    }
}

bool BillingPage::_routeToProductField(const KeyVisit& visit) {
    const QKeyEvent& event = *visit.event;
    if (!_productField->isVisible() || !_productField->isEnabled()) {
        return false;
    }
    // The road's run this key belongs to already took characters to the
    // product field.
    const bool inRun = visit.reading.runSoFar && visit.reading.runSoFar->reached(_productField);
    if (isPlainEnter(event)) {
        // Only the Enter that ends typed characters: otherwise it is the
        // focused control's own (a step, a save).
        if (!inRun) {
            return false;
        }
    } else if (!typesText(event) || (event.key() == Qt::Key_Space && !inRun)) {
        // Space alone presses the focused button, as it does everywhere.
        return false;
    }
    _productField->setFocus(Qt::OtherFocusReason);
    // Passed on as the field's own key: it takes the character, or submits.
    // Already noted where it was typed.
    _routing = true;
    KeyRoad::send(_productField, event, visit.reading);
    _routing = false;
    return true;
}

void BillingPage::enterScan(const KeyRun& run, QWidget* typedInto) {
    QString code = run.text();
    const bool productNamed = !trimmedUtf8(_productField->text()).empty();
    if (typedInto && (typedInto == quantityField() || typedInto == _rateField) && !productNamed) {
        // Typed into the quantity or rate of an empty entry: the code is the
        // entry's product, with the quantity the cashier typed.
        _productField->setText(code);
        _page->setProductText(utf8(code));
        _page->handleProductSubmitted();
        return;
    }
    const bool overDialog = typedInto && layerOf(typedInto) != window();
    // A run begun in the product field just as a question came up: its
    // first characters are there, at the end of what it holds; what the
    // cashier typed before them stays.
    const int typedElsewhere = run.typedBefore(typedInto);
    const QString text = _productField->text();
    if (overDialog && typedElsewhere > 0 && !_page->programText() &&
        text.endsWith(code.left(typedElsewhere))) {
        const QString before = text.left(text.size() - typedElsewhere);
        _productField->setText(before);
        _page->setProductText(utf8(before));
    }
    // The entry queues behind the question or the add under way; a product
    // named in the field keeps its quantity there.
    _page->enterScan(utf8(code));
}

bool BillingPage::_scanAfterText(const KeyReading& reading) {
    if (!reading.runSoFar) {
        return false;
    }
    // Where the run started in the field: after what the field held before
    // its caret (the selection went).
    const QString before = reading.runSoFar->heldBefore(_productField);
    const QString text = _productField->text();
    if (!reading.endsScan() || before.isEmpty() || !text.startsWith(before) ||
        text.size() - before.size() != reading.run) {
        return false;
    }
    // Text typed by hand, then a scan run into it: when the whole names
    // nothing but the scan names a product, the scan is the entry and the
    // cashier's text stays in the field.
    _page->setProductText(utf8(text));
    const QString scan = text.mid(before.size());
    const bool shapedLikeACode =
        scan.size() >= kBarcodeMinLength &&
        std::none_of(scan.begin(), scan.end(), [](QChar c) { return c.isSpace(); });
    return _page->submitScanAfterText(utf8(before), utf8(scan), shapedLikeACode);
}

bool BillingPage::_isPlainEscape(const QKeyEvent& key) {
    return key.key() == Qt::Key_Escape &&
           (key.modifiers() & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier)) == Qt::NoModifier;
}

}  // namespace lumbrisk
