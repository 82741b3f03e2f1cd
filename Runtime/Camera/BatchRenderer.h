#pragma once
// Collects consecutive draws of one pass and renderer kind in a render loop and hands them
// to the kind's draw-many routine, which decides what actually batches.
#include <vector>

#include "Runtime/Camera/BaseRenderer.h"

class BatchRenderer
{
public:
    BatchRenderer() { Init(); }
    void Init();
    void Add(BaseRenderer* renderer, int subsetIndex, const ShaderChannelBindings* bindings,
             const Matrix4x4f& worldMatrix, uint32_t transformType);
    void Flush();

    size_t GetPendingCount() const { return m_Count; }
    const ShaderChannelBindings* GetPendingBindings() const { return m_Bindings; }
    int GetPendingType() const { return m_Type; }

private:
    std::vector<BatchInstanceData> m_Entries;
    size_t m_Count = 0;
    const ShaderChannelBindings* m_Bindings = nullptr;
    int m_Type = kRendererNone;
    uint32_t m_PropertiesHash = 0;
};
