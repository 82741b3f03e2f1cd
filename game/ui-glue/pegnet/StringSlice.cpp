/*
 * Checks a slice's range once, when it is built, and then reads the text through the stored start
 * and length. Reading copies code units out, so the resulting strings do not depend on the text's
 * lifetime.
 */
#include "game/ui-glue/pegnet/StringSlice.h"

#include "game/ui-glue/pegnet/PegErrors.h"

namespace Game::PegNet
{
StringSlice::StringSlice(const std::u16string* sliceText, int32_t sliceStart, int32_t sliceLength)
{
    if (sliceText == nullptr)
        throw GameException("Null reference: a slice needs a text");
    // The sum is taken in 64 bits: a start and length of 2000000000 each would overflow int32_t
    // and could slip past the test.
    if (sliceStart < 0 || sliceLength < 0 || int64_t(sliceStart) + sliceLength > int64_t(sliceText->size()))
        throw PegInternalException("String slice out of range: start " + std::to_string(sliceStart) + ", length " +
                                   std::to_string(sliceLength) + " in a text of " +
                                   std::to_string(sliceText->size()));
    text = sliceText;
    start = sliceStart;
    length = sliceLength;
}

std::u16string StringSlice::ToString() const
{
    if (text == nullptr)
        throw GameException("Null reference: the slice has no text");
    return text->substr(size_t(start), size_t(length));
}

bool StringSlice::AsString(std::u16string& out) const
{
    if (text == nullptr)
        return false;
    out = text->substr(size_t(start), size_t(length));
    return true;
}

char16_t StringSlice::operator[](int32_t i) const
{
    if (text == nullptr)
        throw GameException("Null reference: the slice has no text");
    // A negative index can be valid: with start 3, index -1 reads code unit 2 of the text.
    int64_t at = int64_t(start) + i;
    if (at < 0 || at >= int64_t(text->size()))
        throw GameException("Index out of range: " + std::to_string(i));
    return (*text)[size_t(at)];
}

bool StringSlice::Equals(const StringSlice& other) const
{
    if (length != other.length)
        return false;
    // Default slices have length 0, so their null texts are not read and they compare equal.
    for (int32_t i = 0; i < length; ++i)
        if ((*text)[size_t(start + i)] != (*other.text)[size_t(other.start + i)])
            return false;
    return true;
}
} // namespace Game::PegNet
