/*
 * Tests calls from native code into managed methods through ScriptingInvocation, a record of the
 * method, the target object and the arguments. Arguments are added in parameter order, may be
 * checked or trimmed against the method, and are then passed by the invoke call. An exception is
 * kept in the record, copied to an optional slot and, unless logging is switched off, reported to
 * the console and the script log handler. The last tests cover constructor exceptions and the
 * managed stack text attached to log messages.
 */
#include <gtest/gtest.h>

#include <string>

#include "Runtime/Scripting/ScriptingInvocation.h"
#include "base/Logging.h"
#include "tests/Runtime/Scripting/ScriptingTestSupport.h"

using namespace ScriptingTests;

namespace
{
class ScriptingInvocationTest : public ScriptingTest
{
protected:
    ScriptingClassPtr Scripted() { return ScriptApi::FindClass("ScriptingTests.dll", "Tests", "Scripted"); }
    // The same -1 is passed for methods with no, one or two parameters, so the name alone selects
    // the method.
    ScriptingMethodHandle Method(const char* name) { return ScriptApi::FindMethod(Scripted(), name, -1); }
};

// Reads the integer in place inside the boxed object. The caller must know that the call returned
// a boxed 32-bit integer, since neither null nor the type is checked here.
int32_t Int(ScriptingObjectPtr boxed) { return *static_cast<int32_t*>(tressel::Unbox(boxed)); }
} // namespace

TEST_F(ScriptingInvocationTest, EveryArgumentKindReachesTheMethod)
{
    ScriptingObjectPtr object = ScriptApi::NewObject(Scripted());
    ScriptingInvocation describe(Scripted(), "Describe");
    describe.AddString("text");
    describe.AddBoolean(true);
    describe.AddFloat(2.5f);
    describe.AddInt(-7);
    describe.AddObject(object);
    EXPECT_TRUE(describe.Check());
    ScriptingObjectPtr result = describe.Invoke();
    EXPECT_EQ(describe.exception, nullptr);
    EXPECT_EQ(ScriptApi::StringToUtf8(static_cast<ScriptingStringPtr>(result)), "text|1|2.50|-7|Tests.Scripted");
    // The codes follow the order of the Add calls: string 3, boolean 0, float 2, integer 1, object
    // 4.
    const int32_t expectedCodes[] = {3, 0, 2, 1, 4};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(describe.arguments.typeCodes[i], expectedCodes[i]) << i;
    EXPECT_EQ(describe.arguments.values[1], 1);
    // A simple value is stored in the record's own slot and the pointer leads back into that
    // record, so the record has to stay in place until the call is made.
    EXPECT_EQ(describe.arguments.pointers[1], &describe.arguments.values[1]);

    // An out slot travels as a raw pointer, a value type by its address.
    int32_t half = 0;
    // Halve writes its result through the pointer: 9 halved as an integer gives 4.
    ScriptingInvocation halve(Method("Halve"));
    halve.AddInt(9);
    halve.AddPointer(&half);
    halve.Invoke();
    EXPECT_EQ(half, 4);
    EXPECT_EQ(halve.arguments.typeCodes[1], ScriptingArguments::kArgPointer);

    Pair pair{40, 2};
    ScriptingInvocation sum(Method("SumPair"));
    // Only the address is passed, so the pair must still exist when Invoke runs.
    sum.AddStruct(&pair);
    EXPECT_EQ(Int(sum.Invoke()), 42);

    // Instance methods run on the target.
    ScriptingInvocation bump(Method("Bump"));
    bump.object = object;
    bump.Invoke();
    // The same record is invoked a second time, and the result of 2 shows that the count is kept
    // on the target object between calls.
    EXPECT_EQ(Int(bump.Invoke()), 2);
}

TEST_F(ScriptingInvocationTest, ExceptionIsReportedWithMessageAndProcessedStackText)
{
    ScriptingInvocation invocation("ScriptingTests.dll", "Tests", "Scripted", "FailDeep");
    ASSERT_TRUE(invocation.method);
    invocation.objectInstanceIDContextForException = 1234;
    invocation.AddString("broken on purpose");
    EXPECT_EQ(invocation.Invoke(), nullptr);
    ASSERT_NE(invocation.exception, nullptr);
    EXPECT_EQ(ExceptionClassName(invocation.exception), "System.InvalidOperationException");

    // The console gets the message and the raw managed stack, innermost frame first.
    std::string console = Console();
    size_t message = console.find("System.InvalidOperationException: broken on purpose");
    size_t inner = console.find("  at Tests.Scripted.Fail (System.String)");
    size_t outer = console.find("  at Tests.Scripted.FailDeep (System.String)");
    ASSERT_NE(message, std::string::npos) << console;
    ASSERT_NE(inner, std::string::npos) << console;
    ASSERT_NE(outer, std::string::npos) << console;
    // Comparing positions proves the order: the message, then the frame that threw, then its
    // caller.
    EXPECT_LT(message, inner);
    EXPECT_LT(inner, outer);
    EXPECT_NE(console.find("(Filename: currently not available on tressel Line: -1)"), std::string::npos) << console;

    // The script log handler gets the processed stack, as an exception.
    std::vector<HandledLog> logs = HandledLogs();
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_EQ(logs[0].logType, kLogTypeException);
    EXPECT_EQ(logs[0].message, "System.InvalidOperationException: broken on purpose");
    EXPECT_NE(logs[0].stack.find("Tests.Scripted.Fail (System.String)\n"), std::string::npos) << logs[0].stack;
    // The "  at " prefix belongs to the raw stack in the console; the processed text for the
    // handler must not contain it.
    EXPECT_EQ(logs[0].stack.find("  at "), std::string::npos) << logs[0].stack;

    // The project folder is handed to the managed side once per process.
    EXPECT_EQ(ProjectFolderCalls(), 1);
    EXPECT_EQ(ProjectFolderSeen(), "TRESSELTOBEIMPLEMENTED");
    // Another logged exception, from a different method, must not hand the folder over again;
    // otherwise the count would become 2.
    ScriptingInvocation again(Method("Fail"));
    again.AddString("again");
    again.Invoke();
    EXPECT_EQ(ProjectFolderCalls(), 1);
}

TEST_F(ScriptingInvocationTest, WithLoggingOffOnlyTheCaughtExceptionIsKept)
{
    ScriptingInvocation invocation(Method("Fail"));
    invocation.logException = false;
    invocation.AddString("quiet");
    ScriptingExceptionPtr slot = nullptr;
    EXPECT_EQ(invocation.Invoke(&slot), nullptr);
    // The caller's slot and the record's own field refer to the same exception object.
    EXPECT_EQ(slot, invocation.exception);
    EXPECT_EQ(ExceptionMessage(invocation.exception), "quiet");
    EXPECT_EQ(Console(), "");
    EXPECT_TRUE(HandledLogs().empty());
}

TEST_F(ScriptingInvocationTest, CheckTrimAndReturningBool)
{
    // One argument too many: Check fails and CheckAndInvoke returns null. Trimming cuts the list
    // from two to the method's one parameter and keeps the first, so the call then returns 5.
    ScriptingInvocation one(Method("OneParameter"));
    one.AddInt(5);
    one.AddInt(6);
    EXPECT_FALSE(one.Check());
    EXPECT_EQ(one.CheckAndInvoke(), nullptr);
    one.TrimArguments();
    EXPECT_EQ(one.arguments.Count(), 1);
    EXPECT_TRUE(one.Check());
    EXPECT_EQ(Int(one.CheckAndInvoke()), 5);

    // The counter is static and shared by the tests, so it is compared with its value from before
    // the call and not with zero.
    int32_t calls = Scripted::s_Calls;
    ScriptingInvocation add(Method("Add"));
    add.AddInt(1);
    // Too few arguments are refused before the method is entered, which is why the counter must
    // not move.
    EXPECT_EQ(add.CheckAndInvoke(), nullptr);
    EXPECT_EQ(Scripted::s_Calls, calls);

    ScriptingInvocationNoArgs noArgs(Method("Bump"));
    EXPECT_TRUE(noArgs.Check());

    struct Case
    {
        float value;
        bool expected;
    } cases[] = {{1.5f, true}, {-1.0f, false}, {0.0f, false}};
    for (const Case& c : cases)
    {
        ScriptingInvocation positive(Method("IsPositive"));
        positive.AddFloat(c.value);
        EXPECT_EQ(positive.InvokeReturningBool(), c.expected) << c.value;
    }
    ScriptingInvocation failing(Method("Fail"));
    failing.logException = false;
    failing.AddString("no");
    ScriptingExceptionPtr slot = nullptr;
    // A call that throws also reads as false, so only the exception slot tells it apart from a
    // method that really returned false.
    EXPECT_FALSE(failing.InvokeReturningBool(&slot));
    EXPECT_NE(slot, nullptr);

    // A failed lookup does not stop the construction; it leaves the method empty, which a caller
    // can test before invoking.
    ScriptingInvocation missing("ScriptingTests.dll", "Tests", "NoSuchClass", "Add");
    EXPECT_FALSE(missing.method);

    // The record holds ten arguments; more are refused rather than written past its end.
    ScriptingArguments arguments;
    // The values 0 to 9 fill the ten slots and the last two calls are refused, so the count stays
    // at 10 and slot 9 still holds 9.
    for (int i = 0; i < 12; ++i)
        arguments.AddInt(i);
    EXPECT_EQ(arguments.Count(), 10);
    EXPECT_EQ(arguments.values[9], 9);
    EXPECT_TRUE(ConsoleContains("at most 10 arguments"));
}

TEST_F(ScriptingInvocationTest, ConstructObjectLogsTheConstructorException)
{
    ScriptingObjectPtr grumpy = ScriptApi::NewObject(ScriptApi::FindClass("ScriptingTests.dll", "Tests", "Grumpy"));
    ScriptApi::ConstructObject(grumpy);
    EXPECT_TRUE(ConsoleContains("System.InvalidOperationException: not in this mood")) << Console();
    ScriptingExceptionPtr exception = nullptr;
    // The raw variant hands the exception to the caller through the slot, whereas ConstructObject
    // above reports it to the console.
    ScriptApi::ConstructObjectRaw(grumpy, &exception);
    EXPECT_EQ(ExceptionMessage(exception), "not in this mood");
    ClearConsole();
    ScriptApi::ConstructObject(nullptr);
    EXPECT_EQ(Console(), "");
}

TEST_F(ScriptingInvocationTest, LogMessagesOnTheMainThreadGetTheManagedStack)
{
    struct Case
    {
        int mode;
        bool stack;
        bool position;
    } cases[] = {
        {kLogModeError, true, true},
        {kLogModeError | kLogModeNoFileLine, true, false},
        {kLogModeError | kLogModeNoStackText, false, false},
    };
    // Each row states whether the stack text and the source position should appear. Comparing the
    // search result with that flag tests absence as well as presence.
    for (const Case& c : cases)
    {
        ClearConsole();
        ScriptingInvocation log(Method("Log"));
        log.AddString("from script");
        log.AddInt(c.mode);
        log.Invoke();
        std::vector<HandledLog> logs = HandledLogs();
        ASSERT_EQ(logs.size(), 1u) << c.mode;
        EXPECT_EQ(logs[0].message, "from script");
        EXPECT_EQ(logs[0].stack.find("Tests.Scripted.Log (System.String,System.Int32)") != std::string::npos, c.stack)
            << logs[0].stack;
        EXPECT_EQ(logs[0].stack.find("[Scripted.cs line 42]") != std::string::npos, c.position) << logs[0].stack;
        EXPECT_EQ(ConsoleContains("  at Tests.Scripted.Log"), c.stack) << Console();
    }

    // No managed frames, no stack text.
    ClearConsole();
    ErrorString("native only");
    ASSERT_EQ(HandledLogs().size(), 1u);
    EXPECT_EQ(HandledLogs()[0].stack, "");

    // Another thread's messages get none either.
    ClearConsole();
    // The checks after this call rely on the worker having finished, because they read the logs
    // straight away.
    RunAttached([&] {
        ScriptingInvocation log(Method("Log"));
        log.AddString("from a worker");
        log.AddInt(kLogModeError);
        log.Invoke();
    });
    ASSERT_EQ(HandledLogs().size(), 1u);
    EXPECT_EQ(HandledLogs()[0].message, "from a worker");
    EXPECT_EQ(HandledLogs()[0].stack, "");
}
