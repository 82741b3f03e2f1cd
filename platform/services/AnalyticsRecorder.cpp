/*
 * Counts custom events and, when a path is known, appends each one to that file as a line of JSON.
 * One lock guards the count and the path, and it is held during the write so that lines from
 * several threads do not mix.
 */
#include "platform/services/AnalyticsRecorder.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>

namespace Platform::AnalyticsRecorder
{
namespace
{
std::mutex g_Lock;
int g_Count = 0;
std::string g_Path;

void AppendEscaped(std::string& out, const std::string& text)
{
    out += '"';
    for (unsigned char c : text)
    {
        switch (c)
        {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20)
            {
                char escaped[8];
                std::snprintf(escaped, sizeof(escaped), "\\u%04x", c);
                out += escaped;
            }
            else
                out += static_cast<char>(c);
        }
    }
    out += '"';
}
} // namespace

// Event "a" with field k = v gives {"event":"a","fields":{"k":"v"}}. Fields keep their order, and
// repeated keys are all written.
std::string ToJsonLine(const std::string& name, const std::vector<std::pair<std::string, std::string>>& fields)
{
    std::string line = "{\"event\":";
    AppendEscaped(line, name);
    line += ",\"fields\":{";
    for (size_t i = 0; i < fields.size(); ++i)
    {
        if (i > 0)
            line += ',';
        AppendEscaped(line, fields[i].first);
        line += ':';
        AppendEscaped(line, fields[i].second);
    }
    line += "}}";
    return line;
}

bool SendCustomEvent(const std::string& name, const std::vector<std::pair<std::string, std::string>>& fields)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    ++g_Count;
    const char* env = std::getenv("MOVRA_ANALYTICS_FILE");
    // Read for each event; a variable that is set but empty falls back to g_Path.
    const std::string path = env != nullptr && *env != '\0' ? std::string(env) : g_Path;
    if (path.empty())
        return true;
    std::ofstream out(path, std::ios::binary | std::ios::app);
    out << ToJsonLine(name, fields) << '\n';
    // A file that cannot be opened leaves the stream failed, which gives false.
    return static_cast<bool>(out);
}

int EventCount()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    return g_Count;
}

void SetRecordPath(const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_Lock);
    g_Path = path;
}

// Gives the path that was set, even while the environment variable overrides it.
std::string RecordPath()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    return g_Path;
}

void Reset()
{
    std::lock_guard<std::mutex> lock(g_Lock);
    g_Count = 0;
    g_Path.clear();
}
} // namespace Platform::AnalyticsRecorder
