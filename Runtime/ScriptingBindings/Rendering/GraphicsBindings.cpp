// Internal calls of Graphics (the material blit) and RenderSettings (fog, ambient light, halo,
// flares and the skybox).
#include "Runtime/ScriptingBindings/Rendering/RenderingBindings.h"

#include "Runtime/Camera/Rendering/ImageFilters.h"
#include "Runtime/Camera/Rendering/RenderSettings.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Objects/RenderTexture.h"
#include "Runtime/Textures/Objects/Texture.h"
#include "base/Logging.h"

namespace RenderingBindings
{
namespace
{
// Resolves a managed object to a native T, giving null when the native object is of another type.
// No managed exception is raised for a mismatch, so each caller has to decide what null means.
template <class T>
T* Lenient(ScriptingObjectPtr object)
{
    return dynamic_cast<T*>(ScriptApi::ObjectFromManaged<::Object>(object));
}

// Blits source to destination through a material. A null or wrongly typed material is logged and
// ends the call without raising anything into the script.
void Graphics_Internal_BlitMaterial(ScriptingObjectPtr source, ScriptingObjectPtr destination,
                                    ScriptingObjectPtr material, int32_t pass, bool setRenderTarget)
{
    ::Material* blitMaterial = Lenient<::Material>(material);
    // The material is the one argument tested here. A source or destination that does not resolve
    // travels on to ImageFilters as a null pointer.
    if (blitMaterial == nullptr)
    {
        ErrorString("Graphics.Blit: material is null");
        return;
    }
    ImageFilters::BlitMaterial(Lenient<::Texture>(source), Lenient<::RenderTexture>(destination), blitMaterial, pass,
                               setRenderTarget);
}

// The render settings of the loaded scene; calls without one do nothing and answer defaults.
RenderSettings* Settings()
{
    // Fetched again on each use and never cached, so a call always acts on the settings that are
    // current at that moment.
    return GetRenderSettings();
}

bool RenderSettings_get_fog()
{
    // The null test has to stand first: && stops there and the answer is false when there are no
    // settings.
    return Settings() != nullptr && Settings()->GetUseFog();
}
void RenderSettings_set_fog(bool value)
{
    if (Settings() != nullptr)
        Settings()->SetUseFog(value);
}
// The mode crosses to script as a plain integer, and 3 is the answer without settings.
int32_t RenderSettings_get_fogMode()
{
    return Settings() != nullptr ? Settings()->GetFogMode() : 3;
}
void RenderSettings_set_fogMode(int32_t value)
{
    if (Settings() != nullptr)
        Settings()->SetFogMode(value);
}
// The colour goes back through the pointer, not as a return value. A null pointer makes the call
// do nothing; otherwise the target is always written, with opaque mid grey when there are no
// settings.
void RenderSettings_INTERNAL_get_fogColor(ColorRGBAf* out)
{
    if (out != nullptr)
        *out = Settings() != nullptr ? Settings()->GetFogColor() : ColorRGBAf(0.5f, 0.5f, 0.5f, 1.0f);
}
// Needs both the settings and the pointer; if either is missing the call is a silent no-op, with
// no exception for the null pointer.
void RenderSettings_INTERNAL_set_fogColor(const ColorRGBAf* value)
{
    if (Settings() != nullptr && value != nullptr)
        Settings()->SetFogColor(*value);
}
float RenderSettings_get_fogStartDistance()
{
    // Without settings the start is 0 and the end getter below answers 300, so a script that reads
    // both still gets a range that is not empty.
    return Settings() != nullptr ? Settings()->GetLinearFogStart() : 0.0f;
}
void RenderSettings_set_fogStartDistance(float value)
{
    if (Settings() != nullptr)
        Settings()->SetLinearFogStart(value);
}
float RenderSettings_get_fogEndDistance()
{
    return Settings() != nullptr ? Settings()->GetLinearFogEnd() : 300.0f;
}
void RenderSettings_set_fogEndDistance(float value)
{
    if (Settings() != nullptr)
        Settings()->SetLinearFogEnd(value);
}
float RenderSettings_get_fogDensity()
{
    return Settings() != nullptr ? Settings()->GetFogDensity() : 0.01f;
}
void RenderSettings_set_fogDensity(float value)
{
    if (Settings() != nullptr)
        Settings()->SetFogDensity(value);
}
// Same contract as the fog colour getter: null is ignored, and the fallback is a dark opaque grey
// of 0.2 per channel.
void RenderSettings_INTERNAL_get_ambientLight(ColorRGBAf* out)
{
    if (out != nullptr)
        *out = Settings() != nullptr ? Settings()->GetAmbientLight() : ColorRGBAf(0.2f, 0.2f, 0.2f, 1.0f);
}
// As with the fog colour, a null pointer is ignored and does not raise.
void RenderSettings_INTERNAL_set_ambientLight(const ColorRGBAf* value)
{
    if (Settings() != nullptr && value != nullptr)
        Settings()->SetAmbientLight(*value);
}
float RenderSettings_get_haloStrength()
{
    return Settings() != nullptr ? Settings()->GetHaloStrength() : 0.5f;
}
void RenderSettings_set_haloStrength(float value)
{
    if (Settings() != nullptr)
        Settings()->SetHaloStrength(value);
}
float RenderSettings_get_flareStrength()
{
    return Settings() != nullptr ? Settings()->GetFlareStrength() : 1.0f;
}
void RenderSettings_set_flareStrength(float value)
{
    if (Settings() != nullptr)
        Settings()->SetFlareStrength(value);
}
float RenderSettings_get_flareFadeSpeed()
{
    return Settings() != nullptr ? Settings()->GetFlareFadeSpeed() : 3.0f;
}
void RenderSettings_set_flareFadeSpeed(float value)
{
    if (Settings() != nullptr)
        Settings()->SetFlareFadeSpeed(value);
}
// The settings hold the skybox as an instance ID, not as a pointer, so the wrapper is looked up
// from that ID on each read.
ScriptingObjectPtr RenderSettings_get_skybox()
{
    return Settings() != nullptr ? GetScriptingWrapperForInstanceID(Settings()->GetSkyboxMaterialID()) : nullptr;
}
void RenderSettings_set_skybox(ScriptingObjectPtr material)
{
    if (Settings() == nullptr)
        return;
    ::Material* skybox = Lenient<::Material>(material);
    // A null or non-Material argument stores ID 0, so assigning null from script drops the current
    // skybox reference.
    Settings()->SetSkyboxMaterialID(skybox != nullptr ? skybox->GetInstanceID() : 0);
}

// Pairs the full managed name of an internal call with the native body that serves it.
struct GraphicsBodyEntry
{
    const char* name;
    tressel::InternalCall body;
};
// Builds both halves of a row from the same two words: (RenderSettings, get_fog) gives the name
// "MovraEngine.RenderSettings::get_fog" and the address of RenderSettings_get_fog. Renaming a
// function therefore also changes the managed name it is registered under.
#define GRAPHICS_BODY(cls, name) {"MovraEngine." #cls "::" #name, tressel::InternalCallOf<&cls##_##name>()}
// A function above is reachable from script through its row here; a new one without a row compiles
// but is not registered by the loop below.
const GraphicsBodyEntry kGraphicsBodies[] = {
    GRAPHICS_BODY(Graphics, Internal_BlitMaterial),
    GRAPHICS_BODY(RenderSettings, get_fog),
    GRAPHICS_BODY(RenderSettings, set_fog),
    GRAPHICS_BODY(RenderSettings, get_fogMode),
    GRAPHICS_BODY(RenderSettings, set_fogMode),
    GRAPHICS_BODY(RenderSettings, INTERNAL_get_fogColor),
    GRAPHICS_BODY(RenderSettings, INTERNAL_set_fogColor),
    GRAPHICS_BODY(RenderSettings, get_fogStartDistance),
    GRAPHICS_BODY(RenderSettings, set_fogStartDistance),
    GRAPHICS_BODY(RenderSettings, get_fogEndDistance),
    GRAPHICS_BODY(RenderSettings, set_fogEndDistance),
    GRAPHICS_BODY(RenderSettings, get_fogDensity),
    GRAPHICS_BODY(RenderSettings, set_fogDensity),
    GRAPHICS_BODY(RenderSettings, INTERNAL_get_ambientLight),
    GRAPHICS_BODY(RenderSettings, INTERNAL_set_ambientLight),
    GRAPHICS_BODY(RenderSettings, get_haloStrength),
    GRAPHICS_BODY(RenderSettings, set_haloStrength),
    GRAPHICS_BODY(RenderSettings, get_flareStrength),
    GRAPHICS_BODY(RenderSettings, set_flareStrength),
    GRAPHICS_BODY(RenderSettings, get_flareFadeSpeed),
    GRAPHICS_BODY(RenderSettings, set_flareFadeSpeed),
    GRAPHICS_BODY(RenderSettings, get_skybox),
    GRAPHICS_BODY(RenderSettings, set_skybox),
};
#undef GRAPHICS_BODY

// The bool exists for its initialiser, which runs the registration during static initialisation.
// It must stay below the table, since objects in one source file are initialised in order of
// definition.
const bool s_GraphicsBodiesRegistered = [] {
    for (const GraphicsBodyEntry& entry : kGraphicsBodies)
        InternalCallBody(entry.name, entry.body);
    return true;
}();
} // namespace

// Has no work to do itself: a call to it makes the linker keep this object file when it sits in a
// static library, and with it the registration above.
void LinkGraphicsBindings() {}
} // namespace RenderingBindings
