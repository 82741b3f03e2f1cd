#pragma once
// Managed exceptions: C++ exceptions carrying the managed exception object, the
// raisers the internal calls use, and the per-thread stack of managed frames from
// which an exception's stack text is made.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/tressel/Object.h"

namespace tressel
{
struct Method;

// Layout of System.Exception.
struct Exception : Object
{
    String* message;
    String* stackTrace;
    Exception* innerException;
};

// What is thrown through native frames. It keeps its object alive with a GC handle,
// since the C++ exception itself lives in memory the collector does not scan.
class ManagedException
{
public:
    explicit ManagedException(Exception* exception);
    ManagedException(const ManagedException& other);
    ManagedException& operator=(const ManagedException&) = delete;
    ~ManagedException();

    Exception* GetObject() const;

private:
    uint32_t m_Handle;
};

// Longest message the raisers format; longer text is cut.
constexpr int kExceptionMessageBufferSize = 5120;

// A new exception of the class with the message; nothing is thrown.
Exception* NewException(Class* exceptionClass, const char* message);
// Throws the object (the stack text is captured when it has none yet).
[[noreturn]] void Raise(Object* exception);
// A core-library exception class by namespace and name.
[[noreturn]] void RaiseException(const char* nameSpace, const char* name, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
[[noreturn]] void RaiseExceptionOfClass(Class* exceptionClass, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
[[noreturn]] void RaiseIndexOutOfRange(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseNullReference(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseNullReferenceEmpty();
[[noreturn]] void RaiseArgumentException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseSecurityException(const char* format, ...) __attribute__((format(printf, 1, 2)));
[[noreturn]] void RaiseOutOfMemory();
// Makes the out-of-memory exception ahead of need (start-up).
void PrepareOutOfMemory();
[[noreturn]] void RaiseInvalidCast(const Class* from, const Class* to);
void CheckNotNull(const void* pointer);
void CheckNotNull(uint32_t handle);
// The object when its class is the class or derives from it, null for null; else
// raises InvalidCastException.
Object* CastClass(Object* object, const Class* klass);
// The object when its class is exactly the class, null for null; else raises.
Object* CastClassExact(Object* object, const Class* klass);

// One managed frame: the method, and the source position when known.
struct StackFrame
{
    const Method* method;
    const char* file;
    int32_t line;
};

// A frame for the lifetime of the scope; invocation makes one per call. Frames link
// to their caller's on the C++ stack, so entering one costs no allocation.
class ManagedFrame;
namespace detail
{
// Initial-exec: the run time is linked into the program, and this is used on every call.
extern constinit __attribute__((tls_model("initial-exec"))) thread_local ManagedFrame* t_InnermostFrame;
}

class ManagedFrame
{
public:
    explicit ManagedFrame(const Method* method, const char* file = nullptr, int32_t line = 0)
        : m_Frame{method, file, line}, m_Caller(detail::t_InnermostFrame)
    {
        detail::t_InnermostFrame = this;
    }
    ~ManagedFrame() { detail::t_InnermostFrame = m_Caller; }
    ManagedFrame(const ManagedFrame&) = delete;
    ManagedFrame& operator=(const ManagedFrame&) = delete;

private:
    friend std::vector<StackFrame> CaptureStack(int skip);
    StackFrame m_Frame;
    ManagedFrame* m_Caller;
};

// The calling thread's managed frames, innermost first, without the `skip` innermost.
std::vector<StackFrame> CaptureStack(int skip);
// One line per frame: "  at Namespace.Class.Method (ParamType,ParamType)", with
// " [file:line]" when the frame has a position.
std::string FormatStackTrace(const std::vector<StackFrame>& frames);
} // namespace tressel
