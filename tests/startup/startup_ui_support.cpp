/*
 * Creates the services over the temporary directory's path and defines the out-of-line destructor.
 */
#include "startup_ui_support.h"

namespace lumbrisk::testing {

TempStores::TempStores()
    : _services(std::make_unique<AppServices>(std::filesystem::path(_dir.path().toStdString()))) {}

TempStores::~TempStores() = default;

}  // namespace lumbrisk::testing
