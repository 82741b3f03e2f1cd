// The device's world, view and projection matrices, put back when the saver goes out of scope,
// so a draw that moves them leaves them as it found them on every way out.
#pragma once

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Maths/Matrix4x4.h"

class DeviceMatrixSaver
{
public:
    explicit DeviceMatrixSaver(GfxDevice& device) : m_Device(device)
    {
        m_Device.GetWorldMatrix(m_World);
        m_Device.GetViewMatrix(m_View);
        m_Device.GetProjectionMatrix(m_Projection);
    }
    ~DeviceMatrixSaver()
    {
        m_Device.SetProjectionMatrix(m_Projection);
        m_Device.SetViewMatrix(m_View);
        m_Device.SetWorldMatrix(m_World);
    }
    DeviceMatrixSaver(const DeviceMatrixSaver&) = delete;
    DeviceMatrixSaver& operator=(const DeviceMatrixSaver&) = delete;

private:
    GfxDevice& m_Device;
    Matrix4x4f m_World, m_View, m_Projection;
};

// Whether a render texture (not the back buffer) is the device's current colour target.
inline bool IsRenderTextureBound(GfxDevice& device)
{
    const RenderSurfaceHandle color = device.GetActiveRenderColorSurface(0);
    return color.IsValid() && !color.object->backBuffer && color != device.GetBackBufferColorSurface();
}

// Moves a projection by a device's half-texel offset: its x translation loses offsetX times its
// x scale, its y translation offsetY times its y scale.
inline void ApplyHalfTexelOffset(Matrix4x4f& matrix, float offsetX, float offsetY)
{
    matrix.Get(0, 3) -= offsetX * matrix.Get(0, 0);
    matrix.Get(1, 3) -= offsetY * matrix.Get(1, 1);
}

// Full-screen passes draw in 0..1 viewport units: an orthographic projection over the unit
// square with identity view, moved by half a pixel of the viewport on a device that needs
// half-texel offsets. The world is reset too: the quads drawn in it would otherwise take the
// last object's world matrix.
inline void LoadFullScreenOrtho(GfxDevice& device, float zNear = -1.0f, float zFar = 100.0f)
{
    Matrix4x4f ortho;
    ortho.SetOrthoLike(0.0f, 1.0f, 0.0f, 1.0f, zNear, zFar);
    if (device.UsesHalfTexelOffset())
    {
        int viewport[4] = {0, 0, 0, 0};
        device.GetViewport(viewport);
        if (viewport[2] > 0 && viewport[3] > 0)
            ApplyHalfTexelOffset(ortho, 0.5f / static_cast<float>(viewport[2]),
                                 (IsRenderTextureBound(device) ? 0.5f : -0.5f) / static_cast<float>(viewport[3]));
    }
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(Matrix4x4f());
    device.SetWorldMatrix(Matrix4x4f());
}
