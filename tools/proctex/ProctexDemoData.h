/*
 * Fills procedural objects from the key and value pairs of a description and links them together
 * in a second step. ApplyField reads records at once but only notes the names of packages and
 * outputs in a shared list, because the objects they name may not exist yet. ResolveReferences
 * then looks those names up and sets the pointers, so it must run after the last ApplyField call
 * and while the materials still exist.
 */
#pragma once
// What the demo data builder does with the procedural objects of a description line:
//   ProctexArchive name=N record=<file>            the package record of movra-proctex
//   ProceduralTexture name=N record=<file>         an output's record
//   ProceduralMaterial name=N procedural=<file> package=<archive> outputs=<texture>,...
//                      (plus the Material fields)  the material's record, then its references
// References are set once every object of the description exists.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Objects/PPtr.h"
#include "Runtime/Textures/Procedural/ProceduralMaterial.h"
#include "Runtime/Textures/Procedural/ProceduralTexture.h"
#include "Runtime/Textures/Procedural/ProctexArchive.h"

namespace proctex_demo
{
// One entry for each material with a package or outputs field. The material is a plain pointer,
// not owned.
struct PendingReferences
{
    ProceduralMaterial* material;
    std::string package;
    std::vector<std::string> outputs;
};

// As a static inside an inline function, the list is one and the same for all source files that
// include this header.
inline std::vector<PendingReferences>& Pending()
{
    static std::vector<PendingReferences> pending;
    return pending;
}

// The reference holds only until another material is added, which may move the entries, so callers
// use it at once.
inline PendingReferences& PendingFor(ProceduralMaterial* material)
{
    for (PendingReferences& entry : Pending())
        if (entry.material == material)
            return entry;
    Pending().push_back({material, std::string(), {}});
    return Pending().back();
}

inline bool IsProceduralObject(Object* object)
{
    return dynamic_cast<ProctexArchive*>(object) != nullptr || dynamic_cast<ProceduralTexture*>(object) != nullptr;
}

// readRecord(object, file) reads a record file into the object. Answers false with the error.
inline bool ApplyField(Object* object, const std::string& key, const std::string& value,
                       const std::function<bool(Object&, const std::string&)>& readRecord, std::string& error)
{
    if (dynamic_cast<ProctexArchive*>(object) != nullptr || dynamic_cast<ProceduralTexture*>(object) != nullptr)
    {
        if (key != "record")
        {
            error = "unknown procedural field " + key;
            return false;
        }
        // The description's name wins over the record's.
        const std::string name = object->GetName();
        if (!readRecord(*object, value))
            return false;
        // An object without a name in the description keeps whatever name the record gave it.
        if (!name.empty())
            object->SetName(name.c_str());
        return true;
    }
    ProceduralMaterial* material = dynamic_cast<ProceduralMaterial*>(object);
    if (material == nullptr)
    {
        error = "not a procedural object";
        return false;
    }
    if (key == "procedural")
    {
        // Saved before the read for the same reason as above: the record may replace the name.
        const std::string name = object->GetName();
        if (!readRecord(*object, value))
            return false;
        if (!name.empty())
            object->SetName(name.c_str());
        return true;
    }
    if (key == "package")
    {
        PendingFor(material).package = value;
        return true;
    }
    if (key == "outputs")
    {
        std::vector<std::string>& outputs = PendingFor(material).outputs;
        size_t start = 0;
        // Empty items are dropped, so "a,,b" gives a and b. For "a," the last round starts at the
        // end of the value, finds an empty item and stops. A repeated outputs field adds to the
        // list, while a repeated package field replaces the name.
        while (start <= value.size())
        {
            const size_t comma = value.find(',', start);
            const std::string item = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            if (!item.empty())
                outputs.push_back(item);
            if (comma == std::string::npos)
                break;
            start = comma + 1;
        }
        return true;
    }
    error = "unknown ProceduralMaterial field " + key;
    return false;
}

// Stops at the first unknown name. Entries before it are already linked by then, and the list is
// emptied only on full success.
inline bool ResolveReferences(const std::map<std::string, Object*>& byName, std::string& error)
{
    for (const PendingReferences& entry : Pending())
    {
        auto package = byName.find(entry.package);
        // An object of another type under that name counts as unknown, just like a missing one.
        ProctexArchive* archive = package == byName.end() ? nullptr : dynamic_cast<ProctexArchive*>(package->second);
        if (archive == nullptr)
        {
            error = std::string(entry.material->GetName()) + ": unknown procedural package " + entry.package;
            return false;
        }
        entry.material->m_ProctexPackage = PPtr<ProctexArchive>(archive);
        // Outputs that came with the material's record are replaced, not extended.
        entry.material->m_Textures.clear();
        for (const std::string& name : entry.outputs)
        {
            auto found = byName.find(name);
            ProceduralTexture* texture =
                found == byName.end() ? nullptr : dynamic_cast<ProceduralTexture*>(found->second);
            if (texture == nullptr)
            {
                error = std::string(entry.material->GetName()) + ": unknown procedural output " + name;
                return false;
            }
            // The link is set in both directions. A texture listed by two materials ends up
            // pointing to the later one.
            texture->m_ProctexMaterial = PPtr<ProceduralMaterial>(entry.material);
            entry.material->m_Textures.push_back(PPtr<ProceduralTexture>(texture));
        }
    }
    Pending().clear();
    return true;
}
}
