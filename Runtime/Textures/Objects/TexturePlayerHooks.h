#pragma once
// The texture classes' place in the running player: loading-thread uploads in the preload step,
// the quality settings' texture limits, the built-in textures at graphics start-up and the
// re-upload of every texture after the device lost its context.

// Copies the chosen device's detected texture support into GetTextureCapabilities(); without a
// device the record stays as it is.
void ApplyDeviceTextureCapabilities();
// Graphics start-up of the textures: the device's capabilities, then the built-in textures.
void StartTexturesAfterGraphics();
// Installs the player hooks, the after-graphics callback and the context-loss reloader.
void InstallTexturePlayerHooks();
