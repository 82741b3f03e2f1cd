/*
 * Posts a one-time hardware report from the start-up hook and frees its request from the release
 * hook. StartReport weighs the session, the player settings, the stored mark and the environment's
 * settings; only a Send decision makes it set the mark, gather the fields and post them. g_Request
 * ties the two hooks together: StartReport fills it and ReleaseRequest empties it.
 */
#include "Classes/HardwareStatsReport.h"

#include "Classes/WebRequest.h"
#include "Runtime/Core/CommandLine.h"
#include "Runtime/Core/SystemClock.h"
#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/GfxDevice/GLES/ContextGLES.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Input/ScreenManager.h"
#include "Runtime/Objects/BuildSettings.h"
#include "Runtime/Platform/DeviceModel.h"
#include "Runtime/Platform/PlatformUtilities.h"
#include "Runtime/Player/PlayerModuleHooks.h"
#include "Runtime/Player/PlayerPrefs.h"
#include "Runtime/Player/PlayerSettings.h"
#include "base/Logging.h"
#include "platform/services/HardwareStats.h"

namespace
{
// The request the player keeps until shutdown; empty when no report went out.
iPhoneWWW* g_Request = nullptr;

// A source that is missing (screen manager, player settings or build settings) skips just its own
// fields, which keep what the fresh record held; the report is still built from the rest.
HardwareStatsFields GatherFields()
{
    HardwareStatsFields fields;
    fields.os = SystemInfoImpl::get_operatingSystem();
    fields.cpu = SystemInfoImpl::get_processorType();
    const DeviceCapabilities& caps = GetDeviceCapabilities();
    fields.gfxName = caps.rendererText;
    fields.gfxVendor = caps.vendorText;
    fields.gfxVersion = caps.versionText;
    // The driver text and the video memory size belong to the OpenGL ES part of the record;
    // the Metal device detects neither.
    if (caps.rendererKind == kGfxRendererOpenGLES20 || caps.rendererKind == kGfxRendererOpenGLES30)
    {
        const GLESCapabilities& gl = GetGLESCaps();
        fields.gfxDriver = gl.driverVersionText;
        fields.vramMB = static_cast<int>(gl.videoMemoryMegabytes);
    }
    fields.nativeDepthTextures = caps.hasNativeDepthTexture;
    fields.nativeShadowMaps = caps.hasNativeShadowMap;
    fields.cpuCount = GetProcessorCount();
    fields.ramMB = GetPhysicalMemoryMB();
    if (ScreenManager* screen = GetScreenManagerPtr())
    {
        fields.screenWidth = static_cast<unsigned>(screen->GetWidth());
        fields.screenHeight = static_cast<unsigned>(screen->GetHeight());
    }
    if (PlayerSettings* settings = GetPlayerSettings())
        fields.appId = settings->iPhoneBundleIdentifier;
    // The application-scoped vendor identifier, never a machine-wide one.
    const char* uuid = MovraDeviceUniqueIdentifier();
    // Null becomes empty text, because building a std::string from a null pointer is undefined
    // behaviour. The model below is treated the same way.
    fields.uuid = uuid != nullptr ? uuid : "";
    const char* model = MovraDeviceModel();
    fields.model = model != nullptr ? model : "";
    if (BuildSettings* build = GetBuildSettings())
        fields.build = build->m_Version;
    return fields;
}

void StartReport()
{
    PlayerSettings* playerSettings = GetPlayerSettings();
    // Missing player settings count as a report that is switched off.
    const bool enabled = playerSettings != nullptr && playerSettings->enableHWStatistics;
    const bool done = PlayerPrefs::GetString(kHardwareStatsDoneKey) == "yes";
    const HardwareStatsSettings settings = HardwareStatsSettingsFromEnvironment();
    const HardwareStatsDecision decision = DecideHardwareStats(IsInteractiveSession(), enabled, done, settings);
    if (decision != HardwareStatsDecision::Send)
    {
        // Only a misconfigured address or salt is worth a line; the rest is the normal case.
        if (decision == HardwareStatsDecision::BadAddress || decision == HardwareStatsDecision::BadSalt)
            ConsolePrintf("hwstats: not sent: %s\n", DescribeHardwareStatsDecision(decision));
        return;
    }
    // Marked first, so that a failed post is not tried again.
    PlayerPrefs::SetString(kHardwareStatsDoneKey, "yes");
    // Saved at once rather than with some later save, so that the mark holds even if the run ends
    // abruptly during the post.
    PlayerPrefs::Save();
    const std::string body = HardwareStatsBody(settings.salt, GatherFields());
    WWW::Headers headers;
    headers["Content-Type"] = "application/x-www-form-urlencoded";
    // The body is handed over as bytes with its length, so its end does not depend on a
    // terminating zero.
    g_Request = WWWImpl::InitWWW(settings.url.c_str(), reinterpret_cast<const uint8_t*>(body.data()),
                                 static_cast<int>(body.size()), headers, false, 0, 0);
    ConsolePrintf("hwstats: report posted\n");
}

void ReleaseRequest()
{
    if (g_Request != nullptr)
        g_Request->Release();
    // Cleared so that a second call finds null and does not release the same request twice; the
    // null test also covers a run that posted nothing.
    g_Request = nullptr;
}
} // namespace

void InstallHardwareStatsReport()
{
    GetEngineModuleHooks().startHardwareReport = &StartReport;
    GetEngineModuleHooks().releaseHardwareReport = &ReleaseRequest;
}
