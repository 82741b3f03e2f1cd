#pragma once
// Test executables start the object system as the engine does without graphics; a suite's
// own class registrations run between the object system's set-up and class initialisation.
// Console text a suite collects goes through one buffer per executable.

#include <cstdarg>
#include <string>

#include "base/FormatString.h"
#include "Runtime/Objects/ClassSystemStart.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Object.h"

template <class Registrations>
inline void StartClassSystemForTests(Registrations registrations)
{
    StartClassSystem(registrations);
}

inline std::string& TestConsoleText()
{
    static std::string text;
    return text;
}

inline int CaptureTestConsole(int, const char* format, va_list args)
{
    TestConsoleText() += VFormatString(format, args);
    return 0;
}
