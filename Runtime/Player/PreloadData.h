#pragma once
// The asset that lists what a level's shared-assets file must load before the level:
// a named list of object references, kept as the object of path identifier 1.
#include <vector>

#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"

class PreloadData : public NamedObject
{
public:
    static constexpr int kClassId = 150;
    static const char* GetClassStringStatic() { return "PreloadData"; }
    PreloadData(MemoryLabel label, int mode) : NamedObject(label, mode) {}
    int GetClassIdOfInstance() const override { return kClassId; }
    bool IsReferenceFree() const override { return true; }
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        NamedObject::Transfer(transfer);
        transfer.Transfer(m_Assets, "m_Assets");
    }

    std::vector<PPtr<Object>> m_Assets;
};

void RegisterPreloadDataClass();
