/*
 * Makes the rendering classes known to the scripting runtime, once per process. The Link calls
 * that are shown in full have empty bodies; calling them makes the linker keep their object files,
 * whose static ClassDef objects hold the registrations.
 */
#include "scripting-api/MovraEngine/Rendering/Material.h"
#include "scripting-api/MovraEngine/Core/CoreRegistration.h"

namespace MovraEngine
{
namespace detail
{
void LinkMaterial();
void LinkMesh();
void LinkRenderer();
void LinkTexture();
void LinkComputeBuffer();
void LinkGraphicsSettings();
void LinkStaticBatchCombiner();
void LinkCamera();
void LinkSerializationAttributes();
void LinkParticleSystem();
} // namespace detail

void RegisterMovraEngineRendering()
{
    static bool registered = false;
    if (registered)
        return;
    // Set before the calls, so a call that comes back here while they run returns at once.
    registered = true;
    detail::LinkMaterial();
    detail::LinkMesh();
    detail::LinkRenderer();
    detail::LinkTexture();
    detail::LinkComputeBuffer();
    detail::LinkGraphicsSettings();
    detail::LinkStaticBatchCombiner();
    detail::LinkCamera();
    detail::LinkSerializationAttributes();
    detail::LinkParticleSystem();
    // Core brings the scripting classes and RenderBuffer, which render textures hand out.
    RegisterMovraEngineCore();
}
} // namespace MovraEngine
