/*
 * Counts exception reports and appends them to a text file, with one mutex over the shared state.
 * Init has to turn the service on first, since ReportException and ConfigureExceptionCapture do
 * nothing before that.
 */
#include "platform/services/CrashReporter.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "base/Logging.h"

namespace Platform::CrashReporter
{
namespace
{
std::mutex g_Lock;
bool g_Enabled = false;
bool g_Capture = false;
int g_Reports = 0;
std::string g_AppId;
std::string g_Path;

// One record per line: tabs and line breaks inside a field are escaped so fields stay apart.
std::string Escape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text)
    {
        switch (c)
        {
        // The backslash is escaped too, so a real tab (written \t) differs from a typed backslash
        // and t (written \\t).
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default: out += c;
        }
    }
    return out;
}

// The caller must hold g_Lock, which is not recursive. The environment is read on each call, so a
// set variable also beats a later SetRecordPath.
std::string PathLocked()
{
    const char* env = std::getenv("MOVRA_CRASH_REPORT_FILE");
    if (env != nullptr && *env != '\0')
        return env;
    return g_Path;
}
} // namespace

bool Init(const std::string& appId)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    // An empty identifier changes nothing, so after a successful Init it still answers true.
    if (appId.empty())
        return g_Enabled;
    if (g_Enabled)
    {
        LogStringMsg("Crash reporting is already initialised (%s)", g_AppId.c_str());
        return true;
    }
    g_Enabled = true;
    g_AppId = appId;
    return true;
}

void ConfigureExceptionCapture()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    if (g_Enabled)
        g_Capture = true;
}

void ReportException(const std::string& category, const std::string& message, const std::string& stack)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    if (!g_Enabled)
        return;
    // Counted before the path is looked up, so the count includes reports that never reach a file.
    ++g_Reports;
    const std::string path = PathLocked();
    if (path.empty())
        return;
    // Never reported through the engine log: a failed write here must not log recursively.
    if (FILE* file = std::fopen(path.c_str(), "a"))
    {
        std::string line = Escape(category) + "\t" + Escape(message) + "\t" + Escape(stack) + "\n";
        std::fwrite(line.data(), 1, line.size(), file);
        std::fclose(file);
    }
}

bool IsEnabled()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    return g_Enabled;
}

bool IsCaptureConfigured()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    return g_Capture;
}

int ReportCount()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    return g_Reports;
}

void SetRecordPath(const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    g_Path = path;
}

std::string RecordPath()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    return PathLocked();
}

void Reset()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    g_Enabled = false;
    g_Capture = false;
    g_Reports = 0;
    g_AppId.clear();
    g_Path.clear();
}
} // namespace Platform::CrashReporter
