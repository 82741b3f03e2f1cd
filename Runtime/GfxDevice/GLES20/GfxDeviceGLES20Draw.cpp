// Matrices, fixed-function state, programs and the per-draw preparation of the OpenGL ES 2.0
// device: OpenGL ES 2.0 has no matrix stack and no fixed-function pipeline, so the device
// keeps that state and turns it into uniforms right before each draw.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "Runtime/GfxDevice/GLES20/GfxDeviceGLES20.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Shaders/Prismel/RuntimeProgram.h"
#include "Runtime/Shaders/Prismel/RuntimeShader.h"
#include "Runtime/Shaders/PropertyBlock.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "Runtime/Shaders/TexEnv.h"
#include "base/Logging.h"

namespace
{
// The index starts at -1, so a lookup that writes nothing yields -1 instead of an arbitrary
// number. PrepareProgramForDraw calls this once per name and keeps the result in a static.
int BuiltinVector(const char* name)
{
    int index = -1;
    BuiltinShaderParams::Find(name, index);
    return index;
}

int BuiltinMatrix(const char* name)
{
    int index = -1;
    BuiltinShaderParams::FindMatrix(name, index);
    return index;
}

// Returns a * b and leaves both operands as they were: Multiply works in place, so it runs on a
// copy. The right-hand matrix acts first on a column vector, hence the order projection, view,
// world in the calls below.
Matrix4x4f Multiplied(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f out = a;
    out.Multiply(b);
    return out;
}

// Builds a cache key: the fields in order, zero-filled to the fixed size.
struct KeyWriter
{
    // Value-initialised, so the bytes past the last written field are zero. The shader maps
    // compare whole keys, and stray bytes there would make equal states look different.
    ShaderCacheKeyGLES key{};
    size_t used = 0;
};

// Copies the raw bytes of the value, so T must be trivially copyable. With 10 bytes used, a 4-byte
// field fills bytes 10 to 13 and the count becomes 14. A value that does not fit whole is left
// out, so the fixed key size has to cover the sum of the fields.
template <class T>
void AppendBytes(KeyWriter& out, const T& value)
{
    if (out.used + sizeof(T) > out.key.size())
        return;
    std::memcpy(out.key.data() + out.used, &value, sizeof(T));
    out.used += sizeof(T);
}

// Writes the units in use and leaves idle slots zero, so leftovers of an earlier setup cannot
// split the cache. Both callers append unitCount beforehand, which tells a key with fewer units
// from one whose further units happen to be zero.
void AppendUnits(KeyWriter& out, const FixedFunctionKeyGLES& key)
{
    for (int i = 0; i < key.unitCount && i < 8; ++i)
    {
        AppendBytes(out, key.texGen[i]);
        AppendBytes(out, key.colorCombiners[i]);
        AppendBytes(out, key.alphaCombiners[i]);
    }
}
}

void GfxDeviceGLES20::SetWorldMatrix(const Matrix4x4f& matrix)
{
    m_World = matrix;
    // Bit 1 stands for a changed world matrix and bit 2 for a changed view. Either makes
    // m_ModelView stale, so readers test them together with the mask 3.
    m_MatrixDirty |= 1;
}

// Setting the view also resets the world matrix to identity, so a caller has to set the view first
// and the object's world matrix after it. That is why both dirty bits are raised.
void GfxDeviceGLES20::SetViewMatrix(const Matrix4x4f& matrix)
{
    m_MatrixDirty |= 3;
    m_View = matrix;
    BuiltinShaderParamValues& values = GetBuiltinParamValues();
    values.SetMatrixParam(kShaderMatView, matrix);
    // The product is formed here from the projection held at this moment. The projection therefore
    // has to be in place before the view, since SetProjectionMatrix does not form this product.
    values.SetMatrixParam(kShaderMatViewProj, Multiplied(m_Projection, m_View));
    m_World.SetIdentity();
}

void GfxDeviceGLES20::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    m_Projection = matrix;
    GetBuiltinParamValues().SetMatrixParam(kShaderMatProj, matrix);
    // Bit 4 lies outside the mask 3, because the projection is no part of m_ModelView.
    // UploadBuiltinMatrices multiplies the two when a draw needs them.
    m_MatrixDirty |= 4;
}

// Rebuilds the cached product on demand, which is why a const method casts its own constness away.
// A draw that follows finds the bits cleared and reuses the matrix.
void GfxDeviceGLES20::GetWorldViewMatrix(Matrix4x4f& out) const
{
    GfxDeviceGLES20* self = const_cast<GfxDeviceGLES20*>(this);
    if (m_MatrixDirty & 3)
    {
        self->m_ModelView = Multiplied(m_View, m_World);
        // Clears the world and view bits and keeps the projection bit.
        self->m_MatrixDirty &= ~3u;
    }
    out = m_ModelView;
}

void GfxDeviceGLES20::SetWorldTransformKind(int scaleKind, bool mirrored)
{
    m_TransformKind = scaleKind;
    const uint8_t value = mirrored ? 1 : 0;
    // A mirroring world matrix reverses the winding of its triangles, so the front-face setting
    // has to follow it. It is touched only on a change, which spares a call for runs of objects of
    // the same handedness.
    if (m_State.mirrored != value)
    {
        m_State.mirrored = value;
        ApplyFrontFace();
    }
}

// Records state and issues no GL call. The next draw reads it: the state goes into the
// fixed-function key, and the lighting flag decides whether the material values are published.
void GfxDeviceGLES20::SetFixedFunctionLighting(bool on, bool separateSpecular, int colorMaterial)
{
    m_State.lighting = on ? 1 : 0;
    m_State.separateSpecular = separateSpecular ? 1 : 0;
    m_State.colorMaterial = static_cast<uint8_t>(colorMaterial);
}

void GfxDeviceGLES20::SetMaterial(const float ambient[4], const float diffuse[4], const float specular[4],
                                  const float emissive[4], float shininess)
{
    for (int i = 0; i < 3; ++i)
    {
        m_MaterialAmbient[i] = ambient[i];
        m_MaterialSpecular[i] = specular[i];
        m_MaterialEmissive[i] = emissive[i];
    }
    // Just the diffuse colour keeps the caller's alpha; the other three colours get an alpha of 1.
    m_MaterialAmbient[3] = m_MaterialSpecular[3] = m_MaterialEmissive[3] = 1.0f;
    std::memcpy(m_MaterialDiffuse, diffuse, sizeof(m_MaterialDiffuse));
    // Shininess arrives in the range 0 to 1 and is stored as an exponent from 0 to 128: 0.5 gives
    // 64, 3.0 is cut to 1 and gives 128, and -1 gives 0.
    float s = std::min(shininess, 1.0f);
    m_MaterialShininess = s < 0.0f ? 0.0f : s * 128.0f;
}

// The colour is kept twice: m_Color feeds the fixed-function colour uniform, while the
// immediate-mode copy becomes the vertex colour of vertices emitted from now on.
void GfxDeviceGLES20::SetColor(const float color[4])
{
    std::memcpy(m_Color, color, sizeof(m_Color));
    ImmediateColor(color[0], color[1], color[2], color[3]);
}

TextureCombinersHandle GfxDeviceGLES20::CreateTextureCombiners(int count, const Prismel::TexEnv* const* texEnvs,
                                                               const Prismel::PropertySheet*, bool, bool,
                                                               const uint32_t* combinerWords,
                                                               const Prismel::TextureStage* stages)
{
    TextureCombinersHandle handle;
    CombinerSetGLES* set = CreateCombinerSetGLES(count, texEnvs, combinerWords);
    // Stages store names, not values, so SetTextureCombiners can resolve them against the property
    // sheet of the moment. Without stages the set falls back on its texture environments and
    // constant colours.
    if (set && stages)
    {
        set->stages.resize(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            set->stages[static_cast<size_t>(i)] = {stages[i].textureName, stages[i].matrixName,
                                                   stages[i].constantColor};
    }
    handle.object = set;
    return handle;
}

// The device owns the set behind the handle. Handles are passed by value elsewhere, and only the
// one given here is nulled, so no other copy may be used afterwards.
void GfxDeviceGLES20::DeleteTextureCombiners(TextureCombinersHandle& combiners)
{
    delete static_cast<CombinerSetGLES*>(combiners.object);
    combiners.object = nullptr;
}

// Resolves the set into plain bindings and colours, then hands them to
// SetTextureCombinersThreadable, which changes the device state. An empty handle returns early and
// leaves the current combiners and program in place.
void GfxDeviceGLES20::SetTextureCombiners(TextureCombinersHandle combiners, const Prismel::PropertySheet* sheet)
{
    const CombinerSetGLES* set = static_cast<const CombinerSetGLES*>(combiners.object);
    if (!set)
        return;
    const int count = std::min(set->unitCount, 8);
    TextureUnitBinding bindings[8];
    float colors[8][4] = {};
    // CreateTextureCombiners either fills one stage per unit or none, so equal sizes tell that the
    // names can be resolved.
    const bool fromStages = set->stages.size() == static_cast<size_t>(set->unitCount);
    const Prismel::PropertySheet& from = sheet ? *sheet : Prismel::GetGlobalProperties();
    for (int i = 0; i < count; ++i)
    {
        if (fromStages)
        {
            const CombinerSetGLES::Stage& stage = set->stages[static_cast<size_t>(i)];
            // The lookup uses the global properties when no sheet was given, but PrepareData still
            // receives the original pointer, which may be null.
            from.FindTexEnvOrGlobal(stage.textureName)->PrepareData(i, stage.matrixName, sheet, bindings[i]);
            ResolveCombinerStageColor(stage.constantColor, from, colors[i]);
            continue;
        }
        if (set->environments && set->environments[i])
            set->environments[i]->PrepareData(bindings[i]);
        std::memcpy(colors[i], set->constantColors[i], sizeof(colors[i]));
    }
    SetTextureCombinersThreadable(combiners, bindings, colors);
}

// Installs already resolved units, so it needs no property sheet. The arrays must hold as many
// entries as units are bound: a set of 4 units on a device with 2 bound units reads 2. An empty
// handle gives zero units, which still clears the texture generation masks and drops the program.
void GfxDeviceGLES20::SetTextureCombinersThreadable(TextureCombinersHandle combiners,
                                                    const TextureUnitBinding* bindings, const float (*texColors)[4])
{
    const CombinerSetGLES* set = static_cast<const CombinerSetGLES*>(combiners.object);
    const int bound = GetGLESCaps().boundTextureUnits;
    // The fixed-function key and the combiner set hold eight units.
    const int n = set ? std::min({set->unitCount, bound, 8}) : 0;
    m_CombinerUnits = n;
    m_State.textureUnitsInUse = n;
    for (int i = 0; i < n; ++i)
    {
        const TextureUnitBinding& binding = bindings[i];
        SetTexture(kShaderFragment, i, i, binding.textureID, binding.GetDimension(), binding.mipBias);
        SetTextureTransform(i, binding.GetDimension(), binding.GetTexGen(), binding.IsIdentity(),
                            binding.matrix.GetPtr());
        std::memcpy(m_State.units[i].envColor, texColors[i], sizeof(float) * 4);
        m_State.units[i].colorCombiner = static_cast<int>(set->colorCombiners[i]);
        m_State.units[i].alphaCombiner = static_cast<int>(set->alphaCombiners[i]);
    }
    // Units beyond the new count may have left bits from a larger set, and the masks would go on
    // asking for positions or normals.
    ClearTexGenFrom(n);
    // A null m_Program is the mark of the fixed-function path: the next draw then picks a
    // generated program from the state set above.
    m_Program = nullptr;
    m_ProgramParams = nullptr;
    // Binding the units may leave a higher one active. Unit 0 is restored so that later code can
    // rely on it, and the tracked value is changed together with GL.
    if (m_State.activeTextureUnit != 0)
    {
        GLES_CALL(glActiveTexture(GL_TEXTURE0));
        m_State.activeTextureUnit = 0;
    }
}

// Reports the set's own size, which can be larger than the number of units that
// SetTextureCombinersThreadable binds.
int GfxDeviceGLES20::GetCombinerStageCount(TextureCombinersHandle combiners) const
{
    const CombinerSetGLES* set = static_cast<const CombinerSetGLES*>(combiners.object);
    return set ? set->unitCount : 0;
}

int GfxDeviceGLES20::GetTextureUnitCount() const
{
    return GetGLESCaps().boundTextureUnits;
}

void GfxDeviceGLES20::SetTextureEnvColor(int unit, const float color[4])
{
    if (unit >= 0 && unit < kMaxGLESTextureUnits)
        std::memcpy(m_State.units[unit].envColor, color, sizeof(float) * 4);
}

// Clears the bits in the two masks but leaves the units' own flags alone. The per-unit queries
// stay right because they also compare with m_CombinerUnits. A call with 2 keeps bits 0 and 1.
void GfxDeviceGLES20::ClearTexGenFrom(int firstUnit)
{
    for (int i = std::max(firstUnit, 0); i < kMaxGLESTextureUnits; ++i)
    {
        m_State.texGenPositionMask &= ~(1u << i);
        m_State.texGenNormalMask &= ~(1u << i);
    }
}

void GfxDeviceGLES20::SetTextureTransform(int unit, int dimension, int texGen, bool identity, const float matrix[16])
{
    if (unit < 0 || unit >= kMaxGLESTextureUnits)
        return;
    TextureUnitStateGLES& state = m_State.units[unit];
    state.SetTexGen(texGen);
    // A unit marked identity already holds the identity matrix.
    if (identity)
    {
        if (!state.identityMatrix)
            state.matrix.SetIdentity();
    }
    else
        state.matrix.CopyFrom(matrix);
    state.identityMatrix = identity ? 1 : 0;
    const Matrix4x4f& m = state.matrix;
    // A texture matrix needs a perspective divide when its last row differs from 0, 0, 0, 1. The
    // test is limited to 2D textures with a matrix of their own.
    state.projective = (dimension == kTexDim2D && !identity &&
                        (m.Get(3, 0) != 0.0f || m.Get(3, 1) != 0.0f || m.Get(3, 2) != 0.0f || m.Get(3, 3) != 1.0f))
                           ? 1
                           : 0;
    const uint32_t bit = 1u << unit;
    // The masks mirror the unit flags, one bit per unit, so the queries about any unit are a
    // single comparison. Both branches are needed: a unit that stops needing the input must lose
    // its bit.
    m_State.texGenPositionMask = state.texGenNeedsPosition ? (m_State.texGenPositionMask | bit)
                                                           : (m_State.texGenPositionMask & ~bit);
    m_State.texGenNormalMask = state.texGenNeedsNormal ? (m_State.texGenNormalMask | bit)
                                                       : (m_State.texGenNormalMask & ~bit);
}

// The shader kind is ignored because one linked GLSL program covers both the vertex and the
// fragment stage.
bool GfxDeviceGLES20::IsShaderActive(int) const
{
    return m_Program != nullptr;
}

void GfxDeviceGLES20::DestroySubProgram(Prismel::SubProgram* subProgram)
{
    Prismel::DestroySubProgram(subProgram);
}

void GfxDeviceGLES20::CreateShaderParameters(Prismel::SubProgram* subProgram, int fogMode)
{
    // Set 0 is filled when the program is made; a fog mode's own set here, by its variant.
    if (subProgram == nullptr || fogMode <= 0 || fogMode > 3)
        return;
    GpuProgramParameters* set = subProgram->GetParameters(fogMode);
    GpuProgram* program = subProgram->GetGpuProgram();
    // GetParameters may hand back set 0 for a mode without a set of its own. That set belongs to
    // the plain program and must not be refilled with a variant's locations.
    if (set == nullptr || set == subProgram->GetParameters(0) || program == nullptr ||
        program->GetProgramType() != kGpuProgramGLSLES)
        return;
    // A set that already holds parameters was filled by an earlier call, so the variant is not
    // built twice.
    if (!set->GetValueParams().empty() || !set->GetTextureParams().empty() || !set->GetConstantBuffers().empty())
        return;
    auto* glsl = static_cast<GlslGpuProgramGLES*>(program);
    ShaderChannelBindings bindings;
    // A variant that cannot be built draws the plain program, so its set takes the plain uniforms.
    if (glsl->CreateFogVariant(fogMode, *set, bindings) == 0)
        glsl->RegisterPlainUniforms(*set);
}

// Keeps the lights below startLight and blanks the rest up to index 3. DisableLights(2) with a
// limit of 4 sets the count to 2 and gives lights 2 and 3 a black colour, so a program that still
// reads them adds nothing.
void GfxDeviceGLES20::DisableLights(int startLight)
{
    const int limit = GetGLESCaps().fixedFunctionLights;
    m_State.lightCount = std::min(limit, std::max(startLight, 0));
    BuiltinShaderParamValues& values = GetBuiltinParamValues();
    for (int i = std::max(startLight, 0); i < 4; ++i)
    {
        values.SetVectorParam(kShaderVecLightColor0 + i, 0, 0, 0, 0);
        values.SetVectorParam(kShaderVecLightPosition0 + i, 0, 0, 1, 0);
    }
}

void GfxDeviceGLES20::SetLight(int light, const VertexLightData& data)
{
    // Four lights have uniforms here, so other indices are ignored. DisableLights sets the light
    // count; this method leaves it unchanged.
    if (light < 0 || light > 3)
        return;
    // Light types of the generated programs: 0 spot, 1 directional, 2 point.
    m_State.lightTypes[light] = data.type == kLightTypeDirectional ? 1 : data.type == 0 ? 0 : 2;
    SetupVertexLightParams(*this, light, data);
}

void GfxDeviceGLES20::SetAmbient(const float ambient[4])
{
    std::memcpy(m_Ambient, ambient, sizeof(m_Ambient));
    GetBuiltinParamValues().SetVectorParam(kShaderVecLightModelAmbient, ambient);
}

// Nothing reaches GL here. PrepareProgramForDraw turns the stored values into uniforms, and the
// mode becomes part of the fixed-function key.
void GfxDeviceGLES20::EnableFog(const GfxFogParams& fog)
{
    m_FogParams = fog;
}

void GfxDeviceGLES20::DisableFog()
{
    if (m_FogParams.mode != kFogDisabled)
    {
        m_FogParams.mode = kFogDisabled;
        m_FogParams.density = 0.0f;
    }
}

// Texture generation belongs to the fixed-function path, so an active program answers no. The unit
// must also lie among the bound combiners, as flags of higher units can be stale.
bool GfxDeviceGLES20::IsPositionRequiredForTexGen(int unit) const
{
    return !m_Program && unit >= 0 && unit < m_CombinerUnits && m_State.units[unit].texGenNeedsPosition;
}

bool GfxDeviceGLES20::IsNormalRequiredForTexGen(int unit) const
{
    return !m_Program && unit >= 0 && unit < m_CombinerUnits && m_State.units[unit].texGenNeedsNormal;
}

bool GfxDeviceGLES20::IsPositionRequiredForAnyTexGen() const
{
    return !m_Program && m_State.texGenPositionMask != 0;
}

bool GfxDeviceGLES20::IsNormalRequiredForAnyTexGen() const
{
    return !m_Program && m_State.texGenNormalMask != 0;
}

// Takes the program from the vertex slot, which stands for both stages. Anything but a GLSL
// program with parameters switches the device back to the fixed-function path.
void GfxDeviceGLES20::SetShadersThreadable(const ShaderChannelBindings*, GpuProgram* const programs[kShaderKindCount],
                                           const GpuProgramParameters* const params[kShaderKindCount],
                                           const uint8_t* const values[kShaderKindCount])
{
    GpuProgram* program = programs[kShaderVertex];
    if (program && program->GetProgramType() == kGpuProgramGLSLES && params[kShaderVertex])
    {
        m_Program = static_cast<GlslGpuProgramGLES*>(program);
        m_ProgramParams = const_cast<GpuProgramParameters*>(params[kShaderVertex]);
        const size_t size = static_cast<size_t>(std::max(m_ProgramParams->GetValuesSize(), 0));
        // The buffer grows but does not shrink here, so switching between programs avoids repeated
        // allocation. The values are copied, and the caller's memory need not last until the draw.
        if (m_ProgramValues.size() < size)
            m_ProgramValues.resize(size);
        if (values[kShaderVertex] && size)
            std::memcpy(m_ProgramValues.data(), values[kShaderVertex], size);
        return;
    }
    m_Program = nullptr;
    m_ProgramParams = nullptr;
    m_ProgramValues.clear();
}

void GfxDeviceGLES20::UploadBuiltinMatrix(const BuiltinParamEntry& entry, const Matrix4x4f& m)
{
    if (entry.rows == 3)
    {
        // Elements are stored column by column, so the upper 3 x 3 block is found at 0 to 2, 4 to
        // 6 and 8 to 10. OpenGL ES 2.0 accepts no transpose on upload, hence GL_FALSE.
        const float m3[9] = {m[0], m[1], m[2], m[4], m[5], m[6], m[8], m[9], m[10]};
        GLES_CALL(glUniformMatrix3fv(entry.location, 1, GL_FALSE, m3));
    }
    else
    {
        GLES_CALL(glUniformMatrix4fv(entry.location, 1, GL_FALSE, m.GetPtr()));
    }
}

// The GL call has to match the size of the declared uniform: a vec3 set through glUniform4fv is an
// error and keeps its old value.
void GfxDeviceGLES20::UploadBuiltinVector(const BuiltinParamEntry& entry, const float vector[4])
{
    switch (entry.columns)
    {
    case 1: GLES_CALL(glUniform1fv(entry.location, 1, vector)); break;
    case 2: GLES_CALL(glUniform2fv(entry.location, 1, vector)); break;
    case 3: GLES_CALL(glUniform3fv(entry.location, 1, vector)); break;
    default: GLES_CALL(glUniform4fv(entry.location, 1, vector)); break;
    }
}

// Expects the program to be current, because glUniform calls act on the program in use, and
// expects m_ModelView to be up to date. PrepareProgramForDraw takes care of both. The table index
// selects the matrix, and a negative location means the program does not read it.
void GfxDeviceGLES20::UploadBuiltinMatrices(const BuiltinObjectParamTable& table)
{
    const auto upload = [&](int index, const Matrix4x4f& m) {
        const BuiltinParamEntry& entry = table.entries[index];
        if (entry.location < 0)
            return;
        UploadBuiltinMatrix(entry, m);
    };
    // For transform kind 1 the fourth component of the instance vector scales the object. The
    // first 12 floats are the three axis columns; the translation in 12 to 14 must stay unscaled,
    // or the object would move.
    const auto scaledWorld = [&]() {
        Matrix4x4f world = m_World;
        if (m_TransformKind == 1)
        {
            const float s = GetBuiltinParamValues().GetInstanceVectorParam()[3];
            for (int i = 0; i < 12; ++i)
                world[i] *= s;
        }
        return world;
    };
    upload(0, Multiplied(m_Projection, m_ModelView));
    upload(1, m_ModelView);
    upload(2, m_World);
    // Inverting a matrix costs more than the plain products above, so the location is tested
    // before the work and not just inside upload.
    if (table.entries[3].location >= 0)
    {
        Matrix4x4f inverse;
        scaledWorld().Invert(inverse);
        upload(3, inverse);
    }
    if (table.entries[4].location >= 0)
    {
        Matrix4x4f transposed = m_ModelView;
        upload(4, transposed.Transpose());
    }
    if (table.entries[5].location >= 0 || table.entries[14].location >= 0)
    {
        Matrix4x4f invTrans;
        Matrix4x4f modelView = Multiplied(m_View, scaledWorld());
        modelView.Invert(invTrans);
        invTrans.Transpose();
        upload(5, invTrans);
        // Normals take the inverse transpose: the plain 3 x 3 block bends them under a non-uniform scale.
        upload(14, invTrans);
    }
    // Most programs read no texture matrix.
    bool anyTextureMatrix = false;
    for (int i = 0; i < 8; ++i)
        anyTextureMatrix |= table.entries[6 + i].location >= 0;
    for (int i = 0; anyTextureMatrix && i < 8; ++i)
    {
        if (table.entries[6 + i].location < 0)
            continue;
        Matrix4x4f m;
        // Units past the bound combiners keep the freshly constructed matrix instead of a leftover
        // one.
        if (i < m_CombinerUnits)
        {
            const TextureUnitStateGLES& unit = m_State.units[i];
            switch (unit.texGen)
            {
            // This mode starts from the model-view matrix, so the unit's own matrix is applied to
            // coordinates that are already in view space.
            case 3: m = Multiplied(unit.matrix, m_ModelView); break;
            case 4:
            case 5:
            {
                // These modes need directions. The length of the first world axis is divided out,
                // so a uniform scale of 2 gives a factor of 0.5, and the translation is dropped. A
                // zero-length axis takes the factor 1 to avoid a division by zero.
                m = m_ModelView;
                const float length = std::sqrt(m_World[0] * m_World[0] + m_World[1] * m_World[1] + m_World[2] * m_World[2]);
                const float s = length > 0.0f ? 1.0f / length : 1.0f;
                for (int k = 0; k < 12; ++k)
                    m[k] *= s;
                m[12] = m[13] = m[14] = 0.0f;
                break;
            }
            case 0:
            case 1:
            case 2:
            case -1:
                if (!unit.identityMatrix)
                    m = unit.matrix;
                break;
            default: ErrorStringMsg("Unknown TexGen mode %d", unit.texGen); break;
            }
        }
        upload(6 + i, m);
    }
    const BuiltinParamEntry& scale = table.entries[kBuiltinInstanceVectorIndex];
    if (scale.location >= 0)
        UploadBuiltinVector(scale, GetBuiltinParamValues().GetInstanceVectorParam());
}

// Writes the block's entries over the uniforms and textures of the current program. With null
// parameters nothing is written, yet the block is still emptied.
void ApplyMaterialPropertiesGLES(PropertyBlock& block, GpuProgramParameters* params, GfxDevice& device,
                                 UniformValueCache* cache)
{
    if (params)
    {
        params->MakeReadyIfChanged();
        for (const PropertyBlockEntry& entry : block.entries)
        {
            if (entry.textureDimension != 0)
            {
                // A renderer's own texture (a sprite's) replaces the material's on its unit.
                const GpuProgramParameters::TextureParameter* texture =
                    params->FindTextureParam(entry.nameID, entry.textureDimension);
                if (texture != nullptr && entry.offset >= 0 && static_cast<size_t>(entry.offset) < block.values.size())
                {
                    uint32_t textureID = 0;
                    // The texture name is kept as raw bits in a float slot. Copying the bytes
                    // recovers the integer, where a conversion from float would change it.
                    std::memcpy(&textureID, block.values.data() + entry.offset, sizeof(textureID));
                    // An infinite bias leaves the unit's own mip bias as it is.
                    device.SetTexture(kShaderFragment, texture->index, texture->samplerIndex, TextureID(textureID),
                                      entry.textureDimension, std::numeric_limits<float>::infinity());
                }
                continue;
            }
            // Classifies the entry as a 4 x 4 matrix, a single row or neither. Neither gives 0,
            // which matches no parameter kind, so a 3 x 3 entry is skipped.
            const int kind = (entry.rows == 4 && entry.columns == 4) ? 4 : (entry.rows == 1 ? 1 : 0);
            const GpuProgramParameters::ValueParameter* param = params->FindParam(entry.nameID);
            if (!param || entry.offset < 0)
                continue;
            const size_t count = static_cast<size_t>(std::max<int>(entry.rows, 1) * std::max<int>(entry.columns, 1));
            // Offsets and counts are in floats: a matrix at offset 8 needs at least 24 values in
            // the block.
            if (static_cast<size_t>(entry.offset) + count > block.values.size())
                continue;
            const float* values = block.values.data() + entry.offset;
            const int paramKind = param->isMatrix ? 4 : 1;
            if (kind != paramKind)
                continue;
            if (kind == 4)
            {
                GLES_CALL(glUniformMatrix4fv(param->index, 1, GL_FALSE, values));
            }
            else if (param->colCount >= 1 && param->colCount <= 4 && cache)
            {
                // Padding to four floats keeps the upload from reading past a short entry: two
                // values x, y become x, y, 0, 0.
                float four[4] = {};
                std::memcpy(four, values, std::min<size_t>(count, 4) * sizeof(float));
                SetUniformVector(*cache, param->colCount, param->type != 0, param->index, four);
            }
        }
    }
    // Emptying the block is what limits its values to one draw; otherwise the next object would
    // inherit them.
    block.Clear();
}
void GfxDeviceGLES20::PrepareForDraw()
{
    PrepareProgramForDraw();
    // Last: the renderer's property block overrides the material's values for this draw only.
    UniformValueCache* cache = m_Program ? &m_Program->GetActiveValueCache() : nullptr;
    ApplyMaterialPropertiesGLES(*m_PendingProperties, m_Program ? m_ProgramParams : nullptr, *this, cache);
}

// Brings pending state to GL, publishes the built-in values and then chooses between the set
// program and a generated one. Built-in values have to be written before Apply or ApplyForDraw,
// which send them to the program.
void GfxDeviceGLES20::PrepareProgramForDraw()
{
    ApplyPendingScissor();
    ApplyPendingTargets();
    if (m_MatrixDirty & 3)
    {
        m_ModelView = Multiplied(m_View, m_World);
        m_MatrixDirty &= ~3u;
    }
    BuiltinShaderParamValues& values = GetBuiltinParamValues();
    // The statics are looked up on the first draw and reused, so later draws do no name searches.
    static const int kEmission = BuiltinVector("_glesFrontMaterial.emission");
    static const int kMatAmbient = BuiltinVector("_glesFrontMaterial.ambient");
    static const int kMatDiffuse = BuiltinVector("_glesFrontMaterial.diffuse");
    static const int kMatSpecular = BuiltinVector("_glesFrontMaterial.specular");
    static const int kShininess = BuiltinVector("_glesFrontMaterial.shininess");
    static const int kFogColor = BuiltinVector("_glesFogColor");
    static const int kFogParams = BuiltinVector("_glesFogParams");
    static const int kAlphaRef = BuiltinVector("_glesAlphaTestReference");
    static const int kFFColor = BuiltinVector("_glesFFColor");
    static const int kEnvColor0 = BuiltinVector("_glesTextureEnvColor0");
    (void)BuiltinMatrix;
    if (m_State.lighting)
    {
        values.SetVectorParam(kEmission, m_MaterialEmissive);
        values.SetVectorParam(kMatAmbient, m_MaterialAmbient);
        values.SetVectorParam(kMatDiffuse, m_MaterialDiffuse);
        values.SetVectorParam(kMatSpecular, m_MaterialSpecular);
        values.SetVectorParam(kShininess, m_MaterialShininess, m_MaterialShininess, m_MaterialShininess,
                              m_MaterialShininess);
    }
    const int fogMode = m_FogParams.mode;
    if (fogMode > 0)
    {
        values.SetVectorParam(kFogColor, m_FogParams.color.r, m_FogParams.color.g, m_FogParams.color.b,
                              m_FogParams.color.a);
        float z = 0.0f, w = 0.0f;
        const float range = m_FogParams.end - m_FogParams.start;
        // Linear fog is z * distance + w. With start 10 and end 110 the range is 100, so z is
        // -0.01 and w is 1.1: the factor is 1 at distance 10 and 0 at 110. A range near zero
        // leaves both at 0 instead of dividing by it.
        if (fogMode == kFogLinear && std::fabs(range) > 0.0001f)
        {
            z = -1.0f / range;
            w = m_FogParams.end / range;
        }
        values.SetVectorParam(kFogParams, m_FogParams.density * 1.2011224f, m_FogParams.density * 1.442695f, z, w);
    }
    const float alpha = m_State.alphaValue;
    values.SetVectorParam(kAlphaRef, alpha, alpha, alpha, alpha);

    if (m_Program)
    {
        m_Program->ApplyForDraw(*m_ProgramParams, m_ProgramValues.empty() ? nullptr : m_ProgramValues.data());
        // A fog variant is a program of its own: its matrices sit at its own locations.
        const GpuProgramParameters* variant = m_Program->GetActiveVariantParameters();
        UploadBuiltinMatrices((variant ? *variant : *m_ProgramParams).GetBuiltinParams());
        return;
    }

    values.SetVectorParam(kFFColor, m_Color);
    // Relies on the environment colours having consecutive indices from unit 0 on.
    for (int i = 0; i < m_CombinerUnits && i < 8; ++i)
        values.SetVectorParam(kEnvColor0 + i, m_State.units[i].envColor);
    FixedFunctionKeyGLES key;
    BuildFixedFunctionKey(m_State, fogMode, key);
    // Consecutive draws with one key skip the cache lookup.
    if (m_LastProgram && std::memcmp(&key, &m_State.lastKey, sizeof(key)) == 0)
    {
        // An equal key means the same program, not the same values, so uniforms and matrices are
        // still sent.
        m_LastProgram->Apply(values);
        if (m_LastProgram->GetProgram())
            UploadBuiltinMatrices(m_LastProgram->GetParameters().GetBuiltinParams());
        return;
    }
    m_State.lastKey = key;
    ShaderCacheKeyGLES programKey{};
    // The whole key is copied, so the cache key type must be at least as large as
    // FixedFunctionKeyGLES.
    std::memcpy(programKey.data(), &key, sizeof(key));
    auto found = m_Programs.find(programKey);
    if (found == m_Programs.end())
    {
        // Holds what the vertex text depends on. The alpha function is left out, so programs that
        // differ in nothing else share one vertex shader.
        KeyWriter vertexKey;
        AppendBytes(vertexKey, key.lightTypes);
        AppendBytes(vertexKey, key.texCoordBits);
        AppendBytes(vertexKey, key.cubeMask);
        AppendBytes(vertexKey, key.unitCount);
        AppendBytes(vertexKey, key.lightCount);
        AppendBytes(vertexKey, key.fogMode);
        AppendBytes(vertexKey, key.flags);
        AppendUnits(vertexKey, key);
        // Lights, texture coordinate bits and flags are left out here, so lit and unlit programs
        // can share a fragment shader.
        KeyWriter fragmentKey;
        AppendBytes(fragmentKey, key.cubeMask);
        AppendBytes(fragmentKey, key.unitCount);
        AppendBytes(fragmentKey, key.fogMode);
        AppendBytes(fragmentKey, key.alphaFunc);
        AppendUnits(fragmentKey, key);
        // Indexing inserts 0 for a new key, and 0 is no valid shader name, so it marks a shader
        // still to be compiled. The reference writes the new name straight into the map.
        GLuint& vertexShader = m_VertexShaders[vertexKey.key];
        if (!vertexShader)
        {
            vertexShader = GLES_CALL(glCreateShader(GL_VERTEX_SHADER));
            GlslGpuProgramGLES::CompileShader(vertexShader, 0, GenerateFixedFunctionVertexText(key, FixedFunctionGLSLVersion()));
        }
        GLuint& fragmentShader = m_FragmentShaders[fragmentKey.key];
        if (!fragmentShader)
        {
            fragmentShader = GLES_CALL(glCreateShader(GL_FRAGMENT_SHADER));
            GlslGpuProgramGLES::CompileShader(fragmentShader, 1, GenerateFixedFunctionFragmentText(key, FixedFunctionGLSLVersion()));
        }
        found = m_Programs.emplace(programKey, std::make_unique<GeneratedProgramGLES>(vertexShader, fragmentShader))
                    .first;
    }
    GeneratedProgramGLES& program = *found->second;
    // The map holds the program through a unique_ptr, so this address stays valid while further
    // entries are added. ReloadResources resets it when the map is emptied.
    m_LastProgram = &program;
    program.Apply(values);
    if (program.GetProgram())
        UploadBuiltinMatrices(program.GetParameters().GetBuiltinParams());
}
