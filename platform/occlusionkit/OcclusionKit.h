#pragma once
// A small occlusion-culling kit: precomputed visibility of the scene's static objects from
// view cells, with gates (portals) that hide the objects seen only through them when closed,
// and occluder boxes for a depth buffer (OcclusionBuffer.h).
//
// Data format (little endian, every count checked against the blob's length):
//   "OCKT", uint32 version (3)
//   uint32 S, then S uint32: the object index of each static object
//   uint32 P, then P uint32: the object index of each portal
//   uint32 C, then per cell: 6 floats (minimum and maximum corner), W uint32 of visible
//   static objects (W = (S + 31) / 32), then P x W uint32: per portal, the objects seen
//   from the cell only through that portal
//   uint32 B, then B x 6 floats: the occluders, solid world-space boxes (minimum and
//   maximum corner) that hide what lies behind them
// Version 2 is the same without the occluders and still loads (with none).
// Other versions are outdated; anything else that does not fit is invalid.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace occlusionkit
{
enum LoadResult
{
    kLoaded = 0,
    kOutdated = 1,
    kInvalid = 2,
};

enum
{
    kCurrentVersion = 3,
    kVersionWithoutOccluders = 2,
    kErrorOutsideData = 5
};

// An axis-aligned box: minimum corner, then maximum corner.
struct Box
{
    float minimum[3];
    float maximum[3];
};

class DataSet
{
public:
    int GetStaticObjectCount() const { return static_cast<int>(m_ObjectIndices.size()); }
    uint32_t GetStaticObjectIndex(int i) const { return m_ObjectIndices[static_cast<size_t>(i)]; }
    int GetPortalCount() const { return static_cast<int>(m_PortalIndices.size()); }
    uint32_t GetPortalObjectIndex(int i) const { return m_PortalIndices[static_cast<size_t>(i)]; }
    int GetCellCount() const { return static_cast<int>(m_Cells.size()); }
    const std::vector<Box>& GetOccluders() const { return m_Occluders; }
    // The bytes the data set was loaded from (what a scene writes back).
    const std::vector<uint8_t>& GetBytes() const { return m_Bytes; }

    // The visible static objects, ascending, from a camera position; gateOpen holds one byte
    // per portal (null: all open). 0, or kErrorOutsideData when no cell holds the position.
    int QueryVisible(const float position[3], const uint8_t* gateOpen, std::vector<int32_t>& out) const;

private:
    friend LoadResult Load(const uint8_t* bytes, size_t size, std::unique_ptr<DataSet>& out);
    struct Cell
    {
        float minimum[3];
        float maximum[3];
        std::vector<uint32_t> visible;
        std::vector<uint32_t> behindPortal;
    };
    std::vector<uint32_t> m_ObjectIndices;
    std::vector<uint32_t> m_PortalIndices;
    std::vector<Cell> m_Cells;
    std::vector<Box> m_Occluders;
    std::vector<uint8_t> m_Bytes;
};

// A data set from a blob; out is left empty unless kLoaded.
LoadResult Load(const uint8_t* bytes, size_t size, std::unique_ptr<DataSet>& out);

// What a blob of the current version holds, for the tools that bake it.
struct CellDescription
{
    Box bounds;
    // Positions in the static object list.
    std::vector<int32_t> visible;
    // Per portal: the objects seen from the cell only through it (missing portals: none).
    std::vector<std::vector<int32_t>> behindPortal;
};

struct DataDescription
{
    std::vector<uint32_t> staticObjectIndices;
    std::vector<uint32_t> portalObjectIndices;
    std::vector<CellDescription> cells;
    std::vector<Box> occluders;
};

// The blob of the current version; positions outside the static list are left out.
std::vector<uint8_t> Encode(const DataDescription& description);

// The casters (indices into casters, ascending) whose box, swept along the light's direction,
// meets one of the receivers' boxes: the only ones whose shadow can fall on what the camera
// sees. A zero direction keeps the casters that overlap a receiver.
void QueryShadowCasters(const Box* casters, size_t casterCount, const Box* receivers, size_t receiverCount,
                        const float lightDirection[3], std::vector<int32_t>& out);
} // namespace occlusionkit
