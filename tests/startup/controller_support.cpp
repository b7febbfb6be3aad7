#include "controller_support.h"

namespace lumbrisk::testing {

TempAccount::TempAccount()
    : settings(folder() / "settings.json"),
      secrets(folder() / "secrets.json"),
      cloud(settings, secrets),
      security(settings, cloud) {}

}  // namespace lumbrisk::testing
