/*
 * Gives entities a plate on demand and keeps it over their heads until its content is gone. Show
 * and Setup reach Acquire, which takes a hidden plate from the pool or asks the installed UI for a
 * new one. LateUpdateAll then calls Follow, which shows, hides and places the plate or hands it
 * back through Release. A plate travels between the live map and the pool together with its
 * handle, so it stays referenced in both places.
 */
#include "game/systems/entities/NameplateFollower.h"

#include <algorithm>
#include <map>
#include <memory>

#include "game/systems/entities/ObjectAgent.h"
#include "platform/tressel/GCHandle.h"

namespace Game
{
Vector3f NameplateFollower::HeadOffset{0, 0, 0};
float NameplateFollower::WorldScale = 60.0f;
int32_t NameplateFollower::LastFrame = 0;

namespace
{
// Entries may be null, so calls through this table are guarded. Without newPlate, only plates
// already in the pool can be handed out.
NameplateUi g_PlateUi;
// Idle plates (the pool root's children) and the followers by entity, each holding its
// objects with a handle, as the engine's hierarchy would.
std::vector<std::pair<tressel::Object*, tressel::GCHandle>>& Pool()
{
    static auto* pool = new std::vector<std::pair<tressel::Object*, tressel::GCHandle>>();
    return *pool;
}
std::map<tressel::Object*, std::pair<std::unique_ptr<NameplateFollower>, tressel::GCHandle>>& Followers()
{
    static auto* followers =
        new std::map<tressel::Object*, std::pair<std::unique_ptr<NameplateFollower>, tressel::GCHandle>>();
    return *followers;
}
std::map<tressel::Object*, tressel::GCHandle>& LivePlates()
{
    static auto* plates = new std::map<tressel::Object*, tressel::GCHandle>();
    return *plates;
}

void SetActive(tressel::Object* plate, bool active)
{
    if (g_PlateUi.setActive)
        g_PlateUi.setActive(plate, active);
}
} // namespace

void NameplateFollower::SetUi(const NameplateUi& ui) { g_PlateUi = ui; }
const NameplateUi& NameplateFollower::Ui() { return g_PlateUi; }

// Switching nameplates off blocks this lookup but removes no follower. The handle taken here keeps
// the entity allocated, so another object cannot turn up at the address used as the map key.
NameplateFollower* NameplateFollower::Of(tressel::Object* entity)
{
    if (!EntityController::NameplatesEnabled)
        return nullptr;
    auto& followers = Followers();
    auto it = followers.find(entity);
    if (it == followers.end())
        it = followers
                 .emplace(entity, std::make_pair(std::make_unique<NameplateFollower>(entity), tressel::NewGCHandle(entity)))
                 .first;
    return it->second.first.get();
}

void NameplateFollower::LateUpdateAll(int32_t frameCount)
{
    auto& followers = Followers();
    for (auto it = followers.begin(); it != followers.end();)
    {
        NameplateFollower* f = it->second.first.get();
        if (!SceneObjects::Get().isAlive(it->first))
        {
            // The follower has no destructor that returns its plate, so erasing the entry first
            // would strand the plate among the live ones.
            if (f->plate != nullptr)
                f->Release(); // the component is disabled with its entity
            tressel::FreeGCHandle(it->second.second);
            it = followers.erase(it);
            continue;
        }
        f->Follow(frameCount);
        ++it;
    }
}

size_t NameplateFollower::PoolSize() { return Pool().size(); }

// Handles are freed before the container holding them is cleared. The followers are destroyed too,
// so pointers obtained earlier from Of dangle afterwards.
void NameplateFollower::ResetForTests()
{
    for (auto& [entity, entry] : Followers())
        tressel::FreeGCHandle(entry.second);
    Followers().clear();
    for (auto& [plate, handle] : Pool())
        tressel::FreeGCHandle(handle);
    Pool().clear();
    for (auto& [plate, handle] : LivePlates())
        tressel::FreeGCHandle(handle);
    LivePlates().clear();
    g_PlateUi = NameplateUi();
    HeadOffset = Vector3f(0, 0, 0);
    WorldScale = 60.0f;
    LastFrame = 0;
}

void NameplateFollower::Show(const NameplateText& text)
{
    if (plate == nullptr)
        Acquire();
    if (plate != nullptr && g_PlateUi.show)
        g_PlateUi.show(plate, text);
}

void NameplateFollower::Setup(const NameplateSetup& setup)
{
    if (plate == nullptr)
        Acquire();
    if (plate != nullptr && g_PlateUi.setup)
        g_PlateUi.setup(plate, setup);
}

void NameplateFollower::Acquire()
{
    if (plate != nullptr)
        return;
    if (Pool().empty())
    {
        // A failed creation leaves plate null: the text is dropped, and the next Show or Setup
        // tries again.
        if (g_PlateUi.newPlate == nullptr || (plate = g_PlateUi.newPlate()) == nullptr)
            return;
        LivePlates()[plate] = tressel::NewGCHandle(plate);
    }
    else
    {
        // Copied rather than referenced, because the erase below destroys the front element.
        auto [taken, handle] = Pool().front();
        Pool().erase(Pool().begin());
        plate = taken;
        // The pool's handle moves over with the plate; none is created or freed.
        LivePlates()[plate] = handle;
        if (g_PlateUi.reparent)
            g_PlateUi.reparent(plate, false);
    }
    SetActive(plate, false); // the next Follow shows it when on screen
}

void NameplateFollower::Release()
{
    if (plate == nullptr)
        return;
    if (g_PlateUi.clear)
        g_PlateUi.clear(plate);
    if (g_PlateUi.reparent)
        g_PlateUi.reparent(plate, true);
    SetActive(plate, false);
    auto live = LivePlates().find(plate);
    // A plate missing from the live map gets a new handle, since each pool entry must carry one.
    const tressel::GCHandle handle = live != LivePlates().end() ? live->second : tressel::NewGCHandle(plate);
    if (live != LivePlates().end())
        LivePlates().erase(live);
    Pool().emplace_back(plate, handle);
    plate = nullptr;
    // Must match the deactivated plate: if this stayed true, the next Follow on screen would see
    // no change and leave the plate hidden.
    shown = false;
}

// The branches meet at 0.12 for depths 12 and 24, so the scale does not jump. Depth 6 gives 0.06,
// 18 gives 0.12 and 30 gives 0.15. Under a perspective camera the plate keeps its apparent size up
// to 12, shrinks to half of it by 24 and holds that size beyond.
float NameplateFollower::DepthScale(float depth)
{
    if (depth < 12.0f)
        return depth / 100.0f;
    if (depth <= 24.0f)
        return 0.12f;
    return depth / 200.0f;
}

void NameplateFollower::Follow(int32_t frameCount)
{
    if (plate == nullptr)
        return;
    // Without a hasContent entry a plate counts as empty and goes back to the pool at its first
    // Follow.
    if (g_PlateUi.hasContent == nullptr || !g_PlateUi.hasContent(plate))
    {
        Release();
        return;
    }
    const Vector3f head = SceneObjects::Get().getPosition(cachedTransform) + HeadOffset;
    Vector3f v;
    if (g_PlateUi.worldToViewport == nullptr || !g_PlateUi.worldToViewport(head, v))
        return;
    // The depth test matters because a point behind the camera can still have x and y between 0
    // and 1.
    const bool visible = v.x > 0.0f && v.x < 1.0f && v.y > 0.0f && v.y < 1.0f && v.z > 0.0f;
    if (visible != shown)
    {
        shown = visible;
        SetActive(plate, visible);
    }
    if (!visible)
        return;
    // Not a throttle: it records the latest frame with a plate on screen, and placement below runs
    // on each call regardless.
    if (LastFrame != frameCount)
        LastFrame = frameCount;
    if (g_PlateUi.place == nullptr)
        return;
    Vector3f onUi;
    if (g_PlateUi.uiViewportToWorld && g_PlateUi.uiViewportToWorld(v, onUi))
        g_PlateUi.place(plate, onUi, true, 1.0f);
    else
        g_PlateUi.place(plate, head, false, DepthScale(v.z) * WorldScale);
}
} // namespace Game
