#pragma once
// Lens flares: chains of textured sprites along the line from a bright source's point on the
// screen through the screen centre. A Flare asset describes the chain; LensFlare components
// and lights with a flare own slots in the process-wide FlareManager, which keeps per camera
// with a FlareLayer a visibility per slot that fades in while the source is seen and out
// (at half the rate) while it is hidden, and draws the visible flares after the camera.
#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Camera/Light.h"
#include "Runtime/Maths/Color.h"
#include "Runtime/Maths/ColorRGBA32.h"
#include "Runtime/Maths/Vector3.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Scene/Behaviour.h"

class Camera;
class Material;
class Texture;

extern const char* const kFlareTextureTypeName;

struct FlareElement
{
    uint32_t m_ImageIndex = 0;
    float m_Position = 0.0f;
    float m_Size = 0.5f;
    ColorRGBAf m_Color = ColorRGBAf(1, 1, 1, 0);
    bool m_UseLightColor = true;
    bool m_Rotate = false;
    bool m_Zoom = true;
    bool m_Fade = true;

    static const char* GetTypeString() { return "FlareElement"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ImageIndex, "m_ImageIndex", 0x800);
        transfer.Transfer(m_Position, "m_Position", 0x800);
        transfer.Transfer(m_Size, "m_Size", 0x800);
        transfer.Transfer(m_Color, "m_Color", 0x800);
        transfer.Transfer(m_UseLightColor, "m_UseLightColor");
        transfer.Transfer(m_Rotate, "m_Rotate");
        transfer.Transfer(m_Zoom, "m_Zoom");
        transfer.Transfer(m_Fade, "m_Fade");
    }
};

// One vertex of a flare quad: position, colour, one texture coordinate (24 bytes).
struct FlareVertex
{
    float x, y, z;
    ColorRGBA32 color;
    float u, v;
};

class Flare : public NamedObject
{
public:
    static constexpr int kClassId = 121;
    static const char* GetClassStringStatic() { return "Flare"; }
    Flare(MemoryLabel label, int mode);
    ~Flare() override;
    void OnAfterLoad(int mode) override;
    void SetDefaultValues() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        NamedObject::Transfer(transfer);
        transfer.Transfer(m_FlareTexture, "m_FlareTexture", 0x800);
        transfer.Transfer(m_TextureLayout, "m_TextureLayout", 0x800);
        transfer.Transfer(m_Elements, "m_Elements", 0x800);
        transfer.Transfer(m_UseFog, "m_UseFog");
    }

    int32_t GetTextureID() const { return m_FlareTexture.instanceID; }
    void SetTextureID(int32_t id);
    int GetTextureLayout() const { return m_TextureLayout; }
    void SetTextureLayout(int layout) { m_TextureLayout = layout; }
    std::vector<FlareElement>& GetElements() { return m_Elements; }
    bool GetUseFog() const { return m_UseFog; }
    void SetUseFog(bool value) { m_UseFog = value; }

    // The image's rectangle in the texture: u0..u1 across, vt (upper) .. vb (lower) from the top.
    static void GetImageRect(int layout, uint32_t image, float insetU, float insetV, float& u0, float& u1, float& vt,
                             float& vb);
    // Writes the quads of the elements for the camera-space point (4 vertices each).
    void WriteVertices(const Vector3f& point, const ColorRGBAf& sourceColor, float intensity, FlareVertex* out);
    // Draws the quads through the device's dynamic buffer.
    void Render(const Vector3f& point, const ColorRGBAf& sourceColor, const ShaderChannelBindings& bindings,
                float intensity);

private:
    void UpdateInsets();

    LightAssetRef<&kFlareTextureTypeName> m_FlareTexture;
    int32_t m_TextureLayout = 0;
    std::vector<FlareElement> m_Elements;
    bool m_UseFog = true;
    float m_InsetU = 0.0f;
    float m_InsetV = 0.0f;
};

class LensFlare : public Behaviour
{
public:
    static constexpr int kClassId = 123;
    static const char* GetClassStringStatic() { return "LensFlare"; }
    LensFlare(MemoryLabel label, int mode);
    ~LensFlare() override;
    void OnAfterLoad(int mode) override;
    void SetDefaultValues() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    void AddToManager() override;
    void RemoveFromManager() override;
    DECLARE_OBJECT_SERIALIZE()
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Behaviour::Transfer(transfer);
        transfer.Transfer(m_Flare, "m_Flare", 0x800);
        transfer.Transfer(m_Color, "m_Color", 0x800);
        transfer.Transfer(m_Brightness, "m_Brightness");
        transfer.Transfer(m_FadeSpeed, "m_FadeSpeed");
        transfer.Transfer(m_IgnoreLayers, "m_IgnoreLayers");
        transfer.Transfer(m_Directional, "m_Directional");
    }

    // Copies position (or direction), colour and settings into the manager's slot.
    void UpdateFlareData();

    void SetFlareID(int32_t id);
    int32_t GetFlareID() const { return m_Flare.instanceID; }
    void SetColor(const ColorRGBAf& color);
    void SetBrightness(float value);
    void SetFadeSpeed(float value);
    void SetDirectional(bool value);
    void SetIgnoreLayers(uint32_t mask);
    int32_t GetHandle() const { return m_Handle; }

private:
    LightAssetRef<&kLightFlareTypeName> m_Flare;
    ColorRGBAf m_Color = ColorRGBAf(1, 1, 1, 0);
    float m_Brightness = 1.0f;
    float m_FadeSpeed = 3.0f;
    BitField m_IgnoreLayers;
    bool m_Directional = false;
    int32_t m_Handle = -1;
};

// Marks a camera as drawing flares.
class FlareLayer : public Behaviour
{
public:
    static constexpr int kClassId = 124;
    static const char* GetClassStringStatic() { return "FlareLayer"; }
    FlareLayer(MemoryLabel label, int mode) : Behaviour(label, mode) {}
    ~FlareLayer() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    void AddToManager() override;
    void RemoveFromManager() override;
    DECLARE_OBJECT_SERIALIZE()
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Behaviour::Transfer(transfer);
    }

private:
    Camera* m_Camera = nullptr;
};

class FlareManager
{
public:
    struct FlareEntry
    {
        ColorRGBAf color;
        Vector3f position;
        int32_t flare = 0;
        uint32_t layerBit = ~0u;
        uint32_t ignoreLayers = ~0u;
        float brightness = 0.0f;
        float fadeSpeed = 3.0f;
        bool directional = false;
        bool used = true;
    };

    int32_t AddFlare();
    void UpdateFlare(int32_t handle, int32_t flareID, const Vector3f& position, bool directional,
                     const ColorRGBAf& color, float brightness, float fadeSpeed, uint32_t layerBit,
                     uint32_t ignoreLayers);
    void RemoveFlare(int32_t handle);
    void AddCamera(Camera& camera);
    void RemoveCamera(Camera& camera);
    bool HasCamera(const Camera& camera) const { return m_Cameras.count(&camera) != 0; }

    // Fades the camera's values towards what it sees (also part of RenderFlares).
    void UpdateVisibility(Camera& camera);
    // Draws the visible flares for the render manager's current camera.
    void RenderFlares();

    const std::vector<FlareEntry>& GetFlares() const { return m_Flares; }
    // The camera's visibility values (null when it has no flare layer).
    const std::vector<float>* GetVisibility(const Camera& camera) const;
    // The flare material over "Hidden/Internal-Flare"; null while the shader is missing.
    Material* GetMaterial();

private:
    std::vector<FlareEntry> m_Flares;
    std::map<const Camera*, std::vector<float>> m_Cameras;
    int32_t m_MaterialID = 0;
};

FlareManager& GetFlareManager();

// Registers Flare (121), LensFlare (123) and FlareLayer (124); before RegisterAllClasses.
void RegisterFlareClasses();
// Lets lights drive their flares through the manager.
void InstallFlareHooks();
// Whether camera rendering draws flares for the camera: an enabled FlareLayer on its object.
bool CameraDrawsFlares(Camera& camera);
