/*
 * Turns an exception that no one handled into a log line, then halts where asserts are compiled
 * in.
 */
#include "async/detach.h"

#include <cassert>
#include <stdexcept>

#include "core/log.h"

namespace lumbrisk::async_detail {

std::string errorText(std::exception_ptr error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

void reportUnhandled(std::exception_ptr error) noexcept {
    try {
        logLine("Unhandled error in a detached task: " + errorText(error));
    } catch (...) {
    }
    // The negated literal is false, so this fires on every call unless NDEBUG removes it.
    assert(!"an error reached the top of a detached task");
}

}  // namespace lumbrisk::async_detail
