#pragma once
// Material: a shader and the property values drawn with it. The saved properties (what the
// asset stores, colours as authored in gamma space) are the truth; the property sheet the
// passes read is a cache built from the shader's defaults and the saved values, colours in
// the active colour space.
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Maths/Matrix4x4.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Shaders/MaterialColor.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ShaderKeywords.h"

class Shader;
class Texture;
struct ShaderChannelBindings;
namespace Prismel
{
class Pass;
}

// A saved texture slot: placement and the texture's instance ID (0 for none).
struct MovraTexEnv
{
    float scale[2] = {1.0f, 1.0f};
    float offset[2] = {0.0f, 0.0f};
    int32_t textureID = 0;
};

// The saved property values of a material, keyed by property name ID.
struct MovraPropertySheet
{
    std::map<int, MovraTexEnv> texEnvs;
    std::map<int, float> floats;
    std::map<int, MaterialColor> colors;

    // Every entry of source whose name this sheet does not hold yet.
    void CopyMissingFrom(const MovraPropertySheet& source);
    // The shader's declared properties this sheet lacks, with their defaults; existing
    // entries are kept.
    void AddMissingFromShader(const Prismel::PropertySheet& defaults);
    // Writes the saved values of the names the sheet holds into it.
    void ApplyToSheet(Prismel::PropertySheet& sheet) const;
    // The entries ordered by name text (strcmp order), as they are written.
    std::vector<std::pair<std::string, MovraTexEnv>> SortedTexEnvs() const;
    std::vector<std::pair<std::string, float>> SortedFloats() const;
    std::vector<std::pair<std::string, MaterialColor>> SortedColors() const;
    void Clear()
    {
        texEnvs.clear();
        floats.clear();
        colors.clear();
    }
};

class Material : public NamedObject, public Prismel::PropertySheetOwner
{
public:
    static constexpr int kClassId = 21;
    static const char* GetClassStringStatic() { return "Material"; }
    Material(MemoryLabel label, int mode);
    ~Material() override;

    int GetClassIdOfInstance() const override { return kClassId; }
    void OnAfterLoad(int mode) override;
    void SetDefaultValues() override;
    int GetRuntimeMemorySize() const override;
    void VirtualWrite(BinaryWriteTransfer& transfer) override;
    void VirtualRead(BinaryReadTransfer& transfer) override;
    void VirtualRemapPPtrs(PPtrRemapTransfer& transfer) override;
    void VirtualBuildTypeTree(TypeTreeBuildTransfer& transfer) override;
    // The material's fields into a root node a subclass opened with its own class name.
    void BuildMaterialTypeTreeFields(TypeTreeBuildTransfer& transfer);

    // Creation: every material made here has memory label 40.
    static Material* Produce(int mode);
    // A material named after the shader; null when the shader is null.
    static Material* CreateMaterial(Object* shader, int hideFlags);
    static Material* CreateMaterialCopy(const Material& source, int hideFlags);
    // Parses the text into a new shader and makes a material of it; null when the shader
    // could not be made.
    static Material* CreateMaterialFromShaderText(const std::string& text, int hideFlags);
    // The shared default material: shader "Diffuse", else the error shader. Made again when
    // destroyed; null when there is no shader at all.
    static Material* GetDefault();
    // The shared material without a shader the render loops use for empty slots.
    static Material* GetEmptyMaterial();
    // The owner's private copy of material (the default material for null); the material
    // itself when it already is that owner's copy.
    static Material* GetInstantiated(Material* material, Object* owner, bool allowInEditMode);
    // How a material of another class makes the blank copy GetInstantiated fills (the
    // procedural materials install theirs); null: a plain material.
    typedef Material* (*InstanceCloneFunction)(Material& source);
    static void SetInstanceCloneFunction(int classID, InstanceCloneFunction clone);
    static bool HasInstanceCloneFunction(int classID);

    // Shader and passes. GetShader answers the error shader when the reference is broken.
    void SetShader(Shader* shader);
    Shader* GetShader() const;
    int32_t GetShaderID() const { return m_ShaderID; }
    int32_t GetShaderInstanceID() const { return m_ShaderID; }
    int GetPassCount();
    // Whether pass `pass` of the active sub-shader may run at the current quality level: it
    // requires no option, or only soft vegetation while the level has it on.
    bool IsPassSupported(int pass);
    std::string GetTag(const std::string& tagName, bool activeSubShaderOnly, const std::string& defaultValue);
    int GetActualRenderQueue() const;
    int GetCustomRenderQueue() const { return m_CustomRenderQueue; }
    void SetCustomRenderQueue(int queue) { m_CustomRenderQueue = queue; }

    // Makes the device ready to draw pass of the sub-shader (-1: the active one) with this
    // material's values; answers the channel bindings to draw with, or null when the pass
    // draws nothing itself or does not exist.
    const ShaderChannelBindings* SetPass(int pass, int subShader = -1);
    const ShaderChannelBindings* SetPassWithSubShader(int pass, Shader* shader, int subShader);
    const ShaderChannelBindings* SetShadowCasterPass(int subShader);
    const ShaderChannelBindings* SetShadowCasterPassWithShader(Shader* shader, int subShader);
    const ShaderChannelBindings* SetShadowCollectorPass(int subShader);
    const ShaderChannelBindings* SetShadowCollectorPassWithShader(Shader* shader, int subShader);

    // Keywords, in stored order.
    void SetShaderKeywords(const std::vector<std::string>& keywords);
    const std::vector<std::string>& GetShaderKeywords() const { return m_ShaderKeywords; }
    void EnableKeyword(const std::string& name);
    void DisableKeyword(const std::string& name);
    bool IsKeywordEnabled(const std::string& name) const;
    ShaderKeywordSet GetKeywordSet() const { return m_KeywordSet; }

    // The sheet the passes read, built when missing (null only while the shader has no
    // runtime shader). GetExistingProperties never builds.
    Prismel::PropertySheet* GetProperties();
    Prismel::PropertySheet* GetExistingProperties() const { return m_Sheet; }
    const MovraPropertySheet& GetSavedProperties() const { return m_SavedProperties; }
    MovraPropertySheet& GetWritableSavedProperties() { return m_SavedProperties; }

    // Property operations by name ID. Setters keep the saved entry in step when the saved
    // maps hold the name and always write the sheet.
    void SetFloat(int nameID, float value);
    float GetFloat(int nameID);
    void SetColor(int nameID, const MaterialColor& color);
    void SetColorComponent(int nameID, int index, float value);
    MaterialColor GetColor(int nameID);
    void SetMatrix(int nameID, const Matrix4x4f& matrix);
    Matrix4x4f GetMatrix(int nameID);
    // texture: a texture object or null; its instance ID is saved.
    void SetTexture(int nameID, Object* texture);
    Object* GetTexture(int nameID);
    void SetTextureOffset(int nameID, float x, float y);
    void SetTextureScale(int nameID, float x, float y);
    // Index 0-3: scale x, scale y, offset x, offset y.
    void SetTextureScaleOffsetComponent(int nameID, int index, float value);
    std::array<float, 2> GetTextureOffset(int nameID);
    std::array<float, 2> GetTextureScale(int nameID);
    void SetBuffer(int nameID, uint64_t handle);
    bool HasProperty(int nameID);
    void CopyPropertiesFromMaterial(Material& other);

    // Sheet and hash upkeep.
    void BuildProperties();
    void UpdateKeywordSet();
    void UpdateHashes();
    void UpdateHashesForProperty(int nameID);
    void ReleaseDisplayLists() { m_PropertiesDirty = false; }
    // Over every loaded material: when shaders were unloaded or switched to the error shader,
    // and after they were parsed again (their passes need state objects for each key).
    static void ReleaseAllDisplayLists();
    static void UpdateAllHashes();
    void SetPropertiesDirty() override { m_PropertiesDirty = true; }
    bool ArePropertiesDirty() const { return m_PropertiesDirty; }

    int32_t GetShadowCasterHash() const { return m_ShadowCasterHash; }
    int32_t GetShadowCollectorHash() const { return m_ShadowCollectorHash; }
    int32_t GetStateKey() const { return m_StateKey; }
    int32_t GetOwnerInstanceID() const { return m_OwnerInstanceID; }

private:
    void DropSheet();
    void CollectHashes(bool casterOnly, bool collectorOnly, bool stateOnly);
    Shader* ResolveShader() const;
    const ShaderChannelBindings* ApplyShaderPass(Shader& shader, Prismel::Pass* pass);

    int32_t m_ShaderID = 0;
    Prismel::PropertySheet* m_Sheet = nullptr;
    bool m_PropertiesDirty = false;
    int32_t m_CustomRenderQueue = -1;
    int32_t m_OwnerInstanceID = 0;
    MovraPropertySheet m_SavedProperties;
    std::vector<std::string> m_ShaderKeywords;
    ShaderKeywordSet m_KeywordSet = 0;
    int32_t m_ShadowCollectorHash = 0;
    int32_t m_ShadowCasterHash = 0;
    int32_t m_StateKey = 0;
};

// Adds the class registration of Material (class ID 21).
void RegisterMaterialClass();

// Draws held back for batching must reach the device before anything else draws: their holder
// installs a flush (null: none), run before every material pass is set and every target change.
void SetPendingDrawFlush(void (*flush)());
void FlushPendingDraws();
