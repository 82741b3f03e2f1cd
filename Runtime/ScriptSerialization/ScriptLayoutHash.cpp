#include "Runtime/ScriptSerialization/ScriptLayoutHash.h"

#include "Runtime/ScriptSerialization/ScriptFieldTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
constexpr uint32_t kFnvOffset = 2166136261u;
constexpr uint32_t kFnvPrime = 16777619u;

void Mix(uint32_t& hash, const void* data, size_t length)
{
    const auto* bytes = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < length; ++i)
        hash = (hash ^ bytes[i]) * kFnvPrime;
}

void MixText(uint32_t& hash, const std::string& text)
{
    // The terminator keeps "ab"+"c" apart from "a"+"bc".
    Mix(hash, text.c_str(), text.size() + 1);
}

// Offsets, sizes and former names are left out: they follow from the fields or are no
// part of the layout.
void MixNode(uint32_t& hash, const TypeTreeNode& node)
{
    MixText(hash, node.m_Type);
    MixText(hash, node.m_Name);
    const int32_t shape[2] = {node.m_IsArray, static_cast<int32_t>(node.m_Children.size())};
    Mix(hash, shape, sizeof(shape));
    for (const TypeTreeNode& child : node.m_Children)
        MixNode(hash, child);
}
} // namespace

uint32_t ComputeScriptLayoutHash(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return 0;
    // The class's fields are described from the class alone, below one root of our own.
    TypeTreeNode root;
    TypeTreeBuildTransfer transfer(0, root, nullptr, 0);
    transfer.BeginField("Base", "ScriptFields", nullptr, 0);
    BuildScriptFieldTypeTree(transfer, nullptr, klass, nullptr);
    transfer.EndField();
    uint32_t hash = kFnvOffset;
    MixNode(hash, root);
    return hash == 0 ? 1u : hash;
}

bool LookupLoadedScriptLayout(const std::string& className, const std::string& nameSpace,
                              const std::string& assemblyName, uint32_t& hash, std::string& fullName)
{
    ScriptingClassPtr klass = ScriptApi::FindClass(assemblyName.c_str(), nameSpace.c_str(), className.c_str());
    if (klass == nullptr)
        return false;
    hash = ComputeScriptLayoutHash(klass);
    fullName = nameSpace.empty() ? className : nameSpace + "." + className;
    return true;
}
