#pragma once
// Registration of the older particle components and the data-less Pipeline component, and
// the player loop's hook for their per-frame update.
#include <string>

#include "Runtime/Objects/Component.h"

// A component class without data or behaviour of its own, kept so loaded data holding it
// loads, saves and dies like any component.
class Pipeline : public Component
{
public:
    static constexpr int kClassId = 17;
    static const char* GetClassStringStatic() { return "Pipeline"; }
    Pipeline(MemoryLabel label, int mode) : Component(label, mode) {}
    int GetClassIdOfInstance() const override { return kClassId; }
};

// Adds the registrations of classes 88, 15, 87, 12, 76, 26 and 17 and installs the emitters'
// update in the player loop; later calls do nothing.
void RegisterLegacyParticleClasses();

// One line per listed emitter: name, kind, live count, emitting, the particles' box.
std::string DescribeLegacyParticleEmitters(unsigned frame);
// The player's particle trace: after every frame's emitter update the lines above, with the
// frame number the source gives (null: 0).
void SetLegacyParticleTrace(bool enabled, unsigned (*frameSource)());
