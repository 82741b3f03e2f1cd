/*
 * Sets up the HUD pieces tied to the 3D scene in one pass at start, then turns the model cube as
 * frames go by. Start first needs both cameras, the Player and the Walker, and gives up with a log
 * line if one is missing. The plate, marker, model view and coin slot are then set up where their
 * objects exist. BuildPath follows, laying a collider under the path before snapping it and
 * drawing its samples as a line. The cube found in Start is the one thing Update depends on.
 */
#include "data/demo/scripts/DemoHudWorld.h"

#include <string>

#include "base/FormatString.h"
#include "game/systems/behaviours/TrailEmitter.h"
#include "game/systems/frame/FrameServices.h"
#include "game/ui-glue/hud/FollowTarget.h"
#include "game/ui-glue/hud/HudLuaBindings.h"
#include "game/ui-glue/hud/UIWorldFollower.h"
#include "game/ui-glue/scene/GroundBezierPath.h"
#include "game/ui-glue/widgets/UIModelView.h"
#include "game/ui-glue/widgets/UIRenderTargetWidget.h"
#include "platform/tressel/ListOps.h"
#include "platform/tressel/Registration.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Maths/Quaternion.h"
#include "scripting-api/MovraEngine/Physics/Physics.h"
#include "scripting-api/MovraEngine/Rendering/Camera.h"
#include "scripting-api/MovraEngine/Rendering/Renderer.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace Demo
{
namespace
{
// Aliases of their own: the demo scripts compile as one unit, where a plain using-declaration
// would change what "GameObject" means in the files after this one.
using HudObject = MovraEngine::GameObject;
using HudVector3 = MovraEngine::Vector3;

void LogHudWorld(const std::string& text) { MovraEngine::Debug::Log(tressel::NewString(text.c_str())); }
// The engine's own conversion to bool, used here in place of a bare pointer test. Results of
// failed lookups are passed straight in, so it is also called with null.
bool HudLive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }
HudObject* Named(const char* name) { return HudObject::Find(tressel::NewString(name)); }
// A missing object gives null here, so callers can test the camera alone and need not look at its
// object.
MovraEngine::Camera* CameraOf(const char* name)
{
    HudObject* object = Named(name);
    return HudLive(object) ? MovraEngine::AsInstance<MovraEngine::Camera>(object->GetComponentByName(tressel::NewString("Camera")))
                        : nullptr;
}

// Model-view cameras draw after the level and the HUD's own camera.
constexpr int32_t kModelViewCameraDepth = 3;
// The path's joints and handles over the floor's near edge right of the middle (local to the
// path object), three curves; snapping brings them down onto the floor's collider.
const HudVector3 kPathPoints[10] = {
    HudVector3(0.6f, 0.5f, 0.1f), HudVector3(0.8f, 0.5f, 0.6f), HudVector3(1.0f, 0.5f, 0.6f), HudVector3(1.2f, 0.5f, 0.25f),
    HudVector3(1.4f, 0.5f, -0.1f), HudVector3(1.6f, 0.5f, -0.1f), HudVector3(1.8f, 0.5f, 0.25f), HudVector3(2.0f, 0.5f, 0.6f),
    HudVector3(2.3f, 0.5f, 0.6f), HudVector3(2.6f, 0.5f, 0.15f),
};

struct DemoHudWorld : MovraEngine::MovraBehaviour
{
    // Found in Start and turned in Update. It stays unset when Start returns early, which leaves
    // Update with nothing to do.
    HudObject* cube;

    void Start()
    {
        MovraEngine::Camera* main = CameraOf("Main Camera");
        MovraEngine::Camera* ui = CameraOf("UI Camera");
        HudObject* player = Named("Player");
        HudObject* walker = Named("Walker");
        // Checked together before anything is changed, so a scene lacking one of them gets no
        // half-built set of followers.
        if (!HudLive(main) || !HudLive(ui) || !HudLive(player) || !HudLive(walker))
        {
            LogHudWorld("DemoHudWorld: the cameras, the Player or the Walker are missing");
            return;
        }
        // These two are static and shared by the world followers, so they are set before the
        // plate's follower is added.
        XUI::UIWorldFollower::worldCamera = main;
        XUI::UIWorldFollower::uiCamera = ui;
        // The name plate waits for the Lua demo to give it its show function.
        if (HudObject* plate = Named("HUDPlayerPlate"); HudLive(plate))
        {
            auto* follower = plate->AddComponent<XUI::UIWorldFollower>();
            follower->target = player->get_transform();
            follower->offset = HudVector3(0.0f, 0.55f, 0.0f);
            follower->allowShow = false;
        }
        if (HudObject* marker = Named("HUDWalkerMarker"); HudLive(marker))
        {
            // This kind of follower carries its two cameras itself, unlike the plate's, and gets
            // them one by one.
            auto* follow = marker->AddComponent<XUI::FollowTarget>();
            follow->target = walker->get_transform();
            follow->gameCamera = main;
            follow->uiCamera = ui;
            follow->disableIfInvisible = false;
        }
        // Also a static setting, made ahead of the model view added below.
        XUI::UIModelView::set_cameraDepth(kModelViewCameraDepth);
        cube = Named("HUDModelCube");
        if (HudObject* slot = Named("HUDModelView"); HudLive(slot) && HudLive(cube))
        {
            auto* view = slot->AddComponent<XUI::UIModelView>();
            view->SetDimensions(96, 72);
            // The cube's pivot is its centre: raised from the view's foot line into the middle.
            view->verticalOffset = 0.6f;
            view->depthOffset = 2.2f;
            view->set_depth(2);
            // The target comes last, when size, offsets and depth are already in place.
            view->set_renderTarget(cube);
        }
        if (HudObject* slot = Named("HUDCoinSlot"); HudLive(slot))
        {
            auto* widget = slot->AddComponent<XUI::UIRenderTargetWidget>();
            widget->SetDimensions(28, 28);
            widget->set_depth(2);
            widget->set_renderTarget(Named("HUDCoin"));
        }
        // The path is built only once the checks above have passed, though it uses none of the
        // objects they cover.
        BuildPath();
        // The walker's trail emitter lights the cell floor behind it (equal bounds: one
        // amplitude, the cell floor's stamp).
        auto* trail = walker->AddComponent<Game::TrailEmitter>();
        trail->step = 0.2f;
        trail->amplitudeMin = trail->amplitudeMax = 0.0f;
        trail->areaSize = 0.6f;
        LogHudWorld("DemoHudWorld: followers, model view, coin and path set up");
    }

    void Update()
    {
        // The angle comes from the frame count and not from elapsed time, so a given frame shows
        // the same pose in each run. At 3 degrees a frame a full turn takes 120 frames: frame 100
        // stands at 300 degrees, frame 130 at 390, which looks like 30. The tilt of 25 degrees is
        // fixed.
        if (HudLive(cube))
            cube->get_transform()->set_localRotation(
                MovraEngine::Quaternion::Euler(25.0f, 3.0f * static_cast<float>(MovraEngine::Time::get_frameCount()), 0.0f));
    }

    // The floor's collider, the path over it and the line renderer drawing its samples.
    void BuildPath()
    {
        HudObject* floor = Named("DemoFloorRenderer");
        if (!HudLive(floor))
            return;
        // The collider has to exist before the path is snapped, as it is what the points come down
        // onto.
        auto* box = MovraEngine::AsInstance<MovraEngine::BoxCollider>(floor->AddComponent(tressel::NewString("BoxCollider")));
        box->set_size(HudVector3(4.0f, 0.2f, 4.0f));
        // Half the thickness of 0.2 is 0.1, so a centre at -0.1 puts the top face at exactly 0 in
        // the floor's own space and the rest below it.
        box->set_center(HudVector3(0.0f, -0.1f, 0.0f));
        HudObject* object = HudObject::New("DemoGroundPath");
        auto* path = object->AddComponent<Game::GroundBezierPath>();
        // Snapping stays off while the points are filled in and is turned on through the setter
        // once all ten are there.
        path->snapToGround = false;
        // Neighbouring curves share a joint, so three of them need 3 * 3 + 1 = 10 points, with
        // joints at 0, 3, 6 and 9. The handles beside an inner joint mirror each other, which
        // keeps the line smooth: around joint 3, x runs 1.0, 1.2, 1.4 and z runs 0.6, 0.25, -0.1.
        // The array size, the loop and the table must change together.
        path->points = tressel::NewArrayOf<HudVector3>(tressel::ClassOf<HudVector3>(), 10);
        for (int32_t i = 0; i < 10; ++i)
            path->points->Items()[i] = kPathPoints[i];
        path->set_SnapToGround(true);
        // Sampled after snapping, so the line follows the floor and not the raised points of the
        // table.
        tressel::List<HudVector3>* samples = path->SampleAll();
        const int32_t count = tressel::ListCount(samples);
        auto* line = MovraEngine::AsInstance<MovraEngine::LineRenderer>(object->AddComponent(tressel::NewString("LineRenderer")));
        line->set_sharedMaterial(MovraEngine::Material::New(MovraEngine::Shader::Find(tressel::NewString("Sprites/Default"))));
        line->SetWidth(0.1f, 0.1f);
        line->SetColors(MovraEngine::Color(0.2f, 1.0f, 0.45f, 1.0f), MovraEngine::Color(1.0f, 0.95f, 0.2f, 1.0f));
        // The vertices must be there before SetPosition can fill them, so the count goes first.
        line->SetVertexCount(count);
        for (int32_t i = 0; i < count; ++i)
            line->SetPosition(i, tressel::ListAt(samples, i));
        // The logged height is that of the first control point in world space, read after
        // snapping.
        LogHudWorld(FormatString("DemoHudWorld: path of %d curves snapped to y %.2f, %d samples", path->get_CurveCount(),
                                 static_cast<double>(path->GetWorldControlPoints()->Items()[0].y), count));
    }
};

tressel::ClassDef<DemoHudWorld, MovraEngine::MovraBehaviour> s_DemoHudWorld(
    "Game.dll", "Demo", "DemoHudWorld", [](tressel::ClassBuilder<DemoHudWorld>& c) {
        c.Field("cube", &DemoHudWorld::cube, tressel::kFieldPrivate);
        c.Method<&DemoHudWorld::Start>("Start");
        c.Method<&DemoHudWorld::Update>("Update");
    });
} // namespace
} // namespace Demo

void RegisterDemoHudWorld()
{
    XUI::RegisterHudLuaBindings();
    Game::LinkGroundBezierPath();
    // BuildPath asks for its BoxCollider by name, so the physics classes have to be registered by
    // then.
    MovraEngine::RegisterMovraEnginePhysics();
    (void)Demo::s_DemoHudWorld;
}
