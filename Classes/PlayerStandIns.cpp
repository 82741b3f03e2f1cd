#include "Classes/PlayerStandIns.h"

#include <cstdlib>
#include <cstring>

#include "Runtime/Core/StandIns.h"
#include "platform/uikit/ShellOptions.h"

// Looks at the options and MOVRA_CAMERA once, during the call, so both must be settled before it.
void RegisterPlayerStandIns(const ShellOptions& options)
{
    using StandIns::Register;
    Register("ads", "no ad network on Linux: ad views show the data folder's house image, loaded or failed as MOVRA_ADS says");
    // Left out when there is a window, because the route can then change and the reason would be
    // untrue.
    if (options.headless)
        Register("audio-route", "no audio devices come and go in a headless run: the audio route never changes (with "
                                "--window, SDL's output devices added and removed change it)");
    Register("analytics", "no analytics service on Linux: custom events are recorded as JSON lines (MOVRA_ANALYTICS_FILE)");
    Register("broadcast", "no live-broadcast service on Linux: the picker answers as MOVRA_BROADCAST says and a broadcast "
                          "is written as a movie under Documents/Broadcasts");
    Register("capture-consent", "Linux has no camera and microphone consent prompt: access is granted, or asked in the "
                                "engine's dialog (MOVRA_CAPTURE_AUTHORIZATION=ask)");
    Register("crash-reporter", "no crash-reporting service on Linux: exception reports are recorded as lines "
                               "(MOVRA_CRASH_REPORT_FILE)");
    Register("game-center", "no social game service on Linux: players, friends, achievements and scores come from the "
                            "data folder's Raw/gamekit/world.json");
    Register("location", "no location service on Linux: positions come from --input \"location\" lines");
    Register("maps", "no map tiles on Linux: maps draw a plain ground with a graticule, north up and flat");
    Register("motion", "no motion sensors on Linux: accelerometer and gyroscope readings come from --input lines");
    Register("native-update", "no native update service on Linux: requests are recorded and answered from a script of "
                              "events (MOVRA_NATIVE_UPDATE)");
    Register("procedural-textures", "no procedural-texture kit on Linux: materials are computed from the project's own "
                                    "pattern graphs (movra-proctex)");
    Register("push", "no push-notification service on Linux: a remote registration gets a random token; local "
                     "notifications show through libnotify or in the log");
    Register("social-platforms", "the external platforms' applications are not on Linux: their answers come from "
                                 "MOVRA_SOCIAL_KITS");
    Register("screen-recorder", "nothing on Linux interrupts a screen recording as the phone's system does: the recorder "
                                "itself ends one only when its movie can no longer be written, and tells its delegate");
    Register("speech", "no cloud dictation service on Linux: English is recognised by PocketSphinx, other languages "
                       "answer from a file of results");
    Register("store", "no store on Linux: products come from a JSON catalogue and payments are answered as "
                      "MOVRA_STOREKIT says");
    Register("voice-chat", "no voice-chat kit on Linux: calls are recorded in a transcript; no voice is sent or heard");
    // An unset variable gives null, which must not reach strncmp. Only the first seven characters
    // are compared: "pattern" and "pattern:2" both register the entry, while "pat" does not, since
    // it ends where the fourth character is expected.
    const char* camera = std::getenv("MOVRA_CAMERA");
    if (camera != nullptr && strncmp(camera, "pattern", 7) == 0)
        Register("camera-pattern", "the cameras are a test pattern of colour bars (MOVRA_CAMERA=pattern)");
    // An empty path means no recording was asked for, so the entry is absent.
    if (!options.metalRecordPath.empty())
        Register("metal-recording", "no Metal on Linux: the Metal device records its calls (--metal-record) and "
                                    "rasterises nothing");
}
