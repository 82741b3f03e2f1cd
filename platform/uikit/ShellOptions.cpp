#include "platform/uikit/ShellOptions.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#ifndef MOVRA_DEFAULT_DATA_FOLDER
#define MOVRA_DEFAULT_DATA_FOLDER "data/demo/Data"
#endif

const char* GetDefaultDataFolder()
{
    return MOVRA_DEFAULT_DATA_FOLDER;
}

bool ParseShellOptions(int argc, const char* const* argv, ShellOptions& options, std::string& error)
{
    options = ShellOptions();
    options.dataFolder = GetDefaultDataFolder();
    if (argc <= 0 || argv == nullptr)
        return true;

    for (int i = 1; i < argc; ++i)
    {
        const char* argument = argv[i];
        if (argument == nullptr || strncmp(argument, "--", 2) != 0)
            continue;
        const std::string name = argument;
        if (name == "--headless")
        {
            options.headless = true;
            continue;
        }
        if (name == "--window")
        {
            options.headless = false;
            continue;
        }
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
        if (name != "--data" && name != "--frames" && name != "--log" && name != "--server" && name != "--input" &&
            name != "--size" && name != "--screenshot" && name != "--screenshot-at" && name != "--capture-framerate")
        {
            error = "unknown option " + name;
            return false;
        }
        if (i + 1 >= argc || argv[i + 1] == nullptr || argv[i + 1][0] == 0)
        {
            error = "option " + name + " needs a value";
            return false;
        }
        const char* value = argv[++i];
        if (name == "--data")
            options.dataFolder = value;
        else if (name == "--log")
            options.logPath = value;
        else if (name == "--server")
            options.server = value;
        else if (name == "--input")
            options.inputPath = value;
        else if (name == "--screenshot")
            options.screenshotPath = value;
        else if (name == "--screenshot-at")
        {
            // N:PATH with N from 1; each frame once, since one frame takes one picture.
            char* end = nullptr;
            errno = 0;
            const unsigned long long frame = strtoull(value, &end, 10);
            if (value[0] < '0' || value[0] > '9' || *end != ':' || end[1] == 0 || errno == ERANGE || frame == 0)
            {
                error = std::string("option --screenshot-at needs FRAME:PATH with a frame from 1, not \"") + value +
                        "\"";
                return false;
            }
            for (const auto& shot : options.frameScreenshots)
                if (shot.first == frame)
                {
                    error = "option --screenshot-at names frame " + std::to_string(frame) + " twice";
                    return false;
                }
            options.frameScreenshots.emplace_back(frame, std::string(end + 1));
        }
        else if (name == "--capture-framerate")
        {
            char* end = nullptr;
            errno = 0;
            const long rate = strtol(value, &end, 10);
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
            const long width = strtol(value, &end, 10);
            long height = 0;
            bool ok = value[0] >= '0' && value[0] <= '9' && errno == 0 && (*end == 'x' || *end == 'X');
            if (ok)
            {
                const char* rest = end + 1;
                height = strtol(rest, &end, 10);
                ok = rest[0] >= '0' && rest[0] <= '9' && errno == 0 && *end == 0;
            }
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
            char* end = nullptr;
            errno = 0;
            unsigned long long frames = strtoull(value, &end, 10);
            if (value[0] < '0' || value[0] > '9' || *end != 0 || errno == ERANGE)
            {
                error = std::string("option --frames needs a whole number of frames, not \"") + value + "\"";
                return false;
            }
            options.frameLimit = frames;
        }
    }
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
