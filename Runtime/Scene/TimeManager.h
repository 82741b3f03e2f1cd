#pragma once
// The engine's clocks: game time with its frame delta and smoothed delta, the fixed-step
// clock, unscaled real time, frame counters, the time scale and the limit that keeps a
// slow frame from advancing game time too far. Real time comes from an injectable clock.
#include <cstdint>

#include "Runtime/Core/SystemClock.h"
#include "Runtime/Objects/GameManager.h"


// 1/x when x is above 1e-5, else 1.
float GuardedReciprocal(float x);

class TimeManager : public GlobalGameManager
{
public:
    static constexpr int kClassId = 5;
    static const char* GetClassStringStatic() { return "TimeManager"; }

    struct TimeRecord
    {
        double currentTime = 0.0;
        double lastTime = 0.0;
        float deltaTime = 0.0f;
        float smoothDeltaTime = 0.0f;
        float smoothingWeight = 0.0f;
        float invDeltaTime = 0.0f;
    };

    TimeManager(MemoryLabel label, int mode);
    void OnAfterLoad(int mode) override;
    void CheckConsistency() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    // The slot after those of GlobalGameManager.
    virtual void Update();

    bool StepFixedTime();
    void ResetTime();
    void OnLevelLoaded();
    void MarkResetFrame() { m_ResetFrame = true; }
    void SetTime(double time);

    // Answers false (with the error logged) when the value is refused.
    bool SetTimeScale(float scale);
    bool SetFixedDeltaTime(float fixedDeltaTime);
    void SetMaximumDeltaTime(float maximumDeltaTime);
    void SetCaptureFramerate(int framerate) { m_CaptureFramerate = framerate; }
    int GetCaptureFramerate() const { return m_CaptureFramerate; }

    double GetCurTime() const { return m_ActiveTime.currentTime; }
    float GetDeltaTime() const { return m_ActiveTime.deltaTime; }
    float GetSmoothDeltaTime() const { return m_ActiveTime.smoothDeltaTime; }
    double GetFixedTime() const { return m_FixedTime.currentTime; }
    float GetFixedDeltaTime() const { return m_FixedTime.deltaTime; }
    float GetMaximumDeltaTime() const { return m_MaximumTimestep; }
    float GetTimeScale() const { return m_TimeScale; }
    int GetFrameCount() const { return m_FrameCount; }
    int GetRenderFrameCount() const { return m_RenderFrameCount; }
    double GetTimeSinceLevelLoad() const { return m_ActiveTime.currentTime + m_LevelLoadOffset; }
    double GetUnscaledTime() const { return m_UnscaledTime; }
    double GetUnscaledDeltaTime() const { return m_UnscaledDeltaTime; }
    double GetRealtimeSinceStartup() const { return GetMonotonicSeconds() - m_RealtimeStartup; }
    bool IsUsingFixedTimeStep() const { return m_InFixedStep; }
    const TimeRecord& GetDynamicTime() const { return m_DynamicTime; }

private:
    TimeRecord m_FixedTime;
    TimeRecord m_DynamicTime;
    TimeRecord m_ActiveTime;
    bool m_FirstFrame;
    bool m_ResetFrame;
    bool m_FirstFixedFrame;
    int32_t m_FrameCount;
    int32_t m_RenderFrameCount;
    int32_t m_CaptureFramerate;
    double m_ZeroTime;
    double m_RealtimeStartup;
    double m_LevelLoadOffset;
    double m_UnscaledTime;
    double m_UnscaledDeltaTime;
    bool m_InFixedStep;
    float m_TimeScale;
    float m_MaximumTimestep;
};

template <class TransferFunction>
void TimeManager::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    transfer.Transfer(m_FixedTime.deltaTime, "Fixed Timestep", 0x800);
    transfer.Transfer(m_MaximumTimestep, "Maximum Allowed Timestep", 0x800);
    transfer.Transfer(m_TimeScale, "m_TimeScale", 0x800);
}

// The instance in manager-table slot 7, or null.
TimeManager* GetTimeManagerPtr();
TimeManager& GetTimeManager();
// Adds the class registration of TimeManager (class ID 5).
void RegisterTimeManagerClass();
