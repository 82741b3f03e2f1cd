/*
 * Prepares the state render loops share: lightmap textures and keywords for each object, the pass
 * options of the quality level, and queue callbacks run in step with a loop. Lightmap data comes
 * from a provider function and ends up in builtin shader parameters and two pairs of global
 * keywords, which must be registered before SetupLightmaps runs. A QueueCallbackCursor keeps its
 * place between RunUpTo calls, and Finish then covers the rest of the loop's range. The warm-up
 * stands apart and opens a frame of its own when none is open.
 */
#include "Runtime/Camera/Rendering/RenderLoopServices.h"

#include <cstring>
#include <set>

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Camera/Rendering/CameraRendering.h"
#include "Runtime/Core/BuiltinShaderParams.h"
#include "base/FreeMemory.h"
#include "base/Logging.h"
#include "Runtime/Core/SystemClock.h"
#include "Runtime/Camera/MatrixStateSavers.h"
#include "Runtime/GfxDevice/DeviceMatrixSaver.h"
#include "Runtime/GfxDevice/DeviceCapabilities.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Prismel/RuntimeShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Textures/Objects/BuiltinTextures.h"

namespace RenderLoopServicesUnit
{
// The four keyword ids stay -1 until RegisterLightmapKeywords has run, and SetupLightmaps passes
// them on unchecked.
int g_LightmapOff = -1;
int g_LightmapOn = -1;
int g_DirLightmapOff = -1;
int g_DirLightmapOn = -1;
LightmapSettingsProvider g_Provider = nullptr;
const LightmapSettingsView kEmptyView;

void BindBuiltinTexture(const char* name, TextureID texture)
{
    int index = -1;
    if (BuiltinShaderParams::FindTexture(name, index))
        GetGfxDevice().GetBuiltinParamValues().GetWritableTexEnvParam(index).SetTexture(texture, 2);
}

void Switch(int on, int off)
{
    EnableKeyword(GlobalShaderKeywords, on);
    DisableKeyword(GlobalShaderKeywords, off);
}
} // namespace RenderLoopServicesUnit

void SetLightmapSettingsProvider(LightmapSettingsProvider provider)
{
    RenderLoopServicesUnit::g_Provider = provider;
}

LightmapSettingsProvider GetLightmapSettingsProvider()
{
    return RenderLoopServicesUnit::g_Provider;
}

// The provider may be absent or may answer null; both give the shared empty view, so callers need
// no null test and SetupLightmaps then finds no lightmap for any index.
const LightmapSettingsView& GetLightmapSettingsView()
{
    const LightmapSettingsView* view =
        RenderLoopServicesUnit::g_Provider != nullptr ? RenderLoopServicesUnit::g_Provider() : nullptr;
    return view != nullptr ? *view : RenderLoopServicesUnit::kEmptyView;
}

void RegisterLightmapKeywords()
{
    using namespace RenderLoopServicesUnit;
    g_LightmapOff = ShaderKeywordMap::Create("LIGHTMAP_OFF");
    g_LightmapOn = ShaderKeywordMap::Create("LIGHTMAP_ON");
    g_DirLightmapOff = ShaderKeywordMap::Create("DIRLIGHTMAP_OFF");
    g_DirLightmapOn = ShaderKeywordMap::Create("DIRLIGHTMAP_ON");
}

bool SetupLightmaps(const LightmapSettingsView& settings, int index, const LightmapTilingOffset& tiling,
                    bool setTextureMatrix)
{
    using namespace RenderLoopServicesUnit;
    // An index outside the list, or an entry without a main texture, counts as not lightmapped.
    // BuildRenderQueues stores 0xFF for a renderer without a lightmap, which lands here as long as
    // the list has at most 255 entries. Textures and vectors bound for an earlier object stay
    // bound, so shaders must go by the keywords.
    if (index < 0 || index >= static_cast<int>(settings.lightmaps.size()) ||
        settings.lightmaps[static_cast<size_t>(index)].lightmap == 0)
    {
        Switch(g_LightmapOff, g_LightmapOn);
        Switch(g_DirLightmapOff, g_DirLightmapOn);
        return false;
    }
    Switch(g_LightmapOn, g_LightmapOff);
    if (settings.mode == 2)
        Switch(g_DirLightmapOn, g_DirLightmapOff);
    else
        Switch(g_DirLightmapOff, g_DirLightmapOn);
    const LightmapEntry& entry = settings.lightmaps[static_cast<size_t>(index)];
    const TextureID black = GetBlackTextureID();
    BindBuiltinTexture("movra_Lightmap", entry.lightmap);
    // A missing second or third texture is replaced by black; otherwise the slot would keep the
    // texture of an object drawn before.
    BindBuiltinTexture("movra_LightmapInd", entry.indirect != 0 ? entry.indirect : black);
    BindBuiltinTexture("movra_LightmapThird", entry.third != 0 ? entry.third : black);
    GfxDevice& device = GetGfxDevice();
    int vector = -1;
    if (BuiltinShaderParams::Find("movra_LightmapST", vector))
        device.GetBuiltinParamValues().SetVectorParam(vector, tiling.x, tiling.y, tiling.z, tiling.w);
    int matrix = -1;
    if (setTextureMatrix && BuiltinShaderParams::FindMatrix("movra_LightmapMatrix", matrix))
    {
        // Scale goes to elements 0 and 5, offset to 12 and 13. With a tiling of (0.5, 0.5, 0.25,
        // 0) a coordinate u of 1 becomes 1 * 0.5 + 0.25 = 0.75.
        Matrix4x4f m;
        m[0] = tiling.x;
        m[5] = tiling.y;
        m[12] = tiling.z;
        m[13] = tiling.w;
        device.GetBuiltinParamValues().SetMatrixParam(matrix, m);
    }
    return true;
}

uint8_t GetSoftVegetationOption()
{
    const QualitySettings* quality = GetQualitySettings();
    return quality != nullptr && quality->GetCurrent().softVegetation ? 1 : 0;
}

bool IsMaterialPassSupported(int pass, Material& material)
{
    const uint32_t available = GetSoftVegetationOption();
    Shader* shader = material.GetShader();
    Prismel::Shader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    if (runtime == nullptr || runtime->subShaders.empty())
        return false;
    const Prismel::SubShader& sub = *runtime->subShaders[static_cast<size_t>(runtime->activeSubShader)];
    if (pass < 0 || pass >= static_cast<int>(sub.passes.size()))
        return false;
    const uint32_t word = sub.passes[static_cast<size_t>(pass)]->lightModeAndOptions;
    // The low 16 bits of the word are the options the pass requires, and one that is not available
    // rejects it. With soft vegetation on, the mask is 0xFFFE and a pass requiring bit 0 is
    // accepted; with it off, the mask is 0xFFFF and the same pass is refused.
    return (word & (available ^ 0xFFFFu)) == 0;
}

bool DeviceUsesRGBMLightmaps()
{
    // RGBM lightmaps need three texture units and the flag of the capability record; the
    // OpenGL ES devices of this system decode plain lightmaps.
    return false;
}

QueueCallbackCursor::QueueCallbackCursor(bool suppressed) : m_Suppressed(suppressed)
{
}

// Runs the callbacks up to and including the given queue. The position counts the entries already
// passed and is turned back into an iterator on each call, so the set of renderables must not
// change while a cursor is in use. Stopping at the first higher queue relies on the set being
// ordered by queue.
void QueueCallbackCursor::RunUpTo(int queue, const CullResults& results)
{
    if (m_Suppressed)
        return;
    const RenderManager::Renderables& renderables = GetRenderManager().GetRenderables();
    auto it = renderables.begin();
    std::advance(it, m_Position);
    for (; it != renderables.end() && it->first <= queue; ++it, ++m_Position)
        it->second->RenderRenderable(results);
}

void QueueCallbackCursor::Finish(int rangeStart, int rangeEnd, const CullResults& results)
{
    if (m_Suppressed)
        return;
    const RenderManager::Renderables& renderables = GetRenderManager().GetRenderables();
    auto it = renderables.begin();
    std::advance(it, m_Position);
    // Entries below the range are passed over without being run, and the end is exclusive. For a
    // range of 2501 to 5000 an untouched cursor skips a callback at 2000 and runs one at 3000.
    for (; it != renderables.end() && it->first < rangeStart; ++it, ++m_Position)
    {
    }
    for (; it != renderables.end() && it->first < rangeEnd; ++it, ++m_Position)
        it->second->RenderRenderable(results);
}

void WarmupAllShaders()
{
    GfxDevice& device = GetGfxDevice();
    bool began = false;
    if (!device.IsInsideFrame())
    {
        device.BeginFrame();
        began = true;
        if (!device.IsValidState())
        {
            device.EndFrame();
            return;
        }
    }
    const double start = GetMonotonicSeconds();
    BindBuiltinValuesForPasses();
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* vertices = nullptr;
    void* indices = nullptr;
    if (vbo.GetChunk(63, 3, 0, kPrimitiveTriangleStrip, &vertices, &indices))
    {
        // All three vertices are zero, so the triangle has no area and leaves no pixels, while the
        // draw call still goes through the program.
        std::memset(vertices, 0, 180);
        vbo.ReleaseChunk(3, 0);
        GfxMatrixStateSaver saved(device);
        LoadFullScreenOrtho(device);

        std::vector<int32_t> ids;
        FindAllObjectIdsOfClass(Shader::kClassId, &ids, false);
        std::set<const Prismel::Pass*> passes;
        std::set<const Prismel::Program*> programs;
        int shaders = 0;
        int combinations = 0;
        for (int32_t id : ids)
        {
            Shader* shader = dynamic_cast<Shader*>(PPtrResolve(id));
            Prismel::Shader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
            if (runtime == nullptr)
                continue;
            // The variant loop below overwrites the global keyword set, so it is kept here and put
            // back after the shader's last pass.
            const ShaderKeywordSet saved = GlobalShaderKeywords;
            for (Prismel::SubShader* sub : runtime->subShaders)
            {
                for (int p = 0; p < sub->passCount; ++p)
                {
                    Prismel::Pass* pass = sub->passes[static_cast<size_t>(p)];
                    if (pass->GetKind() != Prismel::Pass::kNormal || !passes.insert(pass).second)
                        continue;
                    Prismel::Program* vp = pass->GetState().programs[Prismel::kProgramVertex];
                    Prismel::Program* fp = pass->GetState().programs[Prismel::kProgramFragment];
                    Prismel::Program* chosen = nullptr;
                    // The stage with more variants decides which keyword sets are tried, the
                    // fragment program on a tie. With 4 vertex and 6 fragment variants, the 6
                    // masks of the fragment program are drawn.
                    if (vp != nullptr && fp != nullptr)
                        chosen = vp->GetSubProgramCount() > fp->GetSubProgramCount() ? vp : fp;
                    else
                        chosen = fp != nullptr ? fp : vp;
                    // A pass without programs has no variants; it is applied once and counts as
                    // one combination.
                    if (chosen == nullptr)
                    {
                        if (const ShaderChannelBindings* bindings =
                                Prismel::Pass::ApplyPass(*pass, 0, runtime->defaultSheet, shader))
                            vbo.DrawChunk(*bindings);
                        ++combinations;
                        continue;
                    }
                    if (!programs.insert(chosen).second)
                        continue;
                    for (int k = 0; k < chosen->GetSubProgramCount(); ++k)
                    {
                        GlobalShaderKeywords = chosen->GetKeywordMask(k);
                        if (const ShaderChannelBindings* bindings =
                                Prismel::Pass::ApplyPass(*pass, 0, runtime->defaultSheet, shader))
                            vbo.DrawChunk(*bindings);
                    }
                    combinations += chosen->GetSubProgramCount();
                }
            }
            GlobalShaderKeywords = saved;
            ++shaders;
        }
        ConsolePrintf("Shader warmup: %i shaders %i combinations %.3fs\n", shaders, combinations,
                      GetMonotonicSeconds() - start);
    }
    if (began)
        device.EndFrame();
    // Compiling and linking every combination leaves the compiler's transient memory freed.
    ReturnFreeMemoryToSystem();
}
