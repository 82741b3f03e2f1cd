/*
 * Holds the player options as plain fields and describes their stored layout in a single Transfer
 * template, so the same sequence of calls serves whichever transfer type it is instantiated with.
 * Nested types such as the aspect ratios and the hotspot bring their own Transfer and are visited
 * from the outer one. A few old values are rewritten in memory right after their field has been
 * transferred. The free functions at the end find the loaded object and register its class.
 */
#pragma once
// The global manager with the options the build was made with (orientation, rendering
// limits, display buffers, colour space, cursor, bundle identifier and the options of
// other platforms kept for the stored layout). Loaded first from "mainData"; the player
// changes only runInBackground.
#include <string>

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Serialize/SerializeTraits.h"

// A stored pair of floats (type "Vector2f").
struct PlayerSettingsVector2
{
    float x = 0.0f;
    float y = 0.0f;
    // The stored type name, which differs from the C++ name; renaming the struct must leave this
    // string alone.
    static const char* GetTypeString() { return "Vector2f"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
    }
};

// The class the default cursor reference names in the stored layout ("PPtr<Texture2D>"); the
// texture class itself lives above the player, which resolves the reference by class identifier.
struct PlayerSettingsCursorTexture
{
    static const char* GetClassStringStatic() { return "Texture2D"; }
};

// The aspect ratios a desktop build allowed; in memory "Others" comes first.
struct AspectRatios
{
    // The order of these members has no effect on stored data; the order of the calls in Transfer
    // decides that.
    bool others = true;
    bool ratio4by3 = true;
    bool ratio5by4 = true;
    bool ratio16by10 = true;
    bool ratio16by9 = true;
    static const char* GetTypeString() { return "AspectRatios"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The four ratios come first and "Others" last, so reordering these calls to match the
        // members would change the layout.
        transfer.Transfer(ratio4by3, "4:3");
        transfer.Transfer(ratio5by4, "5:4");
        transfer.Transfer(ratio16by10, "16:10");
        transfer.Transfer(ratio16by9, "16:9");
        transfer.Transfer(others, "Others");
        // Closes the run of flags, so that whatever the owner transfers next starts aligned.
        transfer.Align();
    }
};

// The initialisers below are the values of a newly constructed object, before a transfer has
// touched it. Most fields are public and can be changed without passing the range checks, which
// run in CheckConsistency. Adding a stored option takes a member here and a matching call at the
// right place in Transfer.
class PlayerSettings : public GlobalGameManager
{
public:
    static constexpr int kClassId = 129;
    static const char* GetClassStringStatic() { return "PlayerSettings"; }

    PlayerSettings(MemoryLabel label, int mode);

    void OnAfterLoad(int mode) override;
    void CheckConsistency() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    bool IsOrientationAllowed(unsigned orientation) const;
    int GetMobileRenderingPath() const { return m_MobileRenderingPath; }
    int GetSupportedColorSpace() const;
    // The colour space the build asked for, whatever the device can do: with 1 stored and no sRGB
    // support this returns 1 while GetSupportedColorSpace returns 0.
    int GetDesiredColorSpace() const { return m_ActiveColorSpace; }
    bool GetRunInBackground() const { return runInBackground; }
    // Changes the field and nothing else; acting on the new value is left to the caller.
    void SetRunInBackgroundField(bool value) { runInBackground = value; }
    // The audio category for audio start-up: 4 recording, 2 override, else 1.
    int GetAudioCategory() const;
    // Reads the same flag as GetAudioCategory but ignores recording: with prepareIOSForRecording
    // set and overrideIPodMusic clear, the category is 4 and mixing is still allowed.
    bool GetAllowMixingWithOtherAudio() const { return !overrideIPodMusic; }
    // Resolves the default cursor texture and hands it to the cursor state.
    void ApplyDefaultCursor();

    // The two strings behind these getters take no part in Transfer, so loading the settings does
    // not fill them.
    const std::string& GetAbsoluteURL() const { return m_AbsoluteURL; }
    const std::string& GetSrcValue() const { return m_SrcValue; }

    bool AndroidProfiler = false;
    int defaultScreenOrientation = 4;
    int targetDevice = 2;
    int targetGlesGraphics = 1;
    // Old data may hold 9000 here, which Transfer turns into 4.
    int targetIOSGraphics = -1;
    // Transfer rewrites the stored values 1 and 2, so after a transfer this field holds neither of
    // them.
    int targetResolution = 0;
    int accelerometerFrequency = 60;
    std::string companyName;
    std::string productName;
    // Only a reference: ApplyDefaultCursor resolves it, and passes the hotspot below along with
    // the texture.
    PPtr<PlayerSettingsCursorTexture> defaultCursor;
    PlayerSettingsVector2 cursorHotspot;
    int defaultScreenWidth = 1024;
    int defaultScreenHeight = 768;
    int defaultScreenWidthWeb = 960;
    int defaultScreenHeightWeb = 600;
    // CheckConsistency keeps this within 0 to 2.
    int m_RenderingPath = 1;
    int m_MobileRenderingPath = 1;
    // CheckConsistency keeps this at 0 or 1; GetSupportedColorSpace may still answer 0 for a
    // stored 1.
    int m_ActiveColorSpace = 0;
    bool m_MTRendering = true;
    bool m_MobileMTRendering = false;
    bool m_UseDX11 = true;
    bool m_Stereoscopic3D = false;
    int iosShowActivityIndicatorOnLoading = -1;
    int androidShowActivityIndicatorOnLoading = -1;
    int displayResolutionDialog = 1;
    // IsOrientationAllowed maps its indices 0 to 3 to these four flags in the order they are
    // declared, with right before left.
    bool allowedAutorotateToPortrait = true;
    bool allowedAutorotateToPortraitUpsideDown = true;
    bool allowedAutorotateToLandscapeRight = true;
    bool allowedAutorotateToLandscapeLeft = true;
    bool useOSAutorotation = true;
    bool use32BitDisplayBuffer = true;
    bool use24BitDepthBuffer = true;
    bool defaultIsFullScreen = true;
    bool defaultIsNativeResolution = true;
    bool runInBackground = false;
    bool captureSingleScreen = false;
    // Selects audio category 2 and turns mixing off; the flag below overrides the category but not
    // the mixing answer.
    bool overrideIPodMusic = false;
    bool prepareIOSForRecording = false;
    bool enableHWStatistics = true;
    bool usePlayerLog = true;
    bool stripPhysics = false;
    bool forceSingleInstance = false;
    bool resizableWindow = false;
    bool useMacAppStoreValidation = false;
    bool gpuSkinning = false;
    bool xboxPIXTextureCapture = false;
    bool xboxEnableAvatar = false;
    bool xboxEnableKinect = false;
    bool xboxEnableKinectAutoTracking = false;
    bool xboxEnableFitness = false;
    bool visibleInBackground = false;
    int macFullscreenMode = 2;
    int d3d9FullscreenMode = 1;
    bool d3d11ForceExclusiveMode = false;
    uint32_t xboxSpeechDB = 0;
    bool xboxEnableHeadOrientation = false;
    bool xboxEnableGuest = false;
    int videoMemoryForVertexBuffers = 0;
    AspectRatios m_SupportedAspectRatios;
    std::string iPhoneBundleIdentifier;
    bool metroEnableIndependentInputSource = false;
    bool metroEnableLowLatencyPresentationAPI = false;

private:
    std::string m_AbsoluteURL;
    std::string m_SrcValue;
};

// The calls are the stored layout, in order. A field and the Align that closes its run belong
// together: moving, adding or dropping one shifts what follows in data that is read by position.
// The names are part of the layout as well, so a member can be renamed here only if its string
// stays or the former name is registered as a renamed field.
template <class TransferFunction>
void PlayerSettings::Transfer(TransferFunction& transfer)
{
    // The base class part comes first in the layout, ahead of the version and the fields of this
    // class.
    GlobalGameManager::Transfer(transfer);
    transfer.SetVersion(3);
    transfer.Transfer(AndroidProfiler, "AndroidProfiler");
    // A lone flag precedes integers, so the gap after it has to be closed first.
    transfer.Align();
    transfer.Transfer(defaultScreenOrientation, "defaultScreenOrientation");
    transfer.Transfer(targetDevice, "targetDevice");
    transfer.Transfer(targetGlesGraphics, "targetGlesGraphics");
    transfer.Transfer(targetIOSGraphics, "targetIOSGraphics");
    // Runs after the field was transferred, so reading sees the old value and memory ends up with
    // 4. A further transfer leaves 4 as it is.
    if (targetIOSGraphics == 9000)
        targetIOSGraphics = 4;
    transfer.Transfer(targetResolution, "targetResolution");
    // Maps 2 to 0 and 1 to 6, and keeps other values. Neither result is itself an old value, so
    // transferring the object again does not map it a second time.
    if (targetResolution == 2)
        targetResolution = 0;
    else if (targetResolution == 1)
        targetResolution = 6;
    transfer.Transfer(accelerometerFrequency, "accelerometerFrequency");
    transfer.Align();
    transfer.Transfer(companyName, "companyName");
    transfer.Transfer(productName, "productName");
    transfer.Transfer(defaultCursor, "defaultCursor");
    transfer.Transfer(cursorHotspot, "cursorHotspot", 0x200000);
    transfer.Transfer(defaultScreenWidth, "defaultScreenWidth");
    transfer.Transfer(defaultScreenHeight, "defaultScreenHeight");
    transfer.Transfer(defaultScreenWidthWeb, "defaultScreenWidthWeb");
    transfer.Transfer(defaultScreenHeightWeb, "defaultScreenHeightWeb");
    transfer.Transfer(m_RenderingPath, "m_RenderingPath");
    transfer.Transfer(m_MobileRenderingPath, "m_MobileRenderingPath");
    transfer.Transfer(m_ActiveColorSpace, "m_ActiveColorSpace");
    transfer.Transfer(m_MTRendering, "m_MTRendering");
    transfer.Transfer(m_MobileMTRendering, "m_MobileMTRendering");
    transfer.Transfer(m_UseDX11, "m_UseDX11");
    transfer.Transfer(m_Stereoscopic3D, "m_Stereoscopic3D");
    transfer.Align();
    transfer.Transfer(iosShowActivityIndicatorOnLoading, "iosShowActivityIndicatorOnLoading");
    transfer.Transfer(androidShowActivityIndicatorOnLoading, "androidShowActivityIndicatorOnLoading");
    transfer.Transfer(displayResolutionDialog, "displayResolutionDialog");
    transfer.Transfer(allowedAutorotateToPortrait, "allowedAutorotateToPortrait");
    transfer.Transfer(allowedAutorotateToPortraitUpsideDown, "allowedAutorotateToPortraitUpsideDown");
    transfer.Transfer(allowedAutorotateToLandscapeRight, "allowedAutorotateToLandscapeRight");
    transfer.Transfer(allowedAutorotateToLandscapeLeft, "allowedAutorotateToLandscapeLeft");
    transfer.Transfer(useOSAutorotation, "useOSAutorotation");
    transfer.Transfer(use32BitDisplayBuffer, "use32BitDisplayBuffer");
    transfer.Transfer(use24BitDepthBuffer, "use24BitDepthBuffer");
    // Seven flags end here and another run of flags follows. The break between them is part of the
    // layout, so the two runs cannot be joined.
    transfer.Align();
    transfer.Transfer(defaultIsFullScreen, "defaultIsFullScreen");
    transfer.Transfer(defaultIsNativeResolution, "defaultIsNativeResolution");
    transfer.Transfer(runInBackground, "runInBackground");
    transfer.Transfer(captureSingleScreen, "captureSingleScreen");
    // This name and the next contain spaces and differ from their members; they must stay exactly
    // as stored.
    transfer.Transfer(overrideIPodMusic, "Override IPod Music");
    transfer.Transfer(prepareIOSForRecording, "Prepare IOS For Recording");
    transfer.Transfer(enableHWStatistics, "enableHWStatistics");
    transfer.Transfer(usePlayerLog, "usePlayerLog");
    transfer.Transfer(stripPhysics, "stripPhysics");
    transfer.Transfer(forceSingleInstance, "forceSingleInstance");
    transfer.Transfer(resizableWindow, "resizableWindow");
    transfer.Transfer(useMacAppStoreValidation, "useMacAppStoreValidation");
    transfer.Transfer(gpuSkinning, "gpuSkinning");
    transfer.Transfer(xboxPIXTextureCapture, "xboxPIXTextureCapture");
    transfer.Transfer(xboxEnableAvatar, "xboxEnableAvatar");
    transfer.Transfer(xboxEnableKinect, "xboxEnableKinect");
    transfer.Transfer(xboxEnableKinectAutoTracking, "xboxEnableKinectAutoTracking");
    transfer.Transfer(xboxEnableFitness, "xboxEnableFitness");
    transfer.Transfer(visibleInBackground, "visibleInBackground");
    transfer.Align();
    transfer.Transfer(macFullscreenMode, "macFullscreenMode");
    transfer.Transfer(d3d9FullscreenMode, "d3d9FullscreenMode");
    transfer.Transfer(d3d11ForceExclusiveMode, "d3d11ForceExclusiveMode");
    // Separates the single flag above from the integer that follows.
    transfer.Align();
    transfer.Transfer(xboxSpeechDB, "xboxSpeechDB");
    transfer.Transfer(xboxEnableHeadOrientation, "xboxEnableHeadOrientation");
    transfer.Transfer(xboxEnableGuest, "xboxEnableGuest");
    transfer.Align();
    transfer.Transfer(videoMemoryForVertexBuffers, "videoMemoryForVertexBuffers");
    // The nested Transfer ends with its own Align, which is why none is needed before the string
    // below.
    transfer.Transfer(m_SupportedAspectRatios, "m_SupportedAspectRatios");
    transfer.Transfer(iPhoneBundleIdentifier, "iPhoneBundleIdentifier");
    transfer.Transfer(metroEnableIndependentInputSource, "metroEnableIndependentInputSource");
    transfer.Transfer(metroEnableLowLatencyPresentationAPI, "metroEnableLowLatencyPresentationAPI");
    transfer.Align();
}

// Returns null while the manager table holds no player settings, so callers have to check.
PlayerSettings* GetPlayerSettingsIfLoaded();
// Callers rely on the settings being loaded; none only before "mainData" was read.
PlayerSettings* GetPlayerSettings();
// May be called repeatedly; later calls find the class registered and add nothing.
void RegisterPlayerSettingsClass();
