/*
 * Adds fog to a pair of GLSL sources by editing their text, and supplies the small scanners this
 * needs. PatchShaderForFog puts declarations behind the leading preprocessor lines, computes a fog
 * factor in the vertex source after gl_Position is written, and blends with it at the end of the
 * fragment source's main. The brace and return searches go through ScanCode, which skips comments,
 * while the other searches are plain text finds. CanPatchFogPremultiplied is a separate check that
 * PatchShaderForFog does not make itself. No state is kept between calls.
 */
#include "Runtime/GfxDevice/GpuProgramGL.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "Runtime/GfxDevice/DeviceCapabilities.h"

namespace
{
bool IsSpace(char c)
{
    return c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == ' ';
}

bool IsIdentifierChar(char c)
{
    // The cast matters because isalnum is undefined for negative values, which a plain char can
    // hold for non-ASCII bytes.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

size_t SkipSpace(const std::string& s, size_t p)
{
    while (p < s.size() && IsSpace(s[p]))
        ++p;
    return p;
}

// Positions of code outside comments: calls visit(position) for each such character until
// it answers false; answers where it stopped (npos when the end was reached).
template <class Visit>
size_t ScanCode(const std::string& s, size_t from, Visit visit)
{
    size_t p = from;
    while (p < s.size())
    {
        if (s[p] == '/' && p + 1 < s.size() && s[p + 1] == '/')
        {
            // Stops on the line break, not behind it, so the break itself is still visited. A line
            // comment without one runs to the end of the text.
            p = s.find('\n', p);
            if (p == std::string::npos)
                return std::string::npos;
            continue;
        }
        if (s[p] == '/' && p + 1 < s.size() && s[p + 1] == '*')
        {
            p = s.find("*/", p + 2);
            if (p == std::string::npos)
                return std::string::npos;
            p += 2;
            continue;
        }
        if (!visit(p))
            return p;
        ++p;
    }
    return std::string::npos;
}

// Matches whole words only: "main" is found in "void main(" but not in "mainLight" or "domain". p
// must not exceed the length of s, since compare throws beyond it.
bool TokenAt(const std::string& s, size_t p, const char* token)
{
    const size_t length = std::strlen(token);
    if (s.compare(p, length, token) != 0)
        return false;
    if (p > 0 && IsIdentifierChar(s[p - 1]))
        return false;
    return p + length >= s.size() || !IsIdentifierChar(s[p + length]);
}

// The body of the function `main`: the position of its '{' and of the matching '}'.
bool FindMainBody(const std::string& s, size_t& open, size_t& close)
{
    size_t mainAt = ScanCode(s, 0, [&](size_t p) {
        if (!TokenAt(s, p, "main"))
            return true;
        const size_t next = SkipSpace(s, p + 4);
        return !(next < s.size() && s[next] == '(');
    });
    if (mainAt == std::string::npos)
        return false;
    // A ';' met before any '{' means a prototype such as "void main();", which gives false.
    open = ScanCode(s, mainAt + 4, [&](size_t p) { return s[p] != '{' && s[p] != ';'; });
    if (open == std::string::npos || s[open] != '{')
        return false;
    int depth = 0;
    // The scan starts on the opening brace itself, so depth is 1 after the first character and
    // returns to 0 only at the matching brace.
    close = ScanCode(s, open, [&](size_t p) {
        if (s[p] == '{')
            ++depth;
        else if (s[p] == '}' && --depth == 0)
            return false;
        return true;
    });
    return close != std::string::npos;
}

// The visitor stops at the first "return" or at close, whichever comes first, so a position before
// close means a return was found. A return as the last statement counts too.
bool BodyReturns(const std::string& s, size_t open, size_t close)
{
    const size_t at = ScanCode(s, open, [&](size_t p) { return p < close && !TokenAt(s, p, "return"); });
    return at != std::string::npos && at < close;
}

// The OpenGL ES 3.0 shaders declare a single "out ... _glesFragData;" and write it without an
// index: without the last name their fog variants fail to patch and they draw unfogged.
const char* const kFragmentOutputs[] = {"gl_FragData[0]", "gl_FragColor", "_glesFragData[0]", "_glesFragColor",
                                        "_glesFragData"};
}

// Answers 0 unless the first thing after white space is a version directive; a comment ahead of it
// also gives 0. atoi stops at the first non-digit, so "#version 300 es" gives 300.
int GetGLSLVersion(const std::string& source, size_t start)
{
    size_t p = SkipSpace(source, start);
    if (p >= source.size() || source[p] != '#')
        return 0;
    p = SkipSpace(source, p + 1);
    if (source.compare(p, 7, "version") != 0)
        return 0;
    p = SkipSpace(source, p + 7);
    return std::atoi(source.c_str() + std::min(p, source.size()));
}

size_t SkipPreprocessorLines(const std::string& source, size_t start)
{
    size_t p = start;
    for (;;)
    {
        p = SkipSpace(source, p);
        if (p >= source.size() || source[p] != '#')
            return p;
        while (p < source.size() && source[p] != '\n' && source[p] != '\r')
            ++p;
    }
}

// Moves position past the next ';' and the line breaks after it. False means there is no ';' or
// nothing follows it; position is then the source's size.
bool SkipStatement(const std::string& source, size_t& position)
{
    const size_t end = source.find(';', position);
    if (end == std::string::npos)
    {
        position = source.size();
        return false;
    }
    position = end + 1;
    while (position < source.size() && (source[position] == '\n' || source[position] == '\r'))
        ++position;
    return position < source.size();
}

void ReplaceAllFrom(std::string& text, const std::string& needle, const std::string& replacement, size_t start)
{
    // An empty needle would match at every position and the loop would not end.
    if (needle.empty())
        return;
    size_t p = text.find(needle, start);
    while (p != std::string::npos)
    {
        text.replace(p, needle.size(), replacement);
        // Continues behind the inserted text, so a replacement that contains the needle is not
        // replaced again.
        p = text.find(needle, p + replacement.size());
    }
}

bool IsArrayParamName(const char* name, size_t length, int arraySize, bool& endsWithZeroIndex)
{
    // Length 4 is the least that leaves a name before the index: "a[0]" passes, a bare "[0]" does
    // not.
    endsWithZeroIndex = name != nullptr && length >= 4 && std::strncmp(name + length - 3, "[0]", 3) == 0;
    return endsWithZeroIndex || arraySize > 1;
}

bool CanPatchFogPremultiplied(const std::string& vertexSource, int varyingVectorLimit)
{
    int count = 0;
    for (size_t p = vertexSource.find("varying "); p != std::string::npos; p = vertexSource.find("varying ", p + 8))
        ++count;
    // Premultiplied fog adds two varyings, the factor and the weighted fog colour. With a limit of
    // 8, six existing declarations pass and seven do not.
    return count <= varyingVectorLimit - 2;
}

bool CanPatchFogPremultiplied(const std::string& vertexSource)
{
    return CanPatchFogPremultiplied(vertexSource, GetDeviceCapabilities().varyingVectorLimit);
}

bool PatchShaderForFog(std::string& vertexSource, std::string& fragmentSource, int fogMode, bool premultiplied)
{
    // All edits go to copies, so every false return leaves the caller's sources as they were.
    std::string v = vertexSource;
    std::string f = fragmentSource;
    const size_t a = SkipPreprocessorLines(v, 0);
    const size_t b = SkipPreprocessorLines(f, 0);
    const int version = GetGLSLVersion(premultiplied ? v : f, 0);
    const bool modern = version >= 150;
    const std::string vertexOut = modern ? "out" : "varying";
    const std::string fragmentIn = modern ? "in" : "varying";

    // 1, 2: declarations.
    std::string vertexDeclarations = "uniform highp vec4 _movra_FogParams;\n";
    std::string fragmentDeclarations;
    if (premultiplied)
    {
        vertexDeclarations += "uniform lowp vec4 _movra_FogColor;\n" + vertexOut + " lowp vec4 _movra_FogColorPreMul;\n" +
                              vertexOut + " lowp vec4 _movra_FogVar;\n";
        fragmentDeclarations =
            fragmentIn + " lowp vec4 _movra_FogColorPreMul;\n" + fragmentIn + " lowp vec4 _movra_FogVar;\n";
    }
    else
    {
        vertexDeclarations += vertexOut + " lowp float _movra_FogVar;\n";
        fragmentDeclarations = "uniform lowp vec4 _movra_FogColor;\n" + fragmentIn + " lowp float _movra_FogVar;\n";
    }
    // GLSL requires the version directive ahead of any declaration, hence the insertion behind the
    // leading preprocessor lines.
    v.insert(a, vertexDeclarations);
    f.insert(b, fragmentDeclarations);

    // 3, 4: fog factor right after the statement that writes gl_Position.
    size_t position = v.find("gl_Position");
    if (position == std::string::npos || !SkipStatement(v, position))
        return false;
    const std::string clampLinear = "clamp (_movra_FogParams.z * gl_Position.z + _movra_FogParams.w, 0.0, 1.0)";
    const std::string clampExp = "clamp (exp2(-_patchFog), 0.0, 1.0)";
    const std::string preMul = "  _movra_FogColorPreMul = _movra_FogColor * (vec4(1.0)-_movra_FogVar);\n";
    std::string code;
    const auto factor = [&](const std::string& clampText) {
        // Alpha of the factor is forced to 1, which makes the weighted fog colour's alpha 0, so
        // the fragment's own alpha survives. A factor of 0.75 gives rgb * 0.75 + fog * 0.25.
        if (premultiplied)
            code += "  _movra_FogVar = vec4(" + clampText + "); _movra_FogVar.a = 1.0;\n" + preMul;
        else
            code += "  _movra_FogVar = " + clampText + ";\n";
    };
    // Mode 1 is linear in gl_Position.z, mode 2 is exponential and mode 3 squares the exponent.
    // With _patchFog at 2 before squaring, mode 3 gives exp2(-4) = 0.0625. _patchFog has to be
    // declared before factor() appends the text that reads it.
    switch (fogMode)
    {
    case 1:
        factor(clampLinear);
        break;
    case 2:
        code += "  float _patchFog = _movra_FogParams.y * gl_Position.z;\n";
        factor(clampExp);
        break;
    case 3:
        code += "  float _patchFog = _movra_FogParams.x * gl_Position.z;\n";
        code += "  _patchFog = _patchFog * _patchFog;\n";
        factor(clampExp);
        break;
    default:
        break;
    }
    v.insert(position, code);

    // 5: the fragment output.
    std::string output;
    // The first name found wins, so the order counts: "_glesFragData" is also part of
    // "_glesFragData[0]", and picking it first would turn that write into "_patchFragColor[0]", a
    // single component.
    for (const char* candidate : kFragmentOutputs)
    {
        if (f.find(candidate) != std::string::npos)
        {
            output = candidate;
            break;
        }
    }
    if (output.empty())
        return false;

    // 6-8: main's body writes a local colour, fogged and written out just before its end. A body
    // that returns early is refused: its early exit would skip the fogged write and draw unfogged.
    // The end is main's own closing brace, not the character before the source's last '}': that
    // splits a statement written on the brace's line, or lands in a function after main.
    size_t open = 0, close = 0;
    if (!FindMainBody(f, open, close) || BodyReturns(f, open, close))
        return false;
    std::string ending;
    if (premultiplied)
        ending = "\n  " + output + " = _patchFragColor * _movra_FogVar + _movra_FogColorPreMul;\n";
    else
        ending = "\n  _patchFragColor.rgb = mix (_movra_FogColor.rgb, _patchFragColor.rgb, _movra_FogVar); " + output +
                 " = _patchFragColor;\n";
    // The later position is edited first, so open is still valid for the second insertion. That
    // one then shifts the ending by local.size(), which endingAt accounts for.
    f.insert(close, ending);
    const std::string local = "\nlowp vec4 _patchFragColor;\n";
    f.insert(open + 1, local);
    const size_t bodyStart = open + 1 + local.size();
    const size_t endingAt = close + local.size();
    // Redirect the writes in the body, not the final assignment itself.
    std::string body = f.substr(bodyStart, endingAt - bodyStart);
    // Reads of the output are redirected along with writes, so a body that modifies its earlier
    // result keeps working on the local colour.
    ReplaceAllFrom(body, output, "_patchFragColor", 0);
    std::string tail = f.substr(endingAt + ending.size());
    ReplaceAllFrom(tail, output, "_patchFragColor", 0);
    f = f.substr(0, bodyStart) + body + ending + tail;

    vertexSource.swap(v);
    fragmentSource.swap(f);
    return true;
}
