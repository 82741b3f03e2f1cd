/*
 * Holds the player's command-line options and environment variables as tables, prints them as the
 * usage text, and parses the command line into a ShellOptions. ParseShellOptions looks each "--"
 * argument up in the option table, stores its flag or its checked value, and after the loop
 * settles the rules that concern several options at once. Because the table decides which names
 * are known and also feeds FormatShellUsage, an accepted option is always listed in the help. The
 * first error ends parsing with a message.
 */
#include "platform/uikit/ShellOptions.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#ifndef MOVRA_DEFAULT_DATA_FOLDER
// The build can define its own folder. This one is relative, so ComputeShellFolders places it
// under the current directory.
#define MOVRA_DEFAULT_DATA_FOLDER "data/demo/Data"
#endif

const char* GetDefaultDataFolder()
{
    return MOVRA_DEFAULT_DATA_FOLDER;
}

// Lists what the parser accepts: a name absent here is refused before any branch sees it. The
// reverse does not hold, since the argument column is only help text. A new row needs its own
// branch in ParseShellOptions too; without one, the option would ask for a value and be read as
// the frame count of --frames, the final else. The table is built on the first call and lives
// until the program ends, so references and pointers into it stay valid.
const std::vector<ShellOptionInfo>& GetShellOptionTable()
{
    static const std::vector<ShellOptionInfo> table = {
        {"--help", "", "print this usage and exit"},
        {"--data", "DIR",
         "the data folder, named \"Data\" and laid out as the bundle's (default: the build's demo data)"},
        {"--list-stand-ins", "",
         "start on the data, play one frame, then print one \"NAME: reason\" line for each stand-in in effect (a "
         "service Linux does not have) and nothing else"},
        {"--list-seams", "",
         "start on the data, play one frame, then print one \"NAME: installer\" line for each hook, service table "
         "and callback slot the player calls through (\"NAME: stand-in: reason\" where a stand-in answers it, "
         "\"NAME: open\" where nothing set it) and nothing else"},
        {"--class-counts", "FILE",
         "count the engine and managed objects made per class and write them to FILE at the end of the run, one "
         "\"KIND NAME COUNT\" line each (KIND: native or managed)"},
        {"--headless", "", "run without a window, on an off-screen surface (the default)"},
        {"--window", "", "show the frames in an SDL window (under X or Xvfb)"},
        {"--size", "WxH", "the screen's size in pixels (default 1136x640)"},
        {"--level", "NAME", "start in the build's level NAME instead of the first scene (managers from mainData)"},
        {"--frames", "N", "quit after frame N (0, the default: run until stopped)"},
        {"--progress", "N",
         "print \"progress: frame F of LAST\" (\"progress: frame F\" without --frames) to the engine console once "
         "every N frames have run"},
        {"--screenshot", "PATH", "write the last frame as a PNG file at PATH (its folder must exist)"},
        {"--screenshot-at", "N:PATH", "write frame N as a PNG file at PATH; repeatable, each frame once"},
        {"--metal-record", "FILE",
         "render through the Metal device over its recording layer, one line per call into FILE (no pixels: "
         "no window or screenshots)"},
        {"--capture-framerate", "N", "step game time by 1/N second every frame (1 to 1000), so that runs repeat"},
        {"--log", "PATH", "write the engine console to the file PATH instead of standard output"},
        {"--input", "FILE", "apply the scripted input of FILE, one \"FRAME KIND ARGS\" line per event"},
        {"--server", "HOST:PORT",
         "log in to that game server (token: MOVRA_DEMO_TOKEN): alone, with the native stand-in; with --level, "
         "for the whole run beside the level"},
        {"--legacy-net", "HOST:PORT", "join the legacy multiplayer network served at HOST:PORT once the level is loaded"},
        {"--legacy-master", "HOST:PORT", "ask the master server at HOST:PORT for the demo's hosts once the level is loaded"},
        {"--sdk-server", "HOST:PORT", "point the account SDK at that SDK server (the stand-in movra-sdkserver) and run the SDK demo"},
        {"--open-url", "URL", "open URL in the game once it runs, as the system does when another application answers"},
        {"--force-touch", "", "the screen reports force touch, so home-screen quick actions reach the game"},
        {"--quick-action", "SCENE", "start as from the home-screen quick action whose scene is SCENE (needs --force-touch)"},
        {"--input-trace", "", "print the touches, mouse events, keys and axes scripts see, in each frame that has any"},
        {"--render-trace", "", "print what each camera culled and rendered, per frame in render order"},
        {"--gui-trace", "", "print a line per immediate-mode GUI pass and each laid-out tree"},
        {"--canvas-trace", "", "print the runs of every canvas that rebuilt its meshes"},
        {"--event-trace", "", "print every event dispatch of the engine UI library"},
        {"--ui-trace", "", "print every XUI draw call a panel rebuilds or refills"},
        {"--particle-trace", "", "print a line per particle system each frame: count, playing, steps, job group, bounds; and per renderer: draws, batches"},
        {"--anim-trace", "", "print each frame's playing legacy animation states (object, state, time, weight, layer) and each Animator's layers (state, next state, transition weight)"},
        {"--physics-trace", "", "print per fixed step the awake rigid bodies and every physics message sent"},
        {"--view-trace", "", "print the native views over the game (class, frame, text; secure fields as dots) whenever they change"},
        {"--terrain-trace", "", "print per camera and frame each terrain's drawn patches per level and their texturing, its mesh trees, billboards and grass (noting a grass atlas packed while loading)"},
    };
    return table;
}

// Feeds the Environment part of the usage text and nothing else in this code: a row here does not
// make a variable take effect, and a default quoted in a row must be kept in step by hand with the
// code that applies it.
const std::vector<ShellVariableInfo>& GetPlayerVariableTable()
{
    static const std::vector<ShellVariableInfo> table = {
        {"MOVRA_DEMO_TOKEN", "the login token of --server (the test server takes the same)"},
        {"MOVRA_LOGIN_TIMEOUT", "seconds --server waits for the login and the answer (default 15)"},
        {"MOVRA_DEMO_PROTOCOLS", "protocol types the --server stand-in accepts (default \"60,61\")"},
        {"MOVRA_SCRIPT_SESSION", "\"1\": with --server and --level the level's scripts own the game session (no stand-in)"},
        {"MOVRA_CAPTURE_AUTHORIZATION", "\"ask\": camera and microphone requests wait on the consent dialog"},
        {"MOVRA_UI_INPUT_PLATFORM", "\"desktop\": the engine UI's input module takes keys and the mouse"},
        {"MOVRA_HTTPDNS", "NAME=ADDRESS,... answers of the account SDK's name resolution (ADDRESS may end in :PORT)"},
        {"MOVRA_SOCIAL_KITS", "PLATFORM=ANSWER,... what the stand-in QQ, WeChat and Weibo applications answer a login with "
                              "(grant, deny, cancel, network, none; grant when unnamed)"},
        {"MOVRA_SYSTEM_VERSION", "the device's system version, dotted numbers (default \"12.0\")"},
        {"MOVRA_DEVICE_MODEL", "the device's hardware identifier, such as \"iPhone7,2\" or \"iPad4,7\"; its family "
                               "gives the model name (default \"x86_64\", an \"iPhone\")"},
        {"MOVRA_CARRIER", "the SIM's provider as COUNTRY/NETWORK codes, such as \"460/00\" (the network code may "
                          "also be empty or \"SIM Not Inserted\"; default: no SIM)"},
        {"MOVRA_SCREEN_SCALE", "the device screen's scale, 1, 2 or 3 (default 1): the launch image and the SDK's "
                               "screen size follow it"},
        {"MOVRA_ADS", "\"fail\": the ad stand-ins fail to load (default \"load\": the house image)"},
        {"MOVRA_MICROPHONE_WAV", "the WAV file the microphone records (default: the demo's recording)"},
        {"MOVRA_AUDIO_OUTPUT", "a WAV file that receives the mixer's output (default: none)"},
        {"MOVRA_CAMERA", "\"pattern\": one test-pattern camera (\"pattern:N\": N of them), \"v4l2\": the V4L2 cameras (default: no cameras)"},
        {"MOVRA_SPEECH_RESULTS", "a file of JSON-line dictation results for languages other than English (default: the data's speech/results.jsonl)"},
        {"MOVRA_BROADCAST", "what the broadcast picker answers: \"start\", \"cancel\" or \"fail\" (default \"cancel\")"},
        {"MOVRA_REPLAY_PREVIEW", "\"done\": a screen recording's preview is closed as soon as it is shown, as a tap on Done would (default \"keep\": it stays until tapped)"},
        {"MOVRA_VOICE_KIT", "OPERATION=CODE,... answers of the voice-chat stand-in"},
        {"MOVRA_ANALYTICS_FILE", "a file that receives one JSON line per analytics event"},
        {"MOVRA_CRASH_REPORT_FILE", "a file that receives one line per exception report"},
        {"MOVRA_NOTIFICATION_FILE", "a file that receives one line per local notification a script schedules or clears"},
        {"MOVRA_STOREKIT", "what the stand-in store answers a payment with: \"purchase\", \"cancel\", \"fail:N\", "
                           "\"deny\", \"defer\" or \"restore\" (default \"purchase\")"},
        {"MOVRA_NATIVE_UPDATE", "a script file of the native update stand-in: one event a line, \"SECONDS METHOD [XML]\", "
                                "replayed after the boot flow asks for the native update (default: no events)"},
        {"MOVRA_MAP_SERVICE_KEY", "the map service's key the scripts' map view is given when the data folder's "
                                  "Raw/lbs/settings.json names none in its text member \"serviceKey\" (default: none; "
                                  "the map draws without it)"},
        {"MOVRA_POWER_SUPPLY", "the folder whose BAT* entries give the battery (default /sys/class/power_supply)"},
        {"MOVRA_HWSTATS_URL", "the address the hardware report is posted to once per install; unset: no report"},
        {"MOVRA_HWSTATS_SALT", "the 28-character salt of the hardware report's digest (required with MOVRA_HWSTATS_URL)"},
        {"MOVRA_MEMORY_REPORT", "set: \"memory: NAME BYTES\" lines on standard error at the end of the run"},
        {"MOVRA_FIRST_PRESENT_CLOCK", "set: \"first present: SECONDS\" (monotonic clock) at the first present"},
        {"MOVRA_FRAME_RECORD", "a file that receives the frame recording: every program, texture, target, buffer, "
                               "draw and present the graphics device hands to the driver (default: none)"},
        {"MOVRA_PROFILER_ADDRESS", "the IPv4 address the remote profiler listens on (default 127.0.0.1; 0.0.0.0: every "
                                   "interface)"},
        {"XDG_DATA_HOME", "the user folders go to $XDG_DATA_HOME/movra (default ~/.local/share/movra)"},
        {"XDG_CACHE_HOME", "the caches go to $XDG_CACHE_HOME/movra (default ~/.cache/movra)"},
        {"HOME", "the user's home, under which the defaults above lie"},
        {"DISPLAY", "the X display --window opens on (--window refuses to start without it or WAYLAND_DISPLAY)"},
        {"WAYLAND_DISPLAY", "the Wayland display --window may open on instead"},
        {"DBUS_SESSION_BUS_ADDRESS", "the desktop's session bus: keychain items go to its Secret Service when it has one"},
        {"LANGUAGE", "the preferred languages (else LC_ALL, LC_MESSAGES, LANG)"},
    };
    return table;
}

// Builds the text in table order, so moving a row moves its line in the help.
std::string FormatShellUsage()
{
    std::string text = "usage: movra-player [OPTION]... [ENGINE OPTION]...\n\nOptions:\n";
    const auto column = [&text](const std::string& left, const char* right) {
        text += "  " + left;
        // Pads the left part to 30 characters: "--frames N" has 10 and gets 20 spaces. A left part
        // of 30 or more still gets one space, so that the two columns never run together; the
        // subtraction is made only when it cannot wrap below zero.
        text.append(left.size() < 30 ? 30 - left.size() : 1, ' ');
        text += right;
        text += '\n';
    };
    // An empty argument column marks a plain flag, whose name is then printed without a trailing
    // space.
    for (const ShellOptionInfo& option : GetShellOptionTable())
        column(std::string(option.name) + (option.argument[0] != 0 ? std::string(" ") + option.argument : ""),
               option.meaning);
    text += "\nFrames count from 1, the first frame of the display link, the same way for --frames,\n"
            "--screenshot-at, --input lines and every trace.\n\nEnvironment:\n";
    for (const ShellVariableInfo& variable : GetPlayerVariableTable())
        column(variable.name, variable.meaning);
    return text;
}

namespace
{
// Compares whole names, case included. "--Frames" and "--frames=10" are therefore unknown, as a
// value has to be the next argument. Returns null when nothing matches.
const ShellOptionInfo* FindShellOption(const std::string& name)
{
    for (const ShellOptionInfo& option : GetShellOptionTable())
        if (name == option.name)
            return &option;
    return nullptr;
}
}

// Returns false with the reason in the error text; the options then hold whatever was read before
// the failure and should not be used. Most options may be repeated and the last one counts. Limits
// of a single value are checked in the loop, conflicts between options after it, so the order on
// the command line does not matter for those.
bool ParseShellOptions(int argc, const char* const* argv, ShellOptions& options, std::string& error)
{
    // Starts from the defaults, so nothing remains from an earlier parse into the same object.
    options = ShellOptions();
    options.dataFolder = GetDefaultDataFolder();
    // No arguments at all is a valid start with the defaults.
    if (argc <= 0 || argv == nullptr)
        return true;

    // Starts at 1 because argv[0] is the program's name.
    for (int i = 1; i < argc; ++i)
    {
        const char* argument = argv[i];
        // Arguments without two leading dashes are passed over without an error, which leaves room
        // for the engine options of the usage line, such as those with a single dash.
        if (argument == nullptr || strncmp(argument, "--", 2) != 0)
            continue;
        const std::string name = argument;
        // Checked before any branch, so a misspelt name is reported as unknown and not as missing
        // a value.
        const ShellOptionInfo* known = FindShellOption(name);
        if (known == nullptr)
        {
            error = "unknown option " + name + " (movra-player --help lists the options)";
            return false;
        }
        if (name == "--help")
        {
            // Parsing goes on, so a bad option after --help still makes the call fail.
            options.help = true;
            continue;
        }
        // Just noted here; the frame limit and log path that follow from it are set after the
        // loop, when it is known whether --frames or --log was given.
        if (name == "--list-stand-ins")
        {
            options.listStandIns = true;
            continue;
        }
        if (name == "--list-seams")
        {
            options.listSeams = true;
            continue;
        }
        if (name == "--headless")
        {
            options.headless = true;
            continue;
        }
        if (name == "--window")
        {
            // Writes the same field as --headless, so the later of the two wins.
            options.headless = false;
            continue;
        }
        // This flag and the ones below it take no value: each ends its turn with continue, before
        // the check for a following argument. A new flag has to be handled above that check as
        // well.
        if (name == "--input-trace")
        {
            options.inputTrace = true;
            continue;
        }
        if (name == "--gui-trace")
        {
            options.guiTrace = true;
            continue;
        }
        if (name == "--render-trace")
        {
            options.renderTrace = true;
            continue;
        }
        if (name == "--canvas-trace")
        {
            options.canvasTrace = true;
            continue;
        }
        if (name == "--event-trace")
        {
            options.eventTrace = true;
            continue;
        }
        if (name == "--ui-trace")
        {
            options.uiTrace = true;
            continue;
        }
        if (name == "--particle-trace")
        {
            options.particleTrace = true;
            continue;
        }
        if (name == "--terrain-trace")
        {
            options.terrainTrace = true;
            continue;
        }
        if (name == "--anim-trace")
        {
            options.animTrace = true;
            continue;
        }
        if (name == "--physics-trace")
        {
            options.physicsTrace = true;
            continue;
        }
        if (name == "--view-trace")
        {
            options.viewTrace = true;
            continue;
        }
        if (name == "--force-touch")
        {
            options.forceTouch = true;
            continue;
        }
        // From here on each option takes a value. A missing, null or empty one is refused, so the
        // branches below can read value[0] as a real character.
        if (i + 1 >= argc || argv[i + 1] == nullptr || argv[i + 1][0] == 0)
        {
            error = "option " + name + " needs a value";
            return false;
        }
        // Moves the loop past the value, which is taken whatever it looks like: "--log --window"
        // names a log file called --window and opens no window.
        const char* value = argv[++i];
        if (name == "--class-counts")
            options.classCountsPath = value;
        else if (name == "--data")
            options.dataFolder = value;
        else if (name == "--log")
            options.logPath = value;
        else if (name == "--server")
            options.server = value;
        else if (name == "--open-url")
            options.openUrl = value;
        else if (name == "--quick-action")
            options.quickAction = value;
        else if (name == "--legacy-net" || name == "--legacy-master" || name == "--sdk-server")
        {
            // HOST:PORT, the port 1 to 65535.
            const char* colon = strrchr(value, ':');
            // Searched from the right, so a host that contains colons itself is split at the last
            // one.
            char* end = nullptr;
            // The conversion functions set errno on overflow but never clear it, so an old value
            // would look like an error here. The same holds for the other numeric options.
            errno = 0;
            // For "localhost:7000" this gives 7000, with end on the terminating zero.
            const unsigned long port = colon ? strtoul(colon + 1, &end, 10) : 0;
            // strtoul would skip spaces and accept a sign, so the first character has to be a
            // digit. With no colon the test stops at once, before end, still null, is read.
            // "host:70x" fails on what follows the number, and ":7000" for want of a host.
            if (!colon || colon == value || colon[1] < '0' || colon[1] > '9' || *end != 0 || errno == ERANGE ||
                port == 0 || port > 65535)
            {
                error = "option " + name + " needs HOST:PORT with a port from 1 to 65535, not \"" +
                        std::string(value) + "\"";
                return false;
            }
            // The account SDK's address is checked in the same way but kept as one string, unlike
            // the two below, which are split.
            if (name == "--sdk-server")
            {
                options.sdkServer = value;
                continue;
            }
            std::string& host = name == "--legacy-net" ? options.legacyNetHost : options.legacyMasterHost;
            // Copies the characters before the colon. The cast after it loses nothing, as the port
            // is at most 65535 by now.
            host.assign(value, colon);
            (name == "--legacy-net" ? options.legacyNetPort : options.legacyMasterPort) = static_cast<uint16_t>(port);
        }
        else if (name == "--input")
            options.inputPath = value;
        else if (name == "--level")
            options.levelName = value;
        else if (name == "--screenshot")
            options.screenshotPath = value;
        else if (name == "--metal-record")
            options.metalRecordPath = value;
        else if (name == "--screenshot-at")
        {
            // N:PATH with N from 1; each frame once, since one frame takes one picture.
            char* end = nullptr;
            errno = 0;
            // For "12:out/a.png" the frame is 12 and end rests on the colon, so the path is
            // "out/a.png". The first colon ends the number, and later ones belong to the path.
            const unsigned long long frame = strtoull(value, &end, 10);
            // The digit test matters for a minus sign: strtoull reads "-1" as the largest unsigned
            // value without reporting an error. Frame 0 is refused because frames count from 1.
            if (value[0] < '0' || value[0] > '9' || *end != ':' || end[1] == 0 || errno == ERANGE || frame == 0)
            {
                error = std::string("option --screenshot-at needs FRAME:PATH with a frame from 1, not \"") + value +
                        "\"";
                return false;
            }
            // A linear search is enough for a list typed by hand, and it keeps the pictures in the
            // order given.
            for (const auto& shot : options.frameScreenshots)
                if (shot.first == frame)
                {
                    error = "option --screenshot-at names frame " + std::to_string(frame) + " twice";
                    return false;
                }
            options.frameScreenshots.emplace_back(frame, std::string(end + 1));
        }
        else if (name == "--progress")
        {
            char* end = nullptr;
            errno = 0;
            const unsigned long long every = strtoull(value, &end, 10);
            // Zero is refused, as an interval of no frames has no meaning; "30s" fails because
            // text follows the number.
            if (value[0] < '0' || value[0] > '9' || *end != 0 || errno == ERANGE || every < 1)
            {
                error = std::string("option --progress needs a whole number of frames from 1, not \"") + value + "\"";
                return false;
            }
            options.progressInterval = every;
        }
        else if (name == "--capture-framerate")
        {
            char* end = nullptr;
            errno = 0;
            const long rate = strtol(value, &end, 10);
            // 1 and 1000 are both allowed; 60 steps game time by 1/60 second a frame. The upper
            // limit also makes the cast to int below exact.
            if (value[0] < '0' || value[0] > '9' || *end != 0 || errno == ERANGE || rate < 1 || rate > 1000)
            {
                error = std::string("option --capture-framerate needs frames per second from 1 to 1000, not \"") +
                        value + "\"";
                return false;
            }
            options.captureFramerate = static_cast<int>(rate);
        }
        else if (name == "--size")
        {
            // W x H, each 1 to 16384.
            char* end = nullptr;
            errno = 0;
            // For "1136x640" width becomes 1136 and end points at the x.
            const long width = strtol(value, &end, 10);
            long height = 0;
            // The separator is checked before the second number is read, because end + 1 would lie
            // beyond the string if the value stopped after the width, as in "1136".
            bool ok = value[0] >= '0' && value[0] <= '9' && errno == 0 && (*end == 'x' || *end == 'X');
            if (ok)
            {
                const char* rest = end + 1;
                height = strtol(rest, &end, 10);
                // errno is still the zero set before the width, so one test covers the second
                // conversion. "800x" fails on the missing digit, "800x600px" on the text left
                // over.
                ok = rest[0] >= '0' && rest[0] <= '9' && errno == 0 && *end == 0;
            }
            // A height that was never read is still 0, but the ok test has already refused that
            // value.
            if (!ok || width < 1 || width > 16384 || height < 1 || height > 16384)
            {
                error = std::string("option --size needs WIDTHxHEIGHT in pixels (1 to 16384), not \"") + value + "\"";
                return false;
            }
            options.screenWidth = static_cast<int>(width);
            options.screenHeight = static_cast<int>(height);
        }
        else
        {
            // Reached only by --frames, the one option in the table with a value and no branch
            // above.
            char* end = nullptr;
            errno = 0;
            unsigned long long frames = strtoull(value, &end, 10);
            // Zero passes, unlike in --progress, since it stands for no limit.
            if (value[0] < '0' || value[0] > '9' || *end != 0 || errno == ERANGE)
            {
                error = std::string("option --frames needs a whole number of frames, not \"") + value + "\"";
                return false;
            }
            options.frameLimit = frames;
        }
    }
    // The list is the run's only output: one frame, and the console goes to --log's file or nowhere.
    if (options.listStandIns || options.listSeams)
    {
        // Tested before the defaults below are filled in, so the pair is refused whichever comes
        // first.
        if (options.listStandIns && options.listSeams)
        {
            error = "options --list-stand-ins and --list-seams each make the run's only output: give one";
            return false;
        }
        // A limit the user gave is kept: "--list-seams --frames 3" runs three frames. This has to
        // precede the screenshot checks, which then see the limit of 1 and refuse "--screenshot-at
        // 5:a.png" in such a run.
        if (options.frameLimit == 0)
            options.frameLimit = 1;
        // A path given with --log is kept, so the console can still be read there.
        if (options.logPath.empty())
            options.logPath = "/dev/null";
    }
    // The recording layer keeps no rasterised pixels: nothing to show or write.
    if (!options.metalRecordPath.empty() &&
        (!options.headless || !options.screenshotPath.empty() || !options.frameScreenshots.empty()))
    {
        // Checked after the loop, so "--window --metal-record f" and the reverse order give the
        // same answer, and a --window undone by a later --headless does no harm.
        error = "option --metal-record draws no pixels: it takes no --window, --screenshot or --screenshot-at";
        return false;
    }
    // A picture after the last frame could never be written: refused before the run starts.
    if (options.frameLimit > 0)
        for (const auto& shot : options.frameScreenshots)
            if (shot.first > options.frameLimit)
            {
                // With "--frames 10", frame 10 is accepted and frame 11 refused. Without a limit
                // the check is skipped, as no last frame is known.
                error = "option --screenshot-at names frame " + std::to_string(shot.first) + ", after the last frame (" +
                        std::to_string(options.frameLimit) + ")";
                return false;
            }
    // With "--frames 10 --screenshot a.png --screenshot-at 10:b.png" both options would want a
    // picture of frame 10, and one frame takes one picture. In a run without a limit the two may
    // be combined, since the last frame has no number yet.
    if (!options.screenshotPath.empty() && options.frameLimit > 0)
        for (const auto& shot : options.frameScreenshots)
            if (shot.first == options.frameLimit)
            {
                error = "option --screenshot-at names frame " + std::to_string(shot.first) +
                        ", the last frame, which --screenshot already takes";
                return false;
            }
    return true;
}
