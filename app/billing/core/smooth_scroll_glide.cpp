/*
 * Eases a scroll offset towards a target in frame steps. pointerScroll sets the target and asks
 * for a step; advance moves the offset and asks again until the rest is below kSnap. From offset
 * 100, a delta of 60 sets the target 160, and the first two steps give 120.4 and about 133.9.
 */
#include "billing/core/smooth_scroll_glide.h"

#include <algorithm>
#include <cmath>

namespace lumbrisk {

bool SmoothScrollGlide::pointerScroll(double delta, double offset, double minimum, double maximum) {
    if (delta == 0 || !(maximum > minimum) || _disposed) {
        return false;
    }
    const double base = _target.value_or(offset);
    const double target = std::clamp(base + delta, minimum, maximum);
    if (std::fabs(target - offset) >= kSnap) {
        _target = target;
        _wantStep = true;
        return takeStepRequest();
    }
    // A step that cancels the motion stops the glide where it is.
    _target.reset();
    return false;
}

bool SmoothScrollGlide::takeStepRequest() {
    if (_stepScheduled || _disposed || !_wantStep) {
        return false;
    }
    _wantStep = false;
    _stepScheduled = true;
    return true;
}

std::optional<double> SmoothScrollGlide::advance(double offset, double minimum, double maximum) {
    // Cleared before the early return as well; left on, it would make takeStepRequest refuse every
    // later step.
    _stepScheduled = false;
    if (_disposed || !_target) {
        return std::nullopt;
    }
    // The content may have changed size since the step was asked for.
    const double target = maximum >= minimum ? std::clamp(*_target, minimum, maximum) : *_target;
    const double d = target - offset;
    if (std::fabs(d) >= kSnap) {
        _target = target;
        _wantStep = true;
        return offset + kEase * d;
    }
    // Returning the exact target ends a glide that easing alone would only keep approaching.
    _target.reset();
    return target;
}

void SmoothScrollGlide::dispose() {
    _disposed = true;
    _target.reset();
}

}  // namespace lumbrisk
