/*
 * Decides for each culled object which lights are drawn per pixel, which per vertex and which are
 * folded into spherical harmonics, then loads that choice into the device. Lights are sorted by
 * importance and the result is packed into a shared byte buffer as a record followed by light
 * pointers. Callers get an offset, since the buffer moves as it grows. The set-up functions later
 * turn a record into built-in shader values and keywords. The pointers lead into the visible light
 * list, which must stay unchanged while the records are in use.
 */
#include "Runtime/Camera/Rendering/ForwardLights.h"

#include "Runtime/Camera/Rendering/LightProbes.h"
#include "Runtime/Objects/PPtr.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "Runtime/Camera/Culling.h"
#include "Runtime/Camera/IntermediateRenderer.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Camera/Rendering/RenderSettings.h"
#include "Runtime/Core/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shaders/ShaderKeywords.h"

namespace ForwardLightsUnit
{
int g_VertexLightKeyword = -1;
// Indexed by render mode. The bias is meant to outweigh ordinary importances: a light of 0.5 sorts
// at 1000.5 in mode 1 and at -999.5 in mode 2. FadeBetween relies on the same gap.
constexpr float kRenderModeBias[3] = {0.0f, 1000.0f, -1000.0f};

float RenderModeBias(int mode)
{
    return mode >= 0 && mode < 3 ? kRenderModeBias[mode] : 0.0f;
}

int BuiltinVector(const char* name)
{
    int index = -1;
    BuiltinShaderParams::Find(name, index);
    return index;
}

// The device's built-in values, taken once by each set-up that writes several.
void SetVector(BuiltinShaderParamValues& values, int index, const float v[4])
{
    if (index >= 0)
        values.SetVectorParam(index, v);
}

// The built-in slots the light setup writes per draw, looked up by name once (-1: none).
struct LightSlots
{
    int shA[3];
    int shB[3];
    int shC;
    int lightPosX, lightPosY, lightPosZ, lightAtten;
    int lightColors[4];
    int worldSpaceLightPos0;
    int lightColor0;
    int lightMatrix0 = -1;
};

// The names are looked up on the first call and the result is kept, so draws pay no string search.
const LightSlots& GetLightSlots()
{
    static const LightSlots slots = [] {
        LightSlots found;
        const char* aNames[3] = {"movra_SHAr", "movra_SHAg", "movra_SHAb"};
        const char* bNames[3] = {"movra_SHBr", "movra_SHBg", "movra_SHBb"};
        const char* colorNames[4] = {"movra_LightColor0", "movra_LightColor1", "movra_LightColor2",
                                     "movra_LightColor3"};
        for (int ch = 0; ch < 3; ++ch)
        {
            found.shA[ch] = BuiltinVector(aNames[ch]);
            found.shB[ch] = BuiltinVector(bNames[ch]);
        }
        found.shC = BuiltinVector("movra_SHC");
        found.lightPosX = BuiltinVector("movra_4LightPosX0");
        found.lightPosY = BuiltinVector("movra_4LightPosY0");
        found.lightPosZ = BuiltinVector("movra_4LightPosZ0");
        found.lightAtten = BuiltinVector("movra_4LightAtten0");
        for (int j = 0; j < 4; ++j)
            found.lightColors[j] = BuiltinVector(colorNames[j]);
        found.worldSpaceLightPos0 = BuiltinVector("_WorldSpaceLightPos0");
        found.lightColor0 = BuiltinVector("_LightColor0");
        BuiltinShaderParams::FindMatrix("_LightMatrix0", found.lightMatrix0);
        return found;
    }();
    return slots;
}

// The pointer is good only until the vector grows again, so callers fetch it anew after appending
// lights.
ForwardLightRecord* RecordAt(std::vector<uint8_t>& records, size_t offset)
{
    return reinterpret_cast<ForwardLightRecord*>(records.data() + offset);
}

// Appends one light pointer after the record; the record may move.
void AppendLight(std::vector<uint8_t>& records, const VisibleLight* light)
{
    const size_t at = records.size();
    records.resize(at + sizeof(light));
    std::memcpy(records.data() + at, &light, sizeof(light));
}

const VisibleLight** LightsOf(std::vector<uint8_t>& records, size_t offset)
{
    return reinterpret_cast<const VisibleLight**>(records.data() + offset + sizeof(ForwardLightRecord));
}

// Points from the surface towards the light, which is opposite to the way the light shines.
Vector3f DirectionalLightDirection(const Light& light)
{
    return -light.GetWorldForward();
}

// Tells how much of the light at p remains as its successor catches up, so that two lights trading
// places don't pop. Importances 3, 2 and 1 give (2 - 1) / 2.001, about 0.5; a successor as strong
// as the light itself gives 0.
float FadeBetween(const std::vector<LightImportanceEntry>& entries, int p, int n)
{
    // A light without a neighbour on both sides has nothing to be compared with and keeps its full
    // strength.
    if (p < 1 || p >= n - 1)
        return 1.0f;
    const float before = entries[static_cast<size_t>(p - 1)].importance;
    const float at = entries[static_cast<size_t>(p)].importance;
    const float after = entries[static_cast<size_t>(p + 1)].importance;
    // A gap of 1000 or more means the neighbours belong to different render modes, whose order
    // doesn't shift gradually, so there is no fade.
    if (!(before - after < 1000.0f))
        return 1.0f;
    // The small addend prevents a division by zero when all three importances are equal.
    return std::clamp((at - after) / (before - after + 0.001f), 0.0f, 1.0f);
}
} // namespace ForwardLightsUnit

// The keyword index is -1 until this runs, so it belongs before the first SetupVertexLights.
void RegisterVertexLightKeyword()
{
    ForwardLightsUnit::g_VertexLightKeyword = ShaderKeywordMap::Create("VERTEXLIGHT_ON");
}

// Fills the list with the strongest light first. Each entry keeps the index into the visible light
// list, not into lightIndices, so it stays usable after sorting. Lights of equal importance come
// in no fixed order.
void ForwardLights::ComputeImportances(std::vector<LightImportanceEntry>& entries, const int32_t* lightIndices,
                                       int count, const VisibleLightList& lights, const Vector3f& center)
{
    entries.clear();
    for (int i = 0; i < count; ++i)
    {
        const uint32_t index = static_cast<uint32_t>(lightIndices[i]);
        const VisibleLight& visible = lights.lights[index];
        const Light& light = *visible.light;
        const ColorRGBAf& c = light.GetColor();
        // Intensity times the perceived brightness of the colour. The weights add up to 1, so a
        // white light of intensity 0.5 scores 0.5, while a pure blue one scores 0.055.
        const float base = light.GetIntensity() * (0.3f * c.r + 0.59f * c.g + 0.11f * c.b);
        float importance = base;
        if (light.GetType() == kLightDirectional)
        {
            // A directional light with shadows is favoured: 0.5 becomes 8. Directional lights have
            // no distance, so no attenuation applies.
            if (light.GetShadows().m_Type != 0)
                importance *= 16.0f;
        }
        else
            importance = base * light.AttenuationAtSqrDistance(SqrMagnitude(center - light.GetWorldPosition()));
        importance += ForwardLightsUnit::RenderModeBias(light.GetRenderMode());
        entries.push_back({index, importance});
    }
    std::sort(entries.begin(), entries.end(),
              [](const LightImportanceEntry& a, const LightImportanceEntry& b) { return a.importance > b.importance; });
}

// Adds one light to the 27 coefficients, seen from the centre of the object's bounds. The weight
// lets a caller add only part of a light.
void ForwardLights::AddLightToSH(const VisibleNode& node, const Light& light, float* coefficients, float weight)
{
    const Vector3f center = node.transformInfo.worldAABB.m_Center;
    Vector3f d;
    float intensity = light.GetIntensity();
    if (light.GetType() == kLightDirectional)
        d = ForwardLightsUnit::DirectionalLightDirection(light);
    else
    {
        const Vector3f toLight = light.GetWorldPosition() - center;
        const float length = Magnitude(toLight);
        // A light at the centre has no direction. The zero vector makes the linear terms vanish
        // and avoids the division.
        d = length > 0.00001f ? toLight / length : Vector3f(0, 0, 0);
        const float invScale = node.transformInfo.invScale != 0.0f ? node.transformInfo.invScale : 1.0f;
        // The squared half diagonal of the object in world units. An object larger than the
        // light's range is lit only in part, so its light is reduced: range 10 and a half diagonal
        // of 20 give 100 / 400, a quarter.
        const float size2 = SqrMagnitude(node.transformInfo.localAABB.m_Extent / invScale);
        const float range2 = light.GetRange() * light.GetRange();
        if (size2 > range2)
            intensity *= range2 / size2;
        // The distance is never taken as less than the object's size, so a light inside the bounds
        // doesn't count at full strength for the whole object.
        intensity *= light.AttenuationAtSqrDistance(std::max(length * length, size2));
    }
    const ColorRGBAf color = ColorToActiveColorSpace(light.GetColor());
    const float k = intensity * 2.0f * weight * 2.9567930f;
    // The nine basis functions of bands 0 to 2 for the direction d. Their order and signs must
    // match what SetupSHConstants reads back.
    const float basis[9] = {0.2820948f,
                            -0.4886025f * d.y,
                            0.4886025f * d.z,
                            -0.4886025f * d.x,
                            1.0925485f * d.x * d.y,
                            -1.0925485f * d.y * d.z,
                            0.9461747f * (d.z * d.z - 0.3333333f),
                            -1.0925485f * d.x * d.z,
                            0.5462742f * (d.x * d.x - d.y * d.y)};
    for (int j = 0; j < 9; ++j)
    {
        // Red, green and blue of one basis function lie side by side, so function j starts at 3 *
        // j.
        coefficients[3 * j + 0] += k * color.r * basis[j];
        coefficients[3 * j + 1] += k * color.g * basis[j];
        coefficients[3 * j + 2] += k * color.b * basis[j];
    }
}

// Appends one record and its lights, and returns the record's offset. The vertex-lit path leaves
// early with the strongest lights only. The other path picks a main light, hands out the rest in
// order of importance, softens the borders between the groups and adds the probes last.
size_t ForwardLights::ComputeForObject(std::vector<uint8_t>& records, const int32_t* lightIndices, int count,
                                       const VisibleLightList& lights, const VisibleNode& node, bool lightmapped,
                                       bool dualLightmaps, bool vertexLitSubShader, int pixelLightLimit,
                                       bool noForwardAdd, const ColorRGBAf& ambient)
{
    using ForwardLightsUnit::AppendLight;
    using ForwardLightsUnit::LightsOf;
    using ForwardLightsUnit::RecordAt;
    const Renderer* renderer = node.renderer->AsRendererComponent();
    const uint32_t layerBit = 1u << (node.renderer->GetLayer() & 31);
    const LightProbes* probes = GetLightProbes();
    // Probes light only renderers that ask for them and have no lightmap, and only when there is
    // probe data to interpolate in.
    const bool useProbes = renderer != nullptr && renderer->GetUseLightProbes() && !lightmapped && probes != nullptr &&
                           probes->GetTetrahedronCount() > 0;

    int n = count;
    if (!vertexLitSubShader)
    {
        // Cuts the list at the first off-screen light. This relies on the indices listing
        // on-screen lights first, because all that follow are dropped too.
        for (int i = 0; i < count; ++i)
            if (lights.lights[static_cast<size_t>(lightIndices[i])].offScreen)
            {
                n = i;
                break;
            }
    }
    // Scratch lists kept between objects: the loop runs per visible object each frame.
    static thread_local std::vector<LightImportanceEntry> entries;
    ComputeImportances(entries, lightIndices, n, lights, node.transformInfo.worldAABB.m_Center);

    const size_t offset = records.size();
    // The record gets complete default values before any light is added, so the early return below
    // leaves nothing unset.
    records.resize(offset + sizeof(ForwardLightRecord));
    {
        ForwardLightRecord* record = RecordAt(records, offset);
        std::memset(record->shCoefficients, 0, sizeof(record->shCoefficients));
        record->mainLight = nullptr;
        record->perPixelLightCount = 0;
        record->vertexLightCount = 0;
        record->lastPixelLightFade = 1.0f;
        record->lastVertexLightFade = 1.0f;
    }

    if (vertexLitSubShader)
    {
        // Limited by the visible lights, by the device and by 8, whichever is least.
        const int m = std::min({n, GetDeviceCapabilities().maxLights, 8});
        for (int i = 0; i < m; ++i)
            AppendLight(records, &lights.lights[entries[static_cast<size_t>(i)].index]);
        RecordAt(records, offset)->vertexLightCount = m;
        return offset;
    }

    const VisibleLight* mainLight = nullptr;
    // The list's first light is the main one only if it reaches this object's layer and has no
    // cookie. If it is turned down, the loop below may choose another directional light.
    if (lights.hasMainLight && !lights.lights.empty())
    {
        const VisibleLight& first = lights.lights[0];
        if ((first.cullingMask & layerBit) != 0 && !first.hasCookie &&
            !(useProbes && !dualLightmaps && first.lightmappingMode == 1))
            mainLight = &first;
    }
    float sh[27] = {};
    // Scaled so that the ambient colour comes out of SetupSHConstants unchanged: 0.2 * 3.5449 is
    // 0.709, and its factor c1 of 0.2821 brings that back to 0.2.
    sh[0] = ambient.r * 3.5449078f;
    sh[1] = ambient.g * 3.5449078f;
    sh[2] = ambient.b * 3.5449078f;

    static thread_local std::vector<const VisibleLight*> pixelLights;
    static thread_local std::vector<const VisibleLight*> vertexLights;
    pixelLights.clear();
    vertexLights.clear();
    int fadePosition = -1;
    // Each light takes the first group that accepts it. With a limit of 2 and seven ordinary point
    // lights, two are drawn per pixel, the next four per vertex and the last goes into the
    // harmonics.
    for (size_t i = 0; i < entries.size(); ++i)
    {
        const VisibleLight* e = &lights.lights[entries[i].index];
        const int mode = e->renderMode;
        const bool keepRealtime = lightmapped && e->lightmappingMode == 0;
        if (entries[i].index == 0 && mainLight != nullptr && !keepRealtime)
            continue;
        // With no main light yet, the most important directional light that qualifies takes the
        // place and uses up no pixel light.
        if (mainLight == nullptr && e->type == kLightDirectional && mode != 2 && !e->hasCookie && !keepRealtime)
        {
            mainLight = e;
            continue;
        }
        // Mode 1 lights are drawn per pixel even beyond the limit, and mode 2 lights are not. When
        // the additive pass is off, both kinds go on to the cheaper groups.
        if ((mode == 1 || (mode != 2 && static_cast<int>(pixelLights.size()) < pixelLightLimit)) && !noForwardAdd)
        {
            pixelLights.push_back(e);
            // Remembers the light that fills the last pixel place, because it is the one to fade.
            // A mode 1 light keeps its place in any case and isn't marked.
            if (static_cast<int>(pixelLights.size()) == pixelLightLimit && mode != 1)
                fadePosition = static_cast<int>(i);
            continue;
        }
        // A lightmapped object takes pixel lights only; the weaker ones are dropped.
        if (lightmapped)
            continue;
        // Four lights fit the vertex group. Directional lights and all further ones go into the
        // harmonics.
        if (e->type == kLightDirectional || vertexLights.size() > 3)
            AddLightToSH(node, *e->light, sh, 1.0f);
        else
            vertexLights.push_back(e);
    }

    float pixelFade = 1.0f;
    const size_t vertexCountBefore = vertexLights.size();
    bool capped = false;
    const VisibleLight* extra = nullptr;
    if (fadePosition >= 0)
    {
        // What the last pixel light loses is given back more cheaply, so the total stays about
        // even. At a fade of 0.7, the remaining 0.3 goes into the harmonics or the vertex lights.
        pixelFade = ForwardLightsUnit::FadeBetween(entries, fadePosition, n);
        if (!lightmapped)
        {
            const VisibleLight* e = &lights.lights[entries[static_cast<size_t>(fadePosition)].index];
            if (e->type == kLightDirectional)
                AddLightToSH(node, *e->light, sh, 1.0f - pixelFade);
            else
            {
                // It goes to the front because SetupVertexLights scales the first vertex light by
                // one minus the pixel fade.
                vertexLights.insert(vertexLights.begin(), e);
                if (vertexLights.size() == 5)
                {
                    // The newcomer can push the group to five. The weakest then leaves it and is
                    // stored behind the others without being counted, so SetupVertexLights doesn't
                    // read it.
                    extra = vertexLights.back();
                    vertexLights.pop_back();
                    capped = true;
                }
            }
        }
    }
    float vertexFade = 1.0f;
    if (!vertexLights.empty())
    {
        // With 2 pixel and 4 vertex lights this is 5; when the last vertex light was pushed out,
        // the one before it fades instead and it is 4.
        int q = static_cast<int>(pixelLights.size() + vertexCountBefore) - 1;
        if (capped)
            q -= 1;
        vertexFade = ForwardLightsUnit::FadeBetween(entries, q, n);
    }

    // The order is part of the format: readers skip perPixelLightCount pointers to reach the
    // vertex lights.
    for (const VisibleLight* light : pixelLights)
        AppendLight(records, light);
    for (const VisibleLight* light : vertexLights)
        AppendLight(records, light);
    if (extra != nullptr)
        AppendLight(records, extra);
    if (useProbes)
    {
        // The probes' light at the anchor, or else at the middle of the bounds.
        Vector3f position = node.transformInfo.worldAABB.m_Center;
        if (const Transform* anchor =
                dynamic_cast<const Transform*>(PPtrResolve(renderer->GetLightProbeAnchorID())))
            position = anchor->GetPosition();
        float probe[27];
        float weights[4];
        float t = 0.0f;
        int hint = -1;
        probes->GetInterpolatedSH(position, const_cast<Renderer*>(renderer), hint, probe, weights, t);
        for (int k = 0; k < 27; ++k)
            sh[k] += probe[k];
    }
    // Fetched again because the appends may have moved the buffer.
    ForwardLightRecord* record = RecordAt(records, offset);
    std::memcpy(record->shCoefficients, sh, sizeof(sh));
    record->mainLight = mainLight;
    record->perPixelLightCount = static_cast<int32_t>(pixelLights.size());
    record->vertexLightCount = static_cast<int32_t>(vertexLights.size());
    record->lastPixelLightFade = pixelFade;
    record->lastVertexLightFade = vertexFade;
    (void)renderer;
    (void)LightsOf;
    return offset;
}

// The shorter format for vertex-lit drawing: a count and then the strongest lights, with no
// harmonics or fades. Off-screen lights stay in, since they can still reach the object.
size_t ForwardLights::BuildVertexLitList(std::vector<uint8_t>& records, const int32_t* lightIndices, int count,
                                         const VisibleLightList& lights, const VisibleNode& node)
{
    std::vector<LightImportanceEntry> entries;
    ComputeImportances(entries, lightIndices, count, lights, node.transformInfo.worldAABB.m_Center);
    const int n = std::min({GetDeviceCapabilities().maxLights, 8, count});
    // The count sits in an 8-byte slot so that the pointers after it stay aligned.
    const size_t offset = records.size();
    records.resize(offset + sizeof(void*));
    const int32_t stored = n;
    std::memcpy(records.data() + offset, &stored, sizeof(stored));
    for (int i = 0; i < n; ++i)
        ForwardLightsUnit::AppendLight(records, &lights.lights[entries[static_cast<size_t>(i)].index]);
    return offset;
}

// Turns the coefficients into the factors of a polynomial in the normal, so that a shader needs
// only a few dot products.
void SetupSHConstants(const float L[27])
{
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    static const float s = std::sqrt(3.1415927f);
    const float c1 = 1.0f / (2.0f * s);
    const float c2 = std::sqrt(3.0f) / (3.0f * s);
    const float c3 = std::sqrt(5.0f) / (16.0f * s);
    const float c4 = std::sqrt(15.0f) / (8.0f * s);
    const ForwardLightsUnit::LightSlots& slots = ForwardLightsUnit::GetLightSlots();
    for (int ch = 0; ch < 3; ++ch)
    {
        auto l = [&](int k) { return L[3 * k + ch]; };
        // The linear terms in the order x, y, z and then the constant. The minus signs cancel
        // those in AddLightToSH's basis. The constant also takes the part of the z squared term
        // that doesn't depend on the normal.
        const float a[4] = {-c2 * l(3), -c2 * l(1), c2 * l(2), c1 * l(0) - c3 * l(6)};
        // The products xy, yz, z squared and xz. The remaining term, x squared minus y squared,
        // shares one vector for all three channels below.
        const float b[4] = {c4 * l(4), -c4 * l(5), 3.0f * c3 * l(6), -c4 * l(7)};
        ForwardLightsUnit::SetVector(values, slots.shA[ch], a);
        ForwardLightsUnit::SetVector(values, slots.shB[ch], b);
    }
    const float c[4] = {c4 * 0.5f * L[24], c4 * 0.5f * L[25], c4 * 0.5f * L[26], 1.0f};
    ForwardLightsUnit::SetVector(values, slots.shC, c);
}

// Loads everything an object's base pass takes from its record: harmonics, up to four vertex
// lights and the main light.
void SetupVertexLights(const ForwardLightRecord& record)
{
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    SetupSHConstants(record.shCoefficients);
    const ForwardLightsUnit::LightSlots& slots = ForwardLightsUnit::GetLightSlots();
    const int count = std::min(record.vertexLightCount, 4);
    // Each vector holds one coordinate of all four lights. Unused places keep a black colour and
    // so add nothing.
    float posX[4] = {}, posY[4] = {}, posZ[4] = {}, atten[4] = {1, 1, 1, 1};
    float colors[4][4] = {};
    const VisibleLight* const* lights = record.GetLights() + record.perPixelLightCount;
    for (int j = 0; j < count; ++j)
    {
        const Light& light = *lights[j]->light;
        float weight = 2.0f * light.GetIntensity();
        // The first light makes up for the faded pixel light: intensity 1 and a pixel fade of 0.7
        // give 2 * 0.3 = 0.6. A single light meets this case first and then doesn't get the vertex
        // fade.
        if (j == 0 && record.lastPixelLightFade != 1.0f)
            weight *= 1.0f - record.lastPixelLightFade;
        else if (j == count - 1)
            weight *= record.lastVertexLightFade;
        const ColorRGBAf c = ColorToActiveColorSpace(light.GetColor());
        colors[j][0] = c.r * weight;
        colors[j][1] = c.g * weight;
        colors[j][2] = c.b * weight;
        colors[j][3] = c.a * weight;
        const Vector3f p = light.GetWorldPosition();
        posX[j] = p.x;
        posY[j] = p.y;
        posZ[j] = p.z;
        atten[j] = QuadraticAttenuationForRange(light.GetRange());
    }
    if (count >= 1)
    {
        ForwardLightsUnit::SetVector(values, slots.lightPosX, posX);
        ForwardLightsUnit::SetVector(values, slots.lightPosY, posY);
        ForwardLightsUnit::SetVector(values, slots.lightPosZ, posZ);
        ForwardLightsUnit::SetVector(values, slots.lightAtten, atten);
        // All four colours are written even for fewer lights, which clears what an earlier object
        // left there.
        for (int j = 0; j < 4; ++j)
            ForwardLightsUnit::SetVector(values, slots.lightColors[j], colors[j]);
        EnableKeyword(GlobalShaderKeywords, ForwardLightsUnit::g_VertexLightKeyword);
    }
    else
        DisableKeyword(GlobalShaderKeywords, ForwardLightsUnit::g_VertexLightKeyword);

    if (record.mainLight != nullptr)
    {
        const Light& light = *record.mainLight->light;
        const Vector3f d = ForwardLightsUnit::DirectionalLightDirection(light);
        const float position[4] = {d.x, d.y, d.z, 0.0f};
        ForwardLightsUnit::SetVector(values, slots.worldSpaceLightPos0, position);
        if (slots.lightMatrix0 >= 0)
            light.ComputeTextureMatrix(light.GetWorldToLightMatrix(),
                                       GetGfxDevice().GetBuiltinParamValues().GetWritableMatrixParam(slots.lightMatrix0));
        light.ApplyKeyword();
        light.ApplyColorAndTexture(1.0f);
    }
    else
    {
        // A black light colour cancels the main light of the previous object; its position and
        // keyword stay as they were.
        const float zero[4] = {0, 0, 0, 0};
        ForwardLightsUnit::SetVector(values, slots.lightColor0, zero);
    }
}

// Loads one light for an additive pass. The fade scales its colour, so the last pixel light can be
// drawn at the strength the record gives.
void SetupForwardAddLight(const VisibleLight& visible, float fade)
{
    BuiltinShaderParamValues& values = GetGfxDevice().GetBuiltinParamValues();
    const ForwardLightsUnit::LightSlots& slots = ForwardLightsUnit::GetLightSlots();
    const Light& light = *visible.light;
    if (light.GetType() == kLightDirectional)
    {
        const Vector3f d = ForwardLightsUnit::DirectionalLightDirection(light);
        // The fourth component tells the kinds apart in the shared slot: 0 for a direction, 1 for
        // a position.
        const float position[4] = {d.x, d.y, d.z, 0.0f};
        ForwardLightsUnit::SetVector(values, slots.worldSpaceLightPos0, position);
    }
    else
    {
        const Vector3f p = light.GetWorldPosition();
        const float position[4] = {p.x, p.y, p.z, 1.0f};
        ForwardLightsUnit::SetVector(values, slots.worldSpaceLightPos0, position);
    }
    if (slots.lightMatrix0 >= 0)
        light.ComputeTextureMatrix(light.GetWorldToLightMatrix(),
                                   GetGfxDevice().GetBuiltinParamValues().GetWritableMatrixParam(slots.lightMatrix0));
    light.ApplyKeyword();
    light.ApplyColorAndTexture(fade);
}

// Fills the device's fixed light slots from the front and drops lights beyond its limit. The call
// at the end turns off the rest, so lights of an earlier object don't linger; a count of 0 leaves
// none on.
void SetupFixedFunctionLights(int count, const VisibleLight* const* lights)
{
    GfxDevice& device = GetGfxDevice();
    const int n = std::min(GetDeviceCapabilities().maxLights, count);
    for (int i = 0; i < n; ++i)
        lights[i]->light->ApplyVertexLight(i, lights[i]->fade);
    device.DisableLights(n);
}
