#pragma once

#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "printing/core/printer_settings_keys.h"

class QWidget;

namespace lumbrisk {

// The printer settings sheet's "Open Designer": the designer of `kind` over
// `parent` for `paperSize` on `templateJson`, or on the built-in design of
// the kind and paper when `templateJson` is blank. Completes with the saved
// design (template JSON text), or nothing when the designer was left without
// saving or `parent` was destroyed meanwhile. Stores nothing: the sheet
// marks the design for printing and saves it. Fits `ReceiptDesignerLauncher`.
QCoro::Task<std::optional<std::string>> openReceiptDesigner(QWidget* parent,
                                                            DesignTemplateKind kind,
                                                            std::string paperSize,
                                                            std::string templateJson);

}  // namespace lumbrisk
