#pragma once
// Calls from engine code into managed methods: the argument record with its type
// codes, the invocation records, and the reporting of managed exceptions (message and
// processed managed stack text) to the engine log. No managed exception gets past an
// invocation.
#include <cstdint>
#include <string>

#include "Runtime/Scripting/ScriptApi.h"

// Up to ten arguments; each add writes at the current count (an eleventh is refused).
struct ScriptingArguments
{
    enum
    {
        kMaxArguments = 10,
    };
    enum ArgumentType
    {
        kArgBoolean = 0,
        kArgInt = 1,
        kArgFloat = 2,
        kArgString = 3,
        kArgObject = 4,
        kArgStruct = 5,
        kArgPointer = 6,
    };

    int32_t values[kMaxArguments];
    void* pointers[kMaxArguments];
    int32_t typeCodes[kMaxArguments];
    int32_t count;

    ScriptingArguments();
    // The pointers of values point into this record: it is never copied.
    ScriptingArguments(const ScriptingArguments&) = delete;
    ScriptingArguments& operator=(const ScriptingArguments&) = delete;

    void AddBoolean(bool value);
    void AddInt(int32_t value);
    void AddFloat(float value);
    void AddString(const char* utf8);
    void AddObject(ScriptingObjectPtr object);
    void AddStruct(void* address);
    void AddPointer(void* pointer);
    int Count() const { return count; }
    void Clear();
    void** InArgs() { return pointers; }
};

class ScriptingInvocationNoArgs
{
public:
    ScriptingInvocationNoArgs();
    explicit ScriptingInvocationNoArgs(ScriptingMethodHandle method);

    // Invokes without argument conversion; an exception is kept in `exception`
    // (and logged when logException is set) and gives null.
    virtual ScriptingObjectPtr Invoke(ScriptingExceptionPtr* exception);
    virtual bool Check();

    ScriptingObjectPtr Invoke();
    // Invokes only when Check passes; null otherwise.
    ScriptingObjectPtr CheckAndInvoke();

    ScriptingMethodHandle method;
    ScriptingObjectPtr object;
    int32_t objectInstanceIDContextForException;
    bool logException;
    ScriptingExceptionPtr exception;

protected:
    ScriptingObjectPtr InvokeWith(ScriptingArguments* arguments, ScriptingExceptionPtr* exceptionSlot);
};

class ScriptingInvocation : public ScriptingInvocationNoArgs
{
public:
    ScriptingInvocation();
    explicit ScriptingInvocation(ScriptingMethodHandle method);
    ScriptingInvocation(const char* assemblyFileName, const char* nameSpace, const char* className,
                        const char* methodName);
    ScriptingInvocation(ScriptingClassPtr klass, const char* methodName);

    ScriptingObjectPtr Invoke(ScriptingExceptionPtr* exceptionSlot) override { return InvokeWithArguments(exceptionSlot); }
    // True when the argument count equals the method's parameter count.
    bool Check() override;
    using ScriptingInvocationNoArgs::Invoke;

    ScriptingObjectPtr InvokeWithArguments(ScriptingExceptionPtr* exceptionSlot);
    // True when no exception occurred and the method's boxed boolean result is true.
    bool InvokeReturningBool();
    bool InvokeReturningBool(ScriptingExceptionPtr* exceptionSlot);
    // Lowers the argument count to the method's parameter count.
    void TrimArguments();

    ScriptingArguments& Arguments() { return arguments; }
    void AddBoolean(bool value) { arguments.AddBoolean(value); }
    void AddInt(int32_t value) { arguments.AddInt(value); }
    void AddFloat(float value) { arguments.AddFloat(value); }
    void AddString(const char* utf8) { arguments.AddString(utf8); }
    void AddObject(ScriptingObjectPtr value) { arguments.AddObject(value); }
    void AddStruct(void* address) { arguments.AddStruct(address); }
    void AddPointer(void* pointer) { arguments.AddPointer(pointer); }

    ScriptingArguments arguments;
};

// What ExtractExceptionText fills from a managed exception.
struct ScriptingExceptionText
{
    std::string message;
    std::string processedStackTrace;
    std::string rawStackTrace;
    int32_t errorNum = 0;
    std::string file;
    int32_t line = 0;
};

// Calls a method without arguments on the object, with no invocation record: an exception is
// logged with the instance ID as context. False when one was raised. The per-frame calls of
// behaviours come through here.
bool InvokeWithoutArguments(ScriptingMethodHandle method, ScriptingObjectPtr object, int32_t instanceID);

// Reports the exception to the log as an exception (mode 0x20104) with its instance ID
// as context; a non-empty prefix goes before the message.
void LogScriptingException(ScriptingExceptionPtr exception, int32_t instanceID, const char* prefix);
void ExtractExceptionText(ScriptingExceptionPtr exception, ScriptingExceptionText& record);
void PostprocessStackTrace(const char* rawTrace, std::string& out);
// The engine log's pre-processing hook: adds the managed stack text to messages
// reported on the main thread.
void AppendManagedStackTraceToLog(std::string& message, std::string& processedStack, std::string& rawStack,
                                  int errorNum, std::string& file, int& line, int mode, int instanceID);

// Mode of exception reports.
enum
{
    kScriptingExceptionLogMode = 0x20104,
};
