/*
 * Zeroes a secret's bytes before its buffer is released or replaced, and in the source of a move.
 * The moves and the destructor get there through wipeSecret(), which covers the string's capacity.
 */
#include "core/secret_text.h"

#include <sodium.h>

#include <utility>

#include "core/text.h"

namespace lumbrisk {

void wipeBytes(void* data, std::size_t size) noexcept {
    if (data != nullptr && size > 0) {
        sodium_memzero(data, size);
    }
}

void wipeSecret(std::string& text) noexcept {
    wipeBytes(text.data(), text.capacity());
    text.clear();
}

SecretText::SecretText(std::string_view text) {
    // One allocation of the final size: no shorter copy is left behind by
    // growing.
    _text.reserve(text.size());
    _text.assign(text.data(), text.size());
}

SecretText::SecretText(std::string&& text) noexcept : _text(std::move(text)) {
    wipeSecret(text);
}

SecretText::SecretText(SecretText&& other) noexcept : _text(std::move(other._text)) {
    other.wipe();
}

SecretText& SecretText::operator=(SecretText&& other) noexcept {
    if (this != &other) {
        // The old secret goes first, as the move may free its buffer unzeroed.
        wipe();
        _text = std::move(other._text);
        other.wipe();
    }
    return *this;
}

SecretText::~SecretText() {
    wipe();
}

SecretText SecretText::trimmed() const {
    // The temporary from trim() binds to the std::string&& constructor, which wipes its leftovers.
    return SecretText(trim(view()));
}

}  // namespace lumbrisk
