#pragma once
// The camera clip planes that shaders read, and the savers that put the device's matrices back
// (and publish the clip planes of what they restored) on every way out of a scope.
#include "Runtime/Maths/Matrix4x4.h"

class GfxDevice;

// The six planes of the device's projection times its view matrix, in the order left, right,
// bottom, top, near, far, published as the built-in camera world clip planes.
void SetCameraClipPlanes(GfxDevice& device);

// World, view and projection matrices.
class GfxMatrixStateSaver
{
public:
    explicit GfxMatrixStateSaver(GfxDevice& device);
    ~GfxMatrixStateSaver();
    GfxMatrixStateSaver(const GfxMatrixStateSaver&) = delete;
    GfxMatrixStateSaver& operator=(const GfxMatrixStateSaver&) = delete;

private:
    GfxDevice& m_Device;
    Matrix4x4f m_World, m_View, m_Projection;
};

// View and projection matrices only.
class GfxViewProjectionStateSaver
{
public:
    explicit GfxViewProjectionStateSaver(GfxDevice& device);
    ~GfxViewProjectionStateSaver();
    GfxViewProjectionStateSaver(const GfxViewProjectionStateSaver&) = delete;
    GfxViewProjectionStateSaver& operator=(const GfxViewProjectionStateSaver&) = delete;

private:
    GfxDevice& m_Device;
    Matrix4x4f m_View, m_Projection;
};
