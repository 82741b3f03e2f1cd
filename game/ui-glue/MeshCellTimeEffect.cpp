/*
 * Turns touches on a cell grid into time stamps in a mesh's second UV channel. TouchPoint and
 * TouchArea bring a world position into the object's local space, map it to cell indices and pass
 * these to SetCellTime, which queues them; Update writes the queue into the channel array and
 * uploads it. Enabling and disabling flip `frozen`, which stops touches but not Update, and notify
 * the static lists. ConnectMeshCellEffects fills those lists, so an effect enabled before it runs
 * is not announced.
 */
#include "game/ui-glue/MeshCellTimeEffect.h"

#include <algorithm>
#include <cmath>

#include "game/systems/frame/FrameServices.h"
#include "game/ui-toolkit/ToolkitImage.h"
#include "platform/tressel/Exception.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Rendering/Mesh.h"
#include "scripting-api/MovraEngine/Scripting/GameObject.h"
#include "scripting-api/MovraEngine/Scripting/Transform.h"

namespace XUI
{
using MovraEngine::Vector2;
using MovraEngine::Vector3;

std::vector<MeshCellTimeEffect::Notification> MeshCellTimeEffect::added;
std::vector<MeshCellTimeEffect::Notification> MeshCellTimeEffect::removed;
float (*MeshCellTimeEffect::gameTime)() = &MovraEngine::Time::get_time;
float (*MeshCellTimeEffect::randomFactor)() = [] { return MovraEngine::Random::Range(0.9f, 1.1f); };

namespace
{
bool CellLive(MovraEngine::Object* object) { return MovraEngine::Object::op_Implicit(object); }

tressel::ClassDef<MeshCellTimeEffect, MovraEngine::MovraBehaviour> s_MeshCellTimeEffect(
    kToolkitImage, kToolkitNamespace, "MeshCellTimeEffect",
    [](tressel::ClassBuilder<MeshCellTimeEffect>& c)
    {
        c.Constructor<&MeshCellTimeEffect::Ctor>();
        c.Field("frozen", &MeshCellTimeEffect::frozen, tressel::kFieldPrivate);
        c.Field("columns", &MeshCellTimeEffect::columns);
        c.Field("rows", &MeshCellTimeEffect::rows);
        c.Field("cellSize", &MeshCellTimeEffect::cellSize);
        c.Field("mesh", &MeshCellTimeEffect::mesh, tressel::kFieldPrivate);
        c.Field("uv2", &MeshCellTimeEffect::uv2, tressel::kFieldPrivate);
        c.Field("verticesPerCell", &MeshCellTimeEffect::verticesPerCell);
        c.Field("vertexOffsets", &MeshCellTimeEffect::vertexOffsets);
        c.Field("cachedTransform", &MeshCellTimeEffect::cachedTransform, tressel::kFieldPrivate);
        c.Field("pendingCells", &MeshCellTimeEffect::pendingCells, tressel::kFieldPrivate);
        c.Field("pendingOffsets", &MeshCellTimeEffect::pendingOffsets, tressel::kFieldPrivate);
        c.Field("pendingCount", &MeshCellTimeEffect::pendingCount, tressel::kFieldPrivate);
        c.Method<&MeshCellTimeEffect::Setup>("Setup");
        c.Method<&MeshCellTimeEffect::get_halfCell>("get_halfCell");
        c.Method<&MeshCellTimeEffect::TouchPoint>("TouchPoint");
        c.Method<&MeshCellTimeEffect::TouchArea>("TouchArea");
        c.Method<&MeshCellTimeEffect::Start>("Start", MovraEngine::kPrivateMethod);
        c.Method<&MeshCellTimeEffect::OnEnable>("OnEnable", MovraEngine::kPrivateMethod);
        c.Method<&MeshCellTimeEffect::OnDisable>("OnDisable", MovraEngine::kPrivateMethod);
        c.Method<&MeshCellTimeEffect::OnDestroy>("OnDestroy", MovraEngine::kPrivateMethod);
        c.Method<&MeshCellTimeEffect::Update>("Update", MovraEngine::kPrivateMethod);
    });

// Runs the subscribers in subscription order. One that is removed during the run is still called
// this time, because the copy holds it.
void Raise(const std::vector<MeshCellTimeEffect::Notification>& list, MeshCellTimeEffect* effect)
{
    // A copy: a subscriber may unsubscribe while the list runs.
    const std::vector<MeshCellTimeEffect::Notification> copy = list;
    for (MeshCellTimeEffect::Notification notify : copy)
        notify(effect);
}
} // namespace

void MeshCellTimeEffect::Ctor()
{
    cellSize = 1.0f;
    verticesPerCell = 8;
    vertexOffsets = tressel::NewArrayOf<int32_t>(tressel::ClassOf<int32_t>(), 4);
    for (int32_t i = 0; i < 4; ++i)
        vertexOffsets->Items()[i] = kDefaultCellVertexOffsets[i];
}

void MeshCellTimeEffect::Setup(int32_t columnCount, int32_t rowCount, float size, int32_t perCell,
                               tressel::ArrayOf<int32_t>* offsets)
{
    columns = columnCount;
    rows = rowCount;
    cellSize = size;
    verticesPerCell = perCell;
    vertexOffsets = offsets;
}

// The cached mesh is tested for life on each call, so one destroyed in the meantime is looked up
// again. Callers get null rather than a dead object.
MovraEngine::Mesh* MeshCellTimeEffect::get_mesh()
{
    if (!CellLive(mesh))
    {
        auto* filter = get_gameObject()->GetComponent<MovraEngine::MeshFilter>();
        if (CellLive(filter))
            mesh = filter->get_mesh();
    }
    return CellLive(mesh) ? mesh : nullptr;
}

tressel::ArrayOf<Vector2>* MeshCellTimeEffect::get_uv2()
{
    if (uv2 == nullptr)
        if (MovraEngine::Mesh* m = get_mesh())
        {
            uv2 = m->get_uv2Alias();
            // An empty array stands for a mesh without the channel, so the mesh is not asked
            // again. Null means there was no live mesh yet, and the next call retries.
            if (uv2 == nullptr)
                uv2 = tressel::NewArrayOf<Vector2>(tressel::ClassOf<Vector2>(), 0);
        }
    return uv2;
}

MovraEngine::Transform* MeshCellTimeEffect::get_cachedTransform()
{
    if (!CellLive(cachedTransform))
        cachedTransform = get_transform();
    return cachedTransform;
}

MeshCellTimeEffect::CellTime MeshCellTimeEffect::GetPending(int32_t index)
{
    if (index < 0 || index >= pendingCount)
        tressel::RaiseIndexOutOfRange("pending stamp %d of %d", index, pendingCount);
    return CellTime{pendingCells->Items()[index], pendingOffsets->Items()[index]};
}

// Cells are numbered row by row, and a cell's centre, not its corner, lies on a multiple of
// cellSize, hence the added half. Odd rows are shifted half a cell towards negative x, so they add
// a whole one. With cellSize 1 and 10 columns, x 2.3 and z 0.2 give row 0, column trunc(2.8) = 2,
// cell 2; with z 1.2 they give row 1, column trunc(3.3) = 3, cell 13.
int32_t MeshCellTimeEffect::CellAt(Vector3 p)
{
    const int32_t row = static_cast<int32_t>(std::trunc(p.z / cellSize + 0.5f));
    int32_t column;
    if (row % 2 != 0)
    {
        // The upper bound is applied last, so a grid without columns gives no cell (-1).
        column = static_cast<int32_t>(std::trunc(p.x / cellSize + 1.0f));
        // The shift leaves a half-cell strip at the right end of the row, which clamping gives to
        // the last column: with 10 columns of size 1, x 9.2 gives trunc(10.2) = 10 and becomes 9.
        column = column < 0 ? 0 : column;
        column = column > columns - 1 ? columns - 1 : column;
    }
    else
        column = static_cast<int32_t>(std::trunc(p.x / cellSize + 0.5f));
    return row * columns + column;
}

// Shifts by half a cell because cell 0 is centred on the origin: 4 columns of size 1 accept x from
// -0.5 to 3.5, both ends included.
bool MeshCellTimeEffect::IsInside(Vector3 p)
{
    const float qx = p.x + cellSize / 2.0f;
    const float qz = p.z + cellSize / 2.0f;
    return qx >= 0.0f && qz >= 0.0f && qx <= cellSize * static_cast<float>(columns) &&
           qz <= cellSize * static_cast<float>(rows);
}

void MeshCellTimeEffect::SetCellTime(int32_t cell, float offset)
{
    for (int32_t i = 0; i < pendingCount; ++i)
        if (pendingCells->Items()[i] == cell)
        {
            if (pendingOffsets->Items()[i] < offset)
            {
                pendingOffsets->Items()[i] = offset;
                return;
            }
            break;
        }
    const int32_t capacity = pendingCells != nullptr ? static_cast<int32_t>(pendingCells->length) : 0;
    if (pendingCount == capacity)
    {
        // Both arrays grow together (16, 32, 64), since one index addresses a stamp in both. The
        // fields are replaced after the copy, as the loop still reads the old arrays.
        const int32_t grown = std::max(16, capacity * 2);
        auto* cells = tressel::NewArrayOf<int32_t>(tressel::ClassOf<int32_t>(), grown);
        auto* offsets = tressel::NewArrayOf<float>(tressel::ClassOf<float>(), grown);
        for (int32_t i = 0; i < pendingCount; ++i)
        {
            cells->Items()[i] = pendingCells->Items()[i];
            offsets->Items()[i] = pendingOffsets->Items()[i];
        }
        pendingCells = cells;
        pendingOffsets = offsets;
    }
    pendingCells->Items()[pendingCount] = cell;
    pendingOffsets->Items()[pendingCount] = offset;
    ++pendingCount;
}

void MeshCellTimeEffect::TouchPoint(Vector3 worldPoint, float timeOffset)
{
    if (frozen)
        return;
    const Vector3 local = get_cachedTransform()->InverseTransformPoint(worldPoint);
    if (!IsInside(local))
        return;
    const int32_t cell = CellAt(local);
    if (cell >= 0)
        SetCellTime(cell, timeOffset);
}

tressel::ArrayOf<int32_t>* MeshCellTimeEffect::CellsInSquare(Vector3 p, float s)
{
    if (s == 0.0f)
    {
        auto* one = tressel::NewArrayOf<int32_t>(tressel::ClassOf<int32_t>(), 1);
        one->Items()[0] = CellAt(p);
        return one;
    }
    // Samples the square on a lattice whose step stays below one cell, because n + 1 is greater
    // than s / cellSize. With s 2.5 and cellSize 1, n is 2, the step is 2.5 / 3 = 0.83, and nine
    // samples start at the corner 1.25 below the centre on both axes. The far edges are not
    // sampled.
    const int32_t n = static_cast<int32_t>(std::trunc(s / cellSize));
    std::vector<int32_t> cells;
    // A size of minus one cell or beyond makes n negative and the result empty; the test also
    // keeps the step from dividing by zero when n is -1.
    if (n >= 0)
    {
        const Vector3 corner(p.x - s / 2.0f, p.y, p.z - s / 2.0f);
        const float step = s / static_cast<float>(n + 1);
        for (int32_t i = 0; i <= n; ++i)
            for (int32_t j = 0; j <= n; ++j)
            {
                const Vector3 q(corner.x + step * static_cast<float>(i), corner.y, corner.z + step * static_cast<float>(j));
                if (!IsInside(q))
                    continue;
                const int32_t cell = CellAt(q);
                if (std::find(cells.begin(), cells.end(), cell) == cells.end())
                    cells.push_back(cell);
            }
    }
    auto* result = tressel::NewArrayOf<int32_t>(tressel::ClassOf<int32_t>(), static_cast<int32_t>(cells.size()));
    std::copy(cells.begin(), cells.end(), result->Items());
    return result;
}

void MeshCellTimeEffect::TouchArea(Vector3 worldPoint, float offsetScale, float squareSize)
{
    if (frozen)
        return;
    const Vector3 local = get_cachedTransform()->InverseTransformPoint(worldPoint);
    tressel::ArrayOf<int32_t>* cells = CellsInSquare(local, squareSize);
    // The factor is drawn anew for each cell, so cells of one touch get slightly different stamps:
    // with the default factor, an offsetScale of 2 gives offsets from 1.8 to 2.2.
    for (uint32_t i = 0; i < cells->length; ++i)
        SetCellTime(cells->Items()[i], randomFactor() * offsetScale);
}

void MeshCellTimeEffect::Update()
{
    if (pendingCount == 0)
        return;
    MovraEngine::Mesh* m = get_mesh();
    tressel::ArrayOf<Vector2>* channel = get_uv2();
    // Without a mesh the queue is kept, so the stamps wait for a later frame.
    if (m == nullptr || channel == nullptr)
        return;
    const int32_t length = static_cast<int32_t>(channel->length);
    const int32_t offsetCount = vertexOffsets != nullptr ? static_cast<int32_t>(vertexOffsets->length) : 0;
    // Read once, so the stamps of one upload share a time base, which is the time of this update
    // and not of the touch.
    const float now = gameTime();
    for (int32_t e = 0; e < pendingCount; ++e)
    {
        // Computed in 64 bits, because a large cell index times verticesPerCell can leave the
        // 32-bit range before the bounds test sees it. With 8 vertices per cell and offsets 4 to
        // 7, cell 13 has base 104 and writes vertices 108 to 111.
        const int64_t base = static_cast<int64_t>(pendingCells->Items()[e]) * verticesPerCell;
        const float t = now + pendingOffsets->Items()[e];
        for (int32_t k = 0; k < offsetCount; ++k)
        {
            const int64_t index = base + vertexOffsets->Items()[k];
            if (index >= 0 && index < length)
                channel->Items()[index] = Vector2(t, t);
        }
    }
    m->set_uv2Alias(channel);
    m->UploadMeshData(false);
    pendingCount = 0;
}

void MeshCellTimeEffect::Start()
{
    if (MovraEngine::Mesh* m = get_mesh())
        m->MarkDynamic();
}

void MeshCellTimeEffect::OnEnable()
{
    frozen = false;
    Raise(added, this);
}

void MeshCellTimeEffect::OnDisable()
{
    // Set before the notification, so a touch made by a subscriber queues nothing. Stamps queued
    // earlier stay in the queue.
    frozen = true;
    Raise(removed, this);
}

// An effect that is disabled and then destroyed raises `removed` twice, so a subscriber must
// accept an effect it has already dropped.
void MeshCellTimeEffect::OnDestroy() { Raise(removed, this); }

namespace
{
void RegisterWithFrameServices(MeshCellTimeEffect* effect) { Game::FrameServices::get_Instance().RegisterMeshEffect(effect); }
void UnregisterFromFrameServices(MeshCellTimeEffect* effect)
{
    Game::FrameServices::get_Instance().UnregisterMeshEffect(effect);
}
// The pointer arrives untyped and must be a MeshCellTimeEffect's, since the cast checks nothing.
// Effects destroyed since they were registered are skipped.
void TouchFromTrail(void* effect, float x, float y, float z, float factor, float size)
{
    auto* cells = static_cast<MeshCellTimeEffect*>(effect);
    if (CellLive(cells))
        cells->TouchArea(Vector3(x, y, z), factor, size);
}
} // namespace

void ConnectMeshCellEffects()
{
    (void)s_MeshCellTimeEffect;
    // Compares function addresses before adding, so connecting twice does not make the frame
    // services hear each event twice.
    auto subscribe = [](std::vector<MeshCellTimeEffect::Notification>& list, MeshCellTimeEffect::Notification fn) {
        if (std::find(list.begin(), list.end(), fn) == list.end())
            list.push_back(fn);
    };
    subscribe(MeshCellTimeEffect::added, &RegisterWithFrameServices);
    subscribe(MeshCellTimeEffect::removed, &UnregisterFromFrameServices);
    Game::FrameServices::get_Instance().SetMeshEffectToucher(&TouchFromTrail);
}

void detail::LinkMeshCellTimeEffect() { (void)s_MeshCellTimeEffect; }
} // namespace XUI
