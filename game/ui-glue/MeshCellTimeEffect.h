#pragma once
// A grid of cells on a mesh (a fixed number of vertices per cell) whose touched cells get a
// time stamp, game time plus an offset, in the second UV channel of chosen vertices; a shader
// animates each cell from its stamp. Touches queue stamps; the update writes them and
// uploads the channel once per frame. Enabled effects are announced through `added` and
// `removed` (the frame services' movement trail touches every one announced).
#include <cstdint>
#include <vector>

#include "platform/tressel/CoreLibrary.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Scripting/Behaviour.h"

namespace MovraEngine
{
struct Mesh;
struct Transform;
} // namespace MovraEngine

namespace XUI
{
struct MeshCellTimeEffect : MovraEngine::MovraBehaviour
{
    struct CellTime
    {
        int32_t cell;
        float offset;
    };

    bool frozen;
    int32_t columns;
    int32_t rows;
    float cellSize;
    MovraEngine::Mesh* mesh;
    tressel::ArrayOf<MovraEngine::Vector2>* uv2;
    int32_t verticesPerCell;
    tressel::ArrayOf<int32_t>* vertexOffsets;
    MovraEngine::Transform* cachedTransform;
    // The queued stamps: cells and offsets side by side, `pendingCount` in use (the arrays
    // are kept and reused from frame to frame).
    tressel::ArrayOf<int32_t>* pendingCells;
    tressel::ArrayOf<float>* pendingOffsets;
    int32_t pendingCount;

    // The notifications: every subscriber gets the effect.
    using Notification = void (*)(MeshCellTimeEffect* effect);
    static std::vector<Notification> added;
    static std::vector<Notification> removed;

    void Ctor();
    void Setup(int32_t columnCount, int32_t rowCount, float size, int32_t perCell, tressel::ArrayOf<int32_t>* offsets);
    float get_halfCell() { return cellSize * 0.5f; }
    void TouchPoint(MovraEngine::Vector3 worldPoint, float timeOffset);
    void TouchArea(MovraEngine::Vector3 worldPoint, float offsetScale, float squareSize);

    int32_t CellAt(MovraEngine::Vector3 local);
    bool IsInside(MovraEngine::Vector3 local);
    void SetCellTime(int32_t cell, float offset);
    tressel::ArrayOf<int32_t>* CellsInSquare(MovraEngine::Vector3 local, float size);

    MovraEngine::Mesh* get_mesh();
    tressel::ArrayOf<MovraEngine::Vector2>* get_uv2();
    MovraEngine::Transform* get_cachedTransform();
    int32_t get_pendingCount() { return pendingCount; }
    CellTime GetPending(int32_t index);

    // Engine messages.
    void Start();
    void OnEnable();
    void OnDisable();
    void OnDestroy();
    void Update();

    // The game time stamps are taken from (a test hook; the engine's game time).
    static float (*gameTime)();
    // The factor each area touch draws, 0.9 to 1.1 (a test hook; the engine's random range).
    static float (*randomFactor)();
};

// The cell's vertices that take the stamp by default: the top face's four corners of the
// eight-vertex cells DemoPrimitives builds (vertices 4 to 7).
inline constexpr int32_t kDefaultCellVertexOffsets[4] = {4, 5, 6, 7};

// Start-up: the frame services register the effects `added` announces and drop those
// `removed` announces; their movement trail touches them with TouchArea.
void ConnectMeshCellEffects();

namespace detail
{
void LinkMeshCellTimeEffect();
}
} // namespace XUI
