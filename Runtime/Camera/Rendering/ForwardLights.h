#pragma once
// Forward light selection: for one visible object, the main directional light of its base
// pass, the per-pixel lights of its additive passes, up to four vertex lights and the rest
// folded with ambient into nine spherical-harmonics coefficients per channel; and the
// device set-up that turns such a record into shader values.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Camera/LightCulling.h"
#include "Runtime/Maths/Color.h"

class Light;
struct VisibleNode;

struct LightImportanceEntry
{
    uint32_t index;
    float importance;
};

// A variable-length record in a caller-owned byte array: this header, then
// perPixelLightCount + vertexLightCount pointers (one more, uncounted, after a capped insert).
struct ForwardLightRecord
{
    float shCoefficients[27];
    const VisibleLight* mainLight;
    int32_t perPixelLightCount;
    int32_t vertexLightCount;
    float lastPixelLightFade;
    float lastVertexLightFade;

    const VisibleLight* const* GetLights() const { return reinterpret_cast<const VisibleLight* const*>(this + 1); }
};
static_assert(sizeof(ForwardLightRecord) % alignof(void*) == 0, "lights follow the header aligned");

namespace ForwardLights
{
void ComputeImportances(std::vector<LightImportanceEntry>& entries, const int32_t* lightIndices, int count,
                        const VisibleLightList& lights, const Vector3f& objectCenter);
// Appends one record to records and answers its offset.
size_t ComputeForObject(std::vector<uint8_t>& records, const int32_t* lightIndices, int count,
                        const VisibleLightList& lights, const VisibleNode& node, bool lightmapped, bool dualLightmaps,
                        bool vertexLitSubShader, int pixelLightLimit, bool noForwardAdd, const ColorRGBAf& ambient);
void AddLightToSH(const VisibleNode& node, const Light& light, float* coefficients, float weight);
// Appends an i32 count and that many VisibleLight pointers; answers the offset.
size_t BuildVertexLitList(std::vector<uint8_t>& records, const int32_t* lightIndices, int count,
                          const VisibleLightList& lights, const VisibleNode& node);
}

inline const ForwardLightRecord* ForwardLightRecordAt(const std::vector<uint8_t>& records, size_t offset)
{
    return reinterpret_cast<const ForwardLightRecord*>(records.data() + offset);
}

void SetupSHConstants(const float coefficients[27]);
void SetupVertexLights(const ForwardLightRecord& record);
void SetupForwardAddLight(const VisibleLight& light, float fade);
void SetupFixedFunctionLights(int count, const VisibleLight* const* lights);

// "VERTEXLIGHT_ON", registered at start-up.
void RegisterVertexLightKeyword();
