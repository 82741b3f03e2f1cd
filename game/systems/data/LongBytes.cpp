/*
 * Works on 64-bit values that scripts hold as byte arrays. Each operation loads its arrays into an
 * unsigned number, computes, and stores the result in a new array, so the arguments stay
 * unchanged. LongBytes and ULongBytes share the same bytes and differ only where the sign matters:
 * parsing, doubles and text. Text that does not fit gives 0, while a double out of range goes to
 * the nearest limit.
 */
#include "game/systems/data/LongBytes.h"

#include <cctype>
#include <cmath>
#include <cstring>
#include <limits>

#include "platform/tressel/Exception.h"
#include "platform/tressel/Registration.h"

namespace Game
{
namespace
{
tressel::ClassDef<LongBytes> s_LongBytesClass("Game.dll", "", "LongBytes", [](tressel::ClassBuilder<LongBytes>&) {});
tressel::ClassDef<ULongBytes> s_ULongBytesClass("Game.dll", "", "ULongBytes", [](tressel::ClassBuilder<ULongBytes>&) {});

// The digits between optional white space, with an optional sign; false for anything else.
bool SplitNumber(const std::string& text, bool& negative, std::string& digits)
{
    size_t first = 0;
    size_t last = text.size();
    // isspace is undefined for negative values other than EOF, hence the cast to unsigned char.
    while (first < last && std::isspace(static_cast<unsigned char>(text[first])))
        ++first;
    while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1])))
        --last;
    negative = false;
    // The sign must stand directly before the digits: "- 5" leaves a space among them and fails.
    if (first < last && (text[first] == '-' || text[first] == '+'))
    {
        negative = text[first] == '-';
        ++first;
    }
    digits = text.substr(first, last - first);
    if (digits.empty())
        return false;
    for (char c : digits)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// The magnitude, false when it exceeds limit.
bool Magnitude(const std::string& digits, uint64_t limit, uint64_t& out)
{
    out = 0;
    for (char c : digits)
    {
        const uint64_t d = static_cast<uint64_t>(c - '0');
        // Tested before multiplying, so out cannot overflow. With the limit 9223372036854775807,
        // the digits 922337203685477580 may be followed by 7 but not by 8.
        if (out > (limit - d) / 10)
            return false;
        out = out * 10 + d;
    }
    return true;
}

uint64_t Parts(int32_t high, int32_t low)
{
    // The low half goes through uint32_t, or a negative one would fill the high half with ones.
    // Parts(1, -1) gives 8589934591.
    return (static_cast<uint64_t>(static_cast<uint32_t>(high)) << 32) | static_cast<uint32_t>(low);
}
} // namespace

namespace LongBytesDetail
{
LuaByteArray* Store(uint64_t value)
{
    uint8_t bytes[8];
    // The lowest byte comes first whatever the machine's own byte order: 258 is stored as 2, 1 and
    // six zeros.
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<uint8_t>(value >> (8 * i));
    return NewLuaByteArray(bytes, 8);
}

uint64_t Load(LuaByteArray* bytes)
{
    if (bytes == nullptr)
        tressel::RaiseNullReference("a 64-bit value needs an 8-byte array, not null");
    // A longer array is accepted, and the bytes after the eighth are ignored.
    if (bytes->length < 8)
        tressel::RaiseArgumentException("a 64-bit value needs 8 bytes, the array has %u", bytes->length);
    uint64_t value = 0;
    for (int i = 0; i < 8; ++i)
        value |= static_cast<uint64_t>(bytes->Items()[i]) << (8 * i);
    return value;
}
} // namespace LongBytesDetail

using LongBytesDetail::Load;
using LongBytesDetail::Store;

LuaByteArray* LongBytes::FromParts(int32_t high, int32_t low) { return Store(Parts(high, low)); }

LuaByteArray* LongBytes::Parse(const std::string& text)
{
    bool negative = false;
    std::string digits;
    uint64_t magnitude = 0;
    // The negative range reaches one further than the positive, so the limit on the magnitude
    // depends on the sign.
    if (!SplitNumber(text, negative, digits) ||
        !Magnitude(digits, negative ? uint64_t(1) << 63 : (uint64_t(1) << 63) - 1, magnitude))
        return Store(0);
    // Negated as unsigned, which also works for 2^63, a magnitude that int64_t cannot hold as a
    // positive number.
    return Store(negative ? uint64_t(0) - magnitude : magnitude);
}

LuaByteArray* LongBytes::And(LuaByteArray* a, LuaByteArray* b) { return Store(Load(a) & Load(b)); }
LuaByteArray* LongBytes::Or(LuaByteArray* a, LuaByteArray* b) { return Store(Load(a) | Load(b)); }
LuaByteArray* LongBytes::Xor(LuaByteArray* a, LuaByteArray* b) { return Store(Load(a) ^ Load(b)); }

LuaByteArray* LongBytes::FromDouble(double value)
{
    // The bounds are exactly 2^63 and -2^63 as doubles. Converting a value outside the range would
    // be undefined, so those cases are settled before the cast.
    int64_t v = 0;
    if (std::isnan(value))
        v = 0;
    else if (value >= 9223372036854775808.0)
        v = std::numeric_limits<int64_t>::max();
    else if (value <= -9223372036854775808.0)
        v = std::numeric_limits<int64_t>::min();
    else
        v = static_cast<int64_t>(value);
    return Store(static_cast<uint64_t>(v));
}

// A double holds whole numbers exactly only up to 2^53, so larger values may be rounded; ToText
// keeps every digit.
double LongBytes::ToDouble(LuaByteArray* value) { return static_cast<double>(static_cast<int64_t>(Load(value))); }
std::string LongBytes::ToText(LuaByteArray* value) { return std::to_string(static_cast<int64_t>(Load(value))); }
LuaByteArray* LongBytes::FromLong(int64_t value) { return Store(static_cast<uint64_t>(value)); }
int64_t LongBytes::ToLong(LuaByteArray* value) { return static_cast<int64_t>(Load(value)); }

LuaByteArray* ULongBytes::FromParts(int32_t high, int32_t low) { return Store(Parts(high, low)); }

LuaByteArray* ULongBytes::Parse(const std::string& text)
{
    bool negative = false;
    std::string digits;
    uint64_t magnitude = 0;
    if (!SplitNumber(text, negative, digits) || negative ||
        !Magnitude(digits, std::numeric_limits<uint64_t>::max(), magnitude))
        return Store(0);
    return Store(magnitude);
}

LuaByteArray* ULongBytes::And(LuaByteArray* a, LuaByteArray* b) { return Store(Load(a) & Load(b)); }
LuaByteArray* ULongBytes::Or(LuaByteArray* a, LuaByteArray* b) { return Store(Load(a) | Load(b)); }
LuaByteArray* ULongBytes::Xor(LuaByteArray* a, LuaByteArray* b) { return Store(Load(a) ^ Load(b)); }

LuaByteArray* ULongBytes::FromDouble(double value)
{
    // Anything from 0 down gives 0, and 2^64 is the first double too large for the cast.
    uint64_t v = 0;
    if (std::isnan(value) || value <= 0.0)
        v = 0;
    else if (value >= 18446744073709551616.0)
        v = std::numeric_limits<uint64_t>::max();
    else
        v = static_cast<uint64_t>(value);
    return Store(v);
}

double ULongBytes::ToDouble(LuaByteArray* value) { return static_cast<double>(Load(value)); }
// Eight bytes of 255 read as 18446744073709551615 here and as -1 through LongBytes.
std::string ULongBytes::ToText(LuaByteArray* value) { return std::to_string(Load(value)); }
LuaByteArray* ULongBytes::FromLong(uint64_t value) { return Store(value); }
uint64_t ULongBytes::ToLong(LuaByteArray* value) { return Load(value); }
} // namespace Game
