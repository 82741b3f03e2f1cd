#pragma once
// An animation clip of the legacy kind: rotation curves of transforms below the animated root
// (kept compressed where that loses no timing, restored on load), float curves on properties
// named by path, class, attribute and script, and the wrap mode its states take over.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Animation/QuaternionCurve.h"
#include "Runtime/Maths/AnimationCurve.h"
#include "Runtime/Meshes/CompressedRotationCurve.h"
#include "Runtime/Objects/NamedObject.h"

// A float curve and what it animates.
struct FloatCurve
{
    AnimationCurve curve;
    std::string attribute;
    std::string path;
    int classID = 0;
    int32_t script = 0; // instance ID of the script asset for script fields
};

class AnimationClip : public NamedObject
{
public:
    static constexpr int kClassId = 74;
    static const char* GetClassStringStatic() { return "AnimationClip"; }
    AnimationClip(MemoryLabel label, int mode);
    int GetClassIdOfInstance() const override { return kClassId; }
    // Restores the compressed rotation curves.
    void OnAfterLoad(int mode) override;

    enum
    {
        kLegacy = 1,
    };

    // Adds, replaces or (curve null) removes a curve: transform rotation components merge into
    // the path's rotation curve, anything else is a float curve. Errors are logged.
    void SetCurve(const std::string& path, int classID, int32_t script, const std::string& property,
                  const AnimationCurve* curve);
    void AddRotationCurve(const QuaternionCurve& curve);
    void ClearCurves();

    // (start, stop) over every key; (0, 1) without keys.
    std::pair<float, float> GetRange();
    float GetLength() { return GetRange().second; }

    // Moves each rotation curve into the compressed list (a curve that cannot be compressed
    // without changing its timing stays plain), and back.
    void CompressRotationCurves();
    void DecompressRotationCurves();

    std::vector<QuaternionCurve>& GetRotationCurves() { return m_RotationCurves; }
    std::vector<CompressedAnimationCurve>& GetCompressedRotationCurves() { return m_CompressedRotationCurves; }
    std::vector<FloatCurve>& GetFloatCurves() { return m_FloatCurves; }
    int GetWrapMode() const { return m_WrapMode; }
    void SetWrapMode(int wrapMode) { m_WrapMode = wrapMode; }
    int GetAnimationType() const { return m_AnimationType; }
    void SetAnimationType(int type) { m_AnimationType = type; }
    float GetSampleRate() const { return m_SampleRate; }
    void SetSampleRate(float rate) { m_SampleRate = rate; }
    // Counts changes of the curves, so that players know to bind again.
    uint32_t GetVersion() const { return m_Version; }

private:
    void ClipWasModified();

    std::vector<QuaternionCurve> m_RotationCurves;
    std::vector<CompressedAnimationCurve> m_CompressedRotationCurves;
    std::vector<FloatCurve> m_FloatCurves;
    float m_SampleRate = 60.0f;
    int m_WrapMode = 0;
    int m_AnimationType = kLegacy;
    std::pair<float, float> m_CachedRange;
    uint32_t m_Version = 0;
};

// A quaternion curve's value at t (Hermite between keys, held at the ends).
Quaternionf EvaluateRotationCurve(const QuaternionAnimationCurve& curve, float t);

void RegisterAnimationClipClass();
