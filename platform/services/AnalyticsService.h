#pragma once
// Stand-in of the engine maker's analytics service: records its start (application
// identifier) and the custom events sent to it, newest last.
#include <string>
#include <vector>

namespace Platform::AnalyticsService
{
void Start(const std::string& applicationId);
bool IsStarted();
std::string ApplicationId();
void CustomEvent(const std::string& name);
std::vector<std::string> Events();
void Reset();
} // namespace Platform::AnalyticsService
