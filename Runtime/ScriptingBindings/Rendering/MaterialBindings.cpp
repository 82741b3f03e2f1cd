// Internal calls of Material and Shader: creation, shader assignment, typed property
// access, texture placement, keywords, tags, interpolation, pass selection; shader lookup,
// level of detail, global keywords and the global property sheet.
#include "Runtime/ScriptingBindings/Rendering/RenderingBindings.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "Runtime/Camera/Rendering/RenderLoopServices.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/GfxDevice/ComputeBuffer.h"
#include "Runtime/Scripting/InternalCallRegistry.h"
#include "Runtime/Scripting/ScriptApi.h"
#include "Runtime/Scripting/ScriptingWrapper.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Prismel/RuntimeShader.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderKeywords.h"
#include "Runtime/Shaders/TexEnvTexture.h"
#include "base/FormatString.h"
#include "base/Logging.h"
#include "platform/tressel/CoreLibrary.h"
#include "platform/tressel/Registration.h"

namespace RenderingBindings
{
namespace
{
// Script passes its two-component vectors by pointer to this layout, so the fields must remain two
// floats with x first.
struct Vector2Value
{
    float x;
    float y;
};

// The managed compute buffer: its first field holds the native buffer.
struct ManagedComputeBuffer : tressel::Object
{
    ::ComputeBuffer* native;
};

// Strict this: a null, dead or other object raises System.NullReferenceException.
::Material& ThisMaterial(ScriptingObjectPtr self)
{
    ::Material* material = dynamic_cast<::Material*>(ScriptApi::ObjectFromManagedChecked<::Object>(self));
    // The cast gives null for an object that is not a Material, and the raise must not return
    // because the pointer is dereferenced next.
    if (material == nullptr)
        ScriptApi::RaiseNullReferenceEmpty();
    return *material;
}

::Shader& ThisShader(ScriptingObjectPtr self)
{
    ::Shader* shader = dynamic_cast<::Shader*>(ScriptApi::ObjectFromManagedChecked<::Object>(self));
    // Same rule as for materials: a failed cast has to leave through the exception and never reach
    // the dereference.
    if (shader == nullptr)
        ScriptApi::RaiseNullReferenceEmpty();
    return *shader;
}

// The forgiving counterpart of ThisMaterial and ThisShader: an object of another native type
// becomes null without an exception. It serves arguments for which null has a meaning or gets its
// own error message.
template <class T>
T* LenientObject(ScriptingObjectPtr object)
{
    return dynamic_cast<T*>(ScriptApi::ObjectFromManaged<::Object>(object));
}

// Checks a pointer that came from script and raises a null reference exception with the text
// "(null)" if it is null. It serves outputs and inputs alike; callers with a const input cast the
// const away just to fit the signature and then only read the value.
template <class T>
T& OutValue(T* pointer)
{
    if (pointer == nullptr)
        ScriptApi::RaiseNullReference("(null)");
    return *pointer;
}

// Folds a null managed string into an empty one, so callers such as the keyword functions cannot
// tell the two apart.
std::string Utf8OrEmpty(ScriptingStringPtr text)
{
    return text != nullptr ? ScriptApi::StringToUtf8(text) : std::string();
}

// A property name as its identifier; -1 for a null name.
int PropertyID(ScriptingStringPtr name)
{
    if (name == nullptr)
        return -1;
    // Names and integer IDs are interchangeable from here on: the functions that take a name
    // convert it here, and the others receive the ID that Shader_PropertyToID returned to the
    // script.
    return FastPropertyName(ScriptApi::StringToUtf8(name).c_str()).index;
}

// Reduces a managed compute buffer to its native ID, or 0 when the object or its native buffer is
// null. The cast has no runtime type check, so the argument must really be a managed compute
// buffer.
uint64_t BufferHandle(ScriptingObjectPtr buffer)
{
    const ManagedComputeBuffer* managed = reinterpret_cast<const ManagedComputeBuffer*>(buffer);
    if (managed == nullptr || managed->native == nullptr)
        return 0;
    return managed->native->id;
}

// The global sheet's texture entry of the name, made when the property has none yet, so
// that settings made before the texture hold once it is set.
Prismel::TexEnv* GlobalTexEnv(int nameID)
{
    return Prismel::GetGlobalProperties().GetOrCreateTexEnv(nameID);
}
} // namespace

// ---- Material ----

ScriptingObjectPtr Material_get_shader(ScriptingObjectPtr self)
{
    return GetScriptingWrapper(ThisMaterial(self).GetShader());
}

void Material_set_shader(ScriptingObjectPtr self, ScriptingObjectPtr shader)
{
    // A null or non-Shader argument reaches SetShader as null; only a bad this raises here.
    ThisMaterial(self).SetShader(LenientObject<::Shader>(shader));
}

// The material is resolved before the colour pointer is checked, so a bad this is the error
// reported when both are wrong.
void Material_INTERNAL_CALL_SetColor(ScriptingObjectPtr self, int32_t nameID, const MaterialColor* color)
{
    ::Material& material = ThisMaterial(self);
    material.SetColor(nameID, OutValue(const_cast<MaterialColor*>(color)));
}

MaterialColor Material_GetColor(ScriptingObjectPtr self, int32_t nameID)
{
    return ThisMaterial(self).GetColor(nameID);
}

void Material_SetTexture(ScriptingObjectPtr self, int32_t nameID, ScriptingObjectPtr texture)
{
    ::Material& material = ThisMaterial(self);
    // Passes the plain native object on without narrowing it to a texture type, unlike
    // Shader_SetGlobalTexture, which casts first.
    material.SetTexture(nameID, ScriptApi::ObjectFromManaged<::Object>(texture));
}

ScriptingObjectPtr Material_GetTexture(ScriptingObjectPtr self, int32_t nameID)
{
    return GetScriptingWrapper(ThisMaterial(self).GetTexture(nameID));
}

// The result leaves through the offset pointer. That pointer is checked last, after the lookup,
// and a null name is looked up as ID -1.
void Material_Internal_GetTextureOffset(ScriptingObjectPtr self, ScriptingStringPtr name, Vector2Value* offset)
{
    ::Material& material = ThisMaterial(self);
    const std::array<float, 2> value = material.GetTextureOffset(PropertyID(name));
    OutValue(offset) = Vector2Value{value[0], value[1]};
}

void Material_Internal_GetTextureScale(ScriptingObjectPtr self, ScriptingStringPtr name, Vector2Value* scale)
{
    ::Material& material = ThisMaterial(self);
    // Same path as the offset getter: the native pair is copied into the struct that script
    // supplied, x from element 0 and y from element 1.
    const std::array<float, 2> value = material.GetTextureScale(PropertyID(name));
    OutValue(scale) = Vector2Value{value[0], value[1]};
}

void Material_INTERNAL_CALL_SetTextureOffset(ScriptingObjectPtr self, ScriptingStringPtr name,
                                             const Vector2Value* offset)
{
    ::Material& material = ThisMaterial(self);
    // The pointer is checked before the name is turned into an ID, so a null offset raises before
    // anything is changed.
    const Vector2Value& value = OutValue(const_cast<Vector2Value*>(offset));
    material.SetTextureOffset(PropertyID(name), value.x, value.y);
}

void Material_INTERNAL_CALL_SetTextureScale(ScriptingObjectPtr self, ScriptingStringPtr name,
                                            const Vector2Value* scale)
{
    ::Material& material = ThisMaterial(self);
    // Checked ahead of the write, as for the offset, so a null scale leaves the material as it
    // was.
    const Vector2Value& value = OutValue(const_cast<Vector2Value*>(scale));
    material.SetTextureScale(PropertyID(name), value.x, value.y);
}

void Material_INTERNAL_CALL_SetMatrix(ScriptingObjectPtr self, int32_t nameID, const Matrix4x4f* matrix)
{
    ::Material& material = ThisMaterial(self);
    // The matrix comes in by pointer and must not be null, while Material_GetMatrix hands it back
    // by value.
    material.SetMatrix(nameID, OutValue(const_cast<Matrix4x4f*>(matrix)));
}

Matrix4x4f Material_GetMatrix(ScriptingObjectPtr self, int32_t nameID)
{
    return ThisMaterial(self).GetMatrix(nameID);
}

void Material_SetFloat(ScriptingObjectPtr self, int32_t nameID, float value)
{
    ThisMaterial(self).SetFloat(nameID, value);
}

float Material_GetFloat(ScriptingObjectPtr self, int32_t nameID)
{
    return ThisMaterial(self).GetFloat(nameID);
}

void Material_SetBuffer(ScriptingObjectPtr self, ScriptingStringPtr name, ScriptingObjectPtr buffer)
{
    ::Material& material = ThisMaterial(self);
    // Both arguments may be null: the name then becomes ID -1 and the buffer handle 0, and
    // SetBuffer is still called.
    material.SetBuffer(PropertyID(name), BufferHandle(buffer));
}

bool Material_HasProperty(ScriptingObjectPtr self, int32_t nameID)
{
    return ThisMaterial(self).HasProperty(nameID);
}

ScriptingStringPtr Material_GetTag(ScriptingObjectPtr self, ScriptingStringPtr tag, bool searchFallbacks,
                                   ScriptingStringPtr defaultValue)
{
    ::Material& material = ThisMaterial(self);
    // The flag is inverted on the way in, because the native parameter has the opposite sense:
    // searchFallbacks true is passed as false. Null tag and default strings are passed as empty
    // ones.
    const std::string value = material.GetTag(Utf8OrEmpty(tag), !searchFallbacks, Utf8OrEmpty(defaultValue));
    return ScriptApi::NewString(value.c_str());
}

// Blends the properties of start and end into this material. All three objects are resolved
// strictly, so a null start or end raises just as a bad this does, before anything is touched.
void Material_Lerp(ScriptingObjectPtr self, ScriptingObjectPtr start, ScriptingObjectPtr end, float t)
{
    ::Material& material = ThisMaterial(self);
    ::Material& from = ThisMaterial(start);
    ::Material& to = ThisMaterial(end);
    Prismel::PropertySheet* fromSheet = from.GetProperties();
    Prismel::PropertySheet* toSheet = to.GetProperties();
    Prismel::PropertySheet* own = material.GetProperties();
    // Comes before the null test, so the material is marked dirty even when a missing sheet ends
    // the call without a blend.
    material.SetPropertiesDirty();
    if (fromSheet == nullptr || toSheet == nullptr || own == nullptr)
        return;
    // The factor is limited to 0 to 1, so there is no extrapolation: 1.5 gives the end values and
    // -0.2 the start values.
    Prismel::PropertySheet::LerpProperties(*own, *fromSheet, *toSheet, std::clamp(t, 0.0f, 1.0f));
}

int32_t Material_get_passCount(ScriptingObjectPtr self)
{
    return ThisMaterial(self).GetPassCount();
}

// Returns true only if the pass was really set. An index past the end is logged, while a pass that
// is not supported gives false without a message.
bool Material_SetPass(ScriptingObjectPtr self, int32_t pass)
{
    ::Material& material = ThisMaterial(self);
    const int count = material.GetPassCount();
    // Indices are zero based: with a count of 2, pass 1 is the last valid one and pass 2 is
    // refused here.
    if (pass >= count)
    {
        ErrorString(FormatString("Trying to access pass %d, but material '%s' subshader (0) has only %d valid passes.",
                                 pass, material.GetName(), count));
        return false;
    }
    if (!material.IsPassSupported(pass))
        return false;
    // The active sub-shader, the one the pass count and the support test read: the shader's
    // first sub-shader may be one this device cannot run.
    return material.SetPass(pass) != nullptr;
}

// Reads the actual queue, while the setter below works on the custom one, so the two are not
// accessors of a single field.
int32_t Material_get_renderQueue(ScriptingObjectPtr self)
{
    return ThisMaterial(self).GetActualRenderQueue();
}

void Material_set_renderQueue(ScriptingObjectPtr self, int32_t queue)
{
    ::Material& material = ThisMaterial(self);
    // Skips the write when the custom queue already has this value. The comparison ignores the
    // actual queue, so a number equal to the actual queue is still stored if the custom one
    // differs.
    if (material.GetCustomRenderQueue() != queue)
        material.SetCustomRenderQueue(queue);
}

// Creates the native material for a managed object that already exists, then ties the two
// together. If creation gives null, self is left unbound and no exception is raised here.
void Material_Internal_CreateWithString(ScriptingObjectPtr self, ScriptingStringPtr source)
{
    if (::Material* material = ::Material::CreateMaterialFromShaderText(Utf8OrEmpty(source), 0))
        BindScriptingWrapper(self, material);
}

// The shader is resolved strictly, so a null or wrong object raises before a native material is
// created.
void Material_Internal_CreateWithShader(ScriptingObjectPtr self, ScriptingObjectPtr shader)
{
    ::Shader& native = ThisShader(shader);
    if (::Material* material = ::Material::CreateMaterial(&native, 0))
        BindScriptingWrapper(self, material);
}

// Here self is the new, still unbound object, so only source goes through ThisMaterial.
void Material_Internal_CreateWithMaterial(ScriptingObjectPtr self, ScriptingObjectPtr source)
{
    ::Material& native = ThisMaterial(source);
    if (::Material* material = ::Material::CreateMaterialCopy(native, 0))
        BindScriptingWrapper(self, material);
}

void Material_CopyPropertiesFromMaterial(ScriptingObjectPtr self, ScriptingObjectPtr source)
{
    ::Material& material = ThisMaterial(self);
    ::Material* native = LenientObject<::Material>(source);
    // A missing source is logged and ignored, whereas a bad this has already raised on the line
    // before.
    if (native == nullptr)
    {
        ErrorString("Trying to copy properties from null material.");
        return;
    }
    material.CopyPropertiesFromMaterial(*native);
}

void Material_EnableKeyword(ScriptingObjectPtr self, ScriptingStringPtr keyword)
{
    ::Material& material = ThisMaterial(self);
    // A null keyword goes on as an empty string and does not raise.
    material.EnableKeyword(Utf8OrEmpty(keyword));
}

void Material_DisableKeyword(ScriptingObjectPtr self, ScriptingStringPtr keyword)
{
    ::Material& material = ThisMaterial(self);
    material.DisableKeyword(Utf8OrEmpty(keyword));
}

ScriptingArrayPtr Material_get_shaderKeywords(ScriptingObjectPtr self)
{
    const std::vector<std::string>& keywords = ThisMaterial(self).GetShaderKeywords();
    // Sized for the whole list at once; a material without keywords gives an empty array, not
    // null.
    ScriptingArrayPtr array =
        ScriptApi::NewArray(tressel::ClassOf<tressel::String>(), static_cast<int>(keywords.size()));
    // Each keyword becomes a new managed string. The cast is needed because the array setter takes
    // object references.
    for (size_t i = 0; i < keywords.size(); ++i)
        ScriptApi::SetArrayElementRef(array, static_cast<int>(i),
                                      reinterpret_cast<ScriptingObjectPtr>(ScriptApi::NewString(keywords[i].c_str())));
    return array;
}

void Material_set_shaderKeywords(ScriptingObjectPtr self, ScriptingArrayPtr keywords)
{
    ::Material& material = ThisMaterial(self);
    std::vector<std::string> list;
    // A null array counts as length 0, so assigning null has the same effect as assigning an empty
    // array.
    const int length = keywords != nullptr ? static_cast<int>(ScriptApi::ArrayLength(keywords)) : 0;
    // Null elements are kept as empty strings, so the list has as many entries as the managed
    // array.
    for (int i = 0; i < length; ++i)
        list.push_back(Utf8OrEmpty(reinterpret_cast<ScriptingStringPtr>(ScriptApi::ReadArrayElement(keywords, i))));
    // The list goes over in a single call once it is complete, so the material is not touched
    // while the managed array is being read.
    material.SetShaderKeywords(list);
}

// ---- Shader ----

ScriptingObjectPtr Shader_Find(ScriptingStringPtr name)
{
    ScriptMapper* mapper = GetScriptMapper();
    // Without a mapper or a name the script gets null, with no error logged here.
    if (mapper == nullptr || name == nullptr)
        return nullptr;
    return GetScriptingWrapper(mapper->FindShader(ScriptApi::StringToUtf8(name)));
}

bool Shader_get_isSupported(ScriptingObjectPtr self)
{
    return ThisShader(self).IsSupported();
}

void Shader_EnableKeyword(ScriptingStringPtr keyword)
{
    // A name past the 64 the keyword map holds is reported once by the map and changes nothing.
    EnableGlobalKeyword(Utf8OrEmpty(keyword));
}

void Shader_DisableKeyword(ScriptingStringPtr keyword)
{
    // As when enabling, a null keyword arrives as an empty string.
    DisableGlobalKeyword(Utf8OrEmpty(keyword));
}

int32_t Shader_get_maximumLOD(ScriptingObjectPtr self)
{
    return ThisShader(self).GetMaximumLOD();
}

void Shader_set_maximumLOD(ScriptingObjectPtr self, int32_t lod)
{
    ThisShader(self).SetMaximumLOD(lod);
}

int32_t Shader_get_globalMaximumLOD()
{
    return ::Shader::GetGlobalMaximumLOD();
}

// Takes no object: the global limit belongs to the Shader class, apart from the per-shader limit
// set above.
void Shader_set_globalMaximumLOD(int32_t lod)
{
    ::Shader::SetGlobalMaximumLOD(lod);
}

int32_t Shader_get_renderQueue(ScriptingObjectPtr self)
{
    ::Shader& shader = ThisShader(self);
    const Prismel::Shader* runtime = shader.GetRuntimeShader();
    // The queue is read from the runtime shader; a shader that has none answers 2000.
    return runtime != nullptr ? runtime->renderQueue : 2000;
}

void Shader_INTERNAL_CALL_SetGlobalColor(int32_t nameID, const MaterialColor* color)
{
    // A global colour is stored as a four-component vector in the order r, g, b, a. The pointer is
    // checked first, so null raises and the sheet is not changed.
    const MaterialColor& value = OutValue(const_cast<MaterialColor*>(color));
    Prismel::GetGlobalProperties().SetVector(nameID, value.r, value.g, value.b, value.a);
}

void Shader_SetGlobalFloat(int32_t nameID, float value)
{
    Prismel::GetGlobalProperties().SetFloat(nameID, value);
}

void Shader_SetGlobalTexture(int32_t nameID, ScriptingObjectPtr texture)
{
    // Accepts only objects that derive from TexEnvTexture; null or another type sets a null
    // texture under this ID.
    Prismel::GetGlobalProperties().SetTexture(nameID, LenientObject<Prismel::TexEnvTexture>(texture));
}

void Shader_INTERNAL_CALL_SetGlobalMatrix(int32_t nameID, const Matrix4x4f* matrix)
{
    const Matrix4x4f& value = OutValue(const_cast<Matrix4x4f*>(matrix));
    // The count is in floats: 4 x 4 = 16, read from the start of the matrix storage.
    Prismel::GetGlobalProperties().SetValueBlock(nameID, 16, value.GetPtr());
}

void Shader_SetGlobalTexGenMode(ScriptingStringPtr name, int32_t mode)
{
    // The mode is kept in the texture entry, which is created on demand, so this call may come
    // before the texture is set.
    if (Prismel::TexEnv* env = GlobalTexEnv(PropertyID(name)))
        env->SetTexGen(mode);
}

// Links a global texture to the matrix property that transforms it. An empty or null name on
// either side is logged and the call ends there.
void Shader_SetGlobalTextureMatrixName(ScriptingStringPtr name, ScriptingStringPtr matrixName)
{
    // Both names are tested before GlobalTexEnv is called, because that call creates the entry: an
    // invalid matrix name must not leave a new one behind.
    if (name == nullptr || ScriptApi::StringToUtf8(name).empty())
    {
        ErrorString("SetGlobalTextureMatrixName: Invalid empty propertyName");
        return;
    }
    if (matrixName == nullptr || ScriptApi::StringToUtf8(matrixName).empty())
    {
        ErrorString("SetGlobalTextureMatrixName: Invalid empty matrixName");
        return;
    }
    if (Prismel::TexEnv* env = GlobalTexEnv(PropertyID(name)))
    {
        // Stores the ID of the matrix property, not its value. The identity flag is cleared with
        // it, and the two have to change together for the entry to be consistent.
        env->matrixName = PropertyID(matrixName);
        env->identityMatrix = false;
    }
}

void Shader_SetGlobalBuffer(ScriptingStringPtr name, ScriptingObjectPtr buffer)
{
    // A null buffer is written as handle 0, and a null name as ID -1.
    Prismel::GetGlobalProperties().SetBuffer(PropertyID(name), BufferHandle(buffer));
}

// Lets a script turn a name into its ID once and then use the calls that take nameID. A null name
// gives -1.
int32_t Shader_PropertyToID(ScriptingStringPtr name)
{
    return PropertyID(name);
}

void Shader_WarmupAllShaders()
{
    WarmupAllShaders();
}

namespace
{
// The word in a row is both the managed method name and the end of the native one:
// MATERIAL_BODY(Lerp) gives "MovraEngine.Material::Lerp" and Material_Lerp. The functions must
// keep this naming.
#define MATERIAL_BODY(name) {"MovraEngine.Material::" #name, tressel::InternalCallOf<&Material_##name>()}
#define SHADER_BODY(name) {"MovraEngine.Shader::" #name, tressel::InternalCallOf<&Shader_##name>()}
// Row type shared by the Material and Shader tables: a full managed name and its native body.
struct MaterialBodyEntry
{
    const char* name;
    tressel::InternalCall body;
};
const MaterialBodyEntry kMaterialBodies[] = {
    MATERIAL_BODY(get_shader), MATERIAL_BODY(set_shader), MATERIAL_BODY(INTERNAL_CALL_SetColor),
    MATERIAL_BODY(GetColor), MATERIAL_BODY(SetTexture), MATERIAL_BODY(GetTexture),
    MATERIAL_BODY(Internal_GetTextureOffset), MATERIAL_BODY(Internal_GetTextureScale),
    MATERIAL_BODY(INTERNAL_CALL_SetTextureOffset), MATERIAL_BODY(INTERNAL_CALL_SetTextureScale),
    MATERIAL_BODY(INTERNAL_CALL_SetMatrix), MATERIAL_BODY(GetMatrix), MATERIAL_BODY(SetFloat),
    MATERIAL_BODY(GetFloat), MATERIAL_BODY(SetBuffer), MATERIAL_BODY(HasProperty), MATERIAL_BODY(GetTag),
    MATERIAL_BODY(Lerp), MATERIAL_BODY(get_passCount), MATERIAL_BODY(SetPass), MATERIAL_BODY(get_renderQueue),
    MATERIAL_BODY(set_renderQueue), MATERIAL_BODY(Internal_CreateWithString), MATERIAL_BODY(Internal_CreateWithShader),
    MATERIAL_BODY(Internal_CreateWithMaterial), MATERIAL_BODY(CopyPropertiesFromMaterial),
    MATERIAL_BODY(EnableKeyword), MATERIAL_BODY(DisableKeyword), MATERIAL_BODY(get_shaderKeywords),
    MATERIAL_BODY(set_shaderKeywords),
};
const MaterialBodyEntry kShaderBodies[] = {
    SHADER_BODY(Find), SHADER_BODY(get_isSupported), SHADER_BODY(EnableKeyword), SHADER_BODY(DisableKeyword),
    SHADER_BODY(get_maximumLOD), SHADER_BODY(set_maximumLOD), SHADER_BODY(get_globalMaximumLOD),
    SHADER_BODY(set_globalMaximumLOD), SHADER_BODY(get_renderQueue), SHADER_BODY(INTERNAL_CALL_SetGlobalColor),
    SHADER_BODY(SetGlobalFloat), SHADER_BODY(SetGlobalTexture), SHADER_BODY(INTERNAL_CALL_SetGlobalMatrix),
    SHADER_BODY(SetGlobalTexGenMode), SHADER_BODY(SetGlobalTextureMatrixName), SHADER_BODY(SetGlobalBuffer),
    SHADER_BODY(PropertyToID), SHADER_BODY(WarmupAllShaders),
};
#undef MATERIAL_BODY
#undef SHADER_BODY
// Adding or removing a row breaks the build until this number is changed too. It checks the count
// alone, so a duplicate row in place of a missing one would still compile.
static_assert(sizeof(kMaterialBodies) / sizeof(kMaterialBodies[0]) == 30, "every internal call of Material has a body");
static_assert(sizeof(kShaderBodies) / sizeof(kShaderBodies[0]) == 18, "every internal call of Shader has a body");

// Registers both tables during static initialisation, Material first. The tables must be defined
// above this line, since initialisation within a source file follows the order of definition.
const bool s_MaterialBodiesRegistered = [] {
    for (const MaterialBodyEntry& entry : kMaterialBodies)
        InternalCallBody(entry.name, entry.body);
    for (const MaterialBodyEntry& entry : kShaderBodies)
        InternalCallBody(entry.name, entry.body);
    return true;
}();
} // namespace

// Its body is empty; the reference made by calling it is what pulls this object file, and so the
// static registration, out of a library at link time.
void LinkMaterialBindings() {}
} // namespace RenderingBindings
