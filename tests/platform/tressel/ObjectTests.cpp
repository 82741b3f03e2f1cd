/*
 * Exercises the managed object model from native code: object and array layout, boxing, UTF-8 and
 * UTF-16 text, encodings, composite formatting, the string builder and per-class object counts.
 * Many tests walk a table of inputs and expected results. Failures surface as ManagedException,
 * which RaisedClass turns into a class name that can be compared as text, while Arguments and
 * Boxed build the object arrays that formatting takes.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "platform/tressel/Text.h"
#include "tests/platform/tressel/TestClasses.h"

using namespace tressel;
using namespace tests;

namespace
{
class ObjectTests : public TresselTest
{
};

template <class F>
std::string RaisedClass(F action)
{
    try
    {
        action();
    }
    catch (const ManagedException& e)
    {
        return ExceptionClassName(e.GetObject());
    }
    return "<none>";
}

// Null items are allowed and stay null in the array; the formatting table uses one to show that a
// null argument prints as nothing.
ArrayOf<Object*>* Arguments(std::initializer_list<Object*> items)
{
    ArrayOf<Object*>* array = NewArrayOf<Object*>(ClassOf<Object>(), static_cast<int32_t>(items.size()));
    int32_t i = 0;
    for (Object* item : items)
        array->Items()[i++] = item;
    return array;
}

// T selects the class as well as the width, so Boxed<int16_t>(-1) and Boxed<int32_t>(-1) hold
// different types. Taking value as a parameter gives literals an address for Box to read from.
template <class T>
Object* Boxed(T value)
{
    return Box(ClassOf<T>(), &value);
}
} // namespace

TEST_F(ObjectTests, HeaderAndLayouts)
{
    Animal* animal = static_cast<Animal*>(NewObject(ClassOf<Animal>()));
    EXPECT_EQ(animal->klass, ClassOf<Animal>());
    EXPECT_EQ(animal->monitor, nullptr);
    EXPECT_EQ(ObjectClass(animal), ClassOf<Animal>());
    EXPECT_EQ(ObjectClass(nullptr), nullptr);
    EXPECT_EQ(NewObject(nullptr), nullptr);

    String* text = NewString("ab");
    EXPECT_EQ(reinterpret_cast<char*>(text->Chars()) - reinterpret_cast<char*>(text), kStringCharsOffset);
    Array* array = NewArray(ClassOf<int32_t>(), 3);
    // An offset of 24 leaves room for three 8-byte pointers ahead of the length.
    EXPECT_EQ(reinterpret_cast<char*>(&array->length) - reinterpret_cast<char*>(array), 24);
    EXPECT_EQ(reinterpret_cast<char*>(array->Data()) - reinterpret_cast<char*>(array), kArrayDataOffset);
    EXPECT_EQ(array->bounds, nullptr);

    int32_t value = -5;
    Object* boxed = Box(ClassOf<int32_t>(), &value);
    EXPECT_EQ(*static_cast<int32_t*>(Unbox(boxed)), -5);
    EXPECT_EQ(Box(ClassOf<Animal>(), &animal), animal); // references are not boxed
}

TEST_F(ObjectTests, StringsRoundTripBetweenUtf8AndUtf16)
{
    struct Case
    {
        const char* utf8;
        int32_t units;
    };
    // Units are UTF-16 code units, not characters or bytes. The last case needs 3: one for U+FFFF
    // and two for U+10FFFF.
    const Case cases[] = {
        {"", 0},
        {"plain ascii", 11},
        {"caf\xC3\xA9", 4},                          // two-byte sequence
        {"\xE4\xBD\xA0\xE5\xA5\xBD", 2},             // three-byte sequences
        {"\xF0\x9F\x98\x80!", 3},                    // outside the BMP: a surrogate pair
        {"\xEF\xBF\xBF\xF4\x8F\xBF\xBF", 3},         // U+FFFF and U+10FFFF
    };
    for (const Case& c : cases)
    {
        String* s = NewString(c.utf8);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->length, c.units) << c.utf8;
        // The terminator sits just past the counted length, so length excludes it.
        EXPECT_EQ(s->Chars()[s->length], u'\0');
        EXPECT_EQ(StringToUtf8(s), c.utf8);
    }
    String* pair = NewString("\xF0\x9F\x98\x80");
    // U+1F600 minus 0x10000 is 0xF600. Its upper ten bits, 0x3D, are added to 0xD800 and its lower
    // ten, 0x200, to 0xDC00.
    EXPECT_EQ(pair->Chars()[0], 0xD83D);
    EXPECT_EQ(pair->Chars()[1], 0xDE00);
    EXPECT_EQ(StringToUtf8(nullptr), "");
    EXPECT_EQ(StringLengthOrZero(nullptr), 0);
    EXPECT_EQ(NewString(nullptr), nullptr);

    // Bytes with embedded NULs keep their length.
    String* withNul = NewStringWithLength("a\0b", 3);
    EXPECT_EQ(withNul->length, 3);
    // The explicit length 3 is needed on the expected side too, since a string built from the bare
    // literal would stop at the NUL.
    EXPECT_EQ(StringToUtf8(withNul), std::string("a\0b", 3));
}

TEST_F(ObjectTests, StringHashRunsOverTheUtf16Units)
{
    struct Case
    {
        const char* utf8;
        int32_t hash;
    };
    // The hash starts at 0 and becomes hash * 31 + unit for each unit, so "ab" gives 97 * 31 + 98
    // = 3105.
    const Case cases[] = {
        {"", 0},
        {"a", 97},
        {"ab", 97 * 31 + 98},
        {"caf\xC3\xA9", ((99 * 31 + 97) * 31 + 102) * 31 + 0xE9},   // one unit for the accented letter
        {"\xF0\x9F\x98\x80", 0xD83D * 31 + 0xDE00},                  // a surrogate pair is two units
        {"EventDelegate", -290543073},                                  // wraps at 32 bits
    };
    for (const Case& c : cases)
        EXPECT_EQ(StringHashCode(NewString(c.utf8)), c.hash) << c.utf8;
    EXPECT_EQ(StringHashCode(nullptr), 0);
}

TEST_F(ObjectTests, InvalidTextBecomesReplacementCharacters)
{
    struct Case
    {
        std::string utf8;
        std::u16string expected;
    };
    // In these cases a malformed sequence yields one U+FFFD per bad byte, not one per sequence:
    // the three bytes of the encoded surrogate give three. Valid text after the bad bytes
    // survives, as the final x shows.
    const Case cases[] = {
        {"\x80", u"\uFFFD"},                    // stray continuation byte
        {"a\xC3", u"a\uFFFD"},                 // truncated sequence
        {"\xC0\xAF", u"\uFFFD\uFFFD"},         // overlong encoding
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"}, // encoded surrogate
        {"\xF5\x80\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},
        {"\xE4\xBDx", u"\uFFFD\uFFFDx"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Utf8ToUtf16(c.utf8.data(), c.utf8.size()), c.expected) << c.utf8;
    // 0xD800 is followed by a plain letter and 0xDC00 has no high half before it, so neither forms
    // a pair and each becomes EF BF BD, the UTF-8 form of U+FFFD.
    const char16_t lone[] = {u'a', 0xD800, u'b', 0xDC00};
    EXPECT_EQ(Utf16ToUtf8(lone, 4), "a\xEF\xBF\xBD" "b\xEF\xBF\xBD");
}

TEST_F(ObjectTests, EncodingsByName)
{
    // One, two and four bytes in UTF-8 make 7. In UTF-16 the same text is 1 + 1 + 2 units, or 8
    // bytes.
    String* text = NewString("h\xC3\xA9\xF0\x9F\x98\x80");
    Encoding* utf8 = GetEncoding(NewString("UTF-8"));
    ArrayOf<uint8_t>* bytes = utf8->GetBytes(text);
    ASSERT_EQ(bytes->length, 7u);
    EXPECT_EQ(std::memcmp(bytes->Items(), "h\xC3\xA9\xF0\x9F\x98\x80", 7), 0);
    EXPECT_EQ(StringToUtf8(utf8->GetString(bytes, 0, 7)), StringToUtf8(text));
    // The range is a byte offset and a byte count, so 1 and 2 select exactly the accented letter.
    EXPECT_EQ(StringToUtf8(utf8->GetString(bytes, 1, 2)), "\xC3\xA9");

    Encoding* unicode = GetEncoding(NewString("unicode"));
    ArrayOf<uint8_t>* wide = unicode->GetBytes(text);
    ASSERT_EQ(wide->length, 8u);
    // The low byte comes first, so 'h' is stored as 0x68 followed by 0.
    EXPECT_EQ(wide->Items()[0], 'h');
    EXPECT_EQ(wide->Items()[1], 0);
    EXPECT_EQ(StringToUtf8(unicode->GetString(wide, 0, 8)), StringToUtf8(text));
    EXPECT_EQ(GetEncoding(NewString("utf-16"))->codePage, 1200);
    EXPECT_EQ(GetEncoding(NewString("utf8"))->codePage, 65001);

    EXPECT_EQ(RaisedClass([] { GetEncoding(NewString("latin-9")); }), "System.ArgumentException");
    // The start lies inside the 7 bytes, but 5 + 3 = 8 runs past the end.
    EXPECT_EQ(RaisedClass([&] { utf8->GetString(bytes, 5, 3); }), "System.ArgumentOutOfRangeException");
    EXPECT_EQ(RaisedClass([&] { utf8->GetString(bytes, -1, 1); }), "System.ArgumentOutOfRangeException");
    EXPECT_EQ(RaisedClass([&] { utf8->GetString(nullptr, 0, 0); }), "System.ArgumentNullException");
    EXPECT_EQ(RaisedClass([&] { utf8->GetBytes(nullptr); }), "System.NullReferenceException");
}

TEST_F(ObjectTests, ArraysAreZeroedAndBoundChecked)
{
    ArrayOf<int32_t>* numbers = NewArrayOf<int32_t>(ClassOf<int32_t>(), 4);
    ASSERT_EQ(ArrayLength(numbers), 4u);
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ((*numbers)[i], 0);
    (*numbers)[3] = 9;
    EXPECT_EQ(*static_cast<int32_t*>(ArrayElementAddress(numbers, 3, 4)), 9);
    EXPECT_EQ(ArrayLength(nullptr), 0u);
    EXPECT_EQ(NewArray(ClassOf<int32_t>(), 0)->length, 0u);

    // 4 is the first index past the end; the negative values must raise as well and not wrap round
    // to a valid slot.
    for (int32_t index : {4, -1, 1000, INT32_MIN})
        EXPECT_EQ(RaisedClass([&] { (*numbers)[index] = 1; }), "System.IndexOutOfRangeException") << index;
    EXPECT_EQ(RaisedClass([] { CheckArrayIndex(nullptr, 0); }), "System.NullReferenceException");
    EXPECT_EQ(RaisedClass([] { NewArray(ClassOf<int32_t>(), -1); }), "System.OverflowException");

    // Reference items are 8-byte slots.
    Array* dogs = NewArray(ClassOf<Dog>(), 2);
    // The array class is looked up from the element class and rank, and both routes must give the
    // same pointer.
    EXPECT_EQ(dogs->klass, ArrayClass(ClassOf<Dog>(), 1));
    Object* dog = NewObject(ClassOf<Dog>());
    SetArrayElementRef(dogs, 1, dog);
    EXPECT_EQ(ReadArrayElement(dogs, 1), dog);
    EXPECT_EQ(*ArrayElement(dogs, 1), dog);
    EXPECT_TRUE(ReferenceIsNull(ArrayElement(dogs, 0)));
    EXPECT_EQ(ReadReference(ArrayElement(dogs, 1)), dog);

    // Value-type items use their value size as stride.
    ArrayOf<Vector2>* points = NewArrayOf<Vector2>(ClassOf<Vector2>(), 3);
    (*points)[2] = Vector2{1, 2};
    EXPECT_FLOAT_EQ(static_cast<Vector2*>(ArrayElementAddress(points, 2, 8))->y, 2.0f);
}

TEST_F(ObjectTests, CompositeFormatting)
{
    struct Case
    {
        const char* format;
        ArrayOf<Object*>* arguments;
        const char* expected;
    };
    // Precision in D5 counts digits without the sign, so -42 becomes -00042. Hex follows the boxed
    // width: an int16_t of -1 prints FFFF, not FFFFFFFF. A positive width aligns right and a
    // negative one left. Doubled braces are literal, -0.04 rounded to one decimal loses its minus
    // sign, and an enum prints its number.
    const Case cases[] = {
        {"{0}", Arguments({Boxed<int32_t>(42)}), "42"},
        {"{0:D5}|{0:d}", Arguments({Boxed<int32_t>(-42)}), "-00042|-42"},
        {"{0:X}|{0:x4}|{1:X}", Arguments({Boxed<int32_t>(255), Boxed<int16_t>(-1)}), "FF|00ff|FFFF"},
        {"{0,5}|{1,-3}|", Arguments({Boxed<int32_t>(1), NewString("a")}), "    1|a  |"},
        {"{{{0}}}", Arguments({Boxed<int32_t>(7)}), "{7}"},
        {"{0:N0}|{0:N}", Arguments({Boxed<int64_t>(1234567)}), "1,234,567|1,234,567.00"},
        {"{0:F2}|{0}|{1}", Arguments({Boxed<float>(1.5f), Boxed<float>(0.1f)}), "1.50|1.5|0.1"},
        {"{0}|{1:F1}|{2:E2}", Arguments({Boxed<double>(1e20), Boxed<double>(-0.04), Boxed<double>(1234.5)}),
         "1E+20|0.0|1.23E+003"},
        {"{0}|{1}|{2}", Arguments({Boxed<bool>(true), nullptr, Boxed<char16_t>(u'z')}), "True||z"},
        {"{0}", Arguments({Boxed<Mood>(Mood::Angry)}), "1"},
        {"{0}", Arguments({NewObject(ClassOf<Dog>())}), "Tests.Dog"},
        {"{0}", Arguments({Boxed<uint64_t>(18446744073709551615ull)}), "18446744073709551615"},
        {"{0} {1}", Arguments({Boxed<float>(std::numeric_limits<float>::quiet_NaN()),
                               Boxed<double>(-std::numeric_limits<double>::infinity())}),
         "NaN -Infinity"},
        {"no items", nullptr, "no items"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StringToUtf8(FormatComposite(NewString(c.format), c.arguments)), c.expected) << c.format;

    // One argument is supplied, so "{1}" is out of range. The rest cover an unclosed item, a lone
    // closing brace, a non-numeric index, a missing width, an unknown specifier and a negative
    // index.
    for (const char* bad : {"{1}", "{0", "}", "{x}", "{0,}", "{0:Q}", "{-1}"})
        EXPECT_EQ(RaisedClass([&] { FormatComposite(NewString(bad), Arguments({Boxed<int32_t>(1)})); }),
                  "System.FormatException")
            << bad;
    EXPECT_EQ(RaisedClass([] { FormatComposite(nullptr, nullptr); }), "System.ArgumentNullException");
}

TEST_F(ObjectTests, StringBuilderGrowsAndFormats)
{
    // Starting at 2 forces growth, since the text reaches 5 + 1 + 6 = 12 units; the accented
    // letter counts once. Appending null adds nothing.
    StringBuilder* builder = NewStringBuilder(2);
    builder->Append(NewString("Hello"))->AppendChar(u',')->AppendUtf8(" w\xC3\xB6rld");
    builder->Append(nullptr);
    EXPECT_EQ(builder->GetLength(), 12);
    EXPECT_EQ(StringToUtf8(builder->ToString()), "Hello, w\xC3\xB6rld");
    builder->Clear()->AppendFormat(NewString("{0}-{1}"), Arguments({Boxed<int32_t>(1), NewString("b")}));
    EXPECT_EQ(StringToUtf8(builder->ToString()), "1-b");

    // Through the registered methods, as managed callers reach it.
    Class* klass = FindClassByTypeName("System.Text.StringBuilder");
    ASSERT_EQ(klass, ClassOf<StringBuilder>());
    Object* exception = nullptr;
    // Create is invoked with a null instance, and the object it returns becomes the instance for
    // the calls below. The number given to FindMethod is the parameter count.
    Object* made = InvokeMethod(FindMethod(klass, "Create", 0).method, nullptr, nullptr, &exception);
    // A reference argument is passed as the object pointer itself, and the same array serves both
    // Append calls.
    void* args[] = {NewString("abc")};
    InvokeMethod(FindMethod(klass, "Append", 1).method, made, args, &exception);
    InvokeMethod(FindMethod(klass, "Append", 1).method, made, args, &exception);
    Object* text = InvokeMethod(FindMethod(klass, "ToString", 0).method, made, nullptr, &exception);
    EXPECT_EQ(StringToUtf8(static_cast<String*>(text)), "abcabc");
    EXPECT_EQ(FormatValue(made, ""), "abcabc"); // formatting uses the class's own ToString
}

namespace
{
// A class without an entry counts as 0, so a test can take a baseline before anything was counted.
uint64_t CountOfClass(const std::string& name)
{
    for (const auto& [counted, count] : CountedObjects())
        if (counted == name)
            return count;
    return 0;
}
} // namespace

TEST_F(ObjectTests, ObjectsAreCountedPerClassOnlyWhileCountingIsOn)
{
    const std::string dog = ClassFullName(ClassOf<Dog>());
    // Counts may already hold earlier objects, so the checks compare against this baseline. Of the
    // four dogs created below, only the two made while counting is on may add to it.
    const uint64_t before = CountOfClass(dog);
    NewObject(ClassOf<Dog>());
    EXPECT_EQ(CountOfClass(dog), before);
    SetCountingObjects(true);
    NewObject(ClassOf<Dog>());
    NewObject(ClassOf<Dog>());
    NewObject(ClassOf<Animal>());
    SetCountingObjects(false);
    NewObject(ClassOf<Dog>());
    EXPECT_EQ(CountOfClass(dog), before + 2);
    // No baseline was taken for this class, so only a lower bound can be checked.
    EXPECT_GE(CountOfClass(ClassFullName(ClassOf<Animal>())), 1u);
}
