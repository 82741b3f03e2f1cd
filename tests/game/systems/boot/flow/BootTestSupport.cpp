/*
 * Starts enough of the engine once per test program to deliver script messages to real game
 * objects, and backs the boot tests with in-memory files and queued prompt answers. A global test
 * environment, registered during static initialisation, sets up the runtime before the first test.
 * Each test then runs between SetUp and TearDown, which install and remove a host and a file
 * reader that the boot code reaches through globals. Drive moves a routine and the host's clock
 * together, while open prompts poll the host's answer queues.
 */
#include "tests/game/systems/boot/flow/BootTestSupport.h"

#include <unistd.h>

#include "Runtime/Input/SendMessageQueue.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/DelayedCallManager.h"
#include "Runtime/Scene/SceneClasses.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scripting/ScriptingClasses.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/ScriptingBindings/Behaviour/BehaviourBindings.h"
#include "Runtime/ScriptingBindings/Engine/EngineBindings.h"
#include "Runtime/ScriptingBindings/Input/ScriptMessageDelivery.h"
#include "base/ThreadId.h"
#include "platform/tressel/Runtime.h"
#include "tests/Runtime/Objects/ClassSystemStart.h"

namespace BootTest
{
namespace
{
// The engine under the bridge: game objects, script behaviours of the game's image and the
// delivery of queued messages to them, as the player starts them.
class BootEngineEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // The thread that runs the tests takes the part of the main thread, set before the class
        // system starts and objects are produced.
        SetMainThreadId(CurrentThreadId());
        StartClassSystemForTests([] {
            RegisterSceneClasses();
            RegisterScriptingClasses();
        });
        MovraEngine::RegisterMovraEngineScripting();
        RegisterBehaviourBindings();
        RegisterEngineBindings();
        const char* argv[] = {""};
        InitScriptingRuntime(".", ".", 1, argv);
        auto* manager = dynamic_cast<MovraManager*>(ProduceObject(MovraManager::kClassId, 0, 40, kCreateObjectDefault));
        manager->GetAssemblyNames() = {"MovraEngine.dll", "Game.dll"};
        manager->OnAfterLoad(0);
        SetManagerInTable(kDelayedCallManager, ProduceObject(DelayedCallManager::kClassId, 0, 40, kCreateObjectDefault));
        Object* time = ProduceObject(TimeManager::kClassId, 0, 40, kCreateObjectDefault);
        // Defaults go in first, so the manager table receives a time manager that is ready to use.
        time->SetDefaultValues();
        SetManagerInTable(kTimeManager, time);
        InstallScriptMessageDelivery();
    }
};
::testing::Environment* const g_Environment = ::testing::AddGlobalTestEnvironment(new BootEngineEnvironment);
} // namespace

void SendToBridge(const char* method, const std::string& xml, const char* objectName)
{
    ScriptMessage message;
    message.objectPath = ScriptMessageString(objectName);
    message.method = ScriptMessageString(method);
    message.argument.type = ScriptMessageValue::kString;
    message.argument.text = ScriptMessageString(xml.data(), static_cast<uint32_t>(xml.size()));
    GetScriptMessageQueue().Append(message);
    // Delivers the queue here and now, so the handler has run when this returns and a test can
    // check its effects on the next line.
    SendMessage(GetScriptMessageQueue());
}

int CountGameObjectsNamed(const char* name)
{
    std::vector<Object*> objects;
    FindAllObjectsOfClass(GameObject::kClassId, &objects, false);
    int count = 0;
    for (Object* object : objects)
        count += std::string(object->GetName()) == name ? 1 : 0;
    return count;
}

std::map<std::string, std::string>& Files()
{
    // One map for the whole process: tests edit it through the returned reference, and SetUp
    // empties it so that no file leaks into the next test.
    static std::map<std::string, std::string> files;
    return files;
}

std::optional<std::string> ReadFile(const std::string& name)
{
    // A missing name gives nullopt, while a file stored with empty text gives an empty string;
    // callers can tell the two apart.
    auto it = Files().find(name);
    return it == Files().end() ? std::nullopt : std::optional<std::string>(it->second);
}

void WriteConfig(const std::string& serverAttributes, const std::string& activeAttributes, int local)
{
    // The section value "demo" names the <demo> element of client_sections.xml, so the two texts
    // must change together.
    Files()["client.xml"] = "<client section=\"demo\" value=\"\"/>";
    Files()["client_sections.xml"] = "<sections><demo><login " + serverAttributes +
                                     "/><servers " + activeAttributes +
                                     " patch_ext=\".7z\" patch_name=\"demo\" patch_url=\"http://p/\" "
                                     "patch_list_url=\"http://p/list\"/>"
                                     "<serverlist kind=\"http\" url=\"http://list/servers.xml\"/></demo></sections>";
    Files()["data_version.xml"] =
        "<data version=\"" + std::to_string(local) + "\"><build code=\"" + std::to_string(local) +
        ".0\" date=\"d\"/></data>";
}

std::string Entry(int version, int required, const std::string& kind, const std::string& url,
                  const std::string& extra)
{
    // Starts in the middle of a start tag: the caller supplies the element name, and the ">" after
    // app closes the tag. Entry(5, 3) begins with version="5" required="3" and carries the build
    // code "5.0".
    return "version=\"" + std::to_string(version) + "\" required=\"" + std::to_string(required) +
           "\" app=\"1.0.1\"><build code=\"" + std::to_string(version) + ".0\" date=\"new\"/><update kind=\"" + kind +
           "\" url=\"" + url + "\" md5=\"00\"/><notice shown=\"false\" text=\"\"/><servers patch_ext=\".7z\" "
           "patch_name=\"demo\" patch_url=\"http://p/\" patch_list_url=\"http://p/list\"/>" +
           extra;
}

std::string List(const std::string& attributes, const std::string& body)
{
    // Writes no ">" of its own, so the body has to close the start tag, as the text from Entry
    // does.
    return "<list " + attributes + " " + body + "</list>";
}

namespace
{
// Ends once answered; without a planned answer it stays open (style 0 ends at once, as the
// headless box without buttons does).
class FakeBox : public Game::Routine
{
public:
    FakeBox(std::function<bool()> answer) : m_Answer(std::move(answer)) {}
    bool MoveNext() override
    {
        // The first step yields without asking for an answer, so even a box that is answered at
        // once costs one frame.
        if (!m_Shown)
        {
            m_Shown = true;
            return true;
        }
        return !m_Answer();
    }

private:
    std::function<bool()> m_Answer;
    bool m_Shown = false;
};
} // namespace

std::unique_ptr<Game::Routine> FakeHost::MessageBox(const std::string& text, int32_t style,
                                                    std::shared_ptr<GenericHolder<int32_t>> answer)
{
    // Recorded when the box is created, before its first step.
    boxes.push_back({text, style});
    if (style == 0)
        return std::make_unique<FakeBox>([] { return true; });
    // The queue is read when the box is polled, not when it is made, so a test may add an answer
    // while the box is open. The lambda keeps a pointer to the host, which must outlive the
    // routine.
    return std::make_unique<FakeBox>([this, answer] {
        if (answers.empty())
            return false;
        answer->value = answers.front();
        answers.pop_front();
        return true;
    });
}

std::unique_ptr<Game::Routine> FakeHost::ConfirmDialog(const std::string& title, const std::string&,
                                                       std::shared_ptr<GenericHolder<bool>> answer)
{
    confirmTitles.push_back(title);
    return std::make_unique<FakeBox>([this, answer] {
        if (confirmations.empty())
            return false;
        answer->value = confirmations.front();
        confirmations.pop_front();
        return true;
    });
}

std::unique_ptr<Game::Routine> FakeHost::ChoiceDialog(std::shared_ptr<GenericHolder<int32_t>> answer)
{
    return std::make_unique<FakeBox>([this, answer] {
        if (choices.empty())
            return false;
        answer->value = choices.front();
        choices.pop_front();
        return true;
    });
}

bool FakeHost::Logged(const std::string& part) const
{
    // Searches the plain log only; warnings and exceptions are kept in another list.
    for (const auto& line : log)
        if (line.find(part) != std::string::npos)
            return true;
    return false;
}

int Drive(FakeHost& host, Game::Routine& routine, int frames)
{
    // The clock moves only after a step that yielded. A routine that yields twice and then ends
    // returns 2, with two frames passed.
    for (int i = 0; i < frames; ++i)
    {
        if (!routine.MoveNext())
            return i;
        host.Frame();
    }
    return frames + 1;
}

void BootFlowTest::SetUp()
{
    tressel::Initialize("Boot Tests"); // the flow's null-reference errors are managed exceptions
    Files().clear();
    Game::GameTextFiles::SetReader(&ReadFile);
    Game::ClientConfig::ResetForTests();
    Game::Boot::ResetForTests();
    SetHost(&host);
    GameText::Instance().ResetForTests();
    NativeUpdateBridge::ResetForTests();
    // Process id and test name together keep test processes running side by side out of each
    // other's folders.
    host.data = std::filesystem::temp_directory_path() /
                ("boot-test-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(host.data);
    std::filesystem::create_directories(host.data);
    // Comes after Files().clear(), which would otherwise wipe the default configuration; a test
    // may overwrite these files before it starts a flow.
    WriteConfig();
}

void BootFlowTest::TearDown()
{
    std::filesystem::remove_all(host.data);
    NativeUpdateBridge::ResetForTests();
    Game::ClientConfig::ResetForTests();
    Game::GameTextFiles::SetReader(nullptr);
    // The host is a member of the fixture and dies with it, so the global pointer must not outlive
    // the test.
    SetHost(nullptr);
}
} // namespace BootTest
