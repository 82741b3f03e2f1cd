/*
 * Stops the process with a trap, skipping exit handlers and destructors.
 */
#include "Runtime/Platform/UnhandledExceptionHandler.h"

[[noreturn]] void UnhandledExceptionHandlerImpl::NativeUnhandledExceptionHandler()
{
    __builtin_trap();
}
