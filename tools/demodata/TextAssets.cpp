// Text assets (tables and the like):
//   TextAsset name=N source=<file>    its text, relative to the description's folder
//   TextAsset name=N record=<file>    bytes a tool wrote, relative to the folder that holds the
//                                     output Data folder
#include <fstream>
#include <iterator>

#include "Runtime/Scripting/TextAsset.h"
#include "base/PathUtilities.h"
#include "tools/demodata/DemoKindRegistry.h"

namespace demodata
{
namespace
{
FieldResult ApplyTextAssetField(ObjectLine& line, const std::string& key, const std::string& value)
{
    if (key != "source" && key != "record")
        return Refuse(line.lineNumber, "unknown TextAsset field " + key);
    const std::string path =
        key == "record" ? RecordPath(line.builder, value) : AppendPathName(line.builder.sourceFolder, value);
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Refuse(line.lineNumber, "cannot read the text " + path);
    static_cast<TextAsset&>(line.object)
        .SetScript(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    return FieldResult::kApplied;
}

[[maybe_unused]] const bool s_TextAssetsRegistered = RegisterObjectKind<TextAsset>(ApplyTextAssetField);
} // namespace
} // namespace demodata
