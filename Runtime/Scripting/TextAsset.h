#pragma once
// Text assets: a block of text or raw bytes (zero bytes included) from the game's
// data, with its path name; the base of script assets, which reuse its setters.
#include <string>

#include "Runtime/Objects/NamedObject.h"

class TextAsset : public NamedObject
{
public:
    static constexpr int kClassId = 49;
    static const char* GetClassStringStatic() { return "TextAsset"; }
    TextAsset(MemoryLabel label, int mode);
    ~TextAsset() override;

    void OnAfterLoad(int) override {}
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // Replaces the content; always true.
    virtual bool SetScript(const std::string& script);
    virtual bool SetScript(const std::string& script, bool ignored);
    // Empty for a plain text asset; script assets answer their class name.
    virtual const std::string& GetScriptClassName() const;

    const std::string& GetScript() const { return m_Script; }
    const char* GetScriptData() const { return m_Script.data(); }
    size_t GetScriptSize() const { return m_Script.size(); }
    const std::string& GetPathName() const { return m_PathName; }
    void SetPathName(const std::string& pathName) { m_PathName = pathName; }

protected:
    std::string m_PathName;
    std::string m_Script;
};

template <class TransferFunction>
void TextAsset::Transfer(TransferFunction& transfer)
{
    NamedObject::Transfer(transfer);
    transfer.Transfer(m_Script, "m_Script");
    transfer.Transfer(m_PathName, "m_PathName");
}

// Adds the class registration of TextAsset (class ID 49); before RegisterAllClasses.
void RegisterTextAssetClass();
