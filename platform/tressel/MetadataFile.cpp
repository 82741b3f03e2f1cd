/*
 * Turns the registry of compiled-in classes into a list of text lines, writes that list to a file,
 * and at load time compares a file with a freshly built list. MetadataLines is the one source of
 * the format: WriteMetadataFile stores its result, and LoadMetadataFile builds it again and checks
 * line by line. Nothing is parsed back into classes, so a load changes no class from the file's
 * content. Any change to the text made here makes files written earlier fail to load.
 */
#include "platform/tressel/MetadataFile.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "base/Logging.h"
#include "platform/tressel/Class.h"

namespace tressel
{
namespace
{
const char* const kMagic = "TresselMetadata";
// Anything larger is not a file this program wrote.
constexpr std::streamoff kMaximumFileSize = 64 * 1024 * 1024;

// The longest result, "0xffffffff" with its terminator, takes 11 of the 16 characters.
std::string Hex(uint32_t value)
{
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "0x%x", value);
    return buffer;
}

std::string TypeText(const Type* type) { return type ? TypeName(type) : "?"; }
} // namespace

// The result must come out the same in the build and at start-up, since the comparison is exact.
// Lines nest by order alone: a class line is followed by its attributes, interfaces, fields and
// methods, and belongs to the last image line before it.
std::vector<std::string> MetadataLines()
{
    DescribeRegisteredClasses();
    std::vector<std::string> lines;
    lines.push_back(std::string(kMagic) + " " + std::to_string(kMetadataVersion));
    std::vector<Image*> images = RegisteredImages();
    std::sort(images.begin(), images.end(), [](const Image* a, const Image* b) { return a->name < b->name; });
    for (const Image* image : images)
    {
        lines.push_back(std::string("image ") + image->name);
        // A copy is sorted, so the registry's own order stays as it was. Sorting matters because
        // the order in which static definitions in different units run is not fixed by the
        // language.
        std::vector<Class*> classes = image->classes;
        std::sort(classes.begin(), classes.end(),
                  [](const Class* a, const Class* b) { return ClassFullName(a) < ClassFullName(b); });
        for (const Class* klass : classes)
        {
            lines.push_back(std::string("class ") + ClassFullName(klass) + " parent " +
                            (klass->parent ? ClassFullName(klass->parent) : std::string("-")) + " flags " +
                            Hex(klass->flags) + " size " + std::to_string(klass->instanceSize) + " code " +
                            Hex(klass->typeCode));
            for (const Class* attribute : klass->attributeClasses)
                lines.push_back(std::string("attribute ") + ClassFullName(attribute));
            for (const Class* implemented : klass->interfaces)
                lines.push_back(std::string("implements ") + ClassFullName(implemented));
            // Fields are not sorted, and neither are interfaces and methods: they keep the
            // registry's order, so reordering them in a definition changes the file.
            for (const Field& field : klass->fields)
            {
                std::string line = std::string("field ") + field.name + " " + TypeText(field.type) + " offset " +
                                   std::to_string(field.offset) + " attributes " + Hex(field.attributes);
                for (const Class* attribute : field.attributeClasses)
                    line += std::string(" [") + ClassFullName(attribute) + "]";
                lines.push_back(line);
            }
            for (const Method& method : klass->methods)
            {
                std::string line = std::string("method ") + method.name + " flags " + Hex(method.flags) + " slot " +
                                   std::to_string(method.slot) + " returns " + TypeText(method.returnType) + " (";
                for (size_t i = 0; i < method.params.size(); ++i)
                {
                    line += i ? "," : "";
                    line += TypeText(method.params[i]);
                }
                line += ")";
                for (const Class* attribute : method.attributeClasses)
                    line += std::string(" [") + ClassFullName(attribute) + "]";
                lines.push_back(line);
                // Parameters without attributes get no line, hence the index in the text: if the
                // second of two parameters alone has one, a single "param 1" line follows the
                // method.
                for (size_t i = 0; i < method.paramAttributes.size(); ++i)
                {
                    if (method.paramAttributes[i].empty())
                        continue;
                    std::string param = "param " + std::to_string(i);
                    for (const ParameterAttribute& attribute : method.paramAttributes[i])
                    {
                        param += std::string(" [") + ClassFullName(attribute.klass);
                        if (attribute.hasArgument)
                            param += "(\"" + attribute.argument + "\")";
                        param += "]";
                    }
                    lines.push_back(param);
                }
            }
        }
    }
    // The closing line is compared like the others, and LoadMetadataFile refuses whatever follows
    // it.
    lines.push_back("end");
    return lines;
}

bool WriteMetadataFile(const std::string& path)
{
    // Binary mode keeps '\n' as one byte on every platform.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
    {
        ErrorStringMsg("Tressel: could not write the metadata file '%s'", path.c_str());
        return false;
    }
    for (const std::string& line : MetadataLines())
        out << line << '\n';
    // Flushing first makes an error in the still buffered bytes show in the stream state tested
    // next.
    out.flush();
    if (!out)
    {
        ErrorStringMsg("Tressel: could not write the metadata file '%s'", path.c_str());
        return false;
    }
    return true;
}

bool LoadMetadataFile(const std::string& path)
{
    // Opening at the end lets tellg give the size, so an oversized file is refused before its
    // lines are read into memory. A failed tellg gives -1, which the same test catches.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
    {
        ErrorStringMsg("Tressel: the metadata file '%s' could not be opened", path.c_str());
        return false;
    }
    std::streamoff size = in.tellg();
    if (size < 0 || size > kMaximumFileSize)
    {
        ErrorStringMsg("Tressel: the metadata file '%s' has an impossible size", path.c_str());
        return false;
    }
    in.seekg(0);
    std::vector<std::string> found;
    std::string line;
    while (std::getline(in, line))
        found.push_back(line);

    std::vector<std::string> expected = MetadataLines();
    // The checks run from general to specific, so the log tells a foreign file from one of another
    // version and from one whose content differs.
    if (found.empty() || found[0].rfind(std::string(kMagic) + " ", 0) != 0)
    {
        ErrorStringMsg("Tressel: '%s' is not a metadata file", path.c_str());
        return false;
    }
    if (found[0] != expected[0])
    {
        // Skipping the 15 characters of the magic word and the space leaves the version text, for
        // example "1".
        ErrorStringMsg("Tressel: the metadata file '%s' has version '%s', the program needs '%s'", path.c_str(),
                       found[0].c_str() + std::string(kMagic).size() + 1,
                       expected[0].c_str() + std::string(kMagic).size() + 1);
        return false;
    }
    for (size_t i = 1; i < expected.size(); ++i)
    {
        if (i >= found.size())
        {
            ErrorStringMsg("Tressel: the metadata file '%s' ends early at line %zu", path.c_str(), i + 1);
            return false;
        }
        if (found[i] != expected[i])
        {
            ErrorStringMsg("Tressel: the metadata file '%s' does not match the program at line %zu: expected '%s', "
                           "found '%s'",
                           path.c_str(), i + 1, expected[i].c_str(), found[i].c_str());
            return false;
        }
    }
    if (found.size() > expected.size())
    {
        ErrorStringMsg("Tressel: the metadata file '%s' has entries after its end", path.c_str());
        return false;
    }
    return true;
}
} // namespace tressel
