#pragma once
// Engine-wide hooks for modules the engine does not link: eight lists of plain callbacks
// the player runs at fixed moments (0 after a level loaded, 2 after a scene's objects were
// unloaded, 5 after graphics initialisation), and the module table through which each
// optional module registers its classes and its internal calls.

typedef void (*GlobalCallback)();

class GlobalCallbackList
{
public:
    enum { kMaxCallbacks = 6 };

    // Stores the callback in the first free entry; nothing happens when all are taken.
    void Register(GlobalCallback callback);
    // Clears every entry equal to the callback.
    void Unregister(GlobalCallback callback);
    void Run() const;
    void Clear();
    GlobalCallback Get(int index) const { return m_Callbacks[index]; }

private:
    GlobalCallback m_Callbacks[kMaxCallbacks] = {};
};

enum
{
    kGlobalCallbackListCount = 8,
    kAfterLevelLoadedCallbacks = 0,
    kAnimationModuleCallbacks = 1,
    kWorldUnloadedCallbacks = 2,
    kAfterGraphicsInitCallbacks = 5,
};

GlobalCallbackList* GetGlobalCallbackLists();
void RunGlobalCallbackList(int list);

// One optional module's two registration callbacks; either may be null.
struct ModuleInitializers
{
    void (*registerClasses)() = nullptr;
    void (*registerInternalCalls)() = nullptr;
};

enum { kMaxModuleInitializers = 10 };

// Appends the module's entry; false (with an error) when the table is full.
bool RegisterModuleInitializers(const ModuleInitializers& entry);
int GetModuleInitializerCount();

// The modules' own registration functions, called in this order when the table is first
// needed: navigation, animation, physics, terrain, 2D physics, audio, UI canvas. A program
// that builds a module in through this table installs its function; movra-player installs
// none: it registers these modules' classes with its native class registrars, which run
// just before the table, and their internal calls with the bindings, so the table stays
// empty there (the tools and test programs that start the engine do the same).
enum ModuleSlot
{
    kModuleNavigation = 0,
    kModuleAnimation,
    kModulePhysics,
    kModuleTerrain,
    kModulePhysics2D,
    kModuleAudio,
    kModuleUICanvas,
    kModuleSlotCount,
};
typedef void (*ModuleRegistrationFunction)();
void SetModuleRegistrationFunction(ModuleSlot slot, ModuleRegistrationFunction function);

void RunModuleClassRegistration();
void RunModuleInternalCallRegistration();
// Empties the module table so that the next run fills it again (tests, engine restart).
void ResetModuleInitializers();
