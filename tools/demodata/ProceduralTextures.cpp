// Procedural materials and their package and outputs (see tools/proctex/ProctexDemoData.h):
//   ProctexArchive name=N record=<file>
//   ProceduralTexture name=N record=<file>
//   ProceduralMaterial name=N procedural=<file> package=<archive> outputs=<texture>,... (plus the
//                      Material fields)
#include "tools/demodata/DemoKindRegistry.h"
#include "tools/proctex/ProctexDemoData.h"

namespace demodata
{
namespace
{
FieldResult ApplyProceduralField(ObjectLine& line, const std::string& key, const std::string& value)
{
    std::string error;
    const auto read = [&](Object& target, const std::string& file) {
        return ReadObjectRecord(line.builder, target, file, "procedural", line.lineNumber);
    };
    if (proctex_demo::ApplyField(&line.object, key, value, read, error))
        return FieldResult::kApplied;
    if (!error.empty())
        Fail(line.lineNumber, error);
    return FieldResult::kFailed;
}

// The material's own fields; the others are those of any material.
FieldResult ApplyProceduralMaterialField(ObjectLine& line, const std::string& key, const std::string& value)
{
    if (key != "procedural" && key != "package" && key != "outputs")
        return FieldResult::kNotMine;
    return ApplyProceduralField(line, key, value);
}

[[maybe_unused]] const bool s_ProceduralTexturesRegistered =
    RegisterObjectKind<ProctexArchive>(ApplyProceduralField) &&
    RegisterObjectKind<ProceduralTexture>(ApplyProceduralField) &&
    RegisterObjectKind<ProceduralMaterial>(ApplyProceduralMaterialField) &&
    RegisterClosingStep("procedural", [](Builder& builder) {
        std::string error;
        return proctex_demo::ResolveReferences(builder.byName, error) || Fail(0, error);
    });
} // namespace
} // namespace demodata
