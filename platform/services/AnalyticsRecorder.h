#pragma once
// AnalyticsRecorder: the engine's analytics service for custom events. The platform has
// no such service: the stand-in writes one JSON line per event ({"event": name,
// "fields": {key: value, ...}}) to MOVRA_ANALYTICS_FILE when set, else to the path given
// to SetRecordPath; with neither, events are only counted.
#include <string>
#include <utility>
#include <vector>

namespace Platform::AnalyticsRecorder
{
// False when the line could not be written (the event still counts).
bool SendCustomEvent(const std::string& name, const std::vector<std::pair<std::string, std::string>>& fields);
int EventCount();
void SetRecordPath(const std::string& path);
std::string RecordPath();
void Reset();
// The JSON line of an event (without its line end).
std::string ToJsonLine(const std::string& name, const std::vector<std::pair<std::string, std::string>>& fields);
} // namespace Platform::AnalyticsRecorder
