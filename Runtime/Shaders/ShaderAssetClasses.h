#pragma once
// The shader assets as a module of the player: their classes, the error shader loaded at
// graphics start-up, the error fallbacks applied at the end of each frame and the shader
// system cleaned up at shut-down.
void RegisterShaderAssetModule();
