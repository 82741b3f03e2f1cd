#pragma once
// Material: a shader and its property values, the asset a renderer draws with. This build
// keeps what primitive creation needs: the shader reference and the shared default
// material. Stored as a named asset (its name only) until properties have code.
#include <cstdint>

#include "Runtime/Objects/NamedObject.h"

class Material : public NamedObject
{
public:
    static constexpr int kClassId = 21;
    static const char* GetClassStringStatic() { return "Material"; }
    Material(MemoryLabel label, int mode) : NamedObject(label, mode) {}
    int GetClassIdOfInstance() const override { return kClassId; }

    int32_t GetShaderID() const { return m_ShaderID; }

    // A new material named after the shader, with the given hide flags; null when the
    // shader is missing or the class has no code registered.
    static Material* CreateMaterial(Object* shader, int hideFlags);
    // The process-wide default material, made again when it was destroyed: its shader is
    // the error shader of the built-in resources while no "Diffuse" shader can be looked
    // up by name. Null when there is no shader at all.
    static Material* GetDefault();

private:
    int32_t m_ShaderID = 0;
};

// Adds the class registration of Material (class ID 21).
void RegisterMaterialClass();
