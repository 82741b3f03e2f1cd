/*
 * Collects closed contours as doubles and turns them into an indexed triangle list by running a
 * GLU tessellator over them. AddContour only stores points; Tessellate replays the stored contours
 * into GLU, whose callbacks write straight into the object's vertex and element arrays through the
 * shared State. Contours stay stored after a run, so a later run triangulates them again together
 * with newer ones.
 */
#include "Runtime/Camera/Outline/Tessellator.h"

#include <GL/glu.h>

#include <array>
#include <deque>

struct Tessellator::State
{
    std::vector<std::vector<double>> contours;
    // Vertex positions handed to GLU: they must stay put until the polygon ends.
    std::deque<std::array<double, 3>> coords;
    std::vector<float>* vertices = nullptr;
    std::vector<int>* elements = nullptr;
    // Indices of the triangle being assembled, fewer than three between callbacks.
    std::vector<int> pending;
    bool failed = false;
};

namespace
{
intptr_t AddTessVertex(Tessellator::State& state, double x, double y);

void GLAPIENTRY TessBegin(GLenum, void*) {}
void GLAPIENTRY TessEdgeFlag(GLboolean, void*) {}
void GLAPIENTRY TessEnd(void*) {}
}

struct TessCallbacks
{
    static void GLAPIENTRY Vertex(void* vertex, void* user)
    {
        auto& state = *static_cast<Tessellator::State*>(user);
        // Undoes the + 1 of AddTessVertex: the first vertex is stored as 1 and becomes index 0.
        state.pending.push_back(static_cast<int>(reinterpret_cast<intptr_t>(vertex)) - 1);
        if (state.pending.size() == 3)
        {
            state.elements->insert(state.elements->end(), state.pending.begin(), state.pending.end());
            state.pending.clear();
        }
    }
    // GLU calls this where edges cross or points coincide. The new position is appended like an
    // input vertex, so indices already handed out stay valid.
    static void GLAPIENTRY Combine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* user)
    {
        auto& state = *static_cast<Tessellator::State*>(user);
        *out = reinterpret_cast<void*>(AddTessVertex(state, coords[0], coords[1]));
    }
    static void GLAPIENTRY Error(GLenum, void* user) { static_cast<Tessellator::State*>(user)->failed = true; }
};

namespace
{
// Vertex data pointers carry index + 1, so that no vertex is a null pointer.
intptr_t AddTessVertex(Tessellator::State& state, double x, double y)
{
    state.vertices->push_back(static_cast<float>(x));
    state.vertices->push_back(static_cast<float>(y));
    // The size is taken after both pushes, so the first vertex gives 2 / 2 = 1.
    return static_cast<intptr_t>(state.vertices->size() / 2);
}
}

Tessellator::Tessellator() : m_State(new State) {}

// Defined here because unique_ptr needs the complete State to delete it.
Tessellator::~Tessellator() = default;

void Tessellator::AddContour(const void* points, int strideBytes, int count)
{
    std::vector<double> contour;
    const auto* bytes = static_cast<const unsigned char*>(points);
    for (int i = 0; i < count; ++i)
    {
        // Only the first two floats of a record are read: with a stride of 32, point 2 comes from
        // byte 64.
        const auto* xy = reinterpret_cast<const float*>(bytes + static_cast<size_t>(i) * static_cast<size_t>(strideBytes));
        contour.push_back(xy[0]);
        contour.push_back(xy[1]);
    }
    m_State->contours.push_back(std::move(contour));
}

bool Tessellator::Tessellate(TessWindingRule rule)
{
    m_Vertices.clear();
    m_Elements.clear();
    State& state = *m_State;
    state.vertices = &m_Vertices;
    state.elements = &m_Elements;
    state.pending.clear();
    state.coords.clear();
    state.failed = false;
    GLUtesselator* tess = gluNewTess();
    if (tess == nullptr)
        return false;
    using Callback = void(GLAPIENTRY*)();
    gluTessCallback(tess, GLU_TESS_BEGIN_DATA, reinterpret_cast<Callback>(&TessBegin));
    // With an edge-flag callback the tessellator gives separate triangles only.
    gluTessCallback(tess, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<Callback>(&TessEdgeFlag));
    gluTessCallback(tess, GLU_TESS_VERTEX_DATA, reinterpret_cast<Callback>(&TessCallbacks::Vertex));
    gluTessCallback(tess, GLU_TESS_COMBINE_DATA, reinterpret_cast<Callback>(&TessCallbacks::Combine));
    gluTessCallback(tess, GLU_TESS_END_DATA, reinterpret_cast<Callback>(&TessEnd));
    gluTessCallback(tess, GLU_TESS_ERROR_DATA, reinterpret_cast<Callback>(&TessCallbacks::Error));
    // Odd makes a nested contour a hole whatever its direction; non-zero does so only if it runs
    // the opposite way (1 - 1 = 0).
    gluTessProperty(tess, GLU_TESS_WINDING_RULE,
                    rule == kTessWindingNonZero ? GLU_TESS_WINDING_NONZERO : GLU_TESS_WINDING_ODD);
    // A fixed normal keeps GLU from deriving one from the points, so the facing of the triangles
    // doesn't depend on the contours' direction.
    gluTessNormal(tess, 0, 0, 1);
    // The state passed here reaches every _DATA callback as its last argument.
    gluTessBeginPolygon(tess, &state);
    for (const std::vector<double>& contour : state.contours)
    {
        gluTessBeginContour(tess);
        for (size_t i = 0; i + 1 < contour.size(); i += 2)
        {
            const intptr_t id = AddTessVertex(state, contour[i], contour[i + 1]);
            state.coords.push_back({contour[i], contour[i + 1], 0.0});
            gluTessVertex(tess, state.coords.back().data(), reinterpret_cast<void*>(id));
        }
        gluTessEndContour(tess);
    }
    gluTessEndPolygon(tess);
    gluDeleteTess(tess);
    if (state.failed)
    {
        // Triangles emitted before the error are dropped; the vertices stay.
        m_Elements.clear();
        return false;
    }
    return true;
}
