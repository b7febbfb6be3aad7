#pragma once

#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include <QCoro/QCoroTask>

#include "printing/core/printer_settings_keys.h"

namespace lumbrisk {

// Opens the receipt template designer of a document kind over `parent` for
// a paper size ("58mm" or "80mm") on `templateJson`, the design to edit.
// Completes with the design the user saved (template JSON text), or nothing
// when the designer was left without saving. The sheet marks a saved design
// for printing and stores it; the designer stores nothing itself.
using ReceiptDesignerLauncher = std::function<QCoro::Task<std::optional<std::string>>(
    QWidget* parent, DesignTemplateKind kind, std::string paperSize, std::string templateJson)>;

}  // namespace lumbrisk
