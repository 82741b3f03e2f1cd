/*
 * Stores and hands out a text asset's content, and registers the class under its base,
 * NamedObject.
 */
#include "Runtime/Scripting/TextAsset.h"

#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

IMPLEMENT_OBJECT_SERIALIZE(TextAsset)

TextAsset::TextAsset(MemoryLabel label, int mode) : NamedObject(label, mode) {}

TextAsset::~TextAsset() = default;

bool TextAsset::SetScript(const std::string& script)
{
    m_Script = script;
    return true;
}

// The call is virtual, so a subclass that overrides the one-argument setter is served here too.
bool TextAsset::SetScript(const std::string& script, bool) { return SetScript(script); }

const std::string& TextAsset::GetScriptClassName() const
{
    // Static because a reference is returned: the string has to outlive the call.
    static const std::string empty;
    return empty;
}

void RegisterTextAssetClass()
{
    // Text-asset classes without code yet (shaders, shader program assets) are still text assets.
    SetPlaceholderBase<TextAsset>(TextAsset::kClassId);
    AddClassRegistration(TextAsset::kClassId, []
    {
        // The base goes first, since the next call names it as parent.
        EnsureClassRegistered(NamedObject::kClassId);
        RegisterClass(TextAsset::kClassId, NamedObject::kClassId, "TextAsset", sizeof(TextAsset),
                      &ProduceObjectOf<TextAsset>, false);
    });
}
