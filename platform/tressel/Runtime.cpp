/*
 * Starts the managed run time on top of the collector and carries calls, finalizers and heap walks
 * between native and managed code. Initialize sets up the collector first, then describes classes
 * and opens the core library. Native functions are kept by name in a locked table and handed out
 * after a check of their C++ type. The invoking functions meet in Call, which runs a method's
 * invoker inside a frame; they differ in whether an exception propagates or lands in a slot. A
 * liveness scan is a begin, walks from roots or statics, and an end, with collection off in
 * between.
 */
#include "platform/tressel/Runtime.h"

#include <dlfcn.h>

#include <cstring>
#include <map>
#include <mutex>
#include <new>
#include <unordered_set>
#include <vector>

#include "base/Logging.h"
#include "platform/tressel/Collector.h"
#include "platform/tressel/CoreLibrary.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Registration.h"
#include "platform/tressel/Thread.h"

namespace tressel
{
namespace
{
// The folders and command line may be set before or after start-up; only `initialized` depends on
// Initialize. There is no lock here, so writers must not race with readers.
struct RuntimeState
{
    bool initialized = false;
    std::vector<std::string> commandLine;
    std::string configurationFolder;
    std::string dataFolder;
};

RuntimeState& GetState()
{
    // Built on first use, so the setters work however early they are called.
    static RuntimeState state;
    return state;
}

struct InternalCalls
{
    std::mutex lock;
    std::map<std::string, InternalCall> table;
};

InternalCalls& GetInternalCalls()
{
    // Allocated once and never deleted: the table is then usable from other files' static
    // constructors and is still there while static destructors run at exit.
    static InternalCalls* calls = new InternalCalls();
    return *calls;
}

// The collector's own library, whose data holds its finalizer and handle tables.
const char* g_CollectorLibrary = nullptr;

// Only the writable data of the program, of its own libraries and of the collector can hold
// managed references. The system's libraries never do, and reading their data at every
// collection would make all of it resident (the media libraries' codebooks and the driver's
// tables come to tens of megabytes) and cost the scan.
int GC_CALLBACK ScansStaticData(const char* library, void*, size_t)
{
    // An object without a name cannot be matched against the folders, so its data is scanned;
    // leaving out a real root would let live objects be freed.
    if (library == nullptr || *library == '\0')
        return 1;
    // Must come before the folder test: a collector installed under /usr/lib/ would otherwise be
    // skipped together with its finalizer and handle tables.
    if (g_CollectorLibrary != nullptr && strcmp(library, g_CollectorLibrary) == 0)
        return 1;
    // These are prefixes with a closing slash. "/usr/lib/x86_64-linux-gnu/libm.so.6" is skipped,
    // while "/usr/local/lib/libgame.so" matches none of them and is scanned.
    static const char* const kSystemFolders[] = {"/lib/", "/lib64/", "/usr/lib/", "/usr/lib64/"};
    for (const char* folder : kSystemFolders)
        if (strncmp(library, folder, strlen(folder)) == 0)
            return 0;
    return 1;
}

// Turns a C++ exception that is not managed into a managed one, so nothing but
// managed exceptions crosses an invocation.
Object* ExceptionFromNative(const std::exception& error)
{
    // Memory exhaustion gets its own managed class so that managed handlers for it still match;
    // other native errors become a plain Exception carrying the what() text.
    if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr)
        return NewException(ClassFromName(CoreLibraryImage(), "System", "OutOfMemoryException"), "Out of memory.");
    return NewException(ClassOf<Exception>(), error.what());
}

// Works out the receiver an invoker expects: null for static methods, the address of the payload
// inside the box for value types, and the object itself otherwise. A null object for an instance
// method raises here, before any method code runs.
inline void* SelfFor(const Method* method, Object* object)
{
    if (method->flags & kMethodStatic)
        return nullptr;
    if (object == nullptr)
        RaiseNullReferenceEmpty();
    return method->klass->valueType ? Unbox(object) : object;
}
} // namespace

void SetCommandLine(int argc, const char* const* argv)
{
    // A zero or negative argc gives an empty list, and argv is then not read.
    GetState().commandLine.assign(argv, argv + (argc > 0 ? argc : 0));
}

void SetFolders(const char* configurationFolder, const char* dataFolder)
{
    // Null becomes an empty string, since a std::string cannot be assigned from a null pointer.
    GetState().configurationFolder = configurationFolder ? configurationFolder : "";
    GetState().dataFolder = dataFolder ? dataFolder : "";
}

const std::string& DataFolder() { return GetState().dataFolder; }

// The order of the steps matters: collector settings, collector start, thread set-up, classes, and
// only then the core library. The flag is a plain bool without a lock, so two threads must not
// race through here.
Domain* Initialize(const char* rootDomainName)
{
    RuntimeState& state = GetState();
    Domain* domain = GetDomain();
    // A repeated call returns the same domain and leaves its first name in place.
    if (state.initialized)
        return domain;
    GC_set_finalize_on_demand(1); // finalizers run at known points, never inside an allocation
    // If the symbol or its library cannot be found, g_CollectorLibrary stays null and the
    // collector is judged by its folder like any other library. The name is kept as a pointer
    // owned by the dynamic loader, not as a copy.
    Dl_info collector = {};
    // The definition, not a stub of the program that calls it.
    if (dladdr(dlsym(RTLD_DEFAULT, "GC_malloc"), &collector) != 0)
        g_CollectorLibrary = collector.dli_fname;
    // Registered ahead of GC_INIT so that the filter is already in force when the collector
    // gathers its first static roots.
    GC_register_has_static_roots_callback(&ScansStaticData);
    GC_INIT();
    // The collector demands this call before any other thread registers itself, and it has to
    // follow GC_INIT.
    GC_allow_register_threads();
    MarkInitialThreadAttached();
    RegisterCoreLibrary();
    DescribeRegisteredClasses();
    domain->name = rootDomainName ? rootDomainName : "";
    // Set before the assembly is opened, so code reached from the two calls below already sees
    // IsInitialized() as true.
    state.initialized = true;
    OpenAssembly(domain, "mscorlib.dll");
    PrepareOutOfMemory();
    return domain;
}

bool IsInitialized() { return GetState().initialized; }

void AddInternalCall(const char* name, InternalCall call)
{
    if (name == nullptr)
        return;
    InternalCalls& calls = GetInternalCalls();
    std::lock_guard<std::mutex> guard(calls.lock);
    // A second registration under the same name replaces the first.
    calls.table[name] = call;
}

namespace
{
// Tries the full name first, so an entry registered for one overload wins over the bare name.
// "A.B::C(int)" is looked up as given, then as "A.B::C". The result is a copy, so it stays valid
// after the lock is released; an entry without a function means not found.
InternalCall FindInternalCall(const char* name)
{
    if (name == nullptr)
        return {};
    InternalCalls& calls = GetInternalCalls();
    std::lock_guard<std::mutex> guard(calls.lock);
    auto it = calls.table.find(name);
    if (it != calls.table.end())
        return it->second;
    const char* paren = std::strchr(name, '(');
    if (paren == nullptr)
        return {};
    it = calls.table.find(std::string(name, paren));
    return it == calls.table.end() ? InternalCall() : it->second;
}
} // namespace

const void* LookupInternalCall(const char* name) { return FindInternalCall(name).function; }

// Gives the function only if the caller's C++ type equals the registered one. An unknown name, an
// entry without a signature and a type mismatch all end in MissingMethodException, so a caller
// never receives null.
const void* ResolveInternalCall(const char* fullName, const std::type_info& signature)
{
    const InternalCall call = FindInternalCall(fullName);
    if (call.function == nullptr)
        RaiseException("System", "MissingMethodException", "The internal call %s is not registered",
                       fullName != nullptr ? fullName : "(null)");
    // An entry without a signature is run at once as a function with no arguments, which lets it
    // raise an error of its own. If it returns, the raise below still keeps it from reaching the
    // caller.
    if (call.signature == nullptr)
    {
        reinterpret_cast<void (*)()>(const_cast<void*>(call.function))();
        RaiseException("System", "MissingMethodException", "The internal call %s has no native body", fullName);
    }
    // Called through another type the body would read its arguments wrongly.
    if (*call.signature != signature)
        RaiseException("System", "MissingMethodException",
                       "The internal call %s is registered with other parameter or result types", fullName);
    return call.function;
}

// The common core of the invoking functions; it catches nothing. Both a missing method and a null
// receiver raise before the frame exists, and the frame is a local, so it is removed on a normal
// return and on unwinding alike.
inline Object* Call(const Method* method, Object* object, void** arguments)
{
    if (method == nullptr || method->invoker == nullptr)
        RaiseArgumentException("No method to invoke.");
    void* self = SelfFor(method, object);
    ManagedFrame frame(method);
    return method->invoker(self, arguments);
}

Object* CallMethod(const Method* method, Object* object, void** arguments)
{
    return Call(method, object, arguments);
}

Object* InvokeMethod(const Method* method, Object* object, void** arguments, Object** exception)
{
    // Cleared before anything can fail, so a caller never reads a stale exception from an earlier
    // call.
    if (exception)
        *exception = nullptr;
    // An attached thread passes on the first test alone. A refused thread gets null with
    // *exception also null, so null by itself does not prove that the method ran.
    if (!CurrentThreadIsAttached() && !RequireAttachedThread("invoke a managed method"))
        return nullptr;
    try
    {
        return Call(method, object, arguments);
    }
    catch (const ManagedException& managed)
    {
        // Without a slot the exception is dropped and the caller sees only null.
        if (exception)
            *exception = managed.GetObject();
    }
    catch (const std::exception& error)
    {
        if (exception)
            *exception = ExceptionFromNative(error);
    }
    return nullptr;
}

// Checks and unpacks boxed arguments into the slot form that CallMethod takes. Its own complaints,
// such as a wrong count or type, are raised inside the try block and so reach *exception just like
// those of the method.
Object* InvokeMethodConvert(const Method* method, Object* object, Object** arguments, int32_t count,
                            Object** exception)
{
    if (exception)
        *exception = nullptr;
    if (!RequireAttachedThread("invoke a managed method"))
        return nullptr;
    try
    {
        if (method == nullptr)
            RaiseArgumentException("No method to invoke.");
        // Checked before `arguments` is read; with a count of zero that pointer is never touched
        // and may be null.
        if (count != static_cast<int32_t>(method->params.size()))
            RaiseException("System.Reflection", "TargetParameterCountException", "Parameter count mismatch.");
        // Slots and made-up zero values stay in scanned memory: the stack, or a collector block.
        void* stackSlots[16];
        Object* stackKeep[16];
        void** slots = stackSlots;
        Object** keep = stackKeep;
        // Up to 16 arguments use the stack arrays. Larger counts need collector memory, because a
        // malloc block is not scanned and the boxes made below could be freed during the call.
        if (count > 16)
        {
            slots = static_cast<void**>(GC_MALLOC(sizeof(void*) * static_cast<size_t>(count)));
            keep = static_cast<Object**>(GC_MALLOC(sizeof(Object*) * static_cast<size_t>(count)));
            if (slots == nullptr || keep == nullptr)
                RaiseOutOfMemory();
        }
        for (int32_t i = 0; i < count; ++i)
        {
            Type* type = method->params[static_cast<size_t>(i)];
            Object* argument = arguments[i];
            Class* klass = type->klass;
            keep[i] = argument;
            if (klass->valueType && !type->byRef)
            {
                // Null for a value parameter stands for its zero value: an int parameter receives
                // 0. The new box is stored in `keep` as well, since no one else refers to it.
                if (argument == nullptr)
                    argument = keep[i] = NewObject(klass);
                else if (argument->klass != klass && !(klass->enumType && argument->klass == klass->elementClass))
                    RaiseArgumentException("Object of type '%s' cannot be converted to type '%s'.",
                                           ClassFullName(argument->klass).c_str(), ClassFullName(klass).c_str());
                slots[i] = Unbox(argument);
            }
            else if (type->byRef)
                slots[i] = argument ? Unbox(argument) : nullptr;
            else
            {
                if (argument != nullptr && !IsSubclassOf(argument->klass, klass))
                    RaiseArgumentException("Object of type '%s' cannot be converted to type '%s'.",
                                           ClassFullName(argument->klass).c_str(), ClassFullName(klass).c_str());
                slots[i] = argument;
            }
        }
        Object* result = CallMethod(method, object, slots);
        // Slots hold addresses inside the boxes, while `keep` holds the boxes themselves. This
        // stops the compiler from treating `keep` as dead before the method has returned.
        GC_reachable_here(keep);
        return result;
    }
    catch (const ManagedException& managed)
    {
        if (exception)
            *exception = managed.GetObject();
    }
    catch (const std::exception& error)
    {
        if (exception)
            *exception = ExceptionFromNative(error);
    }
    return nullptr;
}

void RunDefaultConstructor(Object* object)
{
    if (object == nullptr)
        return;
    // A class without a constructor of its own gets its nearest base's.
    MethodHandle constructor = FindMethod(object->klass, ".ctor", 0, kFindInstanceOnly);
    // Goes through CallMethod, so an exception from the constructor propagates to the caller. If
    // no constructor is found the object is left as allocated.
    if (constructor)
        CallMethod(constructor.method, object, nullptr);
}

void ConstructObjectRaw(Object* object, Object** exception)
{
    if (exception)
        *exception = nullptr;
    if (object == nullptr || !RequireAttachedThread("construct a managed object"))
        return;
    MethodHandle constructor = FindMethod(object->klass, ".ctor", 0, kFindInstanceOnly);
    if (constructor)
        InvokeMethod(constructor.method, object, nullptr, exception);
}

Object* CreateInstance(Class* klass)
{
    if (klass == nullptr)
        RaiseException("System", "ArgumentNullException", "Value cannot be null.\nParameter name: type");
    // A rank above zero means an array. Arrays and strings are refused too, because this function
    // has no length to give them.
    if (ClassIsAbstract(klass) || ClassIsInterface(klass) || klass->rank > 0 || klass == ClassOf<String>())
        RaiseException("System", "MissingMethodException", "Cannot create an instance of '%s'.",
                       ClassFullName(klass).c_str());
    Object* object = NewObject(klass);
    if (object != nullptr && !klass->valueType)
        RunDefaultConstructor(object);
    return object;
}

// With finalizers on demand, the collection only queues them; the second call runs them on this
// thread.
void CollectGarbage()
{
    GC_gcollect();
    RunPendingFinalizers();
}

void RunPendingFinalizers()
{
    // Finalizers are managed code, so on a thread that is not attached they stay queued for a
    // later call from one that is.
    if (CurrentThreadIsAttached())
        GC_invoke_finalizers();
}

void SuppressFinalize(Object* object)
{
    // Registering a null function is how the collector removes a finalizer.
    if (object != nullptr)
        GC_register_finalizer_no_order(object, nullptr, nullptr, nullptr, nullptr);
}

void ReRegisterForFinalize(Object* object)
{
    if (object != nullptr && object->klass->finalizer != nullptr)
        RegisterForFinalization(object);
}

// Uses InvokeMethod with a slot, so an exception ends in the log instead of unwinding through the
// collector that called this.
void RunFinalizer(Object* object)
{
    Method* finalizer = object->klass ? object->klass->finalizer : nullptr;
    if (finalizer == nullptr)
        return;
    Object* exception = nullptr;
    InvokeMethod(finalizer, object, nullptr, &exception);
    if (exception != nullptr)
        ErrorStringMsg("Tressel: the finalizer of '%s' raised %s: %s", ClassFullName(object->klass).c_str(),
                       ClassFullName(exception->klass).c_str(),
                       StringToUtf8(static_cast<Exception*>(exception)->message).c_str());
}

// Liveness scan: a walk over registered reference fields, array items and statics.
struct LivenessState
{
    Class* filter;
    int32_t maxCount;
    LivenessObjectCallback callback;
    void* userData;
    LivenessWorldCallback restartWorld;
    // Lives from LivenessBegin to LivenessEnd, so an object reachable from several roots is walked
    // and reported once per scan.
    std::unordered_set<Object*> visited;
    std::vector<Object*> found;
};

namespace
{
void Report(LivenessState* state)
{
    if (!state->found.empty() && state->callback)
        state->callback(state->found.data(), static_cast<int32_t>(state->found.size()), state->userData);
    // Emptied even when there is no callback. The callback's array is this vector's own storage,
    // so the pointer is good only during the call.
    state->found.clear();
}

// Pushes the references held in one object or embedded value. Field offsets count from the start
// of a boxed object, but an embedded value has no header, so its callers pass the header size as
// baseOffset. With a 16-byte header, a field at offset 24 lies 8 bytes into the embedded value.
void MarkFields(Class* klass, unsigned char* base, int32_t baseOffset, std::vector<Object*>& pending)
{
    // A class lists only its own fields, so those of its bases are collected by going up the
    // chain.
    for (Class* current = klass; current; current = current->parent)
    {
        for (const Field& field : current->fields)
        {
            if ((field.attributes & kFieldStatic) || field.type == nullptr || field.type->byRef)
                continue;
            Class* fieldClass = field.type->klass;
            unsigned char* address = base + field.offset - baseOffset;
            // Null references are pushed as well; Walk drops them.
            if (!fieldClass->valueType)
                pending.push_back(*reinterpret_cast<Object**>(address));
            else if (!fieldClass->fields.empty() && !fieldClass->enumType)
                MarkFields(fieldClass, address, kObjectHeaderSize, pending);
        }
    }
}

// Uses its own stack of pending objects instead of recursion, so a long linked list cannot exhaust
// the native stack.
void Walk(Object* root, LivenessState* state)
{
    std::vector<Object*> pending{root};
    while (!pending.empty())
    {
        Object* object = pending.back();
        pending.pop_back();
        // Inserting and testing in one step is what ends the walk on cyclic structures.
        if (object == nullptr || !state->visited.insert(object).second)
            continue;
        Class* klass = object->klass;
        // The filter decides what is reported, not what is followed: objects of other classes are
        // still walked, since they may lead to matching ones.
        if (state->filter == nullptr || IsSubclassOf(klass, state->filter))
        {
            state->found.push_back(object);
            // With a maxCount of 100 and 250 matches, the callback gets 100 and 100 here and the
            // last 50 from the caller's Report.
            if (static_cast<int32_t>(state->found.size()) >= state->maxCount)
                Report(state);
        }
        if (klass->rank > 0)
        {
            Array* array = static_cast<Array*>(object);
            Class* item = klass->elementClass;
            int32_t size = ArrayClassItemSize(klass);
            for (uint32_t i = 0; i < array->length; ++i)
            {
                unsigned char* address = static_cast<unsigned char*>(
                    ArrayElementAddress(array, static_cast<int32_t>(i), size));
                if (!item->valueType)
                    pending.push_back(*reinterpret_cast<Object**>(address));
                else if (!item->fields.empty() && !item->enumType)
                    MarkFields(item, address, kObjectHeaderSize, pending);
            }
        }
        else if (!klass->valueType)
            MarkFields(klass, reinterpret_cast<unsigned char*>(object), 0, pending);
    }
}
} // namespace

// Turns collection off until LivenessEnd, so each begin needs its end. A maxCount of zero or less
// becomes 1, which reports each match as soon as it is found.
LivenessState* LivenessBegin(Class* filter, int32_t maxCount, LivenessObjectCallback callback, void* userData,
                             LivenessWorldCallback stopWorld, LivenessWorldCallback restartWorld)
{
    GC_disable(); // nothing moves or goes away while the scan holds raw pointers
    if (stopWorld)
        stopWorld();
    return new LivenessState{filter, maxCount > 0 ? maxCount : 1, callback, userData, restartWorld, {}, {}};
}

// Each walk reports what it found before it returns: the caller marks from those objects
// next, and must not wait for the scan's end to hear of them.
void LivenessFromRoot(Object* root, LivenessState* state)
{
    if (state == nullptr || root == nullptr)
        return;
    Walk(root, state);
    Report(state);
}

void LivenessFromStatics(LivenessState* state)
{
    if (state == nullptr)
        return;
    // Statics live outside the objects, so MarkFields skips them and they are used as roots here.
    // A null static is harmless: Walk drops it.
    for (Image* image : RegisteredImages())
        for (Class* klass : image->classes)
            for (const Field& field : klass->fields)
                if ((field.attributes & kFieldStatic) && field.staticAddress && field.type &&
                    !field.type->klass->valueType)
                    Walk(*static_cast<Object**>(field.staticAddress), state);
    Report(state);
}

void LivenessEnd(LivenessState* state)
{
    if (state == nullptr)
        return;
    // Sent while the world is still stopped and collection is off, so the pointers in the last
    // batch are still good.
    Report(state);
    if (state->restartWorld)
        state->restartWorld();
    delete state;
    GC_enable();
}
} // namespace tressel
