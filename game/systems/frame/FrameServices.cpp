#include "game/systems/frame/FrameServices.h"

#include "game/systems/entities/EntityController.h"
#include "game/systems/entities/NameplateFollower.h"
#include "game/systems/entities/ObjectAgent.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "game/net/NetSession.h"
#include "game/systems/data/DeviceInfo.h"
#include "game/systems/data/TimeUtil.h"
#include "game/systems/data/UpdateState.h"

#include "Runtime/Scene/TimeManager.h"
#include "game/lua/LuaLog.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "game/lua/native/NativeFiles.h"

namespace Game
{
namespace
{
void Progress(const PackageStartupArgs& args)
{
    if (args.progress)
        args.progress();
}
} // namespace

const std::array<PackageTableRow, FrameServices::kPackageCount> FrameServices::kPackageTable = {{
    {"lua", "lua.pck"},
    {"configs", "configs.pck"},
    {"tables", "tables.pck"},
    {"tasks", "tasks.pck"},
    {"maps", "maps.pck"},
    {"models", "models.pck"},
    {"effects", "effects.pck"},
    {"sounds", "sounds.pck"},
    {"music", "music.pck"},
    {"textures", "textures.pck"},
    {"icons", "icons.pck"},
    {"ui", "ui.pck"},
    {"fonts", "fonts.pck"},
    {"shaders", "shaders.pck"},
    {"scenes", "scenes.pck"},
    {"animations", "animations.pck"},
    {"localization", "localization.pck"},
}};

FrameServices& FrameServices::get_Instance()
{
    static FrameServices instance;
    return instance;
}

bool (*FrameServices::updateComplete)() = &UpdateState::IsComplete;

void RepeatTimer::Advance(float seconds)
{
    elapsed += seconds;
    while (interval > 0.0f && elapsed >= interval)
    {
        elapsed -= interval;
        if (callback)
            callback();
        if (!repeat)
        {
            elapsed = 0;
            break;
        }
    }
}

int FrameServices::CompareVersions(const std::string& a, const std::string& b)
{
    // Missing parts count as 0; a part stops at its first non-digit.
    size_t i = 0, j = 0;
    while (i < a.size() || j < b.size())
    {
        uint64_t x = 0, y = 0;
        for (; i < a.size() && a[i] != '.'; ++i)
            if (a[i] >= '0' && a[i] <= '9' && x < 1000000000)
                x = x * 10 + uint64_t(a[i] - '0');
        for (; j < b.size() && b[j] != '.'; ++j)
            if (b[j] >= '0' && b[j] <= '9' && y < 1000000000)
                y = y * 10 + uint64_t(b[j] - '0');
        if (x != y)
            return x < y ? -1 : 1;
        if (i < a.size())
            ++i;
        if (j < b.size())
            ++j;
    }
    return 0;
}

bool FrameServices::UpdateDataReady(const std::string& updateFolder)
{
    if (updateComplete != nullptr && updateComplete())
        return true;
    std::ifstream in(std::filesystem::path(updateFolder) / kVersionFileName, std::ios::binary);
    if (!in)
        return false; // no version file (or folder): layer 1 stays empty
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    // Compared as numbers, a damaged file's stray letters would be skipped and its digits read as a
    // version: a text that is not one reads as no data.
    if (text.empty() || text.find_first_not_of("0123456789.") != std::string::npos)
        return false;
    // Part by part as numbers: as plain text "10.0" would sort below "9.0".
    return CompareVersions(text, kMinimumDataVersion) >= 0;
}

std::string FrameServices::DescribeDevice() { return DeviceInfo::Describe(); }

bool FrameServices::Startup(const PackageStartupArgs& args)
{
    if (!InputUtil::Init(simulateTouches))
        LuaLog::Warning("The input facade did not start; touches may be missing");
    if (!RunPackageStartup(args))
    {
        LuaLog::Error("The game's packages could not be opened");
        return false;
    }
    if (!tracker.Init())
        LuaLog::Warning("The touch tracker has no input mode");
    StartHeartbeat();
    InstallSessionServices();
    if (createObjectCacheRoot)
        createObjectCacheRoot();
    return true;
}

void FrameServices::InstallSessionServices()
{
    // The game session holds its sends back while the hold-off lasts.
    NetGameServices services;
    services.sendHoldOff = [] { return FrameServices::get_Instance().sendHoldOff; };
    services.describeDevice = [] { return FrameServices::DescribeDevice(); };
    // The session's tick runs on engine time, which stands at 0 until the engine's clock exists
    // (a session beside a level ticks from the first turn of the run loop); a received protocol
    // is stamped with the game's clock. The tick count stays the system's millisecond count.
    services.engineTime = [] { return GetTimeManagerPtr() != nullptr ? double(MovraEngine::Time::get_time()) : 0.0; };
    services.gameClockMilliseconds = [] { return TimeUtil::NowSinceEpoch(); };
    NetSession::SetGameServices(services);
}

void FrameServices::StartHeartbeat()
{
    heartbeat.callback = [this] { ++m_Heartbeats; };
    heartbeat.Reset();
    heartbeat.repeat = true;
}

void FrameServices::TickHeartbeat()
{
    const double now = engineTime ? engineTime() : MoveTime();
    const float elapsed = lastHeartbeatTime == 0 ? 0.0f : static_cast<float>(now - lastHeartbeatTime);
    sendHoldOff = std::max(sendHoldOff - elapsed, 0.0f);
    heartbeat.Advance(elapsed);
    lastHeartbeatTime = now;
}

bool FrameServices::RunPackageStartup(const PackageStartupArgs& args)
{
    namespace NF = NativeFiles;
    NF::SelectPackageKey(kPackageKeySelector);

    NF::SetPackageLayer(0, NF::PrimaryFolder, true);
    NF::SetLayerReadOnly(0, true);
    NF::SetLayerKeepEntryRecords(0, false);
    Progress(args);
    NF::SetPackageLayer(1, NF::SecondaryFolder, false);
    NF::SetLayerReadOnly(1, true);
    NF::SetLayerKeepEntryRecords(1, false);
    Progress(args);
    NF::SetPackageLayer(2, args.dataRoot, args.skipPatch);
    NF::SetLayerReadOnly(2, true);
    NF::SetLayerKeepEntryRecords(2, false);
    Progress(args);
    NF::SetPackageLayer(3, args.streamingDataFolder, false);
    NF::SetLayerReadOnly(3, true);
    NF::SetLayerKeepEntryRecords(3, false);
    Progress(args);
    NF::SetPackageLayer(4, args.dataRoot, true);
    NF::SetLayerReadOnly(4, false);
    NF::SetLayerKeepEntryRecords(4, false);
    Progress(args);
    LuaLog::Info("Package layers: 0 " + NF::PrimaryFolder + ", 1 " + NF::SecondaryFolder + ", 2 " + args.dataRoot +
                 (args.skipPatch ? " (loose files allowed)" : "") + ", 3 " + args.streamingDataFolder + ", 4 " +
                 args.dataRoot + " (writable)");

    const bool useLayer1 = UpdateDataReady(args.dataRoot);
    for (const PackageTableRow& row : kPackageTable)
    {
        if (useLayer1 && !NF::OpenPackage(1, row.packagePath, row.folder))
        {
            LuaLog::Error(std::string("Package could not be opened into the installed layer: ") + row.packagePath);
            return false;
        }
        Progress(args);
        // With skip_patch the data root's packages are optional (its loose files may stand in):
        // one that is not there is not asked for. Without it every one must open, and a
        // streaming copy is always asked for, so a package missing everywhere still says so.
        std::error_code missing;
        const bool askRoot =
            !args.skipPatch || std::filesystem::exists(std::filesystem::path(args.dataRoot) / row.packagePath, missing);
        const bool inRoot = askRoot && NF::OpenPackage(2, row.packagePath, row.folder);
        if (!inRoot && !args.skipPatch)
        {
            LuaLog::Error(std::string("Package could not be opened from the data root: ") + row.packagePath);
            return false;
        }
        Progress(args);
        const bool inStreaming = NF::OpenPackage(3, row.packagePath, row.folder);
        if (useLayer1 || inRoot || inStreaming)
            LuaLog::Info(std::string("Package ") + row.packagePath + " opened into layers" + (useLayer1 ? " 1" : "") +
                         (inRoot ? " 2" : "") + (inStreaming ? " 3" : ""));
        Progress(args);
    }
    updateDataReady = useLayer1;
    LuaLog::Info("Packages opened into the package layers");
    return true;
}

void FrameServices::Tick(float deltaTime)
{
    ++m_Ticks;
    if (!tracker.Update(deltaTime))
        LuaLog::Info("The touch input mode reported a failure");
    m_Clock.Tick(deltaTime);
    TickHeartbeat();
    ObjectAgent::TickAll(deltaTime);
    EntityController::UpdateAll(deltaTime, ObjectAgent::Now());
    StepTrail();
}
void FrameServices::LateTick(float deltaTime)
{
    ++m_LateTicks;
    camera.LateFollow(deltaTime);
    NameplateFollower::LateUpdateAll(MoveFrameCount());
}

void FrameServices::Shutdown() { NativeFiles::CloseAllPackages(); }

void FrameServices::RegisterMeshEffect(void* effect)
{
    if (effect != nullptr && !HasMeshEffect(effect))
        m_MeshEffects.push_back(effect);
}

void FrameServices::UnregisterMeshEffect(void* effect)
{
    m_MeshEffects.erase(std::remove(m_MeshEffects.begin(), m_MeshEffects.end(), effect), m_MeshEffects.end());
}

bool FrameServices::HasMeshEffect(void* effect) const
{
    return std::find(m_MeshEffects.begin(), m_MeshEffects.end(), effect) != m_MeshEffects.end();
}

void FrameServices::SetTrailTarget(MovraEngine::Transform* target)
{
    m_TrailTarget = target;
    m_TrailTouched = false;
}

void FrameServices::StepTrail()
{
    // The cheap tests first: asking whether a set target still lives is a call into the engine.
    if (m_Toucher == nullptr || m_MeshEffects.empty() || m_TrailTarget == nullptr ||
        !MovraEngine::Object::op_Implicit(m_TrailTarget))
        return;
    const MovraEngine::Vector3 p = m_TrailTarget->get_position();
    if (m_TrailTouched)
    {
        const float dx = p.x - m_TrailLast[0], dy = p.y - m_TrailLast[1], dz = p.z - m_TrailLast[2];
        if (dx * dx + dy * dy + dz * dz <= m_Trail.threshold * m_Trail.threshold)
            return;
    }
    m_TrailTouched = true;
    m_TrailLast[0] = p.x, m_TrailLast[1] = p.y, m_TrailLast[2] = p.z;
    const float factor = trailRandom != nullptr ? trailRandom(m_Trail.minFactor, m_Trail.maxFactor)
                                                : MovraEngine::Random::Range(m_Trail.minFactor, m_Trail.maxFactor);
    // A copy: touching may disable an effect, which unregisters it.
    const std::vector<void*, gc_allocator<void*>> effects = m_MeshEffects;
    for (void* effect : effects)
        m_Toucher(effect, p.x, p.y, p.z, factor, m_Trail.size);
}

void FrameServices::ResetForTests()
{
    m_MeshEffects.clear();
    m_Toucher = nullptr;
    m_TrailTarget = nullptr;
    m_TrailTouched = false;
    m_Trail = MovementTrailSettings{};
    trailRandom = nullptr;
    updateDataReady = false;
    sendHoldOff = 0;
    lastHeartbeatTime = 0;
    m_Heartbeats = 0;
    heartbeat = RepeatTimer(2.0f);
    camera = OrbitCamera();
    tracker.mode.reset();
    simulateTouches = false;
    m_Ticks = 0;
    m_LateTicks = 0;
    m_Clock.Reset();
}
} // namespace Game
