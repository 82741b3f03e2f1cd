// The demo data builder run as a program on small descriptions.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "DemoDataBuilderFixture.h"

namespace
{
// Judges the demo data builder from outside, by its exit status, its messages and the bytes it
// writes. A test hands a description to Build, which saves it as demo.txt, removes the old Data
// folder and runs the program. Tests of good input then search the written files, either raw or
// through the text that MOVRA_SERIALIZED_TOOL prints for its dump command, while tests of bad
// input expect status 1 and a message naming a line. Since Build starts by removing Data, results
// must be read before the next Build in the same test. Side files written straight into m_Folder
// survive between builds.
class DemoDataBuilderTest : public DemoDataBuilderFixture
{
};
}

// Covers the plain path only: a clean exit and one output file for each file line. It mixes a
// quoted name with a space, a parent reference and textures with and without an explicit id, so a
// change in how lines are split or identifiers are handed out shows up here first.
TEST_F(DemoDataBuilderTest, AGoodDescriptionWritesItsFiles)
{
    // Receives the builder's messages, standard error included, because Build redirects it into
    // the same pipe.
    std::string output;
    // An assertion rather than an expectation, since the files cannot be examined after a failed
    // build. The streamed output is read only once Build has returned, so a failure report shows
    // the builder's own message.
    ASSERT_EQ(Build("file mainData\n"
                    "TimeManager fixedDeltaTime=0.02\n"
                    "QualitySettings current=2\n"
                    "gameobject Root\n"
                    "gameobject \"Child One\" parent=Root\n"
                    "file sharedassets0.assets\n"
                    "Texture2D name=logo id=7\n"
                    "Texture2D name=other\n",
                    output),
              0)
        << output;
    // A file line's name becomes the file name below Data. Objects go to the file line above them,
    // so the two textures belong to the second file and the settings and game objects to the
    // first.
    EXPECT_TRUE(std::filesystem::is_regular_file(m_Folder + "/Data/mainData"));
    EXPECT_TRUE(std::filesystem::is_regular_file(m_Folder + "/Data/sharedassets0.assets"));
}

// The player setting that lets skinned meshes go to the GPU is written with the settings: the
// two builds differ in the one byte that holds it.
TEST_F(DemoDataBuilderTest, PlayerSettingsCarryTheGpuSkinningSwitch)
{
    // Indexed by the value of the switch: bytes[0] is the build with gpuSkinning=0, bytes[1] the
    // one with gpuSkinning=1.
    std::string bytes[2];
    // Both rounds write the same path and Build clears Data first, so a round must copy the file
    // into memory before the next one begins.
    for (int on = 0; on < 2; ++on)
    {
        std::string output;
        // The first literal is wrapped in a std::string so that + joins text instead of adding
        // pointers, and the conditional needs its parentheses because + binds tighter than ?:.
        const std::string description =
            std::string("file mainData\nPlayerSettings productName=P gpuSkinning=") + (on ? "1" : "0") + "\n";
        ASSERT_EQ(Build(description, output), 0) << output;
        std::ifstream in(m_Folder + "/Data/mainData", std::ios::binary);
        // Stream buffer iterators copy the raw bytes, including zeros and whitespace that
        // formatted reading would skip.
        bytes[on].assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // Must stop the test on a mismatch: the loop below indexes both strings by the length of the
    // first and would run past the end of a shorter second one.
    ASSERT_EQ(bytes[0].size(), bytes[1].size());
    int differing = 0;
    for (size_t i = 0; i < bytes[0].size(); ++i)
        if (bytes[0][i] != bytes[1][i])
        {
            // Wherever the two files differ, the first must hold 0 and the second 1, so the switch
            // is stored as a plain 0 or 1 byte.
            ++differing;
            EXPECT_EQ(bytes[0][i], 0);
            EXPECT_EQ(bytes[1][i], 1);
        }
    // Zero differences would mean the switch never reaches the file. More than one would mean that
    // something else changes with it, or that two builds of the same description are not
    // repeatable.
    EXPECT_EQ(differing, 1);
}

// A script wakes as it is attached; what it adds to its game object then (the voice message
// adds its audio source) is written with the game object, not left as a null reference
// that the player drops with an error at every load.
TEST_F(DemoDataBuilderTest, FlaresLensFlaresProjectorsAndLightProbesAreWrittenWithTheirReferences)
{
    std::string output;
    // The scene names flare F and material M before the lines that make them, and those lines
    // belong to another file. Such names can therefore be settled only after the whole description
    // is read. The box gives eight probes, and colors supplies one r,g,b triple for each: four
    // red, then four blue.
    ASSERT_EQ(Build("file mainData\n"
                    "gameobject Sun components=Light light=\"type:1;shadows:2\"\n"
                    "gameobject Source components=LensFlare lensflare=\"flare:F;color:1,0.5,0.2,1;brightness:0.8;"
                    "fadespeed:2;directional:0\"\n"
                    "gameobject Eye components=Camera,FlareLayer\n"
                    "gameobject Blob components=Projector projector=\"material:M;ortho:1;size:0.8;near:0.1;far:4\"\n"
                    "file sharedassets0.assets\n"
                    "Texture2D name=ring\n"
                    "Material name=M\n"
                    "LightProbes name=P box=-1,-1,-1,1,1,1 colors=\"1,0,0;1,0,0;1,0,0;1,0,0;0,0,1;0,0,1;0,0,1;0,0,1\"\n"
                    "LightmapSettings probes=P\n"
                    "Flare name=F texture=ring layout=3 fog=0 elements=\"0,0,2,1,1,1,1,lzf;1,0.5,1,0.5,0.5,1,1,r\"\n",
                    output),
              0)
        << output;
    std::string dump;
    // The single quotes keep the shell from splitting paths at spaces, and 2>&1 brings the tool's
    // own errors into the text that is printed on failure.
    ASSERT_EQ(Run(std::string("'") + MOVRA_SERIALIZED_TOOL + "' dump '" + m_Folder + "/Data/mainData' 2>&1", dump), 0)
        << dump;
    // The dump names an object as its class number followed by the class name in parentheses, and
    // the searches use both, so a changed number fails as surely as a missing object.
    EXPECT_NE(dump.find("class 123 (LensFlare)"), std::string::npos) << dump;
    EXPECT_NE(dump.find("class 124 (FlareLayer)"), std::string::npos) << dump;
    EXPECT_NE(dump.find("class 119 (Projector)"), std::string::npos) << dump;
    // The same string can be used again because Run empties it first. Text left from the mainData
    // dump cannot satisfy the checks on the second file.
    ASSERT_EQ(Run(std::string("'") + MOVRA_SERIALIZED_TOOL + "' dump '" + m_Folder + "/Data/sharedassets0.assets' 2>&1",
                  dump),
              0)
        << dump;
    EXPECT_NE(dump.find("class 121 (Flare)"), std::string::npos) << dump;
    EXPECT_NE(dump.find("class 197 (LightProbes)"), std::string::npos) << dump;
}

// The description asks for a MovraBehaviour and nothing else, so the audio source found in the
// dump must have been added by the script while the builder attached it.
TEST_F(DemoDataBuilderTest, ComponentsAScriptAddsWhenItWakesAreWrittenWithItsGameObject)
{
    std::string output;
    // The script= value refers to the name of the MovraScript line, and that line gives the class,
    // namespace and assembly of the behaviour to attach.
    ASSERT_EQ(Build("file mainData\n"
                    "MovraManager assemblies=MovraEngine.dll,Game.dll\n"
                    "MovraScript name=VoiceMessageScript class=VoiceMessageBehaviour namespace=Game assembly=Game.dll\n"
                    "gameobject VoiceMessage components=MovraBehaviour script=VoiceMessageScript\n",
                    output),
              0)
        << output;
    std::string dump;
    ASSERT_EQ(Run(std::string("'") + MOVRA_SERIALIZED_TOOL + "' dump '" + m_Folder + "/Data/mainData' 2>&1", dump), 0)
        << dump;
    EXPECT_NE(dump.find("class 1 (GameObject)"), std::string::npos) << dump;
    EXPECT_NE(dump.find("class 114 (MovraBehaviour)"), std::string::npos) << dump;
    // The transform is not in the components list either: a game object line without a
    // RectTransform brings its own.
    EXPECT_NE(dump.find("class 4 (Transform)"), std::string::npos) << dump;
    // The check the test exists for. Without the component that the waking script adds, the other
    // three classes would still be found.
    EXPECT_NE(dump.find("class 82 (AudioSource)"), std::string::npos) << dump;
}

// Canvas-UI game objects get a rect transform instead of a transform, with their canvas, group
// and renderer beside it.
TEST_F(DemoDataBuilderTest, CanvasObjectsAreWrittenWithRectTransforms)
{
    std::string output;
    // A component's own values sit in a field named after it, as key:value pairs separated by
    // semicolons. The chain Root, Group, Item also parents one rect transform to another, two
    // levels deep.
    ASSERT_EQ(Build("file mainData\n"
                    "gameobject Root components=RectTransform,Canvas canvas=\"mode:0;order:2\"\n"
                    "gameobject Group parent=Root components=RectTransform,CanvasGroup canvasgroup=\"alpha:0.5\"\n"
                    "gameobject Item parent=Group components=RectTransform,CanvasRenderer\n",
                    output),
              0)
        << output;
    std::string dump;
    ASSERT_EQ(Run(std::string("'") + MOVRA_SERIALIZED_TOOL + "' dump '" + m_Folder + "/Data/mainData' 2>&1", dump), 0)
        << dump;
    EXPECT_NE(dump.find("class 223 (Canvas)"), std::string::npos) << dump;
    EXPECT_NE(dump.find("class 225 (CanvasGroup)"), std::string::npos) << dump;
    EXPECT_NE(dump.find("class 222 (CanvasRenderer)"), std::string::npos) << dump;
    EXPECT_NE(dump.find("class 224 (RectTransform)"), std::string::npos) << dump;
    // The rect transform cannot match by accident: "class 224 (RectTransform)" contains neither
    // "class 4" nor "(Transform)". The four searches above have already shown that the dump holds
    // objects, so this absence is not that of an empty dump.
    EXPECT_EQ(dump.find("class 4 (Transform)"), std::string::npos) << "no plain transform beside the rect transforms\n"
                                                                   << dump;
}

TEST_F(DemoDataBuilderTest, BadDescriptionsAreRefusedWithTheirLine)
{
    // Rows are complete descriptions, and the array takes its length from them, so a new case
    // needs only a new row. In the row refusing id=2, the game object G has taken identifier 1 and
    // its transform 2. The accepted range ends at 2147483646, so 2147483647 is the first number
    // refused at the top.
    const struct
    {
        const char* description;
        // The text expected after the program's prefix. It is searched for, not compared whole, so
        // a row may give just the beginning of a message when more text follows.
        const char* message;
    } cases[] = {
        {"Texture2D name=x\n", "line 1: objects must follow a file line"},
        // A description cut back to its comments is refused, not built into an empty folder.
        {"# the demo\n\n# cut here\n", "line 3: the description ends here without a file line: "},
        {"file a\nTexture2D name=\"x\n", "line 2: a quoted value is not closed"},
        {"file a\nTexture2D name=x id=1\nTexture2D name=y id=1\n", "line 3: id 1 is taken in file a"},
        // An explicit identifier may not take one handed out before it.
        {"file a\ngameobject G\nTexture2D name=x id=2\n", "line 3: id 2 is taken in file a"},
        {"file a\nTexture2D name=x id=0\n", "line 2: id must be a whole number from 1 to 2147483646, not \"0\""},
        {"file a\nTexture2D name=x id=-2\n", "line 2: id must be a whole number from 1 to 2147483646, not \"-2\""},
        {"file a\nTexture2D name=x id=4x\n", "line 2: id must be a whole number from 1 to 2147483646, not \"4x\""},
        {"file a\nTexture2D name=x id=2147483647\n",
         "line 2: id must be a whole number from 1 to 2147483646, not \"2147483647\""},
        {"file a\nTimeManager fixedDeltaTime=fast\n", "line 2: fixedDeltaTime must be a number above 0, not \"fast\""},
        {"file a\nTimeManager fixedDeltaTime=0\n", "line 2: fixedDeltaTime must be a number above 0, not \"0\""},
        {"file a\nTimeManager fixedDeltaTime=nan\n", "line 2: fixedDeltaTime must be a number above 0, not \"nan\""},
        {"file a\nQualitySettings current=high\n", "line 2: current must be a whole number, not \"high\""},
        {"file a\nPlayerSettings gpuSkinning=yes\n", "line 2: gpuSkinning must be 0 or 1, not \"yes\""},
        {"file a\ngameobject G parent=Nobody\n", "line 2: unknown parent Nobody"},
        {"file a\nRenderSettings skybox=Nowhere\n", "line 2: unknown skybox material Nowhere"},
        {"file a\nTexture2D name=t\nRenderSettings skybox=t\n", "line 3: unknown skybox material t"},
        {"file a\ngameobject L components=Light light=\"halo:on\"\n", "line 2: bad light value halo"},
        {"file a\ngameobject L components=Light light=\"shadows:3\"\n",
         "line 2: shadows must be 0 (none), 1 (hard) or 2 (soft)"},
        {"file a\ngameobject L components=Light light=\"cookie:none\"\n", "line 2: unknown light cookie none"},
        {"file a\nTexture2D name=t\ngameobject L components=Light light=\"type:2;cookie:t\"\n",
         "line 3: the cookie t does not fit the light's type"},
        {"file a\ngameobject L components=Light light=\"cookieSize:big\"\n", "line 2: bad light value cookieSize"},
        {"file a\ngameobject L components=Light light=\"mask:-1\"\n", "line 2: mask must be a whole number of layer bits"},
        {"file a\nFlare name=f layout=9\n", "line 2: bad Flare field layout=9"},
        {"file a\nFlare name=f elements=\"0,0,1,1,1,1,1\"\n",
         "line 2: a flare element is image,position,size,r,g,b,a,flags (flags of lrzf or -)"},
        {"file a\nFlare name=f elements=\"0,0,1,1,1,1,1,x\"\n",
         "line 2: a flare element is image,position,size,r,g,b,a,flags (flags of lrzf or -)"},
        {"file a\nFlare name=f texture=none\n", "line 0: f: unknown flare texture none"},
        {"file a\ngameobject G lensflare=\"flare:f\"\n", "line 2: lensflare= needs a LensFlare component"},
        {"file a\ngameobject G components=LensFlare lensflare=\"brightness:x\"\n",
         "line 2: bad lensflare value brightness"},
        {"file a\ngameobject G components=LensFlare lensflare=\"flare:none\"\n", "line 0: G: unknown flare none"},
        {"file a\ngameobject G projector=\"near:1\"\n", "line 2: projector= needs a Projector component"},
        {"file a\nLightProbes name=p box=0,0,0,1,1\n",
         "line 2: box must be minx,miny,minz,maxx,maxy,maxz with min below max"},
        {"file a\nLightProbes name=p colors=\"1,1,1;0,0,0\"\n", "line 2: colors must be eight r,g,b separated by ;"},
        {"file a\nLightmapSettings probes=none\n", "line 0: LightmapSettings names unknown light probes none"},
        {"file a\nLightProbes name=p box=0,0,0,1,1,1\nLightmapSettings probes=p\n",
         "line 0: p: has 0 coefficient sets for 8 probes"},
        {"file a\ngameobject G components=Projector projector=\"ortho:yes\"\n", "line 2: bad projector value ortho"},
        {"file a\ngameobject G components=Projector projector=\"material:none\"\n",
         "line 0: G: unknown projector material none"},
        {"file a\ngameobject G guitexture=\"texture:t\"\n", "line 2: guitexture= needs a GUITexture component"},
        {"file a\ngameobject G components=GUITexture guitexture=\"inset:1,2\"\n", "line 2: bad guitexture value inset"},
        {"file a\ngameobject G components=GUITexture guitexture=\"texture:\"\n", "line 2: bad guitexture value texture"},
        {"file a\ngameobject G components=GUITexture guitexture=\"texture:none\"\n", "line 0: G: unknown GUI texture none"},
        {"file a\ngameobject G canvas=\"mode:0\"\n", "line 2: canvas= needs a Canvas component"},
        {"file a\ngameobject G components=RectTransform,Canvas canvas=\"mode:3\"\n", "line 2: bad canvas value mode"},
        {"file a\ngameobject G components=RectTransform,Canvas canvas=\"order:x\"\n", "line 2: bad canvas value order"},
        {"file a\ngameobject G components=RectTransform,Canvas canvas=\"depth:1\"\n", "line 2: bad canvas value depth"},
        {"file a\ngameobject G components=Camera camera=\"rect:0,0,1\"\n", "line 2: bad camera value rect"},
        {"file a\ngameobject G canvasgroup=\"alpha:1\"\n", "line 2: canvasgroup= needs a CanvasGroup component"},
        {"file a\ngameobject G components=RectTransform,CanvasGroup canvasgroup=\"alpha:half\"\n",
         "line 2: bad canvasgroup value alpha"},
    };
    // Expectations instead of assertions let the loop go on, so one run reports each failing row,
    // and the streamed description tells which row it was.
    for (const auto& c : cases)
    {
        std::string output;
        // Exactly 1, not just any failure: Run answers -1 for a process ended by a signal, and a
        // shell reports 127 for a command it cannot find, so neither a crash nor a wrong program
        // path passes for a refusal.
        EXPECT_EQ(Build(c.description, output), 1) << c.description << output;
        // The prefix ties the message to the builder itself and makes the line number the first
        // thing after it, so a right text with a wrong line fails.
        EXPECT_NE(output.find(std::string("movra-demodata: ") + c.message), std::string::npos)
            << c.description << output;
    }
}

// Shaders are stored with their texts; the script mapper lists each under the name its text
// declares, built-in shaders included.
TEST_F(DemoDataBuilderTest, ShadersAreStoredAndListedByTheirDeclaredNames)
{
    // The source= paths below are relative and are found in m_Folder, beside Data. Build removes
    // only Data, so these shader files serve the refused cases at the end as well.
    std::filesystem::create_directories(m_Folder + "/shaders");
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before the builder opens it.
    std::ofstream(m_Folder + "/shaders/plain.shader") << "Shader \"Test/Plain\" { SubShader { Pass { Color (1,0,0,1) } } }";
    // No Shader line mentions this file. It reaches the output through the builtin file and is
    // known to the mapper by its file name. Its declared name, Hidden/Test-Error, differs from
    // that file name, so the checks below can tell which of the two was stored.
    std::ofstream(m_Folder + "/shaders/Internal-ErrorShader.shader")
        << "Shader \"Hidden/Test-Error\" { SubShader { Pass { Color (1,0,1,1) } } }";
    std::string output;
    // The mapper line comes before the Shader line and before the builtin file that it depends on,
    // so its names have to be settled late. It names one shader by its object name and the other
    // by its file name.
    ASSERT_EQ(Build("file mainData\n"
                    "ScriptMapper shaders=Plain,Internal-ErrorShader.shader\n"
                    "file sharedassets0.assets\n"
                    "Shader name=Plain source=shaders/plain.shader\n"
                    "file \"movra default resources\" builtin\n",
                    output),
              0)
        << output;
    std::string dump;
    ASSERT_EQ(Run(std::string("'") + MOVRA_SERIALIZED_TOOL + "' dump '" + m_Folder + "/Data/sharedassets0.assets' 2>&1",
                  dump),
              0)
        << dump;
    EXPECT_NE(dump.find("class 48 (Shader)"), std::string::npos) << dump;
    std::ifstream mainData(m_Folder + "/Data/mainData", std::ios::binary);
    // The extra parentheses around the first iterator are needed: without them the line would
    // declare a function called bytes instead of reading the file.
    const std::string bytes((std::istreambuf_iterator<char>(mainData)), std::istreambuf_iterator<char>());
    // The shader's text goes to sharedassets0.assets, so its declared name can be in mainData only
    // because the script mapper lists it there.
    EXPECT_NE(bytes.find("Test/Plain"), std::string::npos);
    EXPECT_NE(bytes.find("Hidden/Test-Error"), std::string::npos);
    std::ifstream builtin(m_Folder + "/Data/movra default resources", std::ios::binary);
    const std::string builtinBytes((std::istreambuf_iterator<char>(builtin)), std::istreambuf_iterator<char>());
    // Searches for the opening of the source text, not just the name, to show that the built-in
    // file holds the shader's text itself.
    EXPECT_NE(builtinBytes.find("Shader \"Hidden/Test-Error\""), std::string::npos);

    const struct
    {
        const char* description;
        const char* message;
    } refused[] = {
        {"file a\nShader name=S source=shaders/missing.shader\n", "line 2: cannot read the shader text"},
        {"file a\nShader name=S colour=red\n", "line 2: unknown Shader field colour"},
        {"file a\nScriptMapper shaders=Nothing\n", "line 0: ScriptMapper names unknown shader Nothing"},
        {"file a\nScriptMapper shaders=T\nTexture2D name=T\n", "line 0: ScriptMapper names unknown shader T"},
    };
    for (const auto& c : refused)
    {
        // The string from the successful build is used again here. Run clears it on entry, so a
        // row is judged by its own messages alone.
        EXPECT_EQ(Build(c.description, output), 1) << c.description << output;
        EXPECT_NE(output.find(std::string("movra-demodata: ") + c.message), std::string::npos)
            << c.description << output;
    }
}

// A shader text that does not parse is reported as the shader compiler reports it, FILE:LINE:
// message, before the line of the list that names it.
TEST_F(DemoDataBuilderTest, AShaderThatDoesNotParseIsReportedWithItsFileAndLine)
{
    // The builder needs the folder to exist beside Data before it runs, and an output stream does
    // not create missing folders.
    std::filesystem::create_directories(m_Folder + "/shaders");
    // The text has an unknown word in its pass and leaves its braces open, so it cannot parse.
    std::ofstream(m_Folder + "/shaders/broken.shader") << "Shader \"Test/Broken\" {\n  SubShader {\n    Pass { Bogus }\n";
    std::string output;
    // Only an expectation, because the messages of a failed or unexpectedly successful run are
    // still worth checking below.
    EXPECT_EQ(Build("file mainData\n"
                    "ScriptMapper shaders=Broken\n"
                    "Shader name=Broken source=shaders/broken.shader\n",
                    output),
              1);
    // Ends at the colon after the path, so the test requires the file to be named in the
    // compiler's form but does not fix which shader line the parser blames.
    EXPECT_NE(output.find(m_Folder + "/shaders/broken.shader:"), std::string::npos) << output;
    EXPECT_NE(output.find("movra-demodata: line 2: the shader Broken does not parse"), std::string::npos) << output;
}

// Records come from beside the output folder; one that is not there comes from the build's
// demo records, so that a copy of the demo's data can be written anywhere.
TEST_F(DemoDataBuilderTest, RecordsBesideTheOutputComeFirstThenTheBuildsOwn)
{
    std::string output;
    // Has to run before the meshes folder is made: with nothing beside Data, success shows that
    // the record was found elsewhere.
    EXPECT_EQ(Build("file sharedassets0.assets\nMesh name=Floor record=meshes/floor.mesh\n", output), 0) << output;
    std::filesystem::create_directories(m_Folder + "/meshes");
    // Deliberately invalid content serves as the marker. If the builder took this file it must
    // fail, while a build that still used its own record would succeed as before.
    std::ofstream(m_Folder + "/meshes/floor.mesh", std::ios::binary) << "no mesh";
    // The same description now fails, so a damaged record beside the output is an error and does
    // not make the builder fall back to the other one.
    EXPECT_EQ(Build("file sharedassets0.assets\nMesh name=Floor record=meshes/floor.mesh\n", output), 1);
    // The full path in the message proves which of the two possible records was read.
    EXPECT_NE(output.find("line 2: the mesh record " + m_Folder + "/meshes/floor.mesh is damaged"), std::string::npos)
        << output;
}

// Sizes are measured against a mesh known to be empty, so the test needs no knowledge of how many
// bytes a mesh record spends on its fixed fields.
TEST_F(DemoDataBuilderTest, BuiltinPrimitiveMeshesCarryGeometry)
{
    std::string output;
    // The builtin word alone fills the file: no object lines follow it, so the meshes checked
    // below come from the builder's own set.
    ASSERT_EQ(Build("file \"movra default resources\" builtin\n", output), 0) << output;
    std::string dump;
    ASSERT_EQ(Run(std::string("'") + MOVRA_SERIALIZED_TOOL + "' dump '" + m_Folder +
                      "/Data/movra default resources' 2>&1",
                  dump),
              0)
        << dump;
    // Record size of a built-in mesh by its local identifier, -1 when it is not there.
    const auto meshSize = [&dump](int pathID) {
        // Includes the class after the number, so the identifier must match to its last digit: a
        // search for path 1020 would not stop at 10202.
        const std::string key = "path " + std::to_string(pathID) + " class 43 (Mesh)";
        const size_t at = dump.find(key);
        if (at == std::string::npos)
            return -1L;
        // Takes the first size after the key, which is the one on the same record's line. Starting
        // at the key keeps it from picking up an earlier record.
        const size_t size = dump.find(" size ", at);
        // The 6 is the length of " size ", and strtol stops at the first character that is no
        // digit. The returns are all of type long, as the lambda's deduced return type requires.
        return size == std::string::npos ? -1L : std::strtol(dump.c_str() + size + 6, nullptr, 10);
    };
    const long empty = meshSize(10200); // "Sphere.fbx" is no primitive and stays empty
    // Stops here if the baseline is missing: with -1 in its place, the lower bounds below would be
    // too small to mean anything.
    ASSERT_GT(empty, 0) << dump;
    // Cube, cylinder, sphere, capsule, plane, quad: at least their vertices (position,
    // normal, UV: 32 bytes each) beyond an empty mesh.
    const struct
    {
        int pathID;
        long vertices;
    } primitives[] = {{10202, 24}, {10206, 102}, {10207, 425}, {10208, 450}, {10209, 121}, {10210, 4}};
    // Sizes are lower bounds because the triangle indices add to them. The cube, for example, must
    // exceed the empty mesh by at least 24 * 32 = 768 bytes. A mesh that is not there gives -1 and
    // fails as well.
    for (const auto& p : primitives)
        EXPECT_GE(meshSize(p.pathID), empty + p.vertices * 32) << "path " << p.pathID << "\n" << dump;
    // The light volumes of deferred lighting (icosphere, icosahedron, pyramid): positions only,
    // 12 bytes a vertex, and three 16-bit indices a triangle.
    const struct
    {
        // The identifiers follow directly on those of the primitives, but these volumes carry no
        // normals or UVs, so the 32-byte vertex size used above would ask too much of them.
        int pathID;
        long vertices, triangles;
    } volumes[] = {{10211, 162, 320}, {10212, 12, 20}, {10213, 5, 6}};
    // The pyramid, for example, needs 5 * 12 + 6 * 6 = 96 bytes more than the empty mesh, and the
    // icosahedron 12 * 12 + 20 * 6 = 264.
    for (const auto& v : volumes)
        EXPECT_GE(meshSize(v.pathID), empty + v.vertices * 12 + v.triangles * 6)
            << "path " << v.pathID << "\n" << dump;
}

// An included description adds its objects to the file being written; an event trigger's
// entries carry their stored calls to an earlier object's script.
TEST_F(DemoDataBuilderTest, IncludedTriggersAreWrittenWithTheirScripts)
{
    // The part has no file line of its own, so its objects land in mainData, the file open where
    // it is included. Target comes before Panel because a trigger can call only an earlier
    // object's script. Adjacent literals join without a gap, so the space at the end of a piece is
    // what separates two fields.
    std::ofstream(m_Folder + "/part.txt", std::ios::binary | std::ios::trunc)
        << "MovraScript name=TriggerScript class=EventTrigger namespace=MovraEngine.EventSystems "
           "assembly=MovraEngine.UI.dll\n"
           "MovraScript name=TargetScript class=DemoEngineUI namespace=Demo assembly=Game.dll\n"
           "gameobject Target components=MovraBehaviour script=TargetScript\n"
           "gameobject Panel parent=Target components=MovraBehaviour script=TriggerScript "
           "trigger=\"click:Target.OnTriggerClick;select:Target.OnTriggerSelect:none;drop:Target.OnTriggerSelect:int=3\"\n";
    std::string output;
    // The included name is found in m_Folder, where Build also puts the description that names it.
    ASSERT_EQ(Build("file mainData\n"
                    "MovraManager assemblies=MovraEngine.dll,Game.dll,MovraEngine.UI.dll\n"
                    "include part.txt\n",
                    output),
              0)
        << output;
    std::string dump;
    ASSERT_EQ(Run(std::string("'") + MOVRA_SERIALIZED_TOOL + "' dump '" + m_Folder + "/Data/mainData' 2>&1", dump), 0)
        << dump;
    size_t behaviours = 0;
    // Restarting one character past the last hit finds the next occurrence and not the same one
    // again.
    for (size_t at = dump.find("class 114 (MovraBehaviour)"); at != std::string::npos;
         at = dump.find("class 114 (MovraBehaviour)", at + 1))
        ++behaviours;
    // One behaviour on Target and one on Panel. The three entries of the trigger belong to Panel's
    // script and do not appear as behaviours of their own.
    EXPECT_EQ(behaviours, 2u) << dump;
}

TEST_F(DemoDataBuilderTest, BadTriggersAndIncludesAreRefusedWithTheirLine)
{
    // A file that includes itself would never end by itself, so it exercises the nesting limit.
    std::ofstream(m_Folder + "/self.txt", std::ios::binary | std::ios::trunc) << "include self.txt\n";
    const std::string scripts =
        "file a\n"
        "MovraManager assemblies=MovraEngine.dll,Game.dll,MovraEngine.UI.dll\n"
        "MovraScript name=T class=EventTrigger namespace=MovraEngine.EventSystems assembly=MovraEngine.UI.dll\n"
        "MovraScript name=D class=DemoEngineUI namespace=Demo assembly=Game.dll\n"
        "gameobject Target components=MovraBehaviour script=D\n";
    const struct
    {
        // A std::string and not a plain pointer, because the rows are joined at run time and must
        // own their text.
        std::string description;
        const char* message;
    } cases[] = {
        {scripts + "gameobject P components=MovraBehaviour script=D trigger=\"click:Target.OnTriggerClick\"\n",
         "line 6: trigger= needs an event trigger script"},
        {scripts + "gameobject P components=MovraBehaviour script=T trigger=\"hover:Target.OnTriggerClick\"\n",
         "line 6: unknown trigger kind hover"},
        {scripts + "gameobject P components=MovraBehaviour script=T trigger=\"click:Nobody.OnTriggerClick\"\n",
         "line 6: trigger target Nobody.OnTriggerClick is no method of an earlier game object's script"},
        {scripts + "gameobject P components=MovraBehaviour script=T trigger=\"click:Target.Missing\"\n",
         "line 6: trigger target Target.Missing is no method of an earlier game object's script"},
        {scripts + "gameobject P components=MovraBehaviour script=T trigger=\"click:Target\"\n",
         "line 6: trigger entries are <kind>:<game object>.<method>[:<mode>[=<value>]], not click:Target"},
        {scripts + "gameobject P components=MovraBehaviour script=T trigger=\"click:Target.OnTriggerClick:object\"\n",
         "line 6: unknown stored call mode object"},
        {scripts + "gameobject P components=MovraBehaviour script=T trigger=\"click:Target.OnTriggerClick:int=x\"\n",
         "line 6: bad value for the int stored call: \"x\""},
        {scripts + "gameobject P components=MovraBehaviour script=T trigger=\"click:Target.OnTriggerClick:event=1\"\n",
         "line 6: bad value for the event stored call: \"1\""},
        {"file a\ninclude missing.txt\n", "line 2: in the included description missing.txt"},
        {"file a\ninclude\n", "line 2: include needs one file name"},
        {"file a\ninclude self.txt\n", "line 1: includes nest deeper than 8 files"},
    };
    for (const auto& c : cases)
    {
        std::string output;
        EXPECT_EQ(Build(c.description, output), 1) << c.description << output;
        EXPECT_NE(output.find(std::string("movra-demodata: ") + c.message), std::string::npos)
            << c.description << output;
    }
}

// The built-in skin's lines: the skin takes its script, its styles their states, offsets and
// sizes; bad lines are refused with their line.
TEST_F(DemoDataBuilderTest, SkinLinesFillTheBuiltinSkinAndBadOnesAreRefused)
{
    const std::string start = "file mainData\nMovraManager assemblies=MovraEngine.dll\nfile res builtin\n";
    const std::string skin = "GUISkin skin=GameSkin/GameSkin.guiskin script=GUISkin\n";
    // Ends in a space so that a case can append its fields directly.
    const std::string style = "GUIStyle skin=GameSkin/GameSkin.guiskin field=m_Button ";
    std::string output;
    // Covers a state with background and color, the two four-number fields and several single
    // numbers in one style line, so that the refusals below come from bad values and not from the
    // fields themselves.
    EXPECT_EQ(Build(start + skin + style +
                        "normal=\"background:GameSkin/button.png;color:1,1,1,1\" border=4,4,4,4 padding=6,6,3,3 "
                        "fontsize=14 alignment=4 wordwrap=1 fixedheight=20\n",
                    output),
              0)
        << output;
    // The third row leaves out the GUISkin line: without its script the skin has no m_Button, and
    // that is reported before the border value, which is too short as well. The rows with the skin
    // line get past this point and reach the checks on the values.
    const struct
    {
        std::string description;
        const char* message;
    } cases[] = {
        {start + "GUIStyle skin=Nothing field=m_Box\n", "line 4: GUIStyle needs skin=<built-in skin object>"},
        {start + "GUISkin skin=GameSkin/GameSkin.guiskin script=Nothing\n",
         "line 4: GUISkin needs script=<built-in script object>"},
        {start + style + "border=1,2\n", "line 4: the skin has no style field m_Button"},
        {start + skin + "GUIStyle skin=GameSkin/GameSkin.guiskin field=m_Nothing\n",
         "line 5: the skin has no style field m_Nothing"},
        {start + skin + style + "border=1,2,3\n", "line 5: border must be left,right,top,bottom"},
        {start + skin + style + "normal=\"background:nothing.png\"\n", "line 5: unknown style background nothing.png"},
        {start + skin + style + "hover=\"shade:1\"\n", "line 5: unknown style state entry shade"},
        {start + skin + style + "active=\"color:1,1\"\n", "line 5: active color must be r,g,b,a"},
        {start + skin + style + "alignment=9\n", "line 5: bad or unknown style field alignment=9"},
        {start + skin + style + "tint=1\n", "line 5: bad or unknown style field tint=1"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Build(c.description, output), 1) << c.description << output;
        EXPECT_NE(output.find(std::string("movra-demodata: ") + c.message), std::string::npos)
            << c.description << output;
    }
}

// Several script behaviours on one game object, each with its own fields: numbers, vectors,
// enumerations, fields of base classes, a camera of the interface's layer, and a reference to an
// asset that a later line makes (stored as a reference to the other file).
TEST_F(DemoDataBuilderTest, SeveralScriptsPerGameObjectTakeTheirOwnFieldsAndReferences)
{
    std::string output;
    // The scripts in script= go to the behaviours in the order written, and fields2= belongs to
    // the second one, here PanelScript. The camera's mask of 32 is 1 << 5, the bit of layer 5 on
    // which the objects lie. The texture behind asset:tex is made only later, in the other file.
    ASSERT_EQ(Build("file mainData\n"
                    "MovraManager assemblies=MovraEngine.dll,Game.dll\n"
                    "MovraScript name=RootScript class=UIRoot assembly=Game.dll\n"
                    "MovraScript name=PanelScript class=UIPanel assembly=Game.dll\n"
                    "MovraScript name=TextureScript class=UITexture assembly=Game.dll\n"
                    "gameobject Root components=MovraBehaviour,MovraBehaviour script=RootScript,PanelScript "
                    "fields2=\"mDepth:7;mClipRange:1,2,30,40;mClipping:3\" layer=5\n"
                    "gameobject Pic parent=Root components=MovraBehaviour script=TextureScript "
                    "fields=\"mTexture:asset:tex;mWidth:33;mPivot:6;mColor:1,0,0,1\" layer=5\n"
                    "gameobject Eye components=Camera layer=5 camera=\"clear:3;ortho:320;mask:32;near:1;far:200\"\n"
                    "file sharedassets0.assets\n"
                    "Texture2D name=tex\n",
                    output),
              0)
        << output;
    std::string dump;
    ASSERT_EQ(Run(std::string("'") + MOVRA_SERIALIZED_TOOL + "' dump '" + m_Folder + "/Data/mainData' 2>&1", dump), 0)
        << dump;
    size_t behaviours = 0;
    // Searches for the class name alone and steps on by one character, so neighbouring records are
    // counted once.
    for (size_t at = dump.find("(MovraBehaviour)"); at != std::string::npos; at = dump.find("(MovraBehaviour)", at + 1))
        ++behaviours;
    // Two behaviours on Root and one on Pic. A builder that kept only one behaviour per game
    // object would give 2.
    EXPECT_EQ(behaviours, 3u) << dump;
    // The texture lives in the other file: the scene names it.
    EXPECT_NE(dump.find("\"sharedassets0.assets\""), std::string::npos) << dump;
}

// An array of references takes its items by the names a reference field takes; each item is
// stored (an activity link's sources and targets), and an unknown or unfitting item is refused.
TEST_F(DemoDataBuilderTest, ReferenceArrayFieldsStoreEveryItem)
{
    const std::string head = "file mainData\n"
                             "MovraManager assemblies=MovraEngine.dll,Game.dll\n"
                             "MovraScript name=LinkScript class=ActiveStateLink assembly=Game.dll\n"
                             "gameobject A\n"
                             "gameobject B\n";
    std::string output;
    // L and M have the same script and the same anyActive value. They differ only in their arrays,
    // so the difference between their record sizes is the stored items alone.
    ASSERT_EQ(Build(head + "gameobject L components=MovraBehaviour script=LinkScript "
                           "fields=\"anyActive:true;sources:@A,@B;targets:@B\"\n"
                           "gameobject M components=MovraBehaviour script=LinkScript fields=\"anyActive:true\"\n",
                    output),
              0)
        << output;
    std::string dump;
    ASSERT_EQ(Run(std::string("'") + MOVRA_SERIALIZED_TOOL + "' dump '" + m_Folder + "/Data/mainData' 2>&1", dump), 0)
        << dump;
    // Three references of a file and a path identifier each (8 bytes) more than two empty arrays.
    const size_t linked = dump.find("(MovraBehaviour) type 114 start ");
    // Starts after the first hit to reach M's record, which follows L's as in the description. Had
    // the first search found nothing, npos + 1 wraps to 0 and this search finds nothing either, so
    // the assertion below covers both.
    const size_t plain = dump.find("(MovraBehaviour) type 114 start ", linked + 1);
    ASSERT_NE(plain, std::string::npos) << dump;
    // The 6 skips " size ", and stoi reads digits up to the first other character.
    auto sizeAt = [&dump](size_t at) { return std::stoi(dump.substr(dump.find(" size ", at) + 6)); };
    // Two sources and one target make three references: 3 * 8 = 24 bytes. The order of the
    // subtraction matters too, as exchanged records would give -24.
    EXPECT_EQ(sizeAt(linked) - sizeAt(plain), 24) << dump;

    // The two rows keep apart two kinds of failure: @Nobody matches no object, while @A/Transform
    // finds a component that the array's item type does not accept.
    const struct
    {
        const char* fields;
        const char* message;
    } cases[] = {
        {"sources:@A,@Nobody", "field sources names nothing known: \"@Nobody\""},
        {"sources:@A/Transform", "field sources cannot hold \"@A/Transform\""},
    };
    for (const auto& c : cases)
    {
        // Both values begin with a good item, @A or its object name, so an array has to be checked
        // past its first name.
        EXPECT_EQ(Build(head + "gameobject L components=MovraBehaviour script=LinkScript fields=\"" + c.fields + "\"\n",
                        output),
                  1);
        EXPECT_NE(output.find(std::string("movra-demodata: line 6: ") + c.message), std::string::npos) << output;
    }
}

// An array of whole numbers (an effect level switch's minimum levels) stores each number; a
// part that is no whole number is refused.
TEST_F(DemoDataBuilderTest, WholeNumberArrayFieldsStoreEveryNumber)
{
    const std::string head = "file mainData\n"
                             "MovraManager assemblies=MovraEngine.dll,Game.dll\n"
                             "MovraScript name=SwitchScript class=EffectLevelSwitch namespace=Game assembly=Game.dll\n";
    std::string output;
    // A value with nothing after its colon is accepted as an empty array and gives T's record as
    // the baseline. The category set only on S does not disturb the comparison, since a number
    // takes the same room whatever its value.
    ASSERT_EQ(Build(head + "gameobject S components=MovraBehaviour script=SwitchScript "
                           "fields=\"category:2;minimumLevels:0,5,-7\"\n"
                           "gameobject T components=MovraBehaviour script=SwitchScript fields=\"minimumLevels:\"\n",
                    output),
              0)
        << output;
    std::string dump;
    ASSERT_EQ(Run(std::string("'") + MOVRA_SERIALIZED_TOOL + "' dump '" + m_Folder + "/Data/mainData' 2>&1", dump), 0)
        << dump;
    const size_t filled = dump.find("(MovraBehaviour) type 114 start ");
    // Searches on from the first record, so the result depends on S being written before T. A
    // missing first record also ends in npos here, because npos + 1 is 0.
    const size_t empty = dump.find("(MovraBehaviour) type 114 start ", filled + 1);
    ASSERT_NE(empty, std::string::npos) << dump;
    auto sizeAt = [&dump](size_t at) { return std::stoi(dump.substr(dump.find(" size ", at) + 6)); };
    EXPECT_EQ(sizeAt(filled) - sizeAt(empty), 12) << "three 4-byte numbers more than an empty array\n" << dump;

    // The message quotes the whole list, "0,x", not just the part that is no number, and one bad
    // part refuses the build even though the 0 before it is good.
    EXPECT_EQ(Build(head + "gameobject S components=MovraBehaviour script=SwitchScript fields=\"minimumLevels:0,x\"\n",
                    output),
              1);
    EXPECT_NE(output.find("movra-demodata: line 4: field minimumLevels needs whole numbers N,N,..., not \"0,x\""),
              std::string::npos)
        << output;
}

// A list of serializable records comes from a file beside the Data folder, one item a line;
// the records' fields are stored with the script.
TEST_F(DemoDataBuilderTest, ListFieldsReadTheirItemsFromAFile)
{
    // The blank line between the two records is passed over and does not become an empty item. The
    // items need not give the same fields: only the first sets borderLeft.
    std::ofstream(m_Folder + "/sprites.txt", std::ios::binary | std::ios::trunc)
        << "name:frameSprite;x:1;y:2;width:30;height:20;borderLeft:4\n\nname:wheelSprite;x:40;y:0;width:16;height:16\n";
    // The first item is good and the second has an unknown field, so the check must reach past the
    // first line of the list.
    std::ofstream(m_Folder + "/broken.txt", std::ios::binary | std::ios::trunc) << "name:a;x:1\nname:b;size:2\n";
    const std::string head = "file mainData\nMovraManager assemblies=MovraEngine.dll,Game.dll\n"
                             "MovraScript name=A class=UIAtlas assembly=Game.dll\n";
    std::string output;
    ASSERT_EQ(Build(head + "gameobject G components=MovraBehaviour script=A fields=\"mSprites:list:sprites.txt\"\n",
                    output),
              0)
        << output;
    // The sprite names are stored as plain text in the scene file, so a search of the raw bytes is
    // enough to show that both items arrived.
    std::ifstream data(m_Folder + "/Data/mainData", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(data)), std::istreambuf_iterator<char>());
    EXPECT_NE(bytes.find("frameSprite"), std::string::npos);
    EXPECT_NE(bytes.find("wheelSprite"), std::string::npos);

    const struct
    {
        const char* fields;
        const char* message;
    } cases[] = {
        {"mSprites:list:missing.txt", "line 4: cannot read the list"},
        {"mSprites:sprites.txt", "line 4: field mSprites needs list:<file>, not \"sprites.txt\""},
        {"mSprites:list:broken.txt", "line 4: the script has no field size"},
        {"mPixelSize:list:sprites.txt", "line 4: field mPixelSize needs a number"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Build(head + "gameobject G components=MovraBehaviour script=A fields=\"" + c.fields + "\"\n", output), 1)
            << c.fields << output;
        EXPECT_NE(output.find(std::string("movra-demodata: ") + c.message), std::string::npos) << c.fields << output;
    }
}

TEST_F(DemoDataBuilderTest, BadScriptListsAndFieldValuesAreRefusedWithTheirLine)
{
    const std::string head = "file a\nMovraManager assemblies=MovraEngine.dll,Game.dll\n"
                             "MovraScript name=P class=UIPanel assembly=Game.dll\n"
                             "MovraScript name=T class=UITexture assembly=Game.dll\n"
                             "gameobject Other\n";
    // For a reference, @Other is found but is no texture and gives "cannot hold", while
    // @Other/Camera finds nothing and gives "names nothing known". Vectors and colors fail
    // separately for a wrong count and for a part that is no number. Layers stop at 31, so 32 is
    // the first one refused.
    const struct
    {
        const char* lines;
        const char* message;
    } cases[] = {
        {"gameobject G components=MovraBehaviour script=P,T\n",
         "line 6: script= names more scripts than the game object has MovraBehaviour components"},
        {"gameobject G components=MovraBehaviour,MovraBehaviour script=P,Nothing\n", "line 6: unknown script asset Nothing"},
        {"gameobject G components=MovraBehaviour script=T fields=\"mNothing:1\"\n", "line 6: the script has no field mNothing"},
        {"gameobject G components=MovraBehaviour script=T fields=\"mTexture:@Missing\"\n",
         "line 6: field mTexture names nothing known: \"@Missing\""},
        {"gameobject G components=MovraBehaviour script=T fields=\"mTexture:asset:never\"\n",
         "line 6: field mTexture names nothing known: \"asset:never\""},
        {"gameobject G components=MovraBehaviour script=T fields=\"mTexture:@Other\"\n",
         "line 6: field mTexture cannot hold \"@Other\""},
        {"gameobject G components=MovraBehaviour script=T fields=\"mTexture:@Other/Camera\"\n",
         "line 6: field mTexture names nothing known: \"@Other/Camera\""},
        {"gameobject G components=MovraBehaviour script=T fields=\"mColor:1,0,0\"\n", "line 6: field mColor needs 4 numbers"},
        {"gameobject G components=MovraBehaviour script=T fields=\"mBorder:1,2,x,4\"\n",
         "line 6: field mBorder needs numbers, not \"1,2,x,4\""},
        {"gameobject G components=MovraBehaviour script=T fields=\"mPivot:left\"\n",
         "line 6: field mPivot needs a whole number, not \"left\""},
        {"gameobject G layer=32\n", "line 6: layer must be 0 to 31"},
        {"gameobject G layer=x\n", "line 6: layer must be 0 to 31"},
        {"gameobject G components=Camera camera=\"ortho:x\"\n", "line 6: bad camera value ortho"},
    };
    // The head is valid by itself, so a refusal can come only from the line that the row adds.
    for (const auto& c : cases)
    {
        std::string output;
        EXPECT_EQ(Build(head + c.lines, output), 1) << c.lines << output;
        EXPECT_NE(output.find(std::string("movra-demodata: ") + c.message), std::string::npos) << c.lines << output;
    }
}

// A text asset's bytes from a file a tool wrote beside the Data folder (record=), zero bytes
// included; a missing file or an unknown field is refused with its line.
TEST_F(DemoDataBuilderTest, TextAssetsTakeToolWrittenBytesFromTheRecordFolder)
{
    // The length is given because the second byte is zero: built from the literal alone, the
    // string would end after one byte. Three escaped bytes and the five letters make 8.
    const std::string bytes("\x01\x00\x02tight", 8);
    // Opened as binary and closed at the end of the statement, so the builder reads exactly these
    // bytes.
    std::ofstream(m_Folder + "/cross.tight", std::ios::binary) << bytes;
    std::string output;
    ASSERT_EQ(Build("file sharedassets0.assets\nTextAsset name=CrossTight record=cross.tight\n", output), 0) << output;
    std::ifstream written(m_Folder + "/Data/sharedassets0.assets", std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    // Searching for a std::string compares by its length, zeros included, so a file that held only
    // the part before the zero would not match.
    EXPECT_NE(data.find(bytes), std::string::npos) << "the bytes are stored whole";
    EXPECT_EQ(Build("file sharedassets0.assets\nTextAsset name=Gone record=missing.tight\n", output), 1);
    EXPECT_NE(output.find("line 2"), std::string::npos) << output;
    // The file named here exists, so the refusal is due to the field name bytes, which a TextAsset
    // line does not know.
    EXPECT_EQ(Build("file sharedassets0.assets\nTextAsset name=Odd bytes=cross.tight\n", output), 1);
    EXPECT_NE(output.find("unknown TextAsset field"), std::string::npos) << output;
}

// A nested serializable object (a font's glyph table) comes from a tool's file: its own fields on
// the first line, the items of one of its lists on the others, whole-number lists as N,N,...
TEST_F(DemoDataBuilderTest, NestedObjectFieldsReadTheObjectAndOneListFromAFile)
{
    // The first line sets the table's own fields and the other two become items of the list. A
    // kerning value is itself a list and may hold negative numbers, and the last glyph leaves it
    // empty, which is allowed.
    std::ofstream(m_Folder + "/table.txt", std::ios::binary | std::ios::trunc)
        << "lineSize:18;baseline:14;textureWidth:64;textureHeight:32;atlasSpriteName:fontSprite\n"
           "index:65;x:1;y:2;width:10;height:12;offsetX:0;offsetY:3;advance:11;channel:15;kerning:86,-1,84,-2\n"
           "index:86;x:12;y:2;width:10;height:12;offsetX:0;offsetY:3;advance:11;channel:15;kerning:\n";
    // Here the fault sits deepest: a bad number in a list, inside an item, inside the nested
    // object.
    std::ofstream(m_Folder + "/bad-kerning.txt", std::ios::binary | std::ios::trunc)
        << "lineSize:18\nindex:65;kerning:86,x\n";
    const std::string head = "file mainData\nMovraManager assemblies=MovraEngine.dll,Game.dll\n"
                             "MovraScript name=F class=UIFont assembly=Game.dll\n";
    std::string output;
    // The value has three parts after the field name: the word object, the file and the list field
    // that takes the remaining lines.
    ASSERT_EQ(Build(head + "gameobject G components=MovraBehaviour script=F fields=\"glyphTable:object:table.txt:glyphs\"\n",
                    output),
              0)
        << output;
    std::ifstream data(m_Folder + "/Data/mainData", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(data)), std::istreambuf_iterator<char>());
    // fontSprite occurs only on the first line of table.txt, so finding it shows that the object's
    // own fields were stored, not just its list items.
    EXPECT_NE(bytes.find("fontSprite"), std::string::npos);

    const struct
    {
        const char* fields;
        const char* message;
    } cases[] = {
        {"glyphTable:object:missing.txt:glyphs", "line 4: cannot read the object"},
        {"glyphTable:object:table.txt", "line 4: field glyphTable needs object:<file>:<list field>"},
        {"glyphTable:object:table.txt:nothing", "line 4: the object of field glyphTable has no list field nothing"},
        {"glyphTable:object:bad-kerning.txt:glyphs", "line 4: field kerning needs whole numbers N,N,..., not \"86,x\""},
        {"atlas:object:table.txt:glyphs", "line 4: field atlas has a type the builder cannot set"},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(Build(head + "gameobject G components=MovraBehaviour script=F fields=\"" + c.fields + "\"\n", output), 1)
            << c.fields << output;
        EXPECT_NE(output.find(std::string("movra-demodata: ") + c.message), std::string::npos) << c.fields << output;
    }
}

// A child line is placed in its parent's space: without position, rotation or scale it sits at
// the parent's origin, turned and scaled with it (its stored local values are the identity), and
// what it gives is stored as it reads, whatever the parent's placement.
TEST_F(DemoDataBuilderTest, ChildPlacementIsInItsParentsSpace)
{
    std::string output;
    // Root is moved, turned and scaled, so local and world values differ for its children. With an
    // identity parent the two could not be told apart.
    ASSERT_EQ(Build("file mainData\n"
                    "gameobject Root position=3,4,5 rotation=0,90,0 scale=2,2,2\n"
                    "gameobject Plain parent=Root\n"
                    "gameobject Placed parent=Root position=1,0,0 scale=0.5,0.5,0.5\n",
                    output),
              0)
        << output;
    std::string dump;
    // The --data switch makes the tool print the bytes of the objects as hex rows, which the
    // helpers below turn back into numbers.
    ASSERT_EQ(Run(std::string("'") + MOVRA_SERIALIZED_TOOL + "' dump '" + m_Folder + "/Data/mainData' --data 2>&1", dump),
              0)
        << dump;
    // The bytes of the transform stored at a path: its hex rows follow the object's line.
    auto transformBytes = [&dump](int path) {
        // Held as unsigned and not as a character type, because reading into a character would
        // take one digit as text instead of parsing a hex number.
        std::vector<unsigned> bytes;
        const std::string head = "path " + std::to_string(path) + " class 4 (Transform)";
        size_t at = dump.find(head);
        // An empty result is enough to signal a missing transform: floatsAt then leaves its filler
        // values in place and the comparison fails.
        if (at == std::string::npos)
            return bytes;
        at = dump.find('\n', at);
        // Rows indented by four spaces belong to the object, and the first line without that
        // indent, or the end of the text, ends them.
        while (at != std::string::npos && dump.compare(at + 1, 4, "    ") == 0)
        {
            const size_t end = dump.find('\n', at + 1);
            // If the last row has no line break, end is npos and the length becomes huge. substr
            // cuts it to what is left, and the loop then ends.
            const std::string row = dump.substr(at + 1, end - at - 1);
            // Skips everything up to the first colon, so a row's label is not read as data.
            // Reading stops at the first word that is no hex number.
            std::istringstream hex(row.substr(row.find(':') + 1));
            unsigned byte = 0;
            while (hex >> std::hex >> byte)
                bytes.push_back(byte);
            at = end;
        }
        return bytes;
    };
    auto floatsAt = [](const std::vector<unsigned>& bytes, size_t offset, size_t count) {
        // The filler -99 is none of the expected values, so a record that is too short shows up as
        // a mismatch.
        std::vector<float> values(count, -99.0f);
        // Takes a number only if all four of its bytes are present, so the index below stays
        // within the record.
        for (size_t i = 0; i < count && offset + 4 * i + 4 <= bytes.size(); ++i)
        {
            uint32_t word = 0;
            // The bytes are stored lowest first, so they are put together from the last to the
            // first: 00 00 00 3f becomes 0x3f000000, which is 0.5.
            for (int b = 3; b >= 0; --b)
                word = (word << 8) | bytes[offset + 4 * i + b];
            // Copies the bit pattern into the float. A cast would convert the integer's value
            // instead.
            std::memcpy(&values[i], &word, 4);
        }
        return values;
    };
    // Game objects and transforms alternate: Root's transform at path 2, Plain's at 4, Placed's at 6.
    // After the game object reference (8 bytes): rotation x, y, z, w, position, scale.
    const std::vector<float> plain = floatsAt(transformBytes(4), 8, 10);
    // The identity: no rotation, no offset and a scale of 1. Exact comparison is fine, as 0 and 1
    // have exact float forms. Had the child been placed in world space, Root's position and scale
    // would have to be cancelled out in these numbers.
    EXPECT_EQ(plain, (std::vector<float>{0, 0, 0, 1, 0, 0, 0, 1, 1, 1})) << dump;
    const std::vector<float> placed = floatsAt(transformBytes(6), 8, 10);
    // Position 1,0,0 and scale 0.5 come back as written. Stored as world values, the scale would
    // be 2 * 0.5 = 1 and Root's position would be part of the offset.
    EXPECT_EQ(placed, (std::vector<float>{0, 0, 0, 1, 1, 0, 0, 0.5f, 0.5f, 0.5f})) << dump;
}
