// The peer of the player's first present and of its memory: it replays a frame
// recording (MOVRA_FRAME_RECORD, written by the OpenGL ES devices) on the
// surfaceless EGL display with an ES 3.0 context, as the minimal EGL program
// starts. It compiles and links the recorded programs from their texts (or,
// where the player loaded its cached binary, loads its own cached binary when
// given a cache folder), makes the same textures, render buffers and
// framebuffers and uploads as many bytes into them (zeros), fills the same
// buffer stores and client-side arrays with the player's bytes (so that its
// draws cover the same pixels), and issues the same
// draws and clears with the same programs, targets, vertex arrays and state; at
// each present it waits for the frame and reads the presented size back, as the
// player's headless present does. Each draw samples the textures the player's
// sampled, on the same units with the same sampling state, with the same uniform
// values, and the player's
// blits, generated mipmaps and read-backs are done again: the driver builds its
// code for what a draw reads, so without them it would do other work.
//
//   movra-frame-replay-peer RECORDING [--frames N] [--program-cache FOLDER]
//
// --frames N stops after the Nth present. --program-cache gives the replay a
// binary cache of its own for the programs the player loaded from its cache
// (see BuildCachedProgram).
//
// With MOVRA_FIRST_PRESENT_CLOCK set it reports "first present: SECONDS" at its
// first present, as the player does. At the end it writes one line of counts to
// standard output:
//   replayed: shaders S programs P binaries B textures T buffers U draws D
//   clears C presents F blits L
// A recording that is cut short or malformed ends the run with a message naming
// the record and status 2; a driver that refuses what the player's driver took,
// with status 1.
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES3/gl3.h>

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#ifndef EGL_PLATFORM_SURFACELESS_MESA
// EGL headers without the Mesa surfaceless platform extension lack this token, which main passes
// when it asks for the display.
#define EGL_PLATFORM_SURFACELESS_MESA 0x31DD
#endif

namespace
{
// A malformed or truncated recording.
struct BadRecording : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// What the driver would not do as the player's did.
struct DriverRefused : std::runtime_error
{
    using std::runtime_error::runtime_error;
};

// These limits are checked before a recorded size reaches an allocation or the driver, so a
// damaged number ends in a message and not in a huge request. A payload may take 256 MiB.
constexpr long long kMaxPayload = 256ll << 20;
// 1 GiB, for buffer stores, texture levels and offsets into them. Two such values add up far below
// the range of long long, which the bounds checks on offset plus size depend on.
constexpr long long kMaxStore = 1ll << 30;
// 32768, the limit for widths and heights and, with either sign, for blit coordinates.
constexpr long long kMaxSide = 1 << 15;

// Reads a recording as lines of space-separated fields, some followed by raw bytes. The reader
// does not know which records carry a payload: whoever handles such a record must call Payload
// with the right length before the next call of Next, or the raw bytes would be parsed as records.
class RecordingReader
{
public:
    // When the open fails the constructor throws, so the destructor does not run and fclose is not
    // called with a null file.
    explicit RecordingReader(const char* path) : m_File(std::fopen(path, "rb"))
    {
        if (m_File == nullptr)
            throw BadRecording(std::string("cannot open: ") + std::strerror(errno));
    }
    ~RecordingReader() { std::fclose(m_File); }
    // The object owns the open file; a copy would close it a second time.
    RecordingReader(const RecordingReader&) = delete;
    RecordingReader& operator=(const RecordingReader&) = delete;

    // The next record's fields; false at the end of the file.
    bool Next(std::vector<std::string>& fields)
    {
        fields.clear();
        std::string line;
        int c = 0;
        // The unlocked read avoids taking the stream's lock for each character, which is enough
        // here because a single thread reads the file.
        while ((c = getc_unlocked(m_File)) != EOF && c != '\n')
        {
            line += static_cast<char>(c);
            // Keeps a file without line feeds, or raw bytes taken for a line, from filling memory.
            // A line of exactly 1,048,576 characters still passes.
            if (line.size() > (1 << 20))
                throw BadRecording("a record line longer than 1 MiB");
        }
        // The end of the file counts as a proper end when it directly follows a line feed. Text
        // before it without a line feed is a record that was cut off, which is refused below.
        if (c == EOF && line.empty())
            return false;
        // Counted before the record is checked, so that the number main prints is that of the
        // record that failed. Attribute and varying lines count as records too; payloads do not.
        ++m_Record;
        if (c == EOF)
            throw BadRecording("the last record is cut short");
        size_t at = 0;
        while (at < line.size())
        {
            // After the last space find returns npos, which min turns into the line's length.
            // Empty pieces are dropped, so "draw  3" with two spaces still gives two fields.
            const size_t end = std::min(line.find(' ', at), line.size());
            if (end > at)
                fields.push_back(line.substr(at, end - at));
            at = end + 1;
        }
        // Callers read fields[0] without a test of their own, so a record that is returned has at
        // least one field.
        if (fields.empty())
            throw BadRecording("an empty record");
        return true;
    }

    // The record's payload of that many bytes and the line feed after it.
    void Payload(long long bytes, std::string& into)
    {
        // Tested before the resize, because a negative count converted to size_t would ask for an
        // enormous string.
        if (bytes < 0 || bytes > kMaxPayload)
            throw BadRecording("a payload of " + std::to_string(bytes) + " bytes");
        into.resize(static_cast<size_t>(bytes));
        if (bytes > 0 && std::fread(into.data(), 1, into.size(), m_File) != into.size())
            throw BadRecording("the payload is cut short");
        // The line feed works as a check on the length: if the recorded count does not match the
        // bytes, the reader most likely stops here instead of going on in the middle of the data.
        if (std::fgetc(m_File) != '\n')
            throw BadRecording("no line end after the payload");
    }

    long long Record() const { return m_Record; }

private:
    std::FILE* m_File;
    // How many record lines have been started, counting from 1 for the header line; it is 0 until
    // the first one is read.
    long long m_Record = 0;
};

// Parses a whole field as a decimal number or throws, so a caller gets no half-read value: "12x"
// fails because parsing stops before the end of the text, and a number beyond long long fails
// through errno.
long long Number(const std::vector<std::string>& fields, size_t index)
{
    if (index >= fields.size())
        throw BadRecording("\"" + fields[0] + "\" has too few fields");
    const std::string& text = fields[index];
    char* end = nullptr;
    // strtoll sets errno on overflow but does not reset it on success, so a value left by an
    // earlier call would make a good number look bad.
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (text.empty() || end != text.c_str() + text.size() || errno != 0)
        throw BadRecording("\"" + text + "\" is not a number");
    return value;
}

// Both bounds are allowed values. The casts to GLuint, GLsizei and size_t in the handlers depend
// on this check having been made first.
long long Ranged(const std::vector<std::string>& fields, size_t index, long long low, long long high)
{
    const long long value = Number(fields, index);
    if (value < low || value > high)
        throw BadRecording("field " + std::to_string(index) + " of \"" + fields[0] + "\" (" + std::to_string(value) +
                           ") is out of range");
    return value;
}

// The count includes the record's kind in field 0, while the message leaves it out: a "present"
// with width and height is checked with 3 and reported as 2 fields.
void Expect(const std::vector<std::string>& fields, size_t count)
{
    if (fields.size() != count)
        throw BadRecording("\"" + fields[0] + "\" has " + std::to_string(fields.size() - 1) + " fields, not " +
                           std::to_string(count - 1));
}

// The bytes an upload of that size, format and type reads with rows packed
// tightly, as the recorder counts them.
size_t UploadBytes(long long width, long long height, long long depth, GLenum format, GLenum type)
{
    // Formats not listed below, such as GL_RGBA, keep four components.
    size_t components = 4;
    switch (format)
    {
    case GL_RED:
    case GL_RED_INTEGER:
    case GL_ALPHA:
    case GL_LUMINANCE:
    case GL_DEPTH_COMPONENT: components = 1; break;
    case GL_RG:
    case GL_RG_INTEGER:
    case GL_LUMINANCE_ALPHA: components = 2; break;
    case GL_RGB:
    case GL_RGB_INTEGER: components = 3; break;
    default: break;
    }
    // Types not listed below take one byte per component, so GL_RGB with GL_UNSIGNED_BYTE makes 3
    // bytes.
    size_t pixel = components;
    switch (type)
    {
    // Packed types hold the whole pixel in one value, so their size replaces the component count
    // instead of multiplying it: GL_RGB as 5_6_5 takes 2 bytes, not 6.
    case GL_UNSIGNED_SHORT_5_6_5:
    case GL_UNSIGNED_SHORT_4_4_4_4:
    case GL_UNSIGNED_SHORT_5_5_5_1: pixel = 2; break;
    case GL_UNSIGNED_INT_2_10_10_10_REV:
    case GL_UNSIGNED_INT_10F_11F_11F_REV:
    case GL_UNSIGNED_INT_5_9_9_9_REV:
    case GL_UNSIGNED_INT_24_8: pixel = 4; break;
    case GL_FLOAT_32_UNSIGNED_INT_24_8_REV: pixel = 8; break;
    case GL_UNSIGNED_SHORT:
    case GL_SHORT:
    case GL_HALF_FLOAT:
    // The OES extension's half float has another value than GL_HALF_FLOAT of ES 3.0, so it needs
    // its own label.
    case 0x8D61 /* half float, OES */: pixel = components * 2; break;
    case GL_UNSIGNED_INT:
    case GL_INT:
    case GL_FLOAT: pixel = components * 4; break;
    default: break;
    }
    // A 64 by 32 image in GL_RGB and 5_6_5 gives 2 * 64 * 32 * 1 = 4096. There is no overflow
    // check here: callers limit the sides to 32768 and the depth to 2048, so with 16 bytes a pixel
    // the product stays at or below 2^45.
    return pixel * static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(depth);
}

// Serves index types and the assumed step of client-side arrays without a stride. Types not
// listed, among them GL_UNSIGNED_INT and GL_FLOAT, count as 4 bytes.
size_t TypeBytes(GLenum type)
{
    switch (type)
    {
    case GL_BYTE:
    case GL_UNSIGNED_BYTE: return 1;
    case GL_SHORT:
    case GL_UNSIGNED_SHORT:
    case GL_HALF_FLOAT: return 2;
    default: return 4;
    }
}

// Uploads name one face of a cube map, but glBindTexture takes the cube map itself. The six face
// values are consecutive, from positive x to negative z, so a range test finds them.
GLenum BindTarget(GLenum target)
{
    return target >= GL_TEXTURE_CUBE_MAP_POSITIVE_X && target <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z ? GL_TEXTURE_CUBE_MAP
                                                                                                : target;
}

// The draw state of a record, applied where it differs from the last one.
struct DrawState
{
    // By index: 0 blending, 1-4 blend factors, 5-6 blend equations, 7 depth test, 8 depth
    // function, 9 depth writes, 10 culling, 11 culled face, 12 colour mask, 13 scissor test, 14
    // rasterizer discard, 15 stencil test, 16-19 viewport. A draw record carries them in this
    // order.
    long long values[20] = {};
    // False until the first draw. The zeros above are not the driver's defaults, so that draw has
    // to set everything.
    bool known = false;
};

void Toggle(GLenum capability, long long on)
{
    if (on)
        glEnable(capability);
    else
        glDisable(capability);
}

// Sends a group of values when one of them differs from the last draw's, since calls such as
// glBlendFuncSeparate set several at once. The comparison holds because this function is the one
// place that changes this state; a handler that set it directly would make the remembered values
// stale.
void ApplyState(DrawState& current, const long long (&wanted)[20])
{
    const long long* v = wanted;
    const long long* c = current.values;
    const bool all = !current.known;
    // Both ends of the range are included, so changed(1, 4) compares the four blend factors.
    auto changed = [&](int from, int to)
    {
        for (int i = from; i <= to; ++i)
            if (all || v[i] != c[i])
                return true;
        return false;
    };
    if (changed(0, 0))
        Toggle(GL_BLEND, v[0]);
    if (changed(1, 4))
        glBlendFuncSeparate(static_cast<GLenum>(v[1]), static_cast<GLenum>(v[2]), static_cast<GLenum>(v[3]),
                            static_cast<GLenum>(v[4]));
    if (changed(5, 6))
        glBlendEquationSeparate(static_cast<GLenum>(v[5]), static_cast<GLenum>(v[6]));
    if (changed(7, 7))
        Toggle(GL_DEPTH_TEST, v[7]);
    if (changed(8, 8))
        glDepthFunc(static_cast<GLenum>(v[8]));
    if (changed(9, 9))
        glDepthMask(v[9] ? GL_TRUE : GL_FALSE);
    if (changed(10, 10))
        Toggle(GL_CULL_FACE, v[10]);
    if (changed(11, 11))
        glCullFace(static_cast<GLenum>(v[11]));
    // Bit 1 is red, 2 green, 4 blue and 8 alpha: a value of 7 writes colour and leaves alpha
    // alone.
    if (changed(12, 12))
        glColorMask((v[12] & 1) != 0, (v[12] & 2) != 0, (v[12] & 4) != 0, (v[12] & 8) != 0);
    if (changed(13, 13))
        Toggle(GL_SCISSOR_TEST, v[13]);
    if (changed(14, 14))
        Toggle(GL_RASTERIZER_DISCARD, v[14]);
    if (changed(15, 15))
        Toggle(GL_STENCIL_TEST, v[15]);
    if (changed(16, 19))
        glViewport(static_cast<GLint>(v[16]), static_cast<GLint>(v[17]), static_cast<GLsizei>(v[18]),
                   static_cast<GLsizei>(v[19]));
    std::copy(std::begin(wanted), std::end(wanted), current.values);
    current.known = true;
}

// Totals for the closing line. binaries counts programs loaded from the replay's own cache.
// textures counts level 0 uploads and storage allocations, so a cube map filled face by face adds
// six.
struct Counts
{
    long long shaders = 0, programs = 0, binaries = 0, textures = 0, buffers = 0, draws = 0, clears = 0, presents = 0,
              blits = 0;
};

// Repeats the recording record by record. Objects are known by the player's numbers, which the
// maps translate to this driver's names. Sampler, uniform and client-side array records issue no
// GL calls of their own: they wait in members until Draw applies them. A GL context must be
// current throughout, and the objects still alive at the end are left to go with it.
class Replay
{
public:
    // The reader is kept by reference and has to outlive the replay. A frame count of 0 replays
    // the whole recording.
    Replay(RecordingReader& reader, long long frames, std::string cacheFolder)
        : m_Reader(reader), m_Frames(frames), m_CacheFolder(std::move(cacheFolder))
    {
    }

    Counts Run()
    {
        std::vector<std::string> fields;
        // The size is tested before the fields are indexed, and Next before both, so an empty file
        // or a one-word line also ends in this message.
        if (!m_Reader.Next(fields) || fields.size() != 2 || fields[0] != "movra-frame-record" || fields[1] != "1")
            throw BadRecording("not a frame recording (no \"movra-frame-record 1\" first)");
        // The buffers of zeros are sized for tightly packed rows. Under the default alignment of
        // 4, a GL_RGB row of 5 pixels would be read as 16 bytes instead of 15 and the upload would
        // run past its buffer.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        // Uploads bind their textures on a unit of their own, so that they never change what
        // the draws sample.
        GLint units = 0;
        glGetIntegerv(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS, &units);
        // One unit goes to uploads and at least one is left for draws: with 96 units, uploads use
        // unit 95 and samplers may name 0 to 94.
        m_Units = std::max(units, 2);
        // This unit stays active between records. ApplySamplers switches to others and has to come
        // back to it, because the upload handlers bind without choosing a unit.
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(m_Units - 1));
        // The present count is tested first, so after the last wanted present no further record is
        // read and damage beyond it goes unnoticed.
        while ((m_Frames <= 0 || m_Counts.presents < m_Frames) && m_Reader.Next(fields))
            Apply(fields);
        if (m_Counts.presents == 0)
            throw BadRecording("the recording holds no present");
        return m_Counts;
    }

private:
    // Number 0 stands for "no object" or the default framebuffer and needs no entry. Any other
    // number must have been made by an earlier record, which separates this from Texture and its
    // siblings, which create the name on demand.
    static GLuint Find(const std::unordered_map<long long, GLuint>& names, long long recorded, const char* what)
    {
        if (recorded == 0)
            return 0;
        const auto found = names.find(recorded);
        if (found == names.end())
            throw BadRecording(std::string("names ") + what + " " + std::to_string(recorded) +
                               ", which no earlier record made");
        return found->second;
    }

    GLuint Texture(long long recorded)
    {
        // The index operator adds an entry of 0 for a new number. The driver does not hand out 0
        // as a name, so 0 means that it still has to be made.
        GLuint& name = m_Textures[recorded];
        if (name == 0)
            glGenTextures(1, &name);
        return name;
    }

    GLuint Renderbuffer(long long recorded)
    {
        GLuint& name = m_Renderbuffers[recorded];
        if (name == 0)
            glGenRenderbuffers(1, &name);
        return name;
    }

    GLuint Framebuffer(long long recorded)
    {
        // 0 remains the default framebuffer and gets no entry.
        if (recorded == 0)
            return 0;
        GLuint& name = m_Framebuffers[recorded];
        if (name == 0)
            glGenFramebuffers(1, &name);
        return name;
    }

    const unsigned char* Zeros(size_t bytes)
    {
        // One block serves the zero uploads and is grown when a larger one comes. resize fills new
        // bytes with zero and nothing writes to them, so the contents need no clearing between
        // uses.
        if (m_Zeros.size() < bytes)
            m_Zeros.resize(bytes);
        return m_Zeros.data();
    }

    // Hands the record to its handler by kind. An unknown kind ends the run rather than being
    // skipped, since it might be followed by a payload whose length nobody has read. "attribute"
    // and "varying" are not listed because Program reads those lines itself, right after its own
    // record.
    void Apply(const std::vector<std::string>& f)
    {
        const std::string& kind = f[0];
        if (kind == "shader")
            Shader(f);
        else if (kind == "program")
            Program(f);
        else if (kind == "texture")
            TextureImage(f);
        else if (kind == "texstorage")
            TextureStorage(f);
        else if (kind == "texsub")
            TextureSubImage(f);
        else if (kind == "renderbuffer")
            RenderbufferStorage(f);
        else if (kind == "attach")
            Attach(f);
        else if (kind == "buffer")
            Buffer(f);
        else if (kind == "bufsub")
            BufferSub(f);
        else if (kind == "draw")
            Draw(f);
        else if (kind == "clear")
            Clear(f);
        else if (kind == "blit")
            Blit(f);
        else if (kind == "samplers")
            Samplers(f);
        else if (kind == "uniforms")
            Uniforms(f);
        else if (kind == "mipmap")
            Mipmap(f);
        else if (kind == "readpixels")
            ReadPixels(f);
        else if (kind == "clientarray")
        {
            Expect(f, 3);
            const long long location = Ranged(f, 1, 0, 15);
            // Read straight into the location's slot, where Draw finds it; a second record for the
            // same location before the draw replaces the first.
            m_Reader.Payload(Number(f, 2), m_ClientArrays[location]);
        }
        else if (kind == "clientindices")
        {
            Expect(f, 2);
            m_Reader.Payload(Number(f, 1), m_ClientIndices);
        }
        else if (kind == "present")
            Present(f);
        else if (kind == "delete")
            Delete(f);
        else
            throw BadRecording("an unknown record \"" + kind.substr(0, 40) + "\"");
    }

    void Shader(const std::vector<std::string>& f)
    {
        Expect(f, 4);
        const long long recorded = Ranged(f, 1, 1, UINT32_MAX);
        const long long type = Number(f, 2);
        if (type != GL_VERTEX_SHADER && type != GL_FRAGMENT_SHADER)
            throw BadRecording("a shader of type " + std::to_string(type));
        m_Reader.Payload(Number(f, 3), m_Text);
        GLuint& name = m_Shaders[recorded];
        // The number may come back for a new shader without a delete record in between, so the
        // earlier object is released first.
        if (name != 0)
            glDeleteShader(name);
        name = glCreateShader(static_cast<GLenum>(type));
        const char* source = m_Text.c_str();
        const GLint length = static_cast<GLint>(m_Text.size());
        glShaderSource(name, 1, &source, &length);
        // The compile status is not queried here. A shader that fails shows up when a program
        // using it does not link, and Program compares that with what the player got.
        glCompileShader(name);
        ++m_Counts.shaders;
    }

    // Fields 1 to 4 are the number, "source" or "binary", whether it linked for the player and the
    // attribute count. A source program goes on with the varying count, the capture mode and its
    // shaders; a binary one has three payload lengths in fields 6 to 8. The attribute and varying
    // lines follow, then the payloads, and must be read in that order.
    void Program(const std::vector<std::string>& f)
    {
        if (f.size() < 5)
            throw BadRecording("\"program\" has too few fields");
        const long long recorded = Ranged(f, 1, 1, UINT32_MAX);
        const bool binary = f[2] == "binary";
        if (!binary && f[2] != "source")
            throw BadRecording("a program from \"" + f[2].substr(0, 40) + "\"");
        const bool linkedThere = Ranged(f, 3, 0, 1) != 0;
        const long long attributes = Ranged(f, 4, 0, 64);
        long long varyings = 0;
        if (binary)
            Expect(f, 9);
        else
        {
            if (f.size() < 7)
                throw BadRecording("\"program\" has too few fields");
            varyings = Ranged(f, 5, 0, 64);
        }
        GLuint& name = m_Programs[recorded];
        if (name != 0)
        {
            // Has to come before the delete: the driver may give the same name to the program
            // created next, which would then inherit the old one's uniform locations.
            ForgetProgram(name);
            glDeleteProgram(name);
        }
        name = glCreateProgram();
        std::vector<std::string> line;
        for (long long i = 0; i < attributes; ++i)
        {
            if (!m_Reader.Next(line) || line[0] != "attribute")
                throw BadRecording("program " + std::to_string(recorded) + " lacks its attribute records");
            Expect(line, 3);
            // Attribute bindings take effect at the next link, so they are made before either way
            // of building the program links it.
            glBindAttribLocation(name, static_cast<GLuint>(Ranged(line, 1, 0, 255)), line[2].c_str());
        }
        std::vector<std::string> varyingNames;
        for (long long i = 0; i < varyings; ++i)
        {
            if (!m_Reader.Next(line) || line[0] != "varying")
                throw BadRecording("program " + std::to_string(recorded) + " lacks its varying records");
            Expect(line, 2);
            varyingNames.push_back(line[1]);
        }
        if (binary)
            BuildCachedProgram(name, recorded, Number(f, 6), Number(f, 7), Number(f, 8));
        else
        {
            if (!varyingNames.empty())
            {
                // The pointers refer to the strings in varyingNames, which is complete by now;
                // adding to it later could move them.
                std::vector<const char*> pointers;
                for (const std::string& varying : varyingNames)
                    pointers.push_back(varying.c_str());
                // Like attribute bindings, the captured varyings are fixed at link time, so this
                // precedes glLinkProgram.
                glTransformFeedbackVaryings(name, static_cast<GLsizei>(pointers.size()), pointers.data(),
                                            static_cast<GLenum>(Number(f, 6)));
            }
            for (size_t i = 7; i < f.size(); ++i)
                glAttachShader(name, Find(m_Shaders, Number(f, i), "shader"));
            glLinkProgram(name);
        }
        ++m_Counts.programs;
        GLint linked = 0;
        glGetProgramiv(name, GL_LINK_STATUS, &linked);
        // A program that failed to link for the player may fail here as well; the replay stops
        // when one that worked there does not work here.
        if (linkedThere && !linked)
        {
            char log[512] = {};
            GLsizei length = 0;
            glGetProgramInfoLog(name, sizeof(log) - 1, &length, log);
            throw DriverRefused("program " + std::to_string(recorded) +
                                (binary ? ": the driver refused its binary" : ": it does not link here") + " (" +
                                std::string(log, static_cast<size_t>(std::max(length, 0))) + ")");
        }
    }

    // A program the player loaded from its binary cache. With a cache folder of
    // its own the replay has the same advantage: its binary of the program (saved
    // the first time it built it, under a digest of the player's binary) is
    // loaded; without one, or when the driver refuses it, the program is built
    // from its texts.
    void BuildCachedProgram(GLuint name, long long recorded, long long binaryBytes, long long vertexBytes,
                            long long fragmentBytes)
    {
        // The three payloads are read in file order and before any early return, even when the
        // texts turn out not to be needed; otherwise the reader would be left inside them.
        m_Reader.Payload(binaryBytes, m_Text);
        // 64-bit FNV-1a over the player's binary. It names the cache file, so another binary from
        // the player leads to another entry.
        uint64_t digest = 14695981039346656037ull;
        for (unsigned char c : m_Text)
            digest = (digest ^ c) * 1099511628211ull;
        std::string vertex, fragment;
        m_Reader.Payload(vertexBytes, vertex);
        m_Reader.Payload(fragmentBytes, fragment);
        char key[32];
        // 16 hexadecimal digits and the terminating zero, well within the 32 characters.
        std::snprintf(key, sizeof(key), "%016llx", static_cast<unsigned long long>(digest));
        // An empty path means that no cache folder was given; both the load and the save below
        // test for it.
        const std::string path = m_CacheFolder.empty() ? std::string() : m_CacheFolder + "/" + key;
        if (!path.empty())
        {
            std::string cached;
            if (std::FILE* file = std::fopen(path.c_str(), "rb"))
            {
                char buffer[65536];
                size_t got = 0;
                while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
                    cached.append(buffer, got);
                std::fclose(file);
            }
            // A cache file is a 4-byte binary format followed by the program binary. More than 4
            // bytes are required so that there is something to load; a missing file leaves the
            // string empty and is treated the same way.
            if (cached.size() > 4)
            {
                uint32_t format = 0;
                std::memcpy(&format, cached.data(), 4);
                glProgramBinary(name, format, cached.data() + 4, static_cast<GLsizei>(cached.size() - 4));
                GLint linked = 0;
                glGetProgramiv(name, GL_LINK_STATUS, &linked);
                // A driver that does not accept the binary, for instance after an update, reports
                // it as not linked. The code then falls through and builds the same program object
                // from the texts.
                if (linked)
                {
                    ++m_Counts.binaries;
                    return;
                }
            }
        }
        // Tested after the cache attempt, so a recording without texts still replays when the
        // cached binary loads.
        if (vertex.empty() || fragment.empty())
            throw BadRecording("program " + std::to_string(recorded) + " comes without the texts to build it");
        GLuint shaders[2] = {glCreateShader(GL_VERTEX_SHADER), glCreateShader(GL_FRAGMENT_SHADER)};
        const std::string* texts[2] = {&vertex, &fragment};
        for (int i = 0; i < 2; ++i)
        {
            const char* source = texts[i]->c_str();
            const GLint length = static_cast<GLint>(texts[i]->size());
            glShaderSource(shaders[i], 1, &source, &length);
            glCompileShader(shaders[i]);
            glAttachShader(name, shaders[i]);
        }
        glLinkProgram(name);
        for (GLuint shader : shaders)
        {
            // An attached shader is merely marked by glDeleteShader and stays until it is
            // detached. The linked program does not need it any more.
            glDetachShader(name, shader);
            glDeleteShader(shader);
        }
        m_Counts.shaders += 2;
        GLint linked = 0, length = 0;
        glGetProgramiv(name, GL_LINK_STATUS, &linked);
        glGetProgramiv(name, GL_PROGRAM_BINARY_LENGTH, &length);
        // Without a folder, a link or a binary there is nothing to save. A failed link is not
        // reported here, as Program checks the status after this returns.
        if (path.empty() || !linked || length <= 0)
            return;
        std::string saved(static_cast<size_t>(length) + 4, '\0');
        GLenum format = 0;
        GLsizei written = 0;
        glGetProgramBinary(name, length, &written, &format, saved.data() + 4);
        // Stored as exactly four bytes, matching the memcpy that reads it back above.
        const uint32_t format32 = format;
        std::memcpy(saved.data(), &format32, 4);
        // The driver reports how many bytes it really wrote, which may be less than the length
        // asked for; the rest is cut off so that it is not passed to glProgramBinary later.
        saved.resize(static_cast<size_t>(std::max(written, 0)) + 4);
        // Written under another name and renamed when complete, so a run that stops in the middle
        // leaves no half-written file under the name the next run loads.
        const std::string partial = path + ".part";
        if (std::FILE* file = std::fopen(partial.c_str(), "wb"))
        {
            const bool whole = std::fwrite(saved.data(), 1, saved.size(), file) == saved.size();
            // fclose comes first so that the file is closed whatever fwrite returned, and because
            // buffered data may fail to be written as late as the close.
            if (std::fclose(file) == 0 && whole)
                std::rename(partial.c_str(), path.c_str());
            else
                std::remove(partial.c_str());
        }
    }

    void TextureImage(const std::vector<std::string>& f)
    {
        Expect(f, 12);
        // Creates the name on first use; later levels, faces or a new size for the same number
        // reuse it.
        const GLuint name = Texture(Ranged(f, 1, 1, UINT32_MAX));
        const GLenum target = static_cast<GLenum>(Number(f, 2));
        const GLint level = static_cast<GLint>(Ranged(f, 3, 0, 16));
        const GLenum internal = static_cast<GLenum>(Number(f, 4));
        const long long w = Ranged(f, 5, 0, kMaxSide), h = Ranged(f, 6, 0, kMaxSide), d = Ranged(f, 7, 0, 2048);
        const GLenum format = static_cast<GLenum>(Number(f, 8)), type = static_cast<GLenum>(Number(f, 9));
        const bool compressed = Ranged(f, 10, 0, 1) != 0;
        const long long bytes = Ranged(f, 11, 0, kMaxStore);
        // Binds on the upload unit that Run left active, so the textures bound for the draws stay
        // where they are.
        glBindTexture(BindTarget(target), name);
        if (compressed)
            glCompressedTexImage2D(target, level, internal, static_cast<GLsizei>(w), static_cast<GLsizei>(h), 0,
                                   static_cast<GLsizei>(bytes), Zeros(static_cast<size_t>(bytes)));
        else
        {
            const size_t needed = UploadBytes(w, h, d, format, type);
            // The sides are in range one by one, but their product can still be huge: 32768 by
            // 32768 at 4 bytes is 4 GiB. It is refused before Zeros would allocate it.
            if (needed > static_cast<size_t>(kMaxStore))
                throw BadRecording("a texture level of " + std::to_string(needed) + " bytes");
            // A recorded size of 0 means the player passed no pixels, and the level is allocated
            // without an upload. Otherwise the block covers the larger of the two sizes, since the
            // driver reads what format and type call for.
            const void* pixels = bytes > 0 ? Zeros(std::max(needed, static_cast<size_t>(bytes))) : nullptr;
            if (target == GL_TEXTURE_3D || target == GL_TEXTURE_2D_ARRAY)
                glTexImage3D(target, level, static_cast<GLint>(internal), static_cast<GLsizei>(w),
                             static_cast<GLsizei>(h), static_cast<GLsizei>(d), 0, format, type, pixels);
            else
                glTexImage2D(target, level, static_cast<GLint>(internal), static_cast<GLsizei>(w),
                             static_cast<GLsizei>(h), 0, format, type, pixels);
        }
        // Counts a texture by its base level, so its mipmap levels add nothing.
        if (level == 0)
            ++m_Counts.textures;
    }

    void TextureStorage(const std::vector<std::string>& f)
    {
        Expect(f, 8);
        const GLuint name = Texture(Ranged(f, 1, 1, UINT32_MAX));
        const GLenum target = static_cast<GLenum>(Number(f, 2));
        const GLsizei levels = static_cast<GLsizei>(Ranged(f, 3, 1, 16));
        const GLenum internal = static_cast<GLenum>(Number(f, 4));
        // The ranges start at 1, unlike those of TextureImage, because immutable storage of size
        // zero is an error in GL.
        const long long w = Ranged(f, 5, 1, kMaxSide), h = Ranged(f, 6, 1, kMaxSide), d = Ranged(f, 7, 1, 2048);
        // Storage is made for a cube map as a whole, so the target is bound as it stands, without
        // BindTarget.
        glBindTexture(target, name);
        if (target == GL_TEXTURE_3D || target == GL_TEXTURE_2D_ARRAY)
            glTexStorage3D(target, levels, internal, static_cast<GLsizei>(w), static_cast<GLsizei>(h),
                           static_cast<GLsizei>(d));
        else
            glTexStorage2D(target, levels, internal, static_cast<GLsizei>(w), static_cast<GLsizei>(h));
        ++m_Counts.textures;
    }

    void TextureSubImage(const std::vector<std::string>& f)
    {
        Expect(f, 11);
        // Looked up and not created: a partial upload needs a level that an earlier record has
        // allocated.
        const GLuint name = Find(m_Textures, Ranged(f, 1, 1, UINT32_MAX), "texture");
        const GLenum target = static_cast<GLenum>(Number(f, 2));
        const GLint level = static_cast<GLint>(Ranged(f, 3, 0, 16));
        const long long w = Ranged(f, 4, 0, kMaxSide), h = Ranged(f, 5, 0, kMaxSide);
        // Called for the check alone: the depth of the region must be 1, as the calls below are
        // the two-dimensional ones.
        Ranged(f, 6, 1, 1);
        const GLenum format = static_cast<GLenum>(Number(f, 7)), type = static_cast<GLenum>(Number(f, 8));
        const bool compressed = Ranged(f, 9, 0, 1) != 0;
        const long long bytes = Ranged(f, 10, 0, kMaxStore);
        glBindTexture(BindTarget(target), name);
        // The region starts at the corner: it fits wherever the player's did.
        if (compressed)
            glCompressedTexSubImage2D(target, level, 0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h), format,
                                      static_cast<GLsizei>(bytes), Zeros(static_cast<size_t>(bytes)));
        else
            glTexSubImage2D(target, level, 0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h), format, type,
                            Zeros(std::max(UploadBytes(w, h, 1, format, type), static_cast<size_t>(bytes))));
    }

    void RenderbufferStorage(const std::vector<std::string>& f)
    {
        Expect(f, 6);
        const GLuint name = Renderbuffer(Ranged(f, 1, 1, UINT32_MAX));
        const GLenum internal = static_cast<GLenum>(Number(f, 2));
        const long long w = Ranged(f, 3, 0, kMaxSide), h = Ranged(f, 4, 0, kMaxSide), samples = Ranged(f, 5, 0, 64);
        glBindRenderbuffer(GL_RENDERBUFFER, name);
        // A sample count of 0 stands for ordinary storage. A repeated record for the same number
        // replaces the storage and keeps the name, so framebuffers it is attached to keep
        // referring to it.
        if (samples > 0)
            glRenderbufferStorageMultisample(GL_RENDERBUFFER, static_cast<GLsizei>(samples), internal,
                                             static_cast<GLsizei>(w), static_cast<GLsizei>(h));
        else
            glRenderbufferStorage(GL_RENDERBUFFER, internal, static_cast<GLsizei>(w), static_cast<GLsizei>(h));
    }

    void Attach(const std::vector<std::string>& f)
    {
        Expect(f, 8);
        const GLuint framebuffer = Framebuffer(Ranged(f, 1, 1, UINT32_MAX));
        const GLenum attachment = static_cast<GLenum>(Number(f, 2));
        if (attachment != GL_COLOR_ATTACHMENT0 && attachment != GL_DEPTH_ATTACHMENT &&
            attachment != GL_STENCIL_ATTACHMENT)
            throw BadRecording("an attachment point " + std::to_string(attachment));
        // 0 detaches whatever is at the point, 1 attaches a texture and 2 a render buffer.
        const long long kind = Ranged(f, 3, 0, 2);
        const GLenum target = static_cast<GLenum>(Number(f, 4));
        const long long object = Ranged(f, 5, 0, UINT32_MAX);
        const GLint level = static_cast<GLint>(Ranged(f, 6, 0, 16));
        const GLint layer = static_cast<GLint>(Ranged(f, 7, 0, 2048));
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
        // The bind above went past BindDrawFramebuffer, so its memory is invalid. -1 matches no
        // recorded number and makes the next draw or clear bind again.
        m_BoundFramebuffer = -1;
        // A slice of a 3D or array texture is chosen by layer. For the other textures the target
        // itself names the image, which for a cube map is one of its faces.
        if (kind == 1 && (target == GL_TEXTURE_3D || target == GL_TEXTURE_2D_ARRAY))
            glFramebufferTextureLayer(GL_DRAW_FRAMEBUFFER, attachment, Find(m_Textures, object, "texture"), level,
                                      layer);
        else if (kind == 1)
            glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, attachment, target, Find(m_Textures, object, "texture"), level);
        else if (kind == 2)
            glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, attachment, GL_RENDERBUFFER,
                                      Find(m_Renderbuffers, object, "render buffer"));
        else
            glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, attachment, GL_RENDERBUFFER, 0);
    }

    void Buffer(const std::vector<std::string>& f)
    {
        Expect(f, 6);
        const long long recorded = Ranged(f, 1, 1, UINT32_MAX);
        const GLenum target = static_cast<GLenum>(Number(f, 2));
        const long long size = Ranged(f, 3, 0, kMaxStore);
        const GLenum usage = static_cast<GLenum>(Number(f, 4));
        const bool withData = Ranged(f, 5, 0, 1) != 0;
        // The payload is read before anything is made in GL. Without data the store gets its size
        // but undefined contents, to be filled by later bufsub records.
        if (withData)
            m_Reader.Payload(size, m_Text);
        GLuint& name = m_Buffers[recorded];
        if (name == 0)
            glGenBuffers(1, &name);
        // Kept beside the name so that BufferSub and Draw can test a range without asking the
        // driver.
        m_BufferSizes[recorded] = size;
        glBindBuffer(target, name);
        glBufferData(target, static_cast<GLsizeiptr>(size), withData ? m_Text.data() : nullptr, usage);
        ++m_Counts.buffers;
    }

    void BufferSub(const std::vector<std::string>& f)
    {
        Expect(f, 5);
        const long long recorded = Ranged(f, 1, 1, UINT32_MAX);
        const GLuint name = Find(m_Buffers, recorded, "buffer");
        const GLenum target = static_cast<GLenum>(Number(f, 2));
        const long long offset = Ranged(f, 3, 0, kMaxStore), size = Ranged(f, 4, 0, kMaxStore);
        // Read before the bounds test because the bytes follow the record in the file in any case.
        m_Reader.Payload(size, m_Text);
        // Writing 16 bytes at offset 90 of a 100-byte buffer gives 106 and is refused. Both terms
        // are at most 2^30, so the sum cannot overflow.
        if (offset + size > m_BufferSizes[recorded])
            throw BadRecording("a write past the end of buffer " + std::to_string(recorded));
        glBindBuffer(target, name);
        glBufferSubData(target, static_cast<GLintptr>(offset), static_cast<GLsizeiptr>(size), m_Text.data());
    }

    void BindDrawFramebuffer(long long recorded)
    {
        // Compares the recorded numbers, which spares a bind for successive draws into one target.
        // Code that binds GL_DRAW_FRAMEBUFFER by itself or deletes the bound framebuffer has to
        // reset the member to -1.
        if (m_BoundFramebuffer == recorded)
            return;
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, Find(m_Framebuffers, recorded, "framebuffer"));
        m_BoundFramebuffer = recorded;
    }

    // Sets up a draw in the order its parts depend on: program, target, state, textures and
    // uniforms, vertex arrays, indices, then the call. Client-side data recorded before it is used
    // up at the end.
    void Draw(const std::vector<std::string>& f)
    {
        // The kind, nine fields of the draw, the twenty state values and the array count, 31 in
        // all. Eight more follow for each vertex array, so a draw with two arrays has 47.
        constexpr size_t kFixed = 1 + 9 + 20 + 1;
        if (f.size() < kFixed)
            throw BadRecording("\"draw\" has too few fields");
        const long long program = Ranged(f, 1, 0, UINT32_MAX);
        const long long framebuffer = Ranged(f, 2, 0, UINT32_MAX);
        // The primitive modes run from GL_POINTS, which is 0, to GL_TRIANGLE_FAN without a gap.
        const GLenum mode = static_cast<GLenum>(Ranged(f, 3, 0, GL_TRIANGLE_FAN));
        const long long first = Ranged(f, 4, 0, 1 << 28), count = Ranged(f, 5, 0, 1 << 28);
        // 0 marks a draw without indices.
        const GLenum indexType = static_cast<GLenum>(Number(f, 6));
        if (indexType != 0 && indexType != GL_UNSIGNED_BYTE && indexType != GL_UNSIGNED_SHORT &&
            indexType != GL_UNSIGNED_INT)
            throw BadRecording("an index type " + std::to_string(indexType));
        const long long indexBuffer = Ranged(f, 7, 0, UINT32_MAX), indexOffset = Ranged(f, 8, 0, kMaxStore);
        const long long instances = Ranged(f, 9, 0, 1 << 20);
        long long state[20];
        for (size_t i = 0; i < 20; ++i)
            state[i] = Number(f, 10 + i);
        const long long arrays = Ranged(f, 30, 0, 16);
        Expect(f, kFixed + static_cast<size_t>(arrays) * 8);

        const GLuint programName = Find(m_Programs, program, "program");
        // m_UsedProgram mirrors the driver's current program. Delete clears it when that program
        // goes, so a reused name is not mistaken for one already in use.
        if (programName != m_UsedProgram)
        {
            glUseProgram(programName);
            m_UsedProgram = programName;
        }
        BindDrawFramebuffer(framebuffer);
        // Present reads back the target of the latest draw or clear, remembered here by its
        // recorded number.
        m_PresentedFramebuffer = framebuffer;
        ApplyState(m_State, state);
        // Both calls write uniforms with glUniform, which acts on the current program, so they
        // have to follow glUseProgram.
        ApplySamplers(program, programName);
        ApplyUniforms(program, programName);

        uint32_t enabled = 0;
        // An upper estimate of the elements a client-side array must hold, whether it advances by
        // vertex or by instance: first 0, count 6 and no instances give 7.
        long long vertices = std::max(first + count, instances) + 1;
        // Client-side indices name the vertices the draw's client-side arrays must hold.
        if (indexType != 0 && indexBuffer == 0 && !m_ClientIndices.empty())
        {
            const size_t indexSize = TypeBytes(indexType);
            // Goes through all the recorded indices and ignores a tail shorter than one index. An
            // index of 9 raises the estimate to 11.
            for (size_t at = 0; at + indexSize <= m_ClientIndices.size(); at += indexSize)
            {
                uint32_t index = 0;
                if (indexSize == 1)
                    index = static_cast<unsigned char>(m_ClientIndices[at]);
                else if (indexSize == 2)
                {
                    uint16_t value = 0;
                    // The string has no particular alignment promised for a uint16_t, so the value
                    // is copied out instead of being read through a cast pointer.
                    std::memcpy(&value, m_ClientIndices.data() + at, 2);
                    index = value;
                }
                else
                    std::memcpy(&index, m_ClientIndices.data() + at, 4);
                vertices = std::max<long long>(vertices, static_cast<long long>(index) + 2);
            }
        }
        for (long long a = 0; a < arrays; ++a)
        {
            const size_t at = kFixed + static_cast<size_t>(a) * 8;
            const GLuint location = static_cast<GLuint>(Ranged(f, at, 0, 15));
            const GLint size = static_cast<GLint>(Ranged(f, at + 1, 1, 4));
            const GLenum type = static_cast<GLenum>(Number(f, at + 2));
            const bool normalized = Ranged(f, at + 3, 0, 1) != 0;
            const long long stride = Ranged(f, at + 4, 0, 2048);
            const long long buffer = Ranged(f, at + 5, 0, UINT32_MAX);
            const long long offset = Ranged(f, at + 6, 0, kMaxStore);
            const GLuint divisor = static_cast<GLuint>(Ranged(f, at + 7, 0, 1 << 20));
            const GLuint bufferName = Find(m_Buffers, buffer, "buffer");
            // glVertexAttribPointer takes the buffer bound to GL_ARRAY_BUFFER at the time of the
            // call, so each array binds its own first. With 0 bound, the pointer means client
            // memory.
            glBindBuffer(GL_ARRAY_BUFFER, bufferName);
            // With a buffer bound, GL reads the pointer argument as a byte offset into it. For a
            // client-side array it is replaced below and the recorded offset is not used.
            const void* pointer = reinterpret_cast<const void*>(static_cast<uintptr_t>(offset));
            if (bufferName == 0)
            {
                // The player's client-side array, as recorded before the draw; zeros of the
                // size the draw reads when the recording holds none.
                const size_t step = stride != 0 ? static_cast<size_t>(stride) : TypeBytes(type) * 4;
                // A recording that holds fewer bytes than the draw may read is padded with zeros.
                std::string& recordedArray = m_ClientArrays[static_cast<long long>(location)];
                // 7 elements of 12 bytes need 84 + 16 = 100. The 16 bytes are one attribute of
                // four 4-byte components, so the last element fits even when the stride is smaller
                // than the attribute.
                const size_t needed = static_cast<size_t>(vertices) * step + 16;
                if (!recordedArray.empty() && recordedArray.size() < needed)
                    recordedArray.resize(needed, '\0');
                pointer = !recordedArray.empty() ? static_cast<const void*>(recordedArray.data())
                                                 : static_cast<const void*>(Zeros(needed));
            }
            glVertexAttribPointer(location, size, type, normalized ? GL_TRUE : GL_FALSE, static_cast<GLsizei>(stride),
                                  pointer);
            glVertexAttribDivisor(location, divisor);
            // Collects the locations this draw uses. The loop below switches on or off those that
            // differ from the draw before, so an array left over from it is not read.
            enabled |= 1u << location;
        }
        for (GLuint location = 0; location < 16; ++location)
        {
            const uint32_t bit = 1u << location;
            if ((enabled & bit) != (m_EnabledArrays & bit))
            {
                if (enabled & bit)
                    glEnableVertexAttribArray(location);
                else
                    glDisableVertexAttribArray(location);
            }
        }
        m_EnabledArrays = enabled;

        const GLsizei n = static_cast<GLsizei>(count);
        // 0 and 1 instances both end up in the plain draw calls.
        const GLsizei copies = static_cast<GLsizei>(std::max<long long>(instances, 1));
        if (indexType != 0)
        {
            const size_t indexBytes = static_cast<size_t>(count) * TypeBytes(indexType);
            const void* indices = nullptr;
            if (indexBuffer != 0)
            {
                const GLuint name = Find(m_Buffers, indexBuffer, "buffer");
                // Checked here because the driver would otherwise be given a range outside the
                // store: 6 short indices at offset 4 need 16 bytes.
                if (indexOffset + static_cast<long long>(indexBytes) > m_BufferSizes[indexBuffer])
                    throw BadRecording("a draw reads past the end of index buffer " + std::to_string(indexBuffer));
                glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, name);
                indices = reinterpret_cast<const void*>(static_cast<uintptr_t>(indexOffset));
            }
            else
            {
                // The binding has to be 0 for the driver to take the pointer as client memory; an
                // index buffer from an earlier draw may still be bound.
                glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
                // When the recording holds fewer indices than the draw reads, the recorded ones
                // are not used and the draw runs on zeros.
                indices = m_ClientIndices.size() >= indexBytes ? static_cast<const void*>(m_ClientIndices.data())
                                                               : static_cast<const void*>(Zeros(indexBytes));
            }
            if (copies > 1)
                glDrawElementsInstanced(mode, n, indexType, indices, copies);
            else
                glDrawElements(mode, n, indexType, indices);
        }
        else if (copies > 1)
            glDrawArraysInstanced(mode, static_cast<GLint>(first), n, copies);
        else
            glDrawArrays(mode, static_cast<GLint>(first), n);
        // Client-side data belongs to the draw it came before.
        for (auto& entry : m_ClientArrays)
            entry.second.clear();
        // Draw treats empty data as "none recorded", so clearing is enough to keep this data out
        // of the next draw, and the allocated memory can be reused.
        m_ClientIndices.clear();
        ++m_Counts.draws;
    }

    void Clear(const std::vector<std::string>& f)
    {
        Expect(f, 3);
        const long long framebuffer = Ranged(f, 1, 0, UINT32_MAX);
        const long long mask = Number(f, 2);
        // Refuses bits other than the three buffers. A mask of 0 passes and is counted as a clear,
        // whereas Blit rejects it.
        if ((mask & ~static_cast<long long>(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT)) != 0)
            throw BadRecording("a clear of mask " + std::to_string(mask));
        BindDrawFramebuffer(framebuffer);
        m_PresentedFramebuffer = framebuffer;
        glClear(static_cast<GLbitfield>(mask));
        ++m_Counts.clears;
    }

    // Objects the player deleted (names it never recorded, made outside the device, are passed
    // over).
    void Delete(const std::vector<std::string>& f)
    {
        if (f.size() < 3)
            throw BadRecording("\"delete\" has too few fields");
        const std::string& kind = f[1];
        // The chosen map also serves as the kind from here on: the branches below compare its
        // address instead of the text.
        std::unordered_map<long long, GLuint>* names = kind == "shader"         ? &m_Shaders
                                                       : kind == "program"      ? &m_Programs
                                                       : kind == "texture"      ? &m_Textures
                                                       : kind == "renderbuffer" ? &m_Renderbuffers
                                                       : kind == "framebuffer"  ? &m_Framebuffers
                                                       : kind == "buffer"       ? &m_Buffers
                                                                                : nullptr;
        if (names == nullptr)
            throw BadRecording("a delete of \"" + kind.substr(0, 40) + "\"");
        for (size_t i = 2; i < f.size(); ++i)
        {
            const long long recorded = Ranged(f, i, 1, UINT32_MAX);
            const auto found = names->find(recorded);
            if (found == names->end())
                continue;
            // Copied out first, since erasing the entry destroys the stored name.
            GLuint name = found->second;
            names->erase(found);
            if (names == &m_Shaders)
                glDeleteShader(name);
            else if (names == &m_Programs)
            {
                ForgetProgram(name);
                if (m_UsedProgram == name)
                {
                    // GL keeps a deleted program alive for as long as it is current. Releasing it
                    // lets the delete take effect now, and the member follows so that the next
                    // draw selects its program afresh.
                    glUseProgram(0);
                    m_UsedProgram = 0;
                }
                glDeleteProgram(name);
            }
            else if (names == &m_Textures)
            {
                // The driver may reuse the name for a texture that has default parameters;
                // remembered values would make ApplySamplers skip settings which that texture
                // lacks.
                m_TextureParameters.erase(name);
                glDeleteTextures(1, &name);
            }
            else if (names == &m_Renderbuffers)
                glDeleteRenderbuffers(1, &name);
            else if (names == &m_Framebuffers)
            {
                // Deleting the bound framebuffer makes GL fall back to the default one, so the
                // remembered number no longer holds.
                if (m_BoundFramebuffer == recorded)
                    m_BoundFramebuffer = -1;
                // Keeps a later present from looking up a number that is gone, which Find would
                // refuse; it reads the default framebuffer unless a draw or clear comes first.
                if (m_PresentedFramebuffer == recorded)
                    m_PresentedFramebuffer = 0;
                glDeleteFramebuffers(1, &name);
            }
            else
            {
                m_BufferSizes.erase(recorded);
                glDeleteBuffers(1, &name);
            }
        }
    }

    // What the replay knew of a program whose name the driver may give out again.
    void ForgetProgram(GLuint name)
    {
        // The locations are keyed by program name and uniform name together, so the entries of one
        // program have to be searched out.
        std::erase_if(m_UniformLocations, [name](const auto& entry) { return entry.first.first == name; });
        // Clears the flag when it speaks of this very program, so a new program under the same
        // name gets its samplers set; what was applied to other programs stays valid.
        if (m_AppliedTo == name)
            m_SamplersApplied = false;
        if (m_UniformsAppliedTo == name)
            m_UniformsApplied = false;
    }

    // The components of a plain uniform of that type and whether they are integers (0: a type
    // the recorder never writes).
    static int UniformComponents(long long type, bool& integer)
    {
        integer = false;
        switch (type)
        {
        case GL_FLOAT: return 1;
        case GL_FLOAT_VEC2: return 2;
        case GL_FLOAT_VEC3: return 3;
        case GL_FLOAT_VEC4: return 4;
        case GL_FLOAT_MAT2: return 4;
        case GL_FLOAT_MAT3: return 9;
        case GL_FLOAT_MAT4: return 16;
        default: break;
        }
        // Also true for types that match nothing below, so a caller has to test the result for 0
        // before it looks at the flag.
        integer = true;
        switch (type)
        {
        case GL_INT:
        case GL_BOOL: return 1;
        case GL_INT_VEC2:
        case GL_BOOL_VEC2: return 2;
        case GL_INT_VEC3:
        case GL_BOOL_VEC3: return 3;
        case GL_INT_VEC4:
        case GL_BOOL_VEC4: return 4;
        default: return 0;
        }
    }

    static float Float(const std::vector<std::string>& fields, size_t index)
    {
        if (index >= fields.size())
            throw BadRecording("\"" + fields[0] + "\" has too few fields");
        const std::string& text = fields[index];
        char* end = nullptr;
        // errno is not consulted, unlike in Number, so a value too small or too large for float is
        // taken as strtof returns it; strtof also reads "inf" and "nan".
        const float value = std::strtof(text.c_str(), &end);
        if (text.empty() || end != text.c_str() + text.size())
            throw BadRecording("\"" + text.substr(0, 40) + "\" is not a number");
        return value;
    }

    // The uniform values the next draws with the program use, kept like the samplers.
    void Uniforms(const std::vector<std::string>& f)
    {
        if (f.size() < 3)
            throw BadRecording("\"uniforms\" has too few fields");
        const long long program = Ranged(f, 1, 0, UINT32_MAX);
        const long long count = Ranged(f, 2, 0, 4096);
        // A new record replaces the whole set; values for a program whose draws have not come yet
        // are dropped.
        m_Uniforms.clear();
        size_t at = 3;
        for (long long i = 0; i < count; ++i)
        {
            Uniform uniform;
            if (at + 1 >= f.size())
                throw BadRecording("\"uniforms\" has too few fields");
            uniform.name = f[at];
            uniform.type = static_cast<GLenum>(Number(f, at + 1));
            bool integer = false;
            const int components = UniformComponents(uniform.type, integer);
            // Tested before the values are read. The types that pass have at most 16 float or 4
            // integer components, which is what the arrays in Uniform hold.
            if (components == 0)
                throw BadRecording("a uniform of type " + std::to_string(uniform.type));
            for (int c = 0; c < components; ++c)
            {
                if (integer)
                    uniform.integers[c] = static_cast<GLint>(Ranged(f, at + 2 + static_cast<size_t>(c), INT32_MIN, INT32_MAX));
                else
                    uniform.floats[c] = Float(f, at + 2 + static_cast<size_t>(c));
            }
            // The name, the type and the components: a vec3 that starts at field 3 is followed by
            // the next uniform at field 8.
            at += 2 + static_cast<size_t>(components);
            m_Uniforms.push_back(std::move(uniform));
        }
        // Missing fields have already thrown above, so at cannot be past the end here and the
        // difference in the message is not negative.
        if (at != f.size())
            throw BadRecording("\"uniforms\" has " + std::to_string(f.size() - at) + " fields too many");
        m_UniformsProgram = program;
        m_UniformsApplied = false;
    }

    void ApplyUniforms(long long program, GLuint programName)
    {
        // Does nothing for a draw with another program than the recorded one, or when the values
        // are already in place. GL keeps uniform values in the program object, so they survive
        // draws with other programs in between.
        if (program != m_UniformsProgram || (m_UniformsApplied && m_UniformsAppliedTo == programName))
            return;
        for (const Uniform& uniform : m_Uniforms)
        {
            GLint& location = m_UniformLocations[{programName, uniform.name}];
            // glGetUniformLocation gives -1 for a name the program does not use, which is stored
            // as 0 and skipped below. A location of 0 is stored as 1 and so differs from "not
            // found".
            if (location == 0)
                location = glGetUniformLocation(programName, uniform.name.c_str()) + 1;
            if (location <= 0)
                continue;
            const GLint at = location - 1;
            switch (uniform.type)
            {
            case GL_FLOAT: glUniform1fv(at, 1, uniform.floats); break;
            case GL_FLOAT_VEC2: glUniform2fv(at, 1, uniform.floats); break;
            case GL_FLOAT_VEC3: glUniform3fv(at, 1, uniform.floats); break;
            case GL_FLOAT_VEC4: glUniform4fv(at, 1, uniform.floats); break;
            // Not transposed: the values go to GL in the order in which they were recorded, which
            // it takes as column by column.
            case GL_FLOAT_MAT2: glUniformMatrix2fv(at, 1, GL_FALSE, uniform.floats); break;
            case GL_FLOAT_MAT3: glUniformMatrix3fv(at, 1, GL_FALSE, uniform.floats); break;
            case GL_FLOAT_MAT4: glUniformMatrix4fv(at, 1, GL_FALSE, uniform.floats); break;
            case GL_INT:
            case GL_BOOL: glUniform1iv(at, 1, uniform.integers); break;
            case GL_INT_VEC2:
            case GL_BOOL_VEC2: glUniform2iv(at, 1, uniform.integers); break;
            case GL_INT_VEC3:
            case GL_BOOL_VEC3: glUniform3iv(at, 1, uniform.integers); break;
            // Left for the vectors of four integers or booleans, since Uniforms has refused the
            // types without a case.
            default: glUniform4iv(at, 1, uniform.integers); break;
            }
        }
        m_UniformsApplied = true;
        m_UniformsAppliedTo = programName;
    }

    // A blit between two recorded framebuffers (the colour one reads the first attachment).
    void Blit(const std::vector<std::string>& f)
    {
        Expect(f, 14);
        const long long read = Ranged(f, 1, 0, UINT32_MAX), draw = Ranged(f, 2, 0, UINT32_MAX);
        const bool colour = Ranged(f, 3, 0, 1) != 0;
        long long rect[8];
        // Fields 4 to 11 hold the corners of the source and then of the destination. They may be
        // negative, and a pair in descending order mirrors the image, so they are not sorted.
        for (int i = 0; i < 8; ++i)
            rect[i] = Ranged(f, 4 + static_cast<size_t>(i), -kMaxSide, kMaxSide);
        const long long mask = Number(f, 12);
        if (mask == 0 ||
            (mask & ~static_cast<long long>(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT)) != 0)
            throw BadRecording("a blit of mask " + std::to_string(mask));
        const long long filter = Number(f, 13);
        if (filter != GL_NEAREST && filter != GL_LINEAR)
            throw BadRecording("a blit filter " + std::to_string(filter));
        // The read binding is not remembered as the draw binding is: Blit, ReadPixels and Present
        // each set it before they read.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, Find(m_Framebuffers, read, "framebuffer"));
        // The default framebuffer has no GL_COLOR_ATTACHMENT0, so its read buffer is left alone.
        if (read != 0)
            glReadBuffer(colour ? GL_COLOR_ATTACHMENT0 : GL_NONE);
        BindDrawFramebuffer(draw);
        glBlitFramebuffer(static_cast<GLint>(rect[0]), static_cast<GLint>(rect[1]), static_cast<GLint>(rect[2]),
                          static_cast<GLint>(rect[3]), static_cast<GLint>(rect[4]), static_cast<GLint>(rect[5]),
                          static_cast<GLint>(rect[6]), static_cast<GLint>(rect[7]), static_cast<GLbitfield>(mask),
                          static_cast<GLenum>(filter));
        ++m_Counts.blits;
    }

    // The textures the next draws sample: kept until the next samplers record, applied to a
    // draw with the program they were recorded for.
    void Samplers(const std::vector<std::string>& f)
    {
        if (f.size() < 3)
            throw BadRecording("\"samplers\" has too few fields");
        const long long program = Ranged(f, 1, 0, UINT32_MAX);
        const long long count = Ranged(f, 2, 0, 64);
        // Each sampler has 13 fields, so a record with two of them has 3 + 26 = 29. Once this has
        // passed, the loop can index the name directly.
        Expect(f, 3 + static_cast<size_t>(count) * kSamplerFields);
        m_Samplers.clear();
        for (long long i = 0; i < count; ++i)
        {
            const size_t at = 3 + static_cast<size_t>(i) * kSamplerFields;
            Sampler sampler;
            sampler.name = f[at];
            // The last unit belongs to the uploads; a sampler there would lose its texture to the
            // next upload.
            sampler.unit = Ranged(f, at + 1, 0, m_Units - 2);
            sampler.target = static_cast<GLenum>(Number(f, at + 2));
            if (sampler.target != GL_TEXTURE_2D && sampler.target != GL_TEXTURE_CUBE_MAP &&
                sampler.target != GL_TEXTURE_3D && sampler.target != GL_TEXTURE_2D_ARRAY)
                throw BadRecording("a sampler of target " + std::to_string(sampler.target));
            sampler.texture = Ranged(f, at + 3, 0, UINT32_MAX);
            // Read in the order of kParameters in ApplySamplers, so the two have to change
            // together.
            for (size_t p = 0; p < 9; ++p)
                sampler.parameters[p] = Number(f, at + 4 + p);
            m_Samplers.push_back(std::move(sampler));
        }
        m_SamplersProgram = program;
        m_SamplersApplied = false;
    }

    // Binds the recorded textures with their sampling state and points the program's sampler
    // uniforms at their units, once per samplers record (or when the program is another).
    void ApplySamplers(long long program, GLuint programName)
    {
        if (program != m_SamplersProgram || (m_SamplersApplied && m_AppliedTo == programName))
            return;
        // Position p here belongs to the recorded parameter p. The remembered values of a texture
        // use the same positions.
        static const GLenum kParameters[9] = {GL_TEXTURE_MIN_FILTER,   GL_TEXTURE_MAG_FILTER,   GL_TEXTURE_WRAP_S,
                                              GL_TEXTURE_WRAP_T,       GL_TEXTURE_WRAP_R,       GL_TEXTURE_COMPARE_MODE,
                                              GL_TEXTURE_COMPARE_FUNC, GL_TEXTURE_BASE_LEVEL, GL_TEXTURE_MAX_LEVEL};
        for (const Sampler& sampler : m_Samplers)
        {
            // Sampler and plain uniforms share this map, with the location stored plus one in both
            // places.
            GLint& location = m_UniformLocations[{programName, sampler.name}];
            if (location == 0)
                location = glGetUniformLocation(programName, sampler.name.c_str()) + 1;
            if (location > 0)
                glUniform1i(location - 1, static_cast<GLint>(sampler.unit));
            // Created when missing, unlike in the handlers that go through Find: the player may
            // have sampled a texture for which no record gave an image.
            const GLuint name = sampler.texture != 0 ? Texture(sampler.texture) : 0;
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(sampler.unit));
            glBindTexture(sampler.target, name);
            if (name != 0)
            {
                TextureParameters& known = m_TextureParameters[name];
                // Texture parameters belong to the texture, not the unit, so they are remembered
                // by texture name. The first time all nine are sent, afterwards those that differ.
                for (size_t p = 0; p < 9; ++p)
                    if (!known.set || known.values[p] != sampler.parameters[p])
                        glTexParameteri(sampler.target, kParameters[p], static_cast<GLint>(sampler.parameters[p]));
                std::copy(std::begin(sampler.parameters), std::end(sampler.parameters), known.values);
                known.set = true;
            }
        }
        // Back to the upload unit, on which the handlers for texture records depend.
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(m_Units - 1));
        m_SamplersApplied = true;
        m_AppliedTo = programName;
    }

    void Mipmap(const std::vector<std::string>& f)
    {
        Expect(f, 3);
        const GLuint name = Find(m_Textures, Ranged(f, 1, 1, UINT32_MAX), "texture");
        const GLenum target = static_cast<GLenum>(Number(f, 2));
        // The single faces of a cube map are not accepted: GL builds the mipmaps for the cube map
        // as a whole.
        if (target != GL_TEXTURE_2D && target != GL_TEXTURE_CUBE_MAP && target != GL_TEXTURE_3D &&
            target != GL_TEXTURE_2D_ARRAY)
            throw BadRecording("mipmaps of target " + std::to_string(target));
        glBindTexture(target, name);
        glGenerateMipmap(target);
    }

    // A read-back of the player's (a capture, a script's read of the screen).
    void ReadPixels(const std::vector<std::string>& f)
    {
        Expect(f, 4);
        const long long framebuffer = Ranged(f, 1, 0, UINT32_MAX);
        const long long w = Ranged(f, 2, 0, kMaxSide), h = Ranged(f, 3, 0, kMaxSide);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, Find(m_Framebuffers, framebuffer, "framebuffer"));
        if (framebuffer != 0)
            glReadBuffer(GL_COLOR_ATTACHMENT0);
        // Four bytes per pixel, so 1920 by 1080 takes 8,294,400. w and h are long long, so the
        // product of the largest sides, 2^32, is still exact. The buffer is shared with Present.
        m_Pixels.resize(static_cast<size_t>(w * h * 4));
        if (w > 0 && h > 0)
            glReadPixels(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_RGBA, GL_UNSIGNED_BYTE,
                         m_Pixels.data());
    }

    // The headless player's present: the frame read back whole once the driver
    // has drawn it.
    void Present(const std::vector<std::string>& f)
    {
        Expect(f, 3);
        const long long w = Ranged(f, 1, 0, kMaxSide), h = Ranged(f, 2, 0, kMaxSide);
        // The target of the latest draw or clear, which is 0, the default framebuffer, before the
        // first one.
        glBindFramebuffer(GL_READ_FRAMEBUFFER, Find(m_Framebuffers, m_PresentedFramebuffer, "framebuffer"));
        m_Pixels.resize(static_cast<size_t>(w * h * 4));
        // Reading into client memory makes the call wait until the driver has finished the frame,
        // so no separate glFinish is needed.
        if (w > 0 && h > 0)
            glReadPixels(0, 0, static_cast<GLsizei>(w), static_cast<GLsizei>(h), GL_RGBA, GL_UNSIGNED_BYTE,
                         m_Pixels.data());
        // Counted after the read-back, so the time below includes the frame's rendering. Later
        // presents pay for nothing but the comparison.
        if (++m_Counts.presents == 1)
        {
            const char* wanted = std::getenv("MOVRA_FIRST_PRESENT_CLOCK");
            if (wanted != nullptr && *wanted != '\0')
            {
                timespec now = {};
                // A monotonic clock is comparable between processes on one machine, so whoever
                // started the program can subtract its own reading. The line goes to standard
                // error and leaves the counts alone on standard output.
                clock_gettime(CLOCK_MONOTONIC, &now);
                std::fprintf(stderr, "first present: %lld.%09ld\n", static_cast<long long>(now.tv_sec), now.tv_nsec);
            }
        }
    }

    // The name, unit, target and texture, then the nine sampling parameters.
    static constexpr size_t kSamplerFields = 13;
    struct Sampler
    {
        std::string name;
        long long unit = 0;
        GLenum target = GL_TEXTURE_2D;
        long long texture = 0;
        long long parameters[9] = {};
    };
    struct TextureParameters
    {
        long long values[9] = {};
        // False for a texture whose parameters have not been sent yet, since the zeros above say
        // nothing about its real ones.
        bool set = false;
    };
    // The standard library has no hash for std::pair, so the map needs this one. The program name
    // is added to the text's hash so that equal uniform names in different programs tend to land
    // apart.
    struct NameHash
    {
        size_t operator()(const std::pair<GLuint, std::string>& key) const
        {
            return std::hash<std::string>()(key.second) * 31 + key.first;
        }
    };

    RecordingReader& m_Reader;
    long long m_Frames;
    GLint m_Units = 2;
    std::vector<Sampler> m_Samplers;
    // The recorded number of the program the samplers are meant for; -1 matches no draw until the
    // first record. m_AppliedTo, in contrast, holds the driver's name, because a rebuilt program
    // keeps its number but is a new object.
    long long m_SamplersProgram = -1;
    bool m_SamplersApplied = false;
    GLuint m_AppliedTo = 0;
    // Each program's sampler uniform locations plus one (0: not looked up yet).
    std::unordered_map<std::pair<GLuint, std::string>, GLint, NameHash> m_UniformLocations;
    std::unordered_map<GLuint, TextureParameters> m_TextureParameters;
    struct Uniform
    {
        std::string name;
        GLenum type = GL_FLOAT;
        // Room for a 4 by 4 matrix. The type decides whether these or the integers are filled in
        // and sent.
        GLfloat floats[16] = {};
        GLint integers[4] = {};
    };
    std::vector<Uniform> m_Uniforms;
    long long m_UniformsProgram = -1;
    bool m_UniformsApplied = false;
    GLuint m_UniformsAppliedTo = 0;
    // The client-side arrays (by location) and indices recorded for the next draw.
    std::unordered_map<long long, std::string> m_ClientArrays;
    std::string m_ClientIndices;
    std::string m_CacheFolder;
    Counts m_Counts;
    // Scratch space for payloads: shader texts, program binaries and buffer contents pass through
    // it, so its contents last until the next such record.
    std::string m_Text;
    std::vector<unsigned char> m_Zeros;
    std::vector<unsigned char> m_Pixels;
    // From the player's number to the driver's name, one map per kind, since GL numbers its kinds
    // of objects separately and the same number can occur in several.
    std::unordered_map<long long, GLuint> m_Shaders, m_Programs, m_Textures, m_Renderbuffers, m_Framebuffers, m_Buffers;
    // Sizes in bytes by recorded number. Entries are set and erased together with those of
    // m_Buffers.
    std::unordered_map<long long, long long> m_BufferSizes;
    DrawState m_State;
    GLuint m_UsedProgram = 0;
    uint32_t m_EnabledArrays = 0;
    // The recorded number of the bound draw framebuffer, or -1 when the binding is not known. 0
    // would not do for that, as it is the default framebuffer.
    long long m_BoundFramebuffer = -1;
    long long m_PresentedFramebuffer = 0;
};

// Returns the exit status so that main can report and return in one statement. eglGetError
// describes the latest EGL call, so no other one may come between the failure and this.
int FailEgl(const char* what)
{
    std::fprintf(stderr, "frame replay: %s failed (EGL error 0x%x)\n", what, eglGetError());
    return 1;
}
} // namespace

// Brings up EGL without a window, replays, and takes EGL down again. Status 0 means a full replay,
// 1 a failure of EGL or the driver, 2 a wrong command line or recording.
int main(int argc, char** argv)
{
    const char* path = nullptr;
    long long frames = 0;
    std::string cacheFolder;
    for (int i = 1; i < argc; ++i)
    {
        const std::string argument = argv[i];
        if (argument == "--frames" && i + 1 < argc)
        {
            char* end = nullptr;
            frames = std::strtoll(argv[++i], &end, 10);
            // An empty argument parses as 0 and is caught by the second test, and "5x" by the
            // first.
            if (*end != '\0' || frames < 1)
            {
                std::fprintf(stderr, "frame replay: --frames wants a count above 0\n");
                return 2;
            }
        }
        else if (argument == "--program-cache" && i + 1 < argc)
            cacheFolder = argv[++i];
        else if (path == nullptr && !argument.empty() && argument[0] != '-')
            path = argv[i];
        else
        {
            std::fprintf(stderr, "usage: movra-frame-replay-peer RECORDING [--frames "
                                 "N] [--program-cache FOLDER]\n");
            return 2;
        }
    }
    if (path == nullptr)
    {
        std::fprintf(stderr, "usage: movra-frame-replay-peer RECORDING [--frames "
                             "N] [--program-cache FOLDER]\n");
        return 2;
    }

    // The function belongs to an EGL extension and need not be exported by the library, so its
    // address is asked for at run time.
    auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (getPlatformDisplay == nullptr)
        return FailEgl("eglGetPlatformDisplayEXT lookup");
    EGLDisplay display = getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr))
        return FailEgl("eglInitialize");
    const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE,
                                       EGL_OPENGL_ES3_BIT,
                                       EGL_SURFACE_TYPE,
                                       EGL_PBUFFER_BIT,
                                       EGL_RED_SIZE,
                                       8,
                                       EGL_GREEN_SIZE,
                                       8,
                                       EGL_BLUE_SIZE,
                                       8,
                                       EGL_ALPHA_SIZE,
                                       8,
                                       EGL_DEPTH_SIZE,
                                       24,
                                       EGL_STENCIL_SIZE,
                                       8,
                                       EGL_NONE};
    EGLConfig config = nullptr;
    EGLint count = 0;
    if (!eglChooseConfig(display, configAttributes, &config, 1, &count) || count < 1)
        return FailEgl("eglChooseConfig");
    // The API chosen here determines what kind of context eglCreateContext makes, so it has to
    // come before it.
    if (!eglBindAPI(EGL_OPENGL_ES_API))
        return FailEgl("eglBindAPI");
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 3, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, contextAttributes);
    // The context is made current with no surface for drawing or reading.
    if (context == EGL_NO_CONTEXT || !eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context))
        return FailEgl("eglCreateContext");

    int status = 0;
    try
    {
        // Opened once the context is current. A failure to open reaches the outer handler, where
        // no reader exists and so no record number can be given.
        RecordingReader reader(path);
        Replay replay(reader, frames, cacheFolder);
        // The inner handlers are inside the reader's lifetime, which lets them name the record at
        // which the replay stopped.
        try
        {
            const Counts counts = replay.Run();
            std::printf("replayed: shaders %lld programs %lld binaries %lld textures "
                        "%lld buffers %lld draws %lld "
                        "clears %lld presents %lld blits %lld\n",
                        counts.shaders, counts.programs, counts.binaries, counts.textures, counts.buffers, counts.draws,
                        counts.clears, counts.presents, counts.blits);
        }
        catch (const BadRecording& error)
        {
            std::fprintf(stderr, "frame replay: %s: record %lld: %s\n", path, reader.Record(), error.what());
            status = 2;
        }
        catch (const DriverRefused& error)
        {
            std::fprintf(stderr, "frame replay: %s: record %lld: %s\n", path, reader.Record(), error.what());
            status = 1;
        }
    }
    catch (const BadRecording& error)
    {
        std::fprintf(stderr, "frame replay: %s: %s\n", path, error.what());
        status = 2;
    }
    // The replay and the reader are gone by now. The context is released before it is destroyed,
    // because EGL defers destroying a current one, and the display is closed last.
    eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglDestroyContext(display, context);
    eglTerminate(display);
    return status;
}
