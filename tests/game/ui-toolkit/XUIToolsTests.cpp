// Object tools: activity, children and layers, names, destroying while playing, the
// clipboard, random ranges, small files kept inside the persistent folder, and interface
// sounds heard in the mixer's WAV output; the generic component tools (adding when missing,
// messages to T components, running a method over a tree, every loaded T).
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "Runtime/Audio/AudioListener.h"
#include "Runtime/Audio/AudioManager.h"
#include "Runtime/Audio/AudioSource.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/TagManager.h"
#include "base/SystemFolders.h"
#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-toolkit/WidgetPanels.h"
#include "game/ui-toolkit/XUITools.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Registration.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Audio/Audio.h"
#include "scripting-api/MovraEngine/Core/Application.h"
#include "scripting-api/MovraEngine/IMGUI/IMGUI.h"
#include "platform/audiokit/AudioKit.h"
#include "scripting-api/MovraEngine/Scripting/EngineHelpers.h"
#include "tests/TestTempDir.h"
#include "tests/game/ui-toolkit/ToolkitTestSupport.h"

using ToolkitTests::MakeObject;
using XUI::XUITools;

namespace
{
namespace fs = std::filesystem;

// Exercises XUITools against live engine objects, a real folder on disk and the audio mixer, with
// each test building its own objects on the ToolkitTest fixture. The file tests call Save and Load
// and then look at the disk directly, so the tools are not judged only by their own answers.
// Failures are checked by the return value and by counting console lines that carry the tool's
// name, and several tests clear the console first so the counts start at zero. The generic tests
// use two script classes that write into one shared call list, which shows both who was reached
// and in which order.
class XUIToolsTest : public ToolkitTest
{
protected:
    // Creates the folder on demand, so a test can put files there before any Save has run. Calling
    // it again is harmless, because create_directories accepts a folder that already exists.
    fs::path Folder()
    {
        const fs::path folder = tressel::StringToUtf8(MovraEngine::Application::get_persistentDataPath());
        fs::create_directories(folder);
        return folder;
    }
    // The length comes from the text without a terminator, so "" gives an array of length zero.
    // That differs from a null array, which Save takes as a request to delete.
    tressel::ArrayOf<uint8_t>* Bytes(const std::string& text)
    {
        auto* array = tressel::NewArrayOf<uint8_t>(tressel::ClassOf<uint8_t>(), static_cast<int32_t>(text.size()));
        for (size_t i = 0; i < text.size(); ++i)
            array->Items()[i] = static_cast<uint8_t>(text[i]);
        return array;
    }
    std::string Text(tressel::ArrayOf<uint8_t>* array)
    {
        return array ? std::string(reinterpret_cast<char*>(array->Items()), array->length) : "<none>";
    }
    // Reads the raw bytes past the tools under test. A missing file also gives "", so a test that
    // cares about existence has to ask for it separately.
    std::string FileText(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
};
} // namespace

TEST_F(XUIToolsTest, ActivityAndActivationOfTrees)
{
    MovraEngine::GameObject* root = MakeObject("Root");
    MovraEngine::GameObject* a = MakeObject("A", root);
    MovraEngine::GameObject* b = MakeObject("B", root);
    EXPECT_TRUE(XUITools::GetActive(a));
    // The cast gives the null a type. No object counts as not active, and nothing is raised.
    EXPECT_FALSE(XUITools::GetActive(static_cast<MovraEngine::GameObject*>(nullptr)));
    // The obsolete behaviour test answers as its replacement.
    EXPECT_FALSE(XUITools::IsEnabledAndActive(nullptr));
    tressel::ObsoleteAttribute* mark = MovraEngine::GetObsoleteAttribute(tressel::ClassOf<XUITools>(), "IsEnabledAndActive");
    ASSERT_NE(mark, nullptr);
    EXPECT_EQ(tressel::StringToUtf8(mark->get_Message()), "Use XUITools.GetActive instead");
    // Only the children are switched off; the root keeps its own flag. Both children are therefore
    // off when the attach step below starts recording.
    XUITools::SetActiveChildren(root, false);
    EXPECT_TRUE(XUITools::GetActiveSelf(root));
    EXPECT_FALSE(XUITools::GetActiveSelf(a));
    EXPECT_FALSE(XUITools::GetActiveSelf(b));

    std::vector<std::string> attached;
    // The step records the object's own flag at the moment it is called, so the order shows in the
    // text: "A:off" would mean that attaching ran before activating.
    const int step = XUI::AddPanelAttachStep(
        [&](MovraEngine::Transform* t)
        {
            attached.push_back(tressel::StringToUtf8(t->get_name()) +
                               (t->get_gameObject()->get_activeSelf() ? ":on" : ":off"));
        });
    XUITools::SetActiveTree(a, true);
    XUITools::SetActiveTree(b, false);
    XUITools::SetActiveTree(nullptr, true);
    // The step holds a reference to the local list above, so it must be gone before this test
    // returns.
    XUI::RemovePanelAttachStep(step);
    // Attachment runs after the object was activated, and only when activating.
    EXPECT_EQ(attached, (std::vector<std::string>{"A:on"}));
    EXPECT_TRUE(XUITools::GetActive(a));
    // Switching off the root leaves A's own flag on. GetActive follows the parents and turns
    // false, while GetActiveSelf reads the flag alone and stays true.
    root->SetActive(false);
    EXPECT_FALSE(XUITools::GetActive(a));
    EXPECT_TRUE(XUITools::GetActiveSelf(a));
}

TEST_F(XUIToolsTest, ChildrenLayersAndNames)
{
    MovraEngine::GameObject* root = MakeObject("Root");
    // Set before the child is added, because the child takes over its parent's layer when it is
    // made: 5 here gives 5 there.
    root->set_layer(5);
    MovraEngine::GameObject* child = XUITools::AddEmptyChild(root);
    EXPECT_EQ(child->get_layer(), 5);
    // The ancestor comes first and the descendant second; swapping them turns the answer to false,
    // as does a null ancestor.
    EXPECT_TRUE(XUITools::IsDescendant(root->get_transform(), child->get_transform()));
    EXPECT_FALSE(XUITools::IsDescendant(child->get_transform(), root->get_transform()));
    EXPECT_FALSE(XUITools::IsDescendant(nullptr, child->get_transform()));
    EXPECT_EQ(XUITools::RootObject(child), root);
    child->set_name(tressel::NewString("Child"));
    MovraEngine::GameObject* grandChild = XUITools::AddEmptyChild(child);
    grandChild->set_name(tressel::NewString("Leaf"));
    EXPECT_EQ(XUITools::HierarchyPath(grandChild), "Root/Child/Leaf");
    EXPECT_EQ(XUITools::HierarchyPath(root), "Root");
    EXPECT_EQ(XUITools::HierarchyPath(nullptr), "");

    // SetChildLayer changes what lies below the transform at every depth but not the object
    // itself, so the root stays at 5 while the leaf becomes 8. SetLayer below includes the object,
    // and all end at 2.
    XUITools::SetChildLayer(root->get_transform(), 8);
    EXPECT_EQ(root->get_layer(), 5);
    EXPECT_EQ(grandChild->get_layer(), 8);
    XUITools::SetLayer(root, 2);
    EXPECT_EQ(root->get_layer(), 2);
    EXPECT_EQ(grandChild->get_layer(), 2);

    EXPECT_EQ(XUITools::ShortTypeName(root), "GameObject");
    // The text form drops the leading "UI", so "UIRoot" gives "Root".
    EXPECT_EQ(XUITools::ShortTypeName(std::string("UIRoot")), "Root");
    EXPECT_EQ(XUITools::ShortTypeName(nullptr), XUI::kNoObjectText);
    // Unlike the short name, this one keeps the namespace. With an empty method name the joining
    // dot goes too, so no trailing "." is left.
    EXPECT_EQ(XUITools::CallbackName(root, "OnClick"), "MovraEngine.GameObject.OnClick");
    EXPECT_EQ(XUITools::CallbackName(root, ""), "MovraEngine.GameObject");
    EXPECT_EQ(XUITools::CallbackName(nullptr, "x"), XUI::kNoObjectText);

    MovraEngine::GameObject* clone = XUITools::InstantiateChild(root, child);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(XUITools::RootObject(clone), root);
    // Counted after cloning, so the clone is included and the count must fall by exactly one once
    // it is detached.
    const int32_t children = root->get_transform()->get_childCount();
    XUITools::DestroyUnparented(clone);
    // While playing, the clone leaves its parent at once and is destroyed at the frame's end.
    ASSERT_TRUE(MovraEngine::Application::get_isPlaying());
    EXPECT_EQ(root->get_transform()->get_childCount(), children - 1);
    EXPECT_TRUE(MovraEngine::Object::op_Implicit(clone));
    // Finishes the pending destruction here, so the clone does not wait for the end of a frame.
    MovraEngine::Object::DestroyImmediate(clone);
    XUITools::DestroyUnparented(nullptr);
    XUITools::DestroyObject(nullptr);
}

TEST_F(XUIToolsTest, ClipboardAndRandomRange)
{
    // The clipboard is the engine's copy buffer, the one GUI text fields copy into.
    XUITools::set_clipboard(tressel::NewString("copied ü"));
    // The "ü" takes two bytes in UTF-8, so this also shows that text outside ASCII survives the
    // conversion both ways.
    EXPECT_EQ(tressel::StringToUtf8(XUITools::get_clipboard()), "copied ü");
    EXPECT_EQ(tressel::StringToUtf8(MovraEngine::GUIUtility::get_systemCopyBuffer()), "copied ü");
    MovraEngine::GUIUtility::set_systemCopyBuffer(tressel::NewString("from a text field"));
    EXPECT_EQ(tressel::StringToUtf8(XUITools::get_clipboard()), "from a text field");
    // An empty text selects nothing, and an editor copies only a selection: the buffer stays.
    XUITools::set_clipboard(nullptr);
    XUITools::set_clipboard(tressel::NewString(""));
    EXPECT_EQ(tressel::StringToUtf8(XUITools::get_clipboard()), "from a text field");
    EXPECT_EQ(XUITools::RandomRange(3, 3), 3);
    std::set<int32_t> seen;
    // Both ends belong to the range: an excluded upper end would give only 3 and 4. With even
    // odds, 400 draws miss a given one of three values with a chance of (2/3)^400, which is far
    // too small to matter.
    for (int i = 0; i < 400; ++i)
        seen.insert(XUITools::RandomRange(3, 5));
    EXPECT_EQ(seen, (std::set<int32_t>{3, 4, 5}));
    XUITools::set_soundVolume(0.25f);
    EXPECT_EQ(XUITools::get_soundVolume(), 0.25f);
    // The volume is shared by the whole process, so it goes back to full for the tests that
    // follow.
    XUITools::set_soundVolume(1.0f);
}

TEST_F(XUIToolsTest, SaveAndLoadPlainNamesInThePersistentFolder)
{
    const fs::path folder = Folder();
    EXPECT_TRUE(XUITools::Save(tressel::NewString("notes.bin"), Bytes("first")));
    EXPECT_EQ(FileText(folder / "notes.bin"), "first");
    // A second Save under the same name replaces the content; appending would give "firstsecond".
    EXPECT_TRUE(XUITools::Save(tressel::NewString("notes.bin"), Bytes("second")));
    EXPECT_EQ(Text(XUITools::Load(tressel::NewString("notes.bin"))), "second");
    EXPECT_EQ(XUITools::Load(tressel::NewString("missing.bin")), nullptr);
    // Null bytes delete; on a missing file nothing is created.
    EXPECT_TRUE(XUITools::Save(tressel::NewString("notes.bin"), nullptr));
    EXPECT_FALSE(fs::exists(folder / "notes.bin"));
    // Deleting a file that was never there still counts as success.
    EXPECT_TRUE(XUITools::Save(tressel::NewString("never.bin"), nullptr));
    EXPECT_FALSE(fs::exists(folder / "never.bin"));
    // An empty array is not null: it creates a file of zero bytes, and Load answers an array of
    // length zero instead of null.
    EXPECT_TRUE(XUITools::Save(tressel::NewString("empty.bin"), Bytes("")));
    EXPECT_EQ(Text(XUITools::Load(tressel::NewString("empty.bin"))), "");
}

TEST_F(XUIToolsTest, RefusedNamesLeaveEveryFileAlone)
{
    const fs::path folder = Folder();
    // Lies one level above the persistent folder, so both "../outside.txt" and the link named
    // "escape" lead to it. Its text would change or vanish if either name got through.
    const fs::path outside = folder.parent_path() / "outside.txt";
    std::ofstream(outside) << "keep";
    // Clears a link left by an earlier run, because create_symlink throws when the name is taken.
    fs::remove(folder / "escape");
    fs::create_symlink(outside, folder / "escape");
    // Joining a folder with an absolute path yields the absolute path alone, so "/etc/passwd"
    // would leave the folder entirely. A backslash is an ordinary character in POSIX file names,
    // so "sub\file" is refused by the name rule and not because it leads elsewhere.
    const char* const names[] = {"", ".", "..", "../outside.txt", "/etc/passwd", "a/b", "sub\\file", "escape"};
    for (const char* name : names)
    {
        ToolkitTests::ClearConsole();
        EXPECT_FALSE(XUITools::Save(tressel::NewString(name), Bytes("bad"))) << name;
        // For an accepted name null bytes delete the file, so this checks that the refusal covers
        // deleting as well as writing.
        EXPECT_FALSE(XUITools::Save(tressel::NewString(name), nullptr)) << name;
        EXPECT_EQ(XUITools::Load(tressel::NewString(name)), nullptr) << name;
        // One message for each of the three calls: the write, the delete and the load.
        EXPECT_EQ(ToolkitTests::ConsoleCount("XUITools."), 3) << name;
    }
    EXPECT_EQ(FileText(outside), "keep");
    // Looks at the link itself. A plain exists would follow it and answer for the target, which
    // would not show whether the delete had removed the link.
    EXPECT_TRUE(fs::exists(fs::symlink_status(folder / "escape")));
    fs::remove(folder / "escape");
}

TEST_F(XUIToolsTest, AFailedWriteKeepsWhatWasThere)
{
    // A folder in the file's place: the write cannot replace it.
    const fs::path folder = Folder();
    // The inner folder keeps "taken" from being empty, so neither a rename over it nor a plain
    // remove can take it away.
    fs::create_directories(folder / "taken" / "inside");
    EXPECT_FALSE(XUITools::Save(tressel::NewString("taken"), Bytes("data")));
    EXPECT_EQ(ToolkitTests::ConsoleCount("XUITools.Save"), 1);
    EXPECT_TRUE(fs::is_directory(folder / "taken" / "inside"));
    // The temporary file is named after the target plus a dot and more, so a name containing
    // "taken." means that the failed write left it behind.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().find("taken."), std::string::npos) << entry.path();
    fs::remove_all(folder / "taken");
}

TEST_F(XUIToolsTest, AWriteThatCannotHappenKeepsTheOldFileAndRaisesNothing)
{
    const fs::path folder = Folder();
    // Gives each case the same start: known old content and an empty console, so the expected
    // message count is always that of one case.
    const auto prepare = [&]
    {
        std::ofstream(folder / "kept.txt", std::ios::binary | std::ios::trunc) << "old";
        ToolkitTests::ClearConsole();
    };
    // Counts temporary files beside the target. Searching backwards from position 0 is a
    // starts-with test, and the final dot keeps "kept.txt" itself out of the count.
    const auto leftovers = [&]
    {
        int count = 0;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            count += entry.path().filename().string().rfind("kept.txt.", 0) == 0 ? 1 : 0;
        return count;
    };
    // 64 bytes: longer than the old content, and far above the 4-byte limit used below.
    const std::string longer(64, 'n');

    // A folder the process may not write into. Root writes into it all the same, so there
    // the two cases below (a write cut short by the file-size limit, a folder path through
    // a regular file) show the failure instead.
    if (::geteuid() != 0)
    {
        prepare();
        // Without write permission on the folder no file can be created or renamed in it, though
        // "kept.txt" itself could still be opened for writing. The old text therefore survives
        // only if Save goes through a temporary file.
        ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
        // The result is held until the permission is back, because the later cases need a folder
        // they can write into.
        const bool saved = XUITools::Save(tressel::NewString("kept.txt"), Bytes(longer));
        ::chmod(folder.c_str(), 0755);
        EXPECT_FALSE(saved);
        EXPECT_EQ(ToolkitTests::ConsoleCount("XUITools.Save"), 1);
        EXPECT_EQ(FileText(folder / "kept.txt"), "old");
        EXPECT_EQ(leftovers(), 0);
    }
    else
        std::printf("running as root: a read-only folder stays writable; a write cut short and a folder "
                    "under a regular file stand in for it\n");

    // The write fails part way (the process may write at most 4 bytes into a file): the old
    // file stays whole and the partial temporary file goes.
    prepare();
    rlimit kept{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &kept), 0);
    // Going past the file-size limit sends SIGXFSZ, which ends the process by default. Ignoring it
    // turns the event into an ordinary failed write that Save can report.
    void (*previous)(int) = ::signal(SIGXFSZ, SIG_IGN);
    rlimit small = kept;
    // Only the soft limit goes down. A process without privileges can raise that again up to the
    // hard limit, but could not undo a lowered hard limit.
    small.rlim_cur = 4;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The limit holds for the whole process, so only the Save runs under it and the checks wait
    // until it is lifted. Of the 64 bytes, 4 fit and the rest fail.
    const bool cutShort = XUITools::Save(tressel::NewString("kept.txt"), Bytes(longer));
    ::setrlimit(RLIMIT_FSIZE, &kept);
    ::signal(SIGXFSZ, previous);
    EXPECT_FALSE(cutShort);
    EXPECT_EQ(ToolkitTests::ConsoleCount("XUITools.Save"), 1);
    EXPECT_EQ(FileText(folder / "kept.txt"), "old");
    EXPECT_EQ(leftovers(), 0);

    // The persistent folder would lie under a regular file: there is no folder to write into.
    const fs::path plain = TestProcessTempDir() / "home-is-a-file";
    // No folder can be created below a regular file, and that holds for root too.
    std::ofstream(plain) << "not a folder";
    // The persistent path follows the home folder, while the local "folder" was read earlier and
    // still names the old place for the last check.
    SetUserHomeFolder(plain.string());
    ToolkitTests::ClearConsole();
    const bool underFile = XUITools::Save(tressel::NewString("kept.txt"), Bytes(longer));
    tressel::ArrayOf<uint8_t>* loaded = XUITools::Load(tressel::NewString("kept.txt"));
    // Put back before the checks, so that later tests find their usual home whatever the outcome
    // here.
    SetUserHomeFolder(ToolkitTests::TestHome());
    EXPECT_FALSE(underFile);
    EXPECT_EQ(loaded, nullptr);
    EXPECT_EQ(ToolkitTests::ConsoleCount("XUITools."), 2);
    EXPECT_EQ(FileText(plain), "not a folder");
    EXPECT_EQ(FileText(folder / "kept.txt"), "old");
}

// The mixer writes its output into the WAV file named by MOVRA_AUDIO_OUTPUT when it closes.
TEST_F(XUIToolsTest, APlayedSoundIsHeardInTheWavAndNotAtSoundVolume002)
{
    // Runs one whole life of the audio manager per call, from Init to StopAudio, so each sound
    // gets its own WAV file. It returns the largest absolute sample and the number of samples, and
    // tells through "played" whether PlaySound gave a source.
    const auto mixInto = [&](float soundVolume, const char* name, bool& played)
    {
        const fs::path file = TestProcessTempDir() / name;
        setenv("MOVRA_AUDIO_OUTPUT", file.c_str(), 1);
        // The variable is read here, so it must be set before this line and can be removed
        // directly after it.
        GetAudioManager().Init(AudioManager::SettingsFromEnvironment());
        unsetenv("MOVRA_AUDIO_OUTPUT");
        MovraEngine::GameObject* ear = MakeObject("Ear");
        // With a listener already in place, PlaySound needs no camera in this test.
        ToolkitTests::AddNativeComponent(ear, "AudioListener");
        MovraEngine::Object* clip = ToolkitTests::MakeToneClip(0.5f, 800);
        const float keptVolume = XUITools::get_soundVolume();
        XUITools::set_soundVolume(soundVolume);
        played = XUITools::PlaySound(clip, 0.5f, 1.0f);
        XUITools::set_soundVolume(keptVolume);
        GetAudioManager().GetSystem()->Mix(8000);
        // Must come before the file is read, because closing the mixer is what writes it.
        ToolkitTests::StopAudio();
        MovraEngine::Object::DestroyImmediate(ear);
        AudioKit::WavData data;
        std::string error;
        EXPECT_TRUE(AudioKit::ReadWavFile(file.string(), data, &error)) << error;
        float loudest = 0.0f;
        for (float sample : data.samples)
            loudest = std::max(loudest, std::fabs(sample));
        return std::make_pair(loudest, data.samples.size());
    };
    bool played = false;
    const auto [heard, heardSamples] = mixInto(1.0f, "heard.wav", played);
    EXPECT_TRUE(played);
    EXPECT_GT(heardSamples, 0u);
    // The tone's level 0.5 at volume 0.5.
    EXPECT_NEAR(heard, 0.25f, 0.01f);
    // 0.5 x 0.02 is not above 0.01: nothing plays and the file is silent.
    const auto [quiet, quietSamples] = mixInto(0.02f, "quiet.wav", played);
    EXPECT_FALSE(played);
    // An empty file would also leave the loudest sample at 0, so the count shows that real silence
    // was written.
    EXPECT_GT(quietSamples, 0u);
    EXPECT_EQ(quiet, 0.0f);
}

TEST_F(XUIToolsTest, TheFirstSoundGivesTheMainCameraAListenerAndLaterOnesReuseIt)
{
    ToolkitTests::StartMemoryAudio();
    MovraEngine::Object* clip = ToolkitTests::MakeToneClip(0.5f, 40);
    // Without any camera there is nothing to hear the sound.
    EXPECT_EQ(XUITools::PlaySound(clip), nullptr);
    // Scripts see the same answer: the source.
    tressel::MethodHandle play = tressel::FindMethod(tressel::ClassOf<XUITools>(), "PlaySound", 3);
    // Looks the method up by name and parameter count, as registered for scripts: clip, volume and
    // pitch.
    ASSERT_TRUE(play);
    EXPECT_EQ(tressel::MethodReturnType(play.method), tressel::ClassType(tressel::ClassOf<MovraEngine::AudioSource>()));
    // Made before the main camera and without its tag, so taking simply the first camera made
    // would be noticed.
    MovraEngine::GameObject* other = MakeObject("OtherCamera");
    ToolkitTests::AddNativeComponent(other, "Camera");
    MovraEngine::GameObject* main = MakeObject("MainCamera");
    ToolkitTests::AddNativeComponent(main, "Camera");
    // The script object and the native one are separate types with the same name, linked by the
    // instance id. The tag is set on the native side.
    auto* nativeMain = dynamic_cast<::GameObject*>(FindObjectByInstanceId(main->GetInstanceID()));
    ASSERT_NE(nativeMain, nullptr);
    nativeMain->SetTag(kMainCameraTag);
    const auto listeners = [](MovraEngine::GameObject* holder)
    {
        auto* native = dynamic_cast<::GameObject*>(FindObjectByInstanceId(holder->GetInstanceID()));
        return native != nullptr && native->FindComponentDerived(AudioListener::kClassId) != nullptr;
    };
    // The answer is the audio source the sound plays on, added beside the new listener.
    MovraEngine::AudioSource* source = XUITools::PlaySound(clip);
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(MovraEngine::Object::op_Equality(source->get_gameObject(), main));
    EXPECT_TRUE(listeners(main));
    EXPECT_FALSE(listeners(other));
    // The second call finds the listener and returns the same source instead of adding another
    // one.
    EXPECT_EQ(XUITools::PlaySound(clip, 0.5f, 1.5f), source);
    auto* nativeSource = dynamic_cast<::AudioSource*>(FindObjectByInstanceId(source->GetInstanceID()));
    ASSERT_NE(nativeSource, nullptr);
    EXPECT_FLOAT_EQ(nativeSource->GetPitch(), 1.5f);
    // The pitch stays on the shared source after the call, so it goes back to 1 before the mix is
    // compared.
    nativeSource->SetPitch(1.0f);
    std::vector<float> heard = ToolkitTests::MixAudio(20);
    ASSERT_EQ(heard.size(), 20u);
    // Both sounds on the one listener's source: 0.5 + 0.25.
    EXPECT_NEAR(heard[0], 0.75f, 1e-4f);
    // A listener on an inactive object is never used: the active camera gets one.
    main->SetActive(false);
    EXPECT_TRUE(XUITools::PlaySound(clip));
    EXPECT_TRUE(listeners(other));
    ToolkitTests::StopAudio();
}

// The camera that takes the listener need not be enabled: the listener is, on an active object.
TEST_F(XUIToolsTest, ASwitchedOffCameraOnAnActiveObjectTakesTheListener)
{
    ToolkitTests::StartMemoryAudio();
    MovraEngine::Object* clip = ToolkitTests::MakeToneClip(0.5f, 40);
    MovraEngine::GameObject* holder = MakeObject("SwitchedOffCamera");
    ToolkitTests::AddNativeComponent(holder, "Camera");
    auto* native = dynamic_cast<::GameObject*>(FindObjectByInstanceId(holder->GetInstanceID()));
    ASSERT_NE(native, nullptr);
    auto* camera = dynamic_cast<::Camera*>(native->FindComponentDerived(::Camera::kClassId));
    ASSERT_NE(camera, nullptr);
    // Switches off the component only; the object that holds it stays active, and that is what
    // counts for taking the listener.
    camera->SetEnabled(false);
    MovraEngine::AudioSource* source = XUITools::PlaySound(clip);
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(MovraEngine::Object::op_Equality(source->get_gameObject(), holder));
    EXPECT_NE(native->FindComponentDerived(AudioListener::kClassId), nullptr);
    ToolkitTests::StopAudio();
}

namespace
{
// Filled by the probe methods in call order, so comparing the whole list checks reach, number and
// order at once.
std::vector<std::string> g_ToolCalls;

// Two script classes, so the tools can be seen to reach only the T components.
struct ToolProbe : MovraEngine::MovraBehaviour
{
    void Ping() { g_ToolCalls.push_back("probe " + tressel::StringToUtf8(get_gameObject()->get_name())); }
    // The text of the exception is what the test later counts in the console.
    void Fail() { tressel::RaiseException("System", "InvalidOperationException", "probe failed"); }
};
// Has a method of the same name as the probe, so a tool that went by the method name alone would
// show up as a "bystander" entry.
struct ToolBystander : MovraEngine::MovraBehaviour
{
    void Ping() { g_ToolCalls.push_back("bystander " + tressel::StringToUtf8(get_gameObject()->get_name())); }
};
// Registered during static initialisation, before any test runs. The tools get their method as
// text, so each method needs a registered name to be found.
tressel::ClassDef<ToolProbe, MovraEngine::MovraBehaviour> s_ToolProbe(XUI::kToolkitImage, "ToolkitTests", "ToolProbe",
                                                                      [](tressel::ClassBuilder<ToolProbe>& c)
                                                                      {
                                                                          c.Method<&ToolProbe::Ping>("Ping");
                                                                          c.Method<&ToolProbe::Fail>("Fail");
                                                                      });
tressel::ClassDef<ToolBystander, MovraEngine::MovraBehaviour> s_ToolBystander(
    XUI::kToolkitImage, "ToolkitTests", "ToolBystander",
    [](tressel::ClassBuilder<ToolBystander>& c) { c.Method<&ToolBystander::Ping>("Ping"); });

class XUIToolsGenericTest : public ToolkitTest
{
protected:
    // The list is global and outlives a test, so it is emptied before each one.
    void SetUp() override
    {
        ToolkitTest::SetUp();
        g_ToolCalls.clear();
    }
};
} // namespace

TEST_F(XUIToolsGenericTest, AddMissingComponentKeepsTheOneThere)
{
    MovraEngine::GameObject* holder = MakeObject("Holder");
    ToolProbe* added = XUITools::AddMissingComponent<ToolProbe>(holder);
    ASSERT_TRUE(MovraEngine::Object::op_Implicit(added));
    // Asking again answers the very same component, and the count of one below shows that no
    // second was added.
    EXPECT_EQ(XUITools::AddMissingComponent<ToolProbe>(holder), added);
    EXPECT_EQ(holder->GetComponents<ToolProbe>()->length, 1u);
    EXPECT_EQ(XUITools::AddMissingComponent<ToolProbe>(nullptr), nullptr);
}

TEST_F(XUIToolsGenericTest, SendToComponentsReachesEveryTAndNeedsNoReceiver)
{
    MovraEngine::GameObject* holder = MakeObject("Holder");
    // Two probes on one object tell the two ways of sending apart: a call per component would give
    // 2 entries, a message to the whole object per component gives 2 x 2 = 4.
    holder->AddComponent<ToolProbe>();
    holder->AddComponent<ToolProbe>();
    XUITools::SendToComponents<ToolProbe>(holder, tressel::NewString("Ping"));
    // A message goes to the whole object, once per T found: two T, two rounds.
    EXPECT_EQ(g_ToolCalls, (std::vector<std::string>{"probe Holder", "probe Holder", "probe Holder", "probe Holder"}));

    g_ToolCalls.clear();
    MovraEngine::GameObject* without = MakeObject("Without");
    without->AddComponent<ToolBystander>();
    // The bystander could answer "Ping", but with no probe on the object no message is sent at
    // all.
    XUITools::SendToComponents<ToolProbe>(without, tressel::NewString("Ping"));
    EXPECT_TRUE(g_ToolCalls.empty());
    XUITools::SendToComponents<ToolProbe>(holder, tressel::NewString("NoSuchMethod"));
    EXPECT_EQ(ToolkitTests::ConsoleCount("NoSuchMethod"), 0) << "no receiver is required";
    XUITools::SendToComponents<ToolProbe>(nullptr, tressel::NewString("Ping"));
    EXPECT_TRUE(g_ToolCalls.empty());
}

TEST_F(XUIToolsGenericTest, ExecuteAllVisitsEveryLevelParentFirstAndOnlyT)
{
    MovraEngine::GameObject* top = MakeObject("Top");
    MovraEngine::GameObject* middle = MakeObject("Middle", top);
    MovraEngine::GameObject* bottom = MakeObject("Bottom", middle);
    MovraEngine::GameObject* side = MakeObject("Side", top);
    for (MovraEngine::GameObject* o : {top, middle, bottom, side})
        o->AddComponent<ToolProbe>();
    // If the tool ran every component instead of T only, "bystander Top" would appear in the list.
    top->AddComponent<ToolBystander>();
    MakeObject("Empty", middle);

    // The walk goes down a branch before moving to the next sibling: Bottom, below Middle, comes
    // before Side. Going level by level would put Side first. "Empty" has no probe and adds
    // nothing.
    XUITools::ExecuteAll<ToolProbe>(top, tressel::NewString("Ping"));
    EXPECT_EQ(g_ToolCalls,
              (std::vector<std::string>{"probe Top", "probe Middle", "probe Bottom", "probe Side"}));

    g_ToolCalls.clear();
    XUITools::ExecuteAll<ToolProbe>(top, tressel::NewString("Missing"));
    XUITools::ExecuteAll<ToolProbe>(nullptr, tressel::NewString("Ping"));
    EXPECT_TRUE(g_ToolCalls.empty());

    // A method that raises is logged; the rest of the tree still runs.
    bottom->AddComponent<ToolBystander>();
    // Starting at Middle covers the probes on Middle and Bottom, hence two messages. The second
    // one can only appear if the first exception did not stop the walk.
    XUITools::ExecuteAll<ToolProbe>(middle, tressel::NewString("Fail"));
    EXPECT_EQ(ToolkitTests::ConsoleCount("probe failed"), 2);
    // Bottom now carries both classes, and only the bystander may answer. The list was still
    // empty, because Fail raises without adding an entry.
    XUITools::Execute<ToolBystander>(bottom, tressel::NewString("Ping"));
    EXPECT_EQ(g_ToolCalls, (std::vector<std::string>{"bystander Bottom"}));
}

TEST_F(XUIToolsGenericTest, FindObjectsOfTypeGenericAnswersAnArrayOfT)
{
    MovraEngine::GameObject* a = MakeObject("A");
    MovraEngine::GameObject* b = MakeObject("B");
    ToolProbe* first = a->AddComponent<ToolProbe>();
    ToolProbe* second = b->AddComponent<ToolProbe>();
    b->AddComponent<ToolBystander>();
    tressel::ArrayOf<ToolProbe*>* found = XUI::FindObjectsOfTypeGeneric<ToolProbe>();
    ASSERT_NE(found, nullptr);
    // Compared as a set, so the order in which the components are found does not matter. The
    // bystander on B must not be among them.
    std::set<ToolProbe*> items(found->Items(), found->Items() + found->length);
    EXPECT_EQ(items, (std::set<ToolProbe*>{first, second}));
}
