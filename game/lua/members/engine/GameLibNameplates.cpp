// The nameplates' UI side: HeadTextWidget, the plate component over two XUI labels (a title
// and a subtitle), and what the nameplate follower needs of the UI (making plates under the
// UI parent, pooling them, the world and UI cameras' viewport points). Lua sets the cameras,
// the parent and the head offset through NameplateLib.SetCameras and SetHeadOffset, or through
// the NameplateFollower class's static fields.
#include "base/FormatString.h"
#include "game/lua/LuaBinder.h"
#include "game/lua/LuaMarshal.h"
#include "game/lua/LuaVm.h"
#include "game/lua/gamelib/LuaGameLib.h"
#include "game/lua/members/GameLibMembers.h"
#include "game/lua/members/engine/GameLibEngine.h"
#include "game/systems/entities/NameplateFollower.h"
#include "game/ui-toolkit/ToolkitImage.h"
#include "game/ui-toolkit/XUITools.h"
#include "game/ui-widgets/text/UILabel.h"
#include "platform/tressel/Class.h"
#include "platform/tressel/GCHandle.h"
#include "scripting-api/MovraEngine/Assets/AssetClasses.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"
#include "scripting-api/MovraEngine/Text/Font.h"

namespace Game
{
// The nameplate widget: a title over a subtitle. It shows something while either holds text.
struct HeadTextWidget : MovraEngine::MovraBehaviour
{
    // EnsureLabels fills both pointers and the other methods read them. Either may be null or
    // point to a destroyed label, so HasContent and Clear test each one with PlateAlive before
    // use.
    XUI::UILabel* title;
    XUI::UILabel* subtitle;

    // A label counts as filled when its text is at least one byte long, so a single space is
    // content. Missing or destroyed labels count as empty.
    bool HasContent();
    // Empties the texts only: colours and positions stay as the last Show or Setup left them, and
    // no labels are made.
    void Clear();
    // Replaces both texts and both positions on each call, and leaves the colours alone, so a
    // plate reused through Show keeps the colours of its last Setup.
    void Show(const NameplateText& text);
    // Show, then the labels' colours.
    void Setup(const NameplateSetup& setup);
    // Makes the two labels under the widget's object the first time they are needed.
    void EnsureLabels();
};

namespace
{
using MovraEngine::Vector3;

constexpr const char* kPlateName = "Nameplate";
constexpr const char* kPoolRootName = "Nameplate Pool";
constexpr const char* kPlateFont = "BuiltinFont.ttf";
// The title stands above the subtitle, centred on the plate's origin.
constexpr float kTitleY = 10.0f, kSubtitleY = -7.0f;

tressel::ClassDef<HeadTextWidget, MovraEngine::MovraBehaviour> s_HeadTextWidget(
    XUI::kToolkitImage, "Game", "HeadTextWidget", [](tressel::ClassBuilder<HeadTextWidget>& c)
    {
        c.Field("title", &HeadTextWidget::title);
        c.Field("subtitle", &HeadTextWidget::subtitle);
    });

// A managed reference can outlive the engine object behind it, so a plain null check is not
// enough. The null test comes first, and op_Implicit then rejects an object the engine has
// destroyed.
bool PlateAlive(MovraEngine::Object* o) { return o != nullptr && MovraEngine::Object::op_Implicit(o); }

// The shared cameras and parents, held as the follower's static fields would be.
struct PlateScene
{
    // Zero marks an empty slot. The camera slots hold Camera components and uiParent holds a
    // Transform, but poolRoot holds a GameObject. Held casts without checking, so each slot must
    // be read as the type that was stored in it.
    tressel::GCHandle worldCamera = 0, uiCamera = 0, uiParent = 0, poolRoot = 0;
};
PlateScene g_Plates;

// Returns null for an empty slot and also for an object destroyed since it was stored, so callers
// need just one null test. The slot itself is not cleared when its object is found dead.
template <class T> T* Held(tressel::GCHandle handle)
{
    auto* target = handle ? static_cast<T*>(tressel::GCHandleTarget(handle)) : nullptr;
    return PlateAlive(target) ? target : nullptr;
}

// The slot owns its handle: the old one is released before the new one replaces it, otherwise
// every change of camera or parent would leak a handle and keep the old object reachable. A null
// object leaves the slot at zero.
void Hold(tressel::GCHandle& handle, tressel::Object* object)
{
    tressel::FreeGCHandle(handle);
    handle = object ? tressel::NewGCHandle(object) : 0;
}

// Builds one text label as a child of the given object. Position, font, size, colours and depth
// are all set here; later calls to Show and Setup change just the text, the position and the text
// colour.
XUI::UILabel* NewLabel(MovraEngine::GameObject* parent, const char* name, int32_t size, float y,
                       MovraEngine::Color color, int32_t depth)
{
    MovraEngine::GameObject* child = XUI::XUITools::AddEmptyChild(parent);
    child->set_name(tressel::NewString(name));
    child->get_transform()->set_localPosition(Vector3(0.0f, y, 0.0f));
    auto* label = child->AddComponent<XUI::UILabel>();
    auto* font = MovraEngine::AsInstance<MovraEngine::Font>(MovraEngine::Resources::GetBuiltinResource(
        MovraEngine::TypeOfClass<MovraEngine::Font>(), tressel::NewString(kPlateFont)));
    // When the built-in font can't be found or is of another type, the label is still made and
    // simply gets no font from here.
    if (font != nullptr)
        label->set_engineFont(font);
    label->set_fontSize(size);
    label->set_overflowMethod(XUI::UILabel::GrowBoth);
    label->set_pivot(XUI::UIWidget::Pivot::Center);
    label->set_textColor(color);
    label->set_effectStyle(XUI::UILabel::Outline);
    label->set_effectColor(MovraEngine::Color(0.0f, 0.0f, 0.0f, 1.0f));
    label->set_depth(depth);
    // A new label starts with empty text, so HasContent reports false for a plate that was made
    // but not yet shown.
    label->set_text(tressel::NewString(""));
    return label;
}

// An unchecked cast: the follower passes plates back as plain objects, and they must be the game
// objects that newPlate returned. Null passes through, so callers test the result with PlateAlive.
MovraEngine::GameObject* PlateObject(tressel::Object* plate) { return static_cast<MovraEngine::GameObject*>(plate); }

// Null when the plate is null, destroyed or has no widget. The callbacks built on it then do
// nothing, and hasContent answers false, so the follower may pass a plate that has died meanwhile.
HeadTextWidget* WidgetOf(tressel::Object* plate)
{
    MovraEngine::GameObject* go = PlateObject(plate);
    return PlateAlive(go) ? go->GetComponent<HeadTextWidget>() : nullptr;
}

// Finds the pool's parent or makes it on first need. If the held root has been destroyed, Held
// returns null and a new root takes its place in the slot, so pooling goes on working.
MovraEngine::Transform* PoolRoot()
{
    if (auto* root = Held<MovraEngine::GameObject>(g_Plates.poolRoot))
        return root->get_transform();
    MovraEngine::GameObject* root = MovraEngine::GameObject::New(kPoolRootName);
    Hold(g_Plates.poolRoot, root);
    return root->get_transform();
}

// Fills the follower's table of callbacks. The lambdas capture nothing and look up cameras and
// parents in g_Plates on each call, so a change made from Lua takes effect at the next call
// without installing the table again.
NameplateUi MakePlateUi()
{
    NameplateUi ui;
    ui.newPlate = []() -> tressel::Object* {
        auto* parent = Held<MovraEngine::Transform>(g_Plates.uiParent);
        // Without a living UI parent there is nowhere to put a plate, so null goes back to the
        // follower and nothing is created.
        if (parent == nullptr)
            return nullptr;
        MovraEngine::GameObject* plate = XUI::XUITools::AddEmptyChild(parent->get_gameObject());
        plate->set_name(tressel::NewString(kPlateName));
        // The labels are made together with the widget, so a new plate is complete before its
        // first Show.
        plate->AddComponent<HeadTextWidget>()->EnsureLabels();
        return plate;
    };
    ui.reparent = [](tressel::Object* plate, bool toPool) {
        MovraEngine::GameObject* go = PlateObject(plate);
        // PoolRoot makes its object if needed, so a move to the pool always has a target. A move
        // back to the UI has one only while the UI parent is alive; otherwise the plate stays
        // under its present parent.
        MovraEngine::Transform* parent = toPool ? PoolRoot() : Held<MovraEngine::Transform>(g_Plates.uiParent);
        if (PlateAlive(go) && parent != nullptr)
            go->get_transform()->SetParent(parent, false);
    };
    ui.setActive = [](tressel::Object* plate, bool active) {
        if (MovraEngine::GameObject* go = PlateObject(plate); PlateAlive(go))
            go->SetActive(active);
    };
    ui.hasContent = [](tressel::Object* plate) {
        HeadTextWidget* widget = WidgetOf(plate);
        return widget != nullptr && widget->HasContent();
    };
    ui.clear = [](tressel::Object* plate) {
        if (HeadTextWidget* widget = WidgetOf(plate))
            widget->Clear();
    };
    ui.show = [](tressel::Object* plate, const NameplateText& text) {
        if (HeadTextWidget* widget = WidgetOf(plate))
            widget->Show(text);
    };
    ui.setup = [](tressel::Object* plate, const NameplateSetup& setup) {
        if (HeadTextWidget* widget = WidgetOf(plate))
            widget->Setup(setup);
    };
    ui.worldToViewport = [](const Vector3f& world, Vector3f& viewport) {
        auto* camera = Held<MovraEngine::Camera>(g_Plates.worldCamera);
        // False tells the follower that there is no living camera; the output point is then left
        // unchanged and must not be read. uiViewportToWorld follows the same rule.
        if (camera == nullptr)
            return false;
        const Vector3 v = camera->WorldToViewportPoint(Vector3(world.x, world.y, world.z));
        viewport = Vector3f(v.x, v.y, v.z);
        return true;
    };
    ui.uiViewportToWorld = [](const Vector3f& viewport, Vector3f& world) {
        auto* camera = Held<MovraEngine::Camera>(g_Plates.uiCamera);
        if (camera == nullptr)
            return false;
        const Vector3 w = camera->ViewportToWorldPoint(Vector3(viewport.x, viewport.y, viewport.z));
        world = Vector3f(w.x, w.y, w.z);
        return true;
    };
    ui.place = [](tressel::Object* plate, const Vector3f& position, bool onUi, float scale) {
        MovraEngine::GameObject* go = PlateObject(plate);
        if (!PlateAlive(go))
            return;
        MovraEngine::Transform* t = go->get_transform();
        // The world position has to be set before the local z is flattened below. In the other
        // order, this assignment would overwrite the zeroed z.
        t->set_position(Vector3(position.x, position.y, position.z));
        if (onUi)
        {
            // On the UI the plate keeps the local x and y that result from the world position but
            // lies in its parent's plane: a local position of (12, 40, -3) becomes (12, 40, 0).
            // The scale argument is not used here, and setting the scale to 1 removes a world
            // scale left from earlier use.
            Vector3 local = t->get_localPosition();
            local.z = 0.0f;
            t->set_localPosition(local);
            t->set_localScale(Vector3(1.0f, 1.0f, 1.0f));
        }
        else
        {
            // In the world the plate is aligned to the world axes whatever its parent's rotation,
            // and is scaled in x and y only: a scale of 0.02 gives (0.02, 0.02, 1).
            t->set_rotation(MovraEngine::Quaternion::get_identity());
            t->set_localScale(Vector3(scale, scale, 1.0f));
        }
    };
    return ui;
}

// The camera of an object argument: a camera, or the first camera on a game object.
MovraEngine::Camera* CameraArg(lua_State* L, int index, const char* what)
{
    if (lua_isnoneornil(L, index))
        return nullptr;
    tressel::Object* o = GameLibMembers::ObjectArg(L, index);
    // The exact type is tried first, because a Camera component can be used directly. Anything
    // else is read as a game object and searched for a camera, and finding none raises a Lua error
    // that names the argument through what.
    if (tressel::IsInstanceOf(o, tressel::ClassOf<MovraEngine::Camera>()))
        return static_cast<MovraEngine::Camera*>(o);
    MovraEngine::GameObject* go = static_cast<MovraEngine::GameObject*>(GameLibMembers::GameObjectArg(L, index));
    MovraEngine::Camera* camera = PlateAlive(go) ? go->GetComponent<MovraEngine::Camera>() : nullptr;
    if (!PlateAlive(camera))
        LuaRaiseMessage(L, FormatString("NameplateLib.SetCameras: the %s has no camera", what));
    return camera;
}

// SetCameras(worldCamera, uiCamera or nil, uiParent or nil): without a UI camera plates stand
// in the world; without a parent no plate is made.
int SetCameras(lua_State* L)
{
    // All three arguments are read before any slot changes. An error raised for a bad UI camera
    // therefore leaves the earlier world camera, UI camera and parent in force. Nil is accepted
    // for each and empties its slot.
    MovraEngine::Camera* world = CameraArg(L, 1, "world camera");
    MovraEngine::Camera* ui = CameraArg(L, 2, "UI camera");
    MovraEngine::Transform* parent = nullptr;
    if (!lua_isnoneornil(L, 3))
    {
        auto* go = static_cast<MovraEngine::GameObject*>(GameLibMembers::GameObjectArg(L, 3));
        parent = PlateAlive(go) ? go->get_transform() : nullptr;
    }
    Hold(g_Plates.worldCamera, world);
    Hold(g_Plates.uiCamera, ui);
    Hold(g_Plates.uiParent, parent);
    return 0;
}

int SetHeadOffset(lua_State* L)
{
    // The argument's type is checked before the conversion, so a wrong argument gives a clear Lua
    // error and the shared offset keeps its old value.
    if (!lua_istable(L, 1))
        LuaRaiseMessage(L, "NameplateLib.SetHeadOffset: argument 1 must be a position table");
    NameplateFollower::HeadOffset = LuaMarshal::GetVector3(L, 1);
    return 0;
}

// The follower's static fields as Lua reaches them: the shared cameras, the parents and the
// sizing, over the handles above and the follower's own statics.
struct NameplateFollowerStatics
{
    // These accessors use the same slots as SetCameras, so the two ways of setting a camera or
    // parent can be mixed and the last write wins. The getters return null for a destroyed object.
    static MovraEngine::Camera* get_WorldCamera() { return Held<MovraEngine::Camera>(g_Plates.worldCamera); }
    static void set_WorldCamera(MovraEngine::Camera* camera) { Hold(g_Plates.worldCamera, camera); }
    static MovraEngine::Camera* get_UiCamera() { return Held<MovraEngine::Camera>(g_Plates.uiCamera); }
    static void set_UiCamera(MovraEngine::Camera* camera) { Hold(g_Plates.uiCamera, camera); }
    static MovraEngine::Transform* get_UiParent() { return Held<MovraEngine::Transform>(g_Plates.uiParent); }
    static void set_UiParent(MovraEngine::Transform* parent) { Hold(g_Plates.uiParent, parent); }
    // The pool root as set or made on first need; nil before either.
    static MovraEngine::Transform* get_PoolRoot()
    {
        auto* root = Held<MovraEngine::GameObject>(g_Plates.poolRoot);
        return root != nullptr ? root->get_transform() : nullptr;
    }
    static void set_PoolRoot(MovraEngine::Transform* root)
    {
        // Takes a transform but stores its game object, because PoolRoot and get_PoolRoot read the
        // slot as a GameObject. A null or destroyed root empties the slot, and PoolRoot then makes
        // a new one when next needed.
        Hold(g_Plates.poolRoot, PlateAlive(root) ? root->get_gameObject() : nullptr);
    }
    static Vector3 get_HeadOffset()
    {
        const Vector3f& v = NameplateFollower::HeadOffset;
        return Vector3(v.x, v.y, v.z);
    }
    static void set_HeadOffset(Vector3 v) { NameplateFollower::HeadOffset = Vector3f(v.x, v.y, v.z); }
};

void BindNameplateFollower()
{
    LuaClass<NameplateFollowerStatics>("NameplateFollower")
        .Static<&NameplateFollowerStatics::get_WorldCamera>("get_WorldCamera")
        .Static<&NameplateFollowerStatics::set_WorldCamera>("set_WorldCamera")
        .Static<&NameplateFollowerStatics::get_UiCamera>("get_UiCamera")
        .Static<&NameplateFollowerStatics::set_UiCamera>("set_UiCamera")
        .Static<&NameplateFollowerStatics::get_UiParent>("get_UiParent")
        .Static<&NameplateFollowerStatics::set_UiParent>("set_UiParent")
        .Static<&NameplateFollowerStatics::get_HeadOffset>("get_HeadOffset")
        .Static<&NameplateFollowerStatics::set_HeadOffset>("set_HeadOffset")
        .StaticField<&NameplateFollower::WorldScale>("WorldScale")
        .Static<&NameplateFollowerStatics::get_PoolRoot>("get_PoolRoot")
        .Static<&NameplateFollowerStatics::set_PoolRoot>("set_PoolRoot")
        .StaticField<&NameplateFollower::LastFrame>("LastFrame")
        .Commit();
}

std::vector<LuaRegEntry>& NameplateEntries()
{
    // Allocated once and never freed, so references to the list stay valid until the process ends.
    static auto* entries = new std::vector<LuaRegEntry>();
    return *entries;
}

void RegisterNameplateLib(lua_State* L)
{
    // The list is assigned, not appended to, so registering the library again for another Lua
    // state doesn't duplicate its entries.
    NameplateEntries() = {
        {"SetCameras", &SetCameras},
        {"SetHeadOffset", &SetHeadOffset},
    };
    LuaVm::RegisterLibrary(L, "NameplateLib", NameplateEntries());
}
} // namespace

bool HeadTextWidget::HasContent()
{
    auto filled = [](XUI::UILabel* label) {
        tressel::String* text = PlateAlive(label) ? label->get_text() : nullptr;
        return text != nullptr && !tressel::StringToUtf8(text).empty();
    };
    return filled(title) || filled(subtitle);
}

void HeadTextWidget::Clear()
{
    for (XUI::UILabel* label : {title, subtitle})
        if (PlateAlive(label))
            label->set_text(tressel::NewString(""));
}

void HeadTextWidget::EnsureLabels()
{
    // Returns at once when both labels are alive, which makes it cheap enough for Show to call
    // every time.
    if (PlateAlive(title) && PlateAlive(subtitle))
        return;
    MovraEngine::GameObject* go = get_gameObject();
    title = NewLabel(go, "Title", 16, kTitleY, MovraEngine::Color(1.0f, 1.0f, 1.0f, 1.0f), 2);
    subtitle = NewLabel(go, "Subtitle", 13, kSubtitleY, MovraEngine::Color(1.0f, 0.85f, 0.3f, 1.0f), 1);
}

void HeadTextWidget::Show(const NameplateText& text)
{
    // The labels must exist before the unguarded calls below.
    EnsureLabels();
    title->set_text(tressel::NewString(text.title.c_str()));
    subtitle->set_text(tressel::NewString(text.subtitle.c_str()));
    // The offset shifts both texts within the plate, in the UI's units.
    title->get_transform()->set_localPosition(Vector3(text.offset.x, kTitleY + text.offset.y, 0.0f));
    // Positions are computed from the constants, not from the current position, so repeated calls
    // don't add up. An offset of (3, 5) puts the title at (3, 15) and the subtitle at (3, -2),
    // however often it is shown.
    subtitle->get_transform()->set_localPosition(Vector3(text.offset.x, kSubtitleY + text.offset.y, 0.0f));
}

void HeadTextWidget::Setup(const NameplateSetup& setup)
{
    // Show runs first because it makes any missing labels, which the colour calls below use
    // without a null check.
    Show(setup.text);
    auto engineColor = [](const ColorRGBAf& c) { return MovraEngine::Color(c.r, c.g, c.b, c.a); };
    title->set_textColor(engineColor(setup.titleColor));
    subtitle->set_textColor(engineColor(setup.subtitleColor));
}

void GameLibEngineMembers::InstallNameplateUi()
{
    // The engine members may be installed more than once; the flag keeps the callbacks, the
    // companion library and the class binding from being added again.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    (void)s_HeadTextWidget;
    NameplateFollower::SetUi(MakePlateUi());
    LuaGameLib::AddCompanionLibrary(&RegisterNameplateLib);
    BindNameplateFollower();
}
} // namespace Game
