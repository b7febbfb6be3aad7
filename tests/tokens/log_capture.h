/*
 * Gathers log lines into one string that a test can search, each line ended by a line feed.
 */
#pragma once

#include <string>
#include <string_view>

#include "core/log.h"

namespace lumbrisk {

// Collects the diagnostic lines written while it lives.
class LogCapture {
public:
    LogCapture()
        : _sink([this](std::string_view line) {
              _text.append(line);
              _text.push_back('\n');
          }) {}

    const std::string& text() const { return _text; }
    bool contains(std::string_view part) const { return _text.find(part) != std::string::npos; }

private:
    // Declared before the sink, so it is still there while the sink's lambda can append to it.
    std::string _text;
    ScopedLogSink _sink;
};

}  // namespace lumbrisk
