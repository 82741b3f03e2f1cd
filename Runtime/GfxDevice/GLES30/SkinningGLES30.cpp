/*
 * Skins a mesh on the GPU: vertices and influences are packed into a source buffer, bone matrices
 * go into one of three stores, and a generated program writes the blended vertices to the
 * destination buffer. UpdateSourceData must run before the first UpdateSourceBones, because the
 * latter ends in PrepareProgram, which ties the source buffer into a vertex array. SkinToDestVBO
 * then queues the skin, and RunSkinningQueue binds each job's store and draws its vertices as
 * points. Programs, the queue and the scratch arrays are process-wide and shared by all skins,
 * whereas buffers, vertex array, feedback object and bone store belong to one skin.
 */
#include "Runtime/GfxDevice/GLES30/SkinningGLES30.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <sstream>

#include "Runtime/GfxDevice/GLES30/CapsGLES30.h"
#include "Runtime/GfxDevice/GLES30/DataBufferGLES30.h"
#include "Runtime/GfxDevice/GLES30/GfxDeviceGLES30.h"
#include "Runtime/GfxDevice/GLES30/VBOGLES30.h"
#include "Runtime/Maths/Matrix4x4.h"
#include "base/Logging.h"

// A linked program with its input locations. A location of -1 means that the program has no such
// input, for example in_tangent when the mask lacks bit 32. With the uniform-buffer store,
// bonesLocation holds a uniform block index rather than a uniform location.
struct SkinningProgramGLES30
{
    GLuint program = 0;
    GLuint vertexShader = 0;
    GLint bonesLocation = -1;
    GLint vertexLocation = -1;
    GLint normalLocation = -1;
    GLint tangentLocation = -1;
    GLint boneIndicesLocation = -1;
    GLint boneWeightsLocation = -1;
};

namespace
{
// Skins keep raw pointers to these records. Inserting into a std::map does not move existing
// nodes, so the pointers survive later additions and last until the map is cleared.
std::map<uint64_t, SkinningProgramGLES30> g_Programs;
GLuint g_FragmentShader = 0;
// Ordered by program name first, so that jobs sharing a program run one after another. The skins
// are not owned, which is why a skin has to leave the queue when it is destroyed.
std::map<uint64_t, TransformFeedbackSkinningInfo*> g_Queue;
size_t g_QueuedJobs = 0;
// Both scratch arrays only grow and are shared by all stores of their kind. Their contents belong
// to a store only from its Map to its Commit, so two skins must not interleave those calls.
std::vector<float> g_UniformBufferScratch;
std::vector<float> g_TextureScratch;

// OpenGL ES 3.0 links a program only with both a vertex and a fragment shader, so this one exists
// for the link alone. With rasterisation discarded it shades nothing.
const char kFragmentText[] = "#version 300 es\n\nprecision lowp float;\nout vec4 outcol;\n"
                             "void main(void) { outcol = vec4(1.0, 1.0, 1.0, 1.0); }\n";

std::string InfoLog(GLuint object, bool program)
{
    char log[513] = {};
    GLsizei length = 0;
    if (program)
        GLES_CALL(glGetProgramInfoLog(object, 512, &length, log));
    else
        GLES_CALL(glGetShaderInfoLog(object, 512, &length, log));
    // The array has one byte more than the 512 offered to GL and starts zeroed. The clamp keeps
    // the string inside it whatever length was reported.
    return std::string(log, static_cast<size_t>(std::clamp<GLsizei>(length, 0, 512)));
}

bool Compile(GLuint shader, const std::string& text)
{
    const char* source = text.c_str();
    GLES_CALL(glShaderSource(shader, 1, &source, nullptr));
    GLES_CALL(glCompileShader(shader));
    GLint ok = 0;
    GLES_CALL(glGetShaderiv(shader, GL_COMPILE_STATUS, &ok));
    return ok != 0;
}

// Keeps the matrices in ordinary memory and sends them at Bind, since glUniform4fv writes to the
// program in use. That program must therefore be current before Bind is called.
class UniformTFMethod : public TFMethod
{
public:
    UniformTFMethod() : TFMethod(kTFMethodUniform) {}
    float* Map(int floatCount) override
    {
        // Sized exactly rather than only grown, because Bind derives its vector count from the
        // size: 8 bones give 96 floats, hence 24 vec4s.
        if (m_Data.size() != static_cast<size_t>(floatCount))
            m_Data.resize(static_cast<size_t>(floatCount));
        return m_Data.data();
    }
    void Commit() override {}
    void Bind(GLint location) override
    {
        GLES_CALL(glUniform4fv(location, static_cast<GLsizei>(m_Data.size() / 4), m_Data.data()));
    }
    void Unbind() override {}
    bool CanHandle(int boneCount) const override { return UniformTFMethodCanHandle(boneCount); }

private:
    std::vector<float> m_Data;
};

// Takes a pooled buffer at each Map and gives it back at Unbind, after the draw. The block is read
// through binding point 0, so the location passed to Bind is ignored.
class UniformBufferTFMethod : public TFMethod
{
public:
    UniformBufferTFMethod() : TFMethod(kTFMethodUniformBuffer) {}
    ~UniformBufferTFMethod() override { ReleaseDataBuffer(m_Buffer); }
    float* Map(int floatCount) override
    {
        ReleaseDataBuffer(m_Buffer);
        m_Bytes = static_cast<uint32_t>(floatCount) * 4;
        m_Buffer = DataBufferPoolGLES30::Get().Acquire(m_Bytes, kDataBufferDynamicUniform);
        m_Mapped = nullptr;
        if (GetGLES30Caps().mappedVertexStreams)
        {
            m_Buffer->Reserve(m_Bytes);
            m_Mapped = static_cast<float*>(
                m_Buffer->MapRange(0, m_Bytes, GL_MAP_INVALIDATE_BUFFER_BIT | GL_MAP_WRITE_BIT));
            // A failed mapping falls through to the scratch array. m_Mapped then stays null, which
            // tells Commit to upload instead of unmapping.
            if (m_Mapped)
                return m_Mapped;
        }
        if (g_UniformBufferScratch.size() < static_cast<size_t>(floatCount))
            g_UniformBufferScratch.resize(static_cast<size_t>(floatCount));
        return g_UniformBufferScratch.data();
    }
    void Commit() override
    {
        if (!m_Buffer)
            return;
        if (m_Mapped)
            m_Buffer->Unmap();
        else
            m_Buffer->UploadRange(0, m_Bytes, g_UniformBufferScratch.data());
        m_Mapped = nullptr;
        m_Buffer->MarkUpdated();
    }
    void Bind(GLint) override
    {
        if (m_Buffer)
            GLES_CALL(glBindBufferBase(GL_UNIFORM_BUFFER, 0, m_Buffer->GetName()));
    }
    void Unbind() override
    {
        if (!m_Buffer)
            return;
        // The buffer is marked used before it returns to the pool, while this object still holds
        // it. Clearing the pointer afterwards keeps the destructor and the next Map from releasing
        // it a second time.
        m_Buffer->MarkUsed();
        ReleaseDataBuffer(m_Buffer);
        m_Buffer = nullptr;
    }
    bool CanHandle(int boneCount) const override { return UniformBufferTFMethodCanHandle(boneCount); }

private:
    DataBufferGLES30* m_Buffer = nullptr;
    uint32_t m_Bytes = 0;
    float* m_Mapped = nullptr;
};

// Stores each bone as one row of three RGBA32F texels, one texel per matrix row. Three textures
// take turns, so the upload after a draw goes to a different texture from the one that draw read.
class TextureTFMethod : public TFMethod
{
public:
    TextureTFMethod() : TFMethod(kTFMethodTexture) { GLES_CALL(glGenTextures(3, m_Textures)); }
    ~TextureTFMethod() override { GLES_CALL(glDeleteTextures(3, m_Textures)); }
    float* Map(int floatCount) override
    {
        // A bone has 12 floats, so 96 floats make 8 rows.
        m_Rows = floatCount / 12;
        if (g_TextureScratch.size() < static_cast<size_t>(floatCount))
            g_TextureScratch.resize(static_cast<size_t>(floatCount));
        return g_TextureScratch.data();
    }
    void Commit() override
    {
        BindOnUnitZero();
        if (m_Heights[m_Index] < m_Rows)
        {
            // RGBA32F cannot be filtered in core OpenGL ES 3.0, and a linear filter would make the
            // texture incomplete. Nearest sampling also keeps neighbouring bones from being mixed.
            GLES_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST));
            GLES_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST));
            GLES_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE));
            GLES_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE));
            GLES_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0));
            GLES_CALL(glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0));
            GLES_CALL(glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, 3, m_Rows, 0, GL_RGBA, GL_FLOAT,
                                   g_TextureScratch.data()));
        }
        else
        {
            GLES_CALL(glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 3, m_Rows, GL_RGBA, GL_FLOAT, g_TextureScratch.data()));
        }
        m_Heights[m_Index] = m_Rows;
    }
    void Bind(GLint) override { BindOnUnitZero(); }
    void Unbind() override
    {
        // Relies on unit 0 still being active from Bind.
        GLES_CALL(glBindTexture(GL_TEXTURE_2D, 0));
        if (GLESDeviceState* state = GetCurrentGLESState())
            state->units[0].texture = -1;
        // The turn passes here and not in Commit, so that Commit and the following Bind address
        // the same texture.
        m_Index = (m_Index + 1) % 3;
    }
    bool CanHandle(int boneCount) const override { return TextureTFMethodCanHandle(boneCount); }

private:
    void BindOnUnitZero()
    {
        GLESDeviceState* state = GetCurrentGLESState();
        // Without a device state the active unit is unknown, so it is set each time. Unit 0 is the
        // one PrepareProgram assigns to the sampler.
        if (!state || state->activeTextureUnit != 0)
        {
            GLES_CALL(glActiveTexture(GL_TEXTURE0));
            if (state)
                state->activeTextureUnit = 0;
        }
        GLES_CALL(glBindTexture(GL_TEXTURE_2D, m_Textures[m_Index]));
        // The unit now holds a texture the device does not know: its cache must not match.
        if (state)
            state->units[0].texture = -1;
    }

    GLuint m_Textures[3] = {};
    int m_Heights[3] = {};
    int m_Index = 0;
    int m_Rows = 0;
};

void RunOneJob(TransformFeedbackSkinningInfo* skin)
{
    skin->RunJob();
}
}

bool UniformTFMethodCanHandle(int boneCount)
{
    // Four components make a vec4, ten vec4s are held back, and each bone needs three. A limit of
    // 1024 gives (256 - 10) / 3 = 82, and as the comparison is strict, 81 bones pass and 82 do
    // not.
    return boneCount < (GetGLES30Caps().vertexUniformComponentLimit / 4 - 10) / 3;
}

bool UniformBufferTFMethodCanHandle(int boneCount)
{
    const GLES30Capabilities& caps = GetGLES30Caps();
    // A bone takes three vec4s, or 48 bytes. A block limit of 16384 bytes allows 341 bones, which
    // after rounding to multiples of 8 means 336.
    return caps.uniformBufferSkinning && caps.uniformBlockSizeLimit / 48 >= boneCount;
}

bool TextureTFMethodCanHandle(int boneCount)
{
    // One texture row per bone, so the height limit is the bone limit.
    return GetGLES30Caps().textureSizeLimit >= boneCount;
}

// Tries the plain uniform array first, then the uniform buffer; the texture store takes whatever
// both refuse.
std::unique_ptr<TFMethod> CreateTFMethodFor(int boneCount)
{
    if (UniformTFMethodCanHandle(boneCount))
        return std::make_unique<UniformTFMethod>();
    if (UniformBufferTFMethodCanHandle(boneCount))
        return std::make_unique<UniformBufferTFMethod>();
    return std::make_unique<TextureTFMethod>();
}

uint64_t SkinningProgramKey(uint32_t channelMask, int bonesPerVertex, int methodKind, int boneCount)
{
    // Packs the fields side by side: mask from bit 0, bones per vertex from bit 16, store kind
    // from bit 19, bone count from bit 25. Mask 3, 4 bones per vertex, kind 1 and 32 bones give
    // 0x400C0003. Keys stay distinct as long as the mask fits in 16 bits and bones per vertex is
    // below 8.
    return static_cast<uint64_t>(channelMask) + static_cast<uint64_t>(bonesPerVertex) * 0x10000ull +
           static_cast<uint64_t>(methodKind) * 0x80000ull + static_cast<uint64_t>(boneCount) * 0x2000000ull;
}

// Builds the text from the same four values that form the cache key, so equal keys mean equal
// text. Anything added here that depends on another value would have to enter SkinningProgramKey
// too.
std::string GenerateSkinningVertexText(uint32_t mask, int bonesPerVertex, int kind, int boneCount)
{
    const bool normal = (mask & 2u) != 0;
    const bool tangent = (mask & 32u) != 0;
    std::ostringstream s;
    s << "#version 300 es\n\nconst int max_bone_count = " << boneCount
      << ";\nconst highp float max_bone_count_inv = 1.0 / float(max_bone_count); \n"
         "const highp float half_texel = 0.5 * max_bone_count_inv; \nin vec3 in_vertex;\n";
    if (normal)
        s << "in vec3 in_normal;\n";
    if (tangent)
        s << "in vec4 in_tangent;\n";
    if (bonesPerVertex == 2)
        s << "in ivec2 in_boneIndices;\nin vec2  in_boneWeights;\n";
    else if (bonesPerVertex == 4)
        s << "in ivec4 in_boneIndices;\nin vec4  in_boneWeights;\n";
    else
        s << "in int in_boneIndices;\n";
    s << "out vec3 out_pos;\n";
    if (normal)
        s << "out vec3 out_normal;\n";
    if (tangent)
        s << "out vec4 out_tangent;\n";
    s << "\n";
    if (kind == kTFMethodUniformBuffer)
        s << "uniform MtxBlock { vec4 bones[max_bone_count*3]; } Matrices;\n";
    else if (kind == kTFMethodTexture)
        // highp: a vertex stage's samplers default to lowp, which reads the matrices at half precision.
        s << "uniform highp sampler2D bones;\n";
    else
        s << "uniform vec4 bones[max_bone_count*3];\n";
    // Each branch leaves the mat4( call open; the text after the branches adds the fourth vector
    // and closes it. The stored matrix rows become the columns of this mat4, so it is the
    // transpose of the bone matrix.
    s << "#define GET_MATRIX(idx) ";
    if (kind == kTFMethodUniformBuffer)
        s << "mat4( Matrices.bones[int(idx)*3 + 0], Matrices.bones[int(idx)*3 + 1], Matrices.bones[int(idx)*3 + 2]";
    else if (kind == kTFMethodTexture)
        s << "mat4("
          << "textureLod(bones, vec2(0.166, (float(idx) * max_bone_count_inv) + half_texel), 0.0), "
          << "textureLod(bones, vec2(0.5, (float(idx) * max_bone_count_inv) + half_texel), 0.0), "
          << "textureLod(bones, vec2(0.833, (float(idx) * max_bone_count_inv) + half_texel), 0.0) ";
    else
        s << "mat4( bones[int(idx)*3 + 0], bones[int(idx)*3 + 1], bones[int(idx)*3 + 2]";
    s << ", vec4(0.0, 0.0, 0.0, 1.0))\n\nvoid main(void)\n{\n\tvec4 inpos = vec4(in_vertex.xyz, 1.0);\n";
    if (bonesPerVertex == 2 || bonesPerVertex == 4)
    {
        // The first influence is read in any case, while the others are skipped at weight 0, so
        // their indices do not matter then. The sum is not divided by the total weight: weights
        // adding up to 0.5 would halve the position, so they must add up to 1.
        s << " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices.x) * in_boneWeights[0];\n"
          << "\tif(in_boneWeights[1] > 0.0)\n"
          << "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.y) * in_boneWeights[1] ;\n ";
        if (bonesPerVertex == 4)
            s << "\tif(in_boneWeights[2] > 0.0)\n"
              << "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.z) * in_boneWeights[2] ;\n "
              << "\tif(in_boneWeights[3] > 0.0)\n"
              << "\t\tlocalToWorldMatrix += GET_MATRIX(in_boneIndices.w) * in_boneWeights[3] ;\n ";
    }
    else
    {
        s << " mat4 localToWorldMatrix = GET_MATRIX(in_boneIndices);\n";
    }
    // The vector stands on the left because GET_MATRIX is transposed; this order applies the bone
    // matrix as usual. Swapping the operands would lose the translation.
    s << "\tout_pos = (inpos * localToWorldMatrix).xyz;\n\tgl_Position = vec4(out_pos.xyz, 1.0);\n";
    // A w of 0 keeps the bone's translation out of directions. The result's w is 0 as well, so
    // normalising the vec4 gives the three-component length. The tangent's own w is passed on
    // unchanged.
    if (normal)
        s << "\tout_normal = normalize( ( vec4(in_normal.xyz, 0.0) * localToWorldMatrix)).xyz;\n";
    if (tangent)
        s << "\tout_tangent = vec4( normalize( ( vec4(in_tangent.xyz, 0.0) * localToWorldMatrix)).xyz, in_tangent.w);\n";
    s << "}\n";
    return s.str();
}

void ReleaseSkinningPrograms()
{
    for (auto& entry : g_Programs)
    {
        if (entry.second.program)
            GLES_CALL(glDeleteProgram(entry.second.program));
        if (entry.second.vertexShader)
            GLES_CALL(glDeleteShader(entry.second.vertexShader));
        // GL may hand out a deleted name again. Resetting the tracked program prevents a new
        // program with the same number from being taken for the one already in use.
        if (GLESDeviceState* state = GetCurrentGLESState())
            if (state->program == static_cast<int>(entry.second.program))
                state->program = -1;
    }
    g_Programs.clear();
    if (g_FragmentShader)
        GLES_CALL(glDeleteShader(g_FragmentShader));
    g_FragmentShader = 0;
    g_Queue.clear();
    g_QueuedJobs = 0;
}

size_t GetSkinningProgramCount()
{
    return g_Programs.size();
}

size_t GetQueuedSkinCount()
{
    return g_QueuedJobs;
}

void RemoveFromSkinningQueue(TransformFeedbackSkinningInfo* skin)
{
    // Searches by pointer and goes through the whole queue, because a skin whose program changed
    // between two queueings can sit under two keys.
    for (auto it = g_Queue.begin(); it != g_Queue.end();)
    {
        if (it->second == skin)
        {
            it = g_Queue.erase(it);
            --g_QueuedJobs;
        }
        else
        {
            ++it;
        }
    }
}

void RunSkinningQueue()
{
    // Leaves before any GL state is touched, so calling this with nothing queued costs nothing.
    if (g_Queue.empty())
        return;
    GLES_CALL(glEnable(GL_RASTERIZER_DISCARD));
    for (auto& entry : g_Queue)
        RunOneJob(entry.second);
    g_Queue.clear();
    g_QueuedJobs = 0;
    // Discard has to be switched off again, or later ordinary draws would produce no pixels.
    GLES_CALL(glDisable(GL_RASTERIZER_DISCARD));
    GLES_CALL(glBindBufferBase(GL_UNIFORM_BUFFER, 0, 0));
    GLES_CALL(glBindVertexArray(0));
    // The index buffer binding is part of the vertex array object, so changing the vertex array
    // also changes that binding behind the device's tracked value.
    ForgetIndexBufferBindingGLES();
    GLES_CALL(glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0));
    GLES_CALL(glBindTransformFeedback(GL_TRANSFORM_FEEDBACK, 0));
}

TransformFeedbackSkinningInfo::~TransformFeedbackSkinningInfo()
{
    // Leaves the queue first, since the queue holds a raw pointer to this object. The program is
    // not deleted here: it belongs to the shared cache.
    RemoveFromSkinningQueue(this);
    if (m_SourceBuffer)
        DeleteBuffersGLES(1, &m_SourceBuffer);
    if (m_VertexArray)
        GLES_CALL(glDeleteVertexArrays(1, &m_VertexArray));
    if (m_TransformFeedback)
        GLES_CALL(glDeleteTransformFeedbacks(1, &m_TransformFeedback));
    m_SourceBuffer = m_VertexArray = m_TransformFeedback = 0;
}

int TransformFeedbackSkinningInfo::FloatsPerVertex() const
{
    // One influence is a single index; two are 2 weights and 2 indices, and four are 4 and 4. A
    // 40-byte vertex with four influences takes 10 + 8 = 18 floats, or 72 bytes. Bones per vertex
    // must be 1, 2 or 4: a 3 would count as four here but as one in the generated shader.
    const int extra = m_BonesPerVertex == 1 ? 1 : (m_BonesPerVertex == 2 ? 4 : 8);
    return m_Stride / 4 + extra;
}

GLuint TransformFeedbackSkinningInfo::GetProgramName() const
{
    return m_Program ? m_Program->program : 0;
}

// Interleaves each vertex with its influences in the source buffer. The data is uploaded only when
// the buffer is new, has grown, or force is set, so a caller that changed vertices in place must
// pass force.
void TransformFeedbackSkinningInfo::UpdateSourceData(const void* vertices, const void* influences, bool force)
{
    if (m_VertexCount <= 0 || m_Stride <= 0 || !vertices || !influences)
        return;
    const int floats = FloatsPerVertex();
    const uint32_t size = static_cast<uint32_t>(floats) * static_cast<uint32_t>(m_VertexCount) * 4;
    bool recreated = false;
    if (!m_SourceBuffer)
    {
        GLES_CALL(glGenBuffers(1, &m_SourceBuffer));
        recreated = true;
    }
    GLES_CALL(glBindBuffer(GL_ARRAY_BUFFER, m_SourceBuffer));
    if (m_SourceCapacity < size)
    {
        // New storage under the same buffer name, so a vertex array already built by
        // PrepareProgram keeps pointing at the right buffer.
        GLES_CALL(glBufferData(GL_ARRAY_BUFFER, size, nullptr, GL_STATIC_DRAW));
        m_SourceCapacity = size;
        recreated = true;
    }
    if (recreated || force)
    {
        // A stride that is not a multiple of 4 is rounded down, in step with FloatsPerVertex; a
        // stride of 42 copies 40 bytes per vertex.
        const size_t kept = static_cast<size_t>(m_Stride / 4) * 4;
        const size_t influenceBytes = m_BonesPerVertex == 1 ? 4 : (m_BonesPerVertex == 2 ? 16 : 32);
        std::vector<uint8_t> packed(size);
        const uint8_t* v = static_cast<const uint8_t*>(vertices);
        const uint8_t* b = static_cast<const uint8_t*>(influences);
        for (int i = 0; i < m_VertexCount; ++i)
        {
            uint8_t* out = packed.data() + static_cast<size_t>(i) * floats * 4;
            std::memcpy(out, v + static_cast<size_t>(i) * m_Stride, kept);
            std::memcpy(out + kept, b + static_cast<size_t>(i) * influenceBytes, influenceBytes);
        }
        if (GetGLESCaps().uploadByMapRange)
            GLES_CALL(glBufferData(GL_ARRAY_BUFFER, size, packed.data(), GL_STATIC_DRAW));
        else
            GLES_CALL(glBufferSubData(GL_ARRAY_BUFFER, 0, size, packed.data()));
    }
    GLES_CALL(glBindBuffer(GL_ARRAY_BUFFER, 0));
}

// Writes the matrices into the bone store and, where needed, picks the store and program for the
// bone count. The mask, stride and bones per vertex are read when the vertex array is built, so
// they have to be set before the first call.
void TransformFeedbackSkinningInfo::UpdateSourceBones(int boneCount, const Matrix4x4f* matrices)
{
    if (boneCount <= 0 || !matrices)
        return;
    // Rounded up to a multiple of 8, so 13 bones become 16 and skins with similar counts share a
    // program.
    const int bones = (boneCount + 7) / 8 * 8;
    if (bones != m_BoneCount && m_BoneStore)
    {
        if (!m_BoneStore->CanHandle(bones))
            m_BoneStore.reset();
        // A missing vertex array is the signal for PrepareProgram to work again. The bone count is
        // compiled into the shader, so a new count needs another program even if the store is
        // kept.
        if (m_VertexArray)
            GLES_CALL(glDeleteVertexArrays(1, &m_VertexArray));
        m_VertexArray = 0;
    }
    m_BoneCount = bones;
    if (!m_BoneStore)
    {
        m_BoneStore = CreateTFMethodFor(bones);
        if (m_VertexArray)
            GLES_CALL(glDeleteVertexArrays(1, &m_VertexArray));
        m_VertexArray = 0;
    }
    float* out = m_BoneStore->Map(bones * 12);
    if (!out)
        return;
    const int written = std::min(bones, boneCount);
    for (int i = 0; i < written; ++i)
    {
        // The source is column-major, so row r lies at r, 4 + r, 8 + r and 12 + r; for r = 0 the
        // translation m[12] lands in the fourth float. The last row is left out, as the shader
        // supplies 0, 0, 0, 1.
        const float* m = matrices[i].GetPtr();
        for (int r = 0; r < 3; ++r)
        {
            out[i * 12 + r * 4 + 0] = m[r];
            out[i * 12 + r * 4 + 1] = m[4 + r];
            out[i * 12 + r * 4 + 2] = m[8 + r];
            out[i * 12 + r * 4 + 3] = m[12 + r];
        }
    }
    // Clears the padding bones, because the memory from Map may hold matrices of another skin or
    // undefined contents.
    for (int i = written; i < bones; ++i)
        std::memset(out + i * 12, 0, 12 * sizeof(float));
    m_BoneStore->Commit();
    PrepareProgram();
}

// Finds or builds the program, then records the vertex layout. If compiling or linking fails,
// nothing is cached and no vertex array is made, so RunJob skips the skin and the next
// UpdateSourceBones tries again.
void TransformFeedbackSkinningInfo::PrepareProgram()
{
    if (m_VertexArray || !m_BoneStore)
        return;
    const int kind = m_BoneStore->GetKind();
    const uint64_t key = SkinningProgramKey(m_ChannelMask, m_BonesPerVertex, kind, m_BoneCount);
    auto found = g_Programs.find(key);
    if (found == g_Programs.end())
    {
        if (!g_FragmentShader)
        {
            g_FragmentShader = GLES_CALL(glCreateShader(GL_FRAGMENT_SHADER));
            if (!Compile(g_FragmentShader, kFragmentText))
            {
                ConsolePrintf("ERROR: Unable to compile Transform Feedback fragment shader!\n Error log:\n%s",
                              InfoLog(g_FragmentShader, false).c_str());
                GLES_CALL(glDeleteShader(g_FragmentShader));
                g_FragmentShader = 0;
                return;
            }
        }
        SkinningProgramGLES30 record;
        record.vertexShader = GLES_CALL(glCreateShader(GL_VERTEX_SHADER));
        if (!Compile(record.vertexShader,
                     GenerateSkinningVertexText(m_ChannelMask, m_BonesPerVertex, kind, m_BoneCount)))
        {
            ConsolePrintf("ERROR: Unable to compile Transform Feedback vertex shader!\n Error log:\n%s",
                          InfoLog(record.vertexShader, false).c_str());
            GLES_CALL(glDeleteShader(record.vertexShader));
            return;
        }
        record.program = GLES_CALL(glCreateProgram());
        GLES_CALL(glAttachShader(record.program, record.vertexShader));
        GLES_CALL(glAttachShader(record.program, g_FragmentShader));
        const char* varyings[3];
        GLsizei varyingCount = 0;
        if (m_ChannelMask & 1u)
            varyings[varyingCount++] = "out_pos";
        if (m_ChannelMask & 2u)
            varyings[varyingCount++] = "out_normal";
        if (m_ChannelMask & 32u)
            varyings[varyingCount++] = "out_tangent";
        // Has to come before the link, which is when the varyings take effect. They are written
        // interleaved in this order: mask bits 1, 2 and 32 give 12 + 12 + 16 = 40 bytes per
        // vertex.
        GLES_CALL(glTransformFeedbackVaryings(record.program, varyingCount, varyings, GL_INTERLEAVED_ATTRIBS));
        GLES_CALL(glLinkProgram(record.program));
        GLint linked = 0;
        GLES_CALL(glGetProgramiv(record.program, GL_LINK_STATUS, &linked));
        if (!linked)
        {
            ConsolePrintf("ERROR: Unable to link Transform Feedback shader! Error: \n%s",
                          InfoLog(record.program, true).c_str());
            GLES_CALL(glDeleteProgram(record.program));
            GLES_CALL(glDeleteShader(record.vertexShader));
            return;
        }
        if (kind == kTFMethodUniformBuffer)
        {
            record.bonesLocation = static_cast<GLint>(GLES_CALL(glGetUniformBlockIndex(record.program, "MtxBlock")));
            // Binding point 0 is the one UniformBufferTFMethod binds its buffer to.
            GLES_CALL(glUniformBlockBinding(record.program, static_cast<GLuint>(record.bonesLocation), 0));
        }
        else
        {
            record.bonesLocation = GLES_CALL(glGetUniformLocation(record.program, "bones"));
            if (kind == kTFMethodTexture)
            {
                // glUniform1i writes to the program in use, so this one must be made current
                // first. The value stays with the program, so setting it once is enough.
                if (GfxDeviceGLES30* device = GetGLES30Device())
                    device->UseProgram(record.program);
                else
                    GLES_CALL(glUseProgram(record.program));
                GLES_CALL(glUniform1i(record.bonesLocation, 0));
            }
        }
        record.vertexLocation = GLES_CALL(glGetAttribLocation(record.program, "in_vertex"));
        record.normalLocation = GLES_CALL(glGetAttribLocation(record.program, "in_normal"));
        record.tangentLocation = GLES_CALL(glGetAttribLocation(record.program, "in_tangent"));
        record.boneIndicesLocation = GLES_CALL(glGetAttribLocation(record.program, "in_boneIndices"));
        record.boneWeightsLocation = GLES_CALL(glGetAttribLocation(record.program, "in_boneWeights"));
        // Each glGetError call returns and clears one flag, so the loop runs until none is left
        // and later checks do not see old errors.
        while (GLES_CALL(glGetError()) != GL_NO_ERROR)
        {
        }
        found = g_Programs.emplace(key, record).first;
    }
    m_Program = &found->second;
    const SkinningProgramGLES30& program = found->second;
    const GLsizei stride = FloatsPerVertex() * 4;
    GLES_CALL(glGenVertexArrays(1, &m_VertexArray));
    GLES_CALL(glBindVertexArray(m_VertexArray));
    ForgetIndexBufferBindingGLES();
    GLES_CALL(glBindBuffer(GL_ARRAY_BUFFER, m_SourceBuffer));
    const auto attribute = [&](GLint location, GLint size, size_t offset) {
        if (location < 0)
            return;
        GLES_CALL(glEnableVertexAttribArray(static_cast<GLuint>(location)));
        GLES_CALL(glVertexAttribPointer(static_cast<GLuint>(location), size, GL_FLOAT, GL_FALSE, stride,
                                        reinterpret_cast<const void*>(offset)));
    };
    attribute(program.vertexLocation, 3, 0);
    // The tangent follows the normal when there is one: it starts at byte 24 with a normal and at
    // 12 without.
    size_t offset = 12;
    if (m_ChannelMask & 2u)
    {
        attribute(program.normalLocation, 3, 12);
        offset = 24;
    }
    if (m_ChannelMask & 32u)
    {
        attribute(program.tangentLocation, 4, offset);
        offset += 16;
    }
    // The source keeps the vertex's first (stride rounded down to 4) bytes; influences follow.
    offset = static_cast<size_t>(m_Stride / 4) * 4;
    // Weights come before indices. With a 40-byte vertex and four influences, the weights start at
    // 40, the indices at 56, and the next vertex at 72. With one influence there are no weights,
    // and the index sits at 40.
    if (m_BonesPerVertex == 2 || m_BonesPerVertex == 4)
    {
        attribute(program.boneWeightsLocation, m_BonesPerVertex, offset);
        offset += static_cast<size_t>(m_BonesPerVertex) * 4;
    }
    if (program.boneIndicesLocation >= 0)
    {
        GLES_CALL(glEnableVertexAttribArray(static_cast<GLuint>(program.boneIndicesLocation)));
        GLES_CALL(glVertexAttribIPointer(static_cast<GLuint>(program.boneIndicesLocation),
                                         m_BonesPerVertex == 4 ? 4 : (m_BonesPerVertex == 2 ? 2 : 1), GL_INT, stride,
                                         reinterpret_cast<const void*>(offset)));
    }
    GLES_CALL(glBindVertexArray(0));
    ForgetIndexBufferBindingGLES();
    GLES_CALL(glBindBuffer(GL_ARRAY_BUFFER, 0));
}

void TransformFeedbackSkinningInfo::SkinToDestVBO(bool runNow)
{
    if (!m_TransformFeedback)
        GLES_CALL(glGenTransformFeedbacks(1, &m_TransformFeedback));
    // Program name in the high half, feedback object in the low half: program 7 with object 3
    // gives 0x700000003. The feedback object is unique to the skin, so queueing it twice with the
    // same program leaves one job.
    const uint64_t key = (static_cast<uint64_t>(GetProgramName()) << 32) | m_TransformFeedback;
    if (g_Queue.emplace(key, this).second)
        ++g_QueuedJobs;
    // Runs the whole queue, including jobs that other skins put there earlier.
    if (runNow)
        RunSkinningQueue();
}

void TransformFeedbackSkinningInfo::RunJob()
{
    // Skips a skin that is not ready, such as one whose program failed to build or which has no
    // destination.
    if (!m_Program || !m_VertexArray || !m_DestVBO || !m_BoneStore || m_VertexCount <= 0)
        return;
    if (GetGLES30Caps().onMaliEmulator)
        GLES_CALL(glFlush());
    // Bound before the target buffer, because the indexed feedback bindings belong to the bound
    // feedback object.
    GLES_CALL(glBindTransformFeedback(GL_TRANSFORM_FEEDBACK, m_TransformFeedback));
    // The cast is unchecked, so the destination must be a GLES3VBO.
    const GLuint target = static_cast<GLES3VBO*>(m_DestVBO)->PrepareTransformFeedbackTarget();
    GLES_CALL(glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, target));
    if (GfxDeviceGLES30* device = GetGLES30Device())
        device->UseProgram(m_Program->program);
    else
        GLES_CALL(glUseProgram(m_Program->program));
    // Follows the program switch, since the uniform-array store writes into the current program.
    m_BoneStore->Bind(m_Program->bonesLocation);
    GLES_CALL(glBindVertexArray(m_VertexArray));
    ForgetIndexBufferBindingGLES();
    GLES_CALL(glBeginTransformFeedback(GL_POINTS));
    // As points, each source vertex is processed once and yields one output vertex in the same
    // order, so 100 vertices in give 100 out.
    GLES_CALL(glDrawArrays(GL_POINTS, 0, m_VertexCount));
    GLES_CALL(glEndTransformFeedback());
    // Only allowed after glEndTransformFeedback: an active feedback object cannot be switched away
    // from.
    GLES_CALL(glBindTransformFeedback(GL_TRANSFORM_FEEDBACK, 0));
    m_BoneStore->Unbind();
    GLES_CALL(glBindBufferBase(GL_TRANSFORM_FEEDBACK_BUFFER, 0, 0));
}
