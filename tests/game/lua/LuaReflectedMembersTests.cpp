// The members a bound class gets from its managed class's metadata: how each kind of parameter
// and result crosses, how overloads are told apart, out parameters, fields, constructors, the
// inheritance chain from the managed ancestry, and the Lua errors of bad receivers and arguments.
#include "game/lua/LuaBinder.h"
#include "game/lua/LuaMarshal.h"
#include "game/lua/LuaWrapRegistry.h"
#include "platform/tressel/Delegate.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Text.h"
#include "tests/game/lua/LuaTestSupport.h"

using namespace Game;

namespace reflected_tests
{
// Binds small managed classes to Lua and calls the members that the binder derives from their
// metadata. The ClassDef objects register fields, constructors and methods, BindOnce commits the
// Lua bindings once per process, and SetUp registers them in the state of each test. Scripts then
// create shapes, call methods and use the get_ and set_ functions made from the fields, and Eval
// returns what they see as text. Shape's bodies are deliberately simple, so a wrong result points
// to the crossing of a value, a wrongly chosen overload or the class chain.
enum class Mood : int32_t
{
    Calm = 0,
    // The gap in the values matters: a script must see 3, the enum's value, and not 1, its
    // position.
    Busy = 3,
};

// A delegate type whose invoke signature the metadata gives (none, returning nothing).
struct Done : tressel::MulticastDelegate
{
};

// One whose Lua functions could not be called rightly: it takes an argument and answers a value.
struct Picky : tressel::MulticastDelegate
{
};

// Has a field for each kind of value that must cross: numbers, text, a struct, an enum, an object,
// a color and two delegates. Adding a field here has no effect in Lua until it is also registered
// in s_Shape.
struct Shape : tressel::Object
{
    int32_t sides;
    float size;
    tressel::String* label;
    MovraEngine::Vector3 where;
    Mood mood;
    Shape* next;
    MovraEngine::Color tint;
    Done* onDone;
    Picky* onPick;

    // Shared by all shapes and kept across tests, since nothing resets it; tests should compare
    // differences or set it first.
    static int32_t made;

    // The body behind Shape.New(count), and behind Square.New too, so squares also raise made.
    void Construct(int32_t count)
    {
        sides = count;
        ++made;
    }
    int32_t Sides() { return sides; }
    tressel::String* Describe(tressel::String* prefix, int32_t n)
    {
        return tressel::NewString((tressel::StringToUtf8(prefix) + std::to_string(n)).c_str());
    }
    // The three Pick functions have different C++ names but are registered under one. Each returns
    // its own number, which tells the test which overload was chosen.
    int32_t PickNumber(int32_t) { return 1; }
    int32_t PickText(tressel::String*) { return 2; }
    int32_t PickTwo(int32_t, int32_t) { return 3; }
    // The two references are out parameters: Lua receives them as results. A total of 9 gives 4.5
    // and 7.
    void Split(float total, float& half, int32_t& rest)
    {
        half = total / 2;
        rest = 7;
    }
    MovraEngine::Vector3 Scaled(MovraEngine::Vector3 v, float k) { return MovraEngine::Vector3(v.x * k, v.y * k, v.z * k); }
    // Replaces only the alpha, so the test can tell a color that crossed whole from one that was
    // rebuilt with defaults.
    MovraEngine::Color Faded(MovraEngine::Color c) { return MovraEngine::Color(c.r, c.g, c.b, 0.5f); }
    Mood Flip(Mood m) { return m == Mood::Calm ? Mood::Busy : Mood::Calm; }
    // Hands the argument back through the base type, which lets a test see how a derived object
    // and a null return to Lua.
    Shape* Link(Shape* other)
    {
        next = other;
        return other;
    }
    // Writes to a new array and leaves the input as it is.
    tressel::ArrayOf<int32_t>* Doubled(tressel::ArrayOf<int32_t>* in)
    {
        auto* out = tressel::NewArrayOf<int32_t>(tressel::ClassOf<int32_t>(), static_cast<int32_t>(in->length));
        for (uint32_t i = 0; i < in->length; ++i)
            out->Items()[i] = in->Items()[i] * 2;
        return out;
    }
    void Fail() { tressel::RaiseArgumentException("shape refuses"); }
    // A shape without a delegate finishes silently. The null argument list fits Done, whose Invoke
    // takes nothing.
    void Finish()
    {
        if (onDone != nullptr)
            tressel::InvokeDelegate(onDone, nullptr);
    }
    int32_t Secret() { return 42; }
    static int32_t Made() { return made; }
};
int32_t Shape::made = 0;

// Adds one method and no constructor body of its own, so whatever else a script calls on a square
// must come from Shape.
struct Square : Shape
{
    int32_t Corners() { return 4; }
};

// Takes the receiver alone, unlike the reflected Describe with its prefix and number, so a call
// with just a shape shows which of the two is bound.
tressel::String* ExplicitDescribe(Shape*) { return tressel::NewString("explicit"); }
// A free function bound as a method: its first parameter is the receiver.
int32_t SidesPlus(Shape* shape, int32_t more) { return shape->sides + more; }

tressel::ClassDef<Mood> s_Mood("Game.dll", "LuaTests", "Mood",
                               [](tressel::ClassBuilder<Mood>& c)
                               {
                                   c.EnumMember("Calm", Mood::Calm);
                                   c.EnumMember("Busy", Mood::Busy);
                               });
// The abstract Invoke has no body; it is there to put the signature into the metadata, from which
// the binder tells whether a Lua function can serve as this delegate.
tressel::ClassDef<Done, tressel::MulticastDelegate> s_Done("Game.dll", "LuaTests", "Done",
                                                      [](tressel::ClassBuilder<Done>& c) { c.Abstract<void()>("Invoke"); });
// One argument and a bool result: the signature for which a Lua function must be refused.
tressel::ClassDef<Picky, tressel::MulticastDelegate> s_Picky("Game.dll", "LuaTests", "Picky",
                                                        [](tressel::ClassBuilder<Picky>& c) { c.Abstract<bool(int32_t)>("Invoke"); });
tressel::ClassDef<Shape> s_Shape("Game.dll", "LuaTests", "Shape",
                                 [](tressel::ClassBuilder<Shape>& c)
                                 {
                                     // Each registered field becomes a pair in Lua, here get_sides
                                     // and set_sides, named after this text and not after the C++
                                     // member.
                                     c.Field("sides", &Shape::sides);
                                     c.Field("size", &Shape::size);
                                     c.Field("label", &Shape::label);
                                     c.Field("where", &Shape::where);
                                     c.Field("mood", &Shape::mood);
                                     c.Field("next", &Shape::next);
                                     c.Field("tint", &Shape::tint);
                                     c.Field("onDone", &Shape::onDone);
                                     c.Field("onPick", &Shape::onPick);
                                     c.StaticField("made", &Shape::made);
                                     c.Constructor<&Shape::Construct>();
                                     c.Method<&Shape::Sides>("Sides");
                                     c.Method<&Shape::Describe>("Describe");
                                     // Registering one name three times makes an overload set that
                                     // is resolved when a script calls Pick.
                                     c.Method<&Shape::PickNumber>("Pick");
                                     c.Method<&Shape::PickText>("Pick");
                                     c.Method<&Shape::PickTwo>("Pick");
                                     c.Method<&Shape::Split>("Split");
                                     c.Method<&Shape::Scaled>("Scaled");
                                     c.Method<&Shape::Faded>("Faded");
                                     c.Method<&Shape::Flip>("Flip");
                                     c.Method<&Shape::Link>("Link");
                                     c.Method<&Shape::Doubled>("Doubled");
                                     c.Method<&Shape::Fail>("Fail");
                                     c.Method<&Shape::Finish>("Finish");
                                     c.Method<&Shape::Secret>("Secret", 0x1);
                                     c.Method<&Shape::Made>("Made");
                                 });
tressel::ClassDef<Square, Shape> s_Square("Game.dll", "LuaTests", "Square",
                                          [](tressel::ClassBuilder<Square>& c)
                                          {
                                              // Construct is inherited from Shape but has to be
                                              // registered here again, as this is what gives
                                              // Square its own New with one count.
                                              c.Constructor<&Square::Construct>();
                                              c.Method<&Square::Corners>("Corners");
                                          });

// Must run before RegisterWrapClasses, which can bring into a state only what has been committed.
void BindOnce()
{
    // The committed classes outlive a single test while SetUp runs for each one, so the flag keeps
    // them from being committed twice.
    static bool bound = false;
    if (bound)
        return;
    bound = true;
    // Describe is listed by hand and so takes the place of the reflected method of that name.
    // SidesPlus exists only here, since the metadata knows nothing of it.
    LuaClass<Shape>("Shape").Static<&ExplicitDescribe>("Describe").Method<&SidesPlus>("SidesPlus").Commit();
    // No base named: the managed ancestry gives it Shape's tables.
    LuaClass<Square>("Square").Commit();
}

class LuaReflectedMembersTest : public LuaTest::Fixture
{
protected:
    void SetUp() override
    {
        // The order counts: the base creates the state that Vm() and L() refer to, then the
        // classes are committed, then registered in that state. Logs are cleared last, so a test
        // starts without those of the setup.
        Fixture::SetUp();
        BindOnce();
        Vm().RegisterWrapClasses();
        ClearLogs();
    }

    // The error text of a chunk that must fail.
    std::string ErrorOf(const std::string& body) { return Eval("local ok, e = pcall(function() " + body + " end) return tostring(ok) .. ' ' .. tostring(e)"); }
};
} // namespace reflected_tests

using reflected_tests::LuaReflectedMembersTest;

TEST_F(LuaReflectedMembersTest, ConstructorsFieldsAndMethodsOfTheManagedClass)
{
    EXPECT_EQ(Eval("local s = Shape.New(5) return getmetatable(s).__typename .. ' ' .. s:Sides() .. ' ' .. s:get_sides()"),
              "Shape 5 5");
    EXPECT_EQ(Eval("local s = Shape.New(3) s:set_sides(8) s:set_size(1.5) s:set_label('edge') "
                   "return s:Sides() .. ' ' .. s:get_size() .. ' ' .. s:get_label()"),
              "8 1.5 edge");
    // A plain table with x, y and z is accepted as a vector. Stored as (1, 2, 3), read back and
    // scaled by 2, it gives 2 4 6.
    EXPECT_EQ(Eval("local s = Shape.New(3) s:set_where({x = 1, y = 2, z = 3}) local w = s:get_where() "
                   "local v = s:Scaled(w, 2) return v.x .. ' ' .. v.y .. ' ' .. v.z"),
              "2 4 6");
    // Enums cross as plain numbers both ways: the stored 3 reads as 3, Flip(3) gives Calm as 0 and
    // Flip(0) gives Busy as 3.
    EXPECT_EQ(Eval("local s = Shape.New(3) s:set_mood(3) return s:get_mood() .. ' ' .. s:Flip(3) .. ' ' .. s:Flip(0)"),
              "3 0 3");
    // The counter depends on the shapes made earlier, so its value is pasted into the next chunk
    // and only the increase of 1 is checked.
    const std::string made = Eval("return Shape.get_made()");
    EXPECT_EQ(Eval("Shape.New(1) return Shape.Made() - " + made), "1");
    // The setter writes the C++ static itself, which the method Made then reads. The 40 stays
    // there for later tests.
    EXPECT_EQ(Eval("Shape.set_made(40) return Shape.Made()"), "40");
    // A member the binding lists itself keeps that form; a private one is not bound.
    EXPECT_EQ(Eval("return Shape.Describe(Shape.New(1))"), "explicit");
    EXPECT_EQ(Eval("return tostring(ShapeClass.Secret)"), "nil");
    EXPECT_EQ(lua_gettop(L()), 0);
}

TEST_F(LuaReflectedMembersTest, ObjectsValuesSequencesAndDelegatesCross)
{
    // Link is declared to return a Shape, but the result carries the typename Square: the binding
    // follows the object's actual class. That is also why Corners can be called on the value of
    // get_next. A null result arrives as nil.
    EXPECT_EQ(Eval("local a, b = Shape.New(1), Square.New(2) local r = a:Link(b) "
                   "return getmetatable(r).__typename .. ' ' .. a:get_next():Corners() .. ' ' .. tostring(a:Link(nil))"),
              "Square 4 nil");
    // The Lua table becomes an int32 array for the call and the returned array becomes a table
    // again, in the same order and counted from 1.
    EXPECT_EQ(Eval("local t = Shape.New(1):Doubled({1, 2, 5}) return #t .. ':' .. table.concat(t, ',')"), "3:2,4,10");
    // Green keeps its 0.5 through the setter, the getter and Faded, while alpha falls from 1 to
    // 0.5, so both directions are checked.
    EXPECT_EQ(Eval("local s = Shape.New(1) s:set_tint(Color.New(1, 0.5, 0.25, 1)) local c = s:Faded(s:get_tint()) "
                   "return getmetatable(c).__typename .. ' ' .. c:get_g() .. ' ' .. c:get_a()"),
              "Color 0.5 0.5");
    // Two calls of Finish raise n to 2. After set_onDone(nil) the third finds no delegate and adds
    // nothing, though the function read earlier in f remains a function.
    EXPECT_EQ(Eval("local s, n = Shape.New(1), 0 s:set_onDone(function() n = n + 1 end) s:Finish() s:Finish() "
                   "local f = s:get_onDone() s:set_onDone(nil) s:Finish() return n .. ' ' .. type(f)"),
              "2 function");
}

TEST_F(LuaReflectedMembersTest, OverloadsGoByCountThenByKindAndOutParametersFollowTheResult)
{
    // Two arguments leave only PickTwo. With one argument the count fits two overloads, and the
    // Lua type decides: the number goes to PickNumber and the string to PickText. The joined
    // results read 123.
    EXPECT_EQ(Eval("local s = Shape.New(1) return s:Pick(5) .. s:Pick('five') .. s:Pick(1, 2)"), "123");
    // No arguments are given for the out parameters, and the void result takes no slot, so half is
    // the first value returned.
    EXPECT_EQ(Eval("local half, rest = Shape.New(1):Split(9) return half .. ' ' .. rest"), "4.5 7");
    // Placeholders for the out parameters are also accepted and do not change the number of
    // results.
    EXPECT_EQ(Eval("return select('#', Shape.New(1):Split(9, 0, 0))"), "2");
}

TEST_F(LuaReflectedMembersTest, DerivedClassesReachTheirManagedBaseThroughTheChain)
{
    // rawget skips metatables, so its nil proves that Sides was not copied into Square's table but
    // is found through the chain.
    EXPECT_EQ(Eval("local q = Square.New(6) return q:Corners() .. ' ' .. q:Sides() .. ' ' .. tostring(rawget(SquareClass, 'Sides'))"),
              "4 6 nil");
    // The link itself: the metatable of the derived class table is the base's ShapeBase, although
    // BindOnce names no base for Square.
    EXPECT_EQ(Eval("return tostring(getmetatable(SquareClass) == ShapeBase)"), "true");
}

TEST_F(LuaReflectedMembersTest, BadReceiversAndArgumentsAreLuaErrors)
{
    // The method is called through the class table so that a receiver of a foreign class can be
    // passed; it must be refused before the C++ body sees it.
    std::string error = ErrorOf("ShapeClass.Sides(Octets.New())");
    EXPECT_NE(error.find(LuaMarshal::kInvalidObjectText), std::string::npos) << error;
    EXPECT_NE(error.find("stack traceback"), std::string::npos) << error;
    error = ErrorOf("ShapeClass.Sides()");
    EXPECT_NE(error.find(LuaMarshal::kInvalidObjectText), std::string::npos) << error;
    // The check is directional: a square may stand for a shape, but a plain shape may not stand
    // for a square.
    error = ErrorOf("SquareClass.Corners(Shape.New(1))");
    EXPECT_NE(error.find(LuaMarshal::kInvalidObjectText), std::string::npos) << error;
    EXPECT_EQ(Eval("return Shape.New(2):SidesPlus(3)"), "5");
    // SidesPlus reads the shape without testing it, so the binding has to refuse nil, a foreign
    // object and a number for free functions just as it does for methods.
    for (const char* receiver : {"nil", "Octets.New()", "5"})
    {
        error = ErrorOf(std::string("ShapeClass.SidesPlus(") + receiver + ", 1)");
        EXPECT_NE(error.find(LuaMarshal::kInvalidObjectText), std::string::npos) << receiver << ": " << error;
    }
    // Object arguments are checked like receivers, against the declared parameter class.
    error = ErrorOf("Shape.New(1):Link(Octets.New())");
    EXPECT_NE(error.find(LuaMarshal::kInvalidObjectText), std::string::npos) << error;
    // Colors are stricter than vectors: a table does not pass for one.
    error = ErrorOf("Shape.New(1):Faded({})");
    EXPECT_NE(error.find(LuaMarshal::kInvalidObjectText), std::string::npos) << error;
    error = ErrorOf("Shape.New(1):set_onDone(5)");
    EXPECT_NE(error.find(LuaMarshal::kInvalidObjectText), std::string::npos) << error;
    // A function is the right Lua type here, but Picky's signature cannot be served by one, so the
    // error speaks of the signature and not of an invalid object.
    error = ErrorOf("Shape.New(1):set_onPick(function() return true end)");
    EXPECT_NE(error.find("delegate of this signature"), std::string::npos) << error;
    // Null needs no conversion, so clearing the field works even for a delegate type that refuses
    // functions.
    EXPECT_EQ(Eval("local s = Shape.New(1) s:set_onPick(nil) return tostring(s:get_onPick())"), "nil");
    error = ErrorOf("Shape.New(1):Fail()");
    EXPECT_NE(error.find("shape refuses"), std::string::npos) << error;
    // Lenient readers: a missing or mistyped number reads as 0, a missing text as null.
    EXPECT_EQ(Eval("local s = Shape.New(1) s:set_sides('x') s:set_label(nil) return s:Sides() .. ' ' .. tostring(s:get_label())"),
              "0 nil");
    // After all the errors above, the same state must still run a plain chunk.
    EXPECT_EQ(Eval("return 'still running'"), "still running");
}
