#pragma once
// The engine's own assets inside the built-in resource file "Library/movra default
// resources" (error and utility shaders, the default font, primitive meshes, the sprite
// material, the default GUI skin, a few script records), looked up by name and class.
#include <cstdint>
#include <string>
#include <vector>

class Object;

class BuiltinResourceTable
{
public:
    struct Entry
    {
        const char* name;
        int classID;
        int32_t localID;
        int32_t instanceID;
    };

    // Registers every built-in asset and sorts the entries by (name, class).
    void Populate();
    // None without a message when the pair is unknown; an error when it cannot be loaded.
    Object* GetResource(int classID, const std::string& name) const;
    // The instance identifier of a known pair, 0 when unknown.
    int32_t GetInstanceID(int classID, const std::string& name) const;
    const std::vector<Entry>& GetEntries() const { return m_Entries; }
    const std::string& GetResourcePath() const { return m_ResourcePath; }
    void Clear();

    static const char* const kResourceFilePath;

private:
    const Entry* Find(int classID, const std::string& name) const;

    std::string m_ResourcePath;
    std::vector<Entry> m_Entries;
};

BuiltinResourceTable& GetBuiltinResourceTable();

// The (local identifier, name, class name) rows, in registration order.
struct BuiltinResourceRow
{
    int32_t localID;
    const char* name;
    const char* className;
};
const std::vector<BuiltinResourceRow>& GetBuiltinResourceRows();
