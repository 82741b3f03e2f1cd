#pragma once
// The script mapper: the global manager that knows every shader the game may look up by
// name, with the table of old built-in shader names; and the shader program asset class.
#include <cstdint>
#include <map>
#include <string>

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Shaders/Shader.h"

// Shader references and their names; the name index is rebuilt after every read.
struct NameToObjectMap
{
    static const char* GetTypeString() { return "NameToObjectMap"; }

    // Keeps the first name of a reference; the index is rebuilt.
    void Add(const PPtr<Shader>& shader, const std::string& name);
    void RebuildNameIndex();

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    std::map<int32_t, std::string> m_ObjectToName;
    std::multimap<std::string, int32_t> m_NameToObject;
};

template <class TransferFunction>
void NameToObjectMap::Transfer(TransferFunction& transfer)
{
    VectorMap<PPtr<Shader>, std::string> entries;
    if constexpr (!TransferFunction::kIsReading)
    {
        for (const auto& entry : m_ObjectToName)
            entries.entries.emplace_back(PPtr<Shader>(entry.first), entry.second);
    }
    transfer.Transfer(entries, "m_ObjectToName");
    if constexpr (TransferFunction::kIsReading || TransferFunction::kIsRemap)
    {
        // File order; of two entries for one reference the first stays.
        m_ObjectToName.clear();
        for (const auto& entry : entries.entries)
            m_ObjectToName.emplace(entry.first.GetInstanceID(), entry.second);
        RebuildNameIndex();
    }
}

class ScriptMapper : public GlobalGameManager
{
public:
    static constexpr int kClassId = 94;
    static const char* GetClassStringStatic() { return "ScriptMapper"; }
    ScriptMapper(MemoryLabel label, int mode) : GlobalGameManager(label, mode) {}
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        GlobalGameManager::Transfer(transfer);
        transfer.Transfer(m_Shaders, "m_Shaders");
    }

    Shader* FindShader(const std::string& name) const;
    Shader* FindShaderInMap(const std::string& name) const;
    // The current name of an old built-in shader name; null for any other name.
    static const char* FindShaderAlias(const std::string& name);

    void AddShader(Shader* shader, const std::string& name) { m_Shaders.Add(PPtr<Shader>(shader), name); }
    const NameToObjectMap& GetShaders() const { return m_Shaders; }

private:
    NameToObjectMap m_Shaders;
};

ScriptMapper* GetScriptMapper();

// A text asset class that can be loaded; its two strings are never set.
class ShaderProgramAsset : public TextAsset
{
public:
    static constexpr int kClassId = 109;
    static const char* GetClassStringStatic() { return "ShaderProgramAsset"; }
    ShaderProgramAsset(MemoryLabel label, int mode) : TextAsset(label, mode) {}
    int GetClassIdOfInstance() const override { return kClassId; }
    const std::string& GetCustomName() const { return m_CustomName; }

private:
    std::string m_ProgramName;
    std::string m_CustomName;
};

void RegisterScriptMapperClasses();
