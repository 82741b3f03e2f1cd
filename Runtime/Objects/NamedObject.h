/*
 * Adds a name to the object base and carries it through the same Transfer walk for writing,
 * reading, remapping and type trees. The name lives in a SharedNameString, set under the object's
 * own memory label and released in the destructor.
 */
#pragma once
// The base class of assets: objects that carry their own name (m_Name), stored
// first in their record.
#include <string>

#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/SharedNameString.h"

class NamedObject : public EditorExtension
{
public:
    static constexpr int kClassId = 130;
    static const char* GetClassStringStatic() { return "NamedObject"; }
    NamedObject(MemoryLabel label, int mode) : EditorExtension(label, mode) {}
    ~NamedObject() override { m_Name.Release(); }

    const char* GetName() const override { return m_Name.c_str(); }
    void SetName(const char* name) override;
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        EditorExtension::Transfer(transfer);
        std::string name;
        // The stream works on a temporary std::string: filled from m_Name before a write, copied
        // back into m_Name after a read.
        if constexpr (!TransferFunction::kIsReading)
            name = m_Name.c_str();
        transfer.Transfer(name, "m_Name", 1);
        if constexpr (TransferFunction::kIsReading)
            m_Name.Set(name.c_str(), GetMemoryLabel());
    }

    const SharedNameString& GetNameString() const { return m_Name; }

private:
    SharedNameString m_Name;
};
