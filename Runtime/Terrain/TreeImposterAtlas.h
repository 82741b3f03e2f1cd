#pragma once
// TreeImposterAtlas: pictures of every tree prototype as seen from a camera's direction, side
// by side in a 256-texel-high render texture, taken by a hidden orthographic camera. The
// pictures are taken again whenever the viewing camera turns; after 16 frames at rest they
// are taken once more into a mip-mapped copy, which far billboards then sample.
#include <cstdint>
#include <vector>

#include "Runtime/Maths/Matrix4x4.h"
#include "Runtime/Maths/Rect.h"

class Camera;
class RenderTexture;
class TreeDatabase;
struct TreePrototypeRenderData;

class TreeImposterAtlas
{
public:
    explicit TreeImposterAtlas(TreeDatabase& database);
    ~TreeImposterAtlas();
    TreeImposterAtlas(const TreeImposterAtlas&) = delete;
    TreeImposterAtlas& operator=(const TreeImposterAtlas&) = delete;

    // Takes the pictures again when the camera turned (or the mip-mapped copy is due);
    // answers whether the current texture changed.
    bool UpdateImposters(Camera& camera);
    // The rotation test and texture choice of UpdateImposters for given Euler angles (radians)
    // and whether the current texture has its surfaces yet, without drawing; answers whether
    // the pictures are to be taken.
    bool NeedsRender(float pitch, float yaw, bool surfacesExist, bool& textureChanged);
    // (s, u): s = 1 - cos(pitch), u the pitch's smoothstep from 40 to 90 degrees, at least 0.1.
    void GetSquashFactors(float& s, float& u) const;
    void RenderImposter(const Rectf& area, TreePrototypeRenderData& prototype);
    static RenderTexture* CreateImposterTexture(int width, int height, bool mipmap);

    // The atlas width for the prototypes' aspects (the nearest power of two, ties up, at most
    // 2048) and their areas.
    static int ComputeLayout(const std::vector<float>& aspects, std::vector<Rectf>& areas);

    bool IsSupported() const { return m_Supported != 0; }
    const std::vector<Rectf>& GetAreas() const { return m_Areas; }
    const Matrix4x4f& GetCameraMatrix() const { return m_CameraMatrix; }
    RenderTexture* GetCurrentTexture() const { return m_UsingMipTexture ? m_MipTexture : m_Texture; }
    RenderTexture* GetTexture() const { return m_Texture; }
    RenderTexture* GetMipTexture() const { return m_MipTexture; }
    Camera* GetCamera() const { return m_Camera; }
    bool IsUsingMipTexture() const { return m_UsingMipTexture != 0; }
    int GetStableFrames() const { return m_StableFrames; }
    float GetLastPitch() const { return m_LastPitch; }
    void SetLastPitch(float pitch) { m_LastPitch = pitch; }
    int GetRenderCount() const { return m_RenderCount; }

private:
    void TargetCurrentTexture();

    TreeDatabase* m_Database;
    std::vector<Rectf> m_Areas;
    Camera* m_Camera = nullptr;
    RenderTexture* m_Texture = nullptr;
    RenderTexture* m_MipTexture = nullptr;
    uint8_t m_Supported = 0;
    float m_LastPitch;
    float m_LastYaw;
    uint8_t m_UsingMipTexture = 1;
    int32_t m_StableFrames = 0;
    int32_t m_TextureHeight = 256;
    int32_t m_MaxTextureWidth = 2048;
    Matrix4x4f m_CameraMatrix;
    // Times the pictures were taken (traces and tests).
    int32_t m_RenderCount = 0;
};
