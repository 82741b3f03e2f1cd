// The patcher's prompts drawn by the game: a message box or update dialog that shows spawns its
// prefab of the built-in resources under the UI rig through the shared UI spawner, and the
// drawn copy goes when the prompt closes. The prompts themselves stay the patcher's objects,
// so a tap or a drawn button answers them the same way. A drawn box's buttons take clicks
// through the rig's event camera and send the box's own button handlers.
#include <map>
#include <string>

#include "game/app/AppLog.h"
#include "game/app/patcher/PatcherBridge.h"
#include "game/app/patcher/PatcherDialogs.h"
#include "game/systems/boot/flow/BootWording.h"
#include "game/systems/boot/view/DrawnLoadingView.h"
#include "game/systems/widgets/MessageBox.h"
#include "game/systems/widgets/ResourceSpawner.h"
#include "game/ui-glue/interaction/UIButtonMessage.h"
#include "game/ui-glue/widgets/UICameraRig.h"
#include "game/ui-widgets/events/UICamera.h"
#include "game/ui-widgets/root/UIWidgetTools.h"
#include "game/ui-widgets/text/UILabel.h"
#include "platform/tressel/CoreLibrary.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace Game::Boot
{
namespace drawn_prompts
{
using MovraEngine::GameObject;
using MovraEngine::Object;

// The drawn copy of each open prompt (the patcher keeps its prompts for the process).
std::map<const SpawnedObject*, GameObject*>& Drawn()
{
    static auto* drawn = new std::map<const SpawnedObject*, GameObject*>();
    return *drawn;
}

bool Alive(Object* object) { return object != nullptr && Object::op_Implicit(object); }

// The prompt whose drawn copy is the object, or null.
SpawnedObject* PromptDrawnAs(GameObject* object)
{
    for (const auto& [prompt, drawn] : Drawn())
        if (drawn == object)
            return const_cast<SpawnedObject*>(prompt);
    return nullptr;
}

void WarnOnce(bool& warned, const std::string& text)
{
    if (!warned)
        AppLog::Warning(text);
    warned = true;
}

// The spawned prefab under the rig, or null (missing prefab, or the spawner ended at the
// hand-over: later prompts stay objects).
GameObject* SpawnPrefab(const char* path)
{
    Ui::ResourceSpawner* spawner = Ui::UiSpawner::Instance();
    if (spawner->spawned == nullptr)
        return nullptr;
    XUI::UICameraRig::DrawOverScene(true);
    GameObject* object = spawner->Spawn(tressel::NewString(path));
    if (!Alive(object))
    {
        static bool warned = false;
        WarnOnce(warned, std::string("boot: no prefab ") + path + " in the built-in resources: the prompts are not drawn");
        return nullptr;
    }
    return object;
}

GameObject* ChildAt(GameObject* root, const char* path)
{
    MovraEngine::Transform* child = root->get_transform()->Find(tressel::NewString(path));
    return Alive(child) ? child->get_gameObject() : nullptr;
}

void SetLabel(GameObject* root, const char* path, const std::string& text)
{
    GameObject* child = ChildAt(root, path);
    XUI::UILabel* label = child != nullptr ? child->GetComponent<XUI::UILabel>() : nullptr;
    if (label != nullptr)
        label->set_text(tressel::NewString(text.c_str()));
    else
        AppLog::Warning(std::string("boot: the prompt has no label ") + path);
}

// The button at the path takes clicks (a collider over its widgets) and sends the handler's
// name to the prompt's root.
void WireButton(GameObject* root, const char* path, const char* handler)
{
    GameObject* button = ChildAt(root, path);
    if (button == nullptr)
    {
        AppLog::Warning(std::string("boot: the prompt has no button ") + path);
        return;
    }
    XUI::UIWidgetTools::AddWidgetCollider(button, true);
    auto* message = button->AddComponent<XUI::UIButtonMessage>();
    message->target = root;
    message->functionName = tressel::NewString(handler);
    message->trigger = XUI::UIButtonMessage::Click;
}

void SetActive(GameObject* root, const char* path, bool active)
{
    if (GameObject* child = ChildAt(root, path))
        child->SetActive(active);
    else
        AppLog::Warning(std::string("boot: the prompt has no panel ") + path);
}

GameObject* DrawBox(MessageBox& box)
{
    GameObject* object = SpawnPrefab(PromptSpawner::kMessageBoxPrefab);
    if (object == nullptr)
        return nullptr;
    Ui::MessageBox* view = object->GetComponent<Ui::MessageBox>();
    if (view == nullptr)
    {
        static bool warned = false;
        WarnOnce(warned, std::string("boot: the prefab ") + PromptSpawner::kMessageBoxPrefab + " has no Game.MessageBox");
        return object;
    }
    // The parts by their names in the prefab (a row or label it lacks stays unset: not drawn).
    view->singleButtonRow = ChildAt(object, "PromptFrame/PromptSingleRow");
    view->doubleButtonRow = ChildAt(object, "PromptFrame/PromptDoubleRow");
    view->tripleButtonRow = ChildAt(object, "PromptFrame/PromptTripleRow");
    GameObject* message = ChildAt(object, "PromptFrame/PromptMessage");
    view->messageLabel = message != nullptr ? message->GetComponent<XUI::UILabel>() : nullptr;
    if (view->singleButtonRow == nullptr || view->doubleButtonRow == nullptr || view->tripleButtonRow == nullptr ||
        view->messageLabel == nullptr)
        AppLog::Warning(std::string("boot: the prompt has no rows or text in ") + PromptSpawner::kMessageBoxPrefab);
    if (box.kind == 1)
        view->ShowSingle();
    else if (box.kind == 2)
        view->ShowDouble();
    else
        view->ShowTriple();
    view->SetText(tressel::NewString(AsSentence(box.text, PatcherBridge::GetDownloadSize()).c_str()));
    AppLog::Info("boot: box drawn: " + box.text);
    WireButton(object, "PromptFrame/PromptSingleRow/PromptOk", "OnFirstButton");
    WireButton(object, "PromptFrame/PromptDoubleRow/PromptYes", "OnFirstButton");
    WireButton(object, "PromptFrame/PromptDoubleRow/PromptNo", "OnSecondButton");
    WireButton(object, "PromptFrame/PromptTripleRow/PromptAccept", "OnFirstButton");
    WireButton(object, "PromptFrame/PromptTripleRow/PromptCancel", "OnSecondButton");
    // The drawn buttons press the patcher's box (which closes the drawn copy).
    MessageBox* pressed = &box;
    view->SetFirstCallback([pressed] {
        AppLog::Info("boot: click answers " + pressed->text + " (first)");
        pressed->Press(1);
    });
    view->SetSecondCallback([pressed] {
        AppLog::Info("boot: click answers " + pressed->text + " (second)");
        pressed->Press(2);
    });
    return object;
}

GameObject* DrawDialog(PatchDialog& dialog)
{
    GameObject* object = SpawnPrefab(PromptSpawner::kPatchDialogPrefab);
    if (object == nullptr)
        return nullptr;
    SetActive(object, "DialogFrame/DialogChoice", dialog.firstPanelActive);
    SetActive(object, "DialogFrame/DialogQuestion", dialog.secondPanelActive);
    if (dialog.secondPanelActive)
    {
        SetLabel(object, "DialogFrame/DialogQuestion/DialogTitle", dialog.title);
        SetLabel(object, "DialogFrame/DialogQuestion/DialogMessage", dialog.message);
    }
    // The root's box behaviour receives the buttons' messages, as on a drawn box; the first
    // button of either panel is the dialog's yes (update, or accept), the second its no.
    Ui::MessageBox* receiver = object->GetComponent<Ui::MessageBox>();
    if (receiver == nullptr)
    {
        static bool warned = false;
        WarnOnce(warned, std::string("boot: the prefab ") + PromptSpawner::kPatchDialogPrefab +
                             " has no Game.MessageBox: its buttons take no clicks");
        return object;
    }
    WireButton(object, "DialogFrame/DialogChoice/DialogChoiceButtons/DialogUpdate", "OnFirstButton");
    WireButton(object, "DialogFrame/DialogChoice/DialogChoiceButtons/DialogDownload", "OnSecondButton");
    WireButton(object, "DialogFrame/DialogQuestion/DialogButtons/DialogYes", "OnFirstButton");
    WireButton(object, "DialogFrame/DialogQuestion/DialogButtons/DialogNo", "OnSecondButton");
    PatchDialog* pressed = &dialog;
    const std::string name = dialog.secondPanelActive ? dialog.title : std::string("the update choice");
    receiver->SetFirstCallback([pressed, name] {
        AppLog::Info("boot: click answers " + name + " (first)");
        pressed->ClickYes();
    });
    receiver->SetSecondCallback([pressed, name] {
        AppLog::Info("boot: click answers " + name + " (second)");
        pressed->ClickNo();
    });
    return object;
}

void ShowPrompt(SpawnedObject& prompt)
{
    GameObject* object = nullptr;
    if (auto* box = dynamic_cast<MessageBox*>(&prompt))
        object = DrawBox(*box);
    else if (auto* dialog = dynamic_cast<PatchDialog*>(&prompt))
        object = DrawDialog(*dialog);
    if (object != nullptr)
        Drawn()[&prompt] = object;
}

// A drawn button under the screen point: the event camera's ray hits an object of a drawn copy.
bool ButtonAt(float x, float y)
{
    if (Drawn().empty() || !XUI::UICamera::CastRay(MovraEngine::Vector3(x, y, 0.0f)))
        return false;
    for (MovraEngine::Transform* at = Alive(XUI::UICamera::rayTarget) ? XUI::UICamera::rayTarget->get_transform() : nullptr;
         Alive(at); at = at->get_parent())
        if (PromptDrawnAs(at->get_gameObject()) != nullptr)
            return true;
    return false;
}

void HidePrompt(SpawnedObject& prompt)
{
    auto found = Drawn().find(&prompt);
    if (found == Drawn().end())
        return;
    GameObject* object = found->second;
    Drawn().erase(found);
    Ui::ResourceSpawner* spawner = Ui::UiSpawner::Instance();
    // After the hand-over the spawner has destroyed it already.
    if (spawner->spawned != nullptr && Alive(object))
        spawner->Despawn(object);
}
} // namespace drawn_prompts

void InstallDrawnPrompts()
{
    PromptViewHooks::show = &drawn_prompts::ShowPrompt;
    PromptViewHooks::hide = &drawn_prompts::HidePrompt;
    PromptViewHooks::buttonAt = &drawn_prompts::ButtonAt;
}

void ForgetDrawnPrompts() { drawn_prompts::Drawn().clear(); }
} // namespace Game::Boot
