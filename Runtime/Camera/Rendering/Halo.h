#pragma once
// Halos: soft glowing discs around points, from Halo components and from lights that draw one.
// The scene's HaloManager holds every halo and draws those of the current camera as one
// triangle strip when the render loop reaches queue 3000.
#include <cstdint>
#include <vector>

#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Maths/ColorRGBA32.h"
#include "Runtime/Maths/Vector3.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Scene/Behaviour.h"

class Material;

// The stored colour of a halo: four bytes read as one little-endian value.
struct HaloColor
{
    uint32_t rgba = 0;
    static const char* GetTypeString() { return "ColorRGBA"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(rgba, "rgba", 1);
    }
};

class Halo : public Behaviour
{
public:
    static constexpr int kClassId = 122;
    static const char* GetClassStringStatic() { return "Halo"; }
    Halo(MemoryLabel label, int mode);
    ~Halo() override;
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
        transfer.Transfer(m_Color, "m_Color", 0x800);
        transfer.Transfer(m_Size, "m_Size", 0x800);
    }

    // Copies position, colour, size and layer into the manager's entry (transform-changed too).
    void UpdateHaloData();

    ColorRGBA32 GetColor() const;
    void SetColor(const ColorRGBA32& color);
    float GetSize() const { return m_Size; }
    void SetSize(float size) { m_Size = size; }
    int32_t GetHandle() const { return m_Handle; }

private:
    HaloColor m_Color;
    float m_Size = 5.0f;
    int32_t m_Handle = 0;
};

// Marks a camera as drawing halos; nothing looks it up.
class HaloLayer : public Behaviour
{
public:
    static constexpr int kClassId = 125;
    static const char* GetClassStringStatic() { return "HaloLayer"; }
    HaloLayer(MemoryLabel label, int mode) : Behaviour(label, mode) {}
    int GetClassIdOfInstance() const override { return kClassId; }
    void AddToManager() override {}
    void RemoveFromManager() override {}
    DECLARE_OBJECT_SERIALIZE()
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Behaviour::Transfer(transfer);
    }
};

class HaloManager : public LevelGameManager, public CameraRenderable
{
public:
    static constexpr int kClassId = 127;
    static const char* GetClassStringStatic() { return "HaloManager"; }
    // At most this many halos are drawn (21 vertices each, within 16-bit vertex counts).
    static constexpr int kMaxHalos = 3120;
    static constexpr int kVerticesPerHalo = 21;

    struct HaloEntry
    {
        Vector3f position;
        ColorRGBA32 color;
        float size = 1.0f;
        int32_t handle = 0;
        uint32_t layerBit = 1;
    };

    HaloManager(MemoryLabel label, int mode);
    ~HaloManager() override;
    void OnAfterLoad(int mode) override;
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        LevelGameManager::Transfer(transfer);
    }

    int32_t AddHalo();
    void UpdateHalo(int32_t handle, const ColorRGBA32& color, uint32_t layerBit, const Vector3f& position, float size);
    void RemoveHalo(int32_t handle);
    const std::vector<HaloEntry>& GetHalos() const { return m_Halos; }

    void Render(const CullResults& results);
    void RenderRenderable(const CullResults& results) override { Render(results); }

    // The strip vertices of the entries for a camera (position, colour, uv; 24 bytes each) and
    // how many halos they hold (exposed for tests).
    static int WriteHaloVertices(const std::vector<HaloEntry>& halos, const Matrix4x4f& worldToCamera,
                                 uint32_t cullingMask, void* out);

private:
    std::vector<HaloEntry> m_Halos;
    bool m_Registered = false;
};

HaloManager* GetHaloManager();
// The halo material over "Hidden/Internal-Halo"; null while the shader is missing.
Material* GetHaloMaterial();

// Registers Halo (122), HaloLayer (125) and HaloManager (127); before RegisterAllClasses.
void RegisterHaloClasses();
// Lets lights drive their halos through the manager.
void InstallHaloHooks();
