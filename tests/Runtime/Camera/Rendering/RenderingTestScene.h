#pragma once
// A small scene on a Mesa OpenGL ES device for the camera-rendering tests: the object system
// with the rendering classes, a 64 x 64 off-screen back buffer, and helpers that make
// cameras, lit meshes and lights, render every camera and read pixels back.
#include <cstdint>
#include <string>
#include <vector>

#include "Runtime/Maths/Color.h"
#include "Runtime/Maths/Vector3.h"

class Camera;
class Light;
class Material;
class Mesh;
class MeshRenderer;
class QualitySettings;
class RenderSettings;
class Shader;
class Texture2D;
namespace Movra
{
class GameObject;
}

namespace rendering_test
{
// Starts the class system once per process (later calls do nothing).
void StartClasses();

class Scene
{
public:
    // version 2 or 3; Started() tells whether the device and back buffer exist. The back
    // buffer is size x size pixels, or width x height.
    explicit Scene(int version, int width = 64, int height = 64);
    ~Scene();
    bool Started() const { return m_Started; }
    const std::string& Error() const { return m_Error; }

    Shader* LoadShader(const char* fileName);
    // A shader from its source text, owned by the scene like the loaded ones.
    Shader* MakeShader(const std::string& source);
    Material* MakeMaterial(Shader* shader, const ColorRGBAf& color);
    Camera* AddCamera(const Vector3f& position, int renderingPath);
    MeshRenderer* AddMesh(const char* name, int primitive, const Vector3f& position, const Vector3f& scale,
                          Material* material);
    Light* AddLight(const char* name, int type, const Vector3f& position, const Vector3f& euler,
                    const ColorRGBAf& color, float intensity, float range);
    QualitySettings& Quality() { return *m_Quality; }
    RenderSettings& Settings() { return *m_Settings; }

    // Registers pending renderers, renders every camera inside a device frame.
    void Render();
    // RGBA of the pixel (bottom-up coordinates).
    std::vector<uint8_t> Pixel(int x, int y);

private:
    bool m_Started = false;
    bool m_Gles3 = true;
    std::string m_Error;
    std::vector<int32_t> m_Objects;
    Mesh* m_Meshes[6] = {};
    QualitySettings* m_Quality = nullptr;
    RenderSettings* m_Settings = nullptr;
    Texture2D* m_White = nullptr;
};
}
