#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "designer/core/print_template_designer_state.h"

class QLabel;
class QPushButton;
class QScrollArea;

namespace lumbrisk {

class DesignerPropertiesPanel;
class ReceiptCanvas;

// The full-screen receipt designer: app bar (title, back, Reset, "Save
// Template"), the element toolbar, the page canvas and the properties panel,
// all drawn from one `PrintTemplateDesignerState`. It emits `closed` when
// the user saves or leaves; `result()` then holds the saved template JSON,
// or nothing when the user left without saving.
class PrintTemplateDesignerScreen : public QWidget {
    Q_OBJECT
public:
    explicit PrintTemplateDesignerScreen(PrintTemplateDesignerOptions options,
                                         QWidget* parent = nullptr);

    const PrintTemplateDesignerState& state() const { return _state; }
    const std::optional<std::string>& result() const { return _result; }
    // The design differs from the one the screen opened with.
    bool hasChanges() const { return _state.templateMap() != _opened; }
    ReceiptCanvas* canvas() const { return _canvas; }

    // Runs one editing operation and redraws the canvas and the panel.
    void apply(const std::function<void(PrintTemplateDesignerState&)>& operation);

signals:
    void closed();

private:
    void _rebuild();
    void _save();
    void _leave();
    QCoro::Task<void> _addImageElement();

    PrintTemplateDesignerState _state;
    Json _opened;
    std::optional<std::string> _result;
    bool _closed = false;
    ReceiptCanvas* _canvas = nullptr;
    DesignerPropertiesPanel* _panel = nullptr;
};

// Shows the designer for `options` and completes when it is closed: with the
// saved template JSON, or nothing when it was left without saving. It is
// pushed as a page on the `Navigator` of `parent`'s screen; from a sheet in a
// dialog, on the navigator of the window the dialog is over, the dialog
// waiting hidden until the designer closes (then it shows again with its
// focus). With no navigator it opens as a maximised window over `parent`'s
// window. It never blocks another window.
QCoro::Task<std::optional<std::string>> runPrintTemplateDesigner(
    QWidget* parent, PrintTemplateDesignerOptions options);

}  // namespace lumbrisk
