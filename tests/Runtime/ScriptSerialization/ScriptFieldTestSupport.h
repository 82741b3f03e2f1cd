// Shared set-up of the script-field transfer tests: the object system, the run time and a
// scripting manager over a small engine image and a test image, the managed test classes,
// console capture, and helpers that run one transfer over an in-memory stream.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "Runtime/Core/Gradient.h"
#include "Runtime/Maths/AnimationCurve.h"
#include "Runtime/ScriptSerialization/GUIStyle.h"
#include "Runtime/ScriptSerialization/ScriptFieldTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "platform/tressel/CoreLibrary.h"
#include "platform/tressel/Registration.h"

class ResourceImage;

namespace ScriptFieldTests
{
constexpr const char* kTestImage = "ScriptSerializationTests.dll";

// Engine image.
struct EngineObject : ScriptingObjectWrapper
{
};
struct EngineComponent : EngineObject
{
};
struct EngineBehaviour : EngineComponent
{
};
struct EngineMovraBehaviour : EngineBehaviour
{
};
struct EngineScriptableObject : EngineObject
{
};
struct EngineGameObject : EngineObject
{
};
struct EngineTexture2D : EngineObject
{
};

struct MVector2
{
    float x, y;
};
struct MVector3
{
    float x, y, z;
};
struct MVector4
{
    float x, y, z, w;
};
struct MRect
{
    float x, y, width, height;
};
struct MQuaternion
{
    float x, y, z, w;
};
struct MMatrix4x4
{
    float m[16]; // column by column
};
struct MBounds
{
    MVector3 center, extents;
};
struct MColor
{
    float r, g, b, a;
};
struct MColor32
{
    uint8_t r, g, b, a;
};
struct MLayerMask
{
    int32_t mask;
};

// Managed values with native twins; the constructor makes the twin.
struct MAnimationCurve : tressel::Object
{
    AnimationCurve* ptr;
    void Construct();
    void Finalize();
};
struct MGradient : tressel::Object
{
    Gradient* ptr;
    void Construct();
    void Finalize();
};
struct MRectOffset : tressel::Object
{
    RectOffset* ptr;
    void Construct();
    void Finalize();
};
struct MGUIStyle : tressel::Object
{
    GUIStyle* ptr;
    int32_t afterDeserializeCalls;
    void Construct();
    void Finalize();
    void InternalOnAfterDeserialize() { ++afterDeserializeCalls; }
};

struct SerializeField : tressel::Attribute
{
};
struct SerializePrivateVariables : tressel::Attribute
{
};
struct ISerializationCallbackReceiver : tressel::Object
{
};

// Test image.
enum class ByteEnum : uint8_t
{
    A = 0,
    B = 200,
};
enum class IntEnum : int32_t
{
    A = 0,
    B = -5,
};
enum class ShortEnum : int16_t
{
    A = 0,
};

struct Inner : tressel::Object
{
    int32_t number;
    tressel::String* text;
    static inline int s_Constructed = 0;
    void Construct()
    {
        ++s_Constructed;
        number = 77;
    }
};
struct InnerStruct
{
    int32_t x;
    float y;
};

// Every kind of field, selected or not.
struct Fields : EngineMovraBehaviour
{
    bool flag;
    int8_t s8;
    uint8_t u8;
    int32_t i32;
    float f32;
    double f64;
    tressel::String* text;
    MVector2 v2;
    MVector3 v3;
    MVector4 v4;
    MRect rect;
    MQuaternion quat;
    MMatrix4x4 matrix;
    MBounds bounds;
    MColor color;
    MColor32 color32;
    MLayerMask mask;
    ByteEnum byteEnum;
    IntEnum intEnum;
    MAnimationCurve* curve;
    MGradient* gradient;
    MRectOffset* offset;
    MGUIStyle* style;
    EngineGameObject* target;
    Inner* inner;
    InnerStruct innerStruct;
    tressel::ArrayOf<bool>* flags;
    tressel::ArrayOf<int8_t>* bytes;
    tressel::ArrayOf<int32_t>* ints;
    tressel::ArrayOf<float>* floats;
    tressel::ArrayOf<tressel::String*>* texts;
    tressel::ArrayOf<MVector3>* points;
    tressel::ArrayOf<MMatrix4x4>* matrices;
    tressel::ArrayOf<MColor32>* colors32;
    tressel::ArrayOf<EngineGameObject*>* targets;
    tressel::ArrayOf<MGUIStyle*>* styles;
    tressel::ArrayOf<MRectOffset*>* offsets;
    tressel::ArrayOf<MAnimationCurve*>* curves;
    tressel::ArrayOf<Inner*>* inners;
    tressel::ArrayOf<InnerStruct>* innerStructs;
    tressel::List<int32_t>* intList;
    tressel::List<int64_t>* longList;
    tressel::List<EngineGameObject*>* targetList;
    // Left out.
    char16_t character;
    int16_t s16;
    uint16_t u16;
    uint32_t u32;
    int64_t s64;
    uint64_t u64;
    tressel::ArrayOf<int16_t>* shorts;
    tressel::ArrayOf<uint32_t>* uints;
    ShortEnum shortEnum;
    int32_t hidden;
    int32_t shown; // private with SerializeField
    int32_t readOnly;
    int32_t notSerialized;
    int32_t dotted;
    tressel::MulticastDelegate* handler;
    static inline int32_t s_Static = 0;
};

// Private fields stored by the class attribute.
struct PrivateFields : EngineMovraBehaviour
{
    int32_t secret;
};

// Base fields first.
struct BaseScript : EngineMovraBehaviour
{
    int32_t baseValue;
};
struct DerivedScript : BaseScript
{
    int32_t derivedValue;
};

// A field of its own class type is left out.
struct SelfReferencing : tressel::Object
{
    SelfReferencing* next;
    int32_t value;
};
struct HoldsSelf : EngineMovraBehaviour
{
    SelfReferencing* node;
};

// A cycle of two nested classes hits the depth limit.
struct CycleB;
struct CycleA : tressel::Object
{
    CycleB* b;
    int32_t value;
};
struct CycleB : tressel::Object
{
    CycleA* a;
    int32_t value;
};
struct Cyclic : EngineMovraBehaviour
{
    CycleA* start;
};

struct WithCallbacks : EngineMovraBehaviour
{
    int32_t value;
    int32_t beforeCalls;
    int32_t afterCalls;
    void OnBeforeSerialize() { ++beforeCalls; }
    void OnAfterDeserialize() { ++afterCalls; }
};

// Only plain values: its remap list is empty.
struct PlainValues : EngineMovraBehaviour
{
    int32_t number;
    tressel::String* text;
};

// An unsupported enum: reported while a list is built.
struct WithShortEnum : EngineMovraBehaviour
{
    ShortEnum value;
    int32_t number;
};

struct WithShortEnumList : EngineMovraBehaviour
{
    tressel::ArrayOf<ShortEnum>* values;
    int32_t number;
};

// A small script for the type-tree dump.
struct TreeScript : EngineMovraBehaviour
{
    bool flag;
    Inner* inner;
    tressel::ArrayOf<Inner*>* inners;
    tressel::List<int64_t>* longs;
    tressel::ArrayOf<uint8_t>* raw;
    tressel::ArrayOf<int8_t>* signedBytes;
    EngineTexture2D* texture;
    MRect rect;
    MVector3 position;
};

// The same script before and after its fields were renamed: `count` was "m_Count", `label`
// was "m_Label"; `both` was "m_Both" and data may hold both names.
struct ScriptBeforeRename : EngineMovraBehaviour
{
    int32_t m_Count;
    tressel::String* m_Label;
    int32_t both;
    int32_t m_Both;
    float dropped;
    Inner* m_Inner;
};
struct ScriptAfterRename : EngineMovraBehaviour
{
    tressel::String* label;
    int32_t count;
    int32_t both;
    int32_t added;
    Inner* inner;
};

// Animated scripts: a base class's stored float, the derived class's own values, a field
// that is not stored and a reference to an engine object; another class with a float too.
struct AnimatedBase : EngineMovraBehaviour
{
    float baseSpeed;
};
struct AnimatedScript : AnimatedBase
{
    float speed;
    bool on;
    MVector3 offset;
    float unsaved;
    EngineGameObject* target;
};
struct OtherAnimated : EngineMovraBehaviour
{
    float speed;
};

// Twenty mixed fields, for the benchmark.
struct Mixed20 : EngineMovraBehaviour
{
    int32_t i0, i1, i2, i3;
    float f0, f1, f2, f3;
    bool b0, b1;
    uint8_t u0;
    double d0, d1;
    MVector3 p0, p1;
    MQuaternion q0;
    MColor c0;
    MRect r0;
    tressel::String* s0;
    tressel::ArrayOf<int32_t>* a0;
};

// The manager made by the environment.
MovraManager* Manager();
ScriptingClassPtr ClassOfFields();

class ScriptFieldTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::string Console();
    void ClearConsole();
    int CountInConsole(const std::string& part);

    template <class T>
    T* New()
    {
        return static_cast<T*>(tressel::NewObject(tressel::ClassOf<T>()));
    }
    template <class T>
    T* NewConstructed()
    {
        T* object = New<T>();
        ScriptApi::ConstructObject(object);
        return object;
    }

    // A native game object and its wrapper; destroyed at the end of the test.
    ::Object* MakeGameObject();
    std::vector<int32_t> m_Made;
};

// A managed array holding the values.
template <class T>
tressel::ArrayOf<T>* MakeArray(std::initializer_list<T> values)
{
    tressel::ArrayOf<T>* array =
        tressel::NewArrayOf<T>(tressel::ClassOf<T>(), static_cast<int32_t>(values.size()));
    int32_t i = 0;
    for (const T& value : values)
        array->Items()[i++] = value;
    return array;
}

std::vector<uint8_t> WriteFields(ScriptingObjectPtr instance, ScriptingClassPtr klass,
                                 ScriptTransferCacheSlot* cache = nullptr, int flags = 0);
// Writes the one field of that name (and a nested class's own commands) with a fresh list.
std::vector<uint8_t> WriteOneField(ScriptingObjectPtr instance, ScriptingClassPtr klass, const char* name);
// Answers the number of bytes consumed.
size_t ReadFields(const std::vector<uint8_t>& data, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                  ScriptTransferCacheSlot* cache = nullptr, int flags = 0);
// With `resourceImage` the transfer is told that the field's contents lie in the resource image
// (`image`, when given, is the mapped one).
size_t ReadOneField(const std::vector<uint8_t>& data, ScriptingObjectPtr instance, ScriptingClassPtr klass,
                    const char* name, int flags = 0, bool resourceImage = false, const ResourceImage* image = nullptr);
void BuildTree(TypeTreeNode& root, ScriptingObjectPtr instance, ScriptingClassPtr klass);
// One line per node: indentation, name, type, byte size, meta flags in hex, version when
// not 1, "[]" for arrays.
std::string DumpTree(const TypeTreeNode& node, int depth = 0);
// Top-level field names of a built list, in order (callbacks named after their method).
std::vector<std::string> ListFieldNames(ScriptingClassPtr klass, TransferKind kind);
std::string Hex(const std::vector<uint8_t>& bytes);
std::vector<uint8_t> Bytes(const char* hex);
} // namespace ScriptFieldTests
