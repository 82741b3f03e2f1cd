#pragma once
// GraphicsSettings: the global manager listing the shaders always included in a build. Its
// class initialisation creates the render manager and its clean-up destroys it.
#include <cstdint>
#include <vector>

#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Shaders/Shader.h"

class GraphicsSettings : public GlobalGameManager
{
public:
    static constexpr int kClassId = 30;
    static const char* GetClassStringStatic() { return "GraphicsSettings"; }
    GraphicsSettings(MemoryLabel label, int mode) : GlobalGameManager(label, mode) {}
    void SetDefaultValues() override {}
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        GlobalGameManager::Transfer(transfer);
        transfer.SetVersion(2);
        transfer.Transfer(m_AlwaysIncludedShaders, "m_AlwaysIncludedShaders");
    }

    std::vector<PPtr<Shader>>& GetAlwaysIncludedShaders() { return m_AlwaysIncludedShaders; }

private:
    std::vector<PPtr<Shader>> m_AlwaysIncludedShaders;
};

void RegisterGraphicsSettingsClass();
