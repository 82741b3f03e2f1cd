// The process entry of movra-player: puts the shell in place, hands the command
// line to the engine and runs the application with its delegate.
#include <cxxabi.h>
#include <execinfo.h>
#include <link.h>
#include <signal.h>
#include <syslog.h>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <typeinfo>

#include "Classes/MovraAppController.h"
#include "Runtime/Core/CommandLine.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Player/Player.h"
#include "platform/uikit/RunLoop.h"
#include "platform/uikit/ShellEnvironment.h"
#include "platform/uikit/ShellOptions.h"
#include "platform/uikit/UIApplication.h"

namespace
{
std::terminate_handler g_PreviousTerminateHandler = nullptr;

std::string Demangle(const char* name)
{
    int status = 0;
    char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string result = status == 0 && readable != nullptr ? readable : name;
    free(readable);
    return result;
}

std::string CallStackSymbols()
{
    void* frames[64];
    const int count = backtrace(frames, 64);
    char** symbols = backtrace_symbols(frames, count);
    std::string text;
    for (int i = 0; symbols != nullptr && i < count; ++i)
    {
        text += symbols[i];
        text += '\n';
    }
    free(symbols);
    return text;
}

// Reports an exception that nothing caught, then lets the handler before it end the process.
[[noreturn]] void UncaughtExceptionHandler()
{
    if (std::exception_ptr current = std::current_exception())
    {
        std::string name = "unknown exception";
        std::string reason;
        try
        {
            std::rethrow_exception(current);
        }
        catch (const std::exception& exception)
        {
            name = Demangle(typeid(exception).name());
            reason = exception.what();
        }
        catch (...)
        {
            if (const std::type_info* type = abi::__cxa_current_exception_type())
                name = Demangle(type->name());
        }
        ConsolePrintf("Uncaught exception: %s: %s\n%s", name.c_str(), reason.c_str(), CallStackSymbols().c_str());
    }
    if (g_PreviousTerminateHandler != nullptr)
        g_PreviousTerminateHandler();
    abort();
}

// Engine log lines also go to the system log; they still reach standard output.
int SystemLogHook(int /*level*/, const char* format, va_list args)
{
    vsyslog(LOG_NOTICE, format, args);
    return 1;
}

int FindReadOnlySegment(dl_phdr_info* info, size_t /*size*/, void* data)
{
    // The first object listed is the program itself.
    for (int i = 0; i < info->dlpi_phnum; ++i)
    {
        const ElfW(Phdr)& header = info->dlpi_phdr[i];
        if (header.p_type == PT_LOAD && (header.p_flags & (PF_W | PF_X)) == 0)
        {
            *static_cast<const void**>(data) = reinterpret_cast<const void*>(info->dlpi_addr + header.p_vaddr);
            break;
        }
    }
    return 1;
}

// Start of the program's read-only constant data.
const void* ReadOnlyDataStart()
{
    const void* start = nullptr;
    dl_iterate_phdr(&FindReadOnlySegment, &start);
    return start;
}

void SetupShellProcess(const ShellOptions& options)
{
    g_PreviousTerminateHandler = std::set_terminate(&UncaughtExceptionHandler);
    SetupSystemVersionFlags();
    // There is only one console hook: a log file named on the command line keeps it.
    fputc('\n', stdout);
    fflush(stdout);
    if (options.logPath.empty() && ftell(stdout) < 0)
        SetConsoleOutputHook(&SystemLogHook);
}
}

int main(int argc, char** argv)
{
    ShellOptions options;
    std::string error;
    if (!ParseShellOptions(argc, argv, options, error))
    {
        fprintf(stderr, "movra-player: %s\n", error.c_str());
        return 1;
    }
    if (!SetupShell(options))
        return 1;
    SetupShellProcess(options);

    SetupArgv(argc, argv);
    RecordMainThreadAndArgs();
    ConsolePrintf("-> registered managed modules %p\n", ReadOnlyDataStart());
    EnableGyroscopeFeature();
    signal(SIGPIPE, SIG_IGN);

    MovraAppController controller(RunLoop::Main(), GetShellFolders().bundle, options.headless);
    // The application itself never has a window of its own here; a request for
    // graphics is answered by the engine's graphics start, which needs a device.
    ShellOptions applicationOptions = options;
    applicationOptions.headless = true;
    const int status = UIApplicationMain(controller, applicationOptions);

    ShutdownPlayer(true, true);
    PlayerExitHandler();
    return status;
}
