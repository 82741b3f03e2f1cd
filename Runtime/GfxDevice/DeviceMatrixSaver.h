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

// Full-screen passes draw in 0..1 viewport units: an orthographic projection over the unit
// square with identity view. The world is reset too: the quads drawn in it would otherwise take
// the last object's world matrix.
inline void LoadFullScreenOrtho(GfxDevice& device, float zNear = -1.0f, float zFar = 100.0f)
{
    Matrix4x4f ortho;
    ortho.SetOrthoLike(0.0f, 1.0f, 0.0f, 1.0f, zNear, zFar);
    device.SetProjectionMatrix(ortho);
    device.SetViewMatrix(Matrix4x4f());
    device.SetWorldMatrix(Matrix4x4f());
}
