#pragma once

#include "tokens/views/token_view_kit.h"

namespace lumbrisk {

struct AppContext;

// Token mode's services and the start-up road's PIN prompt, guide, links,
// change-PIN dialog, logout and session check, taken from `app`.
TokenModeEnvironment tokenModeEnvironment(AppContext& app);

}  // namespace lumbrisk
