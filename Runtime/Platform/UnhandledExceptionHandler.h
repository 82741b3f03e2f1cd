#pragma once
// The end of the process when a managed exception was not handled: no
// clean-up, no further frames; the process stops at once with a trap.

namespace UnhandledExceptionHandlerImpl
{
[[noreturn]] void NativeUnhandledExceptionHandler();
}
