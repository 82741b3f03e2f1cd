// The engine's rendering seams: cameras, render loops, lights, shaders and graphics devices.
#include "Classes/seams/PlayerSeams.h"

void AddRenderingSeams(std::vector<PlayerSeam>& seams)
{
    (void)seams;
}
