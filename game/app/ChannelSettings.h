#pragma once
// ChannelSettings: per-distribution-channel texts of the build (analytics and crash
// reporting application identifiers), keyed by setting name and channel identifier.
#include <string>

namespace Game::ChannelSettings
{
inline constexpr const char* kAnalyticsIdA = "analytics_app_id";
inline constexpr const char* kAnalyticsIdB = "analytics_app_key";
inline constexpr const char* kCrashReporterId = "crash_reporter_app_id";
inline constexpr const char* kDefaultChannel = "default";

// Empty for an unknown name; an unknown channel reads the default channel's value.
std::string Get(const std::string& name);
// As Get, with the channel given.
std::string GetForChannel(const std::string& name, const std::string& channel);
} // namespace Game::ChannelSettings
