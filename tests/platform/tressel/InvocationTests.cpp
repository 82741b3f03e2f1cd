/*
 * Checks how native code calls managed methods and how managed code reaches native bodies. Methods
 * are found by name and parameter count and run through the raw, the converting or the typed call;
 * exceptions end up in a caller's slot or travel as a C++ exception, depending on the form used.
 * Further tests cover object construction, internal calls registered by name and resolved against
 * a signature, and delegates that hold ordered invocation lists. Recorder::s_Calls is a static log
 * shared by the delegate tests, which clear it before an invocation they check.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/tressel/Delegate.h"
#include "platform/tressel/Text.h"
#include "tests/platform/tressel/TestClasses.h"

using namespace tressel;
using namespace tests;

namespace
{
class InvocationTests : public TresselTest
{
};

// The parameter count picks the overload: "AddLegs" exists here with one and with two parameters.
Method* AnimalMethod(const char* name, int count) { return FindMethod(ClassOf<Animal>(), name, count).method; }

// The object must be a non-null box of an int32_t, since the cast does not check its class.
int32_t Int(Object* boxed) { return *static_cast<int32_t*>(Unbox(boxed)); }

// A native frame with a destructor between the raise and the handler.
struct Guard
{
    // Refers to a variable of the caller, so the flag can still be read after this frame has been
    // unwound.
    bool& released;
    ~Guard() { released = true; }
};

void RaiseThroughNativeFrame(bool& released)
{
    // Must be constructed before the raise, because unwinding destroys only objects that already
    // exist.
    Guard guard{released};
    RaiseIndexOutOfRange("index %d", 7);
}

const char* Body1() { return "one"; }
const char* Body2() { return "two"; }

// Two types of one layout, as the managed and the native side each have their own.
struct ManagedPoint
{
    float x, y, z;
};
struct NativePoint
{
    float x, y, z;
};
enum class Mode : int32_t
{
    Quiet = 3,
    Loud = 9,
};
// Serves two purposes: Scale adds to it through a reference, and a signature test passes it by
// value where a three-float structure is expected, to get a size mismatch.
struct Tally
{
    int32_t value;
};

// A body of the native side's types: pointers, a reference, an enumeration and structures
// by value both ways.
NativePoint Scale(const NativePoint* point, Tally& holder, Mode mode, NativePoint offset)
{
    // The holder is changed before the factor is read from it, so the factor includes the mode: a
    // holder of 1 with Loud (9) scales by 10.
    holder.value += static_cast<int32_t>(mode);
    const float f = static_cast<float>(holder.value);
    return {point->x * f + offset.x, point->y * f + offset.y, point->z * f + offset.z};
}
void Nothing() {}
// Set by Raiser and read at the end of the signature test, as proof that the body really ran.
bool g_RaiserRan = false;
void Raiser()
{
    g_RaiserRan = true;
    RaiseException("System", "NotSupportedException", "raised on resolution");
}

// The message of the managed exception the call raises, empty when it raises none.
template <class F>
std::string RaisedMessage(F&& call)
{
    // Only managed exceptions are turned into text; a C++ exception of another type goes on to the
    // test framework.
    try
    {
        call();
    }
    catch (const ManagedException& e)
    {
        // Class name and message are joined as "System.NotSupportedException: raised on
        // resolution", so one comparison covers both.
        return ExceptionClassName(e.GetObject()) + ": " + ExceptionMessage(e.GetObject());
    }
    return "";
}
} // namespace

TEST_F(InvocationTests, InstanceAndStaticMethodsWithArguments)
{
    Animal* animal = static_cast<Animal*>(NewObject(ClassOf<Animal>()));
    // NewObject runs no constructor and legs would be 0, so the starting value is set by hand.
    animal->legs = 2;
    int32_t two = 2;
    // A value argument is passed as the address of the value, not as the value itself.
    void* args[] = {&two};
    Object* exception = nullptr;
    Object* result = InvokeMethod(AnimalMethod("AddLegs", 1), animal, args, &exception);
    EXPECT_EQ(exception, nullptr);
    ASSERT_NE(result, nullptr);
    // A value result comes back boxed, so its class can be checked before the number is read.
    EXPECT_EQ(result->klass, ClassOf<int32_t>());
    EXPECT_EQ(Int(result), 4);
    EXPECT_EQ(animal->legs, 4);

    int32_t a = 40, b = 2;
    void* sumArgs[] = {&a, &b};
    // A static method takes null as its object.
    EXPECT_EQ(Int(InvokeMethod(AnimalMethod("Sum", 2), nullptr, sumArgs, &exception)), 42);

    // References travel by value, strings included.
    void* renameArgs[] = {NewString("Rex")};
    // The method has no result, and that shows as a null return; the slot would tell a failure
    // apart.
    EXPECT_EQ(InvokeMethod(AnimalMethod("Rename", 1), animal, renameArgs, &exception), nullptr);
    EXPECT_EQ(StringToUtf8(animal->name), "Rex");

    // By-reference parameters write through the address.
    int32_t value = 9, half = 0;
    void* divideArgs[] = {&value, &half};
    InvokeMethod(AnimalMethod("Divide", 2), animal, divideArgs, &exception);
    // Half of 9 in integer division is 4, written into the local through its address.
    EXPECT_EQ(half, 4);

    // Typed calling from C++ packs the arguments the same way; exceptions propagate.
    EXPECT_EQ(Int(Call(AnimalMethod("AddLegs", 2), animal, int32_t{1}, int32_t{2})), 12); // 5 + 7
    Call(AnimalMethod("Rename", 1), animal, NewString("Max"));
    EXPECT_EQ(StringToUtf8(animal->name), "Max");
    // The typed call has no exception slot, so the managed exception arrives as a C++ exception.
    EXPECT_THROW(Call(AnimalMethod("Fail", 1), animal, NewString("x")), ManagedException);

    // Value-type arguments and results.
    Vector2 delta{1.5f, -2.0f};
    // A structure is passed by address just like an integer, whatever its size.
    void* moveArgs[] = {&delta};
    Object* moved = InvokeMethod(AnimalMethod("Move", 1), animal, moveArgs, &exception);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->klass, ClassOf<Vector2>());
    EXPECT_FLOAT_EQ(static_cast<Vector2*>(Unbox(moved))->y, -2.0f);
}

TEST_F(InvocationTests, ValueTypeInstanceMethodsWorkOnTheBoxedValue)
{
    Vector2 v{3, 4};
    Object* boxed = Box(ClassOf<Vector2>(), &v);
    Object* exception = nullptr;
    Object* length = InvokeMethod(FindMethod(ClassOf<Vector2>(), "get_sqrMagnitude", 0).method, boxed, nullptr,
                                  &exception);
    // 3 * 3 + 4 * 4 = 25.
    EXPECT_FLOAT_EQ(*static_cast<float*>(Unbox(length)), 25.0f);
    float factor = 2;
    void* args[] = {&factor};
    InvokeMethod(FindMethod(ClassOf<Vector2>(), "Scale", 1).method, boxed, args, &exception);
    // The same box is read again after the call: 3 * 2 = 6 shows that the method worked on the
    // value inside the box and not on a copy of it.
    EXPECT_FLOAT_EQ(static_cast<Vector2*>(Unbox(boxed))->x, 6.0f);
}

TEST_F(InvocationTests, VirtualInvocationRunsTheOverride)
{
    Object* dog = NewObject(ClassOf<Dog>());
    // FindMethod yields the method Animal declares; the lookup by object then swaps it for the one
    // the object's own class runs. Invoking the first handle directly would skip that step.
    MethodHandle speak = VirtualMethodFor(dog, FindMethod(ClassOf<Animal>(), "Speak", 0));
    Object* exception = nullptr;
    EXPECT_EQ(StringToUtf8(static_cast<String*>(InvokeMethod(speak.method, dog, nullptr, &exception))), "Woof");
    // The same lookup also maps an interface method to the implementation in the object's class.
    MethodHandle pet = VirtualMethodFor(dog, FindMethod(ClassOf<IPet>(), "Pet", 0));
    EXPECT_EQ(StringToUtf8(static_cast<String*>(InvokeMethod(pet.method, dog, nullptr, &exception))), "happy");
    // The interface's own abstract method raises instead of crashing.
    InvokeMethod(FindMethod(ClassOf<IPet>(), "Pet", 0).method, dog, nullptr, &exception);
    EXPECT_EQ(ExceptionClassName(exception), "System.InvalidOperationException");
}

TEST_F(InvocationTests, ManagedExceptionLandsInTheSlot)
{
    Animal* animal = static_cast<Animal*>(NewObject(ClassOf<Animal>()));
    void* args[] = {NewString("bad value")};
    Object* exception = nullptr;
    Object* result = InvokeMethod(AnimalMethod("Fail", 1), animal, args, &exception);
    EXPECT_EQ(result, nullptr);
    // Asserted, not expected, because the following lines read the exception object.
    ASSERT_NE(exception, nullptr);
    EXPECT_EQ(ExceptionClassName(exception), "System.ArgumentException");
    EXPECT_EQ(ExceptionMessage(exception), "bad value");
    std::string trace = StringToUtf8(static_cast<Exception*>(exception)->stackTrace);
    // The trace names the method with its full class name and parameter types, which tells
    // overloads apart.
    EXPECT_NE(trace.find("Tests.Animal.Fail (System.String)"), std::string::npos) << trace;

    // A missing `this` is a NullReferenceException with an empty message.
    InvokeMethod(AnimalMethod("AddLegs", 1), nullptr, args, &exception);
    EXPECT_EQ(ExceptionClassName(exception), "System.NullReferenceException");
    EXPECT_EQ(ExceptionMessage(exception), "");

    // A successful call clears a stale slot.
    int32_t a = 1, b = 1;
    void* sumArgs[] = {&a, &b};
    InvokeMethod(AnimalMethod("Sum", 2), nullptr, sumArgs, &exception);
    // The slot still held the NullReferenceException from the call before, so null here means that
    // the invocation itself reset it.
    EXPECT_EQ(exception, nullptr);
}

TEST_F(InvocationTests, ConvertingInvokeUnboxesAndChecksArguments)
{
    Animal* animal = static_cast<Animal*>(NewObject(ClassOf<Animal>()));
    int32_t a = 5, b = 6;
    // This form takes objects only: values come boxed and are unboxed by the call, unlike the
    // addresses the raw form expects.
    Object* boxed[] = {Box(ClassOf<int32_t>(), &a), Box(ClassOf<int32_t>(), &b)};
    Object* exception = nullptr;
    EXPECT_EQ(Int(InvokeMethodConvert(AnimalMethod("Sum", 2), nullptr, boxed, 2, &exception)), 11);

    // Null for a value parameter means its zero value.
    Object* withNull[] = {nullptr, boxed[1]};
    // The null counts as 0, so the sum is 0 + 6.
    EXPECT_EQ(Int(InvokeMethodConvert(AnimalMethod("Sum", 2), nullptr, withNull, 2, &exception)), 6);

    Object* wrong[] = {NewString("x"), boxed[1]};
    EXPECT_EQ(InvokeMethodConvert(AnimalMethod("Sum", 2), nullptr, wrong, 2, &exception), nullptr);
    EXPECT_EQ(ExceptionClassName(exception), "System.ArgumentException");

    // The array has two elements, but the count passed is 1, and it is the count that is compared
    // with the method's parameters.
    EXPECT_EQ(InvokeMethodConvert(AnimalMethod("Sum", 2), nullptr, boxed, 1, &exception), nullptr);
    EXPECT_EQ(ExceptionClassName(exception), "System.Reflection.TargetParameterCountException");

    // Reference parameters are checked as well: a Dog is no String, so the method is refused
    // before it can store the wrong object.
    Object* notAString[] = {NewObject(ClassOf<Dog>())};
    InvokeMethodConvert(AnimalMethod("Rename", 1), animal, notAString, 1, &exception);
    EXPECT_EQ(ExceptionClassName(exception), "System.ArgumentException");
}

TEST_F(InvocationTests, ExceptionRaisersFormatAndCut)
{
    struct Case
    {
        // A plain function pointer, so the lambdas in the table capture nothing and create the
        // objects they need themselves.
        void (*raise)();
        const char* className;
        const char* message;
    };
    // The formatted rows show that arguments are expanded and that "%%" gives one percent sign.
    // The null checks use the message "(null)", for a pointer and for a zero integer alike, while
    // the empty raiser leaves the message blank. The exact cast refuses a Dog as an Animal
    // although Dog derives from it.
    const Case cases[] = {
        {[] { RaiseNullReferenceEmpty(); }, "System.NullReferenceException", ""},
        {[] { RaiseNullReference("%s", "x"); }, "System.NullReferenceException", "x"},
        {[] { RaiseIndexOutOfRange("at %d", 3); }, "System.IndexOutOfRangeException", "at 3"},
        {[] { RaiseArgumentException("arg %s", "y"); }, "System.ArgumentException", "arg y"},
        {[] { RaiseSecurityException("no"); }, "System.Security.SecurityException", "no"},
        {[] { RaiseException("System", "NotSupportedException", "%d%%", 5); }, "System.NotSupportedException", "5%"},
        {[] { CheckNotNull(static_cast<const void*>(nullptr)); }, "System.NullReferenceException", "(null)"},
        {[] { CheckNotNull(0u); }, "System.NullReferenceException", "(null)"},
        {[] { CastClass(NewObject(ClassOf<Animal>()), ClassOf<Dog>()); }, "System.InvalidCastException",
         "Cannot cast from source type 'Tests.Animal' to destination type 'Tests.Dog'."},
        {[] { CastClassExact(NewObject(ClassOf<Dog>()), ClassOf<Animal>()); }, "System.InvalidCastException",
         "Cannot cast from source type 'Tests.Dog' to destination type 'Tests.Animal'."},
    };
    for (const Case& c : cases)
    {
        try
        {
            c.raise();
            // Reached only when the raiser returned, which would otherwise pass unnoticed.
            ADD_FAILURE() << c.className << " was not raised";
        }
        catch (const ManagedException& e)
        {
            EXPECT_EQ(ExceptionClassName(e.GetObject()), c.className);
            EXPECT_EQ(ExceptionMessage(e.GetObject()), c.message);
        }
    }
    Dog* dog = static_cast<Dog*>(NewObject(ClassOf<Dog>()));
    // The ordinary cast accepts a derived class and returns the same pointer, in contrast to the
    // exact cast in the table.
    EXPECT_EQ(CastClass(dog, ClassOf<Animal>()), dog);
    // Null can be cast to any class and stays null.
    EXPECT_EQ(CastClass(nullptr, ClassOf<Animal>()), nullptr);

    std::string longText(6000, 'a');
    try
    {
        RaiseArgumentException("%s", longText.c_str());
    }
    catch (const ManagedException& e)
    {
        // A message of 6000 characters is cut to 5119, so long texts lose their end instead of
        // raising another error.
        EXPECT_EQ(ExceptionMessage(e.GetObject()).size(), 5119u);
    }
}

TEST_F(InvocationTests, RaiseUnwindsNativeFrames)
{
    bool released = false;
    try
    {
        RaiseThroughNativeFrame(released);
    }
    catch (const ManagedException& e)
    {
        EXPECT_EQ(ExceptionMessage(e.GetObject()), "index 7");
    }
    // Checked after the handler, when the frame holding the guard is gone: the raise must run
    // native destructors on its way out.
    EXPECT_TRUE(released);
}

TEST_F(InvocationTests, OutOfRangeArrayReadInsideManagedCodeIsReported)
{
    Animal* animal = static_cast<Animal*>(NewObject(ClassOf<Animal>()));
    ArrayOf<int32_t>* items = NewArrayOf<int32_t>(ClassOf<int32_t>(), 3);
    items->Items()[2] = 77;
    Object* exception = nullptr;
    // 2 is the last valid index of three elements and 3 the first one past the end. The two
    // negative values make sure that the lower bound is checked too.
    for (int32_t index : {2, 3, -1, INT32_MIN})
    {
        // Built anew in each round, since it holds the address of the loop variable.
        void* args[] = {items, &index};
        Object* result = InvokeMethod(AnimalMethod("ReadItem", 2), animal, args, &exception);
        if (index == 2)
        {
            EXPECT_EQ(Int(result), 77);
            EXPECT_EQ(exception, nullptr);
        }
        else
        {
            EXPECT_EQ(result, nullptr);
            EXPECT_EQ(ExceptionClassName(exception), "System.IndexOutOfRangeException") << index;
        }
    }
    void* nullArray[] = {nullptr, &exception};
    int32_t zero = 0;
    nullArray[1] = &zero;
    InvokeMethod(AnimalMethod("ReadItem", 2), animal, nullArray, &exception);
    // A missing array is reported as a null reference and not as a bad index, although index 0 is
    // passed with it.
    EXPECT_EQ(ExceptionClassName(exception), "System.NullReferenceException");
}

TEST_F(InvocationTests, ActivatorRunsTheDefaultConstructor)
{
    // The counter is static and other tests create animals too, so only the difference is
    // compared.
    int32_t before = Animal::s_Created;
    Animal* animal = static_cast<Animal*>(CreateInstance(ClassOf<Animal>()));
    EXPECT_EQ(animal->legs, 4);
    EXPECT_EQ(Animal::s_Created, before + 1);
    // NewObject runs no constructor.
    EXPECT_EQ(static_cast<Animal*>(NewObject(ClassOf<Animal>()))->legs, 0);

    // Through the core library's classes, by name.
    Object* exception = nullptr;
    // The class is named by text here, so this path needs no C++ type for the object being
    // created.
    void* typeArgs[] = {NewString("Tests.Dog")};
    Object* type = InvokeMethod(FindMethod(ClassOf<TypeObject>(), "GetType", 1).method, nullptr, typeArgs, &exception);
    // Compares the class behind the type object; the type object itself is then handed to the
    // activator as an argument.
    ASSERT_EQ(ClassFromSystemType(type), ClassOf<Dog>());
    void* createArgs[] = {type};
    Object* dog = InvokeMethod(FindMethod(FindClassByTypeName("System.Activator"), "CreateInstance", 1).method,
                               nullptr, createArgs, &exception);
    ASSERT_NE(dog, nullptr);
    EXPECT_EQ(dog->klass, ClassOf<Dog>());
    EXPECT_EQ(static_cast<Dog*>(dog)->legs, 4); // Dog has no constructor of its own: Animal's runs

    // The raw form leaves a constructor's exception in the slot.
    Animal* raw = static_cast<Animal*>(NewObject(ClassOf<Animal>()));
    ConstructObjectRaw(raw, &exception);
    EXPECT_EQ(exception, nullptr);
    EXPECT_EQ(raw->legs, 4);
    ConstructObjectRaw(NewObject(ClassOf<Recorder>()), &exception); // no constructor: nothing runs
    EXPECT_EQ(exception, nullptr);
    // This constructor raises; the call returns normally and the exception has to be read from the
    // slot.
    ConstructObjectRaw(NewObject(ClassOf<Grumpy>()), &exception);
    EXPECT_EQ(ExceptionMessage(exception), "not today");
    ConstructObjectRaw(nullptr, &exception);
    // A null object is accepted, and the slot, which held the exception of the constructor above,
    // is cleared.
    EXPECT_EQ(exception, nullptr);

    // An abstract class cannot be instantiated, and the activator reports that as a missing
    // method.
    void* abstractArgs[] = {TypeObjectForClass(ClassOf<AbstractShape>())};
    InvokeMethod(FindMethod(FindClassByTypeName("System.Activator"), "CreateInstance", 1).method, nullptr,
                 abstractArgs, &exception);
    EXPECT_EQ(ExceptionClassName(exception), "System.MissingMethodException");
}

TEST_F(InvocationTests, ObsoleteAttributeKeepsWhatItsConstructorsWereGiven)
{
    // Looked up by its full name, as the test has no C++ type for this class.
    Class* obsolete = FindClassByTypeName("System.ObsoleteAttribute");
    ASSERT_NE(obsolete, nullptr);
    EXPECT_TRUE(IsSubclassOf(obsolete, ClassOf<Attribute>()));
    Method* getMessage = FindMethod(obsolete, "get_Message", 0).method;
    Method* getIsError = FindMethod(obsolete, "get_IsError", 0).method;
    ASSERT_NE(getMessage, nullptr);
    ASSERT_NE(getIsError, nullptr);

    struct Case
    {
        int arguments;
        const char* message; // null: the constructor takes none
        bool isError;
    };
    // The last two rows use the same constructor with true and false, so the flag must come from
    // the argument and not from which constructor ran.
    const Case cases[] = {{0, nullptr, false}, {1, "Use B instead", false}, {2, "Use C instead", true},
                          {2, "Use D instead", false}};
    for (const Case& c : cases)
    {
        Object* made = NewObject(obsolete);
        // Constructors are found under the name ".ctor", with the argument count choosing among
        // the three.
        Method* constructor = FindMethod(obsolete, ".ctor", c.arguments).method;
        ASSERT_NE(constructor, nullptr) << c.arguments;
        if (c.arguments == 0)
            Call(constructor, made);
        else if (c.arguments == 1)
            Call(constructor, made, NewString(c.message));
        else
            Call(constructor, made, NewString(c.message), c.isError);
        Object* message = Call(getMessage, made);
        if (c.message == nullptr)
            EXPECT_EQ(message, nullptr);
        else
            EXPECT_EQ(StringToUtf8(static_cast<String*>(message)), c.message);
        // The getter returns a boxed bool. The rows with fewer than two arguments expect false,
        // the value an error flag has when none was given.
        EXPECT_EQ(*static_cast<bool*>(Unbox(Call(getIsError, made))), c.isError) << c.arguments;
    }
}

TEST_F(InvocationTests, InternalCallLookupFallsBackToTheCutName)
{
    // The body is a template argument, so its parameter and result types are known when the entry
    // is made and can be compared on resolution.
    AddInternalCall("MovraEngine.Transform::get_childCount", InternalCallOf<&Body1>());
    AddInternalCall("MovraEngine.Object::get_name", InternalCallOf<&Body2>());
    using Text = InternalCaller<const char* (*)()>;
    struct Case
    {
        const char* name;
        const char* expected; // null: not registered
    };
    // Names are tried as given and then without what follows the first parenthesis:
    // "get_name()(int)" finds the entry "get_name". Cutting does not help a name that was never
    // registered.
    const Case cases[] = {
        {"MovraEngine.Transform::get_childCount", "one"},
        {"MovraEngine.Transform::get_childCount()", "one"},
        {"MovraEngine.Object::get_name()(int)", "two"},
        {"MovraEngine.Transform::get_parent()", nullptr},
        {"MovraEngine.Transform::get_parent", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases)
    {
        if (c.expected == nullptr)
        {
            EXPECT_EQ(LookupInternalCall(c.name), nullptr) << c.name;
            // The plain lookup returns null for an unknown name, but Resolve raises. Its message
            // carries the name as the caller wrote it, parentheses included.
            EXPECT_EQ(RaisedMessage([&] { Text::Resolve(c.name); }),
                      std::string("System.MissingMethodException: The internal call ") + c.name + " is not registered");
            continue;
        }
        EXPECT_NE(LookupInternalCall(c.name), nullptr) << c.name;
        // Resolve returns an ordinary function pointer, which is called here to see which body was
        // found.
        EXPECT_STREQ(Text::Resolve(c.name)(), c.expected) << c.name;
    }
    // A second registration replaces the body.
    AddInternalCall("MovraEngine.Object::get_name", InternalCallOf<&Body1>());
    // The shortened name must lead to the new body as well. This stands last because it changes
    // the entry the table above relies on.
    EXPECT_STREQ(Text::Resolve("MovraEngine.Object::get_name()")(), "one");
}

TEST_F(InvocationTests, InternalCallsReachTheBodyWithTheCallersOwnTypes)
{
    AddInternalCall("Tests.Point::Scale", InternalCallOf<&Scale>());
    // The caller's types: its own structure, a pointer and a reference to it, a plain
    // integer for the enumeration.
    using ScaleCall = InternalCaller<ManagedPoint (*)(ManagedPoint*, Tally*, int32_t, ManagedPoint)>;
    ManagedPoint point{1.0f, 2.0f, 3.0f};
    Tally holder{1};
    // The holder becomes 1 + 9 = 10, which is the factor: x = 1 * 10 + 0.5, y = 2 * 10 + 0 and z =
    // 3 * 10 - 1.
    const ManagedPoint scaled = ScaleCall::Resolve("Tests.Point::Scale")(&point, &holder, 9, ManagedPoint{0.5f, 0, -1});
    EXPECT_EQ(holder.value, 10);
    EXPECT_FLOAT_EQ(scaled.x, 10.5f);
    EXPECT_FLOAT_EQ(scaled.y, 20.0f);
    EXPECT_FLOAT_EQ(scaled.z, 29.0f);
    // The caller's enumeration and reference give the same signature.
    using ModeCall = InternalCaller<NativePoint (*)(NativePoint*, Tally&, Mode, NativePoint)>;
    NativePoint native{1.0f, 0.0f, 0.0f};
    // The holder keeps the 10 from the call before and Quiet adds 3, so x = 1 * 13 + 0.
    EXPECT_FLOAT_EQ(ModeCall::Resolve("Tests.Point::Scale")(&native, holder, Mode::Quiet, NativePoint{}).x, 13.0f);
    EXPECT_EQ(holder.value, 13);
}

TEST_F(InvocationTests, InternalCallsOfOtherTypesAndRaisingBodiesRaiseOnResolution)
{
    // Registered again here, so this test does not depend on another one having run first.
    AddInternalCall("Tests.Point::Scale", InternalCallOf<&Scale>());
    AddInternalCall("Tests.Point::Nothing", InternalCallOf<&Nothing>());
    // An entry of this kind has no signature to compare; its function is run when the name is
    // resolved.
    AddInternalCall("Tests.Point::Raiser", RaisingInternalCall(&Raiser));
    const std::string otherTypes = " is registered with other parameter or result types";
    struct Case
    {
        const char* name;
        // Each row needs its own InternalCaller type, so the row holds a function that does the
        // resolving; the name is a parameter because a function pointer cannot capture it.
        std::string (*resolve)(const char* name);
        std::string raised;
    };
    // Apart from the row with the matching signature, the lambdas only resolve and never call the
    // result, so the exceptions seen come from the resolution.
    const Case cases[] = {
        // Another result, another structure size, a missing parameter, one too many.
        {"Tests.Point::Scale",
         [](const char* n) { return RaisedMessage([&] { InternalCaller<int32_t (*)(void*, void*, int32_t, ManagedPoint)>::Resolve(n); }); },
         otherTypes},
        {"Tests.Point::Scale",
         [](const char* n) { return RaisedMessage([&] { InternalCaller<ManagedPoint (*)(void*, void*, int32_t, Tally)>::Resolve(n); }); },
         otherTypes},
        {"Tests.Point::Scale",
         [](const char* n) { return RaisedMessage([&] { InternalCaller<ManagedPoint (*)(void*, void*, int32_t)>::Resolve(n); }); },
         otherTypes},
        {"Tests.Point::Nothing",
         [](const char* n) { return RaisedMessage([&] { InternalCaller<void (*)(int32_t)>::Resolve(n); }); },
         otherTypes},
        {"Tests.Point::Nothing",
         [](const char* n) { return RaisedMessage([&] { InternalCaller<void (*)()>::Resolve(n)(); }); }, ""},
        // A raising entry raises its own exception for a caller of any types.
        {"Tests.Point::Raiser",
         [](const char* n) { return RaisedMessage([&] { InternalCaller<int32_t (*)(float)>::Resolve(n); }); },
         "System.NotSupportedException: raised on resolution"},
    };
    for (const Case& c : cases)
    {
        // Rows that expect a type mismatch hold only the end of the message; the class name and
        // the entry's name are put in front here. Other rows are compared as they stand.
        const std::string expected = c.raised == otherTypes
                                         ? std::string("System.MissingMethodException: The internal call ") + c.name + otherTypes
                                         : c.raised;
        EXPECT_EQ(c.resolve(c.name), expected) << c.name;
    }
    EXPECT_TRUE(g_RaiserRan);
}

TEST_F(InvocationTests, DelegatesCombineInvokeInOrderAndRemove)
{
    Recorder* one = static_cast<Recorder*>(NewObject(ClassOf<Recorder>()));
    Recorder* two = static_cast<Recorder*>(NewObject(ClassOf<Recorder>()));
    one->id = 1;
    two->id = 2;
    Method* hit = FindMethod(ClassOf<Recorder>(), "Hit", 1).method;
    Method* staticHit = FindMethod(ClassOf<Recorder>(), "StaticHit", 1).method;
    // The delegates share one method and differ in their target, so the recorded number tells
    // which one ran.
    Delegate* a = CreateDelegate(ClassOf<Callback>(), one, hit);
    Delegate* b = CreateDelegate(ClassOf<Callback>(), two, hit);
    // A static method is bound without a target.
    Delegate* s = CreateDelegate(ClassOf<Callback>(), nullptr, staticHit);

    // Combining two lists joins their entries into one flat list: a, b and s, a give a, b, s, a.
    // The same delegate may occur twice.
    Delegate* all = DelegateCombine(DelegateCombine(a, b), DelegateCombine(s, a));
    EXPECT_EQ(DelegateInvocationCount(all), 4);
    EXPECT_EQ(all->klass, ClassOf<Callback>());
    Recorder::s_Calls.clear();
    int32_t value = 7;
    void* args[] = {&value};
    Object* result = InvokeDelegate(all, args);
    // An instance hit records 100 times the id plus the value, so ids 1 and 2 with value 7 give
    // 107 and 207; the static one records the negated value, -7.
    EXPECT_EQ(Recorder::s_Calls, (std::vector<int32_t>{107, 207, -7, 107}));
    EXPECT_EQ(Int(result), 1); // the last entry's result

    // Remove takes the last occurrence; a missing value leaves the source.
    Delegate* withoutLastA = DelegateRemove(all, a);
    Recorder::s_Calls.clear();
    InvokeDelegate(withoutLastA, args);
    EXPECT_EQ(Recorder::s_Calls, (std::vector<int32_t>{107, 207, -7}));
    // A list is removed as a whole where its entries stand next to each other in the same order:
    // taking b, s out of a, b, s, a leaves a, a.
    Delegate* sublist = DelegateRemove(all, DelegateCombine(b, s));
    Recorder::s_Calls.clear();
    InvokeDelegate(sublist, args);
    EXPECT_EQ(Recorder::s_Calls, (std::vector<int32_t>{107, 107}));
    Delegate* c = CreateDelegate(ClassOf<Callback>(), two, staticHit);
    // When nothing matches, the source itself is returned, not a copy.
    EXPECT_EQ(DelegateRemove(a, c), a);
    // The delegate passed is a new object with the same target and method, so matching goes by
    // content. Removing the only entry leaves null, not an empty delegate.
    EXPECT_EQ(DelegateRemove(a, CreateDelegate(ClassOf<Callback>(), one, hit)), nullptr);
    EXPECT_EQ(DelegateRemove(DelegateCombine(a, b), b), a);
    EXPECT_TRUE(DelegateEquals(DelegateCombine(a, b), DelegateCombine(a, b)));
    // The same two entries in another order make a different delegate.
    EXPECT_FALSE(DelegateEquals(DelegateCombine(a, b), DelegateCombine(b, a)));

    // Null on either side and the original delegates stay unchanged.
    EXPECT_EQ(DelegateCombine(nullptr, a), a);
    EXPECT_EQ(DelegateCombine(a, nullptr), a);
    EXPECT_EQ(DelegateRemove(nullptr, a), nullptr);
    EXPECT_EQ(DelegateRemove(a, nullptr), a);
    // After serving in many combinations, a still has its one entry: combining and removing do not
    // alter their operands.
    EXPECT_EQ(DelegateInvocationCount(a), 1);
}

TEST_F(InvocationTests, DelegateMisuseRaises)
{
    Recorder* one = static_cast<Recorder*>(NewObject(ClassOf<Recorder>()));
    one->id = 1;
    Method* hit = FindMethod(ClassOf<Recorder>(), "Hit", 1).method;
    Method* boom = FindMethod(ClassOf<Recorder>(), "Boom", 1).method;
    Delegate* a = CreateDelegate(ClassOf<Callback>(), one, hit);
    // Has the target and method of the delegate above and differs only in its delegate class,
    // which is enough for combining to refuse it.
    Delegate* other = CreateDelegate(ClassOf<OtherCallback>(), one, hit);

    // Takes any callable and fails the test both when nothing is raised and when the exception is
    // of another class.
    auto expectRaise = [](auto action, const char* className)
    {
        try
        {
            action();
            ADD_FAILURE() << className << " was not raised";
        }
        catch (const ManagedException& e)
        {
            EXPECT_EQ(ExceptionClassName(e.GetObject()), className);
        }
    };
    expectRaise([&] { DelegateCombine(a, other); }, "System.ArgumentException");
    // An instance method needs a target, and the error comes at creation, not at the first
    // invocation.
    expectRaise([&] { CreateDelegate(ClassOf<Callback>(), nullptr, hit); }, "System.ArgumentException");
    // The target must be an object of the class that declares the method; a Dog is no Recorder.
    expectRaise([&] { CreateDelegate(ClassOf<Callback>(), NewObject(ClassOf<Dog>()), hit); },
                "System.ArgumentException");
    // Here target and method fit, but Dog is not a delegate class.
    expectRaise([&] { CreateDelegate(ClassOf<Dog>(), one, hit); }, "System.ArgumentException");
    expectRaise([&] { InvokeDelegate(nullptr, nullptr); }, "System.NullReferenceException");

    // An exception stops the invocation list where it was raised.
    Delegate* chain = DelegateCombine(DelegateCombine(a, CreateDelegate(ClassOf<Callback>(), one, boom)), a);
    Recorder::s_Calls.clear();
    int32_t value = 1;
    void* args[] = {&value};
    expectRaise([&] { InvokeDelegate(chain, args); }, "System.InvalidOperationException");
    EXPECT_EQ(Recorder::s_Calls, (std::vector<int32_t>{101, 101}));
}
