#pragma once
// Small pieces of the game's runtime: free disk space, the gameplay timer, key/value items
// from XML, cache-defeating web addresses and hash-code combining (the small behaviours are
// in SmallBehaviours.h).
#include <cstdint>
#include <functional>
#include <map>
#include <string>

namespace Game
{
namespace DiskSpace
{
// Test seam over the native query (free bytes, success), which answers while none is set.
void SetQuery(std::function<bool(uint64_t*)> query);
bool TryGetFreeSpace(uint64_t& bytes);
uint64_t GetFreeSpace(const std::string& path);
bool HasFreeSpace(const std::string& path, uint64_t needed);
} // namespace DiskSpace

class GameTimer
{
public:
    explicit GameTimer(float seconds) : interval(seconds) {}
    explicit GameTimer(int32_t frameCount) : targetFrames(frameCount) {}
    void SetStopped(bool value) { stopped = value; }
    void SetRepeat(bool value) { repeat = value; }
    bool Tick(float dt);
    bool TickFrames(int32_t n);
    void Clear();
    void Restart();

    std::function<void()> action;
    float interval = 0.0f;
    float elapsed = 0.0f;
    int32_t targetFrames = 0;
    int32_t frames = 0;
    bool stopped = false;
    bool repeat = false;
};

class XmlPairTable
{
public:
    inline static const char* const kKeyAttribute = "key";
    inline static const char* const kValueAttribute = "value";
    // A duplicate key throws std::invalid_argument (the pairs before it stay).
    bool Parse(const std::string& text);
    std::map<std::string, std::string> pairs;
};

namespace NoCacheUrl
{
inline constexpr const char* kParameter = "nocache";
std::string AddRandomQuery(const std::string& address);
} // namespace NoCacheUrl

struct HashBuilder
{
    explicit HashBuilder(int32_t v) : value(v) {}
    static int32_t Seed() { return 17; }
    // value * 31 + h, wrapping as a 32-bit int.
    int32_t Combine(int32_t h) const
    {
        return static_cast<int32_t>(static_cast<uint32_t>(value) * 31u + static_cast<uint32_t>(h));
    }
    int32_t value;
};
} // namespace Game
