#pragma once
// Adds the class registrations of the rendering classes that have code: Material, the
// Renderer base and Light. Runs before the engine registers its classes.
void RegisterRenderingClasses();
