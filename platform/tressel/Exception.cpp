/*
 * Turns run-time failures into C++ exceptions that carry a managed exception object. The
 * formatting raisers pick a class, build the message in a fixed buffer, create the object with
 * NewException and pass it to Raise, which adds stack text and throws a ManagedException. Stack
 * text comes from the calling thread's chain of ManagedFrame scopes. Running out of memory takes
 * its own path: PrepareOutOfMemory has to run first, or RaiseOutOfMemory falls back to
 * std::bad_alloc. The cast and null checks at the end are thin callers of the same raisers.
 */
#include "platform/tressel/Exception.h"

#include <cstdarg>
#include <cstdio>
#include <new>

#include "base/Logging.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/GCHandle.h"
#include "platform/tressel/Registration.h"

namespace tressel
{
namespace detail
{
// Head of this thread's frame chain, null outside any managed call. Constant initialization lets
// every ManagedFrame touch it without a first-use check.
constinit __attribute__((tls_model("initial-exec"))) thread_local ManagedFrame* t_InnermostFrame = nullptr;
}

namespace
{

// Made at start-up: raising for lack of memory must not allocate.
GCHandle g_OutOfMemory = 0;

[[noreturn]] void RaiseFormatted(Class* exceptionClass, const char* format, va_list args)
{
    char message[kExceptionMessageBufferSize];
    // Writes at most 5119 characters and a terminator, so an overlong message is cut instead of
    // overrunning the buffer.
    std::vsnprintf(message, sizeof(message), format, args);
    Raise(NewException(exceptionClass, message));
}

// An unknown name falls back to the base Exception class, so a misspelt name still throws, but
// handlers for the intended class will not match it.
Class* CoreExceptionClass(const char* nameSpace, const char* name)
{
    Class* klass = ClassFromName(CoreLibraryImage(), nameSpace, name);
    return klass ? klass : ClassOf<Exception>();
}
} // namespace

ManagedException::ManagedException(Exception* exception) : m_Handle(NewGCHandle(exception)) {}

// Each copy takes a handle of its own, because each destructor frees one. Sharing the number would
// let the first copy destroyed release the object while another copy is still in flight.
ManagedException::ManagedException(const ManagedException& other) : m_Handle(NewGCHandle(other.GetObject())) {}

ManagedException::~ManagedException() { FreeGCHandle(m_Handle); }

Exception* ManagedException::GetObject() const { return static_cast<Exception*>(GCHandleTarget(m_Handle)); }

Exception* NewException(Class* exceptionClass, const char* message)
{
    Exception* exception = static_cast<Exception*>(NewObject(exceptionClass));
    if (exception == nullptr)
        return nullptr;
    exception->message = NewString(message ? message : "");
    return exception;
}

void Raise(Object* object)
{
    Exception* exception = static_cast<Exception*>(object);
    if (exception == nullptr)
        RaiseNullReferenceEmpty();
    // An object that already has stack text keeps it, so throwing it again still reports where it
    // was first raised.
    if (exception->stackTrace == nullptr && IsInstanceOf(exception, ClassOf<Exception>()))
        exception->stackTrace = NewString(FormatStackTrace(CaptureStack(0)).c_str());
    throw ManagedException(exception);
}

void RaiseException(const char* nameSpace, const char* name, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RaiseFormatted(CoreExceptionClass(nameSpace, name), format, args);
}

void RaiseExceptionOfClass(Class* exceptionClass, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RaiseFormatted(exceptionClass ? exceptionClass : ClassOf<Exception>(), format, args);
}

void RaiseIndexOutOfRange(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RaiseFormatted(CoreExceptionClass("System", "IndexOutOfRangeException"), format, args);
}

void RaiseNullReference(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RaiseFormatted(CoreExceptionClass("System", "NullReferenceException"), format, args);
}

void RaiseNullReferenceEmpty()
{
    Raise(NewException(CoreExceptionClass("System", "NullReferenceException"), ""));
}

void RaiseArgumentException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RaiseFormatted(CoreExceptionClass("System", "ArgumentException"), format, args);
}

void RaiseSecurityException(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    RaiseFormatted(CoreExceptionClass("System.Security", "SecurityException"), format, args);
}

// Later calls keep the object made by the first one.
void PrepareOutOfMemory()
{
    if (g_OutOfMemory == 0)
        g_OutOfMemory = NewGCHandle(NewException(CoreExceptionClass("System", "OutOfMemoryException"),
                                                 "Out of memory."));
}

// Throws the one prepared object directly. Going through Raise would build stack text, which needs
// memory just when there is none, so this exception gets no trace here.
void RaiseOutOfMemory()
{
    Object* exception = GCHandleTarget(g_OutOfMemory);
    if (exception == nullptr)
        throw std::bad_alloc();
    throw ManagedException(static_cast<Exception*>(exception));
}

void RaiseInvalidCast(const Class* from, const Class* to)
{
    RaiseException("System", "InvalidCastException", "Cannot cast from source type '%s' to destination type '%s'.",
                   ClassFullName(from).c_str(), ClassFullName(to).c_str());
}

void CheckNotNull(const void* pointer)
{
    if (pointer == nullptr)
        RaiseNullReference("(null)");
}

// Overload for GC handles, where 0 is what NewGCHandle gives for a null object.
void CheckNotNull(uint32_t handle)
{
    if (handle == 0)
        RaiseNullReference("(null)");
}

Object* CastClass(Object* object, const Class* klass)
{
    if (object == nullptr || IsSubclassOf(object->klass, klass))
        return object;
    RaiseInvalidCast(object->klass, klass);
}

Object* CastClassExact(Object* object, const Class* klass)
{
    if (object == nullptr || object->klass == klass)
        return object;
    RaiseInvalidCast(object->klass, klass);
}

std::vector<StackFrame> CaptureStack(int skip)
{
    std::vector<StackFrame> frames;
    int index = 0;
    // Walks from the innermost frame outwards. With C called by B called by A, a skip of 1 yields
    // B, A; a skip of 3 or more yields an empty list.
    for (const ManagedFrame* frame = detail::t_InnermostFrame; frame; frame = frame->m_Caller, ++index)
        if (index >= skip)
            frames.push_back(frame->m_Frame);
    return frames;
}

std::string FormatStackTrace(const std::vector<StackFrame>& frames)
{
    std::string text;
    for (const StackFrame& frame : frames)
    {
        // Frames with no method or no class have nothing to print and are left out, so the text
        // can have fewer lines than there are frames.
        if (frame.method == nullptr || frame.method->klass == nullptr)
            continue;
        text += std::string("  at ") + ClassFullName(frame.method->klass) + "." + frame.method->name + " (";
        for (size_t i = 0; i < frame.method->params.size(); ++i)
        {
            // The separator goes before each parameter but the first: two parameters give one
            // comma and no space.
            text += i ? "," : "";
            text += TypeName(frame.method->params[i]);
        }
        text += ")";
        if (frame.file != nullptr)
            text += std::string(" [") + SourceRelativeFileName(frame.file) + ":" + std::to_string(frame.line) + "]";
        text += "\n";
    }
    return text;
}
} // namespace tressel
