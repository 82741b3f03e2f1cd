#pragma once
// WindZone blows wind everywhere along the direction its game object faces (directional) or
// outwards from its position within a radius (spherical), with a slowly pulsing strength.
// Enabled zones are listed by the global WindManager in the order they were enabled.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Runtime/Maths/Vector3.h"
#include "Runtime/Meshes/AABB.h"
#include "Runtime/Scene/Behaviour.h"

// Wind on a box: direction scaled by the strength, and the turbulence.
struct WindForce
{
    float x = 0, y = 0, z = 0, turbulence = 0;
};

// One zone as particles read it for a frame: where it is, its Z axis (with the transform's
// scale), its shape and reach, and its pulsed strength at that moment.
struct WindZoneSnapshot
{
    Vector3f position;
    Vector3f direction;
    int32_t mode;
    float radius;
    float strength;
};

class WindZone : public Behaviour
{
public:
    static constexpr int kClassId = 182;
    static const char* GetClassStringStatic() { return "WindZone"; }
    WindZone(MemoryLabel label, int mode);
    ~WindZone() override;

    void SetDefaultValues() override;
    int GetClassIdOfInstance() const override { return kClassId; }
    void AddToManager() override;
    void RemoveFromManager() override;
    DECLARE_OBJECT_SERIALIZE()

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    WindForce ComputeWindForce(const AABB& bounds, float time) const;
    // The pulsed strength at a time, without the position term of the box reading:
    // main × (1 + magnitude × (cos θ + cos 0.375θ + cos 0.05θ) × 0.333), θ = time × π × frequency.
    float ComputePulsedStrength(float time) const;
    WindZoneSnapshot TakeSnapshot(float time) const;

    int GetMode() const { return m_Mode; }
    void SetMode(int mode) { m_Mode = mode; }
    float GetRadius() const { return m_Radius; }
    void SetRadius(float radius) { m_Radius = radius; }
    float GetWindMain() const { return m_WindMain; }
    void SetWindMain(float value) { m_WindMain = value; }
    float GetWindTurbulence() const { return m_WindTurbulence; }
    void SetWindTurbulence(float value) { m_WindTurbulence = value; }
    float GetWindPulseMagnitude() const { return m_WindPulseMagnitude; }
    void SetWindPulseMagnitude(float value) { m_WindPulseMagnitude = value; }
    float GetWindPulseFrequency() const { return m_WindPulseFrequency; }
    void SetWindPulseFrequency(float value) { m_WindPulseFrequency = value; }

    // Membership of the WindManager list.
    WindZone* m_ListPrevious = nullptr;
    WindZone* m_ListNext = nullptr;
    bool IsListed() const { return m_Listed; }

private:
    friend class WindManager;
    int32_t m_Mode;
    float m_Radius;
    float m_WindMain;
    float m_WindTurbulence;
    float m_WindPulseMagnitude;
    float m_WindPulseFrequency;
    bool m_Listed = false;
};

template <class TransferFunction>
void WindZone::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_Mode, "m_Mode");
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_WindMain, "m_WindMain");
    transfer.Transfer(m_WindTurbulence, "m_WindTurbulence");
    transfer.Transfer(m_WindPulseMagnitude, "m_WindPulseMagnitude");
    transfer.Transfer(m_WindPulseFrequency, "m_WindPulseFrequency");
}

class WindManager
{
public:
    static WindManager& Get();
    void Append(WindZone& zone);
    void Remove(WindZone& zone);
    // Listed zones in insertion order.
    WindZone* First() const { return m_Head; }
    // The summed wind of every listed zone on the box at the time manager's current time.
    WindForce ComputeWindForce(const AABB& bounds) const;
    WindForce ComputeWindForce(const AABB& bounds, float time) const;
    size_t GetZoneCount() const;
    // Every listed zone in list order at the given time (the time since the level loaded).
    void TakeSnapshots(float time, std::vector<WindZoneSnapshot>& out) const;
    // Unlinks every remaining zone (shut-down).
    void Clear();

private:
    WindZone* m_Head = nullptr;
    WindZone* m_Tail = nullptr;
};

void RegisterWindZoneClass();
