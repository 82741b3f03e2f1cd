// The draw call's material side: shader choice by name (clipped variants, the legacy
// soft-clip form, the Lua fallback for shaders the device cannot run) and the clip
// properties written before each render.
#include <cmath>
#include <map>

#include "Runtime/Scripting/ScriptingWrapper.h"
#include "game/app/assets/AssetLoader.h"
#include "game/app/assets/EngineAssets.h"
#include "game/lua/LuaApi.h"
#include "game/lua/LuaVm.h"
#include "game/ui-toolkit/XUITools.h"
#include "game/ui-widgets/draw/UIDrawCall.h"
#include "game/ui-widgets/panels/UIPanel.h"
#include "platform/tressel/Text.h"
#include "scripting-api/MovraEngine/Assets/AssetClasses.h"
#include "scripting-api/MovraEngine/Core/PlatformFacades.h"
#include "scripting-api/MovraEngine/Maths/Quaternion.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"

namespace XUI
{
namespace
{
using MovraEngine::Object;

bool MaterialAlive(Object* object) { return Object::op_Implicit(object); }

MovraEngine::Shader* FindShaderNamed(const std::string& name)
{
    return MovraEngine::Shader::Find(tressel::NewString(name.c_str()));
}

// A null object and an object without a name both give empty text, so callers can edit the result
// without further checks.
std::string NameOf(Object* object)
{
    tressel::String* name = object != nullptr ? object->get_name() : nullptr;
    return name != nullptr ? tressel::StringToUtf8(name) : std::string();
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to)
{
    // An empty search text matches at every position, and the loop below would not end.
    if (from.empty())
        return;
    // The search resumes after the inserted text, so a replacement that contains the searched text
    // is not replaced again.
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// Through the game's asset loader, so a replacement kept in a bundle is found. The loaded
// assets stay held: the materials given them keep using them.
MovraEngine::Object* LoadWithAssetLoader(const std::string& name)
{
    static std::map<std::string, Game::Assets::ObjectRef> held;
    // Loads synchronously, so the shader is ready within the same material rebuild. A failed load
    // returns null and leaves nothing in held.
    Game::Assets::ObjectRef asset = Game::Assets::AssetLoader::get_Instance().LoadNow(name);
    ::Object* native = asset ? Game::Assets::NativeObjectOf(asset.get()) : nullptr;
    if (native == nullptr)
        return nullptr;
    held[name] = std::move(asset);
    return static_cast<MovraEngine::Object*>(GetScriptingWrapper(native));
}

void WarnFallback(const char* text, const std::string& searched, const std::string& returned)
{
    const std::string line = std::string(text) + searched + kUIFallbackSeparator + returned + kUIFallbackSeparator +
                             std::to_string(MovraEngine::Time::get_frameCount());
    MovraEngine::Debug::LogWarning(tressel::NewString(line.c_str()));
}

// Asks the scripts for a replacement of a shader the device cannot run. Every branch
// leaves the Lua stack as it found it.
void AskLuaForShader(MovraEngine::Material* material, MovraEngine::Shader* unsupported, const std::string& searched)
{
    // Whatever goes wrong below, the material ends up with the unsupported shader, so it is never
    // left without a choice made. No virtual machine or no Lua state counts as no answer.
    Game::LuaVm* vm = Game::LuaVmHolder::Get();
    lua_State* L = vm != nullptr ? vm->GetState() : nullptr;
    if (L == nullptr)
    {
        material->set_shader(unsupported);
        return;
    }
    const int top = Game::LuaApi::lua_gettop(L);
    (Game::LuaApi::lua_getglobal)(L, kUIShaderFallbackFunction);
    if ((Game::LuaApi::lua_isnil)(L, -1))
    {
        // Anything else is called: a callable table answers, other values fail and are logged.
        Game::LuaApi::lua_settop(L, top);
        material->set_shader(unsupported);
        return;
    }
    Game::LuaApi::lua_pushstring(L, searched);
    // One argument, the shader name that was searched for, and one result. A failed call is
    // treated like a missing function.
    if (!vm->PCall(1, 1))
    {
        Game::LuaApi::lua_settop(L, top);
        material->set_shader(unsupported);
        return;
    }
    std::string returned;
    // The type is tested first, so a number is refused and not taken as a name. The text is copied
    // into returned before the stack is reset, after which the Lua string may be collected.
    const bool isText = Game::LuaApi::lua_type(L, -1) == LUA_TSTRING && Game::LuaApi::ToUtf8(L, -1, returned);
    Game::LuaApi::lua_settop(L, top);
    if (!isText || returned.empty())
    {
        material->set_shader(unsupported);
        return;
    }
    MovraEngine::Object* asset = UIDrawCall::loadAsset != nullptr ? UIDrawCall::loadAsset(returned) : nullptr;
    // A material given no shader falls back to the engine's error shader, so the loaded
    // asset itself tells whether a shader came back.
    MovraEngine::Shader* loaded = MovraEngine::AsInstance<MovraEngine::Shader>(asset);
    if (!MaterialAlive(loaded))
    {
        WarnFallback(kUIFallbackNoShaderWarning, searched, returned);
        material->set_shader(unsupported);
        return;
    }
    material->set_shader(loaded);
    // An unsupported replacement is still used; it only earns a warning.
    if (!loaded->get_isSupported())
        WarnFallback(kUIFallbackUnsupportedWarning, searched, returned);
}

// Material properties are written through SetColor, which here merely carries four floats. The
// values are not colours and may be negative or far above 1.
MovraEngine::Color AsColor(float x, float y, float z, float w) { return MovraEngine::Color(x, y, z, w); }

float WrapDegrees(float value)
{
    // Infinity stays infinite however often 360 is taken off, so it would hold the first loop
    // forever.
    if (!std::isfinite(value))
        return 0.0f;
    while (value > 180.0f)
        value -= 360.0f;
    while (value < -180.0f)
        value += 360.0f;
    return value;
}
} // namespace

// Replaceable hook. AskLuaForShader treats a null pointer as an asset that was not found.
UIDrawCall::AssetLoadFunction UIDrawCall::loadAsset = &LoadWithAssetLoader;

void UIDrawCall::UpdateMaterials()
{
    const int32_t panelClips = panel != nullptr ? panel->get_clipCount() : 0;
    // A changed clip count needs another shader variant, so it forces a rebuild just as the flag
    // or a lost material does.
    if (rebuildMaterial || !MaterialAlive(dynamicMaterial) || clipCount != panelClips)
    {
        RebuildMaterial();
        // Lowered after the rebuild, not before: CreateMaterial goes through set_shader, which
        // raises the flag again whenever the variant changes.
        rebuildMaterial = false;
    }
    else if (MaterialAlive(meshRenderer) && Object::op_Inequality(meshRenderer->get_sharedMaterial(), dynamicMaterial))
    {
        // The material is still right but the renderer shows a different one, so it is only
        // attached again.
        auto* materials = tressel::NewArrayOf<MovraEngine::Material*>(tressel::ClassOf<MovraEngine::Material>(), 1);
        materials->Items()[0] = dynamicMaterial;
        meshRenderer->set_sharedMaterials(materials);
    }
}

MovraEngine::Material* UIDrawCall::RebuildMaterial()
{
    XUITools::DestroyObject(dynamicMaterial);
    dynamicMaterial = nullptr;
    CreateMaterial();
    // With neither a base material nor a usable shader there is nothing to set up. UpdateMaterials
    // finds no live material next time and tries again.
    if (!MaterialAlive(dynamicMaterial))
        return dynamicMaterial;
    // A new material knows nothing of values set earlier, so the stored queue and texture are
    // applied here.
    dynamicMaterial->set_renderQueue(renderQueue);
    if (MaterialAlive(mainTexture))
        dynamicMaterial->set_mainTexture(mainTexture);
    if (MaterialAlive(meshRenderer))
    {
        auto* materials = tressel::NewArrayOf<MovraEngine::Material*>(tressel::ClassOf<MovraEngine::Material>(), 1);
        materials->Items()[0] = dynamicMaterial;
        meshRenderer->set_sharedMaterials(materials);
    }
    return dynamicMaterial;
}

void UIDrawCall::CreateMaterial()
{
    legacyShader = false;
    // Recorded even if no shader is found below, since UpdateMaterials compares it with the
    // panel's current count.
    clipCount = panel != nullptr ? panel->get_clipCount() : 0;

    std::string name;
    if (MaterialAlive(shader))
        name = NameOf(shader);
    else if (MaterialAlive(baseMaterial))
        name = NameOf(baseMaterial->get_shader());
    else
        name = kUIDefaultShader;
    ReplaceAll(name, kUIShaderSubstituteOld, kUIShaderSubstituteNew);
    // The shader field may hold the variant picked by an earlier rebuild, so its decorations are
    // stripped back to the base name. "Hidden/XUI/Text 2" loses " 2" here and "Hidden/" below,
    // leaving "XUI/Text"; without this the next search would be for "XUI/Text 2 1".
    if (name.size() > 2 && name[name.size() - 2] == ' ' && name.back() >= '1' && name.back() <= '9')
        name.resize(name.size() - 2);
    const std::string hidden = kUIHiddenPrefix;
    if (name.compare(0, hidden.size(), hidden) == 0)
        name.erase(0, hidden.size());
    ReplaceAll(name, kUILegacySuffix, "");
    const std::string baseName = name;

    std::string searched;
    if (clipCount == 0)
    {
        searched = baseName;
        set_shader(FindShaderNamed(searched));
    }
    else
    {
        // For base "XUI/Text" and one clip level the order is "Hidden/XUI/Text 1", "XUI/Text 1",
        // then "XUI/Text (SoftClip)". searched keeps the last name tried, which the Lua fallback
        // receives.
        const std::string level = kUIClipSeparator + std::to_string(clipCount);
        searched = hidden + baseName + level;
        set_shader(FindShaderNamed(searched));
        if (!MaterialAlive(shader))
        {
            searched = baseName + level;
            if (MovraEngine::Shader* found = FindShaderNamed(searched); MaterialAlive(found))
                set_shader(found);
        }
        // The soft-clip form handles a single clip rectangle, so it is tried for one level only.
        // legacyShader then makes OnWillRenderObject write its different set of properties.
        if (!MaterialAlive(shader) && clipCount == 1)
        {
            legacyShader = true;
            searched = baseName + kUILegacySuffix;
            set_shader(FindShaderNamed(searched));
        }
    }

    if (MaterialAlive(baseMaterial))
    {
        // Works on a copy, so clip values and texture changes do not reach the base material,
        // which other draw calls may share.
        dynamicMaterial = MovraEngine::Material::New(baseMaterial);
        dynamicMaterial->set_hideFlags(12);
        dynamicMaterial->CopyPropertiesFromMaterial(baseMaterial);
        if (tressel::ArrayOf<tressel::String*>* keywords = baseMaterial->get_shaderKeywords())
            for (uint32_t i = 0; i < keywords->length; ++i)
                dynamicMaterial->EnableKeyword(keywords->Items()[i]);
        // The copy then keeps the base material's own shader. That is an error only when clipping
        // was asked for, because the quads would be drawn without it.
        if (!MaterialAlive(shader))
        {
            if (clipCount != 0)
            {
                const std::string line =
                    baseName + kUINoClipShaderError1 + std::to_string(clipCount) + kUINoClipShaderError2;
                MovraEngine::Debug::LogError(tressel::NewString(line.c_str()));
            }
            return;
        }
        if (shader->get_isSupported())
        {
            dynamicMaterial->set_shader(shader);
            return;
        }
        AskLuaForShader(dynamicMaterial, shader, searched);
        return;
    }
    // Without a shader there is nothing to draw with; the draw call stays without a
    // material rather than make one from nothing.
    if (!MaterialAlive(shader))
        return;
    dynamicMaterial = MovraEngine::Material::New(shader);
    dynamicMaterial->set_hideFlags(12);
}

void UIDrawCall::OnWillRenderObject()
{
    // Comes first because it may replace the dynamic material, and it brings clipCount and
    // legacyShader up to date for the choices below.
    UpdateMaterials();
    if (!MaterialAlive(dynamicMaterial) || clipCount == 0 || !MaterialAlive(panel))
        return;
    if (legacyShader)
    {
        const MovraEngine::Vector4 range = panel->shaderClipRange;
        const MovraEngine::Vector2 soft = panel->get_clipEdgeSoftness();
        // Scale and offset map the clip area to -1 to 1. With centre 100 and extent 50 they are
        // 0.02 and -2, so 150 becomes 1 and 50 becomes -1.
        dynamicMaterial->set_mainTextureOffset(MovraEngine::Vector2(-range.x / range.z, -range.y / range.w));
        dynamicMaterial->set_mainTextureScale(MovraEngine::Vector2(1.0f / range.z, 1.0f / range.w));
        // The default stands for a hard edge and also avoids dividing by a softness of zero. An
        // extent of 50 with softness 10 gives a sharpness of 5.
        MovraEngine::Vector2 sharpness(1000.0f, 1000.0f);
        if (soft.x > 0.0f)
            sharpness.x = range.z / soft.x;
        if (soft.y > 0.0f)
            sharpness.y = range.w / soft.y;
        dynamicMaterial->SetColor(tressel::NewString(kUILegacySharpnessName), AsColor(sharpness.x, sharpness.y, 0, 0));
        return;
    }
    int32_t level = 0;
    // Walks from the panel up through its parents. Only panels that clip use up a level, so the
    // property slots are filled from 0 without gaps, the innermost clip first.
    for (UIPanel* p = panel; MaterialAlive(p); p = p->get_parentPanel())
    {
        if (!p->get_hasClipping())
            continue;
        MovraEngine::Vector4 range = p->shaderClipRange;
        float angle = 0.0f;
        if (p != panel)
        {
            // A parent's range is in the parent's own space, while the vertices are relative to
            // the drawing panel. The panel's position is therefore taken off: a centre of 100 with
            // the panel at 30 becomes 70.
            const MovraEngine::Vector3 at =
                p->get_transform()->InverseTransformPoint(panel->get_transform()->get_position());
            range.x -= at.x;
            range.y -= at.y;
            const MovraEngine::Vector3 mine = p->get_transform()->get_rotation().get_eulerAngles();
            const MovraEngine::Vector3 theirs = panel->get_transform()->get_rotation().get_eulerAngles();
            // The clip arguments carry one angle, so a difference about x or y can only be
            // reported. Drawing goes on with the z angle.
            const float dx = WrapDegrees(mine.x - theirs.x);
            const float dy = WrapDegrees(mine.y - theirs.y);
            if (std::fabs(dx) > 0.001f || std::fabs(dy) > 0.001f)
                MovraEngine::Debug::LogWarning(tressel::NewString(kUIClipRotationWarning), panel);
            angle = WrapDegrees(mine.z - theirs.z);
        }
        const MovraEngine::Vector2 soft = p->get_clipEdgeSoftness();
        SetClipping(level++, range.x, range.y, range.z, range.w, soft.x, soft.y, angle);
    }
}

void UIDrawCall::SetClipping(int32_t level, float x, float y, float z, float w, float sx, float sy, float angle)
{
    MovraEngine::Vector2 sharpness(1000.0f, 1000.0f);
    if (sx > 0.0f)
        sharpness.x = z / sx;
    if (sy > 0.0f)
        sharpness.y = w / sy;
    // Four property names exist per table, so further levels are dropped here instead of reading
    // past the arrays.
    if (level < 0 || level >= 4 || !MaterialAlive(dynamicMaterial))
        return;
    dynamicMaterial->SetColor(tressel::NewString(kUIClipRangeNames[level]), AsColor(-x / z, -y / w, 1.0f / z, 1.0f / w));
    // The turn is negated and converted to radians, and sent as sine and cosine so the shader need
    // not compute them. An angle of 0 gives 0 and 1; 90 gives -1 and about 0.
    const float radians = -angle * 0.017453292f;
    dynamicMaterial->SetColor(tressel::NewString(kUIClipArgsNames[level]),
                              AsColor(sharpness.x, sharpness.y, std::sin(radians), std::cos(radians)));
}
} // namespace XUI
