// The recorder behind FrameRecordGLES.h. It calls the driver only to ask what
// is bound (never through the recording wrappers), and writes each record with
// one write(2), so that a run that ends early leaves every record made before.
#include <GLES2/gl2.h>
#include <GLES2/gl2ext.h>
#include <GLES3/gl3.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace gles_record
{
// Turns GL calls into a sequential log: a record is a text line of a keyword and space-separated
// fields, in some cases followed by raw bytes whose length the line gives. A single process-wide
// recorder holds the output file, a mutex and the memory of what was already written. Draws,
// clears, blits and pixel reads first describe a framebuffer not yet described, and draws repeat
// samplers and uniforms only when their text changes. Functions that touch the recorder's memory
// hold the mutex and write through WriteLocked, while the simpler ones build their text first and
// hand it to Write. Object names mostly come from the current bindings, so the calls must be made
// while the object concerned is still bound.
bool OpenRecording(const char* path);

namespace
{
// Shared by every recording function. The mutex guards all the other members and is not recursive,
// so code that holds it must use WriteLocked and not Write.
struct Recorder
{
    std::mutex mutex;
    // Negative means no recording is open, which is what the functions test before they write.
    int file = -1;
    // Framebuffers whose attachments are already in the file. A name leaves the set when its
    // attachments change or it is deleted, and the next use then describes it again.
    std::unordered_set<GLuint> framebuffersRecorded;
    // Renderbuffers whose storage is already in the file, entered either when storage is allocated
    // or when an attachment first leads to them.
    std::unordered_set<GLuint> renderbuffersRecorded;
    // The samplers and uniforms records last written: the next one only when a draw's differ.
    std::string samplers;
    // Compared as whole text. Clearing it forces a new record at the next draw, because a record
    // starts with its keyword and so is never empty.
    std::string uniforms;
    // Write mappings still open, by buffer.
    struct Mapping
    {
        GLintptr offset = 0;
        GLsizeiptr length = 0;
        // The address the driver returned for the mapping. It can be read only until the buffer is
        // unmapped.
        const void* pointer = nullptr;
    };
    // Keyed by buffer name, not by target, so an unmap finds its entry even when the buffer is
    // bound to another target by then.
    std::unordered_map<GLuint, Mapping> mappings;
};

// A function-local static is built on first use, so the recorder is ready even when the
// environment check asks for it during static initialisation, whatever the order of the
// initialisers.
Recorder& GetRecorder()
{
    static Recorder* recorder = new Recorder; // lives to the process's end: late calls find it
    return *recorder;
}

GLint Integer(GLenum name)
{
    // GL leaves the output untouched when it rejects an enum, so the initial zero is what the
    // caller then gets.
    GLint value = 0;
    glGetIntegerv(name, &value);
    return value;
}

GLuint Bound(GLenum name)
{
    return static_cast<GLuint>(Integer(name));
}

// Upload calls name a single cube face, but the binding belongs to the whole cube map, so the six
// face targets share one binding query. A target not listed is treated as a 2D texture.
GLenum TextureBinding(GLenum target)
{
    switch (target)
    {
    case GL_TEXTURE_3D: return GL_TEXTURE_BINDING_3D;
    case GL_TEXTURE_2D_ARRAY: return GL_TEXTURE_BINDING_2D_ARRAY;
    case GL_TEXTURE_CUBE_MAP:
    case GL_TEXTURE_CUBE_MAP_POSITIVE_X:
    case GL_TEXTURE_CUBE_MAP_NEGATIVE_X:
    case GL_TEXTURE_CUBE_MAP_POSITIVE_Y:
    case GL_TEXTURE_CUBE_MAP_NEGATIVE_Y:
    case GL_TEXTURE_CUBE_MAP_POSITIVE_Z:
    case GL_TEXTURE_CUBE_MAP_NEGATIVE_Z: return GL_TEXTURE_BINDING_CUBE_MAP;
    default: return GL_TEXTURE_BINDING_2D;
    }
}

// Gives the query that names the buffer bound to a target. A target not listed falls back to the
// array buffer binding.
GLenum BufferBinding(GLenum target)
{
    switch (target)
    {
    case GL_ELEMENT_ARRAY_BUFFER: return GL_ELEMENT_ARRAY_BUFFER_BINDING;
    case GL_UNIFORM_BUFFER: return GL_UNIFORM_BUFFER_BINDING;
    case GL_TRANSFORM_FEEDBACK_BUFFER: return GL_TRANSFORM_FEEDBACK_BUFFER_BINDING;
    case GL_COPY_READ_BUFFER: return GL_COPY_READ_BUFFER_BINDING;
    case GL_COPY_WRITE_BUFFER: return GL_COPY_WRITE_BUFFER_BINDING;
    case GL_PIXEL_PACK_BUFFER: return GL_PIXEL_PACK_BUFFER_BINDING;
    case GL_PIXEL_UNPACK_BUFFER: return GL_PIXEL_UNPACK_BUFFER_BINDING;
    default: return GL_ARRAY_BUFFER_BINDING;
    }
}

// Puts the separating space before the number, so a line is begun with its keyword and fields are
// added without a trailing blank: "clear" with 3 and 16384 becomes "clear 3 16384".
void Append(std::string& line, long long value)
{
    line += ' ';
    line += std::to_string(value);
}

// Writes the whole text; a failed write closes the recording (the run goes on
// unrecorded).
void WriteLocked(Recorder& recorder, const std::string& text)
{
    // One write may take less than was asked. With 100 bytes of which the first call takes 60, the
    // next call sends the remaining 40 from offset 60.
    size_t done = 0;
    while (done < text.size())
    {
        const ssize_t wrote = write(recorder.file, text.data() + done, text.size() - done);
        if (wrote < 0 && errno == EINTR)
            continue;
        // A signal before any byte was written has already been retried above. A result of zero
        // counts as a failure too, since repeating it could loop forever.
        if (wrote <= 0)
        {
            std::fprintf(stderr, "frame record: write failed (%s); the recording stops here\n", strerror(errno));
            close(recorder.file);
            // Marks the file closed at once, so later calls neither write to nor close a
            // descriptor number that the process may have reused.
            recorder.file = -1;
            g_Active = false;
            return;
        }
        done += static_cast<size_t>(wrote);
    }
}

// Takes the mutex itself, so it must not be called by code that holds it. Without an open file the
// text is simply dropped, which is why many callers do not check first.
void Write(const std::string& text)
{
    Recorder& recorder = GetRecorder();
    std::lock_guard<std::mutex> lock(recorder.mutex);
    if (recorder.file >= 0)
        WriteLocked(recorder, text);
}

// The renderbuffer's storage as the driver holds it (one made outside the
// device, such as the shell's screen buffers, is recorded when a draw first
// reaches it).
std::string RenderbufferRecord(GLuint name)
{
    // The parameter queries work on the bound renderbuffer, not on a name. The earlier binding is
    // therefore kept and put back, so that the application's state is the same after the record.
    const GLuint previous = Bound(GL_RENDERBUFFER_BINDING);
    if (previous != name)
        glBindRenderbuffer(GL_RENDERBUFFER, name);
    GLint width = 0, height = 0, format = 0, samples = 0;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &format);
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_SAMPLES, &samples);
    if (previous != name)
        glBindRenderbuffer(GL_RENDERBUFFER, previous);
    // The field order is name, internal format, width, height, samples. It differs from the order
    // of the queries above.
    std::string line = "renderbuffer";
    for (long long value : {static_cast<long long>(name), static_cast<long long>(format), static_cast<long long>(width),
                            static_cast<long long>(height), static_cast<long long>(samples)})
        Append(line, value);
    return line + '\n';
}

// The attachments of the framebuffer bound to the target, once per framebuffer until they change.
void RecordFramebufferLocked(Recorder& recorder, std::string& text, GLuint framebuffer,
                             GLenum target = GL_DRAW_FRAMEBUFFER)
{
    // The default framebuffer has no attachment records. The insert both tests and marks: its
    // second member is false when the name was already there, so the queries run once until the
    // name is erased.
    if (framebuffer == 0 || !recorder.framebuffersRecorded.insert(framebuffer).second)
        return;
    // The queries go by target and not by name, so the framebuffer passed in must be the one bound
    // to the target. Each of the three points gets a line, even when nothing is attached, so an
    // emptied attachment shows as kind 0.
    for (GLenum attachment : {GL_COLOR_ATTACHMENT0, GL_DEPTH_ATTACHMENT, GL_STENCIL_ATTACHMENT})
    {
        GLint kind = GL_NONE, name = 0, level = 0, face = 0, layer = 0;
        glGetFramebufferAttachmentParameteriv(target, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE,
                                              &kind);
        if (kind != GL_NONE)
            glGetFramebufferAttachmentParameteriv(target, attachment,
                                                  GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &name);
        GLenum attachedTarget = 0;
        if (kind == GL_TEXTURE)
        {
            glGetFramebufferAttachmentParameteriv(target, attachment,
                                                  GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LEVEL, &level);
            glGetFramebufferAttachmentParameteriv(target, attachment,
                                                  GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_CUBE_MAP_FACE, &face);
            glGetFramebufferAttachmentParameteriv(target, attachment,
                                                  GL_FRAMEBUFFER_ATTACHMENT_TEXTURE_LAYER, &layer);
            // The face query gives zero for a texture that is not a cube map, and the 2D target is
            // then written. For a cube map the face enum itself becomes the target.
            attachedTarget = face != 0 ? static_cast<GLenum>(face) : GL_TEXTURE_2D;
        }
        else if (kind == GL_RENDERBUFFER)
        {
            attachedTarget = GL_RENDERBUFFER;
            // The storage line is added to the text before the attach line that refers to it, so a
            // reader going from top to bottom knows the renderbuffer already.
            if (recorder.renderbuffersRecorded.insert(static_cast<GLuint>(name)).second)
                text += RenderbufferRecord(static_cast<GLuint>(name));
        }
        // Texture 7 at level 0 on the first colour attachment of framebuffer 3 gives "attach 3
        // 36064 1 3553 7 0 0": framebuffer, attachment, kind, target, name, level, layer.
        std::string line = "attach";
        Append(line, framebuffer);
        Append(line, attachment);
        Append(line, kind == GL_TEXTURE ? 1 : kind == GL_RENDERBUFFER ? 2 : 0);
        Append(line, attachedTarget);
        Append(line, name);
        Append(line, level);
        Append(line, layer);
        text += line + '\n';
    }
}

bool Enabled(GLenum capability)
{
    return glIsEnabled(capability) == GL_TRUE;
}

// The texture target a sampler uniform of that type reads, or 0 for any other uniform.
GLenum SamplerTarget(GLenum type)
{
    // The return value serves both as a filter and as the target for the binding and parameter
    // queries. Shadow and integer samplers read the same targets as the plain ones, so they share
    // a case.
    switch (type)
    {
    case GL_SAMPLER_2D:
    case GL_SAMPLER_2D_SHADOW:
    case GL_INT_SAMPLER_2D:
    case GL_UNSIGNED_INT_SAMPLER_2D: return GL_TEXTURE_2D;
    case GL_SAMPLER_CUBE:
    case GL_SAMPLER_CUBE_SHADOW:
    case GL_INT_SAMPLER_CUBE:
    case GL_UNSIGNED_INT_SAMPLER_CUBE: return GL_TEXTURE_CUBE_MAP;
    case GL_SAMPLER_3D:
    case GL_INT_SAMPLER_3D:
    case GL_UNSIGNED_INT_SAMPLER_3D: return GL_TEXTURE_3D;
    case GL_SAMPLER_2D_ARRAY:
    case GL_SAMPLER_2D_ARRAY_SHADOW:
    case GL_INT_SAMPLER_2D_ARRAY:
    case GL_UNSIGNED_INT_SAMPLER_2D_ARRAY: return GL_TEXTURE_2D_ARRAY;
    default: return 0;
    }
}

// The samplers record of the program: each sampler uniform's unit, the texture bound there
// and the texture's sampling state. The driver builds its code for these, so a replay that
// left them out would draw with other code than the player's.
// The components of a plain uniform of that type and whether they are integers; 0 for any
// other type.
int UniformComponents(GLenum type, bool& integer)
{
    // The flag is meaningful only with a non-zero result, because a type found in neither switch
    // leaves it true. The largest results are 16 for floats and 4 for integers, and the value
    // arrays in UniformsRecord have exactly these sizes, so a larger type added here needs larger
    // arrays there.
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

// The uniforms record of the program: the value of each plain uniform outside a block (the
// block's bytes are a buffer's). The draw's coverage, and so the driver's work, follows them.
std::string UniformsRecord(GLuint program)
{
    // The entries are collected apart from the head of the line, because the count that stands
    // before them is known only after the loop.
    std::string entries;
    int count = 0;
    GLint uniforms = 0;
    // With no program in use the count stays zero, and the record is then "uniforms 0 0".
    if (program != 0)
        glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &uniforms);
    for (GLint i = 0; i < uniforms; ++i)
    {
        char name[256];
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, static_cast<GLuint>(i), sizeof(name), &length, &size, &type, name);
        bool integer = false;
        const int components = UniformComponents(type, integer);
        if (components == 0 || length <= 0)
            continue;
        std::string base(name, static_cast<size_t>(length));
        // GL reports an array once, as its first element with the array's size. An array reported
        // as "weights[0]" with size 3 becomes "weights" here, and the loop below then asks for
        // "weights[0]", "weights[1]" and "weights[2]".
        if (base.size() > 3 && base.compare(base.size() - 3, 3, "[0]") == 0)
            base.resize(base.size() - 3);
        for (GLint element = 0; element < size; ++element)
        {
            const std::string elementName = size > 1 ? base + "[" + std::to_string(element) + "]" : base;
            const GLint location = glGetUniformLocation(program, elementName.c_str());
            // A uniform inside a block has no location and is left out here. The count rises only
            // for elements written, so it matches the entries.
            if (location < 0)
                continue;
            entries += ' ' + elementName;
            Append(entries, type);
            if (integer)
            {
                GLint values[4] = {};
                glGetUniformiv(program, location, values);
                for (int c = 0; c < components; ++c)
                    Append(entries, values[c]);
            }
            else
            {
                GLfloat values[16] = {};
                glGetUniformfv(program, location, values);
                char number[32];
                for (int c = 0; c < components; ++c)
                {
                    // Nine significant digits are enough to read back the same float. Fewer could
                    // also make two different values look equal, and the draw would then not write
                    // a new record.
                    std::snprintf(number, sizeof(number), " %.9g", static_cast<double>(values[c]));
                    entries += number;
                }
            }
            ++count;
        }
    }
    std::string line = "uniforms";
    // The program name is part of the compared text, so a change of program produces a new record
    // even if the values are the same.
    Append(line, program);
    Append(line, count);
    return line + entries + '\n';
}

std::string SamplersRecord(GLuint program)
{
    std::string entries;
    int count = 0;
    GLint uniforms = 0;
    if (program != 0)
        glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &uniforms);
    // The texture queries act on the active unit, so the loop has to switch it. The value kept
    // here is already an enum such as GL_TEXTURE0 plus 2 and goes back unchanged at the end.
    const GLint activeUnit = Integer(GL_ACTIVE_TEXTURE);
    const GLint units = Integer(GL_MAX_COMBINED_TEXTURE_IMAGE_UNITS);
    for (GLint i = 0; i < uniforms; ++i)
    {
        char name[256];
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveUniform(program, static_cast<GLuint>(i), sizeof(name), &length, &size, &type, name);
        const GLenum target = SamplerTarget(type);
        if (target == 0 || length <= 0)
            continue;
        std::string base(name, static_cast<size_t>(length));
        if (base.size() > 3 && base.compare(base.size() - 3, 3, "[0]") == 0)
            base.resize(base.size() - 3);
        for (GLint element = 0; element < size; ++element)
        {
            const std::string elementName = size > 1 ? base + "[" + std::to_string(element) + "]" : base;
            const GLint location = glGetUniformLocation(program, elementName.c_str());
            GLint unit = 0;
            if (location < 0)
                continue;
            glGetUniformiv(program, location, &unit);
            // Selecting a unit outside the range would fail and leave the earlier unit active, and
            // the queries would then describe a texture that this sampler does not read.
            if (unit < 0 || unit >= units)
                continue;
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
            const GLuint texture = Bound(TextureBinding(target));
            // With texture 0 bound the nine parameters stay zero but are still written, so an
            // entry has a fixed shape: the name, then unit, target, texture and nine values.
            GLint parameters[9] = {};
            if (texture != 0)
            {
                const GLenum names[9] = {GL_TEXTURE_MIN_FILTER,   GL_TEXTURE_MAG_FILTER,   GL_TEXTURE_WRAP_S,
                                         GL_TEXTURE_WRAP_T,       GL_TEXTURE_WRAP_R,       GL_TEXTURE_COMPARE_MODE,
                                         GL_TEXTURE_COMPARE_FUNC, GL_TEXTURE_BASE_LEVEL, GL_TEXTURE_MAX_LEVEL};
                for (int p = 0; p < 9; ++p)
                    glGetTexParameteriv(target, names[p], &parameters[p]);
            }
            entries += ' ' + elementName;
            Append(entries, unit);
            Append(entries, target);
            Append(entries, texture);
            for (GLint value : parameters)
                Append(entries, value);
            ++count;
        }
    }
    // Later GL calls of the application act on the active unit, so leaving the last sampler's unit
    // selected would change what they bind.
    glActiveTexture(static_cast<GLenum>(activeUnit));
    std::string line = "samplers";
    Append(line, program);
    Append(line, count);
    return line + entries + '\n';
}

// Returns a value only so that it can initialise a namespace-scope variable, which makes it run
// when the library or program is loaded. An unset or empty variable leaves recording off.
int OpenFromEnvironment()
{
    const char* path = std::getenv("MOVRA_FRAME_RECORD");
    if (path != nullptr && *path != '\0')
        OpenRecording(path);
    return 0;
}
// The value itself carries nothing. The initialiser is there for its side effect.
const int g_OpenedAtStart = OpenFromEnvironment();
} // namespace

// Follows whether a file is open. The constant initialiser is applied before any dynamic one, so
// it does not undo a true value set by the environment check at start, although it stands below
// it.
bool g_Active = false;

// Starts a new recording, or stops the current one when the path is null or empty. The return
// value tells whether recording is on, including whether the header line could be written.
bool OpenRecording(const char* path)
{
    Recorder& recorder = GetRecorder();
    std::lock_guard<std::mutex> lock(recorder.mutex);
    if (recorder.file >= 0)
        close(recorder.file);
    recorder.file = -1;
    // A new file must stand on its own, so what was described in the earlier one is forgotten and
    // is written again at its next use.
    recorder.framebuffersRecorded.clear();
    recorder.renderbuffersRecorded.clear();
    recorder.samplers.clear();
    recorder.uniforms.clear();
    g_Active = false;
    if (path == nullptr || *path == '\0')
        return false;
    // An existing file is emptied. The close-on-exec flag keeps the descriptor out of programs
    // that the process starts.
    recorder.file = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (recorder.file < 0)
    {
        std::fprintf(stderr, "frame record: cannot write %s (%s); not recording\n", path, strerror(errno));
        return false;
    }
    g_Active = true;
    WriteLocked(recorder, "movra-frame-record 1\n");
    // WriteLocked turns the flag off when the header cannot be written, so a full disk, for
    // example, already shows here as false.
    return g_Active;
}

// Works out the size of tightly packed pixel data. A 4 by 4 RGB image of unsigned bytes gives 3 *
// 16 = 48, and as half floats 3 * 2 * 16 = 96. Padding of rows by the unpack alignment is not
// counted.
size_t UploadBytes(GLsizei width, GLsizei height, GLsizei depth, GLenum format, GLenum type)
{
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
    default: components = 4; break;
    }
    // One byte per component is the starting point and stays for the byte types. The second switch
    // must follow the first because its unpacked types multiply the component count.
    size_t pixel = components;
    switch (type)
    {
    // A packed type holds a whole pixel, so its size replaces the component count: RGB in 5_6_5
    // takes 2 bytes, not 3 times 2.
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
    // The extension's half float enum has another value than the core one, so both need a case.
    case GL_HALF_FLOAT_OES: pixel = components * 2; break;
    case GL_UNSIGNED_INT:
    case GL_INT:
    case GL_FLOAT: pixel = components * 4; break;
    default: break;
    }
    // Catches negative sizes before the casts below, which would turn them into huge unsigned
    // numbers.
    if (width <= 0 || height <= 0 || depth <= 0)
        return 0;
    return pixel * static_cast<size_t>(width) * static_cast<size_t>(height) * static_cast<size_t>(depth);
}

// Collects everything the draw depends on into one text and writes it at the end, with the lock
// held throughout. Framebuffer, samplers, uniforms and client memory come before the draw line, so
// a reader has them when it reaches the draw. An index type of 0 means a draw without indices.
void RecordDraw(GLenum mode, GLint first, GLsizei count, GLenum indexType, const void* indices, GLsizei instances)
{
    Recorder& recorder = GetRecorder();
    std::lock_guard<std::mutex> lock(recorder.mutex);
    if (recorder.file < 0)
        return;
    const GLuint framebuffer = Bound(GL_DRAW_FRAMEBUFFER_BINDING);
    std::string text;
    RecordFramebufferLocked(recorder, text, framebuffer);
    // Zero here stands for two cases, a draw without indices and one whose indices lie in client
    // memory. The index type tells them apart.
    const GLuint indexBuffer = indexType != 0 ? Bound(GL_ELEMENT_ARRAY_BUFFER_BINDING) : 0;
    const GLuint program = Bound(GL_CURRENT_PROGRAM);
    std::string samplers = SamplersRecord(program);
    // The cached text is replaced together with adding the record, so a run of draws with the same
    // textures and sampling state writes it once.
    if (samplers != recorder.samplers)
    {
        text += samplers;
        recorder.samplers = std::move(samplers);
    }
    std::string uniforms = UniformsRecord(program);
    if (uniforms != recorder.uniforms)
    {
        text += uniforms;
        recorder.uniforms = std::move(uniforms);
    }
    std::string line = "draw";
    Append(line, program);
    Append(line, framebuffer);
    Append(line, mode);
    Append(line, first);
    Append(line, count);
    Append(line, indexType);
    Append(line, indexBuffer);
    // With a buffer bound, the pointer argument is really a byte offset and is recorded as such. A
    // client address would mean nothing in another process, so 0 stands in its place.
    Append(line, indexBuffer != 0 ? static_cast<long long>(reinterpret_cast<uintptr_t>(indices)) : 0);
    Append(line, instances);
    // The state: blend (on, source and destination colour and alpha factors,
    // equations), depth (test, function, writes), culling (on, face), colour
    // writes (a mask of 4 bits), scissor, rasterizer discard, stencil test,
    // viewport.
    GLboolean mask[4] = {};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    GLboolean depthWrites = GL_FALSE;
    glGetBooleanv(GL_DEPTH_WRITEMASK, &depthWrites);
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // The order of these 20 values is the format of the draw line, since the fields carry no
    // names. In the colour mask red is bit 0 and alpha bit 3, so writes to red, green and blue
    // without alpha give 1 + 2 + 4 = 7.
    const long long state[20] = {Enabled(GL_BLEND),
                                 Integer(GL_BLEND_SRC_RGB),
                                 Integer(GL_BLEND_DST_RGB),
                                 Integer(GL_BLEND_SRC_ALPHA),
                                 Integer(GL_BLEND_DST_ALPHA),
                                 Integer(GL_BLEND_EQUATION_RGB),
                                 Integer(GL_BLEND_EQUATION_ALPHA),
                                 Enabled(GL_DEPTH_TEST),
                                 Integer(GL_DEPTH_FUNC),
                                 depthWrites == GL_TRUE,
                                 Enabled(GL_CULL_FACE),
                                 Integer(GL_CULL_FACE_MODE),
                                 (mask[0] ? 1 : 0) | (mask[1] ? 2 : 0) | (mask[2] ? 4 : 0) | (mask[3] ? 8 : 0),
                                 Enabled(GL_SCISSOR_TEST),
                                 Enabled(GL_RASTERIZER_DISCARD),
                                 Enabled(GL_STENCIL_TEST),
                                 viewport[0],
                                 viewport[1],
                                 viewport[2],
                                 viewport[3]};
    for (long long value : state)
        Append(line, value);
    // Client-side indices go with the draw; the highest one sizes its client-side arrays.
    long long vertices = static_cast<long long>(first) + count;
    if (indexType != 0 && count > 0)
    {
        const size_t indexSize = indexType == GL_UNSIGNED_BYTE ? 1 : indexType == GL_UNSIGNED_SHORT ? 2 : 4;
        const size_t indexBytes = indexSize * static_cast<size_t>(count);
        // Either the client pointer itself or, with a buffer bound, the mapped range starting at
        // that offset. The loop can then read both in the same way.
        const void* indexData = indices;
        // Parenthesised: compiled together with the device files, this file may see the
        // recording wrappers' macros.
        if (indexBuffer != 0)
            indexData = (glMapBufferRange)(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLintptr>(reinterpret_cast<uintptr_t>(indices)),
                                         static_cast<GLsizeiptr>(indexBytes), GL_MAP_READ_BIT);
        // Stays at -1 when the indices could not be read. The vertex count then becomes 0, and no
        // per-vertex client array is copied by guesswork.
        long long highest = -1;
        for (size_t i = 0; indexData != nullptr && i < static_cast<size_t>(count); ++i)
        {
            const unsigned char* at = static_cast<const unsigned char*>(indexData) + i * indexSize;
            uint32_t index = 0;
            if (indexSize == 1)
                index = *at;
            else if (indexSize == 2)
            {
                uint16_t value = 0;
                // Copying the bytes avoids reading through a pointer that may not be aligned for
                // the index type.
                std::memcpy(&value, at, 2);
                index = value;
            }
            else
                std::memcpy(&index, at, 4);
            highest = std::max<long long>(highest, index);
        }
        // Client indices are copied as raw bytes after a line that gives their length. A reader
        // must go by that length, because the bytes may contain newlines themselves.
        if (indexBuffer == 0 && indexData != nullptr)
        {
            std::string line = "clientindices";
            Append(line, static_cast<long long>(indexBytes));
            text += line + '\n';
            text.append(static_cast<const char*>(indexData), indexBytes).push_back('\n');
        }
        // The mapping was made only for this scan and must end before the draw, as GL refuses to
        // draw from a buffer that is mapped in this way.
        if (indexBuffer != 0 && indexData != nullptr)
            (glUnmapBuffer)(GL_ELEMENT_ARRAY_BUFFER);
        // Indices 0, 5 and 2 reach element 5, so the arrays must supply 6 elements, whatever the
        // index count is.
        vertices = highest + 1;
    }
    // The locations the program reads: only their client-side arrays are read by the draw (an
    // array left enabled for another program may point at memory long gone).
    uint32_t read = 0;
    GLint attributes = 0;
    if (program != 0)
        glGetProgramiv(program, GL_ACTIVE_ATTRIBUTES, &attributes);
    for (GLint i = 0; i < attributes; ++i)
    {
        char name[256];
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveAttrib(program, static_cast<GLuint>(i), sizeof(name), &length, &size, &type, name);
        const GLint location = length > 0 ? glGetAttribLocation(program, name) : -1;
        if (location >= 0 && location < 32)
            read |= 1u << location;
    }
    // The vertex arrays the draw reads.
    std::string arrays;
    int arrayCount = 0;
    // Looks at 16 locations at most, or fewer if the driver has fewer.
    const GLint limit = std::min(Integer(GL_MAX_VERTEX_ATTRIBS), 16);
    for (GLint location = 0; location < limit; ++location)
    {
        GLint enabled = 0;
        glGetVertexAttribiv(static_cast<GLuint>(location), GL_VERTEX_ATTRIB_ARRAY_ENABLED, &enabled);
        if (!enabled)
            continue;
        GLint size = 0, type = 0, normalized = 0, stride = 0, buffer = 0, divisor = 0;
        glGetVertexAttribiv(static_cast<GLuint>(location), GL_VERTEX_ATTRIB_ARRAY_SIZE, &size);
        glGetVertexAttribiv(static_cast<GLuint>(location), GL_VERTEX_ATTRIB_ARRAY_TYPE, &type);
        glGetVertexAttribiv(static_cast<GLuint>(location), GL_VERTEX_ATTRIB_ARRAY_NORMALIZED, &normalized);
        glGetVertexAttribiv(static_cast<GLuint>(location), GL_VERTEX_ATTRIB_ARRAY_STRIDE, &stride);
        glGetVertexAttribiv(static_cast<GLuint>(location), GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &buffer);
        glGetVertexAttribiv(static_cast<GLuint>(location), GL_VERTEX_ATTRIB_ARRAY_DIVISOR, &divisor);
        void* pointer = nullptr;
        glGetVertexAttribPointerv(static_cast<GLuint>(location), GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
        // An array with a divisor advances once per that many instances, rounded up: 10 instances
        // with divisor 4 give (10 + 3) / 4 = 3 elements. Without a divisor it advances once per
        // vertex.
        const long long elements = divisor != 0 ? (instances + divisor - 1) / divisor : vertices;
        // Memory is read only for an array that has no buffer, has a pointer and elements to
        // fetch, and is used by the program. Enabled arrays that fail this test are still listed
        // with the draw, without their bytes.
        if (buffer == 0 && pointer != nullptr && elements > 0 && (read & (1u << location)) != 0)
        {
            const size_t componentBytes = type == GL_BYTE || type == GL_UNSIGNED_BYTE ? 1
                                          : type == GL_SHORT || type == GL_UNSIGNED_SHORT || type == GL_HALF_FLOAT
                                              ? 2
                                              : 4;
            const bool packed = type == GL_INT_2_10_10_10_REV || type == GL_UNSIGNED_INT_2_10_10_10_REV;
            // The packed formats hold all their components in 4 bytes, so the component count must
            // not multiply them.
            const size_t element = packed ? 4 : componentBytes * static_cast<size_t>(size);
            // A stride of 0 means tightly packed elements, so the step is then the element's own
            // size.
            const size_t step = stride != 0 ? static_cast<size_t>(stride) : element;
            // The last element needs only its own bytes, not a full step, as the client's memory
            // may end right after it. Four elements of three floats with stride 20 take 3 * 20 +
            // 12 = 72 bytes.
            const size_t bytes = static_cast<size_t>(elements - 1) * step + element;
            std::string line = "clientarray";
            Append(line, location);
            Append(line, static_cast<long long>(bytes));
            text += line + '\n';
            text.append(static_cast<const char*>(pointer), bytes).push_back('\n');
        }
        // Eight values per array. As with the indices, the pointer is written only when it is an
        // offset into a buffer.
        for (long long value :
             {static_cast<long long>(location), static_cast<long long>(size), static_cast<long long>(type),
              static_cast<long long>(normalized), static_cast<long long>(stride), static_cast<long long>(buffer),
              buffer != 0 ? static_cast<long long>(reinterpret_cast<uintptr_t>(pointer)) : 0LL,
              static_cast<long long>(divisor)})
            Append(arrays, value);
        ++arrayCount;
    }
    // The array count closes the fixed part of the draw line and tells a reader how many groups of
    // eight values follow.
    Append(line, arrayCount);
    text += line + arrays + '\n';
    WriteLocked(recorder, text);
}

void RecordClear(GLbitfield mask)
{
    Recorder& recorder = GetRecorder();
    std::lock_guard<std::mutex> lock(recorder.mutex);
    if (recorder.file < 0)
        return;
    // The draw framebuffer is the one a clear affects. It is described here if no earlier record
    // did so, since a clear is often its first use.
    const GLuint framebuffer = Bound(GL_DRAW_FRAMEBUFFER_BINDING);
    std::string text;
    RecordFramebufferLocked(recorder, text, framebuffer);
    std::string line = "clear";
    Append(line, framebuffer);
    Append(line, mask);
    WriteLocked(recorder, text + line + '\n');
}

void RecordBlitFramebuffer(GLint srcX0, GLint srcY0, GLint srcX1, GLint srcY1, GLint dstX0, GLint dstY0, GLint dstX1,
                           GLint dstY1, GLbitfield mask, GLenum filter)
{
    Recorder& recorder = GetRecorder();
    std::lock_guard<std::mutex> lock(recorder.mutex);
    if (recorder.file < 0)
        return;
    const GLuint read = Bound(GL_READ_FRAMEBUFFER_BINDING);
    const GLuint draw = Bound(GL_DRAW_FRAMEBUFFER_BINDING);
    std::string text;
    // When both targets hold the same framebuffer, the first call marks it and the second adds
    // nothing.
    RecordFramebufferLocked(recorder, text, read, GL_READ_FRAMEBUFFER);
    RecordFramebufferLocked(recorder, text, draw, GL_DRAW_FRAMEBUFFER);
    // Only the first colour attachment is recorded: any colour read buffer reads it.
    const GLint readBuffer = Integer(GL_READ_BUFFER);
    std::string line = "blit";
    Append(line, read);
    Append(line, draw);
    // Reduced to 1 or 0, whether a colour buffer is selected for reading at all.
    Append(line, readBuffer != GL_NONE ? 1 : 0);
    for (long long value : {srcX0, srcY0, srcX1, srcY1, dstX0, dstY0, dstX1, dstY1})
        Append(line, value);
    Append(line, mask);
    Append(line, filter);
    WriteLocked(recorder, text + line + '\n');
}

// Names the texture through the binding of the active unit, so it must be called while the texture
// is still bound there.
void RecordGenerateMipmap(GLenum target)
{
    std::string line = "mipmap";
    Append(line, Bound(TextureBinding(target)));
    Append(line, target);
    Write(line + '\n');
}

// Records the source framebuffer and the size of the read. The pixels themselves are not written.
void RecordReadPixels(GLsizei width, GLsizei height)
{
    Recorder& recorder = GetRecorder();
    std::lock_guard<std::mutex> lock(recorder.mutex);
    if (recorder.file < 0)
        return;
    const GLuint read = Bound(GL_READ_FRAMEBUFFER_BINDING);
    std::string text;
    RecordFramebufferLocked(recorder, text, read, GL_READ_FRAMEBUFFER);
    std::string line = "readpixels";
    Append(line, read);
    Append(line, width);
    Append(line, height);
    WriteLocked(recorder, text + line + '\n');
}

// Only the byte count goes into the record, not the texels. The target is written as given, so a
// cube face can be told from the others while the name is that of the whole cube map.
void RecordTexImage(GLenum target, GLint level, GLenum internalFormat, GLsizei width, GLsizei height, GLsizei depth,
                    GLenum format, GLenum type, bool compressed, size_t bytes)
{
    std::string line = "texture";
    for (long long value :
         {static_cast<long long>(Bound(TextureBinding(target))), static_cast<long long>(target),
          static_cast<long long>(level), static_cast<long long>(internalFormat), static_cast<long long>(width),
          static_cast<long long>(height), static_cast<long long>(depth), static_cast<long long>(format),
          static_cast<long long>(type), static_cast<long long>(compressed), static_cast<long long>(bytes)})
        Append(line, value);
    Write(line + '\n');
}

// Differs from the single-level record in that the third field is the number of levels, not a
// level index.
void RecordTexStorage(GLenum target, GLsizei levels, GLenum internalFormat, GLsizei width, GLsizei height,
                      GLsizei depth)
{
    std::string line = "texstorage";
    for (long long value :
         {static_cast<long long>(Bound(TextureBinding(target))), static_cast<long long>(target),
          static_cast<long long>(levels), static_cast<long long>(internalFormat), static_cast<long long>(width),
          static_cast<long long>(height), static_cast<long long>(depth)})
        Append(line, value);
    Write(line + '\n');
}

// Gives the size of the updated region but neither its offset nor its texels.
void RecordTexSubImage(GLenum target, GLint level, GLsizei width, GLsizei height, GLsizei depth, GLenum format,
                       GLenum type, bool compressed, size_t bytes)
{
    std::string line = "texsub";
    for (long long value :
         {static_cast<long long>(Bound(TextureBinding(target))), static_cast<long long>(target),
          static_cast<long long>(level), static_cast<long long>(width), static_cast<long long>(height),
          static_cast<long long>(depth), static_cast<long long>(format), static_cast<long long>(type),
          static_cast<long long>(compressed), static_cast<long long>(bytes)})
        Append(line, value);
    Write(line + '\n');
}

// Ignores its arguments and asks the driver instead, so the record holds the format and sample
// count really in use. It must therefore run after the storage call, with the renderbuffer still
// bound.
void RecordRenderbufferStorage(GLenum, GLsizei, GLsizei, GLsizei)
{
    Recorder& recorder = GetRecorder();
    std::lock_guard<std::mutex> lock(recorder.mutex);
    if (recorder.file < 0)
        return;
    const GLuint name = Bound(GL_RENDERBUFFER_BINDING);
    // Marked so that a later framebuffer record does not repeat it. The record below is written
    // regardless, because new storage replaces what was recorded before.
    recorder.renderbuffersRecorded.insert(name);
    WriteLocked(recorder, RenderbufferRecord(name));
}

// Writes nothing by itself, but lets the next use describe the framebuffer again. If it were not
// called after a change, the file would keep the old attachments.
void RecordAttachmentsChanged(GLenum target)
{
    Recorder& recorder = GetRecorder();
    std::lock_guard<std::mutex> lock(recorder.mutex);
    recorder.framebuffersRecorded.erase(
        Bound(target == GL_READ_FRAMEBUFFER ? GL_READ_FRAMEBUFFER_BINDING : GL_DRAW_FRAMEBUFFER_BINDING));
}

void RecordBufferData(GLenum target, GLsizeiptr size, GLenum usage, const void* data)
{
    // A null pointer only reserves storage. The flag in the line then says 0 and no bytes follow,
    // although the size is still given.
    const bool withData = data != nullptr && size > 0;
    std::string line = "buffer";
    Append(line, Bound(BufferBinding(target)));
    Append(line, target);
    Append(line, size);
    Append(line, usage);
    Append(line, withData);
    line += '\n';
    if (withData)
        line.append(static_cast<const char*>(data), static_cast<size_t>(size)).push_back('\n');
    Write(line);
}

void RecordBufferSubData(GLenum target, GLintptr offset, GLsizeiptr size, const void* data)
{
    // An update without data has nothing to copy. A size of 0 passes and gives a line with an
    // empty payload.
    if (data == nullptr || size < 0)
        return;
    std::string line = "bufsub";
    Append(line, Bound(BufferBinding(target)));
    Append(line, target);
    Append(line, offset);
    Append(line, size);
    line += '\n';
    line.append(static_cast<const char*>(data), static_cast<size_t>(size)).push_back('\n');
    Write(line);
}

// Only remembers the mapping, since its contents exist only after the application has filled it.
// Read-only and failed mappings change nothing and are skipped.
void RecordMapBufferRange(GLenum target, GLintptr offset, GLsizeiptr length, GLbitfield access, void* mapped)
{
    if ((access & GL_MAP_WRITE_BIT) == 0 || mapped == nullptr)
        return;
    Recorder& recorder = GetRecorder();
    std::lock_guard<std::mutex> lock(recorder.mutex);
    recorder.mappings[Bound(BufferBinding(target))] = Recorder::Mapping{offset, length, mapped};
}

// Writes the mapped range as an ordinary buffer update. It must run before the driver unmaps the
// buffer, because it reads through the mapped pointer, and with the buffer still bound to the
// target.
void RecordUnmapBuffer(GLenum target)
{
    Recorder::Mapping mapping;
    {
        Recorder& recorder = GetRecorder();
        std::lock_guard<std::mutex> lock(recorder.mutex);
        const auto found = recorder.mappings.find(Bound(BufferBinding(target)));
        if (found == recorder.mappings.end())
            return;
        // The entry is copied out and the lock released at the end of the block, because
        // RecordBufferSubData takes the same mutex and would otherwise block itself.
        mapping = found->second;
        recorder.mappings.erase(found);
    }
    RecordBufferSubData(target, mapping.offset, mapping.length, mapping.pointer);
}

void RecordShaderCompiled(GLuint shader)
{
    GLint type = 0, length = 0;
    glGetShaderiv(shader, GL_SHADER_TYPE, &type);
    glGetShaderiv(shader, GL_SHADER_SOURCE_LENGTH, &length);
    // The reported length includes the terminating zero, while the written length does not. A
    // source of 10 characters reports 11 and writes 10, and the string is cut to 10 below. The
    // minimum of 1 keeps the buffer valid when there is no source.
    std::string source(static_cast<size_t>(std::max(length, 1)), '\0');
    GLsizei written = 0;
    glGetShaderSource(shader, static_cast<GLsizei>(source.size()), &written, source.data());
    source.resize(static_cast<size_t>(std::max(written, 0)));
    std::string line = "shader";
    Append(line, shader);
    Append(line, type);
    Append(line, static_cast<long long>(source.size()));
    Write(line + '\n' + source + '\n');
}

namespace
{
// The attribute locations the link gave (the ones bound before it, or the
// driver's own).
std::string AttributeLines(GLuint program, int& count)
{
    std::string text;
    count = 0;
    GLint active = 0, longest = 0;
    glGetProgramiv(program, GL_ACTIVE_ATTRIBUTES, &active);
    glGetProgramiv(program, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, &longest);
    std::vector<char> name(static_cast<size_t>(std::max(longest, 1)) + 1);
    for (GLint i = 0; i < active; ++i)
    {
        GLsizei length = 0;
        GLint size = 0;
        GLenum type = 0;
        glGetActiveAttrib(program, static_cast<GLuint>(i), static_cast<GLsizei>(name.size()), &length, &size, &type,
                          name.data());
        const std::string text1(name.data(), static_cast<size_t>(std::max(length, 0)));
        // Fields are split at spaces and records at newlines, so a name with either would break
        // the format. Skipped names are not counted, which keeps the count in the program line
        // equal to the lines that follow.
        if (text1.empty() || text1.find_first_of(" \n") != std::string::npos)
            continue;
        const GLint location = glGetAttribLocation(program, name.data());
        // Built-in inputs are active but have no location to record.
        if (location < 0)
            continue;
        text += "attribute " + std::to_string(location) + ' ' + text1 + '\n';
        ++count;
    }
    return text;
}
} // namespace

// Reads the result of a link, so it must run after linking and before the shaders are detached, as
// their names come from the attached list. The attribute and varying counts stand in the first
// line and tell a reader how many lines follow it.
void RecordProgramLinked(GLuint program)
{
    GLint linked = 0, varyings = 0, mode = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    glGetProgramiv(program, GL_TRANSFORM_FEEDBACK_VARYINGS, &varyings);
    glGetProgramiv(program, GL_TRANSFORM_FEEDBACK_BUFFER_MODE, &mode);
    GLuint shaders[8] = {};
    GLsizei shaderCount = 0;
    // At most 8 shader names are taken, the size of the array, and the count returned never
    // exceeds it.
    glGetAttachedShaders(program, 8, &shaderCount, shaders);
    int attributes = 0;
    const std::string attributeText = AttributeLines(program, attributes);
    std::string varyingText;
    int varyingCount = 0;
    for (GLint i = 0; i < varyings; ++i)
    {
        char name[256] = {};
        GLsizei length = 0, size = 0;
        GLenum type = 0;
        glGetTransformFeedbackVarying(program, static_cast<GLuint>(i), sizeof(name), &length, &size, &type, name);
        const std::string text(name, static_cast<size_t>(std::max(length, 0)));
        if (text.empty() || text.find_first_of(" \n") != std::string::npos)
            continue;
        varyingText += "varying " + text + '\n';
        ++varyingCount;
    }
    std::string line = "program";
    Append(line, program);
    line += " source";
    Append(line, linked);
    Append(line, attributes);
    Append(line, varyingCount);
    Append(line, mode);
    for (GLsizei i = 0; i < shaderCount; ++i)
        Append(line, shaders[i]);
    Write(line + '\n' + attributeText + varyingText);
}

// Records a program loaded from a binary, together with the texts passed for it. The three lengths
// in the line let a reader split the payload, which follows the attribute lines as binary, vertex
// text and fragment text, each closed by a newline. A null text counts as empty.
void RecordProgramBinary(GLuint program, GLenum format, const void* binary, GLsizei length, const char* vertexText,
                         const char* fragmentText)
{
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    int attributes = 0;
    // Without a successful link there are no locations to ask for, and the count stays 0.
    const std::string attributeText = linked ? AttributeLines(program, attributes) : std::string();
    const std::string vertex = vertexText ? vertexText : "";
    const std::string fragment = fragmentText ? fragmentText : "";
    std::string line = "program";
    Append(line, program);
    line += " binary";
    Append(line, linked);
    Append(line, attributes);
    Append(line, format);
    Append(line, std::max(length, 0));
    Append(line, static_cast<long long>(vertex.size()));
    Append(line, static_cast<long long>(fragment.size()));
    std::string text = line + '\n' + attributeText;
    if (length > 0)
        text.append(static_cast<const char*>(binary), static_cast<size_t>(length));
    Write(text + '\n' + vertex + '\n' + fragment + '\n');
}

// The kind is written into the record and also decides which remembered state is dropped, so its
// spelling must match the strings compared below.
void RecordDelete(const char* kind, GLsizei count, const GLuint* names)
{
    Recorder& recorder = GetRecorder();
    std::lock_guard<std::mutex> lock(recorder.mutex);
    if (recorder.file < 0 || count <= 0 || names == nullptr)
        return;
    std::string line = std::string("delete ") + kind;
    int listed = 0;
    for (GLsizei i = 0; i < count; ++i)
    {
        // GL ignores the name 0 in delete calls, so it is left out here too. If nothing else was
        // listed, no record is written.
        if (names[i] == 0)
            continue;
        Append(line, names[i]);
        ++listed;
        // A name made again later is recorded afresh.
        if (std::strcmp(kind, "framebuffer") == 0)
            recorder.framebuffersRecorded.erase(names[i]);
        else if (std::strcmp(kind, "renderbuffer") == 0)
            recorder.renderbuffersRecorded.erase(names[i]);
    }
    // A deleted texture or program leaves the bindings the last samplers record gave; a name
    // made again must not pass for the old one.
    if (std::strcmp(kind, "texture") == 0 || std::strcmp(kind, "program") == 0)
        recorder.samplers.clear();
    if (std::strcmp(kind, "program") == 0)
        recorder.uniforms.clear();
    if (listed > 0)
        WriteLocked(recorder, line + '\n');
}

// Puts the given size in the stream after the records of the work that led up to it.
void RecordPresent(int width, int height)
{
    std::string line = "present";
    Append(line, width);
    Append(line, height);
    Write(line + '\n');
}
} // namespace gles_record
