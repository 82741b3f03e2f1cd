/*
 * Registers the test structs as managed classes through namespace-scope ClassDef objects, each
 * naming kTestImage, which TresselTest::SetUp opens after starting the run time. The fixture also
 * hooks console output into a list behind a mutex, and its query methods read that list under the
 * same lock. Worker hands one task at a time to a long-lived thread and blocks the caller until it
 * has run, while RunAttached uses a fresh thread per call. The exception helpers turn a managed
 * exception, or its absence, into plain strings that tests can compare.
 */
#include "tests/platform/tressel/TestClasses.h"

#include "base/Logging.h"
#include "platform/tressel/Thread.h"

namespace tests
{
using namespace tressel;

void Animal::Fail(String* message) { RaiseArgumentException("%s", StringToUtf8(message).c_str()); }

int32_t Recorder::Boom(int32_t value)
{
    // The call is recorded before the raise, so a test can see that this target ran although it
    // threw: id 2 with value 5 leaves 205.
    s_Calls.push_back(id * 100 + value);
    RaiseException("System", "InvalidOperationException", "boom %d", id);
}

namespace
{
std::mutex g_ConsoleLock;
std::vector<std::string> g_Console;

int CaptureConsole(int, const char* format, va_list args)
{
    std::lock_guard<std::mutex> guard(g_ConsoleLock);
    // The text is formatted here because a va_list is usable only during the call; the list has to
    // hold finished strings.
    g_Console.push_back(VFormatString(format, args));
    return 0;
}

ClassDef<Vector2, void> s_Vector2(kTestImage, "Tests", "Vector2", [](ClassBuilder<Vector2>& c) {
    c.Field("x", &Vector2::x);
    c.Field("y", &Vector2::y);
    c.Method<&Vector2::LengthSquared>("get_sqrMagnitude");
    c.Method<&Vector2::Scale>("Scale");
}, kTypePublic | kTypeSerializable);

ClassDef<Mood, void> s_Mood(kTestImage, "Tests", "Mood");

ClassDef<TestMarkerAttribute, Attribute> s_Marker(kTestImage, "Tests", "TestMarkerAttribute");
ClassDef<TestTextAttribute, Attribute> s_TextAttribute(kTestImage, "Tests", "TestTextAttribute",
                                                       [](ClassBuilder<TestTextAttribute>& c) {
    c.Field("text", &TestTextAttribute::text);
    c.Constructor<&TestTextAttribute::Construct>();
});

int s_AttributeTableRuns = 0;
// The comma expression performs the registration during static initialisation and yields true only
// to give the constant a value. The lambda's own counter tells tests how often it was called.
[[maybe_unused]] const bool s_AttributeTable = (AddAttributeTable([] {
    ++s_AttributeTableRuns;
    // The signature singles out the one-parameter AddLegs, since a two-parameter overload is
    // registered under the same name; 0 is the parameter's index.
    AddParameterAttribute(MethodBySignature(ClassOf<Animal>(), "AddLegs", "System.Int32"), 0,
                          ClassOf<TestTextAttribute>(), "legs");
}), true);

ClassDef<IPet> s_IPet(kTestImage, "Tests", "IPet", [](ClassBuilder<IPet>& c) {
    c.Abstract<String*()>("Pet");
}, kTypePublic | kTypeInterface | kTypeAbstract);

ClassDef<Animal> s_Animal(kTestImage, "Tests", "Animal", [](ClassBuilder<Animal>& c) {
    c.Attribute<TestMarkerAttribute>();
    c.Field("name", &Animal::name).Attribute<TestMarkerAttribute>();
    c.Field("legs", &Animal::legs, kFieldPrivate);
    c.Field("position", &Animal::position);
    c.Field("mood", &Animal::mood);
    c.Field("friendAnimal", &Animal::friendAnimal);
    c.StaticField("s_Favourite", &Animal::s_Favourite);
    c.Constructor<&Animal::Construct>();
    c.Virtual<&Animal::Speak>("Speak");
    c.Method<&Animal::AddLegs>("AddLegs").Attribute<TestMarkerAttribute>();
    c.Method<&Animal::AddLegsTwice>("AddLegs");
    c.Method<&Animal::Fail>("Fail");
    c.Method<&Animal::ReadItem>("ReadItem");
    c.Method<&Animal::Rename>("Rename");
    c.Method<&Animal::Divide>("Divide");
    c.Method<&Animal::Move>("Move");
    c.Method<&Animal::Sum>("Sum");
    c.Method<&Animal::Generic>("Generic").GenericDefinition();
}, kTypePublic | kTypeSerializable);

ClassDef<Dog, Animal> s_Dog(kTestImage, "Tests", "Dog", [](ClassBuilder<Dog>& c) {
    c.Implements<IPet>();
    // Speak is not virtual in C++, so the override exists only through this registration under the
    // same name. A direct C++ call through an Animal pointer still gives "...".
    c.Virtual<&Dog::Speak>("Speak");
    c.Method<&Dog::Pet>("Pet");
});

ClassDef<AbstractShape> s_Shape(kTestImage, "Tests", "AbstractShape", nullptr, kTypePublic | kTypeAbstract);

ClassDef<Holder> s_Holder(kTestImage, "Tests", "Holder", [](ClassBuilder<Holder>& c) {
    c.Field("record", &Holder::record, kFieldPrivate);
    c.Method<&Holder::Dispose>("Dispose");
    c.Finalizer<&Holder::Finalize>();
});

ClassDef<Callback, MulticastDelegate> s_Callback(kTestImage, "Tests", "Callback");
ClassDef<OtherCallback, MulticastDelegate> s_OtherCallback(kTestImage, "Tests", "OtherCallback");

ClassDef<Recorder> s_Recorder(kTestImage, "Tests", "Recorder", [](ClassBuilder<Recorder>& c) {
    c.Field("id", &Recorder::id);
    c.Method<&Recorder::Hit>("Hit");
    c.Method<&Recorder::Boom>("Boom");
    c.Method<&Recorder::StaticHit>("StaticHit");
});

ClassDef<Grumpy> s_Grumpy(kTestImage, "Tests", "Grumpy", [](ClassBuilder<Grumpy>& c) {
    c.Constructor<&Grumpy::Construct>();
});

// Only the namespace and image tell this apart from another List`1, and the leading field keeps
// items from being the first one.
ClassDef<FakeList> s_FakeList(kTestImage, "Tests", "List`1", [](ClassBuilder<FakeList>& c) {
    c.Field("unused", &FakeList::unused);
    c.Field("items", &FakeList::items);
});
} // namespace

void TresselTest::SetUp()
{
    Initialize("Tressel Root Domain");
    ASSERT_NE(OpenAssembly(GetDomain(), kTestImage), nullptr);
    // The list is emptied before the hook goes in, so neither an earlier test's lines nor those of
    // the start-up above can satisfy ConsoleContains.
    ClearConsole();
    SetConsoleOutputHook(&CaptureConsole);
}

void TresselTest::TearDown() { SetConsoleOutputHook(nullptr); }

bool TresselTest::ConsoleContains(const std::string& part)
{
    std::lock_guard<std::mutex> guard(g_ConsoleLock);
    for (const std::string& line : g_Console)
        if (line.find(part) != std::string::npos)
            return true;
    return false;
}

// Returns a copy made under the lock, so the caller can walk it while other threads still log.
std::vector<std::string> TresselTest::ConsoleLines()
{
    std::lock_guard<std::mutex> guard(g_ConsoleLock);
    return g_Console;
}

void TresselTest::ClearConsole()
{
    std::lock_guard<std::mutex> guard(g_ConsoleLock);
    g_Console.clear();
}

// m_Thread is declared last in the class, so the lock, the condition and both flags exist before
// Loop starts to use them.
Worker::Worker() : m_Thread([this] { Loop(); }) {}

Worker::~Worker()
{
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        // Set under the lock, so the change cannot fall between Loop's check of its condition and
        // its sleep, where the notification would be lost.
        m_Stop = true;
    }
    m_Changed.notify_all();
    m_Thread.join();
}

// Returns only after Loop has run the task, so a task may capture the caller's locals by
// reference. A task must not call Run on its own Worker, because Loop holds m_Lock while the task
// runs. Use one calling thread at a time: a second could replace a task that is still pending.
void Worker::Run(std::function<void()> task)
{
    std::unique_lock<std::mutex> guard(m_Lock);
    m_Task = std::move(task);
    m_HasTask = true;
    m_Changed.notify_all();
    m_Changed.wait(guard, [this] { return !m_HasTask; });
}

void Worker::Loop()
{
    std::unique_lock<std::mutex> guard(m_Lock);
    for (;;)
    {
        m_Changed.wait(guard, [this] { return m_HasTask || m_Stop; });
        // A pending task is tested before m_Stop, so it still runs when both are set.
        if (m_HasTask)
        {
            m_Task();
            // Destroys the task's captures before Run is released, while what they refer to still
            // exists.
            m_Task = nullptr;
            m_HasTask = false;
            m_Changed.notify_all();
        }
        else if (m_Stop)
            return;
    }
}

void RunAttached(const std::function<void()>& task)
{
    std::thread thread([&] {
        // A failed assertion leaves only the lambda: the task is skipped, the join still happens
        // and the calling test goes on.
        ASSERT_NE(AttachCurrentThread(GetDomain()), nullptr);
        task();
        DetachCurrentThread();
    });
    thread.join();
}

std::string ExceptionClassName(Object* exception)
{
    return exception ? ClassFullName(exception->klass) : std::string("<none>");
}

std::string ExceptionMessage(Object* exception)
{
    // The cast is unchecked, so a non-null argument has to be an Exception.
    return exception ? StringToUtf8(static_cast<Exception*>(exception)->message) : std::string("<none>");
}

int TestAttributeTableRuns() { return s_AttributeTableRuns; }
} // namespace tests
