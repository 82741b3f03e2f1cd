// Shared pieces of the particle suites: the Python reference runner and a scene fixture that
// makes systems on game objects and drives frames with a chosen delta time.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Particles/ParticleSystem.h"
#include "Runtime/Scene/Transform.h"
#include "tests/Runtime/Meshes/Scene/MeshSceneTestSupport.h"

namespace ParticleTests
{
// Debian's interpreter, which has NumPy; the lines the script printed, or an empty list.
inline std::vector<std::string> RunPython(const std::string& arguments, bool needsNumpy, std::string& problem)
{
    std::vector<std::string> lines;
    const char* python = "/usr/bin/python3";
    const std::string probe = std::string(python) + (needsNumpy ? " -c 'import numpy'" : " -c 'pass'") + " 2>/dev/null";
    if (std::system(probe.c_str()) != 0)
    {
        problem = needsNumpy ? "the reference needs /usr/bin/python3 with numpy (python3-numpy)"
                             : "the reference needs /usr/bin/python3";
        return lines;
    }
    const std::string command = std::string(python) + " " + arguments;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
    {
        problem = "could not start " + command;
        return lines;
    }
    char buffer[512];
    while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr)
    {
        std::string line(buffer);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
            line.pop_back();
        lines.push_back(line);
    }
    if (pclose(pipe) != 0)
    {
        problem = "the reference failed: " + command;
        lines.clear();
    }
    return lines;
}

class ParticleSceneTest : public MeshSceneTests::MeshSceneTest
{
protected:
    void TearDown() override
    {
        ParticleSystem::SyncJobs();
        MeshSceneTest::TearDown();
    }

    // A playing system on a new game object (with its renderer), settings applied from a
    // default system; the update list holds it.
    ParticleSystem* MakeSystem(const char* name = "Particles", GameObject** holderOut = nullptr)
    {
        GameObject* holder = Track(CreateGameObject(name, "ParticleSystem", nullptr));
        if (holderOut != nullptr)
            *holderOut = holder;
        return dynamic_cast<ParticleSystem*>(holder->FindComponentExact(ParticleSystem::kClassId));
    }

    // One frame of the whole update: begin (jobs), end (finish, leave the list).
    static void Frame(float dt)
    {
        ParticleSystem::BeginUpdateAllWithDelta(dt);
        ParticleSystem::EndUpdateAll();
    }

    // A system that emits only what a test asks for: no rate, no bursts, no start delay.
    static void Quiet(ParticleSystem& system)
    {
        system.GetEmissionModule().data.rate.scalar = 0.0f;
        system.GetEmissionModule().data.rate.BuildOptimizedCurves();
        system.GetEmissionModule().data.burstCount = 0;
    }
};
} // namespace ParticleTests
