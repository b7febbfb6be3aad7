#pragma once

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/json.h"

class QVBoxLayout;

namespace lumbrisk {

// A number field: sends every typed text that parses, leaves the element
// alone while it does not, writes the number back in its short form when it
// loses focus, and takes a new value only while not focused.
class DesignerNumberField : public QLineEdit {
    Q_OBJECT
public:
    DesignerNumberField(double value, std::function<void(double)> onChange,
                        QWidget* parent = nullptr);
    void setValue(double value);

protected:
    void focusOutEvent(QFocusEvent* event) override;

private:
    double _value;
    std::function<void(double)> _onChange;
};

// A text field that sends the text as typed on every change and takes a new
// value only while not focused. `lines` sets its height.
class DesignerTextField : public QPlainTextEdit {
    Q_OBJECT
public:
    DesignerTextField(const QString& value, int lines, std::function<void(const QString&)> onChange,
                      QWidget* parent = nullptr);
    void setValue(const QString& value);

private:
    QString _value;
    bool _applying = false;
};

// The designer's right-hand column: the selected element's fields by kind,
// Duplicate and Delete, and the document's help text. Each edit is handed on
// as a change map (field name to value); the designer normalises it. The
// fields stay in place while the same element stays selected, so typing is
// never interrupted by the rebuild that follows each edit.
class DesignerPropertiesPanel : public QScrollArea {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const Json& changes)> change;
        std::function<void()> duplicate;
        std::function<void()> remove;
        // Escape in a field: the edit ends and the typed value stays.
        std::function<void()> endEdit;
    };

    explicit DesignerPropertiesPanel(QWidget* parent = nullptr);

    void setActions(Actions actions) { _actions = std::move(actions); }
    // Shows `element` (none: the empty state).
    void setElement(const Json* element, const std::string& helpText);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void _build(const Json& element, const std::string& helpText);
    void _refresh(const Json& element);
    void _send(Json changes) const;

    Actions _actions;
    // The element kind the fields were built for: id, type, column count.
    std::string _builtFor;
    Json _current;  // the element shown, as last given
    QWidget* _content = nullptr;
    std::vector<std::function<void(const Json&)>> _refreshers;
};

}  // namespace lumbrisk
