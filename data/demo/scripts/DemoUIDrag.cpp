/*
 * Builds a corner of draggable controls in code and logs what the player does with them. Start
 * hangs a grid of two items, a bag, a joystick and a scratch card below the buttons' panel,
 * borrowing that panel's atlas. No callbacks are used: Update looks at the item's parent, the
 * stick and the card each frame and compares them with the values it kept from the last one. If
 * the panel or atlas is missing, Start builds nothing and Update has nothing to watch.
 */
#include "data/demo/scripts/DemoUIDrag.h"

#include <cmath>
#include <string>

#include "Runtime/Objects/Object.h"
#include "Runtime/Physics/MeshCollider.h"
#include "base/FormatString.h"
#include "game/ui-glue/interaction/InteractionClasses.h"
#include "game/ui-glue/interaction/UIButtonColor.h"
#include "game/ui-glue/interaction/UIDragAndDropItem.h"
#include "game/ui-glue/widgets/UIScratchSurface.h"
#include "game/ui-glue/widgets/UITouchJoystick.h"
#include "game/ui-toolkit/UIRoot.h"
#include "game/ui-widgets/events/UICamera.h"
#include "game/ui-widgets/interaction/UIGrid.h"
#include "game/ui-widgets/root/UIWidgetTools.h"
#include "game/ui-widgets/sprites/UIAtlas.h"
#include "game/ui-widgets/sprites/UISprite.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Maths/Quaternion.h"
#include "scripting-api/MovraEngine/Physics/Physics.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/MovraEngine/Rendering/Mesh.h"
#include "scripting-api/MovraEngine/Rendering/Renderer.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace Demo
{
namespace
{
using DragObject = MovraEngine::GameObject;
using MovraEngine::Vector2;
using MovraEngine::Vector3;

// Used both for the objects made here and for finding the event camera, so the camera that handles
// events is the one for the layer they lie on.
constexpr int32_t kHudLayer = 5;

void LogDrag(const std::string& text) { MovraEngine::Debug::Log(tressel::NewString(text.c_str())); }
bool DragAlive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }

// A child of the parent at the panel position (pixels from the screen's centre, y up).
DragObject* DragChild(DragObject* parent, const char* name, Vector3 at)
{
    DragObject* child = MovraEngine::GameObject::New(name);
    child->set_layer(kHudLayer);
    // The parent is set first so that the position and scale below count relative to it. Set the
    // other way round, the move to a new parent could change them.
    child->get_transform()->set_parent(parent->get_transform());
    child->get_transform()->set_localPosition(at);
    child->get_transform()->set_localScale(Vector3(1.0f, 1.0f, 1.0f));
    return child;
}

// The atlas is set before the sprite name, which refers to an entry in it. Callers pass depth 9
// for frames, 10 for the items and 11 for the thumb, which keeps a coin and the frame it may lie
// on at different depths.
XUI::UISprite* DragSprite(DragObject* object, XUI::UIAtlas* atlas, const char* sprite, int32_t width, int32_t height,
                          int32_t depth)
{
    auto* widget = object->AddComponent<XUI::UISprite>();
    widget->set_atlas(atlas);
    widget->set_atlasSpriteName(tressel::NewString(sprite));
    widget->set_width(width);
    widget->set_height(height);
    widget->set_depth(depth);
    return widget;
}

// The card's quad: 44 x 18 pixels, texture coordinates 0..1 from its lower left.
MovraEngine::Mesh* CardMesh()
{
    MovraEngine::Mesh* mesh = MovraEngine::Mesh::New();
    auto* positions = tressel::NewArrayOf<Vector3>(tressel::ClassOf<Vector3>(), 4);
    auto* uvs = tressel::NewArrayOf<Vector2>(tressel::ClassOf<Vector2>(), 4);
    auto* triangles = tressel::NewArrayOf<int32_t>(tressel::ClassOf<int32_t>(), 6);
    // Centred on the origin: x from -22 to 22 gives the width of 44, y from -9 to 9 the height of
    // 18. The corners run from the lower left through the lower right, and coords lists them in
    // the same order.
    const Vector3 corners[] = {{-22, -9, 0}, {22, -9, 0}, {22, 9, 0}, {-22, 9, 0}};
    const Vector2 coords[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // Two triangles sharing the diagonal from corner 0 to corner 2. Both run clockwise with x to
    // the right and y up: lower left, upper right, lower right, then lower left, upper left, upper
    // right. Turning one round would make it face the other way.
    const int32_t order[] = {0, 2, 1, 0, 3, 2};
    for (int i = 0; i < 4; ++i)
    {
        positions->Items()[i] = corners[i];
        uvs->Items()[i] = coords[i];
    }
    for (int i = 0; i < 6; ++i)
        triangles->Items()[i] = order[i];
    // The vertices go in first because the triangle indices refer to them.
    mesh->set_vertices(positions);
    mesh->set_uv(uvs);
    mesh->set_triangles(triangles);
    return mesh;
}

// Keeps the three watched controls and, for each, what the last update saw.
struct DemoUIDrag : MovraEngine::MovraBehaviour
{
    // The first grid item only. The second one can be dragged too, but its moves are not logged.
    XUI::UIDragAndDropItem* item;
    XUI::UITouchJoystick* stick;
    XUI::UIScratchSurface* card;
    // The item's parent as last seen; a difference from the present one is how a pick-up or a drop
    // is noticed.
    MovraEngine::Transform* itemParent;
    // The stick's state in the previous update, needed to tell a new press from one that goes on.
    bool stickPressed;
    float lastRatio;

    void Start()
    {
        XUI::GrowList<XUI::UIRoot*>* roots = XUI::UIRoot::Roots();
        MovraEngine::Transform* panel = nullptr;
        XUI::UIAtlas* atlas = nullptr;
        for (int32_t i = 0; i < roots->count; ++i)
        {
            MovraEngine::Transform* root = roots->items->Items()[i]->get_transform();
            // The panel and the atlas are taken from the same root, picked out by its exact name.
            if (tressel::StringToUtf8(root->get_gameObject()->get_name()) != "Buttons Root")
                continue;
            panel = root->Find(tressel::NewString("HUDButtons"));
            if (MovraEngine::Transform* holder = root->Find(tressel::NewString("ButtonsAtlas")))
                atlas = holder->get_gameObject()->GetComponent<XUI::UIAtlas>();
        }
        // Leaving here keeps item, stick and card unset, and Update returns at once when any of
        // them is missing.
        if (!DragAlive(panel) || !DragAlive(atlas))
        {
            MovraEngine::Debug::LogWarning(tressel::NewString("DemoUIDrag: the scene lacks the buttons' panel"));
            return;
        }
        DragObject* hud = panel->get_gameObject();
        // The grid of two items and the bag, in free space left of the level's middle.
        DragObject* gridObject = DragChild(hud, "DragGrid", Vector3(-388, -18, 0));
        auto* grid = gridObject->AddComponent<XUI::UIGrid>();
        grid->cellWidth = 18.0f;
        grid->cellHeight = 18.0f;
        for (int k = 0; k < 2; ++k)
        {
            // The offset of 18 per item equals the cell width, so the items already stand at 0 and
            // 18 before the grid arranges them.
            DragObject* entry = DragChild(gridObject, k == 0 ? "DragItem1" : "DragItem2", Vector3(18.0f * k, 0, 0));
            DragSprite(entry, atlas, "coin", 14, 14, 10);
            XUI::UIWidgetTools::AddWidgetCollider(entry);
            entry->AddComponent<XUI::UIButton>();
            auto* drag = entry->AddComponent<XUI::UIDragAndDropItem>();
            // Only the second item is cloned by a drag. The first moves itself, and that makes its
            // parent worth following in Update.
            drag->cloneOnDrag = k == 1;
            if (k == 0)
                item = drag;
        }
        // Asked for after both items have been added, so the layout takes in the two of them.
        grid->set_repositionNow(true);
        // Dragged items wait outside the grid, which lays out the others meanwhile.
        DragChild(hud, "DragRoot", Vector3(0, 0, 0))->AddComponent<XUI::UIDragAndDropRoot>();
        DragObject* bag = DragChild(hud, "Bag", Vector3(-336, -18, 0));
        DragSprite(bag, atlas, "frame", 28, 22, 9);
        XUI::UIWidgetTools::AddWidgetCollider(bag);
        bag->AddComponent<XUI::UIDragAndDropContainer>();
        // Taken once the item is in the grid, so the first update finds no change and logs no
        // false drop.
        itemParent = item->get_transform()->get_parent();
        // The joystick: its start-up places it at (75, 75) inside its anchor.
        DragObject* anchor = DragChild(hud, "StickAnchor", Vector3(-386.0f - 75.0f, -40.0f - 75.0f, 0.0f));
        DragObject* base = DragChild(anchor, "Stick", Vector3(75, 75, 0));
        XUI::UISprite* baseSprite = DragSprite(base, atlas, "frame", 20, 20, 9);
        DragObject* thumb = DragChild(base, "StickThumb", Vector3(0, 0, 0));
        XUI::UISprite* thumbSprite = DragSprite(thumb, atlas, "coin", 10, 10, 11);
        XUI::UIWidgetTools::AddWidgetCollider(base);
        stick = base->AddComponent<XUI::UITouchJoystick>();
        stick->thumb = thumb->get_transform();
        stick->radius = 8.0f;
        // The base and its thumb are handed over together as the widgets that belong to the stick.
        stick->widgets = tressel::NewArrayOf<XUI::UIWidget*>(tressel::ClassOf<XUI::UIWidget>(), 2);
        stick->widgets->Items()[0] = baseSprite;
        stick->widgets->Items()[1] = thumbSprite;
        // The scratch card: a quad the HUD camera draws, its cover a warm stripe pattern.
        DragObject* quad = MovraEngine::GameObject::CreatePrimitive(MovraEngine::PrimitiveType::Quad);
        quad->set_name(tressel::NewString("ScratchCard"));
        quad->set_layer(kHudLayer);
        quad->get_transform()->set_parent(panel);
        // The place, turn and scale are set after the parent for the same reason as in DragChild.
        quad->get_transform()->set_localPosition(Vector3(-338, -39, 0));
        quad->get_transform()->set_localRotation(MovraEngine::Quaternion::get_identity());
        quad->get_transform()->set_localScale(Vector3(1, 1, 1));
        MovraEngine::Mesh* mesh = CardMesh();
        quad->GetComponent<MovraEngine::MeshFilter>()->set_sharedMesh(mesh);
        auto* collider = quad->GetComponent<MovraEngine::MeshCollider>();
        // The filter's mesh serves the drawing only. The collider needs the card's mesh as well,
        // or hits would be tested against the primitive's own shape. It is set on the engine's
        // native object, found by instance id, and is skipped if that object is not a mesh
        // collider.
        if (auto* native = dynamic_cast<MeshCollider*>(FindObjectByInstanceId(collider->GetInstanceID())))
            native->SetSharedMesh(mesh->GetInstanceID());
        MovraEngine::Shader* shader = MovraEngine::Shader::Find(tressel::NewString(XUI::kScratchShaderName));
        quad->GetComponent<MovraEngine::Renderer>()->set_material(MovraEngine::Material::New(shader));
        MovraEngine::Texture2D* brush = MovraEngine::Texture2D::New(24, 24);
        MovraEngine::Texture2D* cover = MovraEngine::Texture2D::New(8, 8);
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                cover->SetPixel(x, y, ((x + y) / 2) % 2 == 0 ? MovraEngine::Color(0.85f, 0.65f, 0.1f, 1.0f)
                                                             : MovraEngine::Color(0.6f, 0.35f, 0.05f, 1.0f));
        // Comes after the last SetPixel, so the finished pattern is in the texture before the card
        // gets it.
        cover->Apply();
        card = quad->AddComponent<XUI::UIScratchSurface>();
        card->brush = brush;
        // If no event camera covers the layer, the card's camera field is left as it was.
        if (XUI::UICamera* events = XUI::UICamera::FindForLayer(kHudLayer))
            card->eventCamera = events->get_gameObject()->GetComponent<MovraEngine::Camera>();
        // Its own start makes the mask; the cover goes on the material now.
        card->SetCoverTexture(cover);
        // Equal to an untouched card's ratio of 0, so the first line appears with the first
        // scratch.
        lastRatio = 0.0f;
        LogDrag("DemoUI: the dragging corner is ready");
    }

    void Update()
    {
        // The three are built together, so if one is gone the whole corner is treated as gone.
        if (!DragAlive(item) || !DragAlive(stick) || !DragAlive(card))
            return;
        MovraEngine::Transform* parent = item->get_transform()->get_parent();
        if (!MovraEngine::Object::op_Equality(parent, itemParent))
        {
            itemParent = parent;
            const std::string name = tressel::StringToUtf8(item->get_gameObject()->get_name());
            // The drag root holds an item while it is being dragged, so a move there is a pick-up
            // and a move to any other parent is a drop. An item that goes from the grid to the
            // root and on to the bag logs "DragItem1 picked up" and then "DragItem1 dropped into
            // Bag".
            if (MovraEngine::Object::op_Equality(parent, XUI::UIDragAndDropRoot::root))
                LogDrag("DemoUI: " + name + " picked up");
            else
                LogDrag("DemoUI: " + name + " dropped into " +
                        (DragAlive(parent) ? tressel::StringToUtf8(parent->get_gameObject()->get_name()) : std::string("nothing")));
        }
        if (stick->pressed && !stickPressed)
            LogDrag("DemoUI: stick pressed");
        if (!stick->pressed && stickPressed)
            LogDrag("DemoUI: stick released");
        // Unlike the press and the release, the direction is logged in every frame in which the
        // stick is held.
        if (stick->pressed)
            LogDrag(FormatString("DemoUI: stick direction (%g, %g)", static_cast<double>(stick->direction.x),
                                 static_cast<double>(stick->direction.y)));
        // Stored after both comparisons above, which need the old value.
        stickPressed = stick->pressed;
        // An exact comparison works here because lastRatio is a plain copy and differs only when
        // the card has written a new value. Small steps can print the same text twice: 0.121 and
        // 0.124 both show as 0.12.
        if (card->scratchedRatio != lastRatio)
        {
            lastRatio = card->scratchedRatio;
            LogDrag(FormatString("DemoUI: scratched ratio %.2f", static_cast<double>(lastRatio)));
        }
    }
};

tressel::ClassDef<DemoUIDrag, MovraEngine::MovraBehaviour> s_DemoUIDrag(
    "Game.dll", "Demo", "DemoUIDrag",
    [](tressel::ClassBuilder<DemoUIDrag>& c)
    {
        // The run time finds the two methods by these names, and Start has to run before Update
        // has anything to compare.
        c.Method<&DemoUIDrag::Start>("Start", MovraEngine::kPrivateMethod);
        c.Method<&DemoUIDrag::Update>("Update", MovraEngine::kPrivateMethod);
    });
} // namespace
} // namespace Demo

void RegisterDemoUIDrag()
{
    (void)Demo::s_DemoUIDrag;
    // The registration of DemoUIButtons makes this same call, so it runs twice when both scripts
    // are in the program.
    XUI::RegisterGlueInteractionClasses();
}
