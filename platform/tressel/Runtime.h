#pragma once
// Start-up of the Tressel run time, the internal-call table, method invocation with
// an exception slot, the collector's entry points and finalization.
#include <atomic>
#include <cstdint>
#include <string>

#include "platform/tressel/Class.h"
#include "platform/tressel/InternalCall.h"
#include "platform/tressel/Object.h"

namespace tressel
{
// The command line and the two folders are kept for the class library.
void SetCommandLine(int argc, const char* const* argv);
void SetFolders(const char* configurationFolder, const char* dataFolder);
const std::string& DataFolder();
// Starts the collector, describes every registered class, creates the root domain
// and opens the core library. Runs on the main thread; a second call does nothing.
Domain* Initialize(const char* rootDomainName);
bool IsInitialized();

// Internal calls: registered before Initialize, resolved by name afterwards. A name
// with a parameter list that is not registered as given is cut at the first "(".
// Entries come from InternalCallOf (InternalCall.h); callers resolve them with their own
// types through InternalCaller. The lookup gives the entry's function for a caller that only
// asks whether the name is there.
void AddInternalCall(const char* name, InternalCall call);
const void* LookupInternalCall(const char* name);

// Runs the method; a managed exception gives null and lands in *exception.
// Arguments: values by address, references by value. Instance methods of value types
// take the boxed value as `object`. A thread that is not attached is refused.
Object* InvokeMethod(const Method* method, Object* object, void** arguments, Object** exception);
// Converting form: every argument is an object (boxed for value parameters), the
// count must match the parameter count.
Object* InvokeMethodConvert(const Method* method, Object* object, Object** arguments, int32_t count,
                            Object** exception);
// As InvokeMethod, but the exception propagates (for managed callers).
Object* CallMethod(const Method* method, Object* object, void** arguments);

// Activator: a new instance with its default constructor run (value types: a boxed
// zero value). Abstract classes and interfaces raise MissingMethodException.
Object* CreateInstance(Class* klass);
// Runs the default constructor; an exception lands in *exception instead of propagating.
void ConstructObjectRaw(Object* object, Object** exception);
// Runs the parameterless constructor of the class or of its nearest base that has one.
void RunDefaultConstructor(Object* object);

// A full collection, then the finalizers it made ready.
void CollectGarbage();
void RunPendingFinalizers();
void SuppressFinalize(Object* object);
// Used by allocation and the collector's callback: register, and run one finalizer
// (an exception it raises is logged).
void RegisterForFinalization(Object* object);
void RunFinalizer(Object* object);
void ReRegisterForFinalize(Object* object);

// Releases the native record held in a managed field exactly once: the field is
// cleared first, so a finalizer and Dispose (or two Disposes) never free it twice.
template <class R, class Free>
bool ReleaseRecordField(R*& field, Free free)
{
    R* record = std::atomic_ref<R*>(field).exchange(nullptr);
    if (record == nullptr)
        return false;
    free(record);
    return true;
}

// Liveness scan of the managed heap from given roots, following registered fields. The
// callback hears of found objects whenever maxCount of them are waiting and at the end of
// each walk from a root or from the statics.
typedef void (*LivenessObjectCallback)(Object** objects, int32_t count, void* userData);
typedef void (*LivenessWorldCallback)();
struct LivenessState;
LivenessState* LivenessBegin(Class* filter, int32_t maxCount, LivenessObjectCallback callback, void* userData,
                             LivenessWorldCallback stopWorld, LivenessWorldCallback restartWorld);
void LivenessFromRoot(Object* root, LivenessState* state);
void LivenessFromStatics(LivenessState* state);
void LivenessEnd(LivenessState* state);
} // namespace tressel
