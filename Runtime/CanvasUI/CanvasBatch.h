#pragma once
// CanvasBatch: one canvas's item list (an entry per canvas-renderer membership and per nested
// canvas placeholder) and the "BatchedMesh" meshes built from it: items sorted by overlap into
// draw order, merged into runs of one material and texture, runs written as sub-meshes.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "Runtime/Maths/Color.h"
#include "Runtime/Maths/Matrix4x4.h"
#include "Runtime/Maths/Rect.h"
#include "Runtime/Maths/Vector3.h"
#include "Runtime/TextLayout/TextGenerator.h"

class Mesh;
struct PropertyBlock;

namespace UI
{
class CanvasBatch;

// A canvas renderer's handle on one entry of an item list.
struct CanvasItemRef
{
    CanvasBatch* list = nullptr;
    int32_t itemIndex = -1;
    int32_t slotIndex = -1;
    int32_t absoluteDepth = -1;

    bool IsRegistered() const { return list != nullptr; }
    void Reset()
    {
        list = nullptr;
        itemIndex = slotIndex = absoluteDepth = -1;
    }
};

// Item stencil modes.
enum CanvasStencilMode
{
    kCanvasStencilPlain = 0,
    kCanvasStencilMask = 1,
    kCanvasStencilPop = 2,
};

struct CanvasItem
{
    int32_t material = 0;
    int32_t texture = 0;
    int32_t orderKey = 0;
    Matrix4x4f matrix;
    Vector3f boundsMin;
    Vector3f boundsMax;
    Rectf canvasRect;
    ColorRGBAf color;
    float alpha = 1.0f;
    const UIVertex* vertices = nullptr;
    int32_t vertexCount = 0;
    int32_t stencilMode = kCanvasStencilPlain;
    uint8_t placeholder = 0;

    CanvasItem();
    bool HasGeometry() const { return vertexCount != 0 && material != 0; }
};

struct BatchedMeshRecord
{
    std::vector<int32_t> runMaterials;
    std::vector<std::unique_ptr<PropertyBlock>> runProperties;
    Mesh* mesh = nullptr;
    std::vector<uint8_t> runPlaceholder;

    BatchedMeshRecord();
    ~BatchedMeshRecord();
    BatchedMeshRecord(BatchedMeshRecord&&) noexcept;
    BatchedMeshRecord& operator=(BatchedMeshRecord&&) noexcept;
    int GetRunCount() const { return static_cast<int>(runPlaceholder.size()); }
};

// One part of a run: vertices [first, first + count) of an item.
struct CanvasRunPiece
{
    const CanvasItem* item = nullptr;
    int32_t first = 0;
    int32_t count = 0;
};

// A run of consecutive pieces with one material and texture (or one placeholder).
struct CanvasRun
{
    int32_t vertexCount = 0;
    int32_t firstPiece = 0;
    int32_t pieceCount = 0;
    bool hasGeometry = true;
};

constexpr int kCanvasMaxMeshVertices = 65535;

// The item's local bounds box moved by its matrix, projected on x and y; (0, 0, 0, 0) when empty.
Rectf TransformedBoundsRect(const CanvasItem& item);

class CanvasBatch
{
public:
    CanvasBatch();
    ~CanvasBatch();
    CanvasBatch(const CanvasBatch&) = delete;
    CanvasBatch& operator=(const CanvasBatch&) = delete;

    void AddItem(CanvasItemRef& membership);
    void RemoveItem(CanvasItemRef& membership);
    void ClearItems();
    void Destroy();
    void DestroyMeshes();
    void RebuildMeshes(const CanvasItem* items, int count, float canvasAlpha);

    // Sorts the items that take part into draw order; returns them.
    static std::vector<const CanvasItem*> SortItems(const CanvasItem* items, int count);
    // Depth of each item in list order (-1: takes no part).
    static void ComputeDepths(const CanvasItem* items, int count, std::vector<int>& depths);
    static bool RectsOverlap(const Rectf& a, const Rectf& b);
    // Alpha quantised to a byte as the batching applies it.
    static float QuantizeAlpha(float alpha);
    static float GammaToLinear(float value);
    // The linear value of a gamma byte, from a 256-entry table.
    static float GammaByteToLinear(uint8_t value);

    CanvasItem& GetItem(int index) { return m_Items[static_cast<size_t>(index)]; }
    std::vector<CanvasItem>& GetItems() { return m_Items; }
    std::vector<CanvasItemRef*>& GetSlots() { return m_Slots; }
    int GetItemCount() const { return static_cast<int>(m_Items.size()); }
    CanvasItem& AppendPlaceholder();

    std::map<int, BatchedMeshRecord>& GetMeshRecords() { return m_Meshes; }
    int CountRuns() const;

    Matrix4x4f worldToCanvas;
    bool itemsDirty = true;
    bool hierarchyDirty = true;

private:
    BatchedMeshRecord& GetOrCreateMeshRecord(int number);
    void EnsureMesh(BatchedMeshRecord& record);
    void BuildBatchedMesh(BatchedMeshRecord& record, const std::vector<CanvasRunPiece>& pieces, const CanvasRun* runs,
                          int runCount, float canvasAlpha);

    std::vector<CanvasItemRef*> m_Slots;
    std::vector<CanvasItem> m_Items;
    std::map<int, BatchedMeshRecord> m_Meshes;
};
} // namespace UI
