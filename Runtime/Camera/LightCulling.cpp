/*
 * Picks the lights that matter to a camera and tells each object and the device which of them to
 * use. Camera setup derives the view direction, the planes and the shadow distance that the later
 * steps read, so it has to run first. Light culling then walks the global light list, bounds spot
 * and point lights with spheres, tests these against the planes, and writes a visible-light list
 * in a fixed order of groups with a count for each. The per-object step turns those counts back
 * into index ranges, so the order and the counts must agree. The last functions turn a light's
 * screen rectangle into a device scissor and put the former scissor back.
 */
#include "Runtime/Camera/LightCulling.h"

#include <algorithm>
#include <cmath>

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/Culling.h"
#include "Runtime/Camera/Light.h"
#include "Runtime/GfxDevice/DeviceMatrixSaver.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Player/QualitySettings.h"
#include "Runtime/Shaders/Prismel/ShaderTags.h"
#include "base/Logging.h"
#include "platform/occlusionkit/OcclusionBuffer.h"

namespace LightCullingUnit
{
// Stands for unbounded: the start values of the screen-rectangle search and the half-size of a
// directional light's box.
constexpr float kInfinity = 1e30f;

// Bounds a spot or point light by a sphere around its position, for the plane, occlusion and
// shadow tests. The light pointer comes from the global list and is not owned.
struct LightSphere
{
    Light* light;
    Vector3f center;
    float radius;
};

// Gives null while there are no quality settings; callers then go without shadow distance and
// shadow sphere.
const QualitySetting* CurrentQuality()
{
    const QualitySettings* quality = GetQualitySettings();
    return quality != nullptr ? &quality->GetCurrent() : nullptr;
}

// Vectors no longer than 1e-5 become zero, which avoids dividing by a vanishing length.
Vector3f NormalizedOrZero(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length > 1e-5f ? v / length : Vector3f(0.0f, 0.0f, 0.0f);
}

// Rates a directional light by intensity times the weighted brightness of its own colour, not the
// derived final colour. CullLights needs a score above 0, so a light that gets 0 here cannot
// become the main light.
float MainLightScore(const Light& light)
{
    if (light.GetRenderMode() == 2 || light.GetType() == kLightArea ||
        (light.IsActuallyLightmapped() && light.GetLightmapping() == 2))
        return 0.0f;
    const ColorRGBAf& c = light.GetColor();
    float score = light.GetIntensity() * (0.3f * c.r + 0.59f * c.g + 0.11f * c.b);
    // Shadows outweigh brightness: a white light of intensity 0.5 with shadows scores 8 and beats
    // a white one of intensity 7 without.
    if (light.GetShadows().m_Type != 0)
        score *= 16.0f;
    return score;
}

void FillCommon(const Light& light, VisibleLight& out)
{
    out.light = const_cast<Light*>(&light);
    out.cullingMask = light.GetCullingMask();
    // A cookie ID alone is not enough; it must also resolve to an object.
    out.hasCookie = light.GetCookieID() != 0 && PPtrResolve(light.GetCookieID()) != nullptr;
    out.renderMode = light.GetRenderMode();
    out.type = light.GetType();
    // The lightmapping setting counts only once the light has actually been lightmapped; until
    // then the mode is 0. Area lights get 2 regardless.
    out.lightmappingMode = light.GetType() == kLightArea ? 2 : (light.IsActuallyLightmapped() ? light.GetLightmapping() : 0);
}

// The five corners of a spot light's cone: the apex, then the cap at the range.
void SpotCorners(const Light& light, Vector3f out[5])
{
    const Matrix4x4f& worldToLight = light.GetWorldToLightMatrix();
    Matrix4x4f lightToWorld;
    worldToLight.InvertAffine(lightToWorld);
    const float range = light.GetRange();
    // Dividing by the cotangent multiplies by the tangent: with range 10 and cotangent 1 the cap
    // reaches 10 to each side. Corners 1 to 4 go round the cap in order, which
    // ComputeLightScreenRect needs to build the side faces from neighbours.
    const float half = range / light.GetCotanHalfSpotAngle();
    const Vector3f local[5] = {Vector3f(0, 0, 0), Vector3f(-half, -half, range), Vector3f(half, -half, range),
                               Vector3f(half, half, range), Vector3f(-half, half, range)};
    TransformPoints3x4(lightToWorld, local, out, 5);
}

// Depth along the view direction, measured from the camera's position; points behind the camera
// are negative.
float DepthOf(const CameraCullingParameters& p, const Vector3f& point)
{
    return Dot(p.viewDirection, point) - p.viewPlaneOffset;
}

// Fills the entry of a spot or point light: its box, whether it touches the near and far planes,
// and whether it may cast shadows in this view. It may clear the on-screen flag again, but the
// caller still adds and counts the entry, so the group ranges stay right.
void FillVisibleLocalLight(const CameraCullingParameters& p, const LightSphere& sphere, bool inView, float fade,
                           const Rectf& rect, bool shadowsPossible, VisibleLight& out)
{
    const Light& light = *sphere.light;
    FillCommon(light, out);
    out.offScreen = inView ? 0 : 1;
    out.onScreen = inView ? 1 : 0;
    out.fade = fade;
    out.screenRect = rect;
    const float nearClip = p.camera != nullptr ? p.camera->GetNear() : p.projectionNear;
    const float farClip = p.camera != nullptr ? p.camera->GetFar() : p.projectionFar;
    const float z = DepthOf(p, sphere.center);
    const float r = sphere.radius;
    float nearest = z - r;
    if (light.GetType() == kLightPoint)
    {
        out.bounds = AABB(sphere.center, Vector3f(r, r, r));
        // The radius is widened by 1.27 and the plane by a thousandth, so the test errs towards
        // touching. With radius 10 at depth 12 the result is 12 - 12.7 = -0.7, which counts as
        // touching although the sphere itself starts at depth 2.
        out.touchesNearPlane = z - 1.27f * r <= 1.001f * nearClip;
        out.touchesFarPlane = z + 1.27f * r >= 0.999f * farClip;
    }
    else
    {
        Vector3f corners[5];
        SpotCorners(light, corners);
        float lowest = DepthOf(p, corners[0]);
        float highest = lowest;
        AABB box(corners[0], Vector3f(0, 0, 0));
        for (int i = 1; i < 5; ++i)
        {
            const float d = DepthOf(p, corners[i]);
            lowest = std::min(lowest, d);
            highest = std::max(highest, d);
            EncapsulateAABB(box, corners[i]);
        }
        out.touchesNearPlane = lowest <= 1.001f * nearClip;
        out.touchesFarPlane = highest >= 0.999f * farClip;
        // Both values are lower limits of the spot's depth, so the larger is the tighter one. With
        // the apex at depth 5, the cap beyond it and a radius of 14, the corners give 5 where the
        // sphere would give -9.
        nearest = std::max(lowest, z - r);
        if (nearest > farClip)
        {
            out.onScreen = 0;
            out.screenRect = Rectf(0, 0, 0, 0);
        }
        out.bounds = box;
    }
    bool casts = false;
    // Shadows need the nearest part of the light to be within the shadow distance. With a shadow
    // sphere in use, the light's sphere must also reach it, and then the light's box must too.
    if (nearest < p.shadowDistance)
    {
        casts = shadowsPossible;
        if (casts && p.useShadowCullingSphere)
        {
            const float reach = r + p.shadowCullRadius;
            if (SqrMagnitude(sphere.center - p.shadowCullCenter) > reach * reach ||
                !IntersectsShadowCullingRegion(p, out.bounds))
                casts = false;
        }
    }
    out.castsShadowsInView = casts ? 1 : 0;
    // A mode 1 light that casts no shadows in this view is taken off the screen, though its entry
    // stays in the list.
    if (out.lightmappingMode == 1 && !casts)
    {
        out.onScreen = 0;
        out.screenRect = Rectf(0, 0, 0, 0);
    }
}

// Clips the polygon to the part in front of the plane (dot(n, x) >= d).
void ClipPolygon(const std::vector<Vector3f>& in, const Vector3f& n, float d, std::vector<Vector3f>& out)
{
    // The output is cleared before the input is read, so the two must be different vectors. A
    // polygon wholly behind the plane leaves it empty.
    out.clear();
    const size_t count = in.size();
    for (size_t i = 0; i < count; ++i)
    {
        const Vector3f& a = in[i];
        const Vector3f& b = in[(i + 1) % count];
        const float da = Dot(n, a) - d;
        const float db = Dot(n, b) - d;
        if (da >= 0.0f)
            out.push_back(a);
        // An edge that crosses the plane adds the crossing point: with da = 3 and db = -1 it lies
        // 3/4 of the way from a to b. The divisor cannot be 0, as one distance is negative and the
        // other is not.
        if ((da >= 0.0f) != (db >= 0.0f))
            out.push_back(a + (b - a) * (da / (da - db)));
    }
}
} // namespace LightCullingUnit

// Finds the sphere around the shadowed part of the view. When it returns false it has written
// neither output, so the caller's own start values stand.
bool ComputeShadowCullingSphere(Camera& camera, Vector3f& center, float& radius)
{
    const QualitySetting* quality = LightCullingUnit::CurrentQuality();
    if (quality == nullptr || quality->shadowProjection == 0)
        return false;
    const float distance = std::min(camera.GetFar(), quality->shadowDistance);
    // The sphere's far side always lands on the shadow distance, since k and 1 - k add up to 1.
    // With a 60 degree view and distance 100, k is about 0.267: the centre is 26.7 ahead and the
    // radius 73.3.
    const float k = ShadowSphereOffsetFactor(camera);
    const Matrix4x4f cameraToWorld = camera.GetCameraToWorldMatrix();
    // The camera looks down its local -z axis, hence the minus sign on the matrix's third column.
    const Vector3f forward =
        -LightCullingUnit::NormalizedOrZero(Vector3f(cameraToWorld.Get(0, 2), cameraToWorld.Get(1, 2), cameraToWorld.Get(2, 2)));
    center = camera.GetPosition() + forward * (k * distance);
    radius = (1.0f - k) * distance;
    return true;
}

// A wider view pulls the sphere back towards the camera: 90 degrees gives 0.2, and 180 or more
// gives 0.
float ShadowSphereOffsetFactor(Camera& camera)
{
    const float f = 1.0f - camera.GetFov() / 180.0f;
    if (f < 0.0f)
        return 0.0f;
    if (f > 1.0f)
        return 0.4f;
    return 0.4f * f;
}

// Derives what culling reads from the camera. The order matters: the view direction feeds the
// plane offset, and both feed the near and far planes.
void SetupCameraCullingParameters(Camera& camera, const Vector3f& viewPosition, const SceneCullingParameters* cull,
                                  CameraCullingParameters& out)
{
    out.camera = &camera;
    out.viewPosition = viewPosition;
    out.cull = cull;
    // The replacement shader the camera renders with now (a standalone render sets it for its
    // own cull): projectors draw nothing for such renders.
    const int32_t replacement = camera.GetReplacementShaderID();
    out.replacementShader = replacement != 0 ? PPtrResolve(replacement) : nullptr;
    // The tag counts only when the replacement shader resolves and the tag is not empty; otherwise
    // the tag ID is 0.
    out.replacementTagSet = out.replacementShader != nullptr && !camera.GetReplacementTag().empty() ? 1 : 0;
    out.replacementTag = out.replacementTagSet ? Prismel::GetTagID(camera.GetReplacementTag()) : 0;
    const Matrix4x4f cameraToWorld = camera.GetCameraToWorldMatrix();
    out.viewDirection =
        LightCullingUnit::NormalizedOrZero(-Vector3f(cameraToWorld.Get(0, 2), cameraToWorld.Get(1, 2), cameraToWorld.Get(2, 2)));
    const QualitySetting* quality = LightCullingUnit::CurrentQuality();
    // Without quality settings this is 0, so CullLights finds no shadows possible for a camera
    // with a positive near plane.
    out.shadowDistance = std::min(camera.GetFar(), quality != nullptr ? quality->shadowDistance : 0.0f);
    out.projectionNear = camera.GetProjectionNear();
    out.projectionFar = camera.GetProjectionFar();
    out.shadowDistanceRatio = out.projectionFar != 0.0f ? out.shadowDistance / out.projectionFar : 0.0f;
    const Rectf target = camera.GetRenderTargetRect(true);
    out.targetSize[0] = target.width;
    out.targetSize[1] = target.height;

    out.worldToClip = camera.GetWorldToClipMatrix();
    out.worldToClip.Invert(out.clipToWorld);
    out.shadowWorldToClip = out.worldToClip;
    Vector3f corners[8];
    GetFrustumCorners(out.clipToWorld, corners);
    bool oblique = false;
    // Checks that the projection is a plain one seen from the view position. Each near corner,
    // moved out along its ray by far / near, should meet its far corner; a miss of more than a
    // tenth of the edge's length counts as oblique. A near distance of 0 would divide by zero, so
    // the check is skipped.
    if (out.projectionNear != 0.0f)
    {
        for (int edge = 0; edge < 4 && !oblique; ++edge)
        {
            const Vector3f& a = corners[edge];
            const Vector3f& b = corners[edge + 4];
            const Vector3f p = viewPosition + (a - viewPosition) * (out.projectionFar / out.projectionNear);
            oblique = SqrMagnitude(p - b) > 0.01f * SqrMagnitude(b - a);
        }
    }
    if (oblique)
    {
        Matrix4x4f projection;
        camera.CalculateProjectionWithNearFar(projection, camera.GetNear(), camera.GetFar());
        projection.Multiply(camera.GetWorldToCameraMatrix());
        // The planes come from a projection rebuilt with the camera's near and far distances. From
        // here clipToWorld is the inverse of this matrix, while worldToClip keeps the camera's own
        // and still serves the screen rectangles.
        out.shadowWorldToClip = projection;
        out.shadowWorldToClip.Invert(out.clipToWorld);
    }

    out.viewPlaneOffset = Dot(out.viewDirection, camera.GetPosition());
    ExtractProjectionPlanes(out.shadowWorldToClip, out.shadowPlanes);
    // Replaces the extracted near and far planes with ones built from the view direction, so it
    // must follow the extraction. Normals point inwards; with an offset of 5 and near 0.3 the near
    // plane's distance is -5.3. The far plane sits at the shadow distance.
    out.shadowPlanes[4] = Plane(out.viewDirection, -(out.viewPlaneOffset + camera.GetNear()));
    out.shadowPlanes[5] = Plane(-out.viewDirection, out.viewPlaneOffset + out.shadowDistance);
    for (int i = 0; i < 6; ++i)
        out.cullingPlanes[i] = out.shadowPlanes[i];
    // The culling planes differ from the shadow planes only here: their far plane lies at the
    // camera's far distance.
    out.cullingPlanes[5].distance = out.viewPlaneOffset + camera.GetFar();

    // These values stay when there is no shadow sphere. The radius is huge, yet its square of 1e30
    // still fits a float.
    out.shadowCullCenter = Vector3f(0, 0, 0);
    out.shadowCullRadius = 1e15f;
    out.useShadowCullingSphere = ComputeShadowCullingSphere(camera, out.shadowCullCenter, out.shadowCullRadius) ? 1 : 0;
    out.shadowCullSquareRadius = out.shadowCullRadius * out.shadowCullRadius;

    const float* distances = camera.GetLayerCullDistances();
    std::copy(distances, distances + 32, out.layerCullDistances);
    out.sphericalLayerCulling = camera.GetLayerCullSpherical() ? 1 : 0;
}

// Without a shadow sphere only the plane at the shadow distance is tested. With one, a box centre
// inside the sphere settles it at once; otherwise the box's closest point decides.
bool IntersectsShadowCullingRegion(const CameraCullingParameters& p, const AABB& box)
{
    if (!p.useShadowCullingSphere)
        return IntersectAABBPlanes(box, &p.shadowPlanes[5], 1);
    if (SqrMagnitude(box.m_Center - p.shadowCullCenter) < p.shadowCullSquareRadius)
        return true;
    float sqrDistance = 0.0f;
    ClosestPointOnAABB(p.shadowCullCenter, box, sqrDistance);
    return sqrDistance < p.shadowCullSquareRadius;
}

// Clips the light volume's faces to the front of the near plane, projects what is left and returns
// its extent as a rectangle in 0 to 1 view units. The light matrix is read only for a point
// light's position. A true result can still carry a zero or negative width or height, when the
// light lies off to one side, so callers must check both.
bool ComputeLightScreenRect(const CameraCullingParameters& p, const Light& light, const Matrix4x4f& lightMatrix,
                            Rectf& out)
{
    using LightCullingUnit::ClipPolygon;
    // The light volume's faces (six quads of a point light's box, a spot's base and four
    // sides), in fixed storage: this runs per light and camera each frame.
    Vector3f faces[6][4];
    int faceSizes[6] = {};
    int faceCount = 0;
    const float range = light.GetRange();
    if (light.GetType() == kLightPoint)
    {
        const Vector3f c(lightMatrix.Get(0, 3), lightMatrix.Get(1, 3), lightMatrix.Get(2, 3));
        Vector3f k[8];
        GetAABBCorners(AABB(c, Vector3f(range, range, range)), k);
        // Relies on each bit of a corner's index choosing the side on one axis. Each quad holds
        // one bit fixed and goes round the other two, so its edges never cut across the face.
        const int quads[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
        for (const auto& q : quads)
        {
            for (int j = 0; j < 4; ++j)
                faces[faceCount][j] = k[q[j]];
            faceSizes[faceCount++] = 4;
        }
    }
    else
    {
        Vector3f k[5];
        LightCullingUnit::SpotCorners(light, k);
        for (int j = 0; j < 4; ++j)
            faces[0][j] = k[1 + j];
        faceSizes[faceCount++] = 4;
        // The remainder closes the pyramid: the last side joins corners 4 and 1.
        for (int i = 0; i < 4; ++i)
        {
            faces[faceCount][0] = k[0];
            faces[faceCount][1] = k[1 + i];
            faces[faceCount][2] = k[1 + (i + 1) % 4];
            faceSizes[faceCount++] = 3;
        }
    }
    const Vector3f P = p.viewPosition + p.viewDirection * p.projectionNear;
    // Moves the clip plane slightly forward, in proportion to the sizes involved, so that a fixed
    // step is not lost to rounding far from the origin. With range 10 and a plane at 90 the push
    // is 0.01.
    const float push = 1e-4f * (range + std::fabs(Dot(P, p.viewDirection)));
    const float planeDistance = Dot(p.viewDirection, P) + push;
    float minX = LightCullingUnit::kInfinity, minY = LightCullingUnit::kInfinity;
    float maxX = -LightCullingUnit::kInfinity, maxY = -LightCullingUnit::kInfinity;
    static thread_local std::vector<Vector3f> face;
    static thread_local std::vector<Vector3f> clipped;
    const Matrix4x4f& m = p.worldToClip;
    for (int f = 0; f < faceCount; ++f)
    {
        face.assign(faces[f], faces[f] + faceSizes[f]);
        ClipPolygon(face, p.viewDirection, planeDistance, clipped);
        for (const Vector3f& v : clipped)
        {
            const float w = m.Get(3, 0) * v.x + m.Get(3, 1) * v.y + m.Get(3, 2) * v.z + m.Get(3, 3);
            float x = 0.0f, y = 0.0f;
            // A point with almost no w cannot be divided and counts as the screen's centre.
            if (std::fabs(w) > 1e-7f)
            {
                x = (m.Get(0, 0) * v.x + m.Get(0, 1) * v.y + m.Get(0, 2) * v.z + m.Get(0, 3)) / w;
                y = (m.Get(1, 0) * v.x + m.Get(1, 1) * v.y + m.Get(1, 2) * v.z + m.Get(1, 3)) / w;
            }
            minX = std::min(minX, x);
            minY = std::min(minY, y);
            maxX = std::max(maxX, x);
            maxY = std::max(maxY, y);
        }
    }
    // The limits are still inverted if no vertex survived the clipping. This must come before the
    // clamp, which would hide the difference.
    if (minX > maxX || minY > maxY)
        return false;
    minX = std::max(minX, -1.0f);
    minY = std::max(minY, -1.0f);
    maxX = std::min(maxX, 1.0f);
    maxY = std::min(maxY, 1.0f);
    // Maps -1..1 to 0..1: an x extent of -0.5 to 2 is clamped to 1 and gives x 0.25 and width
    // 0.75.
    out = Rectf((minX + 1.0f) * 0.5f, (minY + 1.0f) * 0.5f, (maxX - minX) * 0.5f, (maxY - minY) * 0.5f);
    return maxX > minX || maxY > minY;
}

// Gathers candidates, sorts them by their distance from the planes, then writes directional
// lights, spots, points, off-screen spots and off-screen points, in that order.
void CullLights(const Plane* planes, int planeCount, const CameraCullingParameters& p, VisibleLightList& out)
{
    using namespace LightCullingUnit;
    out.Clear();
    Camera* camera = p.camera;
    const float farClip = camera != nullptr ? camera->GetFar() : p.projectionFar;
    const float nearClip = camera != nullptr ? camera->GetNear() : p.projectionNear;
    const bool shadowsPossible = p.shadowDistance > nearClip;
    // Without a camera, lights on any layer qualify.
    const uint32_t cameraMask = camera != nullptr ? camera->GetCullingMask() : 0xFFFFFFFFu;
    (void)farClip;

    // Kept from call to call: a frame culls its lights without allocating.
    static thread_local std::vector<Light*> directional;
    // The two lists below store indices into this one, so it must not be reordered once they are
    // being filled.
    static thread_local std::vector<LightSphere> spheres;
    static thread_local std::vector<size_t> inView;
    static thread_local std::vector<std::pair<size_t, float>> offScreen;
    directional.clear();
    spheres.clear();
    inView.clear();
    offScreen.clear();
    for (Light* light = Light::GetFirstListed(); light != nullptr; light = light->GetNextListed())
    {
        const int type = light->GetType();
        if (type == kLightArea || (light->IsActuallyLightmapped() && light->GetLightmapping() == 2) ||
            (light->GetCullingMask() & cameraMask) == 0 || light->GetIntensity() < 0.01f || !light->HasUsableVolume())
            continue;
        if (type == kLightDirectional)
            directional.push_back(light);
        else if (type == kLightSpot || type == kLightPoint)
        {
            float radius = light->GetRange();
            // The cone's rim lies farther from the apex than the range: range 10 with an inverse
            // cosine of 1.414 gives a radius of 14.14.
            if (type == kLightSpot)
                radius *= light->GetInvCosHalfSpotAngle();
            spheres.push_back({light, light->GetWorldPosition(), radius});
        }
        else
            ErrorStringObject("Unsupported light type", light->GetInstanceID());
    }

    for (size_t i = 0; i < spheres.size(); ++i)
    {
        // A light whose sphere reaches inside the planes is in view. One up to another radius away
        // is kept as off-screen and fades out: with radius 10, distance 15 gives 0.5, and from 20
        // on the light is dropped.
        const float d = PointDistanceOutsidePlanes(spheres[i].center, planes, planeCount);
        const float r = spheres[i].radius;
        if (d < r)
            inView.push_back(i);
        else if (d < 2.0f * r)
            offScreen.push_back({i, 1.0f - (d - r) / r});
    }
    // Occluded lights are dropped altogether; they do not move to the off-screen list.
    if (p.occlusionBuffer != nullptr)
        std::erase_if(inView, [&](size_t index) {
            const Vector3f& c = spheres[index].center;
            const float r = spheres[index].radius;
            return p.occlusionBuffer->IsOccluded(
                occlusionkit::Box{{c.x - r, c.y - r, c.z - r}, {c.x + r, c.y + r, c.z + r}});
        });

    // Directional lights: the best-scoring one first as the main light.
    int best = -1;
    float bestScore = 0.0f;
    for (size_t i = 0; i < directional.size(); ++i)
    {
        const float score = MainLightScore(*directional[i]);
        // The strict comparison lets the earlier light in the list win a tie.
        if (score > bestScore)
        {
            bestScore = score;
            best = static_cast<int>(i);
        }
    }
    auto addDirectional = [&](Light* light) {
        VisibleLight v;
        FillCommon(*light, v);
        // A directional light reaches everywhere, so it gets the whole screen, an unbounded box
        // and no distance test for shadows.
        v.castsShadowsInView = 1;
        v.onScreen = 1;
        v.bounds = AABB(Vector3f(0, 0, 0), Vector3f(kInfinity, kInfinity, kInfinity));
        v.screenRect = Rectf(0, 0, 1, 1);
        out.lights.push_back(v);
    };
    if (best >= 0)
    {
        addDirectional(directional[static_cast<size_t>(best)]);
        out.hasMainLight = 1;
    }
    // The others follow in list order. The first entry is the main light only if hasMainLight is
    // set.
    for (size_t i = 0; i < directional.size(); ++i)
        if (static_cast<int>(i) != best)
            addDirectional(directional[i]);
    out.directionalCount = directional.size();

    // One pass per type puts the spots before the points, as the index ranges require.
    for (int pass = 0; pass < 2; ++pass)
    {
        const int wanted = pass == 0 ? kLightSpot : kLightPoint;
        uint64_t written = 0;
        for (size_t index : inView)
        {
            const LightSphere& sphere = spheres[index];
            if (sphere.light->GetType() != wanted)
                continue;
            Rectf rect;
            Matrix4x4f lightMatrix;
            sphere.light->GetWorldToLightMatrix().InvertAffine(lightMatrix);
            // A light whose sphere is in view but whose volume yields no rectangle becomes an
            // off-screen light at full fade. The off-screen passes must therefore run after this
            // loop.
            if (!ComputeLightScreenRect(p, *sphere.light, lightMatrix, rect))
            {
                offScreen.push_back({index, 1.0f});
                continue;
            }
            // Also catches the negative sizes of lights beside the screen; these are dropped and
            // not listed as off-screen.
            if (rect.width <= 1e-5f || rect.height <= 1e-5f)
                continue;
            VisibleLight v;
            FillVisibleLocalLight(p, sphere, true, 1.0f, rect, shadowsPossible, v);
            out.lights.push_back(v);
            ++written;
        }
        (pass == 0 ? out.spotCount : out.pointCount) = written;
    }
    for (int pass = 0; pass < 2; ++pass)
    {
        const int wanted = pass == 0 ? kLightSpot : kLightPoint;
        uint64_t written = 0;
        for (const auto& entry : offScreen)
        {
            const LightSphere& sphere = spheres[entry.first];
            if (sphere.light->GetType() != wanted)
                continue;
            VisibleLight v;
            FillVisibleLocalLight(p, sphere, false, entry.second, Rectf(0, 0, 0, 0), shadowsPossible, v);
            v.onScreen = 0;
            v.screenRect = Rectf(0, 0, 0, 0);
            out.lights.push_back(v);
            ++written;
        }
        (pass == 0 ? out.offScreenSpotCount : out.offScreenPointCount) = written;
    }
}

// Appends the indices of the lights that reach one object, without clearing the output first.
// Cheap tests run first: the layer, the lightmapping mode and the world boxes, then an exact test
// in the object's local space.
void BuildObjectLightList(const VisibleLightList& list, const AABB& worldBox, const AABB& localBox,
                          const Matrix4x4f& worldMatrix, int rendererType, uint32_t layerBit, bool lightmapped,
                          bool dualLightmaps, float inverseScale, std::vector<int32_t>& out)
{
    // Rebuilds the group limits from the counts: 2 directional lights, 3 spots and 4 points give
    // spots at 2 to 4 and points at 5 to 8.
    const uint64_t spotEnd = list.directionalCount + list.spotCount;
    const uint64_t pointEnd = spotEnd + list.pointCount;
    const uint64_t offSpotEnd = pointEnd + list.offScreenSpotCount;
    for (size_t i = 0; i < list.lights.size(); ++i)
    {
        const VisibleLight& v = list.lights[i];
        if ((v.cullingMask & layerBit) == 0)
            continue;
        // A lightmapped object takes a mode 1 light only when dual lightmaps are in use.
        if (lightmapped && v.lightmappingMode == 1 && !dualLightmaps)
            continue;
        if (i < list.directionalCount)
        {
            out.push_back(static_cast<int32_t>(i));
            continue;
        }
        const bool spot = (i < spotEnd) || (i >= pointEnd && i < offSpotEnd);
        if (!IntersectAABBAABB(worldBox, v.bounds))
            continue;
        const Light& light = *v.light;
        if (spot)
        {
            Matrix4x4f frustum;
            const float range = light.GetRange();
            frustum.SetPerspectiveCotan(light.GetCotanHalfSpotAngle(), std::max(range * 1e-5f, 1e-4f), range);
            Matrix4x4f flip;
            // The light shines along +z while the projection expects -z in front, so z is mirrored
            // in between.
            flip.SetScale(Vector3f(1.0f, 1.0f, -1.0f));
            frustum.Multiply(flip);
            frustum.Multiply(light.GetWorldToLightMatrix());
            // With the object's matrix included, the planes come out in local space and can be
            // tested against the tighter local box.
            frustum.Multiply(worldMatrix);
            Plane planes[6];
            ExtractProjectionPlanes(frustum, planes);
            if (!IntersectAABBPlanes(localBox, planes, 6))
                continue;
            out.push_back(static_cast<int32_t>(i));
            continue;
        }
        // For this renderer type the overlap of the world boxes is enough.
        if (rendererType == 4)
        {
            out.push_back(static_cast<int32_t>(i));
            continue;
        }
        const Vector3f c = light.GetWorldPosition();
        const Vector3f t(worldMatrix.Get(0, 3), worldMatrix.Get(1, 3), worldMatrix.Get(2, 3));
        // Each matrix axis has the length of the scale, so the dot product carries the scale twice
        // and is divided by its square. At scale 2, a light 6 units away along x gives 12 * 0.25 =
        // 3. This needs a uniform scale whose inverse is passed in; the range shrinks by the same
        // factor.
        const float s2 = inverseScale * inverseScale;
        Vector3f local;
        for (int axis = 0; axis < 3; ++axis)
        {
            const Vector3f a(worldMatrix.Get(0, axis), worldMatrix.Get(1, axis), worldMatrix.Get(2, axis));
            local[axis] = Dot(c - t, a) * s2;
        }
        if (IntersectAABBSphere(localBox, local, light.GetRange() * inverseScale))
            out.push_back(static_cast<int32_t>(i));
    }
}

// Converts a rectangle measured from the bottom to one measured from the top, where the device
// needs it. With a render texture bound it stays as it is.
RectInt32 FlipRectForDevice(GfxDevice& device, const RectInt32& rect)
{
    if (device.UsesOpenGLTextureCoords() && !device.GetInvertProjection())
        return rect;
    if (IsRenderTextureBound(device))
        return rect;
    const int height = device.GetCurrentTargetHeight();
    RectInt32 out = rect;
    // At target height 600, y 100 and height 200 become y 300 and height 200. A rectangle reaching
    // over the top edge is cut: y 500 and height 200 become y 0 and height 100.
    out.y = std::max(0, height - (rect.y + rect.height));
    out.height = (height - rect.y) - out.y;
    return out;
}

void SetLightScissorRect(const Rectf& rect, const RectInt32& viewport, bool noOffset, GfxDevice& device)
{
    Rectf pixels(rect.x * viewport.width, rect.y * viewport.height, rect.width * viewport.width,
                 rect.height * viewport.height);
    // The offset goes in before the flip, because the flip measures against the height of the
    // whole target.
    if (!noOffset)
    {
        pixels.x += static_cast<float>(viewport.x);
        pixels.y += static_cast<float>(viewport.y);
    }
    const RectInt32 r = FlipRectForDevice(device, RectfToRectInt(pixels));
    device.SetScissorRect(r.x, r.y, r.width, r.height);
}

// Puts back a scissor state the caller saved; the rectangle is read only if the scissor was
// enabled.
void RestoreScissor(bool enabled, const int rect[4], GfxDevice& device)
{
    if (enabled)
        device.SetScissorRect(rect[0], rect[1], rect[2], rect[3]);
    else
        device.DisableScissor();
}
