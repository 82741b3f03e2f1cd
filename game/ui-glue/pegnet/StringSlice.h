#pragma once
// StringSlice: a piece of a UTF-16 text (start and length in code units), the form in
// which captured text travels. It points at the text; the text must outlive the slice
// (a parse result keeps its input alive for the slices its replays hand out).
#include <cstdint>
#include <string>

namespace Game::PegNet
{
struct StringSlice
{
    StringSlice() = default;
    // Start and length at least 0 and within the text, else PegInternalException; a null
    // text is a GameException (null reference).
    StringSlice(const std::u16string* text, int32_t start, int32_t length);

    const std::u16string* String() const { return text; }
    int32_t Start() const { return start; }
    int32_t End() const { return start + length; }
    int32_t Length() const { return length; }
    bool IsValid() const { return text != nullptr; }
    // The substring; a slice without text fails (GameException).
    std::u16string ToString() const;
    // False (and `out` untouched) for a slice without text.
    bool AsString(std::u16string& out) const;
    // The code unit at start + i, bounds tested against the whole text only.
    char16_t operator[](int32_t i) const;
    bool Equals(const StringSlice& other) const;

    const std::u16string* text = nullptr;
    int32_t start = 0;
    int32_t length = 0;
};
} // namespace Game::PegNet
