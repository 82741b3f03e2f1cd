#include "game/systems/boot/view/DrawnLoadingView.h"

#include <memory>
#include <string>
#include <vector>

#include "game/app/AppLog.h"
#include "game/app/patcher/PatcherBridge.h"
#include "game/app/services/SleepRequests.h"
#include "game/systems/boot/flow/BootPlayer.h"
#include "game/systems/boot/flow/BootWording.h"
#include "game/systems/widgets/MessageBox.h"
#include "game/systems/widgets/ResourceSpawner.h"
#include "game/ui-glue/widgets/UICameraRig.h"
#include "game/ui-widgets/interaction/UIProgressBar.h"
#include "game/ui-widgets/text/UILabel.h"
#include "platform/tressel/CoreLibrary.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace Game::Boot
{
namespace drawn_view
{
using MovraEngine::GameObject;
using MovraEngine::Object;

// The widgets of one spawned view. The flow's view may outlive them (the hand-over destroys
// every spawned object), so each sink asks `live` before it touches a widget.
struct DrawnParts
{
    bool live = true;
    GameObject* object = nullptr;
    XUI::UIProgressBar* bar = nullptr;
    GameObject* idle = nullptr;
    GameObject* patching = nullptr;
    XUI::UILabel* local = nullptr;
    XUI::UILabel* server = nullptr;
    XUI::UILabel* current = nullptr;
    XUI::UILabel* next = nullptr;
    XUI::UILabel* status = nullptr;
    XUI::UILabel* size = nullptr;
};

std::vector<std::shared_ptr<DrawnParts>>& Drawn()
{
    static auto* drawn = new std::vector<std::shared_ptr<DrawnParts>>();
    return *drawn;
}

bool Alive(Object* object) { return object != nullptr && Object::op_Implicit(object); }

GameObject* ChildAt(GameObject* root, const char* path)
{
    MovraEngine::Transform* child = root->get_transform()->Find(tressel::NewString(path));
    if (!Alive(child))
    {
        AppLog::Warning(std::string("boot: the loading view has no ") + path);
        return nullptr;
    }
    return child->get_gameObject();
}

template <class T> T* PartAt(GameObject* root, const char* path)
{
    GameObject* child = ChildAt(root, path);
    T* part = child != nullptr ? child->GetComponent<T>() : nullptr;
    if (child != nullptr && part == nullptr)
        AppLog::Warning(std::string("boot: the loading view's ") + path + " has the wrong kind");
    return part;
}

// The band's status line, its size the one the transfer line shows.
std::string ShownStatus(const std::string& text) { return AsSentence(text, PatcherBridge::GetDownloadSize()); }

// Sinks over one part: a missing part leaves that part headless. `word` (when given) turns the
// text into what the label shows.
void Bind(ViewText& text, const std::shared_ptr<DrawnParts>& parts, XUI::UILabel* DrawnParts::*label,
          std::string (*word)(const std::string&) = nullptr)
{
    if (parts.get()->*label == nullptr)
        return;
    text.sink = [parts, label, word](const std::string& value) {
        XUI::UILabel* widget = parts.get()->*label;
        if (parts->live && Alive(widget))
            widget->set_text(tressel::NewString((word != nullptr ? word(value) : value).c_str()));
    };
    text.sink(text.text);
}

void Bind(ViewObject& object, const std::shared_ptr<DrawnParts>& parts, GameObject* DrawnParts::*member)
{
    if (parts.get()->*member == nullptr)
        return;
    object.sink = [parts, member](bool active) {
        GameObject* widget = parts.get()->*member;
        if (parts->live && Alive(widget))
            widget->SetActive(active);
    };
    object.sink(object.active);
}

bool SpawnView(LoadingView& view)
{
    Ui::ResourceSpawner* spawner = Ui::UiSpawner::Instance();
    // After the hand-over the spawner is done: a later view stays headless.
    if (spawner->spawned == nullptr)
        return true;
    // The view draws over the level the boot flow runs in.
    XUI::UICameraRig::DrawOverScene(true);
    GameObject* object = spawner->Spawn(tressel::NewString(kLoadingViewPrefab));
    if (!Alive(object))
        return false;
    auto parts = std::make_shared<DrawnParts>();
    parts->object = object;
    parts->bar = PartAt<XUI::UIProgressBar>(object, "LoadingBand/LoadingBar");
    parts->idle = ChildAt(object, "LoadingBand/LoadingIdle");
    parts->local = PartAt<XUI::UILabel>(object, "LoadingBand/LoadingIdle/LocalVersion");
    parts->server = PartAt<XUI::UILabel>(object, "LoadingBand/LoadingIdle/ServerVersion");
    parts->patching = ChildAt(object, "LoadingBand/LoadingPatching");
    parts->current = PartAt<XUI::UILabel>(object, "LoadingBand/LoadingPatching/CurrentVersion");
    parts->next = PartAt<XUI::UILabel>(object, "LoadingBand/LoadingPatching/NewVersion");
    parts->status = PartAt<XUI::UILabel>(object, "LoadingBand/LoadingStatus");
    parts->size = PartAt<XUI::UILabel>(object, "LoadingBand/LoadingSize");
    Drawn().push_back(parts);

    view.objectId = object->GetInstanceID();
    if (parts->bar != nullptr)
    {
        view.progressBar.sink = [parts](float value) {
            if (parts->live && Alive(parts->bar))
                parts->bar->set_value(value);
        };
        view.progressBar.sink(view.progressBar.value);
    }
    Bind(view.idlePanel, parts, &DrawnParts::idle);
    Bind(view.patchingPanel, parts, &DrawnParts::patching);
    Bind(view.localVersionLabel, parts, &DrawnParts::local);
    Bind(view.serverVersionLabel, parts, &DrawnParts::server);
    Bind(view.currentVersionLabel, parts, &DrawnParts::current);
    Bind(view.newVersionLabel, parts, &DrawnParts::next);
    // The patcher's statuses and questions, worded as sentences.
    Bind(view.statusLabel, parts, &DrawnParts::status, &ShownStatus);
    Bind(view.sizeLabel, parts, &DrawnParts::size);
    Bind(view.self, parts, &DrawnParts::object);
    return true;
}

void DespawnView(LoadingView& view)
{
    std::vector<std::shared_ptr<DrawnParts>>& drawn = Drawn();
    for (auto it = drawn.begin(); it != drawn.end(); ++it)
    {
        if (!(*it)->live || !Alive((*it)->object) || (*it)->object->GetInstanceID() != view.objectId)
            continue;
        (*it)->live = false;
        Ui::UiSpawner::Instance()->Despawn((*it)->object);
        drawn.erase(it);
        break;
    }
    view.objectId = 0;
}

// The notice: its prefab under the rig with the notice behaviour added (which binds the label
// as it wakes), the screen kept on as for the patcher's boxes, and the text. It stays for good.
void ShowNotice(const std::string& text)
{
    Ui::ResourceSpawner* spawner = Ui::UiSpawner::Instance();
    if (spawner->spawned == nullptr)
        return;
    XUI::UICameraRig::DrawOverScene(true);
    GameObject* object = spawner->Spawn(tressel::NewString(kNoticePrefab));
    if (!Alive(object))
    {
        AppLog::Warning(std::string("boot: no prefab ") + kNoticePrefab + " in the built-in resources: the notice is not drawn");
        return;
    }
    auto* notice = object->AddComponent<Ui::SingleChildBinder>();
    // Kept for the process: the request must not be withdrawn after the sleep registry has gone.
    static auto* awake = new std::unique_ptr<KeepAwake>();
    *awake = KeepAwake::Attach(30, 30000);
    if (!Alive(notice) || !Alive(notice->label))
    {
        AppLog::Warning(std::string("boot: the notice has no label in ") + kNoticePrefab);
        return;
    }
    notice->label->set_text(tressel::NewString(text.c_str()));
    AppLog::Info("boot: notice drawn: " + tressel::StringToUtf8(notice->label->get_text()));
}

void DespawnEverything()
{
    for (const std::shared_ptr<DrawnParts>& parts : Drawn())
        parts->live = false;
    Drawn().clear();
    ForgetDrawnPrompts();
    Ui::UiSpawner::Instance()->DespawnAll();
}
} // namespace drawn_view

void InstallDrawnLoadingView()
{
    LoadingViewHooks::spawn = &drawn_view::SpawnView;
    LoadingViewHooks::despawn = &drawn_view::DespawnView;
    LoadingViewHooks::despawnAll = &drawn_view::DespawnEverything;
    LoadingViewHooks::notice = &drawn_view::ShowNotice;
    InstallDrawnPrompts();
}
} // namespace Game::Boot
