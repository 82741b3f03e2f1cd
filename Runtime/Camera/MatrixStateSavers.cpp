/*
 * Captures the device's matrices on construction and puts them back on destruction, publishing the
 * matching world clip planes each time. The planes are computed from whatever projection and view
 * the device holds at the call, so the savers restore both matrices first and call
 * SetCameraClipPlanes last.
 */
#include "Runtime/Camera/MatrixStateSavers.h"

#include "Runtime/Camera/BoundingVolumes.h"
#include "Runtime/Core/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"

void SetCameraClipPlanes(GfxDevice& device)
{
    static const char* const kNames[6] = {"movra_CameraWorldClipPlanes0", "movra_CameraWorldClipPlanes1",
                                          "movra_CameraWorldClipPlanes2", "movra_CameraWorldClipPlanes3",
                                          "movra_CameraWorldClipPlanes4", "movra_CameraWorldClipPlanes5"};
    // The projection as the caller set it: Metal's converted form has depth 0..1, whose rows
    // would put the near plane behind the camera.
    Matrix4x4f projection;
    Matrix4x4f view;
    device.GetProjectionMatrix(projection);
    device.GetViewMatrix(view);
    // Projection times view maps world positions to clip space, so the extracted planes come out
    // in world space.
    Matrix4x4f viewProjection = projection;
    viewProjection.Multiply(view);
    Plane planes[6];
    ExtractProjectionPlanes(viewProjection, planes);
    BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
    for (int i = 0; i < 6; ++i)
    {
        // Find hands back the slot for a name. A name it doesn't find is skipped, and the other
        // planes are still written.
        int index = -1;
        if (BuiltinShaderParams::Find(kNames[i], index))
            values.SetVectorParam(index, planes[i].normal.x, planes[i].normal.y, planes[i].normal.z,
                                  planes[i].distance);
    }
}

GfxMatrixStateSaver::GfxMatrixStateSaver(GfxDevice& device) : m_Device(device)
{
    m_Device.GetWorldMatrix(m_World);
    m_Device.GetViewMatrix(m_View);
    m_Device.GetProjectionMatrix(m_Projection);
}

GfxMatrixStateSaver::~GfxMatrixStateSaver()
{
    m_Device.SetProjectionMatrix(m_Projection);
    m_Device.SetViewMatrix(m_View);
    m_Device.SetWorldMatrix(m_World);
    // Publishing any earlier would derive the planes from the matrices of the scope that is
    // ending.
    SetCameraClipPlanes(m_Device);
}

GfxViewProjectionStateSaver::GfxViewProjectionStateSaver(GfxDevice& device) : m_Device(device)
{
    m_Device.GetViewMatrix(m_View);
    m_Device.GetProjectionMatrix(m_Projection);
}

GfxViewProjectionStateSaver::~GfxViewProjectionStateSaver()
{
    m_Device.SetProjectionMatrix(m_Projection);
    m_Device.SetViewMatrix(m_View);
    SetCameraClipPlanes(m_Device);
}
