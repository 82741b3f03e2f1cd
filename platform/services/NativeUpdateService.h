#pragma once
// The native update service as the game's update bridge calls it. The platform has none: the
// stand-in records each request and, from a script of timed events, delivers the service's
// XML messages to the bridge's object by handler name once their time has come.
//
// Script (a test's text, or the file MOVRA_NATIVE_UPDATE names), one event a line:
//   SECONDS METHOD XML
// SECONDS counts from the latest request; blank lines and lines starting with # are skipped.
#include <functional>
#include <string>
#include <vector>

namespace Platform::NativeUpdateService
{
struct Event
{
    double seconds = 0.0;
    std::string method, xml;
};

// Events of a script text; a line that does not read (no time, no method) is skipped and
// named in `errors`.
std::vector<Event> ParseScript(const std::string& text, std::vector<std::string>* errors = nullptr);
// The script of MOVRA_NATIVE_UPDATE when it names a readable file, else none.
void LoadFromEnvironment();
void SetScript(std::vector<Event> events);

// A request of the bridge at `now`: recorded; the script's clock starts again.
void Request(const std::string& name, double now);
std::vector<std::string> Requests();

// Delivers every event due at `now` (in script order) through `send(method, xml)`.
typedef std::function<void(const std::string& method, const std::string& xml)> Sender;
int Poll(double now, const Sender& send);

void ResetForTests();
} // namespace Platform::NativeUpdateService
