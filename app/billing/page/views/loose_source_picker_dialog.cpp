/*
 * Lets the user pick the pack a loose item is drawn from, as a thin view over LooseSourcePicker,
 * which holds the search text, category, visible packs and highlight. Typing, a category choice
 * and the handled keys go into the picker first, and _refresh then redraws the widgets from its
 * state. A click and Enter meet in _choose, which stores the pack and accepts; the coroutine at
 * the end waits for that, copies the pack out and disposes of the dialog.
 */
#include "billing/page/views/loose_source_picker_dialog.h"

#include <algorithm>

#include "billing/page/views/billing_counter.h"
#include "billing/page/views/billing_page_keys.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>

#include "billing/views/billing_widget_kit.h"
#include "ui/base/qt_text.h"
#include "ui/widgets/dialog_awaiters.h"
#include "ui/widgets/dialog_layer.h"
#include "ui/widgets/glyph_icon.h"

namespace lumbrisk {

namespace {

constexpr int kSubtitleRole = Qt::UserRole + 1;
constexpr int kRowHeight = 50;
// Six rows need 6 * 50 + 4 = 304 pixels and fit; seven would need 354, so the list stops at 320
// and scrolls.
constexpr int kListMaxHeight = 320;

// A pack's name over its subtitle; the highlighted row on a light tint of
// the strong accent with an accent border; thin dividers between rows.
class PackOptionDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // Draws the row without the base class, so the style's own hover and focus looks don't appear;
    // of the item's states only the selection changes the picture.
    void paint(QPainter* p, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        const BillingDeskColorsStandIn c = billingDeskColors();
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        // In a 50 pixel row this leaves 47 for the frame, which keeps its border inside the row
        // and clear of the divider. The text box inside it is 37 high, so name and subtitle get
        // 18.5 each.
        const QRectF row = QRectF(option.rect).adjusted(1, 1, -1, -2);
        if (option.state & QStyle::State_Selected) {
            QColor tint = c.accentStrong;
            tint.setAlphaF(0.12);
            p->setBrush(tint);
            p->setPen(QPen(c.accentStrong, 1.4));
            p->drawRoundedRect(row, 8, 8);
        }
        const QRectF text = row.adjusted(12, 5, -12, -5);
        QFont name = option.font;
        name.setBold(true);
        p->setFont(name);
        p->setPen(c.text);
        const QFontMetrics nameMetrics(name);
        p->drawText(QRectF(text.left(), text.top(), text.width(), text.height() / 2),
                    Qt::AlignLeft | Qt::AlignVCenter,
                    nameMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight,
                                           static_cast<int>(text.width())));
        QFont small = option.font;
        // One point smaller than the name, but not below 7: 9 becomes 8, 7.5 becomes 7. A font
        // sized in pixels reports -1 here and so also ends up at 7.
        small.setPointSizeF(std::max(7.0, small.pointSizeF() - 1));
        p->setFont(small);
        p->setPen(c.muted);
        p->drawText(QRectF(text.left(), text.center().y(), text.width(), text.height() / 2),
                    Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(small).elidedText(index.data(kSubtitleRole).toString(),
                                                   Qt::ElideRight, static_cast<int>(text.width())));
        if (index.row() + 1 < index.model()->rowCount()) {
            p->setPen(QPen(c.slotBorder, 1));
            p->drawLine(QPointF(option.rect.left() + 8, option.rect.bottom()),
                        QPointF(option.rect.right() - 8, option.rect.bottom()));
        }
        p->restore();
    }

    // Rows take the list's width; only their height counts.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {1, kRowHeight};
    }
};

// Shift and the keypad flag are let through, so Enter on the number pad still counts as plain.
// Combinations with Alt, Ctrl or Meta are left to the text field.
bool plainKey(const QKeyEvent* key) {
    return !(key->modifiers() & (Qt::AltModifier | Qt::ControlModifier | Qt::MetaModifier));
}

}  // namespace

// `sources` goes to the picker without a move because the scan check below still needs it. The
// category box, the list and the empty text must exist before the closing _refresh, which writes
// to them.
LooseSourcePickerDialog::LooseSourcePickerDialog(BillingProductRef product,
                                                 std::vector<BillingProductRef> sources,
                                                 QWidget* parent)
    : ModalSheet(Placement::centred, parent), _picker(std::move(product), sources) {
    setObjectName(QStringLiteral("looseSourcePickerDialog"));
    setWindowTitle(QStringLiteral("Choose Pack Source"));
    auto* column = new QVBoxLayout(card());
    column->setContentsMargins(20, 18, 20, 14);
    column->setSpacing(10);
    auto* title =
        billingLabel(QStringLiteral("dialogTitle"), QStringLiteral("Choose Pack Source"), 16, true);
    column->addWidget(title);
    auto* heading =
        billingLabel(QStringLiteral("looseSourceHeading"), qtext(_picker.heading()), 0, true);
    heading->setWordWrap(true);
    column->addWidget(heading);

    _search = new QLineEdit;
    _search->setObjectName(QStringLiteral("looseSourceSearch"));
    _search->setPlaceholderText(QStringLiteral("Search source pack"));
    _search->addAction(glyphIcon(billingGlyph("search")), QLineEdit::LeadingPosition);
    _search->installEventFilter(this);
    // A pack's code scanned here picks that pack; another code is meant for
    // the bill.
    ScanGuard::keepScansThatAnswer(_search, [sources](const QString& code) {
        // Compared with the barcodes of all the sources, including packs the current search hides.
        // Surrounding blanks don't count, so " 8901 " matches 8901. The lambda keeps its own copy
        // of the list, as it outlives the constructor.
        const std::string scanned = utf8(code.trimmed());
        return std::any_of(sources.begin(), sources.end(), [&](const BillingProductRef& pack) {
            const auto codes = pack->allBarcodes();
            return std::find(codes.begin(), codes.end(), scanned) != codes.end();
        });
    });
    // textEdited reports only the user's typing. The setText in eventFilter therefore doesn't come
    // back in here as a new search.
    connect(_search, &QLineEdit::textEdited, this, [this](const QString& text) {
        _picker.searchChanged(utf8(text));
        _refresh();
    });
    column->addWidget(_search);

    _category = new QComboBox;
    _category->setObjectName(QStringLiteral("looseSourceCategory"));
    for (const std::string& option : _picker.categoryOptions()) {
        _category->addItem(qtext(option));
    }
    // textActivated likewise fires for the user's choice alone, so _refresh can set the box
    // without starting another change.
    connect(_category, &QComboBox::textActivated, this, [this](const QString& text) {
        _picker.changeCategory(utf8(text));
        _refresh();
        _focusSearchAfterFrame();
    });
    column->addWidget(_category, 0, Qt::AlignLeft);

    _options = new QListWidget;
    _options->setObjectName(QStringLiteral("looseSourceOptions"));
    _options->setItemDelegate(new PackOptionDelegate(_options));
    // Clicking a row must not take the focus from the search field, since the keys are handled
    // there.
    _options->setFocusPolicy(Qt::NoFocus);
    _options->setFrameShape(QFrame::NoFrame);
    _options->setUniformItemSizes(true);
    _options->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _options->setResizeMode(QListView::Adjust);
    _options->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(_options, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
        // _refresh adds the rows in the order of visibleOptions, so a row number is also the index
        // of its pack.
        const int row = _options->row(item);
        const auto& visible = _picker.visibleOptions();
        if (row >= 0 && row < static_cast<int>(visible.size())) {
            _choose(visible[static_cast<std::size_t>(row)]);
        }
    });
    column->addWidget(_options);
    _empty = billingLabel(QStringLiteral("looseSourceEmpty"),
                          QStringLiteral("No matching source pack found."), 0, true);
    _empty->setAlignment(Qt::AlignCenter);
    _empty->setMinimumHeight(60);
    column->addWidget(_empty);

    auto* actions = new QHBoxLayout;
    actions->addStretch();
    _cancel = new QPushButton(QStringLiteral("Cancel"));
    _cancel->setObjectName(QStringLiteral("looseSourceCancel"));
    _cancel->setAutoDefault(false);
    connect(_cancel, &QPushButton::clicked, this, &QDialog::reject);
    actions->addWidget(_cancel);
    column->addLayout(actions);
    _refresh();
}

// Brings the widgets in line with the picker, so it has to run after a change to it. The rows are
// rebuilt from nothing, which drops the list's selection; the highlighted pack is then looked up
// again and selected.
void LooseSourcePickerDialog::_refresh() {
    const auto& visible = _picker.visibleOptions();
    if (_category->currentText() != qtext(_picker.category())) {
        _category->setCurrentText(qtext(_picker.category()));
    }
    _options->clear();
    for (const auto& pack : visible) {
        auto* item = new QListWidgetItem(qtext(pack->name));
        item->setData(kSubtitleRole, qtext(_picker.subtitle(*pack)));
        _options->addItem(item);
    }
    if (const BillingProductRef highlighted = _picker.highlightedOption()) {
        const auto at = std::find(visible.begin(), visible.end(), highlighted) - visible.begin();
        _options->setCurrentRow(static_cast<int>(at));
        _options->scrollToItem(_options->currentItem());
    }
    // The list is as tall as its rows, up to 320.
    _options->setFixedHeight(
        std::min(kListMaxHeight, static_cast<int>(visible.size()) * kRowHeight + 4));
    _options->setVisible(!visible.empty());
    _empty->setVisible(visible.empty());
}

// Stores the pack before accepting, because finishing the dialog wakes the coroutine that reads it
// through chosen().
void LooseSourcePickerDialog::_choose(BillingProductRef pack) {
    _chosen = std::move(pack);
    accept();
}

// Moves the focus on a later turn of the event loop, once the current event has been dealt with.
// The call is dropped if the dialog is gone by then.
void LooseSourcePickerDialog::_focusSearchAfterFrame() {
    QPointer<QLineEdit> field(_search);
    QTimer::singleShot(0, this, [field] {
        if (field) {
            field->setFocus(Qt::OtherFocusReason);
        }
    });
}

void LooseSourcePickerDialog::showEvent(QShowEvent* event) {
    ModalSheet::showEvent(event);
    _search->setFocus(Qt::OtherFocusReason);
    _focusSearchAfterFrame();
}

// Steers the list while the focus stays in the search field. A handled key is swallowed, so
// neither the field nor QDialog's own Enter and Escape act on it; other keys pass on and can
// become text.
bool LooseSourcePickerDialog::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _search && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (plainKey(key)) {
            std::optional<LooseSourcePicker::Key> picked;
            switch (key->key()) {
                case Qt::Key_Down:
                    picked = LooseSourcePicker::Key::down;
                    break;
                case Qt::Key_Up:
                    picked = LooseSourcePicker::Key::up;
                    break;
                case Qt::Key_Return:
                case Qt::Key_Enter:
                    picked = LooseSourcePicker::Key::enter;
                    break;
                case Qt::Key_Escape:
                    picked = LooseSourcePicker::Key::escape;
                    break;
                default:
                    break;
            }
            if (picked) {
                const LooseSourcePicker::KeyResult result = _picker.handleKey(*picked);
                if (result.close) {
                    if (result.chosen) {
                        _choose(result.chosen);
                    } else {
                        reject();
                    }
                } else {
                    // The picker's text wins over the field's. Equal text is left alone, as
                    // setText would move the cursor to the end.
                    if (_search->text() != qtext(_picker.searchText())) {
                        _search->setText(qtext(_picker.searchText()));
                    }
                    _refresh();
                }
                return true;
            }
        }
    }
    return ModalSheet::eventFilter(watched, event);
}

QCoro::Task<std::optional<BillingProductRef>> pickLooseSourcePack(
    QWidget* parent, BillingProductRef product, std::vector<BillingProductRef> sources) {
    // Deleted here rather than on close, so the chosen pack can be read.
    QPointer<LooseSourcePickerDialog> dialog =
        new LooseSourcePickerDialog(std::move(product), std::move(sources), parent);
    dialog->setProperty(BillingCounter::kGuardsScans, true);
    showInWindow(dialog);
    auto finishing = dialogFinished(dialog);
    const std::optional<int> result = co_await finishing;
    // The dialog can be deleted along with its window during the wait; there is then no pack to
    // read.
    if (!dialog) {
        co_return std::nullopt;
    }
    BillingProductRef chosen = dialog->chosen();
    dialog->deleteLater();
    // Only an accepted dialog that holds a pack counts as an answer; a missing result, a rejection
    // and an empty choice come back as nothing.
    if (!result || *result != QDialog::Accepted || !chosen) {
        co_return std::nullopt;
    }
    co_return chosen;
}

}  // namespace lumbrisk
