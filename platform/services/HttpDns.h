#pragma once
// The HTTP DNS package: resolves a host name on a worker and answers with a list whose
// entries are the addresses found (IPv4 first) followed by the answer's lifetime in seconds,
// so an answer that found an address has at least two entries; an empty list when nothing was
// found. MOVRA_HTTPDNS="name=address,name=address" answers those names with those addresses
// instead (an address may carry ":port"; "name=" answers nothing). Its analytics reporter
// only records what it is asked: nothing is sent anywhere.
#include <functional>
#include <string>
#include <vector>

namespace HttpDns
{
using Answer = std::function<void(const std::vector<std::string>& entries)>;
// The answer runs on a worker thread.
void ResolveAsync(const std::string& host, Answer answer);
// The override of MOVRA_HTTPDNS for a name; false when the variable does not name it.
bool OverrideFor(const std::string& host, std::vector<std::string>& entries);
// Lifetime put after the addresses.
inline constexpr int kAnswerSeconds = 60;

// The analytics reporter.
struct ReporterCall
{
    std::string what, first, second;
};
void ReporterSetAppKey(const std::string& key);
void ReporterEnable(const std::string& text, const std::string& gateway);
std::vector<ReporterCall> ReporterCalls();
void ReporterClear();
} // namespace HttpDns

// The advertising-tracking package: records its start and sends nothing.
namespace AdTracking
{
void Start(const std::string& appId, const std::string& channelId);
std::vector<std::pair<std::string, std::string>> Starts();
void Clear();
} // namespace AdTracking
