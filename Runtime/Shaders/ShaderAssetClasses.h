#pragma once
// The shader assets as a module of the player: their classes, the error shader loaded at
// graphics start-up, the error fallbacks applied at the end of each frame and the shader
// system cleaned up at shut-down, the shaders parsed again after a lost graphics context.
void RegisterShaderAssetModule();
// The module's hooks alone, without its classes.
void InstallShaderAssetHooks();
