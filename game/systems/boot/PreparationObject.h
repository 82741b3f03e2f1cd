#pragma once
// PreparationObject: the game systems' preparation before the start-up proper (the boot flow
// installs its own). Its routine is stepped once per frame by the intro; each step that
// answers true is one yield.
#include <functional>
#include <memory>

namespace Game
{
class PreparationObject
{
public:
    // Null until the game systems install one.
    static PreparationObject* get_Instance();
    static void Install(std::unique_ptr<PreparationObject> object);
    // The systems' own preparation (nothing to prepare yet: no steps).
    static void InstallDefault();

    class Routine
    {
    public:
        explicit Routine(int steps) : m_Left(steps) {}
        virtual ~Routine() = default;
        // True while the routine has a step to yield.
        virtual bool MoveNext()
        {
            if (m_Left <= 0)
                return false;
            --m_Left;
            return true;
        }

    private:
        int m_Left;
    };

    explicit PreparationObject(int steps = 0) : m_Steps(steps) {}
    virtual ~PreparationObject() = default;
    virtual std::unique_ptr<Routine> Prepare() { return std::make_unique<Routine>(m_Steps); }

private:
    int m_Steps;
};
} // namespace Game
