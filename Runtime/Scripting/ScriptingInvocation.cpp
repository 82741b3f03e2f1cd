/*
 * Builds calls into managed methods and turns raised exceptions into log entries. Arguments gather
 * in a fixed record of slots, the runtime is called with an exception slot, and a filled slot is
 * kept, logged if wanted, and answered with null. Reporting an exception itself calls managed
 * helpers that format the message and the stack text. Those inner invocations switch their own
 * logging off, so a failing formatter does not start another report of the same kind.
 */
#include "Runtime/Scripting/ScriptingInvocation.h"

#include <cstring>

#include "Runtime/Scripting/ScriptingManager.h"
#include "base/Logging.h"
#include "base/ThreadId.h"
#include "platform/tressel/Registration.h"
#include "platform/tressel/Runtime.h"

namespace
{
// An eleventh argument would write past the record; it is refused instead.
bool HasRoom(const ScriptingArguments& arguments)
{
    // Slots 0 to 9 are valid. At a count of 10 the add function returns early and the record stays
    // unchanged.
    if (arguments.count < ScriptingArguments::kMaxArguments)
        return true;
    ErrorString("A scripting invocation takes at most 10 arguments; the extra argument is dropped");
    return false;
}

// Invokers only read the slots, and an empty record's are all null: one shared record
// serves every call without arguments instead of a fresh one cleared per call.
void** NoArguments()
{
    // The cast only fits the runtime's parameter type. The array itself is const, so writing
    // through the returned pointer would be undefined behaviour.
    static void* const kNoArguments[ScriptingArguments::kMaxArguments] = {};
    return const_cast<void**>(kNoArguments);
}
} // namespace

ScriptingArguments::ScriptingArguments() { Clear(); }

void ScriptingArguments::Clear()
{
    std::memset(values, 0, sizeof(values));
    std::memset(pointers, 0, sizeof(pointers));
    std::memset(typeCodes, 0, sizeof(typeCodes));
    count = 0;
}

void ScriptingArguments::AddBoolean(bool value)
{
    if (!HasRoom(*this))
        return;
    // The value sits in the slot with the same index and the pointer aims at it. With count 2,
    // values[2] is filled, pointers[2] refers to it and count becomes 3. The record therefore has
    // to stay alive until the call returns.
    values[count] = value ? 1 : 0;
    pointers[count] = &values[count];
    typeCodes[count++] = kArgBoolean;
}

void ScriptingArguments::AddInt(int32_t value)
{
    if (!HasRoom(*this))
        return;
    values[count] = value;
    pointers[count] = &values[count];
    typeCodes[count++] = kArgInt;
}

void ScriptingArguments::AddFloat(float value)
{
    if (!HasRoom(*this))
        return;
    // Copies the float's bits into the integer slot. A plain assignment would convert the number,
    // so 1.5f would arrive as the integer 1.
    std::memcpy(&values[count], &value, sizeof(value));
    pointers[count] = &values[count];
    typeCodes[count++] = kArgFloat;
}

void ScriptingArguments::AddString(const char* utf8)
{
    if (!HasRoom(*this))
        return;
    // Strings are passed as the managed object itself, not as the address of a slot, so
    // values[count] stays unused.
    pointers[count] = ScriptApi::NewString(utf8);
    typeCodes[count++] = kArgString;
}

void ScriptingArguments::AddObject(ScriptingObjectPtr object)
{
    if (!HasRoom(*this))
        return;
    pointers[count] = object;
    typeCodes[count++] = kArgObject;
}

void ScriptingArguments::AddStruct(void* address)
{
    if (!HasRoom(*this))
        return;
    // Only the address is kept, so the caller's struct must outlive the invocation.
    pointers[count] = address;
    typeCodes[count++] = kArgStruct;
}

void ScriptingArguments::AddPointer(void* pointer)
{
    if (!HasRoom(*this))
        return;
    // The pointer is handed over unchanged. ExtractExceptionText uses this to pass the addresses
    // of two locals that the managed method fills.
    pointers[count] = pointer;
    typeCodes[count++] = kArgPointer;
}

ScriptingInvocationNoArgs::ScriptingInvocationNoArgs() : ScriptingInvocationNoArgs(ScriptingMethodHandle()) {}

// By default the target object is null, as a static method needs, the exception context is 0 and
// exceptions are logged. Callers change the public fields before invoking.
ScriptingInvocationNoArgs::ScriptingInvocationNoArgs(ScriptingMethodHandle methodHandle)
    : method(methodHandle), object(nullptr), objectInstanceIDContextForException(0), logException(true),
      exception(nullptr)
{
}

// The slot must not be null: it is cleared before the call, because a value left from an earlier
// call would look like a new failure. The exception member is written only on failure and keeps
// the last one after a later success, so test the slot to judge a call.
ScriptingObjectPtr ScriptingInvocationNoArgs::InvokeWith(ScriptingArguments* arguments,
                                                         ScriptingExceptionPtr* exceptionSlot)
{
    *exceptionSlot = nullptr;
    ScriptingObjectPtr result = ScriptApi::InvokeMethod(method, object, arguments, exceptionSlot, false);
    if (*exceptionSlot == nullptr)
        return result;
    exception = *exceptionSlot;
    if (logException)
        LogScriptingException(exception, objectInstanceIDContextForException, nullptr);
    return nullptr;
}

ScriptingObjectPtr ScriptingInvocationNoArgs::Invoke(ScriptingExceptionPtr* exceptionSlot)
{
    *exceptionSlot = nullptr;
    // Goes straight to the runtime with the shared empty slots, passing by the argument record.
    // The method handle is not tested here, so callers have to check it first.
    ScriptingObjectPtr result = tressel::InvokeMethod(method.method, object, NoArguments(), exceptionSlot);
    if (*exceptionSlot == nullptr)
        return result;
    exception = *exceptionSlot;
    if (logException)
        LogScriptingException(exception, objectInstanceIDContextForException, nullptr);
    return nullptr;
}

bool InvokeWithoutArguments(ScriptingMethodHandle method, ScriptingObjectPtr object, int32_t instanceID)
{
    ScriptingExceptionPtr exception = nullptr;
    tressel::InvokeMethod(method.method, object, NoArguments(), &exception);
    if (exception == nullptr)
        return true;
    LogScriptingException(exception, instanceID, nullptr);
    return false;
}

bool ScriptingInvocationNoArgs::Check() { return true; }

ScriptingObjectPtr ScriptingInvocationNoArgs::Invoke()
{
    ScriptingExceptionPtr slot = nullptr;
    // The overload with a slot is virtual, so on a ScriptingInvocation this reaches the version
    // that passes the arguments. The slot is dropped; the exception member still holds a raised
    // exception.
    return Invoke(&slot);
}

ScriptingObjectPtr ScriptingInvocationNoArgs::CheckAndInvoke()
{
    // Check is virtual too: the base accepts every call, while ScriptingInvocation compares the
    // argument count.
    if (!Check())
        return nullptr;
    ScriptingExceptionPtr slot = nullptr;
    return Invoke(&slot);
}

ScriptingInvocation::ScriptingInvocation() = default;

ScriptingInvocation::ScriptingInvocation(ScriptingMethodHandle methodHandle) : ScriptingInvocationNoArgs(methodHandle) {}

ScriptingInvocation::ScriptingInvocation(const char* assemblyFileName, const char* nameSpace, const char* className,
                                         const char* methodName)
{
    // If the class or the method is not found, the handle stays empty, and callers test it before
    // invoking.
    if (ScriptingClassPtr klass = ScriptApi::FindClass(assemblyFileName, nameSpace, className))
        method = ScriptApi::FindMethod(klass, methodName, -1);
}

ScriptingInvocation::ScriptingInvocation(ScriptingClassPtr klass, const char* methodName)
{
    if (klass != nullptr)
        method = ScriptApi::FindMethod(klass, methodName, -1);
}

bool ScriptingInvocation::Check()
{
    // The handle is tested first so that no parameter count is asked of an empty one. Two added
    // arguments against a method with one parameter give false.
    return method && arguments.Count() == ScriptApi::MethodParamCount(method.method);
}

ScriptingObjectPtr ScriptingInvocation::InvokeWithArguments(ScriptingExceptionPtr* exceptionSlot)
{
    return InvokeWith(&arguments, exceptionSlot);
}

bool ScriptingInvocation::InvokeReturningBool()
{
    ScriptingExceptionPtr slot = nullptr;
    return InvokeReturningBool(&slot);
}

bool ScriptingInvocation::InvokeReturningBool(ScriptingExceptionPtr* exceptionSlot)
{
    ScriptingObjectPtr result = Invoke(exceptionSlot);
    // The order of the tests matters: only a call without exception and with a result is unboxed.
    // The boxed memory is read as a bool without a type check, so the method must return one.
    return *exceptionSlot == nullptr && result != nullptr && *static_cast<bool*>(tressel::Unbox(result));
}

void ScriptingInvocation::TrimArguments()
{
    // Three arguments for a method with one parameter become a count of 1; the other slots keep
    // their contents but no longer count. A count that is already lower is left alone. The method
    // must be set before this is called.
    int parameters = ScriptApi::MethodParamCount(method.method);
    if (arguments.count > parameters)
        arguments.count = parameters;
}

namespace
{
CommonScriptingClasses* CommonClasses()
{
    ScriptingManager* manager = GetScriptingManager();
    return manager ? &manager->GetCommonClasses() : nullptr;
}

// Shared by the whole process, so the project folder is handed over at most once.
bool g_ProjectFolderSet = false;
} // namespace

void LogScriptingException(ScriptingExceptionPtr exception, int32_t instanceID, const char* prefix)
{
    ScriptingExceptionText record;
    // A null exception leaves the record at its defaults, and an entry with an empty message,
    // apart from the prefix, is still logged.
    ExtractExceptionText(exception, record);
    if (prefix != nullptr && *prefix != '\0')
        record.message = prefix + record.message;
    LogMessageToConsoleAndHandlers(record.message.c_str(), record.processedStackTrace.c_str(),
                                   record.rawStackTrace.c_str(), record.errorNum, record.file.c_str(), record.line,
                                   kScriptingExceptionLogMode, instanceID, 0);
}

void ExtractExceptionText(ScriptingExceptionPtr exception, ScriptingExceptionText& record)
{
    if (exception == nullptr)
        return;
    CommonScriptingClasses* common = CommonClasses();
    ScriptingStringPtr message = nullptr;
    ScriptingStringPtr stackTrace = nullptr;
    if (common != nullptr && common->extractStringFromExceptionInternal)
    {
        ScriptingInvocation invocation(common->extractStringFromExceptionInternal);
        // With logging on, an exception inside the formatter would go to LogScriptingException,
        // which calls this function again.
        invocation.logException = false;
        invocation.AddObject(exception);
        invocation.AddPointer(&message);
        invocation.AddPointer(&stackTrace);
        ScriptingExceptionPtr failure = nullptr;
        invocation.Invoke(&failure);
        if (failure != nullptr)
        {
            // Only the class name of the second exception is reported, since formatting it would
            // need the method that just failed. The record stays unfilled.
            ErrorString(std::string("Couldn't extract exception string from exception (another exception of class '") +
                        ScriptApi::ClassName(ScriptApi::ObjectClass(failure)) +
                        "' was thrown while processing the stack trace)");
            return;
        }
    }
    else if (tressel::IsInstanceOf(exception, tressel::ClassOf<tressel::Exception>()))
    {
        // Without the managed formatter the exception's own message and trace still say what failed.
        tressel::Exception* managed = static_cast<tressel::Exception*>(exception);
        message = managed->message;
        stackTrace = managed->stackTrace;
    }
    if (message != nullptr)
        record.message = ScriptApi::StringToUtf8(message);
    if (stackTrace != nullptr)
        record.rawStackTrace = ScriptApi::StringToUtf8(stackTrace);
    PostprocessStackTrace(record.rawStackTrace.c_str(), record.processedStackTrace);
    record.errorNum = 0;
    record.file = "currently not available on tressel";
    // Error number, file and line are fixed values here, not read from the exception.
    record.line = -1;
}

// Leaves out untouched when there is no manager, when the managed method is missing or when it
// raises, so callers keep what the string held before.
void PostprocessStackTrace(const char* rawTrace, std::string& out)
{
    CommonScriptingClasses* common = CommonClasses();
    if (common == nullptr)
        return;
    if (!g_ProjectFolderSet)
    {
        // Set before the call on purpose of order: a failure below is logged through
        // LogScriptingException, which comes back into this function, and the flag makes that
        // second pass skip this block.
        g_ProjectFolderSet = true;
        if (common->setProjectFolder)
        {
            ScriptingInvocation invocation(common->setProjectFolder);
            invocation.logException = false;
            invocation.AddString("TRESSELTOBEIMPLEMENTED");
            ScriptingExceptionPtr failure = nullptr;
            invocation.Invoke(&failure);
            if (failure != nullptr)
                LogScriptingException(failure, 0, nullptr);
        }
    }
    if (!common->postprocessStacktrace)
        return;
    ScriptingInvocation invocation(common->postprocessStacktrace);
    invocation.logException = false;
    invocation.AddString(rawTrace ? rawTrace : "");
    invocation.AddBoolean(true);
    ScriptingExceptionPtr failure = nullptr;
    ScriptingObjectPtr result = invocation.Invoke(&failure);
    if (failure != nullptr)
    {
        // Printed directly, because LogScriptingException would run this same postprocessing
        // again.
        ConsolePrintf("Failed to postprocess stacktrace\n");
        return;
    }
    out = ScriptApi::StringToUtf8(static_cast<ScriptingStringPtr>(result));
}

void AppendManagedStackTraceToLog(std::string&, std::string& processedStack, std::string& rawStack, int,
                                  std::string& file, int& line, int mode, int)
{
    // Managed code may run only on a thread attached to the runtime, and a message can opt out
    // through its mode bits. In these cases the stack strings stay as they came in.
    if (!CurrentThreadIsMainThread() || !ScriptApi::CurrentThreadIsAttached() || (mode & kLogModeNoStackText) != 0)
        return;
    // Passing true keeps a missing class silent. An error raised here would go to the very log
    // this hook serves.
    ScriptingClassPtr utility = ScriptApi::FindClassInEngineAssembly("StackTraceUtility", true);
    ScriptingMethodHandle extract = ScriptApi::FindMethod(utility, "ExtractStackTrace", 0);
    if (utility == nullptr || !extract)
        return;
    ScriptingInvocation invocation(extract);
    invocation.logException = false;
    ScriptingExceptionPtr failure = nullptr;
    ScriptingObjectPtr result = invocation.Invoke(&failure);
    if (failure != nullptr)
    {
        ConsolePrintf("Failed to extract tressel stacktrace from Log message\n");
        return;
    }
    rawStack = ScriptApi::StringToUtf8(static_cast<ScriptingStringPtr>(result));
    if (rawStack.empty())
        return;
    if ((mode & kLogModeNoFileLine) == 0)
        rawStack = FormatString("%s\n[%s line %d]", rawStack.c_str(), file.c_str(), line);
    PostprocessStackTrace(rawStack.c_str(), processedStack);
}
