/*
 * Maps built-in shader parameter names to fixed numbers and back. The static name arrays serve
 * both directions: a name's position is its number, and the alias arrays add further spellings for
 * some positions. The Find functions go through FindIn, which builds the sorted lookups on first
 * use, tries a small per-thread cache and then searches the tree. The reverse functions index the
 * arrays directly and need no initialisation. Cleanup drops the lookups, and a later Find builds
 * them again.
 */
#include "Runtime/Core/BuiltinShaderParams.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <memory>

namespace
{
// The order is the numbering, so inserting or moving a name shifts the numbers after it, and the
// alias indices below must follow. The entry count has to equal kVectorCount: extra names do not
// compile, while a short list leaves null entries that NameLess would pass to strcmp.
const char* const kVectorNames[BuiltinShaderParams::kVectorCount] = {
    "movra_LightColor0", "movra_LightColor1", "movra_LightColor2", "movra_LightColor3",
    "movra_LightColor4", "movra_LightColor5", "movra_LightColor6", "movra_LightColor7",
    "movra_LightPosition0", "movra_LightPosition1", "movra_LightPosition2", "movra_LightPosition3",
    "movra_LightPosition4", "movra_LightPosition5", "movra_LightPosition6", "movra_LightPosition7",
    "movra_SpotDirection0", "movra_SpotDirection1", "movra_SpotDirection2", "movra_SpotDirection3",
    "movra_SpotDirection4", "movra_SpotDirection5", "movra_SpotDirection6", "movra_SpotDirection7",
    "movra_LightAtten0", "movra_LightAtten1", "movra_LightAtten2", "movra_LightAtten3",
    "movra_LightAtten4", "movra_LightAtten5", "movra_LightAtten6", "movra_LightAtten7",
    "glstate_lightmodel_ambient", "_WorldSpaceLightPos0", "_LightColor0", "_WorldSpaceCameraPos",
    "_ProjectionParams", "_ScreenParams", "_ZBufferParams", "_LightPositionRange",
    "movra_Ambient", "movra_LightmapFade",
    "_ShadowOffsets0", "_ShadowOffsets1", "_ShadowOffsets2", "_ShadowOffsets3",
    "_LightShadowData", "movra_LightShadowBias", "_LightSplitsNear", "_LightSplitsFar",
    "movra_ShadowSplitSpheres0", "movra_ShadowSplitSpheres1", "movra_ShadowSplitSpheres2",
    "movra_ShadowSplitSpheres3", "movra_ShadowSplitSqRadii", "movra_ShadowFadeCenterAndType",
    "movra_SHAr", "movra_SHAg", "movra_SHAb", "movra_SHBr", "movra_SHBg", "movra_SHBb", "movra_SHC",
    "_Time", "_SinTime", "_CosTime", "_PiTime", "movra_DeltaTime",
    "movra_4LightPosX0", "movra_4LightPosY0", "movra_4LightPosZ0", "movra_4LightAtten0", "movra_LightmapST",
    "movra_FogStart", "movra_FogEnd", "movra_FogDensity", "movra_FogColor", "movra_ColorSpaceGrey",
    "movra_NPOTScale",
    "movra_CameraWorldClipPlanes0", "movra_CameraWorldClipPlanes1", "movra_CameraWorldClipPlanes2",
    "movra_CameraWorldClipPlanes3", "movra_CameraWorldClipPlanes4", "movra_CameraWorldClipPlanes5",
    "white_TexelSize", "black_TexelSize", "red_TexelSize", "gray_TexelSize", "grey_TexelSize",
    "grayscaleRamp_TexelSize", "greyscaleRamp_TexelSize", "bump_TexelSize", "lightmap_TexelSize",
    "movra_Lightmap_TexelSize", "movra_LightmapInd_TexelSize", "movra_LightmapThird_TexelSize",
    "_LightTextureB0_TexelSize", "_GUIClipTexture_TexelSize", "_DitherMaskLOD_TexelSize",
    "movra_RandomRotation16_TexelSize",
    "_glesFFColor",
    "_glesTextureEnvColor0", "_glesTextureEnvColor1", "_glesTextureEnvColor2", "_glesTextureEnvColor3",
    "_glesTextureEnvColor4", "_glesTextureEnvColor5", "_glesTextureEnvColor6", "_glesTextureEnvColor7",
    "_glesFrontMaterial.emission", "_glesFrontMaterial.ambient", "_glesFrontMaterial.diffuse",
    "_glesFrontMaterial.specular", "_glesFrontMaterial.shininess", "_glesAlphaTestReference",
    "_glesFogColor", "_glesFogParams",
};

struct Alias
{
    const char* name;
    // Position in the name array that Fill pairs with the alias list, not a position in the alias
    // list itself.
    int index;
};

// The groups start at multiples of eight because the vector array holds eight entries per light
// property: glstate_light2_spotDirection is 16 + 2 = 18, the place of movra_SpotDirection2.
const Alias kVectorAliases[] = {
    {"glstate_light0_diffuse", 0}, {"glstate_light1_diffuse", 1},
    {"glstate_light2_diffuse", 2}, {"glstate_light3_diffuse", 3},
    {"glstate_light0_position", 8}, {"glstate_light1_position", 9},
    {"glstate_light2_position", 10}, {"glstate_light3_position", 11},
    {"glstate_light0_spotDirection", 16}, {"glstate_light1_spotDirection", 17},
    {"glstate_light2_spotDirection", 18}, {"glstate_light3_spotDirection", 19},
    {"glstate_light0_attenuation", 24}, {"glstate_light1_attenuation", 25},
    {"glstate_light2_attenuation", 26}, {"glstate_light3_attenuation", 27},
};

const char* const kMatrixNames[BuiltinShaderParams::kMatrixCount] = {
    "movra_MatrixV", "glstate_matrix_projection", "movra_MatrixVP", "_WorldToCamera", "_CameraToWorld",
    "_World2Shadow", "_World2Shadow1", "_World2Shadow2", "_World2Shadow3", "movra_LightmapMatrix",
    "_Projector", "_ProjectorDistance", "_ProjectorClip", "_GUIClipTextureMatrix", "_LightMatrix0",
};

// Two spellings may share a number: movra_World2Shadow and movra_World2Shadow0 both give 5, the
// place of _World2Shadow.
const Alias kMatrixAliases[] = {
    {"movra_World2Shadow", 5}, {"movra_World2Shadow0", 5}, {"movra_World2Shadow1", 6},
    {"movra_World2Shadow2", 7}, {"movra_World2Shadow3", 8},
};

const char* const kTexEnvNames[BuiltinShaderParams::kTexEnvCount] = {
    "white", "black", "red", "gray", "grey", "grayscaleRamp", "greyscaleRamp", "bump", "lightmap",
    "movra_Lightmap", "movra_LightmapInd", "movra_LightmapThird", "_DitherMaskLOD", "movra_RandomRotation16",
};

const char* const kObjectMatrixNames[BuiltinShaderParams::kObjectMatrixCount] = {
    "glstate_matrix_mvp", "glstate_matrix_modelview0", "_Object2World", "_World2Object",
    "glstate_matrix_transpose_modelview0", "glstate_matrix_invtrans_modelview0",
    "glstate_matrix_texture0", "glstate_matrix_texture1", "glstate_matrix_texture2", "glstate_matrix_texture3",
    "glstate_matrix_texture4", "glstate_matrix_texture5", "glstate_matrix_texture6", "glstate_matrix_texture7",
    "_glesNormalMatrix",
};

const char kInstanceVectorName[] = "movra_Scale";

// Orders keys by their text; the default comparison of const char* would order by address, and a
// name held in another buffer would not be found.
struct NameLess
{
    bool operator()(const char* a, const char* b) const { return std::strcmp(a, b) < 0; }
};
// Keys are pointers, not copies, so whatever is added must outlive the map, as the static arrays
// do.
typedef std::map<const char*, int, NameLess> Lookup;

struct Lookups
{
    Lookup vectors;
    Lookup matrices;
    Lookup textures;
    Lookup objectMatrices;
};
Lookups* g_Lookups = nullptr;

// The array sizes are deduced from the arguments. Canonical names go in first and emplace keeps an
// existing entry, so an alias that repeats a canonical name would not replace its number.
template <size_t N, size_t M>
void Fill(Lookup& lookup, const char* const (&names)[N], const Alias (&aliases)[M])
{
    for (size_t i = 0; i < N; ++i)
        lookup.emplace(names[i], static_cast<int>(i));
    for (size_t i = 0; i < M; ++i)
        lookup.emplace(aliases[i].name, aliases[i].index);
}

// The render loop asks for the same few names every draw, mostly by the same literal: the
// last hits, per thread and keyed by the name's address, each checked by one comparison with
// the table's own name (a reused buffer may hold another name) before the tree is searched.
struct RecentName
{
    // Address the caller passed at the last hit; it is compared as an address and not read
    // through.
    const char* name = nullptr;
    // The static string that matched, still readable after the caller's buffer has gone.
    const char* key = nullptr;
    const Lookup* table = nullptr;
    int index = 0;
};
// Must stay a power of two, as FindIn masks with kRecentNames - 1 to pick a slot.
constexpr size_t kRecentNames = 64;
// Only a pointer lives in thread storage: the engine also runs inside programs that load it
// later (a script host), where thread storage is a small fixed block shared by every library.
thread_local std::unique_ptr<RecentName[]> s_RecentNames;

bool FindIn(const Lookup Lookups::*table, const char* name, int& index)
{
    if (!name)
        return false;
    if (!g_Lookups)
        BuiltinShaderParams::Initialize();
    const Lookup& lookup = g_Lookups->*table;
    // The table's address is mixed in so that one literal asked of two tables tends to use
    // different slots; when they do share one, the table comparison below tells them apart.
    const uintptr_t mix = (reinterpret_cast<uintptr_t>(name) >> 3) ^ (reinterpret_cast<uintptr_t>(&lookup) >> 4);
    if (!s_RecentNames)
        s_RecentNames = std::make_unique<RecentName[]>(kRecentNames);
    RecentName& recent = s_RecentNames[(mix ^ (mix >> 7)) & (kRecentNames - 1)];
    // The order matters: an unused slot has a null name, which cannot equal the non-null argument,
    // so strcmp is not reached with a null key.
    if (recent.name == name && recent.table == &lookup && std::strcmp(recent.key, name) == 0)
    {
        index = recent.index;
        return true;
    }
    Lookup::const_iterator it = lookup.find(name);
    // Misses are not remembered and leave index untouched, so an unknown name searches the tree on
    // each call.
    if (it == lookup.end())
        return false;
    // The keys are the static name tables' own strings, so they outlive any table.
    recent = RecentName{name, it->first, &lookup, it->second};
    index = it->second;
    return true;
}

template <size_t N>
const char* NameAt(const char* const (&names)[N], int index)
{
    // With 15 matrices, 14 gives _LightMatrix0, while 15 and -1 give null.
    return index >= 0 && static_cast<size_t>(index) < N ? names[index] : nullptr;
}
}

namespace BuiltinShaderParams
{
void Initialize()
{
    // A repeated call keeps the existing maps; replacing them here would leak the old ones.
    if (g_Lookups)
        return;
    g_Lookups = new Lookups;
    Fill(g_Lookups->vectors, kVectorNames, kVectorAliases);
    Fill(g_Lookups->matrices, kMatrixNames, kMatrixAliases);
    // These two lists have no aliases, and Fill needs an alias array, so they are filled directly.
    for (int i = 0; i < kTexEnvCount; ++i)
        g_Lookups->textures.emplace(kTexEnvNames[i], i);
    for (int i = 0; i < kObjectMatrixCount; ++i)
        g_Lookups->objectMatrices.emplace(kObjectMatrixNames[i], i);
}

void Cleanup()
{
    // Cached entries may keep the old map's address, but FindIn uses it just for comparison; their
    // names and numbers come from the static arrays and stay right after a rebuild.
    delete g_Lookups;
    g_Lookups = nullptr;
}

bool IsInitialized() { return g_Lookups != nullptr; }

bool Find(const char* name, int& index) { return FindIn(&Lookups::vectors, name, index); }
bool FindMatrix(const char* name, int& index) { return FindIn(&Lookups::matrices, name, index); }
bool FindTexture(const char* name, int& index) { return FindIn(&Lookups::textures, name, index); }
bool FindObjectMatrix(const char* name, int& index) { return FindIn(&Lookups::objectMatrices, name, index); }
// Compares directly, so it neither needs nor builds the lookups.
bool IsInstanceVector(const char* name) { return name != nullptr && std::strcmp(name, kInstanceVectorName) == 0; }
}

const char* GetBuiltinVectorParamName(int index) { return NameAt(kVectorNames, index); }
// Gives the canonical spelling, so a round trip can change the name: FindMatrix turns
// movra_World2Shadow1 into 6, and 6 gives back _World2Shadow1.
const char* GetBuiltinMatrixParamName(int index) { return NameAt(kMatrixNames, index); }
const char* GetBuiltinTexEnvParamName(int index) { return NameAt(kTexEnvNames, index); }
const char* GetBuiltinObjectMatrixParamName(int index) { return NameAt(kObjectMatrixNames, index); }
const char* GetBuiltinInstanceVectorParamName() { return kInstanceVectorName; }
