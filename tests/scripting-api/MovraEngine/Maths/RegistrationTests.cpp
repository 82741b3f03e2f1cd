/*
 * Checks what the scripting runtime sees of the maths types: their sizes and field offsets, calls
 * made by method name, constructors run on boxed values, and the error for an internal call that
 * has no body. The tests look classes up by name in the image that holds Vector3, then go through
 * the runtime's own lookup, boxing and invocation functions instead of calling the C++ members
 * directly. Expected numbers are written out by hand, so a change in layout or in a constructor
 * shows up as a failing row. The tests share only the class lookup helper and do not depend on
 * their order.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/tressel/Class.h"
#include "platform/tressel/Registration.h"
#include "platform/tressel/Runtime.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "tests/scripting-api/MovraEngine/Maths/MathsTestSupport.h"

using namespace MovraEngine;

namespace
{
// Finds the image through Vector3, so no image name is needed here. Gives null when Vector3 has no
// class, and callers treat a null result as a failed lookup.
tressel::Class* EngineClass(const char* name)
{
    tressel::Class* vector = tressel::ClassOf<Vector3>();
    return vector ? tressel::ClassFromName(tressel::ClassImage(vector), "MovraEngine", name) : nullptr;
}
} // namespace

TEST(MathsRegistrationTest, ValueTypesOfTheEngineImageWithTheirLayouts)
{
    struct Case
    {
        const char* name;
        // Both numbers are in bytes and leave out the object header. Matrix4x4 holds 16 floats, so
        // its size is 64 and m33 starts at 15 * 4 = 60. Bounds holds two 12-byte vectors, so
        // m_Extents starts at 12 and the size is 24.
        int32_t valueSize;
        const char* lastField;
        int32_t lastOffset;
    };
    const Case cases[] = {
        {"Vector2", 8, "y", 4},           {"Vector3", 12, "z", 8},          {"Vector4", 16, "w", 12},
        {"Quaternion", 16, "w", 12},      {"Color", 16, "a", 12},           {"Color32", 4, "a", 3},
        {"Rect", 16, "m_Height", 12},     {"Matrix4x4", 64, "m33", 60},     {"Bounds", 24, "m_Extents", 12},
        {"Ray", 24, "m_Direction", 12},   {"Plane", 16, "m_Distance", 12},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        tressel::Class* klass = EngineClass(c.name);
        // An assertion, not an expectation, because the calls below use the class pointer. It ends
        // the whole test, so later rows are not reached after a missing class.
        ASSERT_NE(klass, nullptr);
        EXPECT_TRUE(tressel::ClassIsValueType(klass));
        EXPECT_EQ(tressel::ClassValueSize(klass), c.valueSize);
        tressel::Field* field = tressel::FieldByName(klass, c.lastField);
        ASSERT_NE(field, nullptr);
        // Field offsets of value types count the object header.
        EXPECT_EQ(tressel::FieldOffset(field), tressel::kObjectHeaderSize + c.lastOffset);
    }
    EXPECT_EQ(tressel::ClassImage(EngineClass("Vector3"))->name, "MovraEngine.dll");
    // These two are only looked up. They have no row in the table, so nothing is claimed about
    // their layout.
    EXPECT_NE(EngineClass("Mathf"), nullptr);
    EXPECT_NE(EngineClass("StringUtility"), nullptr);
}

TEST(MathsRegistrationTest, MembersAreInvocableByName)
{
    tressel::Class* klass = EngineClass("Vector3");
    // The lookup matches name, parameter count and the static flag together, so an instance method
    // called Dot would not satisfy it.
    tressel::MethodHandle dot = tressel::FindMethod(klass, "Dot", 2, tressel::kFindStaticOnly);
    ASSERT_TRUE(dot);
    // No target object is passed because the method is static. The result comes back boxed: 1*4 +
    // 2*5 + 3*6 = 32, which a float holds exactly, so plain equality is enough.
    tressel::Object* result = tressel::Call(dot.method, nullptr, Vector3(1, 2, 3), Vector3(4, 5, 6));
    EXPECT_EQ(*static_cast<float*>(tressel::Unbox(result)), 32.0f);

    Vector3 value(3, 4, 0);
    tressel::Object* boxed = tressel::Box(klass, &value);
    // A property getter is found under its accessor name and takes no arguments. The boxed vector
    // is the target, and its length is sqrt(9 + 16) = 5.
    tressel::MethodHandle magnitude = tressel::FindMethod(klass, "get_magnitude", 0, tressel::kFindInstanceOnly);
    ASSERT_TRUE(magnitude);
    EXPECT_EQ(*static_cast<float*>(tressel::Unbox(tressel::CallMethod(magnitude.method, boxed, nullptr))), 5.0f);

    // Formatting a boxed vector uses its own text.
    auto* arguments = tressel::NewArrayOf<tressel::Object*>(tressel::ClassOf<tressel::Object>(), 1);
    arguments->Items()[0] = boxed;
    EXPECT_EQ(MathsTests::Text(tressel::FormatComposite(tressel::NewString("v={0}"), arguments)),
              "v=(3.00, 4.00, 0.00)");
}

// Scripts construct the value types in place through their constructors.
TEST(MathsRegistrationTest, ValueTypeConstructorsStoreWhatTheirNativeFormsStore)
{
    using Run = std::function<void(tressel::Method*, tressel::Object*)>;
    struct Case
    {
        const char* name;
        const char* parameters;
        Run run;
        std::vector<uint8_t> fields; // the value's bytes after the call
    };
    // Packs the expected floats into raw bytes. The later comparison is therefore bit for bit: it
    // tells -0 from 0 and needs no knowledge of the field types.
    auto floats = [](std::initializer_list<float> values)
    {
        std::vector<uint8_t> bytes(values.size() * sizeof(float));
        std::memcpy(bytes.data(), values.begin(), bytes.size());
        return bytes;
    };
    // Some rows store something other than their arguments. Bounds halves the size (2, 4, -6) to
    // extents (1, 2, -3). Plane from normal (0, 2, 0) and point (5, 3, 7) stores the unit normal
    // but the distance -(2 * 3) = -6; the unit normal would have given -3. Plane from three points
    // takes the cross product of (3, 0, 0) and (0, 3, 0), which is (0, 0, 9), giving normal (0, 0,
    // 1) and distance -2.
    const Case cases[] = {
        {"Vector2", "System.Single,System.Single", [](auto m, auto v) { tressel::Call(m, v, 1.0f, 2.0f); },
         floats({1, 2})},
        {"Vector3", "System.Single,System.Single,System.Single",
         [](auto m, auto v) { tressel::Call(m, v, 1.0f, 2.0f, 3.0f); },
         floats({1, 2, 3})},
        // The short form sets z itself.
        {"Vector3", "System.Single,System.Single", [](auto m, auto v) { tressel::Call(m, v, 1.0f, 2.0f); },
         floats({1, 2, 0})},
        {"Vector4", "System.Single,System.Single,System.Single,System.Single",
         [](auto m, auto v) { tressel::Call(m, v, 1.0f, 2.0f, 3.0f, 4.0f); },
         floats({1, 2, 3, 4})},
        {"Quaternion", "System.Single,System.Single,System.Single,System.Single",
         [](auto m, auto v) { tressel::Call(m, v, 0.5f, -0.5f, 0.25f, 1.0f); }, floats({0.5f, -0.5f, 0.25f, 1})},
        // Channels are stored as given, outside 0..1 too.
        {"Color", "System.Single,System.Single,System.Single,System.Single",
         [](auto m, auto v) { tressel::Call(m, v, 2.0f, -1.0f, 0.5f, 0.25f); }, floats({2, -1, 0.5f, 0.25f})},
        // The short form sets a to 1.
        {"Color", "System.Single,System.Single,System.Single",
         [](auto m, auto v) { tressel::Call(m, v, 0.1f, 0.2f, 0.3f); }, floats({0.1f, 0.2f, 0.3f, 1})},
        {"Color32", "System.Byte,System.Byte,System.Byte,System.Byte",
         [](auto m, auto v) { tressel::Call(m, v, uint8_t(1), uint8_t(128), uint8_t(255), uint8_t(0)); },
         {1, 128, 255, 0}},
        {"Rect", "System.Single,System.Single,System.Single,System.Single",
         [](auto m, auto v) { tressel::Call(m, v, 1.0f, 2.0f, -3.0f, 4.0f); }, floats({1, 2, -3, 4})},
        {"Bounds", "MovraEngine.Vector3,MovraEngine.Vector3",
         [](auto m, auto v) { tressel::Call(m, v, Vector3(1, 2, 3), Vector3(2, 4, -6)); },
         floats({1, 2, 3, 1, 2, -3})},
        {"Ray", "MovraEngine.Vector3,MovraEngine.Vector3",
         [](auto m, auto v) { tressel::Call(m, v, Vector3(1, 2, 3), Vector3(0, 0, 2)); },
         floats({1, 2, 3, 0, 0, 1})},
        // Too short to normalise: the direction is zero.
        {"Ray", "MovraEngine.Vector3,MovraEngine.Vector3",
         [](auto m, auto v) { tressel::Call(m, v, Vector3(1, 2, 3), Vector3(3e-6f, 0, 0)); },
         floats({1, 2, 3, 0, 0, 0})},
        // The distance uses the normal as passed.
        {"Plane", "MovraEngine.Vector3,MovraEngine.Vector3",
         [](auto m, auto v) { tressel::Call(m, v, Vector3(0, 2, 0), Vector3(5, 3, 7)); },
         floats({0, 1, 0, -6})},
        {"Plane", "MovraEngine.Vector3,System.Single",
         [](auto m, auto v) { tressel::Call(m, v, Vector3(0, 0, 5), 2.0f); },
         floats({0, 0, 1, 2})},
        {"Plane", "MovraEngine.Vector3,MovraEngine.Vector3,MovraEngine.Vector3",
         [](auto m, auto v) { tressel::Call(m, v, Vector3(0, 0, 2), Vector3(3, 0, 2), Vector3(0, 3, 2)); },
         floats({0, 0, 1, -2})},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.name) + "(" + c.parameters + ")");
        tressel::Class* klass = EngineClass(c.name);
        ASSERT_NE(klass, nullptr);
        // Selected by parameter types, since a count is not enough: Plane has two constructors
        // with two parameters each.
        tressel::Method* constructor = tressel::MethodBySignature(klass, ".ctor", c.parameters);
        ASSERT_NE(constructor, nullptr);
        // Must hold before boxing. The seed and the result buffer are sized from the expected
        // bytes, while the runtime works with the class's own value size.
        ASSERT_EQ(static_cast<size_t>(tressel::ClassValueSize(klass)), c.fields.size());
        // Every field starts out different from what the constructor stores.
        std::vector<uint8_t> seed(c.fields.size(), 0x41);
        // The box begins with 0x41 in every byte, so a field the constructor leaves alone cannot
        // pass as a stored 0 or 1.
        tressel::Object* boxed = tressel::Box(klass, seed.data());
        c.run(constructor, boxed);
        std::vector<uint8_t> stored(c.fields.size());
        // Reads the value back out of the same box, which shows that the constructor wrote in
        // place and not into a temporary.
        std::memcpy(stored.data(), tressel::Unbox(boxed), stored.size());
        EXPECT_EQ(stored, c.fields);
    }
}

TEST(MathsRegistrationTest, AnUnregisteredInternalCallRaisesInsteadOfCallingNull)
{
    typedef float (*Function)();
    // Static storage lets the lambda below use the slot without capturing it. The name is one that
    // has no registered body.
    static InternalCallSlot<Function> slot{"MovraEngine.Vector3::NotAnInternalCall()"};
    // The exception object is captured so that both its class and its message can be checked. The
    // message has to contain the call's name, which tells a maintainer what is missing.
    tressel::Object* e = MathsTests::Raised([] { slot.Get(); });
    EXPECT_EQ(MathsTests::ExceptionClassName(e), "System.MissingMethodException");
    EXPECT_NE(MathsTests::ExceptionMessage(e).find("NotAnInternalCall"), std::string::npos);
}
