#pragma once

#include <optional>

namespace lumbrisk {

// The glide of one scroll position under mouse-wheel steps: every frame
// covers 34 % of what remains, and a step during a glide adds to the pending
// target, not to the current offset. The owner jumps the position to what
// advance() returns and runs advance() once after the next frame whenever
// takeStepRequest() says so; at most one step is ever pending.
class SmoothScrollGlide {
public:
    static constexpr double kEase = 0.34;
    static constexpr double kSnap = 0.5;

    // One wheel step of `delta` on a position at `offset` within min..max.
    // Returns true when the owner must register a step after the next frame.
    bool pointerScroll(double delta, double offset, double minimum, double maximum);
    // One easing step; the new offset to jump to, or none when nothing moves.
    // A further step is requested when the glide goes on.
    std::optional<double> advance(double offset, double minimum, double maximum);
    // True once per registration: the step-scheduled flag was off and goes on.
    bool takeStepRequest();

    // Stops a glide where it is (a jump elsewhere, a new line at the top).
    void clearTarget() { _target.reset(); }
    // A disposed glide never moves or schedules again.
    void dispose();

    std::optional<double> pendingTarget() const { return _target; }
    bool stepScheduled() const { return _stepScheduled; }
    bool disposed() const { return _disposed; }

private:
    std::optional<double> _target;
    bool _stepScheduled = false;
    bool _wantStep = false;
    bool _disposed = false;
};

}  // namespace lumbrisk
