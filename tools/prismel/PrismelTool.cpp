// movra-prismel: parses Prismel shader texts as the player does, prints the parsed model and
// every message as FILE:LINE: text; with --link, compiles and links each GLSL ES
// sub-program on an OpenGL ES context (Mesa), so a broken shader stops the data build.
#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Shaders/Prismel/ParserShaderDump.h"
#include "Runtime/Shaders/Prismel/PrismelParser.h"
#include "Runtime/Shaders/ShaderErrors.h"
#include "platform/gles/GlesPlatform.h"
#include "tools/ToolCommandLine.h"

namespace
{
constexpr char kUsage[] =
                 "usage: movra-prismel parse [--platform CODE] [--link] [--quiet] FILE...\n"
                 "       movra-prismel build --device gles2|gles3 [--keywords A,B] FILE...\n"
                 "  --platform CODE  platform code selecting sub-programs (default 11: none skipped)\n"
                 "  --link           compile and link every !!GLES and !!GLES3 sub-program on OpenGL ES\n"
                 "  --quiet          print only messages, not the parsed model\n";


// Binary mode keeps the bytes as stored, so that LineOfText can find the sub-program texts in them
// again.
bool ReadFile(const char* path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The line of the file on which a sub-program's text starts (texts are copied verbatim
// from between quotes), or 0 when it cannot be found.
int LineOfText(const std::string& file, const std::string& text)
{
    const size_t at = text.empty() ? std::string::npos : file.find(text);
    if (at == std::string::npos)
        return 0;
    int line = 1;
    for (size_t i = 0; i < at; ++i)
        if (file[i] == '\n')
            ++line;
    return line;
}

// The text between "#ifdef NAME" and its matching "#endif"; remainder loses both lines and
// the section. Empty when there is no such section.
std::string ExtractSection(const std::string& name, const std::string& text, std::string& remainder)
{
    const std::string marker = "#ifdef " + name;
    const size_t begin = text.find(marker);
    if (begin == std::string::npos)
        return std::string();
    const size_t start = begin + marker.size();
    size_t pos = start;
    // Counts the conditionals still open. With an #ifdef A ... #endif inside the section, depth
    // goes 1, 2, 1 and reaches 0 only at the section's own #endif.
    int depth = 1;
    for (;;)
    {
        const size_t endif = text.find("#endif", pos);
        if (endif == std::string::npos)
            return std::string();
        // Searching for "#if" also finds #ifdef and #ifndef, which need an #endif as well. It does
        // not match inside "#endif".
        const size_t nestedIf = text.find("#if", pos);
        if (nestedIf != std::string::npos && nestedIf < endif)
        {
            ++depth;
            // One character further on, so that the next search does not find the same directive
            // again.
            pos = nestedIf + 1;
            continue;
        }
        if (--depth == 0)
        {
            // The section starts right behind the name and so keeps the marker line's line break.
            // Even a section with no lines between its markers is therefore not empty, which sets
            // it apart from a missing one.
            std::string section = text.substr(start, endif - start);
            // Seven characters are the six of "#endif" and the line break after it; the minimum
            // covers a text that ends right at the #endif.
            const size_t after = std::min(text.size(), endif + 7);
            // This is the only place remainder is written. Callers fill it with the whole text
            // beforehand, so it holds that text when no section is found.
            remainder = text.substr(0, begin) + text.substr(after);
            return section;
        }
        pos = endif + 1;
    }
}

// GLSL ES gives fragment shaders no default precision for float, so one is added. It goes behind
// the leading blank and # lines because #version and #extension must come before other statements:
// "#extension X : require", then "void main()", gets the precision line between the two.
std::string AddPrecision(const std::string& fragment)
{
    size_t p = 0;
    for (;;)
    {
        while (p < fragment.size() && std::strchr(" \t\r\n", fragment[p]))
            ++p;
        if (p < fragment.size() && fragment[p] == '#')
        {
            while (p < fragment.size() && fragment[p] != '\n')
                ++p;
            continue;
        }
        break;
    }
    // The extra line break is needed when the skipped part ends in a directive without one;
    // otherwise the precision statement would become part of that directive.
    return fragment.substr(0, p) + (p > 0 && fragment[p - 1] != '\n' ? "\n" : "") + "precision mediump float;\n" +
           fragment.substr(p);
}

std::string InfoLog(GLuint object, bool program)
{
    GLint length = 0;
    if (program)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // The length reported by OpenGL includes the terminating null, so the buffer has room for it,
    // and the resize below cuts it off again. A length of 0 gives an empty log.
    std::string log(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0)
    {
        if (program)
            glGetProgramInfoLog(object, length, nullptr, &log[0]);
        else
            glGetShaderInfoLog(object, length, nullptr, &log[0]);
        log.resize(std::strlen(log.c_str()));
    }
    // The caller adds its own line break, so those at the end of the driver's log are removed.
    while (!log.empty() && (log.back() == '\n' || log.back() == ' '))
        log.pop_back();
    return log;
}

// Checks one sub-program at a time on a real driver. The display and the contexts are made on
// first need and kept for later calls, so one Linker serves all files of a run. Its destructor
// destroys the contexts before it closes the display.
class Linker
{
public:
    ~Linker()
    {
        for (gles::Context* c : m_Contexts)
            if (c)
                gles::DestroyContext(c);
        if (m_Opened)
            gles::CloseDisplay();
    }

    // Empty on success, else what went wrong. `skipped` names an extension the program
    // requires and this driver lacks (then nothing was compiled).
    std::string Link(const std::string& programText, int version, std::string& skipped)
    {
        skipped.clear();
        std::string error;
        if (!MakeCurrent(version, error))
            return error;
        // Drops the tag in front, 7 characters for !!GLES3 and 6 for !!GLES. The text must start
        // with the tag that matches version, which LinkShader has tested.
        const std::string body = programText.substr(version == 3 ? 7 : 6);
        std::string remainder = body;
        const std::string vertex = ExtractSection("VERTEX", body, remainder);
        std::string rest = remainder;
        // The second extraction works on what the first left over, so rest ends up as the text
        // outside both sections. With shared text S and sections V and F, the vertex shader gets S
        // + V and the fragment shader S + F.
        const std::string fragment = ExtractSection("FRAGMENT", remainder, rest);
        if (vertex.empty() || fragment.empty())
            return "GLSL ES program without a VERTEX or FRAGMENT section";
        const std::string vsText = rest + vertex;
        // The precision line is added after joining, so that directives at the top of the shared
        // text stay in front of it.
        const std::string fsText = AddPrecision(rest + fragment);
        // A program that requires an extension this driver lacks is one the device never
        // selects here (its keyword needs the extension): nothing to check.
        const std::string needed = MissingRequiredExtension(vsText + fsText);
        if (!needed.empty())
        {
            skipped = needed;
            return "";
        }
        // Created only after the early returns above, so each path from here on reaches the three
        // deletes below.
        GLuint vs = glCreateShader(GL_VERTEX_SHADER);
        GLuint fs = glCreateShader(GL_FRAGMENT_SHADER);
        GLuint program = glCreateProgram();
        std::string result;
        // The first failing stage ends the check, so a program reports one message at most: a
        // broken vertex shader hides errors in the fragment shader.
        if (!Compile(vs, vsText))
            result = "vertex shader: " + InfoLog(vs, false);
        else if (!Compile(fs, fsText))
            result = "fragment shader: " + InfoLog(fs, false);
        else
        {
            glAttachShader(program, vs);
            glAttachShader(program, fs);
            glLinkProgram(program);
            GLint linked = 0;
            glGetProgramiv(program, GL_LINK_STATUS, &linked);
            if (!linked)
                result = "link: " + InfoLog(program, true);
        }
        glDeleteProgram(program);
        glDeleteShader(vs);
        glDeleteShader(fs);
        return result;
    }

private:
    bool m_Opened = false;
    // Slot 0 is for version 2 and slot 1 for version 3; null until first used.
    gles::Context* m_Contexts[2] = {nullptr, nullptr};

    // A failed display or context is not remembered as made, so the next call tries again and
    // reports its own error.
    bool MakeCurrent(int version, std::string& error)
    {
        if (!m_Opened)
        {
            if (!gles::OpenDisplay(error))
                return false;
            m_Opened = true;
        }
        // A reference to the slot, so that the context created below is stored for the next call.
        gles::Context*& context = m_Contexts[version == 3 ? 1 : 0];
        if (!context)
        {
            context = gles::CreateContext(version, 0, 0, error);
            if (!context)
                return false;
        }
        if (!gles::MakeCurrent(context))
        {
            error = "cannot make an OpenGL ES context current";
            return false;
        }
        return true;
    }

    // The first "#extension NAME : require" of the text that the current context does not offer.
    static std::string MissingRequiredExtension(const std::string& text)
    {
        const char* offered = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
        // The spaces at both ends make the search below match whole names only: GL_EXT_frag is not
        // taken for GL_EXT_frag_depth. Without a list from the driver, any required extension
        // counts as missing.
        const std::string extensions = offered != nullptr ? std::string(" ") + offered + " " : " ";
        for (size_t at = text.find("#extension"); at != std::string::npos; at = text.find("#extension", at + 1))
        {
            const size_t end = text.find('\n', at);
            const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
            // Lines that say enable, warn or disable are passed over, since the shader can compile
            // without such an extension.
            if (line.find("require") == std::string::npos)
                continue;
            // Ten is the length of "#extension". In "#extension GL_EXT_frag_depth : require" the
            // name starts at 11 and ends before 28, which gives 17 characters.
            const size_t nameStart = line.find_first_not_of(" \t", 10);
            const size_t nameEnd = line.find_first_of(" \t:", nameStart);
            if (nameStart == std::string::npos)
                continue;
            const std::string name = line.substr(nameStart, nameEnd - nameStart);
            if (extensions.find(" " + name + " ") == std::string::npos)
                return name;
        }
        return "";
    }

    static bool Compile(GLuint shader, const std::string& text)
    {
        const char* source = text.c_str();
        // A null length array makes OpenGL read the source up to its terminating null.
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        GLint ok = 0;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        return ok != 0;
    }
};

// Compiles every GLSL ES sub-program of the shader; answers the number of failures.
int LinkShader(const char* path, const std::string& file, const Prismel::ParserShader& shader, Linker& linker,
               bool quiet)
{
    int failures = 0;
    for (const auto& sub : shader.subShaders)
        for (const auto& base : sub->passes)
        {
            // The cast below is valid only for normal passes; other types are skipped.
            if (base->type != Prismel::kPassNormal)
                continue;
            const auto& pass = static_cast<const Prismel::ParserPass&>(*base);
            for (const auto& program : pass.programs)
            {
                if (!program)
                    continue;
                for (const auto& sp : program->subPrograms)
                {
                    const std::string& text = sp->programText;
                    // !!GLES3 is tested first because it also begins with !!GLES. Texts with
                    // neither tag get 0 and are skipped.
                    const int version = text.compare(0, 7, "!!GLES3") == 0 ? 3
                                        : text.compare(0, 6, "!!GLES") == 0 ? 2 : 0;
                    // An empty text after the tag makes no program; nothing to check.
                    if (version == 0 || text.find_first_not_of(" \t\r\n", version == 3 ? 7 : 6) == std::string::npos)
                        continue;
                    std::string skipped;
                    const std::string error = linker.Link(text, version, skipped);
                    // A missing extension is only a note: it does not count as a failure, and
                    // --quiet hides it. Errors below print either way.
                    if (!skipped.empty() && !quiet)
                        std::fprintf(stderr, "%s:%d: not checked: needs %s\n", path, LineOfText(file, text),
                                     skipped.c_str());
                    if (!error.empty())
                    {
                        std::fprintf(stderr, "%s:%d: %s\n", path, LineOfText(file, text), error.c_str());
                        ++failures;
                    }
                }
            }
        }
    return failures;
}
}

int RunPrismelBuild(int argc, char** argv);

int main(int argc, char** argv)
{
    // A status of 0 or more ends the run with that exit code; a negative one means the command
    // line is still to be handled here.
    if (const int status = movra::tools::CheckCommandLine(argc, argv, "movra-prismel", kUsage); status >= 0)
        return status;
    if (argc >= 2 && std::strcmp(argv[1], "build") == 0)
        return RunPrismelBuild(argc - 2, argv + 2);
    if (argc < 2 || std::strcmp(argv[1], "parse") != 0)
        return movra::tools::RefuseArguments("movra-prismel", kUsage, argc, argv, {"parse", "build"});
    int platform = Prismel::kPlatformGLES3;
    bool link = false;
    bool quiet = false;
    std::vector<const char*> files;
    for (int i = 2; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--platform") == 0 && i + 1 < argc)
        {
            char* end = nullptr;
            const long code = std::strtol(argv[++i], &end, 10);
            // The whole value must be a number: 12x stops at the x and is refused. The index i - 1
            // points back at the option, since i has already moved on to its value.
            if (!end || *end != '\0' || code < 0 || code > 1000)
                return movra::tools::RefuseValue("movra-prismel", argc, argv, i - 1, "a platform code from 0 to 1000");
            platform = static_cast<int>(code);
        }
        else if (std::strcmp(argv[i], "--link") == 0)
            link = true;
        else if (std::strcmp(argv[i], "--quiet") == 0)
            quiet = true;
        else if (std::strcmp(argv[i], "--platform") == 0)
            return movra::tools::RefuseValue("movra-prismel", argc, argv, i, "a platform code from 0 to 1000");
        else if (argv[i][0] == '-' && argv[i][1] != '\0')
            return movra::tools::RefuseCommandLine("movra-prismel", std::string("unexpected argument ") + argv[i]);
        else
            files.push_back(argv[i]);
    }
    if (files.empty())
        return movra::tools::RefuseCommandLine("movra-prismel", "parse needs a file");

    // Made when the first parsed shader is to be linked, so a run without --link needs no display.
    std::unique_ptr<Linker> linker;
    int status = 0;
    for (const char* path : files)
    {
        std::string text;
        if (!ReadFile(path, text))
        {
            std::fprintf(stderr, "%s:0: cannot read the file\n", path);
            status = 1;
            continue;
        }
        ShaderErrors errors;
        std::unique_ptr<Prismel::ParserShader> shader(
            Prismel::ParseShaderText(text.data(), text.size(), platform, errors));
        // A file fails without a model, with any message that is not a warning, or with a failed
        // link. The remaining files are still handled.
        bool failed = !shader;
        for (const ShaderErrors::Error& e : errors.GetErrors())
        {
            const bool warning = e.kind == ShaderErrors::kWarning;
            std::fprintf(stderr, "%s:%d: %s%s\n", path, e.line, warning ? "warning: " : "", e.message.c_str());
            failed = failed || !warning;
        }
        if (shader && !quiet)
            std::fputs(Prismel::DumpParserShader(*shader).c_str(), stdout);
        if (shader && link)
        {
            if (!linker)
                linker = std::make_unique<Linker>();
            // LinkShader stands left of the || so that it runs even when the file has already
            // failed; the other way round its messages would be lost.
            failed = LinkShader(path, text, *shader, *linker, quiet) > 0 || failed;
        }
        if (failed)
            status = 1;
    }
    return status;
}
