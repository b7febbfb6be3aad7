#include "billing/page/views/billing_page_keys.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPersistentModelIndex>
#include <algorithm>

#include "async/object_awaiters.h"
#include "ui/widgets/focus_kit.h"
#include "ui/widgets/key_kit.h"
#include "ui/widgets/key_road.h"

namespace lumbrisk {

namespace {

// The modifiers held, the keypad flag aside (both Enter keys and the keypad
// arrows count alike).
Qt::KeyboardModifiers heldModifiers(Qt::KeyboardModifiers modifiers) {
    return modifiers &
           (Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier | Qt::MetaModifier);
}

// The drop-down or spin box that `widget` is, or whose text field it is.
template <typename Outer>
const Outer* outerOf(const QWidget* widget) {
    if (const auto* outer = qobject_cast<const Outer*>(widget)) {
        return outer;
    }
    return widget ? qobject_cast<const Outer*>(widget->parentWidget()) : nullptr;
}

}  // namespace

bool keepsTypedText(const QWidget* widget) {
    // A list takes letters only to jump in itself (the suggestions): they
    // belong in the product field.
    return isInputField(widget) && !qobject_cast<const QAbstractItemView*>(widget);
}

bool usesOwnKey(const QWidget* widget, int key, Qt::KeyboardModifiers modifiers) {
    const Qt::KeyboardModifiers held = heldModifiers(modifiers);
    const bool altArrow = held == Qt::AltModifier && (key == Qt::Key_Up || key == Qt::Key_Down);
    if (outerOf<QComboBox>(widget)) {
        return altArrow || (held == Qt::NoModifier && key == Qt::Key_F4);
    }
    if (outerOf<QAbstractSpinBox>(widget)) {
        return altArrow;
    }
    return false;
}

EntryTyping::EntryTyping(QObject* parent) : QObject(parent) {
    _idle.setObjectName(QStringLiteral("billingEntryIdleTimer"));
    _idle.setSingleShot(true);
    _idle.setInterval(kIdleAfter);
    connect(&_idle, &QTimer::timeout, this, [this] { _becomeIdle(); });
}

void EntryTyping::_becomeIdle() {
    // A pause ends the typing: an Enter after it is the cashier's own.
    _idle.stop();
    _run = false;
    emit becameIdle();
}

void EntryTyping::noteKey(const KeyVisit& visit) {
    const QKeyEvent& key = *visit.event;
    if (key.type() != QEvent::KeyPress || isModifierKey(key.key())) {
        return;
    }
    if (!isPlainEnter(key)) {
        _idle.start();
        return;
    }
    // The wait counts from the key before the Enter; an Enter on its own,
    // after a person's pause, ends the typing now.
    if (!visit.reading.scannerPace && !key.isAutoRepeat()) {
        _becomeIdle();
    }
}

QCoro::Task<void> EntryTyping::untilIdle() {
    if (idle()) {
        co_return;
    }
    auto waiting = signalOrDestroyed(this, &EntryTyping::becameIdle);
    co_await waiting;
}

namespace {

// What a field held before a run was typed into it, to be put back when the
// run turns out to be meant for the bill.
struct FieldBefore {
    QPointer<QWidget> widget;
    QPointer<QLineEdit> edit;
    QString text;
    int cursor = 0;
    int selectionStart = -1;
    int selectionLength = 0;
    QPointer<QComboBox> list;
    int index = -1;
    QPointer<QAbstractItemView> view;
    QPersistentModelIndex row;

    static FieldBefore of(QWidget* widget) {
        FieldBefore before;
        before.widget = widget;
        QLineEdit* edit = qobject_cast<QLineEdit*>(widget);
        if (!edit &&
            (qobject_cast<QAbstractSpinBox*>(widget) || qobject_cast<QComboBox*>(widget))) {
            edit = widget->findChild<QLineEdit*>();
        }
        if (edit) {
            before.edit = edit;
            before.text = edit->text();
            before.cursor = edit->cursorPosition();
            if (edit->hasSelectedText()) {
                before.selectionStart = edit->selectionStart();
                before.selectionLength = edit->selectionLength();
            }
        } else if (auto* list = qobject_cast<QComboBox*>(widget)) {
            before.list = list;
            before.index = list->currentIndex();
        } else if (auto* view = qobject_cast<QAbstractItemView*>(widget)) {
            before.view = view;
            before.row = view->currentIndex();
            // The open list of a drop-down: the drop-down's value.
            if (auto* list = qobject_cast<QComboBox*>(view->window()->parentWidget())) {
                before.list = list;
                before.index = list->currentIndex();
            }
        }
        return before;
    }

    void restore() const {
        if (edit && edit->text() != text) {
            // As an edit, so what mirrors the field follows it too.
            edit->selectAll();
            edit->insert(text);
        }
        if (edit) {
            if (selectionStart >= 0) {
                // A value offered selected is replaced by what the cashier
                // types next, as before the scan.
                edit->setSelection(selectionStart, selectionLength);
            } else {
                edit->setCursorPosition(cursor);
            }
        }
        if (list && list->currentIndex() != index) {
            list->setCurrentIndex(index);
        }
        if (view && row.isValid() && view->currentIndex() != row) {
            view->setCurrentIndex(row);
        }
    }
};

// What answers a scan typed into a field that keeps only some.
class ScanAnswers final : public QObject {
public:
    ScanAnswers(QWidget* field, std::function<bool(const QString&)> answers)
        : QObject(field), answers(std::move(answers)) {
        setObjectName(QStringLiteral("scanAnswers"));
    }
    std::function<bool(const QString&)> answers;
};

// Whether a run typed into `widget` stays there.
bool staysWhereTyped(const KeyReading& reading, const QString& code) {
    QWidget* widget = reading.typedInto;
    if (!widget || !keepsRun(reading.target)) {
        return false;
    }
    if (reading.target == KeyTarget::secretField) {
        // A secret never leaves its field.
        return true;
    }
    const auto* answers =
        widget->findChild<ScanAnswers*>(QStringLiteral("scanAnswers"), Qt::FindDirectChildrenOnly);
    return !answers || answers->answers(code);
}

}  // namespace

struct ScanGuard::Run {
    // Where the run's characters went, and what each held before.
    std::vector<FieldBefore> before;
    std::vector<std::unique_ptr<QKeyEvent>> keys;
    QString code;
    // The places in its run of the first and the last character seen here.
    int firstIndex = 1;
    int lastIndex = 0;
};

ScanGuard::ScanGuard(HandOn handOn) : _handOn(std::move(handOn)) {}

ScanGuard::~ScanGuard() = default;

void ScanGuard::keepScansThatAnswer(QWidget* field, std::function<bool(const QString&)> answers) {
    if (field) {
        delete field->findChild<ScanAnswers*>(QStringLiteral("scanAnswers"),
                                              Qt::FindDirectChildrenOnly);
        new ScanAnswers(field, std::move(answers));
    }
}

bool ScanGuard::take(const KeyVisit& visit) {
    const QKeyEvent& key = *visit.event;
    const KeyReading& reading = visit.reading;
    if (visit.type() == QEvent::ShortcutOverride && visit.firstStop) {
        // The Enter that ends a scan meant for the bill: nothing may take it
        // as a shortcut first (an open list picks its row there).
        return isPlainEnter(key) && reading.endsScan() &&
               (!_run || !staysWhereTyped(reading, _run->code));
    }
    if (!visit.isPress() || !visit.firstStop || isModifierKey(key.key())) {
        return false;
    }
    if (reading.text) {
        // The character goes where it was typed, as any other: only an
        // Enter at the end makes the run a scan.
        // A new run, or one whose characters before this went elsewhere.
        if (!_run || reading.run != _run->lastIndex + 1) {
            _run = std::make_unique<Run>();
            _run->firstIndex = reading.run;
        }
        _run->lastIndex = reading.run;
        QWidget* into = reading.typedInto;
        const bool seen =
            std::any_of(_run->before.begin(), _run->before.end(),
                        [into](const FieldBefore& each) { return each.widget == into; });
        if (!seen) {
            _run->before.push_back(FieldBefore::of(into));
        }
        _run->keys.push_back(std::unique_ptr<QKeyEvent>(key.clone()));
        _run->code += key.text();
        return false;
    }
    std::unique_ptr<Run> run = std::move(_run);
    if (!isPlainEnter(key) || !reading.endsScan()) {
        return false;
    }
    if (run && run->lastIndex != reading.run) {
        // Not this run's characters: they ended before it.
        run.reset();
    }
    if (!run) {
        // The run's characters went elsewhere (into the product field, just
        // before a question came up): its Enter is the counter's too.
        run = std::make_unique<Run>();
        run->firstIndex = reading.run + 1;
    } else if (staysWhereTyped(reading, run->code)) {
        return false;
    }
    // An open list closes and keeps its value (its drop-down may take the
    // highlighted row as it closes: put back a turn later too).
    if (reading.target == KeyTarget::dropDownList) {
        // Its window goes without taking the highlighted row, as a click
        // beside it would.
        reading.typedInto->window()->hide();
    }
    for (const FieldBefore& before : run->before) {
        before.restore();
        if (before.list) {
            QTimer::singleShot(0, before.list, [before] { before.restore(); });
        }
    }
    run->keys.push_back(std::unique_ptr<QKeyEvent>(key.clone()));
    // A copy: handing on may close the dialog, and this with it.
    const auto handOn = _handOn;
    handOn(std::move(run->keys), reading.typedInto, std::max(0, run->firstIndex - 1));
    return true;
}

}  // namespace lumbrisk
