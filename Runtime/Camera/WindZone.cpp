/*
 * Works out how hard and which way wind blows on a box, and keeps the list of zones that
 * contribute to it. A zone turns its settings, its transform and a time into a force; WindManager
 * walks its linked list and adds those forces up, or copies the zones into snapshots. The links
 * are stored inside the zones themselves, so enabling, disabling and destroying a zone go through
 * Append and Remove to keep the list valid.
 */
#include "Runtime/Camera/WindZone.h"

#include <cmath>

#include "Runtime/Camera/BoundingVolumes.h"
#include "Runtime/Objects/ClassRegistry.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Scene/TimeManager.h"
#include "Runtime/Scene/Transform.h"
#include "Runtime/Serialize/BinaryTransfer.h"
#include "Runtime/Serialize/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

IMPLEMENT_OBJECT_SERIALIZE(WindZone)

WindZone::WindZone(MemoryLabel label, int mode)
    : Behaviour(label, mode), m_Mode(0), m_Radius(20.0f), m_WindMain(1.0f), m_WindTurbulence(1.0f),
      m_WindPulseMagnitude(0.5f), m_WindPulseFrequency(0.01f)
{
}

WindZone::~WindZone()
{
    // The list holds raw pointers, so a zone that is still linked must leave it before its memory
    // goes. Remove does nothing if the zone was already unlinked.
    WindManager::Get().Remove(*this);
}

void WindZone::SetDefaultValues()
{
    Behaviour::SetDefaultValues();
    m_Mode = 0;
    m_Radius = 20.0f;
    m_WindMain = 1.0f;
    m_WindTurbulence = 1.0f;
    m_WindPulseMagnitude = 0.5f;
    m_WindPulseFrequency = 0.01f;
}

void WindZone::AddToManager()
{
    // Removing first moves a zone that is added twice to the tail; Append alone would leave it at
    // its old place.
    WindManager::Get().Remove(*this);
    WindManager::Get().Append(*this);
}

void WindZone::RemoveFromManager()
{
    WindManager::Get().Remove(*this);
}

WindForce WindZone::ComputeWindForce(const AABB& bounds, float time) const
{
    const Vector3f& c = bounds.GetCenter();
    const Vector3f& e = bounds.GetExtent();
    // The phase shifts by 0.1 radian per unit along x and z, so boxes at different places pulse
    // out of step at the same moment. Height has no influence.
    const float a = c.x * 0.1f + time * 3.1415927f * m_WindPulseFrequency + c.z * 0.1f;
    // The cosines sum to between -3 and 3, which keeps the pulse within about 1 ± magnitude. With
    // magnitude 0.5 and phase 0 it is 0.5 × 3 × 0.333 + 1 = 1.4995.
    float pulse = m_WindPulseMagnitude * ((std::cos(a) + std::cos(0.375f * a) + std::cos(0.05f * a)) * 0.333f) + 1.0f;
    Transform* transform = GetTransformOf(const_cast<WindZone*>(this)->GetGameObject());
    Vector3f direction(0, 0, 1);
    if (m_Mode != 0)
    {
        // A zone without reach blows nothing (and divides by nothing).
        if (!(m_Radius > 0))
            return WindForce();
        const Vector3f position = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
        float sqrDistance = 0;
        ClosestPointOnAABB(position, bounds, sqrDistance);
        // Fades with the squared distance to the box's nearest point, not to its centre: radius 20
        // and distance 10 give 1 - 100 / 400 = 0.75. At the radius or beyond the zone adds
        // nothing, turbulence included.
        const float q = 1.0f - sqrDistance / (m_Radius * m_Radius);
        if (q <= 0)
            return WindForce();
        // Aims halfway between the centre and the top of the box: centre y 2 with extent 2 gives
        // 3.
        const Vector3f target(c.x, c.y + 0.5f * e.y, c.z);
        const Vector3f toTarget(target.x - position.x, target.y - position.y, target.z - position.z);
        // A vector this short has no usable direction, so the push becomes zero. Turbulence does
        // not depend on direction and is still returned.
        direction = SqrMagnitude(toTarget) > 1e-12f ? Normalize(toTarget) : Vector3f(0, 0, 0);
        pulse *= q;
    }
    else if (transform != nullptr)
    {
        const Vector3f forward = transform->TransformDirection(Vector3f(0, 0, 1));
        direction = SqrMagnitude(forward) > 1e-12f ? Normalize(forward) : Vector3f(0, 0, 0);
    }
    WindForce force;
    force.x = pulse * m_WindMain * direction.x;
    force.y = pulse * m_WindMain * direction.y;
    force.z = pulse * m_WindMain * direction.z;
    force.turbulence = pulse * m_WindTurbulence;
    return force;
}

float WindZone::ComputePulsedStrength(float time) const
{
    const float theta = time * 3.1415927f * m_WindPulseFrequency;
    // The same factor as the force pulse above (not exactly a third), so both pulses agree.
    const float cosines = std::cos(theta) + std::cos(0.375f * theta) + std::cos(0.05f * theta);
    return m_WindMain * (1.0f + m_WindPulseMagnitude * cosines * 0.333f);
}

WindZoneSnapshot WindZone::TakeSnapshot(float time) const
{
    WindZoneSnapshot snapshot;
    Transform* transform = GetTransformOf(const_cast<WindZone*>(this)->GetGameObject());
    if (transform != nullptr)
    {
        const Matrix4x4f m = transform->GetLocalToWorldMatrix();
        snapshot.position = transform->GetPosition();
        // The Z column is kept at its full length, whereas ComputeWindForce normalizes: a zone
        // scaled by 2 along z gets a direction of length 2.
        snapshot.direction = Vector3f(m.Get(0, 2), m.Get(1, 2), m.Get(2, 2));
    }
    else
    {
        snapshot.position = Vector3f(0, 0, 0);
        snapshot.direction = Vector3f(0, 0, 1);
    }
    snapshot.mode = m_Mode;
    snapshot.radius = m_Radius;
    snapshot.strength = ComputePulsedStrength(time);
    return snapshot;
}

WindManager& WindManager::Get()
{
    // Built on first use, so callers don't depend on the order in which other statics are
    // initialized.
    static WindManager manager;
    return manager;
}

void WindManager::Append(WindZone& zone)
{
    // The flag decides membership, because the links can't: a zone that is alone in the list has
    // two null links, just like an unlisted one.
    if (zone.m_Listed)
        return;
    zone.m_ListPrevious = m_Tail;
    zone.m_ListNext = nullptr;
    if (m_Tail != nullptr)
        m_Tail->m_ListNext = &zone;
    else
        m_Head = &zone;
    m_Tail = &zone;
    zone.m_Listed = true;
}

void WindManager::Remove(WindZone& zone)
{
    if (!zone.m_Listed)
        return;
    // A missing neighbour means the zone sits at that end of the list, so the head or tail moves
    // instead. The zone's own links are read here and may be cleared only afterwards.
    if (zone.m_ListPrevious != nullptr)
        zone.m_ListPrevious->m_ListNext = zone.m_ListNext;
    else
        m_Head = zone.m_ListNext;
    if (zone.m_ListNext != nullptr)
        zone.m_ListNext->m_ListPrevious = zone.m_ListPrevious;
    else
        m_Tail = zone.m_ListPrevious;
    zone.m_ListPrevious = zone.m_ListNext = nullptr;
    zone.m_Listed = false;
}

size_t WindManager::GetZoneCount() const
{
    size_t count = 0;
    for (const WindZone* zone = m_Head; zone != nullptr; zone = zone->m_ListNext)
        ++count;
    return count;
}

void WindManager::TakeSnapshots(float time, std::vector<WindZoneSnapshot>& out) const
{
    out.clear();
    out.reserve(GetZoneCount());
    for (const WindZone* zone = m_Head; zone != nullptr; zone = zone->m_ListNext)
        out.push_back(zone->TakeSnapshot(time));
}

void WindManager::Clear()
{
    // Each Remove advances m_Head, so the loop ends with an empty list. The zones are not
    // destroyed.
    while (m_Head != nullptr)
        Remove(*m_Head);
}

WindForce WindManager::ComputeWindForce(const AABB& bounds, float time) const
{
    WindForce sum;
    for (const WindZone* zone = m_Head; zone != nullptr; zone = zone->m_ListNext)
    {
        const WindForce f = zone->ComputeWindForce(bounds, time);
        sum.x += f.x;
        sum.y += f.y;
        sum.z += f.z;
        sum.turbulence += f.turbulence;
    }
    return sum;
}

WindForce WindManager::ComputeWindForce(const AABB& bounds) const
{
    TimeManager* time = GetTimeManagerPtr();
    // Without a time manager the pulse is evaluated at time 0.
    return ComputeWindForce(bounds, time != nullptr ? static_cast<float>(time->GetCurTime()) : 0.0f);
}

namespace
{
void RegisterWindZoneRecord()
{
    // The base record is ensured first, since the registration below names Behaviour as the parent
    // class.
    if (FindClassRecord(Behaviour::kClassId) == nullptr)
        EnsureClassRegistered(Behaviour::kClassId);
    RegisterClass(WindZone::kClassId, Behaviour::kClassId, WindZone::GetClassStringStatic(), sizeof(WindZone),
                  &ProduceObjectOf<WindZone>, false);
}

void InitializeWindZoneClass() {}

// Zones still listed at shut-down are unlinked.
void CleanupWindZoneClass()
{
    WindManager::Get().Clear();
}
}

void RegisterWindZoneClass()
{
    AddClassRegistration(WindZone::kClassId, &RegisterWindZoneRecord, &InitializeWindZoneClass, nullptr,
                         &CleanupWindZoneClass);
}
