/*
 * Chooses a velocity for one crowd member by trying candidates and keeping the one with the lowest
 * penalty. A caller clears the sampler, adds nearby circles and walls, then asks for a sample.
 * That call first derives per-neighbour data from the position, then scores a disc of candidates
 * and repeats around the best with half the radius. The neighbours stay stored until the next
 * clear.
 */
#include "Runtime/Navigation/ObstacleAvoidance.h"

#include <cfloat>
#include <new>

// Returns null when the allocation fails. The object is built in memory from nmAllocNav, so it
// must go back through destroy and not through delete.
nmVelocitySampler* nmVelocitySampler::create()
{
    void* memory = nmAllocNav(sizeof(nmVelocitySampler));
    return memory != nullptr ? new (memory) nmVelocitySampler() : nullptr;
}

void nmVelocitySampler::destroy(nmVelocitySampler* sampler)
{
    if (sampler == nullptr)
        return;
    sampler->~nmVelocitySampler();
    nmFreeNav(sampler);
}

void nmVelocitySampler::clear()
{
    m_circleCount = 0;
    m_segmentCount = 0;
}

void nmVelocitySampler::addCircle(const float* p, const float* vel, const float* dvel, float rad, float weight)
{
    // A full list ignores further circles without a sign to the caller, so the important
    // neighbours have to be added first.
    if (m_circleCount >= kMaxCircles)
        return;
    Circle& c = m_circles[m_circleCount++];
    nmVcopy(c.p, p);
    nmVcopy(c.vel, vel);
    nmVcopy(c.dvel, dvel);
    c.rad = rad;
    c.weight = weight;
    nmVset(c.dp, 0, 0, 0);
    nmVset(c.np, 0, 0, 0);
}

void nmVelocitySampler::addSegment(const float* p, const float* q)
{
    if (m_segmentCount >= kMaxSegments)
        return;
    Segment& s = m_segments[m_segmentCount++];
    nmVcopy(s.p, p);
    nmVcopy(s.q, q);
    s.touch = 0;
}

void nmVelocitySampler::prepare(const float* pos, const float* dvel)
{
    for (int i = 0; i < m_circleCount; ++i)
    {
        Circle& c = m_circles[i];
        nmVsub(c.dp, c.p, pos);
        // With both centres in one place there is no direction and the division by the length
        // would fail, so x is picked arbitrarily.
        if (nmVlenSqr(c.dp) < 1e-5f)
            c.dp[0] = 1.0f;
        const float len = nmVlen(c.dp);
        nmVscale(c.dp, c.dp, 1.0f / len);
        float dv[3];
        nmVsub(dv, c.dvel, dvel);
        // np points to the side that will be penalised. For a circle ahead at dp (0, 0, 1) that
        // wants to move to +x relative to the member, dv (1, 0, 0) gives 1, so np becomes (1, 0,
        // 0) and passing on the -x side costs less.
        if (dv[0] * c.dp[2] - dv[2] * c.dp[0] < 0.01f)
            nmVset(c.np, -c.dp[2], 0, c.dp[0]);
        else
            nmVset(c.np, c.dp[2], 0, -c.dp[0]);
    }
    for (int i = 0; i < m_segmentCount; ++i)
    {
        Segment& s = m_segments[i];
        float t;
        s.touch = nmPointSegmentDistSqr2D(pos, s.p, s.q, t) < 1e-4f ? 1 : 0;
    }
}

float nmVelocitySampler::scoreSample(const float* v, const float* pos, const float* vel, const float* dvel,
                                     float radius) const
{
    float side = 0.0f;
    float tC = m_params.horizon;
    for (int i = 0; i < m_circleCount; ++i)
    {
        const Circle& c = m_circles[i];
        float vab[3];
        // The weight shares out the avoiding. With vel 1, the circle's velocity -1 and a candidate
        // of 1, weight 0.5 gives a relative speed of 1 and weight 1 gives the full 2.
        for (int k = 0; k < 3; k += 2)
            vab[k] = v[k] - (vel[k] + c.weight * (c.vel[k] - vel[k]));
        vab[1] = 0.0f;
        const float s1 = nmVdot2D(c.dp, vab) * 0.5f + 0.5f;
        const float s2 = nmVdot2D(c.np, vab) * 2.0f;
        side += nmClampf(std::min(s1, s2), 0.0f, 1.0f);
        const float A = nmVdot2D(vab, vab);
        // Without relative motion there is no time of impact, and A is a divisor below. The side
        // term has already been counted.
        if (A < 1e-4f)
            continue;
        float s[3];
        nmVsub(s, c.p, pos);
        const float R = radius + c.rad;
        const float B = nmVdot2D(vab, s);
        // Solves for the times at which the centres are R apart. An offset of 4, closing speed 2
        // and R 1 give A 4, B 8, D 4, hence contact from 1.5 to 2.5.
        const float D = B * B - A * (nmVdot2D(s, s) - R * R);
        if (D < 0.0f)
            continue;
        const float rd = std::sqrt(D);
        float t0 = (B - rd) / A;
        const float t1 = (B + rd) / A;
        // The discs overlap already. Half the time since entry is used, so -1 becomes 0.5, and
        // velocities that leave the overlap quickly score better than those that go deeper.
        if (t0 < 0.0f && t1 > 0.0f)
            t0 = -t0 * 0.5f;
        if (t0 >= 0.0f && t0 < tC)
            tC = t0;
    }
    if (m_circleCount > 0)
        side /= static_cast<float>(m_circleCount);

    float tS = m_params.horizon;
    for (int i = 0; i < m_segmentCount; ++i)
    {
        const Segment& seg = m_segments[i];
        const float ex = seg.q[0] - seg.p[0];
        const float ez = seg.q[2] - seg.p[2];
        if (seg.touch)
        {
            // On a touched wall only the direction counts: for a wall from (0, 0) to (1, 0),
            // velocities with negative z pass. Any other, standing still included, counts as an
            // immediate hit.
            if (ez * v[0] - ex * v[2] > 0.0f)
                continue;
            tS = 0.0f;
            break;
        }
        const float d = ex * v[2] - ez * v[0];
        if (std::fabs(d) < 1e-6f)
            continue;
        const float wx = pos[0] - seg.p[0];
        const float wz = pos[2] - seg.p[2];
        const float t = (ez * wx - ex * wz) / d;
        const float u = (wx * v[2] - wz * v[0]) / d;
        if (t >= 0.0f && u >= 0.0f && u <= 1.0f)
            tS = std::min(tS, t);
    }
    const float dvx = v[0] - dvel[0], dvz = v[2] - dvel[2];
    const float cvx = v[0] - vel[0], cvz = v[2] - vel[2];
    const float vpen = m_params.desiredWeight * std::sqrt(dvx * dvx + dvz * dvz) * m_invMaxSpeed;
    const float vcpen = m_params.currentWeight * std::sqrt(cvx * cvx + cvz * cvz) * m_invMaxSpeed;
    const float spen = m_params.sideWeight * side;
    // Wall times are doubled, so walls weigh less than circles at equal distance in time. The 0.1
    // bounds the term: 10 at time zero, about 0.91 at the full horizon, before weighting.
    const float tpen = m_params.impactWeight * (1.0f / (std::min(2.0f * tS, tC) * m_invHorizon + 0.1f));
    return vpen + vcpen + spen + tpen;
}

int nmVelocitySampler::sampleAdaptive(const float* pos, const float* vel, const float* dvel,
                                      const nmAvoidanceParams& params, float radius, float maxSpeed,
                                      float* newVelocity)
{
    if (m_circleCount == 0 && m_segmentCount == 0)
    {
        nmVcopy(newVelocity, dvel);
        return 0;
    }
    nmVset(newVelocity, 0, 0, 0);
    if (maxSpeed < 1e-5f)
        return 0;
    prepare(pos, dvel);
    m_params = params;
    m_invHorizon = 1.0f / params.horizon;
    m_invMaxSpeed = 1.0f / maxSpeed;

    // Room for the centre and the largest pattern that the clamps below allow. The default 7
    // divisions and 3 rings fill 22 points.
    float pattern[(1 + 4 * 32) * 2];
    int npat = 0;
    const int ndivs = std::max(1, std::min(32, static_cast<int>(params.divisions)));
    const int nrings = std::max(1, std::min(4, static_cast<int>(params.rings)));
    const float da = 6.2831855f / static_cast<float>(ndivs);
    const float dang = std::atan2(dvel[2], dvel[0]);
    pattern[npat * 2 + 0] = 0;
    pattern[npat * 2 + 1] = 0;
    npat++;
    for (int j = 0; j < nrings; ++j)
    {
        const float r = static_cast<float>(nrings - j) / static_cast<float>(nrings);
        // Odd rings are turned by half a step so that their points fall between those of the
        // neighbouring rings.
        const float a = dang + static_cast<float>(j & 1) * 0.5f * da;
        for (int i = 0; i < ndivs; ++i)
        {
            const float ang = a + static_cast<float>(i) * da;
            pattern[npat * 2 + 0] = std::cos(ang) * r;
            pattern[npat * 2 + 1] = std::sin(ang) * r;
            npat++;
        }
    }
    // With bias 0.7 and top speed 2 the disc has radius 0.6 around 0.7 of the desired velocity, so
    // at full desired speed its edge just reaches 2.
    float cr = maxSpeed * (1.0f - params.velocityBias);
    float res[3] = {dvel[0] * params.velocityBias, 0, dvel[2] * params.velocityBias};
    int ns = 0;
    const float limit = (maxSpeed + 0.001f) * (maxSpeed + 0.001f);
    for (int k = 0; k < params.depth; ++k)
    {
        float minPenalty = FLT_MAX;
        float bvel[3] = {0, 0, 0};
        for (int i = 0; i < npat; ++i)
        {
            const float v[3] = {res[0] + pattern[i * 2 + 0] * cr, 0, res[2] + pattern[i * 2 + 1] * cr};
            if (v[0] * v[0] + v[2] * v[2] > limit)
                continue;
            const float penalty = scoreSample(v, pos, vel, dvel, radius);
            ns++;
            if (penalty < minPenalty)
            {
                minPenalty = penalty;
                nmVcopy(bvel, v);
            }
        }
        nmVcopy(res, bvel);
        cr *= 0.5f;
    }
    nmVset(newVelocity, res[0], 0, res[2]);
    return ns;
}
