#pragma once
// An Animator controller for suites that drive an Animator by state and parameter names: one
// layer ("Base Layer") whose state machine holds named states in order, the first the default,
// each playing a clip without curves that lasts the state's length, and parameters given as
// (name, value type). Kept light so that suites built in one unity file can include it.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

class Animator;
class AnimatorController;

namespace AnimatorBindingTests
{
// Parameter value types as the controller stores them.
constexpr uint32_t kFloatParameter = 1;
constexpr uint32_t kIntParameter = 3;
constexpr uint32_t kBoolParameter = 4;
constexpr uint32_t kTriggerParameter = 9;

struct NamedState
{
    const char* name;
    float length;
    bool loop = false;
};

// For suites whose class system does not register the animation classes: registers the clip
// class the states play, before the class system starts.
void RegisterNamedStateClipClass();

class NamedStateController
{
public:
    NamedStateController(const std::vector<NamedState>& states,
                         const std::vector<std::pair<const char*, uint32_t>>& parameters = {});
    ~NamedStateController();
    NamedStateController(const NamedStateController&) = delete;
    NamedStateController& operator=(const NamedStateController&) = delete;

    AnimatorController* Get() const { return m_Controller; }
    // Gives the Animator this controller; true when that bound it.
    bool Bind(Animator& animator) const;

private:
    struct Parts;
    std::unique_ptr<Parts> m_Parts;
    AnimatorController* m_Controller = nullptr;
};
} // namespace AnimatorBindingTests
