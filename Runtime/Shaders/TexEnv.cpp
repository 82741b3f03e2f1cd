/*
 * Holds what a material's texture slot knows and turns it into the record the device binds. A
 * TexEnv and its texture point at each other: the environment stores the texture and its own index
 * in the texture's user list, and the list hands mip bias and UV scale changes back to the
 * environments. Both sides must change together, so joining goes through Add and leaving through
 * LeaveTextureUsers or DetachAll. PrepareData reads the result at bind time and falls back to the
 * device's default textures.
 */
#include "Runtime/Shaders/TexEnv.h"

#include <cmath>

#include "Runtime/Core/BuiltinShaderParams.h"
#include "Runtime/Core/FastPropertyName.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/TexEnvTexture.h"
#include "base/Logging.h"

namespace Prismel
{
namespace
{
DefaultTextureIDProvider gDefaultTextureIDs = nullptr;
}

size_t TexEnvUserList::Add(TexEnv* env)
{
    m_Users.push_back(env);
    return m_Users.size() - 1;
}

void TexEnvUserList::Remove(size_t index)
{
    if (index >= m_Users.size())
        return;
    // The last user fills the gap, so removal takes constant time but does not keep the order.
    // With users A, B, C, removing index 0 leaves C, B, and C's userIndex must become 0 or its own
    // later removal would hit the wrong slot.
    TexEnv* last = m_Users.back();
    m_Users[index] = last;
    last->userIndex = index;
    m_Users.pop_back();
}

void TexEnvUserList::DetachAll()
{
    // The fields are cleared directly, since LeaveTextureUsers would shrink the vector during this
    // walk.
    for (TexEnv* env : m_Users)
    {
        env->textureObject = nullptr;
        env->userIndex = 0;
    }
    // Swapping with an empty vector releases the capacity, which clear() would keep.
    std::vector<TexEnv*>().swap(m_Users);
}

TexEnvTexture::~TexEnvTexture()
{
    DetachTexEnvUsers();
}

void TexEnvTexture::NotifyMipBiasChanged()
{
    // SetMipBias leaves the user list alone, so the indices stay valid during the loop.
    const float bias = GetTexEnvMipBias();
    for (size_t i = 0; i < m_TexEnvUsers.Size(); ++i)
        m_TexEnvUsers[i]->SetMipBias(bias);
}

void TexEnvTexture::NotifyUVScaleChanged()
{
    const float x = GetTexEnvUVScaleX(), y = GetTexEnvUVScaleY();
    for (size_t i = 0; i < m_TexEnvUsers.Size(); ++i)
        m_TexEnvUsers[i]->SetUVScale(x, y);
}

void SetDefaultTextureIDProvider(DefaultTextureIDProvider provider)
{
    gDefaultTextureIDs = provider;
}

DefaultTextureIDProvider GetDefaultTextureIDProvider()
{
    return gDefaultTextureIDs;
}

TextureID GetDefaultTextureID(int dimension)
{
    // The provider is called only with a dimension from 0 to 5; anything else gives 0.
    return gDefaultTextureIDs && dimension >= 0 && dimension < kTexDimCount ? gDefaultTextureIDs(dimension) : 0;
}

TexEnv::TexEnv(const TexEnv& other)
{
    // CopyValues leaves textureObject and userIndex out, because a copy needs its own slot in the
    // user list.
    CopyValues(other);
    if (other.textureObject)
    {
        textureObject = other.textureObject;
        userIndex = textureObject->GetTexEnvUsers().Add(this);
    }
}

TexEnv& TexEnv::operator=(const TexEnv& other)
{
    if (this != &other)
    {
        // Leaving comes first, while userIndex still names this environment's slot. Afterwards the
        // copy keeps the texture IDs but has no texture object, so later mip bias and UV scale
        // changes do not reach it.
        LeaveTextureUsers();
        CopyValues(other);
    }
    return *this;
}

TexEnv::TexEnv(const char* matrixNameText, const char* defaultNameText, int declared, int texGenMode)
{
    dimension = declared;
    declaredDimension = declared;
    texGen = texGenMode;
    defaultTextureName = defaultNameText && defaultNameText[0] ? FastPropertyName(defaultNameText).index : -1;
    if (matrixNameText && matrixNameText[0])
    {
        matrixName = FastPropertyName(matrixNameText).index;
        identityMatrix = false;
    }
}

TexEnv::~TexEnv()
{
    LeaveTextureUsers();
}

void TexEnv::CopyValues(const TexEnv& other)
{
    textureID = other.textureID;
    resolvedTextureID = other.resolvedTextureID;
    dimension = other.dimension;
    for (int i = 0; i < 4; ++i)
        scaleOffset[i] = other.scaleOffset[i];
    matrix = other.matrix;
    identityMatrix = other.identityMatrix;
    texGen = other.texGen;
    mipBias = other.mipBias;
    declaredDimension = other.declaredDimension;
    defaultTextureName = other.defaultTextureName;
    uvScale[0] = other.uvScale[0];
    uvScale[1] = other.uvScale[1];
    matrixName = other.matrixName;
    // Both pointers lead into the source's sheet; a copy that kept them would write its placement
    // there and mark the wrong owner dirty.
    sheet = nullptr;
    placement = nullptr;
}

void TexEnv::LeaveTextureUsers()
{
    if (!textureObject)
        return;
    textureObject->GetTexEnvUsers().Remove(userIndex);
    textureObject = nullptr;
    userIndex = 0;
}

void TexEnv::SetTexture(TextureID id, int textureDimension, TexEnvTexture* object, float* placementValue)
{
    placement = placementValue;
    textureID = id;
    // The default name is resolved now and the result stored, so a later change of that default
    // shows only after the next SetTexture.
    resolvedTextureID = id != 0 ? id : ResolveDefaultTextureName(defaultTextureName);
    dimension = textureDimension;
    uvScale[0] = uvScale[1] = 1.0f;
    mipBias = 0.0f;
    if (!object)
        return;
    uvScale[0] = object->GetTexEnvUVScaleX();
    uvScale[1] = object->GetTexEnvUVScaleY();
    mipBias = object->GetTexEnvMipBias();
    // Setting the same texture again must not add a second entry: userIndex can name only one, and
    // the other would outlive this environment.
    if (textureObject != object)
    {
        LeaveTextureUsers();
        textureObject = object;
        userIndex = object->GetTexEnvUsers().Add(this);
    }
    const int given = object->GetTexEnvDimension();
    if (declaredDimension != kTexDimAny && given != declaredDimension)
        ErrorStringMsg("Error assigning %s texture to %s texture property: Dimensions must match",
                       GetTextureDimensionName(given), GetTextureDimensionName(declaredDimension));
}

void TexEnv::SetTextureFromObject(TexEnvTexture* object, float* texelSize, int builtinVector)
{
    if (!object)
    {
        // With no object the texel size outputs are left as they were.
        SetTexture(0, kTexDimNone, nullptr, nullptr);
        return;
    }
    SetTexture(object->GetTexEnvTextureID(), object->GetTexEnvDimension(), object, nullptr);
    float size[4];
    object->GetTexEnvTexelSize(size);
    if (texelSize)
        for (int i = 0; i < 4; ++i)
            texelSize[i] = size[i];
    if (builtinVector != -1)
        if (float* vector = GetWritableBuiltinVector(builtinVector))
            for (int i = 0; i < 4; ++i)
                vector[i] = size[i];
}

void TexEnv::SetTextureID(TextureID id, float uvScaleX, float uvScaleY)
{
    // textureID is left alone, so IsUsable goes on answering for the texture set before, while
    // GetBoundTextureID prefers this one unless it is 0.
    resolvedTextureID = id;
    uvScale[0] = uvScaleX;
    uvScale[1] = uvScaleY;
    mipBias = 0.0f;
    placement = nullptr;
    // Staying registered would let the old texture's next notification overwrite the UV scale and
    // mip bias given here.
    LeaveTextureUsers();
}

void TexEnv::UpdatePlacement()
{
    if (!placement)
        return;
    // Only the scale is multiplied: a scale of 2 with a UV scale of 0.5 stores 1, and the offset
    // passes through unchanged.
    placement[0] = scaleOffset[0] * uvScale[0];
    placement[1] = scaleOffset[1] * uvScale[1];
    placement[2] = scaleOffset[2];
    placement[3] = scaleOffset[3];
}

void TexEnv::MarkOwnerDirty()
{
    if (sheet && sheet->GetOwner())
        sheet->GetOwner()->SetPropertiesDirty();
}

void TexEnv::SetMipBias(float bias)
{
    mipBias = bias;
    MarkOwnerDirty();
}

void TexEnv::SetUVScale(float x, float y)
{
    uvScale[0] = x;
    uvScale[1] = y;
    UpdatePlacement();
    MarkOwnerDirty();
}

// The short form takes the environment's own matrix as it is; the matrix property and UV scale are
// applied only by the overload that takes a unit.
void TexEnv::PrepareData(TextureUnitBinding& out) const
{
    const TextureID bound = GetBoundTextureID();
    out.textureID = bound != 0 ? bound : GetDefaultTextureID(declaredDimension);
    out.unused = 0;
    out.mipBias = mipBias;
    out.flags = TextureUnitBinding::MakeFlags(dimension, texGen, identityMatrix);
    if (identityMatrix)
        out.matrix.SetIdentity();
    else
        out.matrix = matrix;
}

const char* GetTextureDimensionName(int dimension)
{
    static const char* const kNames[kTexDimCount] = {"NONE", "1D", "2D", "3D", "cubemap", "any"};
    return dimension >= 0 && dimension < kTexDimCount ? kNames[dimension] : "?";
}

void TexEnv::SetScale(float x, float y)
{
    // Snapping keeps rounding noise such as 1.0000001 from clearing the flag. The flag is never
    // set back to true here, so returning to (1, 1) after another scale keeps the matrix in use.
    if (std::fabs(x - 1.0f) < 1e-6f && std::fabs(y - 1.0f) < 1e-6f)
    {
        x = 1.0f;
        y = 1.0f;
    }
    else
        identityMatrix = false;
    scaleOffset[0] = x;
    scaleOffset[1] = y;
    matrix.Get(0, 0) = x;
    matrix.Get(1, 1) = y;
}

void TexEnv::SetOffset(float x, float y)
{
    if (std::fabs(x) < 1e-6f && std::fabs(y) < 1e-6f)
    {
        x = 0.0f;
        y = 0.0f;
    }
    else
        identityMatrix = false;
    scaleOffset[2] = x;
    scaleOffset[3] = y;
    matrix.Get(0, 3) = x;
    matrix.Get(1, 3) = y;
}

void TexEnv::SetScaleOffsetComponent(int index, float value)
{
    if (index < 0 || index > 3)
        return;
    // Unlike SetScale and SetOffset this neither snaps nor tests the value, so even writing 1 to a
    // scale clears the identity flag. Components 0 and 1 are the scale, 2 and 3 the offset.
    scaleOffset[index] = value;
    identityMatrix = false;
    matrix.Get(0, 0) = scaleOffset[0];
    matrix.Get(1, 1) = scaleOffset[1];
    matrix.Get(0, 3) = scaleOffset[2];
    matrix.Get(1, 3) = scaleOffset[3];
}

void TexEnv::PrepareData(int unit, int overrideMatrixName, const PropertySheet* sheetForMatrix,
                         TextureUnitBinding& out) const
{
    out = TextureUnitBinding();
    int dim = dimension;
    TextureID bound = GetBoundTextureID();
    if (bound == 0)
        bound = GetDefaultTextureID(declaredDimension);
    if (dim == kTexDimNone || dim == kTexDimAny)
        dim = kTexDim2D;
    out.textureID = bound;
    out.unused = unit;
    out.mipBias = mipBias;
    bool identity = identityMatrix;
    // The caller's matrix property wins over the environment's own.
    const int name = overrideMatrixName != -1 ? overrideMatrixName : matrixName;
    if (name == -1)
        out.matrix = identityMatrix ? Matrix4x4f() : matrix;
    else
    {
        PropertySource source;
        int count = 0;
        // A missing property, or one with fewer than 16 floats, leaves the default-constructed
        // matrix in place, the same value used for an identity environment.
        const float* m = sheetForMatrix ? sheetForMatrix->FindMatrix(name, 16, count, source) : nullptr;
        Matrix4x4f found;
        if (m && count >= 16)
            for (int i = 0; i < 16; ++i)
                found.GetPtr()[i] = m[i];
        out.matrix = found;
        identity = false;
    }
    if (uvScale[0] != 1.0f || uvScale[1] != 1.0f)
    {
        // Elements 0, 4, 8 and 12 form the row that yields u, so the offset is scaled too: scale 2
        // and offset 0.25 with a UV scale of 0.5 become 1 and 0.125.
        float* e = out.matrix.GetPtr();
        for (int i : {0, 4, 8, 12})
            e[i] *= uvScale[0];
        for (int i : {1, 5, 9, 13})
            e[i] *= uvScale[1];
        identity = false;
    }
    // The flags come last because both the matrix property and the UV scale can clear identity.
    out.flags = TextureUnitBinding::MakeFlags(dim, texGen, identity);
}

namespace
{
TexEnv* g_DefaultTexEnvs = nullptr;
}

void CreateDefaultTexEnvs()
{
    if (g_DefaultTexEnvs != nullptr)
        return;
    g_DefaultTexEnvs = new TexEnv[kTexDimCount];
    for (int d = 0; d < kTexDimCount; ++d)
    {
        g_DefaultTexEnvs[d].dimension = d;
        g_DefaultTexEnvs[d].declaredDimension = d;
    }
}

void DestroyDefaultTexEnvs()
{
    delete[] g_DefaultTexEnvs;
    // The null pointer is what lets CreateDefaultTexEnvs build a new set later.
    g_DefaultTexEnvs = nullptr;
}

bool DefaultTexEnvsExist()
{
    return g_DefaultTexEnvs != nullptr;
}

const TexEnv& GetDefaultTexEnv(int dimension)
{
    // A lookup after shutdown would otherwise read freed environments.
    CreateDefaultTexEnvs();
    return g_DefaultTexEnvs[dimension >= 0 && dimension < kTexDimCount ? dimension : kTexDimAny];
}
}
