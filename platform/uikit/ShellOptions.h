#pragma once
// The Linux shell's own command-line options, those of the platform that
// stands in for the phone (the engine reads its "-name" options itself).
// GetShellOptionTable() lists them with their meanings: the usage text that
// --help prints comes from it, and so does docs/player.md's table of options.
//
// Frames count the display link's frames from 1 (the two frames the start-up
// renders before the display link runs are frame 0): --frames, --screenshot-at,
// the frame of an --input line and the frame that every trace prints are the
// same number.
//
// Options of the engine (one dash) and anything else are left alone; an
// unknown option with two dashes is refused.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct ShellOptions
{
    std::string dataFolder;
    bool headless = true;
    bool help = false;  // --help: print the usage and start nothing
    bool listStandIns = false;  // --list-stand-ins: start, play one frame, print the stand-ins in effect
    bool listSeams = false;     // --list-seams: start, play one frame, print the seams and who set them
    std::string classCountsPath;  // --class-counts FILE: empty counts nothing
    uint64_t frameLimit = 0;
    uint64_t progressInterval = 0;  // --progress N: a progress line every N frames; 0 prints none
    std::string logPath;  // empty: standard output
    std::string server;   // empty: no stand-in connection
    std::string legacyNetHost;  // --legacy-net: empty keeps the legacy network idle
    uint16_t legacyNetPort = 0;
    std::string legacyMasterHost;  // --legacy-master: empty asks no master server
    uint16_t legacyMasterPort = 0;
    std::string sdkServer;  // --sdk-server HOST:PORT: empty leaves the account SDK on its settings
    std::string openUrl;    // --open-url URL: handed to the game's URL handler once it runs
    bool forceTouch = false;  // --force-touch: the screen has force touch
    std::string quickAction;  // --quick-action SCENE: the shortcut the application is started from
    std::string inputPath;  // empty: no scripted input
    bool inputTrace = false;
    bool renderTrace = false;
    bool guiTrace = false;
    bool canvasTrace = false;
    bool eventTrace = false;
    bool uiTrace = false;
    bool particleTrace = false;
    bool terrainTrace = false;
    bool animTrace = false;
    bool physicsTrace = false;
    bool viewTrace = false;
    std::string levelName;  // empty: the first scene
    int captureFramerate = 0;  // 0: real time
    int screenWidth = 1136;
    int screenHeight = 640;
    std::string screenshotPath;  // empty: none
    std::string metalRecordPath;  // --metal-record: empty renders through OpenGL ES
    // Pictures of chosen frames during the run, in the order given.
    std::vector<std::pair<uint64_t, std::string>> frameScreenshots;
};

// One shell option: its name with the dashes, the value it takes (empty for a
// flag) and one line of meaning.
struct ShellOptionInfo
{
    const char* name;
    const char* argument;
    const char* meaning;
};

// One environment variable the player reads, with one line of meaning.
struct ShellVariableInfo
{
    const char* name;
    const char* meaning;
};

// Every shell option, in the order the usage lists them.
const std::vector<ShellOptionInfo>& GetShellOptionTable();
// Every environment variable the player reads.
const std::vector<ShellVariableInfo>& GetPlayerVariableTable();
// The text --help prints: a usage line, the options and the variables.
std::string FormatShellUsage();

// The data folder of the build's demo data.
const char* GetDefaultDataFolder();

// Fills the options from the argument vector, starting from the defaults.
// False, with the reason in the error text, on a malformed shell option.
bool ParseShellOptions(int argc, const char* const* argv, ShellOptions& options, std::string& error);
