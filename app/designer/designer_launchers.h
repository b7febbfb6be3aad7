#pragma once

#include <functional>
#include <optional>
#include <string>

#include <qcoro/qcorotask.h>

#include "designer/designer_launch_plan.h"
#include "printing/billing_printer_settings.h"
#include "printing/printer_settings_keys.h"

class QWidget;

namespace lumbrisk {

class SettingsStore;

// Stores a whole settings value; true once it is stored. The printer
// settings sheet passes the dashboard's save (permission rule, snack bar).
using SavePrinterSettings = std::function<QCoro::Task<bool>(BillingPrinterSettings)>;

// The "Open Designer" launcher of one document kind. Opens the designer
// over `parent` on `settings`' template of `kind` for `paperSize`; when a
// design is saved, stores it with its print mark as that paper's entry of
// the kind (the other paper's entry unchanged) and hands the whole value to
// `save` at once. The stock report first asks how to lay out its prints
// ("Use app default", "Use saved custom design", "Edit custom design",
// "Start from app default layout").
//
// Gives the settings with the new design, whether or not `save` stored them
// (the sheet shows them either way, and a later save tries again); nothing
// when the user left without saving, dismissed the chooser, or `parent` was
// destroyed meanwhile.
QCoro::Task<std::optional<BillingPrinterSettings>> launchReceiptDesigner(
    QWidget* parent, DesignTemplateKind kind, std::string paperSize,
    BillingPrinterSettings settings, SavePrinterSettings save);

// A `save` that writes straight to the settings store.
SavePrinterSettings saveToSettingsStore(SettingsStore& store);

// The stock report's chooser on its own: the answer, or nothing when
// dismissed.
QCoro::Task<std::optional<StockLayoutChoice>> askStockLayoutChoice(QWidget* parent,
                                                                   std::string paperSize,
                                                                   bool customSelected);

}  // namespace lumbrisk
