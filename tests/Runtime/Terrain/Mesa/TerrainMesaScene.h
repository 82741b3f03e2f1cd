#pragma once
// The class system of the terrain's Mesa suites (started once per process) and a small scene on
// an OpenGL ES 3.0 device: quality and render settings, a script mapper with the demo's shader
// texts, and helpers that make solid textures and read pixels back.
#include <cstdint>
#include <string>
#include <vector>

class Material;
class ScriptMapper;
class Shader;
class Texture2D;

namespace terrain_mesa
{
void StartClasses();
// The text of a shader of the demo (data/demo/shaders).
std::string ReadDemoShader(const char* file);

class Scene
{
public:
    Scene(int width, int height);
    ~Scene();
    bool Started() const { return m_Started; }
    const std::string& Error() const { return m_Error; }
    // Loads a demo shader and lists it with the script mapper under its own name.
    Shader* AddShader(const char* file);
    // A 4 x 4 texture of one colour (alpha included), uploaded.
    Texture2D* Solid(uint8_t r, uint8_t g, uint8_t b, uint8_t a);
    // Objects destroyed with the scene (in reverse order).
    void Keep(int32_t instanceID) { m_Objects.push_back(instanceID); }
    std::vector<uint8_t> Pixels(int x, int y, int width, int height);

private:
    bool m_Started = false;
    std::string m_Error;
    std::vector<int32_t> m_Objects;
    ScriptMapper* m_Mapper = nullptr;
};
} // namespace terrain_mesa
