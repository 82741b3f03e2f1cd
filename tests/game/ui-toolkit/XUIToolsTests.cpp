// Object tools: activity, children and layers, names, destroying while playing, the
// clipboard, random ranges, and small files kept inside the persistent folder.
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "game/ui-toolkit/WidgetPanels.h"
#include "game/ui-toolkit/XUITools.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Core/Application.h"
#include "scripting-api/MovraEngine/IMGUI/IMGUI.h"
#include "tests/game/ui-toolkit/ToolkitTestSupport.h"

using ToolkitTests::MakeObject;
using XUI::XUITools;

namespace
{
namespace fs = std::filesystem;

class XUIToolsTest : public ToolkitTest
{
protected:
    fs::path Folder()
    {
        const fs::path folder = tressel::StringToUtf8(MovraEngine::Application::get_persistentDataPath());
        fs::create_directories(folder);
        return folder;
    }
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
    EXPECT_FALSE(XUITools::GetActive(static_cast<MovraEngine::GameObject*>(nullptr)));
    XUITools::SetActiveChildren(root, false);
    EXPECT_TRUE(XUITools::GetActiveSelf(root));
    EXPECT_FALSE(XUITools::GetActiveSelf(a));
    EXPECT_FALSE(XUITools::GetActiveSelf(b));

    std::vector<std::string> attached;
    const int step = XUI::AddPanelAttachStep(
        [&](MovraEngine::Transform* t)
        {
            attached.push_back(tressel::StringToUtf8(t->get_name()) +
                               (t->get_gameObject()->get_activeSelf() ? ":on" : ":off"));
        });
    XUITools::SetActiveTree(a, true);
    XUITools::SetActiveTree(b, false);
    XUITools::SetActiveTree(nullptr, true);
    XUI::RemovePanelAttachStep(step);
    // Attachment runs after the object was activated, and only when activating.
    EXPECT_EQ(attached, (std::vector<std::string>{"A:on"}));
    EXPECT_TRUE(XUITools::GetActive(a));
    root->SetActive(false);
    EXPECT_FALSE(XUITools::GetActive(a));
    EXPECT_TRUE(XUITools::GetActiveSelf(a));
}

TEST_F(XUIToolsTest, ChildrenLayersAndNames)
{
    MovraEngine::GameObject* root = MakeObject("Root");
    root->set_layer(5);
    MovraEngine::GameObject* child = XUITools::AddEmptyChild(root);
    EXPECT_EQ(child->get_layer(), 5);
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

    XUITools::SetChildLayer(root->get_transform(), 8);
    EXPECT_EQ(root->get_layer(), 5);
    EXPECT_EQ(grandChild->get_layer(), 8);
    XUITools::SetLayer(root, 2);
    EXPECT_EQ(root->get_layer(), 2);
    EXPECT_EQ(grandChild->get_layer(), 2);

    EXPECT_EQ(XUITools::ShortTypeName(root), "GameObject");
    EXPECT_EQ(XUITools::ShortTypeName(std::string("UIRoot")), "Root");
    EXPECT_EQ(XUITools::ShortTypeName(nullptr), XUI::kNoObjectText);
    EXPECT_EQ(XUITools::CallbackName(root, "OnClick"), "MovraEngine.GameObject.OnClick");
    EXPECT_EQ(XUITools::CallbackName(root, ""), "MovraEngine.GameObject");
    EXPECT_EQ(XUITools::CallbackName(nullptr, "x"), XUI::kNoObjectText);

    MovraEngine::GameObject* clone = XUITools::InstantiateChild(root, child);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(XUITools::RootObject(clone), root);
    const int32_t children = root->get_transform()->get_childCount();
    XUITools::DestroyUnparented(clone);
    // While playing, the clone leaves its parent at once and is destroyed at the frame's end.
    ASSERT_TRUE(MovraEngine::Application::get_isPlaying());
    EXPECT_EQ(root->get_transform()->get_childCount(), children - 1);
    EXPECT_TRUE(MovraEngine::Object::op_Implicit(clone));
    MovraEngine::Object::DestroyImmediate(clone);
    XUITools::DestroyUnparented(nullptr);
    XUITools::DestroyObject(nullptr);
}

TEST_F(XUIToolsTest, ClipboardAndRandomRange)
{
    // The clipboard is the engine's copy buffer, the one GUI text fields copy into.
    XUITools::set_clipboard(tressel::NewString("copied ü"));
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
    for (int i = 0; i < 400; ++i)
        seen.insert(XUITools::RandomRange(3, 5));
    EXPECT_EQ(seen, (std::set<int32_t>{3, 4, 5}));
    XUITools::set_soundVolume(0.25f);
    EXPECT_EQ(XUITools::get_soundVolume(), 0.25f);
    XUITools::set_soundVolume(1.0f);
}

TEST_F(XUIToolsTest, SaveAndLoadPlainNamesInThePersistentFolder)
{
    const fs::path folder = Folder();
    EXPECT_TRUE(XUITools::Save(tressel::NewString("notes.bin"), Bytes("first")));
    EXPECT_EQ(FileText(folder / "notes.bin"), "first");
    EXPECT_TRUE(XUITools::Save(tressel::NewString("notes.bin"), Bytes("second")));
    EXPECT_EQ(Text(XUITools::Load(tressel::NewString("notes.bin"))), "second");
    EXPECT_EQ(XUITools::Load(tressel::NewString("missing.bin")), nullptr);
    // Null bytes delete; on a missing file nothing is created.
    EXPECT_TRUE(XUITools::Save(tressel::NewString("notes.bin"), nullptr));
    EXPECT_FALSE(fs::exists(folder / "notes.bin"));
    EXPECT_TRUE(XUITools::Save(tressel::NewString("never.bin"), nullptr));
    EXPECT_FALSE(fs::exists(folder / "never.bin"));
    EXPECT_TRUE(XUITools::Save(tressel::NewString("empty.bin"), Bytes("")));
    EXPECT_EQ(Text(XUITools::Load(tressel::NewString("empty.bin"))), "");
}

TEST_F(XUIToolsTest, RefusedNamesLeaveEveryFileAlone)
{
    const fs::path folder = Folder();
    const fs::path outside = folder.parent_path() / "outside.txt";
    std::ofstream(outside) << "keep";
    fs::remove(folder / "escape");
    fs::create_symlink(outside, folder / "escape");
    const char* const names[] = {"", ".", "..", "../outside.txt", "/etc/passwd", "a/b", "sub\\file", "escape"};
    for (const char* name : names)
    {
        ToolkitTests::ClearConsole();
        EXPECT_FALSE(XUITools::Save(tressel::NewString(name), Bytes("bad"))) << name;
        EXPECT_FALSE(XUITools::Save(tressel::NewString(name), nullptr)) << name;
        EXPECT_EQ(XUITools::Load(tressel::NewString(name)), nullptr) << name;
        EXPECT_EQ(ToolkitTests::ConsoleCount("XUITools."), 3) << name;
    }
    EXPECT_EQ(FileText(outside), "keep");
    EXPECT_TRUE(fs::exists(fs::symlink_status(folder / "escape")));
    fs::remove(folder / "escape");
}

TEST_F(XUIToolsTest, AFailedWriteKeepsWhatWasThere)
{
    // A folder in the file's place: the write cannot replace it.
    const fs::path folder = Folder();
    fs::create_directories(folder / "taken" / "inside");
    EXPECT_FALSE(XUITools::Save(tressel::NewString("taken"), Bytes("data")));
    EXPECT_EQ(ToolkitTests::ConsoleCount("XUITools.Save"), 1);
    EXPECT_TRUE(fs::is_directory(folder / "taken" / "inside"));
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        EXPECT_EQ(entry.path().filename().string().find("taken."), std::string::npos) << entry.path();
    fs::remove_all(folder / "taken");
}
