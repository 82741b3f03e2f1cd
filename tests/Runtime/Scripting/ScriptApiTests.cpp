/*
 * Exercises the ScriptApi calls of the scripting layer: raisers, class and method queries, thread
 * attachment, finalization and text conversion. The tests look their classes up by name in the
 * test image through the fixture, and a helper turns a thrown managed exception into a pair of
 * class name and message that can be compared. Calls that need threads of their own go through
 * Worker, which keeps its thread, and so its attachment, from one Run to the next. Counters such
 * as the call and finalizer counts are static, so a test resets them or compares with a value read
 * beforehand.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "Runtime/Scripting/ScriptingInvocation.h"
#include "tests/Runtime/Scripting/ScriptingTestSupport.h"

using namespace ScriptingTests;

namespace
{
class ScriptApiTest : public ScriptingTest
{
protected:
    ScriptingClassPtr TestClass(const char* name) { return ScriptApi::FindClass("ScriptingTests.dll", "Tests", name); }
};

// The class and message of what the raiser throws.
std::pair<std::string, std::string> Raised(const std::function<void()>& raise)
{
    // Only managed exceptions are turned into a result. Any other C++ exception passes through to
    // the test framework, so a raiser that throws the wrong kind fails the test instead of giving
    // a pair to compare.
    try
    {
        raise();
    }
    catch (const tressel::ManagedException& exception)
    {
        return {ExceptionClassName(exception.GetObject()), ExceptionMessage(exception.GetObject())};
    }
    // A raiser that returns is reported under a name no class can have. That keeps it apart from
    // an exception whose message is empty, which is what RaiseNullReferenceEmpty gives.
    return {"<nothing>", ""};
}
} // namespace

TEST_F(ScriptApiTest, RaisersThrowTheNamedClassWithTheFormattedMessage)
{
    struct Case
    {
        std::function<void()> raise;
        const char* klass;
        const char* message;
    } cases[] = {
        {[] { ScriptApi::RaiseException("System", "NotSupportedException", "n=%d", 3); }, "System.NotSupportedException",
         "n=3"},
        {[] { ScriptApi::RaiseMovraException("Tag: %s is not defined!", "Enemy"); }, "MovraEngine.MovraException",
         "Tag: Enemy is not defined!"},
        {[] { ScriptApi::RaiseIndexOutOfRange("index %d", 9); }, "System.IndexOutOfRangeException", "index 9"},
        {[] { ScriptApi::RaiseNullReference("%s", "GetRef"); }, "System.NullReferenceException", "GetRef"},
        {[] { ScriptApi::RaiseNullReferenceEmpty(); }, "System.NullReferenceException", ""},
        {[] { ScriptApi::RaiseArgumentException("bad %s", "size"); }, "System.ArgumentException", "bad size"},
        {[] { ScriptApi::RaiseSecurityException("no"); }, "System.Security.SecurityException", "no"},
        {[] { ScriptApi::CheckNotNull(static_cast<const void*>(nullptr)); }, "System.NullReferenceException", "(null)"},
        {[] { ScriptApi::CheckNotNull(0u); }, "System.NullReferenceException", "(null)"},
    };
    // The last two rows of the table reach different overloads of CheckNotNull: the cast to const
    // void* picks the pointer form and the unsigned suffix the integer form.
    for (const Case& c : cases)
    {
        auto raised = Raised(c.raise);
        EXPECT_EQ(raised.first, c.klass);
        EXPECT_EQ(raised.second, c.message);
    }
    // Both overloads must also return quietly for a value that isn't null.
    int value = 1;
    EXPECT_EQ(Raised([&] { ScriptApi::CheckNotNull(&value); }).first, "<nothing>");
    EXPECT_EQ(Raised([] { ScriptApi::CheckNotNull(5u); }).first, "<nothing>");
}

TEST_F(ScriptApiTest, LongMessagesAreCutAtTheBufferSize)
{
    // FailMovra is handed 6000, and the message that arrives holds 5119 characters, which is what
    // a buffer of 5120 bytes can hold beside its terminating zero. The exception is read from the
    // invocation, as Invoke stores it there and doesn't throw.
    ScriptingInvocation invocation(TestClass("Scripted"), "FailMovra");
    invocation.logException = false;
    invocation.AddInt(6000);
    invocation.Invoke();
    EXPECT_EQ(ExceptionClassName(invocation.exception), "MovraEngine.MovraException");
    EXPECT_EQ(ExceptionMessage(invocation.exception), std::string(5119, 'x'));
}

TEST_F(ScriptApiTest, QueriesForwardToTheRunTime)
{
    ScriptingClassPtr withEnum = TestClass("WithEnum");
    ScriptingFieldPtr tiny = ScriptApi::FieldByName(withEnum, "tiny");
    ASSERT_NE(tiny, nullptr);
    EXPECT_EQ(ScriptApi::UnsupportedEnumMessage(tiny),
              "Unsupported enum type 'Tests.Tiny' used for field 'tiny' in class 'WithEnum'");
    // The caller owns the returned C string and releases it with std::free, so the comparison has
    // to come before that call.
    char* typeName = ScriptApi::TypeName(ScriptApi::FieldType(tiny));
    EXPECT_STREQ(typeName, "Tests.Tiny");
    std::free(typeName);
    ScriptingClassPtr tinyClass = ScriptApi::ClassFromType(ScriptApi::FieldType(tiny));
    EXPECT_TRUE(ScriptApi::ClassIsEnum(tinyClass));
    EXPECT_TRUE(ScriptApi::ClassIsValueType(tinyClass));
    // The size is that of the bare value, here 2 bytes, without the header a boxed object carries.
    EXPECT_EQ(ScriptApi::ClassValueSize(tinyClass), 2);

    // Methods: any argument count finds the first of the name; base classes are searched unless flag 8.
    ScriptingClassPtr userScript = TestClass("Script");
    ScriptingClassPtr engineObject = Manager()->GetCommonClasses().engineObject;
    EXPECT_TRUE(ScriptApi::FindMethod(engineObject, "Finalize", -1));
    EXPECT_TRUE(ScriptApi::FindMethod(userScript, "Finalize", -1));
    // Script inherits Finalize, so the lookup above finds it in a base class and this one, limited
    // to the class itself, does not.
    EXPECT_FALSE(ScriptApi::FindMethod(userScript, "Finalize", -1, ScriptApi::kMethodThisClassOnly));
    // Add takes two integers, so asking for three parameters finds nothing. It is also static,
    // which is why the instance-only lookup after it fails even with any parameter count allowed.
    EXPECT_FALSE(ScriptApi::FindMethod(TestClass("Scripted"), "Add", 3));
    EXPECT_FALSE(ScriptApi::FindMethod(TestClass("Scripted"), "Add", -1, ScriptApi::kMethodInstanceOnly));

    // Engine-object accessors answer 0 and null for a null reference.
    EXPECT_EQ(ScriptApi::GetInstanceID(nullptr), 0);
    EXPECT_EQ(ScriptApi::GetCachedNativePtr(nullptr), nullptr);
    EXPECT_EQ(ScriptApi::ObjectFromManaged(nullptr), nullptr);
    // The 4-byte ID at 16 ends at 20, and the pointer after it is aligned to 8 bytes, which puts
    // it at 24.
    EXPECT_EQ(ScriptApi::FieldOffset(ScriptApi::FieldByName(engineObject, "m_InstanceID")), 16);
    EXPECT_EQ(ScriptApi::FieldOffset(ScriptApi::FieldByName(engineObject, "m_CachedPtr")), 24);
}

TEST_F(ScriptApiTest, AFullAttachTableKeepsTheFifthThreadOutOfManagedCode)
{
    ScriptingClassPtr scripted = TestClass("Scripted");
    std::vector<std::unique_ptr<Worker>> holders;
    for (int i = 0; i < tressel::kAttachedThreadTableSize; ++i)
    {
        holders.push_back(std::make_unique<Worker>());
        // Nothing detaches here, so each holder keeps one entry and the table is full when the
        // loop ends.
        holders.back()->Run([] { ASSERT_NE(ScriptApi::AttachCurrentThread(ScriptApi::GetDomain()), nullptr); });
    }

    // The count is taken before the refused calls; if it is unchanged afterwards, the body of Add
    // was not entered.
    const int32_t calls = Scripted::s_Calls;
    Worker fifth;
    fifth.Run([&] {
        EXPECT_EQ(ScriptApi::AttachCurrentThread(ScriptApi::GetDomain()), nullptr);
        EXPECT_FALSE(ScriptApi::CurrentThreadIsAttached());
        ScriptingInvocation add(scripted, "Add");
        add.AddInt(1);
        add.AddInt(2);
        // A refused invocation returns null and leaves the exception null too, so a caller can't
        // tell it from a method that returned null by looking at the exception.
        EXPECT_EQ(add.Invoke(), nullptr);
        EXPECT_EQ(add.exception, nullptr);
        EXPECT_EQ(ScriptApi::NewObject(scripted), nullptr);
        EXPECT_FALSE(ScriptApi::DetachCurrentThread());
    });
    EXPECT_EQ(Scripted::s_Calls, calls);
    EXPECT_TRUE(ConsoleContains("all 4 attached-thread entries are taken")) << Console();
    EXPECT_TRUE(ConsoleContains("refused to invoke a managed method")) << Console();

    // The first holder attaches a second time; one detach leaves it attached.
    holders[0]->Run([] {
        EXPECT_NE(ScriptApi::AttachCurrentThread(ScriptApi::GetDomain()), nullptr);
        EXPECT_TRUE(ScriptApi::DetachCurrentThread());
        EXPECT_TRUE(ScriptApi::CurrentThreadIsAttached());
    });
    // The first holder attached twice and detached once, so its entry is still taken and the fifth
    // thread is refused again.
    fifth.Run([] { EXPECT_EQ(ScriptApi::AttachCurrentThread(ScriptApi::GetDomain()), nullptr); });

    // Its last detach frees the entry for the waiting thread.
    holders[0]->Run([] {
        EXPECT_TRUE(ScriptApi::DetachCurrentThread());
        EXPECT_FALSE(ScriptApi::CurrentThreadIsAttached());
    });
    fifth.Run([&] {
        ASSERT_NE(ScriptApi::AttachCurrentThread(ScriptApi::GetDomain()), nullptr);
        ScriptingInvocation add(scripted, "Add");
        add.AddInt(1);
        add.AddInt(2);
        EXPECT_EQ(*static_cast<int32_t*>(tressel::Unbox(add.Invoke())), 3);
        EXPECT_TRUE(ScriptApi::DetachCurrentThread());
    });

    // A second attach finds the thread's own entry even when an earlier entry is free.
    holders[1]->Run([] { EXPECT_TRUE(ScriptApi::DetachCurrentThread()); });
    // Holders 2 and 3 are left: 4 - 2 = 2. The fifth thread gave back the entry it had taken from
    // holder 0.
    EXPECT_EQ(tressel::AttachedThreadCount(), tressel::kAttachedThreadTableSize - 2);
    // Taking the first free entry would list this thread twice and raise the count to 3. The count
    // is one of threads, so the nested attach leaves it at 2.
    holders[3]->Run([] { EXPECT_NE(ScriptApi::AttachCurrentThread(ScriptApi::GetDomain()), nullptr); });
    EXPECT_EQ(tressel::AttachedThreadCount(), tressel::kAttachedThreadTableSize - 2);
    holders[3]->Run([] {
        EXPECT_TRUE(ScriptApi::DetachCurrentThread());
        EXPECT_TRUE(ScriptApi::CurrentThreadIsAttached());
    });
    // Holder 3 is back to a single attach, so one detach for each of the two empties the table.
    for (size_t i : {2, 3})
        holders[i]->Run([] { EXPECT_TRUE(ScriptApi::DetachCurrentThread()); });
    EXPECT_EQ(tressel::AttachedThreadCount(), 0);
}

TEST_F(ScriptApiTest, HandleRecordsAreReleasedOnceByDisposeAndFinalizer)
{
    RecordHolder::s_Finalized = 0;
    RecordHolder::s_Freed = 0;
    ScriptingClassPtr holderClass = TestClass("RecordHolder");
    RunAttached([&] {
        for (int i = 0; i < 2; ++i)
        {
            // The pointer is local to the lambda, so nothing in the test refers to the two objects
            // once it returns and the collections below can find them dead.
            RecordHolder* holder = static_cast<RecordHolder*>(ScriptApi::NewObject(holderClass));
            holder->record = new NativeRecord{i};
            if (i == 0)
            {
                // Disposed twice by hand, then finalized: one release only.
                ScriptingInvocationNoArgs dispose(ScriptApi::FindMethod(holderClass, "Dispose", 0));
                dispose.object = holder;
                dispose.Invoke();
                dispose.Invoke();
                EXPECT_EQ(holder->record, nullptr);
            }
        }
    });
    // Only the record disposed by hand is gone; the second waits for its finalizer.
    EXPECT_EQ(RecordHolder::s_Freed, 1);
    // One collection need not find and finalize both objects, so up to five are tried. The loop
    // ends early once both finalizers have run.
    for (int attempt = 0; attempt < 5 && RecordHolder::s_Finalized < 2; ++attempt)
        FullCollection();
    EXPECT_EQ(RecordHolder::s_Finalized, 2);
    EXPECT_EQ(RecordHolder::s_Freed, 2);
    // A further collection must not run a finalizer a second time.
    FullCollection();
    EXPECT_EQ(RecordHolder::s_Finalized, 2);
}

TEST_F(ScriptApiTest, StringsConvertWithTheEngineConversions)
{
    // Engine text to a managed string: the units, or none for malformed UTF-8.
    struct ToManaged
    {
        const char* name;
        std::string bytes;
        std::u16string units;
    };
    // The four-byte row is U+1F600: less 0x10000 it is 0xF600, whose upper ten bits 0x3D give
    // 0xD83D and lower ten bits 0x200 give 0xDE00. The last row passes a length of 3, since the
    // constructors would otherwise stop at the zero.
    const ToManaged toManaged[] = {
        {"ASCII and two-byte", "a\xc3\xa9", u"a\u00e9"},
        {"four bytes give a surrogate pair", "\xf0\x9f\x98\x80", std::u16string{0xD83D, 0xDE00}},
        {"an encoded surrogate fails the whole text", "ab\xed\xa0\x80", u""},
        {"a lone continuation byte fails the whole text", "ab\x80", u""},
        {"a sequence cut off at the end keeps the units before it", "ab\xf0\x9f\x98", u"ab"},
        {"a zero byte inside the length is a unit", std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    for (const ToManaged& c : toManaged)
    {
        SCOPED_TRACE(c.name);
        ScriptingStringPtr string = ScriptApi::NewStringWithLength(c.bytes.data(), c.bytes.size());
        ASSERT_NE(string, nullptr);
        EXPECT_EQ(std::u16string(string->Chars(), static_cast<size_t>(string->length)), c.units);
    }
    EXPECT_EQ(ScriptApi::NewString(nullptr), nullptr);
    // Malformed text gives an empty string, while a null pointer gives no string at all.
    EXPECT_EQ(ScriptApi::NewString("ab\x80")->length, 0);

    // Managed string to engine text: pairs combine, every other unit keeps its own value.
    struct ToEngine
    {
        const char* name;
        std::u16string units;
        std::string bytes;
    };
    // The literal in the third row is split because a hex escape takes in every hex digit after
    // it: written in one piece, the letter b would become part of the escape.
    const ToEngine toEngine[] = {
        {"a pair gives four bytes", std::u16string{0xD83D, 0xDE00}, "\xf0\x9f\x98\x80"},
        {"a lone high surrogate gives its three-byte form", std::u16string{0xD83D}, "\xed\xa0\xbd"},
        {"a lone low surrogate between letters", std::u16string{u'a', 0xDC00, u'b'}, "a\xed\xb0\x80" "b"},
        {"a high surrogate before a letter", std::u16string{0xD800, u'x'}, "\xed\xa0\x80x"},
    };
    for (const ToEngine& c : toEngine)
    {
        SCOPED_TRACE(c.name);
        ScriptingStringPtr string = tressel::NewStringUtf16(c.units.data(), static_cast<int32_t>(c.units.size()));
        EXPECT_EQ(ScriptApi::StringToUtf8(string), c.bytes);
        EXPECT_EQ(ScriptApi::StringFieldToUtf8(&string), c.bytes);
    }
    // A null reference becomes empty text, so the result alone doesn't tell null from an empty
    // string.
    EXPECT_EQ(ScriptApi::StringToUtf8(nullptr), "");
}
