#pragma once
// The internal-call registry: every native function that managed code reaches by
// name, registered at start-up under "MovraEngine." + class path + "::" + member. The
// names come from one data table; a binding unit supplies a body for its names with
// InternalCallBody, and a registered name without a body raises a managed exception
// that names it.
#include <cstddef>

#include "platform/tressel/InternalCall.h"

namespace ScriptApi
{
// Hands (name, body) to the run time's table; a second registration replaces the body.
// Bodies come from tressel::InternalCallOf<&Function>(), which keeps their types.
void AddInternalCall(const char* name, tressel::InternalCall body);
// The run time's lookup: the name as given, else cut at its first "(".
const void* LookupInternalCall(const char* name);
}

// Registers every name of the table in order, each with its supplied body or with the
// body that raises "no native body" for it.
void RegisterAllInternalCalls();

// The hook handed to the managed run time: RegisterAllInternalCalls, then the optional
// modules' internal calls through the function installed here (none by default).
void RunInternalCallRegistration();
void SetModuleInternalCallRegistration(void (*registration)());
bool HasModuleInternalCallRegistration();

// The registered names, in registration order.
size_t GetInternalCallCount();
const char* GetInternalCallName(size_t index);
// Whether a binding unit supplied the body registered for the name.
bool InternalCallHasBody(const char* name);

// A static instance in a binding unit supplies the body of one registered name; it must
// be constructed before RegisterAllInternalCalls runs.
class InternalCallBody
{
public:
    InternalCallBody(const char* name, tressel::InternalCall body);
};

// The body registered for a name without one: raises System.MissingMethodException.
[[noreturn]] void RaiseMissingInternalCallBody(size_t index);
