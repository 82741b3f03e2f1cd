// The include check against small trees of its own: allowed includes pass in silence; each
// include that reaches a higher layer fails the check with one line naming the file, the line
// and the two layers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "tests/TestTempDir.h"
#include "tests/ToolProcess.h"

namespace
{
typedef std::map<std::string, std::string> Tree; // root-relative path -> text

movra_test::ToolRun CheckTree(const Tree& files)
{
    TestTempFolder root("movra-include-layers");
    for (const auto& [path, text] : files)
    {
        const std::filesystem::path full = std::filesystem::path(root.Path()) / path;
        std::filesystem::create_directories(full.parent_path());
        std::ofstream(full) << text;
    }
    return movra_test::RunTool("python3", "'" MOVRA_SOURCE_DIR "/cmake/CheckIncludeLayers.py' '" + root.Path() + "'");
}
} // namespace

TEST(IncludeLayers, OwnLayerAndLowerLayersPass)
{
    const movra_test::ToolRun run = CheckTree({
        {"base/Log.h", "#pragma once\n#include <string>\n"},
        {"platform/gles/Gl.cpp", "#include \"platform/gles/Gl.h\"\n\n#include \"base/Log.h\"\n"},
        {"Runtime/Core/Local.h", "#pragma once\n"},
        // Beside the including file, as the compiler looks first.
        {"Runtime/Core/X.cpp", "#include \"Local.h\"\n#include \"platform/gles/Gl.h\"\n"},
        // One layer: the native engine, the managed interface and the SDK.
        {"QuarnEngine/Quarn/A.cpp", "#include \"scripting-api/MovraEngine/B.h\"\n#include \"iOSTarnekSDK/C.h\"\n"},
        // The demo game sits with the game.
        {"data/demo/scripts/Demo.cpp", "#include \"game/app/App.h\"\n"},
        {"Classes/main.cpp", "#include \"data/demo/scripts/Demo.h\"\n#include \"game/app/App.h\"\n"},
        {"tools/Tool.cpp", "#include \"Classes/main.h\"\n"},
        // Tests and benchmarks may include anything.
        {"tests/base/LogTests.cpp", "#include \"tools/Tool.h\"\n#include \"../../Classes/main.h\"\n"},
        {"bench/Bench.cpp", "#include \"Classes/main.h\"\n"},
        // Generated and system headers, comments and other kinds of file are not the tree's includes.
        {"Runtime/Gen.cpp", "#include \"Gen.pb.h\"\n#include <vector>\n// #include \"Classes/X.h\"\n"},
        {"platform/notes.txt", "#include \"Classes/X.h\"\n"},
    });
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "");
}

TEST(IncludeLayers, EachUpwardIncludeFailsWithOneLine)
{
    struct Case
    {
        Tree files;
        std::string line;
    };
    const Case cases[] = {
        {{{"platform/uikit/Bundle.cpp", "#include \"platform/uikit/Bundle.h\"\n\n#include \"Runtime/Core/Logging.h\"\n"}},
         "platform/uikit/Bundle.cpp:3: platform (layer 2) includes Runtime/Core/Logging.h of Runtime (layer 3), a layer "
         "above its own"},
        // Relative to the including file.
        {{{"scripting-api/Maths/Vector.h", "#pragma once\n"},
          {"Runtime/Network/Types.cpp", "#include <cstring>\n#  include \"../../scripting-api/Maths/Vector.h\"\n"}},
         "Runtime/Network/Types.cpp:2: Runtime (layer 3) includes scripting-api/Maths/Vector.h of scripting-api (layer "
         "4), a layer above its own"},
        // A project path in angle brackets is still the project's.
        {{{"base/Text.cpp", "#include <platform/tressel/Text.h>\n"}},
         "base/Text.cpp:1: base (layer 1) includes platform/tressel/Text.h of platform (layer 2), a layer above its own"},
        {{{"Runtime/WWW/Bindings.cpp", "#include \"Classes/WebRequest.h\"\n"}},
         "Runtime/WWW/Bindings.cpp:1: Runtime (layer 3) includes Classes/WebRequest.h of Classes (layer 6), a layer above "
         "its own"},
        {{{"Runtime/Demo.cpp", "#include \"data/demo/scripts/Demo.h\"\n"}},
         "Runtime/Demo.cpp:1: Runtime (layer 3) includes data/demo/scripts/Demo.h of data (layer 5), a layer above its "
         "own"},
        {{{"game/app/App.cpp", "\n#include \"tests/TestTempDir.h\"\n"}},
         "game/app/App.cpp:2: game (layer 5) includes tests/TestTempDir.h of tests (above every layer), a layer above its "
         "own"},
    };
    for (const Case& c : cases)
    {
        const movra_test::ToolRun run = CheckTree(c.files);
        EXPECT_EQ(run.status, 1) << c.line;
        EXPECT_EQ(run.output, c.line + "\n");
    }
}

TEST(IncludeLayers, EveryFindingOfATreeIsReported)
{
    const movra_test::ToolRun run = CheckTree({
        {"platform/a/A.cpp", "#include \"Runtime/Core/Logging.h\"\n#include \"game/app/App.h\"\n"},
        {"tools/T.cpp", "#include \"tests/ToolProcess.h\"\n"},
    });
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output,
              "platform/a/A.cpp:1: platform (layer 2) includes Runtime/Core/Logging.h of Runtime (layer 3), a layer above "
              "its own\n"
              "platform/a/A.cpp:2: platform (layer 2) includes game/app/App.h of game (layer 5), a layer above its own\n"
              "tools/T.cpp:1: tools (layer 7) includes tests/ToolProcess.h of tests (above every layer), a layer above its "
              "own\n");
}

TEST(IncludeLayers, AMissingTreeIsBadUse)
{
    const movra_test::ToolRun run = movra_test::RunTool(
        "python3", "'" MOVRA_SOURCE_DIR "/cmake/CheckIncludeLayers.py' '" MOVRA_SOURCE_DIR "/no such folder'");
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.output, "usage: CheckIncludeLayers.py <source root>\n");
}
