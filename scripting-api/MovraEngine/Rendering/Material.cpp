/*
 * Implements the managed Shader and Material classes as thin wrappers over native engine calls.
 * Static ClassDef objects describe both classes to the tressel run time, and the method bodies
 * forward to InternalCall, whose template arguments are the full signature text and the matching
 * C++ function type. Most overloads that take a property name turn it into an identifier through
 * Shader::PropertyToID and continue in the overload that takes the identifier. Vectors travel as
 * colours and integers as floats, while texture offsets, texture scales and buffers keep the name
 * down to the engine. The only mutable state held here is a pair of cached strings for the main
 * property names.
 */
#include "scripting-api/MovraEngine/Rendering/Material.h"

#include <cstring>

#include "platform/tressel/GCHandle.h"
#include "platform/tressel/Registration.h"
#include "scripting-api/MovraEngine/Rendering/ComputeBuffer.h"
#include "scripting-api/MovraEngine/Rendering/RenderingCall.h"
#include "scripting-api/MovraEngine/Rendering/Texture.h"
#include "scripting-api/MovraEngine/Scripting/EngineHelpers.h"

namespace MovraEngine
{
using tressel::ClassBuilder;
using tressel::ClassDef;
using tressel::String;

namespace
{
// Adjacent string literals are joined at compile time, so SHADER_CALL("Find(System.String)")
// becomes "MovraEngine.Shader::Find(System.String)". The argument must therefore be a literal; a
// variable would not compile, and the joined text has to be a constant to serve as a template
// argument.
#define SHADER_CALL(name) "MovraEngine.Shader::" name
#define MATERIAL_CALL(name) "MovraEngine.Material::" name

using StringArray = tressel::ArrayOf<String*>;

// A fixed property name as a managed string, made once and kept alive for the process.
String* FixedPropertyName(std::atomic<String*>& cache, const char* text)
{
    // The acquire load pairs with the release store below: a thread that sees a non-null pointer
    // also sees the string contents written before the pointer was published. A relaxed load would
    // lose that guarantee.
    String* name = cache.load(std::memory_order_acquire);
    if (name == nullptr)
    {
        name = tressel::NewString(text);
        // The returned handle is not kept, so nothing here can free it and the string stays
        // rooted. The cache is plain native memory, so the handle is what holds the string for the
        // collector. Create it before the store below, because other threads may use the pointer
        // as soon as it is published.
        tressel::NewGCHandle(name);
        cache.store(name, std::memory_order_release);
    }
    return name;
}

// Both caches start as null through constant initialisation, and the strings are made when the
// accessors below are first called. Building the statics of this file therefore allocates no
// managed string.
std::atomic<String*> s_MainColorName{nullptr};
std::atomic<String*> s_MainTextureName{nullptr};
String* MainColorName() { return FixedPropertyName(s_MainColorName, Material::kMainColorName); }
String* MainTextureName() { return FixedPropertyName(s_MainTextureName, Material::kMainTextureName); }

// Maps x, y, z, w to r, g, b, a in that order and does no scaling or clamping of its own. Every
// vector setter depends on this order, and VectorFromColor must stay its exact inverse or a vector
// would come back with its components swapped.
Color ColorFromVector(Vector4 v) { return Color(v.x, v.y, v.z, v.w); }
Vector4 VectorFromColor(Color c) { return Vector4(c.r, c.g, c.b, c.a); }

ClassDef<TexGenMode> s_TexGenMode(kEngineImageName, "MovraEngine", "TexGenMode");

// The builder callback lists the managed methods of Shader. The text names are what managed code
// sees, so renaming a C++ method is harmless while changing a quoted name changes the scripting
// interface. No constructor is registered: shaders come from calls such as Find or
// Material.get_shader.
ClassDef<Shader, Object> s_Shader(kEngineImageName, "MovraEngine", "Shader", [](ClassBuilder<Shader>& c) {
    c.Method<&Shader::Find>("Find");
    c.Method<&Shader::get_isSupported>("get_isSupported");
    c.Method<&Shader::EnableKeyword>("EnableKeyword");
    c.Method<&Shader::DisableKeyword>("DisableKeyword");
    c.Method<&Shader::get_maximumLOD>("get_maximumLOD");
    c.Method<&Shader::set_maximumLOD>("set_maximumLOD");
    c.Method<&Shader::get_globalMaximumLOD>("get_globalMaximumLOD");
    c.Method<&Shader::set_globalMaximumLOD>("set_globalMaximumLOD");
    c.Method<&Shader::get_renderQueue>("get_renderQueue");
    // The cast picks one overload, since the bare name SetGlobalColor is ambiguous as a template
    // argument. Both overloads are registered under the same managed name and differ in their
    // parameter types. These methods are static, so the cast names a plain function pointer; the
    // Material entries below need a member pointer.
    c.Method<static_cast<void (*)(String*, Color)>(&Shader::SetGlobalColor)>("SetGlobalColor");
    c.Method<static_cast<void (*)(int32_t, Color)>(&Shader::SetGlobalColor)>("SetGlobalColor");
    c.Method<static_cast<void (*)(String*, Vector4)>(&Shader::SetGlobalVector)>("SetGlobalVector");
    c.Method<static_cast<void (*)(int32_t, Vector4)>(&Shader::SetGlobalVector)>("SetGlobalVector");
    c.Method<static_cast<void (*)(String*, float)>(&Shader::SetGlobalFloat)>("SetGlobalFloat");
    c.Method<static_cast<void (*)(int32_t, float)>(&Shader::SetGlobalFloat)>("SetGlobalFloat");
    c.Method<static_cast<void (*)(String*, int32_t)>(&Shader::SetGlobalInt)>("SetGlobalInt");
    c.Method<static_cast<void (*)(int32_t, int32_t)>(&Shader::SetGlobalInt)>("SetGlobalInt");
    c.Method<static_cast<void (*)(String*, Texture*)>(&Shader::SetGlobalTexture)>("SetGlobalTexture");
    c.Method<static_cast<void (*)(int32_t, Texture*)>(&Shader::SetGlobalTexture)>("SetGlobalTexture");
    c.Method<static_cast<void (*)(String*, Matrix4x4)>(&Shader::SetGlobalMatrix)>("SetGlobalMatrix");
    c.Method<static_cast<void (*)(int32_t, Matrix4x4)>(&Shader::SetGlobalMatrix)>("SetGlobalMatrix");
    c.Method<&Shader::SetGlobalTexGenMode>("SetGlobalTexGenMode");
    c.Method<&Shader::SetGlobalTextureMatrixName>("SetGlobalTextureMatrixName");
    c.Method<&Shader::SetGlobalBuffer>("SetGlobalBuffer");
    c.Method<&Shader::PropertyToID>("PropertyToID");
    c.Method<&Shader::WarmupAllShaders>("WarmupAllShaders");
    // The by-reference forms are registered as private methods. Public callers reach them through
    // SetGlobalColor and SetGlobalMatrix, which pass their own copy of the value.
    c.Method<&Shader::INTERNAL_CALL_SetGlobalColor>("INTERNAL_CALL_SetGlobalColor", kPrivateMethod);
    c.Method<&Shader::INTERNAL_CALL_SetGlobalMatrix>("INTERNAL_CALL_SetGlobalMatrix", kPrivateMethod);
}, tressel::kTypePublic | tressel::kTypeSealed);

// Unlike Shader, this definition passes no type flags and takes the defaults of ClassDef. Name and
// identifier overloads are registered side by side, so a new property kind normally needs two
// entries here as well as two declarations in the header.
ClassDef<Material, Object> s_Material(kEngineImageName, "MovraEngine", "Material", [](ClassBuilder<Material>& c) {
    // The three Construct overloads become three managed constructors, told apart by parameter
    // type alone.
    c.Constructor<static_cast<void (Material::*)(String*)>(&Material::Construct)>();
    c.Constructor<static_cast<void (Material::*)(Shader*)>(&Material::Construct)>();
    c.Constructor<static_cast<void (Material::*)(Material*)>(&Material::Construct)>();
    c.Method<&Material::get_shader>("get_shader");
    c.Method<&Material::set_shader>("set_shader");
    c.Method<&Material::get_color>("get_color");
    c.Method<&Material::set_color>("set_color");
    c.Method<&Material::get_mainTexture>("get_mainTexture");
    c.Method<&Material::set_mainTexture>("set_mainTexture");
    c.Method<&Material::get_mainTextureOffset>("get_mainTextureOffset");
    c.Method<&Material::set_mainTextureOffset>("set_mainTextureOffset");
    c.Method<&Material::get_mainTextureScale>("get_mainTextureScale");
    c.Method<&Material::set_mainTextureScale>("set_mainTextureScale");
    c.Method<static_cast<void (Material::*)(String*, Color)>(&Material::SetColor)>("SetColor");
    c.Method<static_cast<void (Material::*)(int32_t, Color)>(&Material::SetColor)>("SetColor");
    c.Method<static_cast<Color (Material::*)(String*)>(&Material::GetColor)>("GetColor");
    c.Method<static_cast<Color (Material::*)(int32_t)>(&Material::GetColor)>("GetColor");
    c.Method<static_cast<void (Material::*)(String*, Vector4)>(&Material::SetVector)>("SetVector");
    c.Method<static_cast<void (Material::*)(int32_t, Vector4)>(&Material::SetVector)>("SetVector");
    c.Method<static_cast<Vector4 (Material::*)(String*)>(&Material::GetVector)>("GetVector");
    c.Method<static_cast<Vector4 (Material::*)(int32_t)>(&Material::GetVector)>("GetVector");
    c.Method<static_cast<void (Material::*)(String*, Texture*)>(&Material::SetTexture)>("SetTexture");
    c.Method<static_cast<void (Material::*)(int32_t, Texture*)>(&Material::SetTexture)>("SetTexture");
    c.Method<static_cast<Texture* (Material::*)(String*)>(&Material::GetTexture)>("GetTexture");
    c.Method<static_cast<Texture* (Material::*)(int32_t)>(&Material::GetTexture)>("GetTexture");
    c.Method<&Material::SetTextureOffset>("SetTextureOffset");
    c.Method<&Material::GetTextureOffset>("GetTextureOffset");
    c.Method<&Material::SetTextureScale>("SetTextureScale");
    c.Method<&Material::GetTextureScale>("GetTextureScale");
    c.Method<static_cast<void (Material::*)(String*, Matrix4x4)>(&Material::SetMatrix)>("SetMatrix");
    c.Method<static_cast<void (Material::*)(int32_t, Matrix4x4)>(&Material::SetMatrix)>("SetMatrix");
    c.Method<static_cast<Matrix4x4 (Material::*)(String*)>(&Material::GetMatrix)>("GetMatrix");
    c.Method<static_cast<Matrix4x4 (Material::*)(int32_t)>(&Material::GetMatrix)>("GetMatrix");
    c.Method<static_cast<void (Material::*)(String*, float)>(&Material::SetFloat)>("SetFloat");
    c.Method<static_cast<void (Material::*)(int32_t, float)>(&Material::SetFloat)>("SetFloat");
    c.Method<static_cast<float (Material::*)(String*)>(&Material::GetFloat)>("GetFloat");
    c.Method<static_cast<float (Material::*)(int32_t)>(&Material::GetFloat)>("GetFloat");
    c.Method<static_cast<void (Material::*)(String*, int32_t)>(&Material::SetInt)>("SetInt");
    c.Method<static_cast<void (Material::*)(int32_t, int32_t)>(&Material::SetInt)>("SetInt");
    c.Method<static_cast<int32_t (Material::*)(String*)>(&Material::GetInt)>("GetInt");
    c.Method<static_cast<int32_t (Material::*)(int32_t)>(&Material::GetInt)>("GetInt");
    c.Method<&Material::SetBuffer>("SetBuffer");
    c.Method<static_cast<bool (Material::*)(String*)>(&Material::HasProperty)>("HasProperty");
    c.Method<static_cast<bool (Material::*)(int32_t)>(&Material::HasProperty)>("HasProperty");
    // Two entries give managed callers the choice of leaving out the default value; the shorter
    // overload supplies one itself.
    c.Method<static_cast<String* (Material::*)(String*, bool, String*)>(&Material::GetTag)>("GetTag");
    c.Method<static_cast<String* (Material::*)(String*, bool)>(&Material::GetTag)>("GetTag");
    c.Method<&Material::Lerp>("Lerp");
    c.Method<&Material::get_passCount>("get_passCount");
    c.Method<&Material::SetPass>("SetPass");
    c.Method<&Material::get_renderQueue>("get_renderQueue");
    c.Method<&Material::set_renderQueue>("set_renderQueue");
    c.Method<&Material::Create>("Create");
    // The method is named by text here, so the string must be spelled like the registration on the
    // line before.
    DeclareObsolete(c.GetClass(), "Create", "Use the Material constructor instead.");
    c.Method<&Material::CopyPropertiesFromMaterial>("CopyPropertiesFromMaterial");
    c.Method<&Material::EnableKeyword>("EnableKeyword");
    c.Method<&Material::DisableKeyword>("DisableKeyword");
    c.Method<&Material::get_shaderKeywords>("get_shaderKeywords");
    c.Method<&Material::set_shaderKeywords>("set_shaderKeywords");
    c.Method<&Material::INTERNAL_CALL_SetColor>("INTERNAL_CALL_SetColor", kPrivateMethod);
    c.Method<&Material::Internal_GetTextureOffset>("Internal_GetTextureOffset", kPrivateMethod);
    c.Method<&Material::Internal_GetTextureScale>("Internal_GetTextureScale", kPrivateMethod);
    c.Method<&Material::INTERNAL_CALL_SetTextureOffset>("INTERNAL_CALL_SetTextureOffset", kPrivateMethod);
    c.Method<&Material::INTERNAL_CALL_SetTextureScale>("INTERNAL_CALL_SetTextureScale", kPrivateMethod);
    c.Method<&Material::INTERNAL_CALL_SetMatrix>("INTERNAL_CALL_SetMatrix", kPrivateMethod);
});
} // namespace

// --- Shader ---

Shader* Shader::Find(String* name) { return InternalCall<SHADER_CALL("Find(System.String)"), Shader*(String*)>(name); }
// Instance calls pass this as the first native argument, although the signature text lists just
// the declared managed parameters. The function type therefore has one parameter more than the
// text, and both must be changed together.
bool Shader::get_isSupported() { return InternalCall<SHADER_CALL("get_isSupported()"), bool(Shader*)>(this); }
void Shader::EnableKeyword(String* keyword)
{
    // No shader is passed: the keyword switch is global. Material::EnableKeyword uses the same
    // method name but passes the material, so it addresses that one object.
    InternalCall<SHADER_CALL("EnableKeyword(System.String)"), void(String*)>(keyword);
}
void Shader::DisableKeyword(String* keyword)
{
    InternalCall<SHADER_CALL("DisableKeyword(System.String)"), void(String*)>(keyword);
}
int32_t Shader::get_maximumLOD() { return InternalCall<SHADER_CALL("get_maximumLOD()"), int32_t(Shader*)>(this); }
void Shader::set_maximumLOD(int32_t value)
{
    InternalCall<SHADER_CALL("set_maximumLOD(System.Int32)"), void(Shader*, int32_t)>(this, value);
}
// Takes no shader, in contrast to get_maximumLOD above, which passes this and so reads the value
// of one shader.
int32_t Shader::get_globalMaximumLOD() { return InternalCall<SHADER_CALL("get_globalMaximumLOD()"), int32_t()>(); }
void Shader::set_globalMaximumLOD(int32_t value)
{
    InternalCall<SHADER_CALL("set_globalMaximumLOD(System.Int32)"), void(int32_t)>(value);
}
int32_t Shader::get_renderQueue() { return InternalCall<SHADER_CALL("get_renderQueue()"), int32_t(Shader*)>(this); }

// Two native calls happen per use: PropertyToID for the name, then the setter itself. Callers that
// already hold an identifier skip the first one by using the overload below.
void Shader::SetGlobalColor(String* propertyName, Color color) { SetGlobalColor(PropertyToID(propertyName), color); }
// The parameter is a by-value copy, which is what allows it to bind to the non-const reference of
// the internal call without exposing the caller's colour.
void Shader::SetGlobalColor(int32_t nameID, Color color) { INTERNAL_CALL_SetGlobalColor(nameID, color); }
void Shader::INTERNAL_CALL_SetGlobalColor(int32_t nameID, Color& color)
{
    // The engine receives the address of the colour, written as "Color&" in the signature text and
    // Color* in the function type. The pointer refers to a local copy of SetGlobalColor, so it is
    // valid for the duration of the call and no longer.
    InternalCall<SHADER_CALL("INTERNAL_CALL_SetGlobalColor(System.Int32,MovraEngine.Color&)"), void(int32_t, Color*)>(
        nameID, &color);
}
void Shader::SetGlobalVector(String* propertyName, Vector4 vector)
{
    // There is no separate vector call: the vector goes through the colour path, so (1, 2, 3, 4)
    // is handed on as r 1, g 2, b 3, a 4. A change to SetGlobalColor also changes vectors.
    SetGlobalColor(propertyName, ColorFromVector(vector));
}
void Shader::SetGlobalVector(int32_t nameID, Vector4 vector) { SetGlobalColor(nameID, ColorFromVector(vector)); }
void Shader::SetGlobalFloat(String* propertyName, float value) { SetGlobalFloat(PropertyToID(propertyName), value); }
void Shader::SetGlobalFloat(int32_t nameID, float value)
{
    InternalCall<SHADER_CALL("SetGlobalFloat(System.Int32,System.Single)"), void(int32_t, float)>(nameID, value);
}
void Shader::SetGlobalInt(String* propertyName, int32_t value)
{
    // Integers are sent as floats, which hold every whole number up to 16777216 exactly. Beyond
    // that neighbours merge: 16777217 is sent as 16777216.
    SetGlobalFloat(propertyName, static_cast<float>(value));
}
void Shader::SetGlobalInt(int32_t nameID, int32_t value) { SetGlobalFloat(nameID, static_cast<float>(value)); }
void Shader::SetGlobalTexture(String* propertyName, Texture* texture)
{
    SetGlobalTexture(PropertyToID(propertyName), texture);
}
void Shader::SetGlobalTexture(int32_t nameID, Texture* texture)
{
    // The texture pointer is forwarded without a check, so the handling of null is left to the
    // engine.
    InternalCall<SHADER_CALL("SetGlobalTexture(System.Int32,MovraEngine.Texture)"), void(int32_t, Texture*)>(nameID,
                                                                                                            texture);
}
void Shader::SetGlobalMatrix(String* propertyName, Matrix4x4 matrix)
{
    SetGlobalMatrix(PropertyToID(propertyName), matrix);
}
void Shader::SetGlobalMatrix(int32_t nameID, Matrix4x4 matrix)
{
    // The argument is a copy already: the caller's matrix is never handed out.
    INTERNAL_CALL_SetGlobalMatrix(nameID, matrix);
}
void Shader::INTERNAL_CALL_SetGlobalMatrix(int32_t nameID, Matrix4x4& matrix)
{
    // The matrix goes by address, like the colour above. The pointer is to the by-value parameter
    // of SetGlobalMatrix, which stays alive until this call returns.
    InternalCall<SHADER_CALL("INTERNAL_CALL_SetGlobalMatrix(System.Int32,MovraEngine.Matrix4x4&)"),
                 void(int32_t, Matrix4x4*)>(nameID, &matrix);
}
void Shader::SetGlobalTexGenMode(String* propertyName, TexGenMode mode)
{
    // The name is passed as a string here, without PropertyToID, and the enum crosses as its
    // 32-bit value. The function type must keep int32_t in that position to match the cast.
    InternalCall<SHADER_CALL("SetGlobalTexGenMode(System.String,MovraEngine.TexGenMode)"), void(String*, int32_t)>(
        propertyName, static_cast<int32_t>(mode));
}
void Shader::SetGlobalTextureMatrixName(String* propertyName, String* matrixName)
{
    InternalCall<SHADER_CALL("SetGlobalTextureMatrixName(System.String,System.String)"), void(String*, String*)>(
        propertyName, matrixName);
}
void Shader::SetGlobalBuffer(String* propertyName, ComputeBuffer* buffer)
{
    // Buffers are bound by name, and there is no identifier overload to fall back on. The same
    // holds for Material::SetBuffer.
    InternalCall<SHADER_CALL("SetGlobalBuffer(System.String,MovraEngine.ComputeBuffer)"),
                 void(String*, ComputeBuffer*)>(propertyName, buffer);
}
int32_t Shader::PropertyToID(String* name)
{
    // The single place where names become identifiers, for Shader and Material alike. Nothing is
    // cached on this side, so each name overload asks the engine again.
    return InternalCall<SHADER_CALL("PropertyToID(System.String)"), int32_t(String*)>(name);
}
void Shader::WarmupAllShaders() { InternalCall<SHADER_CALL("WarmupAllShaders()"), void()>(); }

// --- Material ---

void Material::Construct(String* contents)
{
    // The base part is constructed first, then the engine is asked to create the native side for
    // this object. The other two constructors keep the same order and differ only in the creation
    // call.
    Object::Construct();
    InternalCall<MATERIAL_CALL("Internal_CreateWithString(MovraEngine.Material,System.String)"),
                 void(Material*, String*)>(this, contents);
}
void Material::Construct(Shader* shader)
{
    Object::Construct();
    // The creation calls name the new material explicitly, so the text lists MovraEngine.Material
    // first, followed by the constructor argument.
    InternalCall<MATERIAL_CALL("Internal_CreateWithShader(MovraEngine.Material,MovraEngine.Shader)"),
                 void(Material*, Shader*)>(this, shader);
}
void Material::Construct(Material* source)
{
    Object::Construct();
    InternalCall<MATERIAL_CALL("Internal_CreateWithMaterial(MovraEngine.Material,MovraEngine.Material)"),
                 void(Material*, Material*)>(this, source);
}

namespace
{
template <class A>
Material* NewMaterial(A argument)
{
    // NewObject gives the managed object and Construct then runs the managed constructor on it.
    // Until Construct has returned, the native creation call has not been made, so the pointer
    // must not be handed out between the two steps.
    auto* material = static_cast<Material*>(tressel::NewObject(tressel::ClassOf<Material>()));
    // The overload follows from the type of the argument: a String* reaches the source-text
    // constructor, a Shader* the shader one and a Material* the copying one.
    material->Construct(argument);
    return material;
}
} // namespace

// A bare nullptr does not compile as argument, because it fits all three overloads equally well;
// cast it to the intended pointer type.
Material* Material::New(String* contents) { return NewMaterial(contents); }
Material* Material::New(Shader* shader) { return NewMaterial(shader); }
Material* Material::New(Material* source) { return NewMaterial(source); }
Material* Material::Create(String* contents) { return New(contents); }

Shader* Material::get_shader() { return InternalCall<MATERIAL_CALL("get_shader()"), Shader*(Material*)>(this); }
void Material::set_shader(Shader* shader)
{
    InternalCall<MATERIAL_CALL("set_shader(MovraEngine.Shader)"), void(Material*, Shader*)>(this, shader);
}
// Reads "_Color" through the name overload, so the path is the cached string, PropertyToID, then
// the native GetColor. The main texture accessors below work the same way with "_MainTex".
Color Material::get_color() { return GetColor(MainColorName()); }
void Material::set_color(Color color) { SetColor(MainColorName(), color); }
Texture* Material::get_mainTexture() { return GetTexture(MainTextureName()); }
void Material::set_mainTexture(Texture* texture) { SetTexture(MainTextureName(), texture); }
// Offset and scale are stored per texture property, which is why the main texture name is passed
// here too.
Vector2 Material::get_mainTextureOffset() { return GetTextureOffset(MainTextureName()); }
void Material::set_mainTextureOffset(Vector2 offset) { SetTextureOffset(MainTextureName(), offset); }
Vector2 Material::get_mainTextureScale() { return GetTextureScale(MainTextureName()); }
void Material::set_mainTextureScale(Vector2 scale) { SetTextureScale(MainTextureName(), scale); }

void Material::SetColor(String* propertyName, Color color) { SetColor(Shader::PropertyToID(propertyName), color); }
// Passes the by-value parameter as a reference, and this explicitly as self, because the internal
// call is a static method.
void Material::SetColor(int32_t nameID, Color color) { INTERNAL_CALL_SetColor(this, nameID, color); }
void Material::INTERNAL_CALL_SetColor(Material* self, int32_t nameID, Color& color)
{
    // Since the method is static, the material appears in the signature text as an ordinary first
    // parameter, unlike in the instance calls around it.
    InternalCall<MATERIAL_CALL("INTERNAL_CALL_SetColor(MovraEngine.Material,System.Int32,MovraEngine.Color&)"),
                 void(Material*, int32_t, Color*)>(self, nameID, &color);
}
Color Material::GetColor(String* propertyName) { return GetColor(Shader::PropertyToID(propertyName)); }
Color Material::GetColor(int32_t nameID)
{
    // The getter returns the colour by value, while the setter sends an address. The two function
    // types are not mirror images, so do not derive one from the other.
    return InternalCall<MATERIAL_CALL("GetColor(System.Int32)"), Color(Material*, int32_t)>(this, nameID);
}
void Material::SetVector(String* propertyName, Vector4 vector) { SetColor(propertyName, ColorFromVector(vector)); }
void Material::SetVector(int32_t nameID, Vector4 vector) { SetColor(nameID, ColorFromVector(vector)); }
// Undoes ColorFromVector component by component, so the vector is read from the same property that
// SetVector and SetColor write.
Vector4 Material::GetVector(String* propertyName) { return VectorFromColor(GetColor(propertyName)); }
Vector4 Material::GetVector(int32_t nameID) { return VectorFromColor(GetColor(nameID)); }
void Material::SetTexture(String* propertyName, Texture* texture)
{
    SetTexture(Shader::PropertyToID(propertyName), texture);
}
void Material::SetTexture(int32_t nameID, Texture* texture)
{
    InternalCall<MATERIAL_CALL("SetTexture(System.Int32,MovraEngine.Texture)"), void(Material*, int32_t, Texture*)>(
        this, nameID, texture);
}
Texture* Material::GetTexture(String* propertyName) { return GetTexture(Shader::PropertyToID(propertyName)); }
Texture* Material::GetTexture(int32_t nameID)
{
    return InternalCall<MATERIAL_CALL("GetTexture(System.Int32)"), Texture*(Material*, int32_t)>(this, nameID);
}
void Material::SetTextureOffset(String* propertyName, Vector2 offset)
{
    // Offsets and scales are addressed by name down to the engine. No identifier overload exists,
    // and PropertyToID is not involved.
    INTERNAL_CALL_SetTextureOffset(this, propertyName, offset);
}
void Material::INTERNAL_CALL_SetTextureOffset(Material* self, String* propertyName, Vector2& offset)
{
    InternalCall<MATERIAL_CALL(
                     "INTERNAL_CALL_SetTextureOffset(MovraEngine.Material,System.String,MovraEngine.Vector2&)"),
                 void(Material*, String*, Vector2*)>(self, propertyName, &offset);
}
Vector2 Material::GetTextureOffset(String* propertyName)
{
    Vector2 offset;
    // The engine writes the result through the reference into the local, which is then returned by
    // value.
    Internal_GetTextureOffset(this, propertyName, offset);
    return offset;
}
void Material::Internal_GetTextureOffset(Material* self, String* propertyName, Vector2& offset)
{
    InternalCall<MATERIAL_CALL("Internal_GetTextureOffset(MovraEngine.Material,System.String,MovraEngine.Vector2&)"),
                 void(Material*, String*, Vector2*)>(self, propertyName, &offset);
}
void Material::SetTextureScale(String* propertyName, Vector2 scale)
{
    INTERNAL_CALL_SetTextureScale(this, propertyName, scale);
}
void Material::INTERNAL_CALL_SetTextureScale(Material* self, String* propertyName, Vector2& scale)
{
    InternalCall<MATERIAL_CALL(
                     "INTERNAL_CALL_SetTextureScale(MovraEngine.Material,System.String,MovraEngine.Vector2&)"),
                 void(Material*, String*, Vector2*)>(self, propertyName, &scale);
}
Vector2 Material::GetTextureScale(String* propertyName)
{
    Vector2 scale;
    // Same out-parameter pattern as GetTextureOffset, with its own local, so the pointer given to
    // the engine does not outlive this function.
    Internal_GetTextureScale(this, propertyName, scale);
    return scale;
}
void Material::Internal_GetTextureScale(Material* self, String* propertyName, Vector2& scale)
{
    InternalCall<MATERIAL_CALL("Internal_GetTextureScale(MovraEngine.Material,System.String,MovraEngine.Vector2&)"),
                 void(Material*, String*, Vector2*)>(self, propertyName, &scale);
}
void Material::SetMatrix(String* propertyName, Matrix4x4 matrix)
{
    SetMatrix(Shader::PropertyToID(propertyName), matrix);
}
// The matrix parameter is already a copy, so its address can be passed on without giving the
// engine access to the caller's matrix.
void Material::SetMatrix(int32_t nameID, Matrix4x4 matrix) { INTERNAL_CALL_SetMatrix(this, nameID, matrix); }
void Material::INTERNAL_CALL_SetMatrix(Material* self, int32_t nameID, Matrix4x4& matrix)
{
    InternalCall<MATERIAL_CALL("INTERNAL_CALL_SetMatrix(MovraEngine.Material,System.Int32,MovraEngine.Matrix4x4&)"),
                 void(Material*, int32_t, Matrix4x4*)>(self, nameID, &matrix);
}
Matrix4x4 Material::GetMatrix(String* propertyName) { return GetMatrix(Shader::PropertyToID(propertyName)); }
Matrix4x4 Material::GetMatrix(int32_t nameID)
{
    return InternalCall<MATERIAL_CALL("GetMatrix(System.Int32)"), Matrix4x4(Material*, int32_t)>(this, nameID);
}
void Material::SetFloat(String* propertyName, float value) { SetFloat(Shader::PropertyToID(propertyName), value); }
void Material::SetFloat(int32_t nameID, float value)
{
    InternalCall<MATERIAL_CALL("SetFloat(System.Int32,System.Single)"), void(Material*, int32_t, float)>(this, nameID,
                                                                                                        value);
}
float Material::GetFloat(String* propertyName) { return GetFloat(Shader::PropertyToID(propertyName)); }
float Material::GetFloat(int32_t nameID)
{
    return InternalCall<MATERIAL_CALL("GetFloat(System.Int32)"), float(Material*, int32_t)>(this, nameID);
}
// Shares the float property of the same name: SetInt(name, 3) and SetFloat(name, 3.0f) issue the
// same native call. Values beyond 16777216 in size can lose their lowest bits in the conversion.
void Material::SetInt(String* propertyName, int32_t value) { SetFloat(propertyName, static_cast<float>(value)); }
void Material::SetInt(int32_t nameID, int32_t value) { SetFloat(nameID, static_cast<float>(value)); }
// Reads the float and converts it through TruncateToInt32 instead of a plain cast, which is
// undefined behaviour in C++ when the value does not fit into an int32_t.
int32_t Material::GetInt(String* propertyName) { return TruncateToInt32(GetFloat(propertyName)); }
int32_t Material::GetInt(int32_t nameID) { return TruncateToInt32(GetFloat(nameID)); }
void Material::SetBuffer(String* propertyName, ComputeBuffer* buffer)
{
    InternalCall<MATERIAL_CALL("SetBuffer(System.String,MovraEngine.ComputeBuffer)"),
                 void(Material*, String*, ComputeBuffer*)>(this, propertyName, buffer);
}
bool Material::HasProperty(String* propertyName) { return HasProperty(Shader::PropertyToID(propertyName)); }
bool Material::HasProperty(int32_t nameID)
{
    return InternalCall<MATERIAL_CALL("HasProperty(System.Int32)"), bool(Material*, int32_t)>(this, nameID);
}
String* Material::GetTag(String* tag, bool searchFallbacks, String* defaultValue)
{
    return InternalCall<MATERIAL_CALL("GetTag(System.String,System.Boolean,System.String)"),
                        String*(Material*, String*, bool, String*)>(this, tag, searchFallbacks, defaultValue);
}
// Supplies a newly made managed string as the default, not a null pointer, so each call allocates
// one.
String* Material::GetTag(String* tag, bool searchFallbacks) { return GetTag(tag, searchFallbacks, tressel::NewString("")); }
void Material::Lerp(Material* start, Material* end, float t)
{
    // The receiver comes first, ahead of start and end. All three have the same type, so the
    // compiler would not notice if they were swapped.
    InternalCall<MATERIAL_CALL("Lerp(MovraEngine.Material,MovraEngine.Material,System.Single)"),
                 void(Material*, Material*, Material*, float)>(this, start, end, t);
}
int32_t Material::get_passCount() { return InternalCall<MATERIAL_CALL("get_passCount()"), int32_t(Material*)>(this); }
bool Material::SetPass(int32_t pass)
{
    // The pass index is not checked against get_passCount here, and the engine's answer is
    // returned unchanged.
    return InternalCall<MATERIAL_CALL("SetPass(System.Int32)"), bool(Material*, int32_t)>(this, pass);
}
int32_t Material::get_renderQueue()
{
    return InternalCall<MATERIAL_CALL("get_renderQueue()"), int32_t(Material*)>(this);
}
void Material::set_renderQueue(int32_t value)
{
    InternalCall<MATERIAL_CALL("set_renderQueue(System.Int32)"), void(Material*, int32_t)>(this, value);
}
void Material::CopyPropertiesFromMaterial(Material* source)
{
    // The receiver is the destination and source is the argument, both of type Material*, so their
    // order matters.
    InternalCall<MATERIAL_CALL("CopyPropertiesFromMaterial(MovraEngine.Material)"), void(Material*, Material*)>(
        this, source);
}
void Material::EnableKeyword(String* keyword)
{
    InternalCall<MATERIAL_CALL("EnableKeyword(System.String)"), void(Material*, String*)>(this, keyword);
}
void Material::DisableKeyword(String* keyword)
{
    InternalCall<MATERIAL_CALL("DisableKeyword(System.String)"), void(Material*, String*)>(this, keyword);
}
StringArray* Material::get_shaderKeywords()
{
    return InternalCall<MATERIAL_CALL("get_shaderKeywords()"), StringArray*(Material*)>(this);
}
void Material::set_shaderKeywords(StringArray* keywords)
{
    // Hands over the whole keyword array in one call, in contrast to EnableKeyword and
    // DisableKeyword, which take one keyword at a time.
    InternalCall<MATERIAL_CALL("set_shaderKeywords(System.String[])"), void(Material*, StringArray*)>(this, keywords);
}

namespace detail
{
// Has no work to do when it runs. A reference to it from another file makes the linker take this
// object file out of a static library, and with it the static ClassDef objects above; otherwise
// they could be dropped and the classes would not be registered.
void LinkMaterial() {}
} // namespace detail
} // namespace MovraEngine
