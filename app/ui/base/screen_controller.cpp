/*
 * Stores the state before emitting `changed`, so that listeners read the new values.
 */
#include "ui/base/screen_controller.h"

namespace lumbrisk {

void ScreenController::setBusy(bool busy) {
    _busy = busy;
    emit changed();
}

void ScreenController::setError(const QString& text) {
    _error = text;
    emit changed();
}

ScreenController::FlagScope::FlagScope(ScreenController* owner, bool& flag, bool notify)
    : _owner(owner), _flag(&flag), _notify(notify) {
    *_flag = true;
    if (_notify) {
        emit owner->changed();
    }
}

ScreenController::FlagScope::~FlagScope() {
    // The flag may be a member of the owner, as `_busy` is, so it is written only while the owner
    // exists.
    if (_owner) {
        *_flag = false;
        if (_notify) {
            emit _owner->changed();
        }
    }
}

}  // namespace lumbrisk
