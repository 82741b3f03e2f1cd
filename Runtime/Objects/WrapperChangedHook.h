#pragma once
// Told when a managed wrapper is bound to an object (previous: the one it replaces, if any) or
// unbound from it (managed null, also at the object's destruction). One hook for the process,
// set by the scripting layer.
class Object;

typedef void (*WrapperChangedHook)(Object* object, void* previous, void* managed);
void SetWrapperChangedHook(WrapperChangedHook hook);
WrapperChangedHook GetWrapperChangedHook();
