// Every component the demo is meant to show is made by at least one of the demo's runs: the
// tours write the objects they made per class (movra-player --class-counts), merged here.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

TEST(DemoReach, EveryComponentTheDemoShowsIsMadeByATour)
{
    const fs::path tours = MOVRA_DEMO_TOURS_FOLDER;
    std::map<std::string, uint64_t> made;
    std::vector<std::string> read;
    std::error_code code;
    for (const fs::directory_entry& tour : fs::directory_iterator(tours, code))
    {
        std::ifstream in(tour.path() / "class-counts.txt");
        if (!in)
            continue;
        read.push_back(tour.path().filename().string());
        std::string kind, name;
        uint64_t count = 0;
        for (std::string line; std::getline(in, line);)
        {
            std::istringstream fields(line);
            ASSERT_TRUE(static_cast<bool>(fields >> kind >> name >> count)) << tour.path() << ": \"" << line << "\"";
            ASSERT_TRUE(kind == "native" || kind == "managed") << tour.path() << ": \"" << line << "\"";
            made[kind + " " + name] += count;
        }
    }
    ASSERT_GE(read.size(), 12u) << "the tours' class counts are missing under " << tours
                                << " (run the demo_tour_ tests first)";

    const char* const expected[] = {
        // The engine's components of the first level, and the second level's carving obstacle and
        // compute shader.
        "native Camera", "native Light", "native MeshRenderer", "native MovraBehaviour", "native Canvas",
        "native SkinnedMeshRenderer", "native AudioSource", "native Texture3D", "native NavMeshAgent",
        "native NavMeshObstacle", "native ComputeShader",
        // The HUD's toolkit: widgets, buttons and their helpers, drags, keys, tweens.
        "managed UIRoot", "managed UIPanel", "managed UICamera", "managed UISprite", "managed UILabel",
        "managed UIButton", "managed UIButtonScale", "managed UIButtonOffset", "managed UIButtonMessage",
        "managed UIButtonRotation", "managed UIButtonActivate", "managed UIButtonKeys", "managed UIButtonColor", "managed UIButtonColorExt",
        "managed UIDragAndDropItem", "managed UIDragObject", "managed UIDragResize", "managed UIDragScrollView",
        "managed UIDraggableCamera", "managed UIDragCamera", "managed UIForwardEvents", "managed UIKeyBinding",
        "managed UIKeyNavigation", "managed UIWidgetContainer", "managed UIPlayTween", "managed UIPlayAnimation",
        "managed UIInput", "managed UIScrollView", "managed ActiveAnimation", "managed UIMessageRelay",
        "managed UIDebug",
        // The engine UI library's layout.
        "managed MovraEngine.UI.AspectRatioFitter",
        // The game's services and the records scenes carry.
        "managed Game.ScreenCapturer", "managed Game.SceneRecordGroup", "managed Game.PoseRecorder",
        "managed Game.PoseRecordFlagged", "managed Game.PoseRecordCounted", "managed Game.SceneRecordEntry",
        "managed Game.SceneRecordPart",
    };
    for (const char* name : expected)
        EXPECT_GT(made[name], 0u) << name << " was made by none of the tours (" << read.size() << " read)";
}
} // namespace
