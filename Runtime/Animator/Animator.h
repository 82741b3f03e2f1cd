#pragma once
// The Animator component in its least form: named states with a length each, one of which
// plays on layer 0 at a normalised time (0 at its start, 1 at its end) that a caller sets and
// advances; a reference to a runtime controller and trigger parameters set and reset by name.
// Controller graphs, transitions, blending and sampling of curves are not part of this build;
// the interface's animation player drives the time by hand.
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Scene/Behaviour.h"
#include "Runtime/Serialize/UserList.h"

namespace Kelvo
{
struct ControllerConstant;
struct AnimationSetBindings;
} // namespace Kelvo

// The controller an animator runs: what it evaluates (the constant, the animation set of its
// clips, the ordered clip list and the text behind its ids), the objects that play through it
// (told when it changes or goes away) and its links to the clips it plays (through which the
// clips tell it that they changed). This base answers "nothing" to every query.
class RuntimeAnimatorController : public NamedObject
{
public:
    static constexpr int kClassId = 93;
    static const char* GetClassStringStatic() { return "RuntimeAnimatorController"; }
    RuntimeAnimatorController(MemoryLabel label, int mode);
    ~RuntimeAnimatorController() override;
    int GetClassIdOfInstance() const override { return kClassId; }

    virtual Kelvo::ControllerConstant* GetControllerConstant() const { return nullptr; }
    virtual const Kelvo::AnimationSetBindings* GetAnimationSetBindings() const { return nullptr; }
    // Instance ids of the clips to play; a clip's position is its index in the constant.
    virtual std::vector<int> GetAnimationClips() const { return {}; }
    virtual std::string StringFromID(uint32_t) const { return std::string(); }
    // Becomes a user of every clip of GetClipsToRegister that resolves, and of no other.
    virtual void RegisterClipDependencies();
    virtual std::vector<int> GetClipsToRegister() const { return {}; }

    // Last user first; a user may unlink itself while the walk runs.
    void NotifyUsers(const MessageIdentifier& message) { m_Users.NotifyAll(message); }
    UserList& GetUsers() { return m_Users; }
    // Instance ids of the clips this controller is a user of.
    const std::vector<int>& GetClipDependencies() const { return m_ClipDependencies; }

protected:
    void ClearClipDependencies();

private:
    UserList m_Users;
    std::vector<int> m_ClipDependencies;
};

class Animator : public Behaviour
{
public:
    static constexpr int kClassId = 95;
    static const char* GetClassStringStatic() { return "Animator"; }
    Animator(MemoryLabel label, int mode);
    int GetClassIdOfInstance() const override { return kClassId; }

    // Adds a state (a later state of the same name replaces its length). Lengths that are not
    // positive and finite count as one frame of a 30 per second clip.
    void AddState(const std::string& name, float length);
    int GetStateCount() const { return static_cast<int>(m_States.size()); }

    // Plays the named state on the layer from the normalised time; false (nothing changes)
    // for an unknown state or a layer other than 0. A time that is not finite counts as 0.
    bool Play(const std::string& name, int layer, float normalizedTime);
    // Moves the playing state's normalised time by deltaTime over its length (negative
    // steps go back); without a playing state nothing happens.
    void Update(float deltaTime);

    // The playing state's name, normalised time and length on the layer ("", 0 and 0 when
    // none plays there).
    const std::string& GetCurrentStateName(int layer) const;
    float GetNormalizedTime(int layer) const;
    float GetCurrentLength(int layer) const;

    void SetRuntimeAnimatorController(RuntimeAnimatorController* controller) { m_Controller = controller; }
    RuntimeAnimatorController* GetRuntimeAnimatorController() const { return m_Controller; }

    // Trigger parameters by name: set until reset (or consumed by a transition, which this build
    // has none of). Names are taken as given; an empty name is a name like any other.
    void SetTrigger(const std::string& name) { m_Triggers.insert(name); }
    void ResetTrigger(const std::string& name) { m_Triggers.erase(name); }
    bool GetTrigger(const std::string& name) const { return m_Triggers.count(name) != 0; }

private:
    std::vector<std::pair<std::string, float>> m_States;
    PPtr<RuntimeAnimatorController> m_Controller;
    std::set<std::string> m_Triggers;
    int m_Current = -1;
    float m_NormalizedTime = 0.0f;
};

void RegisterAnimatorClass();
