/*
 * Renders a picture larger than the screen as superSize x superSize interleaved frames, each with
 * the cameras shifted by a fraction of a pixel. The calls must come in order: BeginSuperSize saves
 * the state and sharpens the textures, RenderSuperSizeTile runs once per column and row, and
 * EndSuperSize restores. The saved state lives in file-level variables and refers to objects by
 * instance id, which is looked up again at each use.
 */
#include "Runtime/Camera/Rendering/SuperSizeScreenshot.h"

#include <cmath>
#include <vector>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Player/PlayerModuleHooks.h"
#include "Runtime/Player/Screenshot.h"
#include "Runtime/Textures/Objects/Texture.h"

namespace
{
struct SavedCamera
{
    int32_t id;
    Rectf viewport;
};
struct SavedTexture
{
    int32_t id;
    float bias;
};

// One capture at a time: the state saved between the first tile and the last.
std::vector<SavedCamera> g_Cameras;
std::vector<SavedTexture> g_Textures;
int g_AnisoMinimum = 1, g_AnisoMaximum = 16;

// Only what is still loaded: a camera or texture destroyed between the tiles is left alone.
Camera* CameraOf(int32_t id)
{
    return dynamic_cast<Camera*>(FindObjectByInstanceId(id));
}

Texture* TextureOf(int32_t id)
{
    return dynamic_cast<Texture*>(FindObjectByInstanceId(id));
}

// Must be paired with EndSuperSize: a second call in between would save the already lowered biases
// as the originals.
void BeginSuperSize(int superSize)
{
    g_Cameras.clear();
    g_Textures.clear();
    RenderManager& manager = GetRenderManager();
    for (const RenderManager::CameraList* list : {&manager.GetOffscreenCameras(), &manager.GetOnscreenCameras()})
        for (int32_t id : *list)
            if (Camera* camera = CameraOf(id))
                g_Cameras.push_back({id, camera->GetNormalizedViewportRect()});
    // Sampled finer, as the picture is: one mip level sharper per doubling.
    const float lower = 1.0f + std::log2(static_cast<float>(superSize));
    std::vector<Object*> textures;
    FindAllObjectsOfClass(Texture::kClassId, &textures, true);
    for (Object* object : textures)
    {
        Texture* texture = static_cast<Texture*>(object);
        // The bias is saved before it is lowered. At superSize 4 the reduction is 1 + log2(4) = 3,
        // so a bias of 0 becomes -3.
        g_Textures.push_back({texture->GetInstanceID(), texture->GetMipMapBias()});
        if (texture->HasMipMap())
            texture->SetMipMapBias(texture->GetMipMapBias() - lower);
        texture->ApplySettings();
    }
    Texture::GetAnisoLimits(g_AnisoMinimum, g_AnisoMaximum);
    Texture::SetAnisoLimits(16, 16);
}

// Offsets run from -0.5 pixel upwards in steps of 1 / superSize: at superSize 4 the columns give
// -0.5, -0.25, 0 and 0.25.
void RenderSuperSizeTile(int column, int row, int superSize)
{
    const float n = static_cast<float>(superSize);
    for (const SavedCamera& saved : g_Cameras)
    {
        Camera* camera = CameraOf(saved.id);
        if (camera == nullptr)
            continue;
        // Starts from the camera's unshifted matrix, otherwise the offsets of successive tiles
        // would add up.
        camera->ResetProjectionMatrix();
        const Rectf rect = camera->GetScreenViewportRect();
        Matrix4x4f projection = camera->GetProjectionMatrix();
        // Clip space is 2 units wide, so one pixel is 2 / width. Column 0 on an 800 pixel wide
        // view gives -0.5 / 400 = -0.00125.
        const float dx = (static_cast<float>(column) / n - 0.5f) / (rect.width * 0.5f);
        const float dy = (static_cast<float>(row) / n - 0.5f) / (rect.height * 0.5f);
        if (camera->GetOrthographic())
        {
            // Here w is 1, so the shift goes into the translation column. In the perspective case
            // it goes into the z column, where dividing by w = -z turns +dx into the same shift of
            // -dx.
            projection.Get(0, 3) -= dx;
            projection.Get(1, 3) -= dy;
        }
        else
        {
            projection.Get(0, 2) += dx;
            projection.Get(1, 2) += dy;
        }
        camera->SetProjectionMatrix(projection);
    }
    GetRenderManager().RenderCameras();
    // The interface is drawn again over each tile, since every tile is a complete frame.
    CallHook(GetEngineModuleHooks().imguiRepaint);
    CallHook(GetPlayerLoopModuleHooks().canvasRenderOverlays);
}

void EndSuperSize()
{
    // The limits go back first, so ApplySettings below runs with the saved ones in force.
    Texture::SetAnisoLimits(g_AnisoMinimum, g_AnisoMaximum);
    for (const SavedTexture& saved : g_Textures)
        if (Texture* texture = TextureOf(saved.id))
        {
            texture->SetMipMapBias(saved.bias);
            texture->ApplySettings();
        }
    for (const SavedCamera& saved : g_Cameras)
        if (Camera* camera = CameraOf(saved.id))
        {
            camera->SetNormalizedViewportRect(saved.viewport);
            camera->ResetProjectionMatrix();
        }
    g_Cameras.clear();
    g_Textures.clear();
}
} // namespace

void FillSuperSizeScreenshotServices(ScreenshotServices& services)
{
    services.beginSuperSize = &BeginSuperSize;
    services.endSuperSize = &EndSuperSize;
    services.renderSuperSizeTile = &RenderSuperSizeTile;
}
