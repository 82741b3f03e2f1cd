/*
 * Declares the C++ view of two managed classes whose structs add no data members of their own to
 * Object. Methods follow the managed names, including the get_ and set_ prefixes of properties,
 * because Material.cpp registers them by pointer under those names. Property setters and getters
 * mostly come in pairs, where the name overload looks up an identifier and continues in the
 * identifier overload. A material is obtained through New, which allocates the object and then
 * runs the matching Construct.
 */
#pragma once
// MovraEngine.Shader and MovraEngine.Material: shader lookup, global shader values and
// keywords, material creation and material properties by name or by property identifier.
// All state is native; the managed members convert names to identifiers, carry vectors
// and integers through the colour and float calls, and copy matrices.
#include <cstdint>

#include "platform/tressel/CoreLibrary.h"
#include "scripting-api/MovraEngine/Maths/Color.h"
#include "scripting-api/MovraEngine/Maths/Matrix4x4.h"
#include "scripting-api/MovraEngine/Maths/Vector.h"
#include "scripting-api/MovraEngine/Scripting/Object.h"

namespace MovraEngine
{
// Forward declarations are enough because this header uses both types through pointers only;
// Material.cpp includes the full definitions.
struct Texture;
struct ComputeBuffer;

// Texture-coordinate generation modes, as 32-bit integers.
enum class TexGenMode : int32_t
{
    // The numbers are part of the native interface: SetGlobalTexGenMode passes them on unchanged,
    // so reordering or renumbering the entries changes what the engine receives.
    None = 0,
    SphereMap = 1,
    // Because the enum is scoped, this name does not clash with the Object struct that Shader and
    // Material derive from.
    Object = 2,
    EyeLinear = 3,
    CubeReflect = 4,
    CubeNormal = 5,
};

// Static members act on global values and need no shader, while the instance members pass this to
// the engine and concern one shader. There is no New or Construct here, so a Shader pointer is
// obtained from the engine, for example through Find or Material::get_shader.
struct Shader : Object
{
    static Shader* Find(tressel::String* name);
    bool get_isSupported();
    static void EnableKeyword(tressel::String* keyword);
    static void DisableKeyword(tressel::String* keyword);
    int32_t get_maximumLOD();
    void set_maximumLOD(int32_t value);
    static int32_t get_globalMaximumLOD();
    static void set_globalMaximumLOD(int32_t value);
    int32_t get_renderQueue();
    // The name overload calls PropertyToID and then the overload below it. The same pairing is
    // used for floats, textures and matrices.
    static void SetGlobalColor(tressel::String* propertyName, Color color);
    static void SetGlobalColor(int32_t nameID, Color color);
    // Converted to a colour and sent through SetGlobalColor, so a vector and a colour set under
    // one name replace each other.
    static void SetGlobalVector(tressel::String* propertyName, Vector4 vector);
    static void SetGlobalVector(int32_t nameID, Vector4 vector);
    static void SetGlobalFloat(tressel::String* propertyName, float value);
    static void SetGlobalFloat(int32_t nameID, float value);
    static void SetGlobalInt(tressel::String* propertyName, int32_t value);
    static void SetGlobalInt(int32_t nameID, int32_t value);
    static void SetGlobalTexture(tressel::String* propertyName, Texture* texture);
    static void SetGlobalTexture(int32_t nameID, Texture* texture);
    static void SetGlobalMatrix(tressel::String* propertyName, Matrix4x4 matrix);
    static void SetGlobalMatrix(int32_t nameID, Matrix4x4 matrix);
    static void SetGlobalTexGenMode(tressel::String* propertyName, TexGenMode mode);
    static void SetGlobalTextureMatrixName(tressel::String* propertyName, tressel::String* matrixName);
    static void SetGlobalBuffer(tressel::String* propertyName, ComputeBuffer* buffer);
    // Turns a name into the identifier that the int32_t overloads of both classes accept. It is
    // static and asks the engine on each call.
    static int32_t PropertyToID(tressel::String* name);
    static void WarmupAllShaders();

    // Takes a reference because the address is passed on to the engine. The argument must be an
    // lvalue, which the public setter provides with its by-value parameter.
    static void INTERNAL_CALL_SetGlobalColor(int32_t nameID, Color& color);
    static void INTERNAL_CALL_SetGlobalMatrix(int32_t nameID, Matrix4x4& matrix);
};

// Adds no fields to Object, so a material's properties are read from the engine on each get and
// nothing on this side can become stale.
struct Material : Object
{
    // The three constructors: shader source text, shader, and a copy of a material.
    void Construct(tressel::String* contents);
    void Construct(Shader* shader);
    void Construct(Material* source);
    // Allocates and constructs in one step. Calling Construct directly is meant for an object that
    // has been allocated but not yet constructed.
    static Material* New(tressel::String* contents);
    static Material* New(Shader* shader);
    static Material* New(Material* source);

    Shader* get_shader();
    void set_shader(Shader* shader);
    Color get_color();
    void set_color(Color color);
    Texture* get_mainTexture();
    void set_mainTexture(Texture* texture);
    Vector2 get_mainTextureOffset();
    void set_mainTextureOffset(Vector2 offset);
    Vector2 get_mainTextureScale();
    void set_mainTextureScale(Vector2 scale);

    void SetColor(tressel::String* propertyName, Color color);
    void SetColor(int32_t nameID, Color color);
    Color GetColor(tressel::String* propertyName);
    Color GetColor(int32_t nameID);
    void SetVector(tressel::String* propertyName, Vector4 vector);
    void SetVector(int32_t nameID, Vector4 vector);
    Vector4 GetVector(tressel::String* propertyName);
    Vector4 GetVector(int32_t nameID);
    void SetTexture(tressel::String* propertyName, Texture* texture);
    void SetTexture(int32_t nameID, Texture* texture);
    Texture* GetTexture(tressel::String* propertyName);
    Texture* GetTexture(int32_t nameID);
    // Offset and scale have name overloads only, unlike the texture itself, which can also be set
    // by identifier.
    void SetTextureOffset(tressel::String* propertyName, Vector2 offset);
    Vector2 GetTextureOffset(tressel::String* propertyName);
    void SetTextureScale(tressel::String* propertyName, Vector2 scale);
    Vector2 GetTextureScale(tressel::String* propertyName);
    void SetMatrix(tressel::String* propertyName, Matrix4x4 matrix);
    void SetMatrix(int32_t nameID, Matrix4x4 matrix);
    Matrix4x4 GetMatrix(tressel::String* propertyName);
    Matrix4x4 GetMatrix(int32_t nameID);
    void SetFloat(tressel::String* propertyName, float value);
    void SetFloat(int32_t nameID, float value);
    float GetFloat(tressel::String* propertyName);
    float GetFloat(int32_t nameID);
    // Stored through SetFloat, so whole numbers are exact up to 16777216 in size; GetInt reads the
    // float back and converts it.
    void SetInt(tressel::String* propertyName, int32_t value);
    void SetInt(int32_t nameID, int32_t value);
    int32_t GetInt(tressel::String* propertyName);
    int32_t GetInt(int32_t nameID);
    void SetBuffer(tressel::String* propertyName, ComputeBuffer* buffer);
    bool HasProperty(tressel::String* propertyName);
    bool HasProperty(int32_t nameID);
    tressel::String* GetTag(tressel::String* tag, bool searchFallbacks, tressel::String* defaultValue);
    tressel::String* GetTag(tressel::String* tag, bool searchFallbacks);
    // Writes into the receiver: start and end are the inputs and t is passed to the engine without
    // clamping on this side.
    void Lerp(Material* start, Material* end, float t);
    int32_t get_passCount();
    bool SetPass(int32_t pass);
    int32_t get_renderQueue();
    void set_renderQueue(int32_t value);
    // Obsolete: "Use the Material constructor instead."
    static Material* Create(tressel::String* contents);
    void CopyPropertiesFromMaterial(Material* source);
    void EnableKeyword(tressel::String* keyword);
    void DisableKeyword(tressel::String* keyword);
    tressel::ArrayOf<tressel::String*>* get_shaderKeywords();
    void set_shaderKeywords(tressel::ArrayOf<tressel::String*>* keywords);

    static void INTERNAL_CALL_SetColor(Material* self, int32_t nameID, Color& color);
    // The reference is an output here, filled in by the engine, whereas the INTERNAL_CALL setters
    // below use theirs as input.
    static void Internal_GetTextureOffset(Material* self, tressel::String* propertyName, Vector2& offset);
    static void Internal_GetTextureScale(Material* self, tressel::String* propertyName, Vector2& scale);
    static void INTERNAL_CALL_SetTextureOffset(Material* self, tressel::String* propertyName, Vector2& offset);
    static void INTERNAL_CALL_SetTextureScale(Material* self, tressel::String* propertyName, Vector2& scale);
    static void INTERNAL_CALL_SetMatrix(Material* self, int32_t nameID, Matrix4x4& matrix);

    // The fixed property names of the main colour and the main texture.
    static constexpr const char* kMainColorName = "_Color";
    static constexpr const char* kMainTextureName = "_MainTex";
};

// Keeps every class of the managed rendering interface in the program; call before the
// run time starts.
void RegisterMovraEngineRendering();
} // namespace MovraEngine
