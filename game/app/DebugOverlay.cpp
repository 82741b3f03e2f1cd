/*
 * Collects labelled memory readings in one list and draws them as rows on the screen. Recording
 * and drawing both do nothing until the enabled flag is set, so readings requested before that are
 * not kept.
 */
#include "game/app/DebugOverlay.h"

namespace Game
{
namespace MemorySampleLog
{
std::vector<MemorySample>& Samples()
{
    static std::vector<MemorySample> samples;
    return samples;
}
} // namespace MemorySampleLog

namespace DebugUtil
{
bool enabled = false;

void RecordMemory(const std::string& label)
{
    if (!enabled)
        return;
    GameHost& host = GameHost::Get();
    // Shifting by 20 bits turns bytes into whole megabytes, rounded down: 3,670,016 bytes, or 3.5
    // MB, give 3.
    auto mb = [](uint64_t bytes) { return static_cast<int>(static_cast<uint32_t>(bytes >> 20)); };
    MemorySampleLog::Samples().push_back({mb(host.TotalAllocatedMemory()), mb(host.TotalReservedMemory()),
                                          mb(host.TotalUnusedReservedMemory()), label});
}

void DrawMemorySamples()
{
    if (!enabled)
        return;
    const std::vector<MemorySample>& samples = MemorySampleLog::Samples();
    for (size_t i = 0; i < samples.size(); ++i)
    {
        const std::string text = samples[i].label + kMemorySeparator + std::to_string(samples[i].allocated);
        // Rows lie 40 units apart, so the sample with index 2 is drawn at y = 80. Only the
        // allocated figure is shown.
        GameHost::Get().Label({100.0f, 40.0f * static_cast<float>(i), 40.0f, 40.0f}, text, 30);
    }
}
} // namespace DebugUtil
} // namespace Game
