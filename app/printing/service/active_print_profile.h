#pragma once

#include <string>
#include <string_view>

#include "printing/core/billing_print_profile.h"
#include "printing/core/printer_settings_keys.h"

namespace lumbrisk {

class SettingsStore;

// The profile one print job uses: every stored printer setting read afresh,
// with `given` (the caller's profile, or the built-in default profile when
// null) filling only what is not stored. The mode and the design templates
// come from the store alone. When the store cannot be opened or a stored value
// has the wrong type, one diagnostic line goes to standard output and the job
// prints with the given profile unchanged.
BillingPrintProfile resolveActivePrintProfile(const BillingPrintProfile* given,
                                              const SettingsStore& store);

// The stored design template of one kind for a paper size: on 80 mm paper the
// 80 mm template, else the 58 mm one scaled up, else the built-in one; on
// 58 mm paper the 58 mm template or the built-in one. Throws
// std::runtime_error when a stored value is not text.
std::string loadPaperSizedTemplateFromPrefs(const DesignTemplateKeys& kind,
                                            std::string_view paperSize, const SettingsStore& store);

}  // namespace lumbrisk
