/*
 * Supplies C++ bodies for engine internal calls and registers them under their managed names
 * during static initialisation, so tests can drive the managed rendering classes without a native
 * engine. A test normally resets the shared state, builds handles and scene entries with the
 * helpers at the end, runs managed code, then reads what was recorded. The bodies and helpers meet
 * in one State object, whose tables are keyed by handle address. Most instance bodies first pass
 * their handle through a liveness check, which is how a killed or dead handle turns into a null
 * reference error.
 */
#include "tests/scripting-api/MovraEngine/Rendering/RenderingFakes.h"

#include "platform/tressel/Exception.h"
#include "platform/tressel/GCHandle.h"
#include "scripting-api/MovraEngine/Rendering/ComputeBuffer.h"
#include "scripting-api/MovraEngine/Scripting/ScriptingObjects.h"
#include "tests/scripting-api/MovraEngine/Scripting/EngineApiTestSupport.h"

namespace RenderingFakes
{
using MovraEngine::Color;
using MovraEngine::GameObject;
using MovraEngine::Material;
using MovraEngine::Matrix4x4;
using MovraEngine::Mesh;
using MovraEngine::MeshFilter;
using MovraEngine::MeshSubsetCombineUtility;
using MovraEngine::Renderer;
using MovraEngine::Transform;
using tressel::ArrayOf;
using tressel::String;

// The function-local static is built on first use, so the state is ready even for code that runs
// during static initialisation. The object itself stays at one address for the whole process.
State& Fakes()
{
    static State state;
    return state;
}

// Assigns a fresh State into the same object, so a reference from Fakes() stays good, but
// references and pointers to entries inside it, such as the result of AddMeshObject, do not.
// Property IDs start again at 100, while instance IDs carry on.
void ResetFakes() { Fakes() = State(); }

namespace
{
// Cached pointers of live handles point here; nothing reads through them.
int g_NativeStandIn = 0;
// Kept outside State so that a reset does not hand out an ID a second time: the first handle gets
// 1000, the next 1001, across tests.
int32_t g_NextInstanceID = 1000;

// Raises for a null pointer and for a handle whose cached pointer is null, otherwise returns the
// same handle as an Object pointer. The cast is unchecked, so the argument has to be an engine
// object. Tables are filled with derived pointers and searched with this result, so lookups rely
// on both having the same address.
MovraEngine::Object* Live(tressel::Object* object)
{
    auto* engineObject = static_cast<MovraEngine::Object*>(object);
    if (engineObject == nullptr || engineObject->m_CachedPtr == nullptr)
        tressel::RaiseNullReferenceEmpty();
    return engineObject;
}

// --- Objects ---
bool CompareObjects(MovraEngine::Object* lhs, MovraEngine::Object* rhs)
{
    // A handle with no cached pointer counts as null. A killed object therefore equals nullptr and
    // equals another killed one, but differs from a live one; two live handles are equal only if
    // they are the same object.
    const bool lhsNull = lhs == nullptr || lhs->m_CachedPtr == nullptr;
    const bool rhsNull = rhs == nullptr || rhs->m_CachedPtr == nullptr;
    if (lhsNull || rhsNull)
        return lhsNull && rhsNull;
    return lhs == rhs;
}
// The name is derived from the instance ID, so the handle numbered 1000 is called "object 1000". A
// test can predict it without storing any name.
String* ObjectName(MovraEngine::Object* self)
{
    Live(self);
    return tressel::NewString(("object " + std::to_string(self->m_InstanceID)).c_str());
}
void DebugLog(int32_t level, String* message, MovraEngine::Object*)
{
    // Level 1 messages are kept as warnings; other levels are dropped, so a test cannot see them
    // here. The context object is ignored.
    if (level == 1)
        Fakes().warnings.push_back(tressel::StringToUtf8(message));
}

// --- Shader and material ---
int32_t PropertyToID(String* name)
{
    // Counted before the null check and the lookup, so repeated and null names count too. A test
    // can use this to tell whether the managed side caches its IDs.
    ++Fakes().propertyToIDCalls;
    if (name == nullptr)
        return -1;
    auto& ids = Fakes().propertyIDs;
    const std::string text = tressel::StringToUtf8(name);
    auto found = ids.find(text);
    if (found != ids.end())
        return found->second;
    // The size is taken before the insert, so the first new name gets 100, the second 101, and a
    // repeated name returns its earlier ID without growing the table.
    const int32_t id = static_cast<int32_t>(ids.size()) + 100;
    ids.emplace(text, id);
    return id;
}
void SetFloat(Material* self, int32_t id, float value) { Fakes().floats[{Live(self), id}] = value; }
// A property that was not set reads as 0, and the read itself leaves an entry in the table. Keys
// pair the material with the ID, so two materials do not share values.
float GetFloat(Material* self, int32_t id) { return Fakes().floats[{Live(self), id}]; }
void SetColor(Material* self, int32_t id, Color* color) { Fakes().colors[{Live(self), id}] = *color; }
Color GetColor(Material* self, int32_t id) { return Fakes().colors[{Live(self), id}]; }
void SetGlobalFloat(int32_t id, float value) { Fakes().globalFloats.emplace_back(id, value); }
void SetMatrix(Material* self, int32_t, Matrix4x4* matrix)
{
    Live(self);
    // The copy has to be stored before the write below, or the record would hold -99 in m00
    // instead of the value passed in.
    Fakes().matrices.push_back(*matrix);
    // A body may write through the address; the caller's matrix must not see it.
    matrix->m00 = -99.0f;
}
String* GetTag(Material* self, String*, bool, String* defaultValue)
{
    Live(self);
    // A null default is stored as the text "(null)", which keeps it apart from an empty string.
    // The tag is treated as not found, so the default goes straight back to the caller.
    Fakes().tagDefaults.push_back(defaultValue == nullptr ? "(null)" : tressel::StringToUtf8(defaultValue));
    return defaultValue;
}

// --- Textures ---
int32_t TextureWidth(MovraEngine::Texture* self) { return Fakes().textureSizes.at(Live(self)).first; }
// Uses at(), so a live texture without a recorded size throws std::out_of_range rather than
// reading as 0. Sizes come from the test itself or from the render texture setters below.
int32_t TextureHeight(MovraEngine::Texture* self) { return Fakes().textureSizes.at(Live(self)).second; }
ArrayOf<Color>* GetPixels(MovraEngine::Texture2D* self, int32_t x, int32_t y, int32_t w, int32_t h, int32_t mip)
{
    Live(self);
    Fakes().getPixels.push_back({x, y, w, h, mip});
    // The array has one element per requested pixel, so a block of 8 by 4 gives 32 whatever the
    // mip level or texture size. The colours are not taken from an earlier SetPixels.
    return tressel::NewArrayOf<Color>(tressel::ClassOf<Color>(), w * h);
}
void SetPixels(MovraEngine::Texture2D* self, int32_t x, int32_t y, int32_t w, int32_t h, ArrayOf<Color>*, int32_t mip)
{
    Live(self);
    Fakes().setPixels.push_back({x, y, w, h, mip});
}
MovraEngine::RenderTexture* GetTemporary(int32_t w, int32_t h, int32_t depth, int32_t format, int32_t readWrite,
                                         int32_t antiAliasing)
{
    // The six arguments are stored in call order, which lets a test check the values that shorter
    // overloads fill in. The null result means callers get no usable texture.
    Fakes().temporaries.push_back({w, h, depth, format, readWrite, antiAliasing});
    return nullptr;
}
// Skips the liveness check because the handle has no cached pointer yet. Setting it here is what
// lets the size, depth and format setters accept the object afterwards.
void CreateRenderTexture(MovraEngine::RenderTexture* self)
{
    self->m_CachedPtr = &g_NativeStandIn;
    Fakes().textureCalls.push_back("create");
}
void SetRenderTextureWidth(MovraEngine::RenderTexture* self, int32_t value)
{
    // Creates the entry when missing, leaving the height at 0 until it is set. The text log
    // alongside keeps the order of the setter calls, which the size table cannot show.
    Fakes().textureSizes[Live(self)].first = value;
    Fakes().textureCalls.push_back("width " + std::to_string(value));
}
void SetRenderTextureHeight(MovraEngine::RenderTexture* self, int32_t value)
{
    Fakes().textureSizes[Live(self)].second = value;
    Fakes().textureCalls.push_back("height " + std::to_string(value));
}
void SetDepth(MovraEngine::RenderTexture* self, int32_t value)
{
    Live(self);
    Fakes().textureCalls.push_back("depth " + std::to_string(value));
}
void SetFormat(MovraEngine::RenderTexture* self, int32_t value)
{
    Live(self);
    Fakes().textureCalls.push_back("format " + std::to_string(value));
}
void SetSRGB(MovraEngine::RenderTexture* self, bool value)
{
    Live(self);
    // The value goes into its own list, while the text log gets just "sRGB" to mark when the call
    // came relative to the others.
    Fakes().sRGBFlags.push_back(value);
    Fakes().textureCalls.push_back("sRGB");
}
int32_t ActiveColorSpace() { return Fakes().activeColorSpace; }
void GetColorBuffer(MovraEngine::RenderTexture* self, MovraEngine::RenderBuffer* buffer)
{
    // The buffer is tied to its texture by instance ID, so a test can tell which texture it was
    // read from.
    buffer->m_RenderTextureInstanceID = Live(self)->m_InstanceID;
}

// --- Text assets: the text names the asset ---
String* TextAssetText(MovraEngine::TextAsset* self)
{
    return tressel::NewString(("text of " + std::to_string(Live(self)->m_InstanceID)).c_str());
}

// --- Overload defaults ---
std::string Flag(bool value) { return value ? "true" : "false"; }
// One list serves several members, so entries keep call order and begin with the member name, as
// in "Apply true false".
void RecordDefault(const std::string& text) { Fakes().defaults.push_back(text); }
void TextureApply(MovraEngine::Texture2D* self, bool mipmaps, bool unreadable)
{
    Live(self);
    RecordDefault("Apply " + Flag(mipmaps) + " " + Flag(unreadable));
}
ArrayOf<uint8_t>* TextureEncodeToJPG(MovraEngine::Texture2D* self, int32_t quality)
{
    Live(self);
    RecordDefault("EncodeToJPG " + std::to_string(quality));
    return nullptr;
}
void TextureReadPixels(MovraEngine::Texture2D* self, MovraEngine::Rect* source, int32_t x, int32_t y, bool mips)
{
    Live(self);
    // Of the rectangle, only the width is recorded, cut to a whole number: a width of 16 at 0, 0
    // with mipmaps gives "ReadPixels 16 0 0 true".
    RecordDefault("ReadPixels " + std::to_string(static_cast<int>(source->m_Width)) + " " + std::to_string(x) + " " +
                  std::to_string(y) + " " + Flag(mips));
}
void TextureCreate(MovraEngine::Texture2D* self, int32_t width, int32_t height, int32_t format, bool mipmap,
                   bool linear, intptr_t native)
{
    // As with render textures, this is the call that makes the handle live, so it cannot demand a
    // live one. The native pointer is logged as "null" or "handle" to keep the text independent of
    // an address.
    self->m_CachedPtr = &g_NativeStandIn;
    RecordDefault("Internal_Create " + std::to_string(width) + " " + std::to_string(height) + " " +
                  std::to_string(format) + " " + Flag(mipmap) + " " + Flag(linear) + " " +
                  (native == 0 ? "null" : "handle"));
}
void MeshClear(Mesh* self, bool keepLayout)
{
    Live(self);
    RecordDefault("Clear " + Flag(keepLayout));
}
void MeshCombine(Mesh* self, ArrayOf<MovraEngine::CombineInstance>*, bool merge, bool useMatrices)
{
    Live(self);
    RecordDefault("CombineMeshes " + Flag(merge) + " " + Flag(useMatrices));
}
// --- Settings, compute buffers, gradients ---
void SetQualityLevel(int32_t index, bool expensive) { Fakes().qualityLevels.emplace_back(index, expensive); }
void IncreaseLevel(bool expensive) { Fakes().levelSteps.emplace_back("increase", expensive); }
void DecreaseLevel(bool expensive) { Fakes().levelSteps.emplace_back("decrease", expensive); }
void Blit(MovraEngine::Texture*, MovraEngine::RenderTexture*, Material*, int32_t, bool setTarget)
{
    Fakes().blitTargets.push_back(setTarget);
}
// Counts calls without looking at the buffer, so a second destroy of the same buffer shows up as
// 2.
void DestroyBuffer(MovraEngine::ComputeBuffer*) { ++Fakes().destroyedBuffers; }
void GradientInit(MovraEngine::Gradient* gradient) { gradient->m_Ptr = &g_NativeStandIn; }
// As the native cleanup: frees without clearing the field.
void GradientCleanup(MovraEngine::Gradient* gradient)
{
    // A null gradient or one without a pointer is not counted. Since the field is left set,
    // cleaning the same gradient twice counts twice unless the caller clears it.
    if (gradient != nullptr && gradient->m_Ptr != nullptr)
        ++Fakes().gradientCleanups;
}

// --- The combiner's scene ---
SceneObject* FindScene(const void* object)
{
    // Any of the four handles of an entry finds it, so a game object and its components lead to
    // the same record. The returned pointer refers into the scene vector and must not be kept
    // across AddMeshObject or ResetFakes.
    for (SceneObject& entry : Fakes().scene)
        if (entry.gameObject == object || entry.transform == object || entry.filter == object ||
            entry.renderer == object)
            return &entry;
    return nullptr;
}
ArrayOf<MovraEngine::Object*>* FindObjectsOfType(tressel::TypeObject*)
{
    // The requested type is ignored: the result holds the game objects of the mesh scene in the
    // order they were added. Particle objects are not part of it, and an empty scene gives an
    // array of length 0.
    auto& scene = Fakes().scene;
    auto* array =
        tressel::NewArrayOf<MovraEngine::Object*>(tressel::ClassOf<GameObject>(), static_cast<int32_t>(scene.size()));
    for (size_t i = 0; i < scene.size(); ++i)
        tressel::SetArrayElementRef(array, static_cast<int32_t>(i), scene[i].gameObject);
    return array;
}
// Serves both the GameObject and the Component call, hence the general type of self. Types are
// matched by comparing type objects for identity, so a base or derived type does not match, and
// any type not handled here gives null.
MovraEngine::Component* GameObjectGetComponent(tressel::Object* self, tressel::TypeObject* type)
{
    if (type == MovraEngine::TypeOfClass<MovraEngine::ParticleSystem>())
    {
        // This table is keyed by game object, so the query finds a system through its owner, not
        // through the transform. It is answered before the scene search because particle objects
        // have no scene entry.
        auto found = Fakes().systems.find(Live(self));
        return found != Fakes().systems.end() ? found->second : nullptr;
    }
    SceneObject* entry = FindScene(Live(self));
    if (entry == nullptr)
        return nullptr;
    if (type == MovraEngine::TypeOfClass<MeshFilter>())
        return entry->filter;
    if (type == MovraEngine::TypeOfClass<Renderer>())
        return entry->renderer;
    return nullptr;
}
Transform* GameObjectTransform(tressel::Object* self)
{
    // Particle objects and their systems are found in the transforms table; mesh objects are found
    // through the scene. The handle must be in one of the two, since the fallback uses the scene
    // entry without a null check.
    auto found = Fakes().transforms.find(Live(self));
    return found != Fakes().transforms.end() ? found->second : FindScene(self)->transform;
}
int32_t ChildCount(Transform* self) { return static_cast<int32_t>(Fakes().children[Live(self)].size()); }
// An index outside the list throws std::out_of_range, while the child count of an unknown
// transform is simply 0. Indices follow the order in which children were added.
Transform* GetChild(Transform* self, int32_t index) { return Fakes().children[Live(self)].at(static_cast<size_t>(index)); }
// AddParticleObject fills this table but AddMeshObject does not, so a handle with no entry throws
// std::out_of_range.
GameObject* OwnerOf(tressel::Object* self) { return Fakes().owners.at(Live(self)); }
// The kind picks the recorded word: 0 play, 1 stop, 2 clear. A template gives each internal call
// its own function address, which the registration macro needs.
template <int Kind>
void ParticleCall(MovraEngine::ParticleSystem* system)
{
    static const char* const kNames[] = {"play", "stop", "clear"};
    Fakes().particleCalls.emplace_back(kNames[Kind], Live(system));
}
bool IsChildOf(Transform* self, Transform* parent)
{
    Live(self);
    // Every live transform counts as a child of the first scene object's transform and of nothing
    // else; self matters only for the liveness check. With a non-null parent the scene must not be
    // empty, because front() needs an element.
    return parent != nullptr && parent == Fakes().scene.front().transform;
}
// Used for both the world-to-local and the local-to-world matrix, so products of the two stay the
// identity and combined instances carry no offset.
void IdentityMatrix(Transform* self, Matrix4x4* value)
{
    Live(self);
    *value = Matrix4x4::get_identity();
}
Mesh* GetSharedMesh(MeshFilter* self) { return Fakes().sharedMeshes[Live(self)]; }
void SetSharedMesh(MeshFilter* self, Mesh* mesh) { Fakes().sharedMeshes[Live(self)] = mesh; }
bool CanAccess(Mesh* self) { return Fakes().meshes[Live(self)].canAccess; }
// A mesh without a record gets the MeshRecord defaults on first query: 0 vertices, 1 submesh,
// accessible. That covers the meshes made by CombineVertices.
int32_t VertexCount(Mesh* self) { return Fakes().meshes[Live(self)].vertexCount; }
int32_t SubMeshCount(Mesh* self) { return Fakes().meshes[Live(self)].subMeshCount; }
// Creates a default record on first use: enabled, batch index 0, lightmap index -1, no materials.
// Map references survive later inserts, so the result stays usable until the state is reset.
RendererRecord& RendererOf(Renderer* self) { return Fakes().renderers[Live(self)]; }
bool RendererEnabled(Renderer* self) { return RendererOf(self).enabled; }
void SetRendererEnabled(Renderer* self, bool value)
{
    RendererOf(self).enabled = value;
    // Counts calls, not changes: setting true on an enabled renderer still adds one.
    ++RendererOf(self).enableToggles;
}
int32_t StaticBatchIndex(Renderer* self) { return RendererOf(self).staticBatchIndex; }
int32_t LightmapIndex(Renderer* self) { return RendererOf(self).lightmapIndex; }
void TilingOffset(Renderer* self, MovraEngine::Vector4* value)
{
    // Called for its liveness check; the record is not read. The answer is a tiling of 1, 1 with
    // offset 0, 0.
    RendererOf(self);
    *value = MovraEngine::Vector4(1.0f, 1.0f, 0.0f, 0.0f);
}
Material* SharedMaterial(Renderer* self)
{
    auto& materials = RendererOf(self).materials;
    return materials.empty() ? nullptr : materials.front();
}
ArrayOf<Material*>* SharedMaterials(Renderer* self)
{
    auto& materials = RendererOf(self).materials;
    auto* array = tressel::NewArrayOf<Material*>(tressel::ClassOf<Material>(), static_cast<int32_t>(materials.size()));
    for (size_t i = 0; i < materials.size(); ++i)
        tressel::SetArrayElementRef(array, static_cast<int32_t>(i), materials[i]);
    return array;
}
void SetSharedMaterials(Renderer* self, ArrayOf<Material*>* value)
{
    auto& materials = RendererOf(self).materials;
    // Replaces the whole list with a copy, so later writes to the managed array do not reach the
    // record. The array must not be null.
    materials.assign(value->Items(), value->Items() + value->length);
}
void SetSubsetIndex(Renderer* self, int32_t index, int32_t subset)
{
    RendererOf(self).subsets.emplace_back(index, subset);
    // From here on the renderer reports batch index 1 instead of the default 0, so managed code
    // that looks again sees it as already batched.
    RendererOf(self).staticBatchIndex = 1;
}
void SetBatchRoot(Renderer* self, Transform* root) { RendererOf(self).batchRoot = root; }
Mesh* CombineVertices(ArrayOf<MeshSubsetCombineUtility::MeshInstance>* meshes, String* name)
{
    CombinedBatch batch;
    batch.name = tressel::StringToUtf8(name);
    batch.meshes.assign(meshes->Items(), meshes->Items() + meshes->length);
    batch.mesh = MakeHandle<Mesh>();
    // Adds the batch before returning because CombineIndices completes the last one in the list.
    // The two calls must therefore come in pairs, vertices first. The instances are copied out of
    // the managed array.
    Fakes().batches.push_back(batch);
    return batch.mesh;
}
void CombineIndices(ArrayOf<MeshSubsetCombineUtility::SubMeshInstance>* subsets, Mesh* mesh)
{
    CombinedBatch& batch = Fakes().batches.back();
    // Checks that the indices belong to the mesh the last vertex call returned. A mismatch fails
    // the test but does not stop it, and the subsets are stored anyway.
    EXPECT_EQ(batch.mesh, mesh);
    batch.subsets.assign(subsets->Items(), subsets->Items() + subsets->length);
}

// Joins the managed name to its namespace prefix at compile time and wraps the function through
// its address as a template argument, so each body must be a single, non-overloaded function.
#define FAKE(name, body) {"MovraEngine." name, tressel::InternalCallOf<&body>()}
// The initialiser of this constant runs the registration, which places it ahead of the tests; the
// value itself carries no information. A new body takes effect only once it is listed here, and
// one body may serve several names.
const bool s_Installed = [] {
    EngineApiTests::InstallBodiesBeforeStart({
        FAKE("Object::CompareBaseObjectsInternal", CompareObjects),
        FAKE("Object::get_name", ObjectName),
        FAKE("Object::FindObjectsOfType", FindObjectsOfType),
        FAKE("Debug::Internal_Log", DebugLog),
        FAKE("TextAsset::get_text", TextAssetText),
        FAKE("GameObject::GetComponent", GameObjectGetComponent),
        FAKE("Component::GetComponent", GameObjectGetComponent),
        FAKE("GameObject::get_transform", GameObjectTransform),
        FAKE("Component::InternalGetTransform", GameObjectTransform),
        FAKE("Transform::IsChildOf", IsChildOf),
        FAKE("Transform::get_childCount", ChildCount),
        FAKE("Transform::GetChild", GetChild),
        FAKE("Component::InternalGetGameObject", OwnerOf),
        FAKE("ParticleSystem::Internal_Play", ParticleCall<0>),
        FAKE("ParticleSystem::Internal_Stop", ParticleCall<1>),
        FAKE("ParticleSystem::Internal_Clear", ParticleCall<2>),
        FAKE("Transform::INTERNAL_get_worldToLocalMatrix", IdentityMatrix),
        FAKE("Transform::INTERNAL_get_localToWorldMatrix", IdentityMatrix),
        FAKE("Shader::PropertyToID", PropertyToID),
        FAKE("Shader::SetGlobalFloat", SetGlobalFloat),
        FAKE("Material::SetFloat", SetFloat),
        FAKE("Material::GetFloat", GetFloat),
        FAKE("Material::INTERNAL_CALL_SetColor", SetColor),
        FAKE("Material::GetColor", GetColor),
        FAKE("Material::INTERNAL_CALL_SetMatrix", SetMatrix),
        FAKE("Material::GetTag", GetTag),
        FAKE("Texture::Internal_GetWidth", TextureWidth),
        FAKE("Texture::Internal_GetHeight", TextureHeight),
        FAKE("Texture2D::GetPixels", GetPixels),
        FAKE("Texture2D::SetPixels", SetPixels),
        FAKE("Texture2D::Apply", TextureApply),
        FAKE("Texture2D::EncodeToJPG", TextureEncodeToJPG),
        FAKE("Texture2D::INTERNAL_CALL_ReadPixels", TextureReadPixels),
        FAKE("Texture2D::Internal_Create", TextureCreate),
        FAKE("Mesh::Clear", MeshClear),
        FAKE("Mesh::CombineMeshes", MeshCombine),
        FAKE("RenderTexture::GetTemporary", GetTemporary),
        FAKE("RenderTexture::Internal_CreateRenderTexture", CreateRenderTexture),
        FAKE("RenderTexture::Internal_GetWidth", TextureWidth),
        FAKE("RenderTexture::Internal_GetHeight", TextureHeight),
        FAKE("RenderTexture::Internal_SetWidth", SetRenderTextureWidth),
        FAKE("RenderTexture::Internal_SetHeight", SetRenderTextureHeight),
        FAKE("RenderTexture::set_depth", SetDepth),
        FAKE("RenderTexture::set_format", SetFormat),
        FAKE("RenderTexture::Internal_SetSRGBReadWrite", SetSRGB),
        FAKE("RenderTexture::GetColorBuffer", GetColorBuffer),
        FAKE("QualitySettings::get_activeColorSpace", ActiveColorSpace),
        FAKE("QualitySettings::SetQualityLevel", SetQualityLevel),
        FAKE("QualitySettings::IncreaseLevel", IncreaseLevel),
        FAKE("QualitySettings::DecreaseLevel", DecreaseLevel),
        FAKE("Graphics::Internal_BlitMaterial", Blit),
        FAKE("ComputeBuffer::DestroyBuffer", DestroyBuffer),
        FAKE("Gradient::Init", GradientInit),
        FAKE("Gradient::Cleanup", GradientCleanup),
        FAKE("MeshFilter::get_sharedMesh", GetSharedMesh),
        FAKE("MeshFilter::set_sharedMesh", SetSharedMesh),
        FAKE("Mesh::get_canAccess", CanAccess),
        FAKE("Mesh::get_vertexCount", VertexCount),
        FAKE("Mesh::get_subMeshCount", SubMeshCount),
        FAKE("Renderer::get_enabled", RendererEnabled),
        FAKE("Renderer::set_enabled", SetRendererEnabled),
        FAKE("Renderer::get_staticBatchIndex", StaticBatchIndex),
        FAKE("Renderer::get_lightmapIndex", LightmapIndex),
        FAKE("Renderer::INTERNAL_get_lightmapTilingOffset", TilingOffset),
        FAKE("Renderer::get_sharedMaterial", SharedMaterial),
        FAKE("Renderer::get_sharedMaterials", SharedMaterials),
        FAKE("Renderer::set_sharedMaterials", SetSharedMaterials),
        FAKE("Renderer::SetSubsetIndex", SetSubsetIndex),
        FAKE("Renderer::set_staticBatchRootTransform", SetBatchRoot),
        FAKE("StaticBatchingUtility::InternalCombineVertices", CombineVertices),
        FAKE("StaticBatchingUtility::InternalCombineIndices", CombineIndices),
    });
    return true;
}();
#undef FAKE
} // namespace

MovraEngine::Object* MakeHandleOf(tressel::Class* klass, bool alive)
{
    auto* object = static_cast<MovraEngine::Object*>(tressel::NewObject(klass));
    // The returned GC handle is dropped on purpose of lifetime: nothing releases it, so the object
    // outlives the raw pointers kept in the State tables.
    tressel::NewGCHandle(object);
    object->m_InstanceID = g_NextInstanceID++;
    object->m_CachedPtr = alive ? &g_NativeStandIn : nullptr;
    return object;
}

template <class T>
T* MakeHandle(bool alive)
{
    return static_cast<T*>(MakeHandleOf(tressel::ClassOf<T>(), alive));
}
// The template is defined in this source file, so other files can link only against the types
// listed here. Using MakeHandle with a further type needs another line; MakeHandleOf works for any
// class without one.
template MovraEngine::Material* MakeHandle<MovraEngine::Material>(bool);
template MovraEngine::Mesh* MakeHandle<MovraEngine::Mesh>(bool);
template MovraEngine::Texture2D* MakeHandle<MovraEngine::Texture2D>(bool);
template MovraEngine::RenderTexture* MakeHandle<MovraEngine::RenderTexture>(bool);
template MovraEngine::GameObject* MakeHandle<MovraEngine::GameObject>(bool);
template MovraEngine::Transform* MakeHandle<MovraEngine::Transform>(bool);
template MovraEngine::TextAsset* MakeHandle<MovraEngine::TextAsset>(bool);

// Builds the game object and transform and links them both ways, so the owner and transform bodies
// can answer. Calling it again with the returned transform as parent builds a deeper hierarchy.
Transform* AddParticleObject(Transform* parent, bool withSystem, MovraEngine::ParticleSystem** system)
{
    GameObject* gameObject = MakeHandle<GameObject>();
    Transform* transform = MakeHandle<Transform>();
    Fakes().owners[transform] = gameObject;
    Fakes().transforms[gameObject] = transform;
    if (parent != nullptr)
        Fakes().children[parent].push_back(transform);
    if (withSystem)
    {
        auto* created = static_cast<MovraEngine::ParticleSystem*>(
            MakeHandleOf(tressel::ClassOf<MovraEngine::ParticleSystem>(), true));
        // The system is found from its game object, and the two lines after it let the system
        // answer for its own transform and owner. The out pointer is left untouched when no system
        // is requested.
        Fakes().systems[gameObject] = created;
        Fakes().transforms[created] = transform;
        Fakes().owners[created] = gameObject;
        if (system != nullptr)
            *system = created;
    }
    return transform;
}

// Only the cached pointer is cleared; table entries stay. Later internal calls that check liveness
// then raise, and comparison treats the object as null.
void Kill(MovraEngine::Object* object) { object->m_CachedPtr = nullptr; }

// Returns a reference into the scene vector, which the next call may move, so copy the handles out
// before adding another object. The handles themselves stay valid.
SceneObject& AddMeshObject(int32_t vertexCount, std::vector<Material*> materials, int32_t subMeshes)
{
    SceneObject entry;
    entry.gameObject = MakeHandle<GameObject>();
    entry.transform = MakeHandle<Transform>();
    entry.filter = static_cast<MeshFilter*>(MakeHandleOf(tressel::ClassOf<MeshFilter>(), true));
    entry.renderer = static_cast<Renderer*>(MakeHandleOf(tressel::ClassOf<Renderer>(), true));
    Mesh* mesh = MakeHandle<Mesh>();
    // Each object gets its own readable mesh. A test that needs an unreadable one changes this
    // record through the filter's shared mesh.
    Fakes().meshes[mesh] = {vertexCount, subMeshes, true};
    Fakes().sharedMeshes[entry.filter] = mesh;
    Fakes().renderers[entry.renderer].materials = std::move(materials);
    Fakes().scene.push_back(entry);
    return Fakes().scene.back();
}
} // namespace RenderingFakes
