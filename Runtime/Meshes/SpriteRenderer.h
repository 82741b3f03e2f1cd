#pragma once
// SpriteRenderer: draws a Sprite's small mesh tinted by one colour, its texture handed over
// in the renderer's property block. Sprites never own a vertex buffer: a single sprite is
// written into the device's dynamic buffer in local space, and a run of sprites of one
// material is transformed on the CPU into world space and drawn as one dynamic batch.
#include <cstdint>

#include "Runtime/Animation/AnimationBinding.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/Camera/Renderer.h"
#include "Runtime/Maths/Color.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Textures/Objects/Sprite.h"

class Texture2D;

// A batch of sprites holds at most this many indices; a larger sprite is drawn alone.
constexpr uint32_t kSpriteBatchMaxIndices = 2048;

class SpriteRenderer : public Renderer
{
public:
    static constexpr int kClassId = 212;
    static const char* GetClassStringStatic() { return "SpriteRenderer"; }
    SpriteRenderer(MemoryLabel label, int mode);
    ~SpriteRenderer() override = default;
    void OnAfterLoad(int mode) override;
    void Reset() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void Render(int subsetIndex, const ShaderChannelBindings& bindings) override;
    void UpdateTransformInfo() override;
    // Draws a run of sprite renderer entries in batches of at most kSpriteBatchMaxIndices.
    static void RenderMultiple(const BatchInstanceData* entries, size_t count, const ShaderChannelBindings& bindings);

    // A new sprite marks the bounds dirty and refreshes the property block.
    void SetSprite(int32_t spriteID);
    int32_t GetSpriteID() const { return m_Sprite.GetInstanceID(); }
    Sprite* GetSprite() const { return m_Sprite.Get(); }
    const ColorRGBAf& GetColor() const { return m_Color; }
    void SetColor(const ColorRGBAf& color) { m_Color = color; }
    // The tint as every vertex carries it: r, g, b in the active colour space, each channel
    // clamped and packed to 8 bits (r in the low byte).
    uint32_t GetPackedTint() const;

protected:
    void UpdateLocalAABB() override;

private:
    void UpdatePropertyBlock();

    PPtr<Sprite> m_Sprite;
    ColorRGBAf m_Color{1.0f, 1.0f, 1.0f, 1.0f};
};

template <class TransferFunction>
void SpriteRenderer::Transfer(TransferFunction& transfer)
{
    Renderer::Transfer(transfer);
    transfer.Transfer(m_Sprite, "m_Sprite");
    transfer.Transfer(m_Color, "m_Color");
    transfer.Align();
}

// The texture properties a sprite renderer's block carries: "_MainTex" and its texel size
// (1/width, 1/height, width, height); zeros without a texture.
void SetSpriteTextureProperties(PropertyBlock& block, Texture2D* texture);

// The built-in sprite material a reset renderer gets; 0 until it was found.
int32_t GetDefaultSpriteMaterialID();
// Looks "Sprites-Default.mat" up in the built-in resources (run after graphics start-up).
void FindDefaultSpriteMaterial();

// Lets object-reference curves on "m_Sprite" swap a sprite renderer's sprite.
class SpriteRendererAnimationBinding final : public IAnimationBinding
{
public:
    float GetFloatValue(const BoundCurve&) const override { return 0.0f; }
    void SetFloatValue(const BoundCurve&, float) const override {}
    void SetPPtrValue(const BoundCurve& bound, int value) const override;
    int GetPPtrValue(const BoundCurve& bound) const override;
    // Only an object-reference curve whose attribute is exactly "m_Sprite" (attribute 0).
    bool ParseAttribute(const std::string& attribute, bool pptrCurve, GenericBinding& binding) const override;
    // The class ID of Sprite for a sprite renderer target, else -1.
    int ResolveTarget(Object& target, const GenericBinding& binding, BoundCurve& bound) const override;
    std::string SerializedPropertyPathToCurveAttribute(Object&, const char* path) const override;
    std::string CurveAttributeToSerializedPath(const BoundCurve& bound) const override;
};

// The instance registered for the class while it is initialised; null otherwise.
SpriteRendererAnimationBinding* GetSpriteRendererAnimationBinding();

// Adds the class registration of SpriteRenderer (class ID 212).
void RegisterSpriteRendererClass();
