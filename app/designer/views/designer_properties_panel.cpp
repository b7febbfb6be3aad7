/*
 * Shows the editable properties of one template element and reports each edit as a small JSON
 * object of changed keys. setElement either builds a new set of controls or, when the same element
 * comes back with other values, runs the refreshers that _build registered, one or more per
 * control. An edit goes out through _send and the actions; the panel does not change the element
 * itself but waits for setElement to bring the new state. Fields with the keyboard focus are not
 * overwritten by a refresh, so typing is not disturbed by its own echo.
 */
#include "designer/views/designer_properties_panel.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "designer/core/designer_panel_rules.h"
#include "printing/core/billing_print_design_template.h"
#include "store/records/billing_json.h"
#include "ui/base/qt_text.h"
#include "ui/widgets/glyph_icon.h"
#include "ui/widgets/theme.h"

namespace lumbrisk {
namespace {

QString formatted(double value) {
    return qtext(DesignerPanelRules::_formatNumber(value));
}

// A missing or non-numeric value reads as 0, because get<double>() on a JSON value of another type
// such as a string would throw.
double panelNumberOf(const Json& element, const char* key) {
    const Json& value = jsonField(element, key);
    return value.is_number() ? value.get<double>() : 0.0;
}

QString panelTextOf(const Json& element, const char* key, const char* fallback = "") {
    return qtext(BillingJson::textOr(jsonField(element, key), fallback));
}

// A field with its label above it, as one block.
QWidget* labelled(const QString& label, QWidget* field, const QString& name) {
    // The name and the accessible name go on the field, not on the box, so a lookup by object name
    // finds the control itself.
    auto* box = new QWidget;
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* caption = new QLabel(label);
    setRole(caption, "fieldLabel");
    layout->addWidget(caption);
    layout->addWidget(field);
    field->setObjectName(name);
    field->setAccessibleName(label);
    return box;
}

}  // namespace

DesignerNumberField::DesignerNumberField(double value, std::function<void(double)> onChange,
                                         QWidget* parent)
    : QLineEdit(formatted(value), parent), _value(value), _onChange(std::move(onChange)) {
    // textEdited fires for the user's typing but not for setText, so setValue and focusOutEvent
    // cannot send a change back. Text that does not parse is not sent, and the element keeps its
    // last good number while the user is halfway through typing.
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (const auto number = DesignerPanelRules::parseNumber(utf8(text))) {
            _onChange(*number);
        }
    });
}

void DesignerNumberField::setValue(double value) {
    // Compared with the last value received, not with the text on show, so a refresh that brings
    // nothing new leaves text and cursor alone.
    if (value == _value) {
        return;
    }
    _value = value;
    // While the user is typing, the value is only remembered. Replacing the text now would
    // reformat a half-typed number and move the cursor.
    if (!hasFocus()) {
        setText(formatted(value));
        setCursorPosition(static_cast<int>(text().size()));
    }
}

void DesignerNumberField::focusOutEvent(QFocusEvent* event) {
    // On leaving, the text is rewritten in the panel's number format. Text that does not parse
    // falls back to the last value received, so the field is not left showing something that was
    // never sent.
    const double number = DesignerPanelRules::parseNumber(utf8(text())).value_or(_value);
    const QString shown = formatted(number);
    if (shown != text()) {
        setText(shown);
        setCursorPosition(static_cast<int>(shown.size()));
    }
    QLineEdit::focusOutEvent(event);
}

DesignerTextField::DesignerTextField(const QString& value, int lines,
                                     std::function<void(const QString&)> onChange, QWidget* parent)
    : QPlainTextEdit(value, parent), _value(value) {
    const int lineHeight = fontMetrics().lineSpacing();
    // The height is fixed by the line count: at a line spacing of 16 pixels, 4 lines give 16 * 4 +
    // 12 = 76 pixels. Longer text scrolls inside the field.
    setFixedHeight(lineHeight * lines + 12);
    // Tab moves on to the next field instead of typing a tab character into the template.
    setTabChangesFocus(true);
    // QPlainTextEdit has no signal for user edits alone: textChanged also fires when setValue
    // replaces the text. _applying tells the two apart; without it each refresh would be sent back
    // as an edit. The constructor's text is set before this connection and sends nothing.
    connect(this, &QPlainTextEdit::textChanged, this, [this, onChange = std::move(onChange)] {
        if (!_applying) {
            onChange(toPlainText());
        }
    });
}

void DesignerTextField::setValue(const QString& value) {
    if (value == _value) {
        return;
    }
    _value = value;
    // As in the number field, a focused editor keeps what the user has typed and the new value is
    // only remembered.
    if (!hasFocus()) {
        _applying = true;
        setPlainText(value);
        moveCursor(QTextCursor::End);
        _applying = false;
    }
}

DesignerPropertiesPanel::DesignerPropertiesPanel(QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("designerPanel"));
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFixedWidth(360);
    // Builds the placeholder at once, so the panel has content before the first element is
    // selected.
    setElement(nullptr, "");
}

// The object holds just the edited key, so the receiver has to merge it into the element rather
// than replace the element with it. Without a change action the edit goes nowhere.
void DesignerPropertiesPanel::_send(Json changes) const {
    if (_actions.change) {
        _actions.change(changes);
    }
}

void DesignerPropertiesPanel::setElement(const Json* element, const std::string& helpText) {
    // The key names everything that decides which controls exist: id, type, number of columns and
    // help text. Moving an element changes only x and y, so the key stays the same and the
    // controls are refreshed in place. Going from 4 columns to 3 changes it and the panel is
    // rebuilt.
    std::string key;
    if (element != nullptr) {
        key = BillingJson::textOr(jsonField(*element, "id"), "") + "\n" +
              BillingJson::textOr(jsonField(*element, "type"), "") + "\n" +
              std::to_string(BillingPrintDesignTemplate::tableColumnsForElement(*element).size()) +
              "\n" + helpText;
    }
    // Copied before the key is compared, so that a plain refresh updates it too: the column
    // editors compute their changes from _current. The copy also means the caller's pointer is not
    // needed after this call.
    if (element != nullptr) {
        _current = *element;
    }
    // Rebuilding on every call would delete the field being typed in, since an edit can come back
    // here as a new element state. The key for no element is empty, so the _content test is what
    // lets the very first build through.
    if (_content != nullptr && key == _builtFor) {
        if (element != nullptr) {
            _refresh(*element);
        }
        return;
    }
    _builtFor = key;
    // The refreshers hold plain pointers to controls of the old content, so they must go before
    // that content is deleted below.
    _refreshers.clear();
    _content = new QWidget;
    _content->setObjectName(QStringLiteral("designerPanelContent"));
    if (element == nullptr) {
        auto* layout = new QVBoxLayout(_content);
        auto* empty = new QLabel(QString::fromUtf8(DesignerPanelRules::kEmptyText));
        empty->setObjectName(QStringLiteral("designerPanelEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        setRole(empty, "muted");
        layout->addWidget(empty);
    } else {
        // Fills _content before it is handed to the scroll area: QScrollArea does not show a
        // widget whose layout is added only after setWidget.
        _build(*element, helpText);
    }
    setWidget(_content);  // deletes the previous content
}

void DesignerPropertiesPanel::_refresh(const Json& element) {
    for (const auto& refresh : _refreshers) {
        refresh(element);
    }
}

void DesignerPropertiesPanel::_build(const Json& element, const std::string& helpText) {
    // The rules decide which sections this element gets; the code below only turns the answer into
    // widgets, from top to bottom.
    const DesignerPanelLayout layout = DesignerPanelRules::layoutFor(element, helpText);
    auto* column = new QVBoxLayout(_content);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(0);

    auto* heading = new QLabel(qtext(layout.heading));
    heading->setObjectName(QStringLiteral("designerPanelHeading"));
    QFont headingFont = heading->font();
    headingFont.setPixelSize(18);
    headingFont.setWeight(QFont::Black);
    heading->setFont(headingFont);
    column->addWidget(heading);
    column->addSpacing(14);

    // These helpers capture by reference and are used only during this call. The callbacks they
    // create live longer, so those capture by value; key may be kept as a pointer because the
    // callers pass string literals.
    const auto numberField = [&](const QString& label, const char* key, const QString& name) {
        auto* field =
            new DesignerNumberField(panelNumberOf(element, key), [this, key](double value) {
                Json changes = Json::object();
                changes[key] = value;
                _send(changes);
            });
        // Each field registers how to read its own value from a newer element. A control added
        // without a refresher would keep its old value until the next rebuild.
        _refreshers.push_back(
            [field, key](const Json& e) { field->setValue(panelNumberOf(e, key)); });
        return labelled(label, field, name);
    };
    const auto textField = [&](const QString& label, const char* key, const char* fallback,
                               int lines, const QString& name) {
        auto* field = new DesignerTextField(panelTextOf(element, key, fallback), lines,
                                            [this, key](const QString& text) {
                                                Json changes = Json::object();
                                                changes[key] = utf8(text);
                                                _send(changes);
                                            });
        _refreshers.push_back([field, key, fallback](const Json& e) {
            field->setValue(panelTextOf(e, key, fallback));
        });
        return labelled(label, field, name);
    };
    // Both widgets get stretch 1 and so share the width equally.
    const auto row = [&](QWidget* left, QWidget* right) {
        auto* pair = new QHBoxLayout;
        pair->setSpacing(8);
        pair->addWidget(left, 1);
        pair->addWidget(right, 1);
        column->addLayout(pair);
    };

    if (!layout.textLabel.empty()) {
        // The "Text / Field" label gets a box of 4 lines; other labels get 2.
        column->addWidget(textField(qtext(layout.textLabel), "text", "",
                                    layout.textLabel == "Text / Field" ? 4 : 2,
                                    QStringLiteral("designerFieldText")));
    }
    if (layout.imagePath) {
        column->addWidget(textField(QStringLiteral("Image path"), "imagePath", "", 2,
                                    QStringLiteral("designerFieldImagePath")));
    }
    column->addSpacing(12);
    row(numberField(QStringLiteral("X"), "x", QStringLiteral("designerFieldX")),
        numberField(QStringLiteral("Y"), "y", QStringLiteral("designerFieldY")));
    column->addSpacing(10);
    row(numberField(QStringLiteral("Width"), "w", QStringLiteral("designerFieldWidth")),
        numberField(QStringLiteral("Height"), "h", QStringLiteral("designerFieldHeight")));

    if (layout.table) {
        column->addSpacing(10);
        column->addWidget(numberField(QStringLiteral("Text size"), "fontSize",
                                      QStringLiteral("designerFieldTextSize")));
        column->addSpacing(10);
        column->addWidget(numberField(QStringLiteral("Row height"), "rowHeight",
                                      QStringLiteral("designerFieldRowHeight")));
        column->addSpacing(12);
        auto* columnsHeading = new QLabel(QStringLiteral("Columns"));
        QFont bold = columnsHeading->font();
        bold.setWeight(QFont::ExtraBold);
        columnsHeading->setFont(bold);
        column->addWidget(columnsHeading);
        column->addSpacing(8);
        // The number of columns is fixed for the life of these controls, as a different count
        // changes the key and rebuilds them. That is why the callbacks can address a column by its
        // index i.
        const Json columns = BillingPrintDesignTemplate::tableColumnsForElement(element);
        for (std::size_t i = 0; i < columns.size(); ++i) {
            auto* box = new QFrame;
            setRole(box, "card");
            auto* boxLayout = new QVBoxLayout(box);
            boxLayout->setContentsMargins(10, 10, 10, 10);
            boxLayout->setSpacing(8);
            auto* title = new QLabel(QStringLiteral("Column %1").arg(i + 1));
            title->setFont(bold);
            boxLayout->addWidget(title);
            auto* header = new QLineEdit(panelTextOf(columns[i], "label"));
            // A column edit sends the whole columns array with one entry changed, because the
            // columns are a single key of the element.
            connect(header, &QLineEdit::textEdited, this, [this, i](const QString& text) {
                // The columns are read afresh: earlier edits were normalised.
                _send({{"columns", DesignerPanelRules::columnsWithLabel(_current, i, utf8(text))}});
            });
            boxLayout->addWidget(labelled(QStringLiteral("Header text"), header,
                                          QStringLiteral("designerColumnHeader%1").arg(i)));
            // Widths are held as fractions and shown as percentages: 0.25 appears as 25. The
            // callback passes the typed percentage on, and columnsWithWidthPercent takes it in
            // that unit.
            auto* width = new DesignerNumberField(
                panelNumberOf(columns[i], "width") * 100, [this, i](double percent) {
                    _send({{"columns",
                            DesignerPanelRules::columnsWithWidthPercent(_current, i, percent)}});
                });
            boxLayout->addWidget(labelled(QStringLiteral("Width %"), width,
                                          QStringLiteral("designerColumnWidth%1").arg(i)));
            _refreshers.push_back([header, width, i](const Json& e) {
                const Json current = BillingPrintDesignTemplate::tableColumnsForElement(e);
                if (i < current.size()) {
                    // The header is a plain QLineEdit, so the focus test that DesignerNumberField
                    // makes for itself has to be made here.
                    if (!header->hasFocus()) {
                        header->setText(panelTextOf(current[i], "label"));
                    }
                    width->setValue(panelNumberOf(current[i], "width") * 100);
                }
            });
            column->addWidget(box);
            if (i + 1 < columns.size()) {
                column->addSpacing(10);
            }
        }
    } else if (!layout.sizeLabel.empty()) {
        column->addSpacing(10);
        // The label also chooses the key: "Row height" edits rowHeight, while a different label
        // edits fontSize.
        const bool area = layout.sizeLabel == "Row height";
        column->addWidget(numberField(qtext(layout.sizeLabel), area ? "rowHeight" : "fontSize",
                                      area ? QStringLiteral("designerFieldRowHeight")
                                           : QStringLiteral("designerFieldFontSize")));
    }
    if (layout.color) {
        column->addSpacing(10);
        // An element without a color shows #111820, but the fallback is not written to the element
        // until the user edits the field. The text is sent as typed, with no check here.
        auto* color = new QLineEdit(panelTextOf(element, "color", "#111820"));
        connect(color, &QLineEdit::textEdited, this, [this](const QString& text) {
            _send({{"color", utf8(text)}});
        });
        _refreshers.push_back([color](const Json& e) {
            if (!color->hasFocus()) {
                color->setText(panelTextOf(e, "color", "#111820"));
            }
        });
        column->addWidget(
            labelled(QStringLiteral("Color hex"), color, QStringLiteral("designerFieldColor")));
    }
    if (layout.repeatMode) {
        column->addSpacing(10);
        auto* repeat = new QComboBox;
        repeat->addItem(QStringLiteral("No repeat"), QStringLiteral("none"));
        repeat->addItem(QStringLiteral("Bill items rows"), QStringLiteral("billItems"));
        // Anything other than "billItems", a missing value included, shows as "No repeat".
        repeat->setCurrentIndex(panelTextOf(element, "repeatMode") == "billItems" ? 1 : 0);
        // activated fires only when the user picks an entry, so setCurrentIndex in the refresher
        // sends nothing.
        connect(repeat, &QComboBox::activated, this, [this, repeat](int index) {
            _send({{"repeatMode", utf8(repeat->itemData(index).toString())}});
        });
        _refreshers.push_back([repeat](const Json& e) {
            repeat->setCurrentIndex(panelTextOf(e, "repeatMode") == "billItems" ? 1 : 0);
        });
        column->addWidget(
            labelled(QStringLiteral("Repeat mode"), repeat, QStringLiteral("designerFieldRepeat")));
    }
    if (layout.boldAndAlign) {
        column->addSpacing(10);
        auto* bold = new QCheckBox(QStringLiteral("Bold"));
        bold->setObjectName(QStringLiteral("designerFieldBold"));
        bold->setChecked(BillingJson::trueOnlyWhenTrue(jsonField(element, "bold")));
        // clicked, unlike toggled, does not fire for setChecked, which keeps a refresh from being
        // sent as an edit.
        connect(bold, &QCheckBox::clicked, this, [this](bool on) { _send({{"bold", on}}); });
        _refreshers.push_back([bold](const Json& e) {
            bold->setChecked(BillingJson::trueOnlyWhenTrue(jsonField(e, "bold")));
        });
        column->addWidget(bold);
        column->addSpacing(8);
        auto* alignRow = new QHBoxLayout;
        alignRow->setSpacing(0);
        // A button group is exclusive by default, so checking one button unchecks the others.
        // Owned by _content, it is deleted along with the buttons.
        auto* group = new QButtonGroup(_content);
        const std::pair<const char*, const char*> aligns[] = {
            {"Left", "left"}, {"Center", "center"}, {"Right", "right"}};
        for (const auto& [label, value] : aligns) {
            auto* button = new QToolButton;
            button->setText(QString::fromUtf8(label));
            button->setObjectName(QStringLiteral("designerAlign_%1").arg(QString::fromUtf8(value)));
            button->setCheckable(true);
            setRole(button, "segment");
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            group->addButton(button);
            alignRow->addWidget(button);
            const std::string chosen = value;
            connect(button, &QToolButton::clicked, this, [this, chosen] {
                _send({{"align", chosen}});
            });
            _refreshers.push_back([button, chosen](const Json& e) {
                // Qt ignores unchecking the checked button of an exclusive group. On a change from
                // left to right, the false for "left" has no effect, and it is the true for
                // "right" that then releases "left".
                button->setChecked(utf8(panelTextOf(e, "align", "left")) == chosen);
            });
        }
        column->addLayout(alignRow);
    }

    column->addSpacing(18);
    auto* duplicate = new QPushButton(glyphIcon(QStringLiteral("⧉")), QStringLiteral("Duplicate"));
    duplicate->setObjectName(QStringLiteral("designerDuplicate"));
    auto* remove = new QPushButton(glyphIcon(QStringLiteral("🗑")), QStringLiteral("Delete"));
    remove->setObjectName(QStringLiteral("designerDelete"));
    // No id is passed along: the receiver has to know which element is selected.
    connect(duplicate, &QPushButton::clicked, this, [this] {
        if (_actions.duplicate) {
            _actions.duplicate();
        }
    });
    connect(remove, &QPushButton::clicked, this, [this] {
        if (_actions.remove) {
            _actions.remove();
        }
    });
    row(duplicate, remove);

    column->addSpacing(18);
    // The help text has no refresher; it is part of the key instead, so a new text rebuilds the
    // panel.
    auto* help = new QLabel(qtext(layout.helpText));
    help->setObjectName(QStringLiteral("designerHelp"));
    help->setWordWrap(true);
    setRole(help, "muted");
    column->addWidget(help);
    column->addStretch(1);

    // Escape in a field ends the edit there; it never reaches the screen,
    // whose Escape leaves.
    for (QWidget* field : _content->findChildren<QWidget*>()) {
        // Has to come after all fields are added, since findChildren sees only what exists by now.
        // The column fields inside their boxes are found as well, because the search is recursive.
        if (qobject_cast<QLineEdit*>(field) || qobject_cast<QPlainTextEdit*>(field)) {
            field->installEventFilter(this);
        }
    }
    // The alignment buttons get their checked state only here; the other controls already show the
    // element's values.
    _refresh(element);
}

bool DesignerPropertiesPanel::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        auto* field = qobject_cast<QWidget*>(watched);
        // Only a bare Escape counts, and only from a field of the current content. Escape with a
        // modifier goes on as usual.
        if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && field &&
            _content && _content->isAncestorOf(field)) {
            if (_actions.endEdit) {
                _actions.endEdit();
            }
            // Nowhere else to go: the panel keeps the keys.
            if (field->hasFocus()) {
                setFocus(Qt::OtherFocusReason);
            }
            // Marks the key as handled, so neither the field nor the widgets around it receive it.
            return true;
        }
    }
    return QScrollArea::eventFilter(watched, event);
}

}  // namespace lumbrisk
