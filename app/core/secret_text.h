#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace lumbrisk {

// Overwrites `size` bytes at `data` with zeros in a way the compiler keeps.
void wipeBytes(void* data, std::size_t size) noexcept;

// Overwrites every byte `text` holds (its whole buffer, also past its end)
// and empties it.
void wipeSecret(std::string& text) noexcept;

// A PIN or password on its way to its check. It owns its bytes, never copies
// them, and overwrites them when it goes; moving it takes the bytes and
// leaves none behind in the moved-from one (a short string's bytes sit
// inside the object itself, so a plain string move would leave them there).
class SecretText {
public:
    SecretText() = default;
    // For literals (tests, fixed values).
    SecretText(const char* text) : SecretText(std::string_view(text)) {}  // NOLINT
    explicit SecretText(std::string_view text);
    // Takes the string's buffer and wipes what the move leaves in it.
    SecretText(std::string&& text) noexcept;  // NOLINT
    SecretText(SecretText&& other) noexcept;
    SecretText& operator=(SecretText&& other) noexcept;
    SecretText(const SecretText&) = delete;
    SecretText& operator=(const SecretText&) = delete;
    ~SecretText();

    std::string_view view() const noexcept { return _text; }
    const char* data() const noexcept { return _text.data(); }
    std::size_t size() const noexcept { return _text.size(); }
    bool empty() const noexcept { return _text.empty(); }
    // Trimmed of Unicode white space, as a secret of its own.
    SecretText trimmed() const;
    // An exact second holder, for a check that needs its own.
    SecretText copy() const { return SecretText(view()); }
    void wipe() noexcept { wipeSecret(_text); }

    bool operator==(std::string_view other) const noexcept { return view() == other; }

private:
    std::string _text;
};

}  // namespace lumbrisk
