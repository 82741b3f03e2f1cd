#pragma once
// The Linux shell's own command-line options, those of the platform that
// stands in for the phone (the engine reads its "-name" options itself):
//
//   --data DIR     the data folder, laid out as the bundle's "Data" folder and
//                  named "Data"; the bundle is its parent. Default: the demo
//                  data that the build makes, <build>/data/demo/Data.
//   --headless     run without a window (the default)
//   --window       run in a window
//   --size WxH     the screen's size in pixels (default 1136x640, a landscape phone)
//   --screenshot PATH  write the last frame as a PNG file at PATH
//   --screenshot-at N:PATH  write frame N as a PNG file at PATH, as --frames N with
//                  --screenshot PATH would; repeatable, one picture a frame
//   --frames N     quit after N display-link frames (0, the default: never)
//   --log PATH     write the engine console to PATH instead of standard output
//   --server HOST:PORT  log in to that game server with a native stand-in for the
//                  scripts (the demo account; its token from MOVRA_DEMO_TOKEN)
//   --input FILE   apply the scripted input events of FILE, frame by frame
//   --input-trace  print, in every frame, the touches, mouse events, keys and axes
//                  that scripts see
//   --gui-trace    print a line per GUI pass: frame, event and position, the type
//                  controls read, the behaviours called, the one that used it, the hot
//                  and keyboard controls
//   --render-trace print, in every frame, what each camera culled: its visible
//                  renderers and those that became visible or invisible, and what it
//                  rendered: path, visible lights, passes per loop, draw calls and batches
//   --canvas-trace print, for every canvas that rebuilt its meshes, its runs: material,
//                  texture, vertex count and mesh
//   --event-trace  print every UI event dispatch: handler interface, target, receivers
//                  and failed handlers
//   --ui-trace     print every XUI draw call a panel rebuilds or refills: panel, render
//                  queue, layer, vertex count, shader, texture and clip ranges
//   --capture-framerate N  step game time by 1/N second every frame (1 to 1000), so
//                  that frame K looks the same on every run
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
    uint64_t frameLimit = 0;
    std::string logPath;  // empty: standard output
    std::string server;   // empty: no stand-in connection
    std::string inputPath;  // empty: no scripted input
    bool inputTrace = false;
    bool renderTrace = false;
    bool guiTrace = false;
    bool canvasTrace = false;
    bool eventTrace = false;
    bool uiTrace = false;
    int captureFramerate = 0;  // 0: real time
    int screenWidth = 1136;
    int screenHeight = 640;
    std::string screenshotPath;  // empty: none
    // Pictures of chosen frames during the run, in the order given.
    std::vector<std::pair<uint64_t, std::string>> frameScreenshots;
};

// The data folder of the build's demo data.
const char* GetDefaultDataFolder();

// Fills the options from the argument vector, starting from the defaults.
// False, with the reason in the error text, on a malformed shell option.
bool ParseShellOptions(int argc, const char* const* argv, ShellOptions& options, std::string& error);
