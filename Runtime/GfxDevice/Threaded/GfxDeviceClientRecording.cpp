// GfxDeviceClient: display-list recording, the recording-only operations that take
// property references, and playing recorded lists.
#include <cstring>

#include "Runtime/GfxDevice/Threaded/GfxDeviceClient.h"
#include "Runtime/Shaders/PropertySheet.h"
#include "base/Logging.h"

bool GfxDeviceClient::OpenRecording()
{
    if (m_RecordingDepth > 0)
    {
        ErrorString("GfxDeviceClient: a display list is already being recorded");
        return false;
    }
    DisplayListRecorder& previous = *m_CurrentRecording;
    m_RecordingDepth = 1;
    m_IsRecording = true;
    CommandBuffer& entry = m_Buffers[1];
    entry.stream.ResetGrowable();
    entry.recording.Reset();
    std::memcpy(entry.recording.shaderActive, previous.shaderActive, sizeof(previous.shaderActive));
    entry.recording.shadersSet = false;
    m_CurrentRecording = &entry.recording;
    m_CurrentStream = &entry.stream;
    m_Serializing = true;
    return true;
}

bool GfxDeviceClient::CloseRecording(ThreadedDisplayList*& outList)
{
    outList = nullptr;
    if (m_RecordingDepth == 0)
        return false;
    CommandBuffer& entry = m_Buffers[1];
    entry.stream.WriteValueType<int32_t>(kGfxCmd_ReturnFromDisplayList);
    const bool replayable = !entry.recording.notReplayable;
    ThreadedDisplayList* list =
        new ThreadedDisplayList(entry.stream.GetBuffer(), entry.stream.GetAllocatedSize(), entry.recording);
    entry.recording.Reset();
    entry.stream.ResetGrowable();
    m_RecordingDepth = 0;
    m_IsRecording = false;
    m_Serializing = m_Threaded && m_ContextHolds == 0;
    m_CurrentStream = m_Serializing ? &m_Buffers[0].stream : nullptr;
    m_CurrentRecording = &m_Buffers[0].recording;
    // Nothing reached the device while recording: play the list once now.
    list->Call(*this);
    if (!replayable)
    {
        list->Release();
        return false;
    }
    outList = list;
    return true;
}

void GfxDeviceClient::PlayDisplayListNow(ThreadedDisplayList* list)
{
    if (list == nullptr)
        return;
    if (m_Serializing)
    {
        ThreadedStreamBuffer* s = Writer();
        if (s != nullptr)
        {
            if (IsRecording())
            {
                // Played inside a recording: the new list keeps the called one alive, and the
                // worker takes its own reference whenever it enters it from a list.
                list->AddRef();
                m_CurrentRecording->children.push_back(list);
            }
            else
            {
                // The worker drops this reference when it reaches the list's end.
                list->AddRef();
            }
            s->WriteValueType<int32_t>(kGfxCmd_CallDisplayList);
            s->WriteValueType<void*>(list);
            list->WritePatchValues(*s);
        }
    }
    else if (m_Worker)
    {
        list->ApplyDirect();
        m_Worker->CallDisplayList(list);
    }
    RestoreAfterDisplayList(*list);
}

void GfxDeviceClient::RestoreAfterDisplayList(const ThreadedDisplayList& list)
{
    const int32_t fog = list.GetFogState();
    if (fog == -2)
        m_FogParams.mode = kFogDisabled;
    else if (fog >= 0)
        m_FogParams = list.GetFogCopy();
    const DisplayListRecorder& recorded = list.GetRecorder();
    if (recorded.shadersSet)
        std::memcpy(m_CurrentRecording->shaderActive, recorded.shaderActive, sizeof(recorded.shaderActive));
}

// A float reference: the value itself (name -1), a value of the material's own sheet
// (baked), or a global value looked up again at every play.
void GfxDeviceClient::ResolveFloat(const ShaderPropertyRef& ref, const Prismel::PropertySheet* sheet, float* slot,
                                   ThreadedStreamBuffer& stream)
{
    if (ref.nameID == -1)
    {
        *slot = ref.value[0];
        return;
    }
    if (sheet)
        if (const float* own = sheet->FindFloat(ref.nameID))
        {
            *slot = *own;
            return;
        }
    const float* global = Prismel::GetGlobalProperties().FindFloat(ref.nameID);
    *slot = global ? *global : 0.0f;
    if (IsRecording())
        m_CurrentRecording->floatPatches.push_back(
            DisplayListPatch{ref.nameID, nullptr, static_cast<uint64_t>(reinterpret_cast<uint8_t*>(slot) - stream.GetBuffer())});
}

void GfxDeviceClient::ResolveVector(const ShaderPropertyRef& ref, const Prismel::PropertySheet* sheet, float* slot,
                                    ThreadedStreamBuffer& stream)
{
    if (ref.nameID == -1)
    {
        std::memcpy(slot, ref.value, 16);
        return;
    }
    if (sheet)
        if (const float* own = sheet->FindVector(ref.nameID))
        {
            std::memcpy(slot, own, 16);
            return;
        }
    const float* global = Prismel::GetGlobalProperties().FindVector(ref.nameID);
    for (int i = 0; i < 4; ++i)
        slot[i] = global ? global[i] : 0.0f;
    if (IsRecording())
        m_CurrentRecording->vectorPatches.push_back(
            DisplayListPatch{ref.nameID, nullptr, static_cast<uint64_t>(reinterpret_cast<uint8_t*>(slot) - stream.GetBuffer())});
}

namespace
{
float ImmediateFloat(const ShaderPropertyRef& ref, const Prismel::PropertySheet* sheet)
{
    if (ref.nameID == -1)
        return ref.value[0];
    const float* v = sheet ? sheet->FindFloat(ref.nameID) : nullptr;
    if (!v)
        v = Prismel::GetGlobalProperties().FindFloat(ref.nameID);
    return v ? *v : 0.0f;
}

void ImmediateVector(const ShaderPropertyRef& ref, const Prismel::PropertySheet* sheet, float out[4])
{
    if (ref.nameID == -1)
    {
        std::memcpy(out, ref.value, 16);
        return;
    }
    const float* v = sheet ? sheet->FindVector(ref.nameID) : nullptr;
    if (!v)
        v = Prismel::GetGlobalProperties().FindVector(ref.nameID);
    for (int i = 0; i < 4; ++i)
        out[i] = v ? v[i] : 0.0f;
}
}

void GfxDeviceClient::RecordSetBlendState(const DeviceBlendState* state, const ShaderPropertyRef& alphaRef,
                                          const Prismel::PropertySheet* sheet)
{
    ThreadedStreamBuffer* s = IsRecording() ? Writer() : nullptr;
    if (s == nullptr)
    {
        SetBlendState(state, ImmediateFloat(alphaRef, sheet));
        return;
    }
    s->WriteValueType<int32_t>(kGfxCmd_SetBlendState);
    s->WriteValueType<const void*>(state);
    if (float* slot = static_cast<float*>(s->GetWriteDataPointer(4, 4)))
        ResolveFloat(alphaRef, sheet, slot, *s);
}

void GfxDeviceClient::RecordSetMaterial(const ShaderPropertyRef& ambient, const ShaderPropertyRef& diffuse,
                                        const ShaderPropertyRef& specular, const ShaderPropertyRef& emissive,
                                        const ShaderPropertyRef& shininess, const Prismel::PropertySheet* sheet)
{
    ThreadedStreamBuffer* s = IsRecording() ? Writer() : nullptr;
    if (s == nullptr)
    {
        float a[4], d[4], sp[4], e[4];
        ImmediateVector(ambient, sheet, a);
        ImmediateVector(diffuse, sheet, d);
        ImmediateVector(specular, sheet, sp);
        ImmediateVector(emissive, sheet, e);
        SetMaterial(a, d, sp, e, ImmediateFloat(shininess, sheet));
        return;
    }
    s->WriteValueType<int32_t>(kGfxCmd_SetMaterial);
    float* block = static_cast<float*>(s->GetWriteDataPointer(sizeof(gfxrec::Material), 4));
    if (block == nullptr)
        return;
    ResolveVector(ambient, sheet, block + 0, *s);
    ResolveVector(diffuse, sheet, block + 4, *s);
    ResolveVector(specular, sheet, block + 8, *s);
    ResolveVector(emissive, sheet, block + 12, *s);
    ResolveFloat(shininess, sheet, block + 16, *s);
}

void GfxDeviceClient::RecordSetColor(const ShaderPropertyRef& color, const Prismel::PropertySheet* sheet)
{
    ThreadedStreamBuffer* s = IsRecording() ? Writer() : nullptr;
    if (s == nullptr)
    {
        float c[4];
        ImmediateVector(color, sheet, c);
        SetColor(c);
        return;
    }
    s->WriteValueType<int32_t>(kGfxCmd_SetColor);
    if (float* slot = static_cast<float*>(s->GetWriteDataPointer(16, 4)))
        ResolveVector(color, sheet, slot, *s);
}

void GfxDeviceClient::RecordEnableFog(int fogMode, const ShaderPropertyRef& start, const ShaderPropertyRef& end,
                                      const ShaderPropertyRef& density, const ShaderPropertyRef& color,
                                      const Prismel::PropertySheet* sheet)
{
    ThreadedStreamBuffer* s = IsRecording() ? Writer() : nullptr;
    if (s == nullptr)
    {
        GfxFogParams fog;
        fog.mode = fogMode;
        float c[4];
        ImmediateVector(color, sheet, c);
        fog.color = ColorRGBAf(c[0], c[1], c[2], c[3]);
        fog.start = ImmediateFloat(start, sheet);
        fog.end = ImmediateFloat(end, sheet);
        fog.density = ImmediateFloat(density, sheet);
        EnableFog(fog);
        return;
    }
    s->WriteValueType<int32_t>(kGfxCmd_EnableFog);
    uint8_t* block = static_cast<uint8_t*>(s->GetWriteDataPointer(sizeof(GfxFogParams), 4));
    if (block == nullptr)
        return;
    m_CurrentRecording->fogMark = static_cast<int32_t>(block - s->GetBuffer());
    const int32_t mode = fogMode;
    std::memcpy(block, &mode, 4);
    float* values = reinterpret_cast<float*>(block + 4);
    ResolveVector(color, sheet, values, *s);
    ResolveFloat(start, sheet, values + 4, *s);
    ResolveFloat(end, sheet, values + 5, *s);
    ResolveFloat(density, sheet, values + 6, *s);
    std::memcpy(&m_FogParams, block, sizeof(GfxFogParams));
}
