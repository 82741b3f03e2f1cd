/*
 * Plays a script of timed events against a clock that the caller supplies. SetScript installs the
 * events, Request starts or restarts the timing, and Poll hands over the ones whose time has come.
 * They share one state object and take its mutex for each access. Time enters only as the `now`
 * arguments, so Request and Poll must be given the same clock.
 */
#include "platform/services/NativeUpdateService.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>

namespace Platform::NativeUpdateService
{
namespace
{
struct ServiceState
{
    std::mutex lock;
    // Kept in the order given, not sorted by time; entries before `next` have been delivered.
    std::vector<Event> script;
    size_t next = 0;
    bool started = false;
    double start = 0.0;
    std::vector<std::string> requests;
};

ServiceState& State()
{
    // Never deleted, so it stays usable while other static objects are destroyed at exit.
    static ServiceState* state = new ServiceState();
    return *state;
}
} // namespace

std::vector<Event> ParseScript(const std::string& text, std::vector<std::string>* errors)
{
    std::vector<Event> events;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#')
            continue;
        const char* begin = line.c_str() + first;
        char* end = nullptr;
        const double seconds = std::strtod(begin, &end);
        const size_t methodStart = line.find_first_not_of(" \t", static_cast<size_t>(end - line.c_str()));
        // When strtod reads nothing, `end` equals `begin`. A method glued to the number, as in
        // "5abc", is refused too, because a blank must separate them.
        if (end == begin || seconds < 0.0 || methodStart == std::string::npos || methodStart == static_cast<size_t>(end - line.c_str()))
        {
            if (errors)
                errors->push_back(line);
            continue;
        }
        const size_t methodEnd = line.find_first_of(" \t", methodStart);
        Event event;
        event.seconds = seconds;
        event.method = line.substr(methodStart, methodEnd == std::string::npos ? std::string::npos : methodEnd - methodStart);
        if (methodEnd != std::string::npos)
        {
            const size_t xmlStart = line.find_first_not_of(" \t", methodEnd);
            if (xmlStart != std::string::npos)
                event.xml = line.substr(xmlStart);
        }
        events.push_back(std::move(event));
    }
    return events;
}

void LoadFromEnvironment()
{
    const char* path = std::getenv("MOVRA_NATIVE_UPDATE");
    if (path == nullptr || *path == '\0')
        return;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return;
    std::stringstream text;
    text << in.rdbuf();
    SetScript(ParseScript(text.str()));
}

void SetScript(std::vector<Event> events)
{
    ServiceState& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    s.script = std::move(events);
    // The old position would point into a different script. Clearing `started` as well holds
    // delivery back until the next Request.
    s.next = 0;
    s.started = false;
}

void Request(const std::string& name, double now)
{
    ServiceState& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    s.requests.push_back(name);
    // `next` is left alone, so delivered events are not repeated. With events at 1 and 3, a
    // request at 10 and a poll at 11 deliver the first; after a new request at 20 the second is
    // due at 23.
    s.started = true;
    s.start = now;
}

std::vector<std::string> Requests()
{
    ServiceState& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    return s.requests;
}

int Poll(double now, const Sender& send)
{
    std::vector<Event> due;
    {
        ServiceState& s = State();
        std::lock_guard<std::mutex> hold(s.lock);
        if (!s.started)
            return 0;
        // Stops at the first event that is not due, so a time of 2 written after a time of 5 waits
        // for the 5.
        while (s.next < s.script.size() && now - s.start >= s.script[s.next].seconds)
            due.push_back(s.script[s.next++]);
    }
    // Outside the lock: a handler may make the next request.
    for (const Event& event : due)
        send(event.method, event.xml);
    return static_cast<int>(due.size());
}

void ResetForTests()
{
    ServiceState& s = State();
    std::lock_guard<std::mutex> hold(s.lock);
    s.script.clear();
    s.next = 0;
    s.started = false;
    s.requests.clear();
}
} // namespace Platform::NativeUpdateService
