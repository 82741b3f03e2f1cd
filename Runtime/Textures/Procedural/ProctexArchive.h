#pragma once
// ProctexArchive: the bytes of a procedural package, and the linked bytes made for copies of its
// materials, kept per prototype name so that copies of one prototype share them. Its class
// registration creates and destroys the processing system.
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Runtime/Objects/NamedObject.h"

class ProctexArchive : public NamedObject
{
public:
    static constexpr int kClassId = 184;
    static const char* GetClassStringStatic() { return "ProctexArchive"; }
    ProctexArchive(MemoryLabel label, int mode);
    ~ProctexArchive() override;

    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()

    static void RegisterClass();

    const uint8_t* GetBufferData() const { return m_PackageData.data(); }
    int32_t GetBufferSize() const { return static_cast<int32_t>(m_PackageData.size()); }
    std::vector<uint8_t>& GetPackageData() { return m_PackageData; }

    bool SaveLinkedBinaryData(const std::string& prototypeName, const void* bytes, size_t size);
    bool HasLinkedBinaryData(const std::string& prototypeName) const;
    const uint8_t* GetLinkedBinaryData(const std::string& prototypeName) const;
    // Only tests and the linking step ask: the size is kept next to the bytes here because the
    // kit needs a length to make a handle.
    size_t GetLinkedBinarySize(const std::string& prototypeName) const;

    // State of one linking run.
    bool m_Pushed = false;
    std::set<std::string> m_PushedNames;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        NamedObject::Transfer(transfer);
        transfer.Transfer(m_PackageData, "m_PackageData");
        transfer.Align();
    }

private:
    struct LinkedBytes
    {
        uint8_t* bytes;
        size_t size;
    };
    std::vector<uint8_t> m_PackageData;
    std::map<std::string, LinkedBytes> m_LinkedData;
};
