// The crowd's per-member stages: neighbours, walls and corners, off-mesh links, steering,
// velocity planning against obstacles, advancing, collision resolution, link traversal and the
// members that settle at their ends.
#include <cfloat>
#include <cstring>

#include "Runtime/Navigation/Crowd.h"
#include "Runtime/Navigation/CrowdInternal.h"

namespace
{
// Length in the ground plane; height is left out because the directions built from it are
// horizontal.
float Len2D(const float* v) { return std::sqrt(v[0] * v[0] + v[2] * v[2]); }
}

// Fills the member's neighbour list from the grid, soonest contact first. The item number is a
// position in the active list, with obstacles numbered after the members, and the stored indices
// follow the same numbering. It is not the slot number in m_members.
void nmAgentCrowd::findNeighbours(int item, nmCrowdMember& m)
{
    uint16_t ids[64];
    float bmin[2], bmax[2];
    memberBounds(m.position, m.velocity, m.params.radius, bmin, bmax);
    // The signs of the velocity as two bits, x in bit 0 and z in bit 1: (-1, 0, 2) gives 1, (-1,
    // 0, -2) gives 3 and a standing member gives 0.
    const int direction = (m.velocity[0] < 0 ? 1 : 0) | (m.velocity[2] < 0 ? 2 : 0);
    const int nids = m_grid.queryItems(bmin[0], bmin[1], bmax[0], bmax[1], ids, 64, direction);
    nmNeighbourEntry kept[64];
    int nkept = 0;
    for (int k = 0; k < nids; ++k)
    {
        const int other = ids[k];
        if (other == item)
            continue;
        // A member of lower priority is left out, so this one neither plans around it nor gets
        // pushed by it. The other may still list this one, and then does the yielding.
        if (itemIsMember(other) && itemPriority(other) < m.params.priority)
            continue;
        const float* op = itemPos(other);
        const float oh = itemHeight(other);
        // Height spans that do not meet cannot collide, such as a member on a bridge overhead.
        if (op[1] > m.position[1] + m.params.height || op[1] + oh < m.position[1])
            continue;
        const float d = nmVdist2D(m.position, op);
        const float gap = d - itemRadius(other) - m.params.radius;
        float key = 0.0f;
        if (gap > 1e-5f)
        {
            const float* ov = itemVel(other);
            const float rv[3] = {m.velocity[0] - ov[0], 0, m.velocity[2] - ov[2]};
            const float rp[3] = {op[0] - m.position[0], 0, op[2] - m.position[2]};
            // Estimated time until contact: the gap over the closing speed, which is the dot
            // product divided by d. At distance 5, with two radii of 0.5 and a closing speed of 2,
            // this is 5 * 4 / 10 = 2. Items already touching skip it and keep key 0, which sorts
            // them to the front.
            key = d * gap / nmVdot2D(rv, rp);
            // Negated so that NaN is dropped too. A negative key means the two are moving apart,
            // an infinite one that they are not closing in, and a contact more than two seconds
            // away is ignored.
            if (!(key >= 0.0f && key <= 2.0f))
                continue;
        }
        kept[nkept++] = {other, key};
    }
    // The eight smallest keys, ascending.
    for (int i = 1; i < nkept; ++i)
    {
        // Insertion sort; the strict comparison below leaves equal keys in the order the grid
        // returned them.
        const nmNeighbourEntry e = kept[i];
        int j = i - 1;
        while (j >= 0 && kept[j].key > e.key)
        {
            kept[j + 1] = kept[j];
            j--;
        }
        kept[j + 1] = e;
    }
    m.neighbourCount = std::min(nkept, static_cast<int>(kMaxNeighbours));
    for (int i = 0; i < m.neighbourCount; ++i)
        m.neighbours[i] = kept[i];
}

// Refreshes neighbours and wall segments. It runs before updateCorners in the same job, so the
// corner flags it reads were left by settleMembers in the previous update. It reads positions and
// velocities of members in other slices but writes to its own slice alone.
void nmAgentCrowd::updateWalls(const Slice& slice)
{
    const nmNavMeshQuery* query = m_jobQueries[slice.job];
    for (int i = slice.begin; i < slice.end; ++i)
    {
        // Two numberings meet here: i is the position in the active list, which the grid uses, and
        // idx is the slot that m_members and m_filters use.
        const int idx = m_activeMembers[i];
        nmCrowdMember& m = m_members[idx];
        const bool avoids = m.state != MEMBER_OFFMESH && (m.params.updateFlags & MEMBER_AVOID);
        if (!avoids)
        {
            // The empty list also takes the member out of separation and collision pushes, because
            // steer and resolveCollisions walk this same list.
            m.neighbourCount = 0;
            continue;
        }
        findNeighbours(i, m);
        const nmPolyCorridor& c = m.corridor;
        if (c.pathCount() == 0 || c.firstPoly() == c.lastPoly() ||
            (m.cornerCount > 0 && (m.cornerFlags[0] & (NAV_CORNER_END | NAV_CORNER_OFFMESH))))
        {
            m.walls.reset();
            continue;
        }
        // Walls are gathered for the radius plus two seconds of travel and gathered again after
        // moving a quarter of that range. With radius 0.5 and speed 3 the range is 6.5 and the
        // refresh comes after 1.625 units. A centre of FLT_MAX forces a refresh.
        const float range = m.params.radius + 2.0f * nmVlen(m.velocity);
        if (nmVdist2DSqr(m.walls.centre, m.position) >= (range / 4) * (range / 4) || m.walls.centre[0] == FLT_MAX)
            m.walls.refresh(c.firstPoly(), m.position, range, query, &m_filters[idx]);
    }
}

// Tests the corridor from its start up to a horizon polygon, not to its end. An invalid corridor
// returns at once, so this method cannot make it valid again; a verdict set earlier in the stage
// survives.
void nmAgentCrowd::checkPath(nmCrowdMember& m, const nmQueryFilter* filter, const nmNavMeshQuery* query)
{
    nmPolyCorridor& c = m.corridor;
    if (!c.isValid())
        return;
    // The horizon is the polygon of the next corner, or failing that the second polygon of the
    // path, or the first. An empty path has none and keeps its state.
    nmPolyHandle horizon = 0;
    if (m.cornerCount > 0 && m.cornerPolys[0] != 0)
        horizon = m.cornerPolys[0];
    else if (c.pathCount() > 1)
        horizon = c.path()[1];
    else if (c.pathCount() == 1)
        horizon = c.path()[0];
    if (horizon == 0)
        return;
    for (int i = 0; i < c.pathCount(); ++i)
    {
        const nmPolyHandle ref = c.path()[i];
        if (!query->admits(ref, filter))
        {
            c.setValid(false);
            return;
        }
        if (ref == horizon)
        {
            // Polygons before the horizon are tested against the filter alone; the link is looked
            // up just for the step into the horizon. A horizon at index 0 has no step before it.
            if (i > 0)
                c.setValid(query->mesh()->runtimeLinkExists(c.path()[i - 1], horizon));
            else
                c.setValid(true);
            return;
        }
    }
    c.setValid(true);
}

// Straightens the path of walking members, then checks the path of each active member, walking or
// not. The check comes last so that it sees the corridor after any shortcut.
void nmAgentCrowd::updateCorners(const Slice& slice)
{
    const nmNavMeshQuery* query = m_jobQueries[slice.job];
    for (int i = slice.begin; i < slice.end; ++i)
    {
        const int idx = m_activeMembers[i];
        nmCrowdMember& m = m_members[idx];
        const nmQueryFilter* filter = &m_filters[idx];
        if (m.state == MEMBER_WALKING)
        {
            const nmResult status =
                m.corridor.cornersAhead(m.cornerVerts, m.cornerFlags, m.cornerPolys, &m.cornerCount, 3, query);
            if (m.cornerCount == 1)
            {
                // A lone corner with a partial result invalidates the corridor. Otherwise the
                // corridor is shortened towards the corner, unless the member is within 0.01 units
                // of it (1e-4 is a squared distance).
                if (status & NAV_PARTIAL_RESULT)
                    m.corridor.setValid(false);
                else if (nmVdist2DSqr(&m.cornerVerts[0], m.position) > 1e-4f)
                    m.corridor.shortcutVisible(&m.cornerVerts[0], query, filter);
            }
            else if (m.cornerCount >= 2 && nmVdist2DSqr(&m.cornerVerts[3], m.position) > 1e-4f)
            {
                float t = 0, c = 0;
                uint32_t flags = 0;
                query->castWithCost(m.corridor.firstPoly(), m.position, &m.cornerVerts[3], filter, &t, nullptr, &flags,
                                    &c, nullptr);
                if (t == 1.0f)
                {
                    float t0, c0 = 0, t1, c1 = 0;
                    query->castWithCost(m.corridor.firstPoly(), m.position, &m.cornerVerts[0], filter, &t0, nullptr,
                                        &flags, &c0, nullptr);
                    query->castWithCost(m.cornerPolys[0], &m.cornerVerts[0], &m.cornerVerts[3], filter, &t1, nullptr,
                                        &flags, &c1, nullptr);
                    // The direct line to the second corner is shorter but may cross costlier
                    // ground, so costs decide: 10 straight against 6 + 5 by way of the first
                    // corner takes the shortcut, 12 straight does not.
                    if (c < c0 + c1)
                        m.corridor.shortcutVisible(&m.cornerVerts[3], query, filter);
                }
            }
        }
        checkPath(m, filter, query);
    }
}

// Moves members near an off-mesh link into waiting and then into traversal. It runs on the calling
// thread between two job stages because m_busyLinks is shared; when two members want the same
// link, the earlier one in the active list gets it.
void nmAgentCrowd::triggerOffMesh()
{
    for (int i = 0; i < m_activeCount; ++i)
    {
        const int idx = m_activeMembers[i];
        nmCrowdMember& m = m_members[idx];
        if (m.state == MEMBER_OFFMESH)
            continue;
        bool near = false;
        if (m.cornerCount > 0 && (m.cornerFlags[m.cornerCount - 1] & NAV_CORNER_OFFMESH))
        {
            const float r = 2.25f * m.params.radius;
            near = nmVdist2DSqr(m.position, &m.cornerVerts[(m.cornerCount - 1) * 3]) < r * r;
        }
        if (!near)
        {
            if (m.state == MEMBER_WAITING)
                m.state = MEMBER_WALKING;
            continue;
        }
        // Waiting is set before the link is claimed. A member that finds the link busy therefore
        // stands still in steer and tries again at the next update, or walks on if it has been
        // moved out of range.
        m.state = MEMBER_WAITING;
        const nmPolyHandle link = m.cornerPolys[m.cornerCount - 1];
        if (m_busyLinks.contains(link))
            continue;
        nmOffMeshTraversal& tr = m_traversals[idx];
        if (m.corridor.enterOffMesh(link, tr.startPos, tr.endPos, m_navQuery))
        {
            m_busyLinks.insert(link);
            nmVcopy(tr.initPos, m.position);
            tr.link = link;
            tr.t = 0.0f;
            // Progress is counted in distance, not seconds: animateTraversals adds twice the
            // maximum speed per second, so a link 4 units long takes one second at a maximum speed
            // of 2.
            tr.tmax = nmVdist2D(tr.startPos, tr.endPos);
            m.state = MEMBER_OFFMESH;
            m.cornerCount = 0;
            m.neighbourCount = 0;
        }
        else
            m.corridor.setValid(false);
    }
}

// Horizontal distance to the path end, limited to cap. When the last known corner is not the end,
// the end lies beyond what the corners show and the answer is cap itself.
float nmAgentCrowd::distanceToEnd(const nmCrowdMember& m, float cap) const
{
    float d;
    if (m.cornerCount > 0)
    {
        if (!(m.cornerFlags[m.cornerCount - 1] & NAV_CORNER_END))
            return cap;
        d = nmVdist2D(m.position, &m.cornerVerts[(m.cornerCount - 1) * 3]);
    }
    else
        d = nmVdist2D(m.position, m.corridor.target());
    return std::min(d, cap);
}

// Sets the desired velocity from the direction to the next corner, braking near the end, and
// separation from other members. Braking is 0 for none, 1 for slowing down and 2 for a stop whose
// position change runStages applies after all slices are done.
void nmAgentCrowd::steer(const Slice& slice)
{
    for (int i = slice.begin; i < slice.end; ++i)
    {
        nmCrowdMember& m = m_members[m_activeMembers[i]];
        m.braking = 0;
        if (m.state == MEMBER_IDLE || m.state == MEMBER_OFFMESH)
        {
            m.desiredSpeed = 0;
            nmVset(m.desiredVelocity, 0, 0, 0);
            continue;
        }
        float dir[3] = {0, 0, 0};
        if (m.state == MEMBER_WALKING)
        {
            const float* towards = nullptr;
            if (m.cornerCount > 0)
                towards = &m.cornerVerts[0];
            else if (m.corridor.pathCount() > 0)
                towards = m.corridor.target();
            if (towards != nullptr)
            {
                dir[0] = towards[0] - m.position[0];
                dir[2] = towards[2] - m.position[2];
                const float len = Len2D(dir);
                if (len > 0.0f)
                {
                    dir[0] /= len;
                    dir[2] /= len;
                }
            }
        }
        m.desiredSpeed = (m.stopped || m.state == MEMBER_WAITING) ? 0.0f : m.params.maxSpeed;
        if (m.params.updateFlags & MEMBER_AUTO_BRAKE)
        {
            const float b = 2.0f * m.params.radius;
            const float e = distanceToEnd(m, b);
            const float s = nmVlen(m.velocity);
            const float step = s * slice.dt;
            // Stops when the next step would reach the end. The second half covers steps longer
            // than the braking zone: with zone 1, step 3 and the end 2.5 away, the member would
            // otherwise jump over it.
            if ((e < step + 1e-4f && e < b) || (b < step && step > distanceToEnd(m, step)))
            {
                // The snap onto the end is applied after the stage: other members' separation
                // reads this member's position and velocity meanwhile.
                m.desiredSpeed = 0;
                m.corridor.collapseToEnd();
                m.walls.reset();
                m.braking = 2;
            }
            else if (b > e && e * m.params.maxSpeed < b * s)
            {
                // Speed after one step of even deceleration that ends in a stop at distance e.
                // With speed 2, distance 0.5 and a step of 0.05 the loss is 4 * 0.05 / 1 = 0.2,
                // leaving 1.8. A distance of 0 was taken by the branch above, so the division
                // holds.
                m.desiredSpeed = s - s * s * slice.dt / (2.0f * e);
                m.walls.reset();
                m.braking = 1;
            }
        }
        nmVset(m.desiredVelocity, dir[0] * m.desiredSpeed, 0, dir[2] * m.desiredSpeed);

        const float r = 2.5f * m.params.radius;
        float sum[3] = {0, 0, 0};
        float count = 0.0f;
        for (int k = 0; k < m.neighbourCount; ++k)
        {
            const int other = m.neighbours[k].index;
            if (!itemIsMember(other))
                continue;
            const float* op = itemPos(other);
            const float diff[3] = {m.position[0] - op[0], 0, m.position[2] - op[2]};
            const float d2 = diff[0] * diff[0] + diff[2] * diff[2];
            if (d2 < 1e-5f || d2 > r * r)
                continue;
            const float dist = std::sqrt(d2);
            const float f = itemPriority(other) > m.params.priority ? 2.0f : 1.0f;
            // The push fades to nothing at distance r and doubles against a member of higher
            // priority. Dividing by dist cancels the length of diff: at half of r the push is 0.75
            // * 0.7 = 0.525 units of speed.
            const float w = (1.0f - (dist / r) * (dist / r)) * 0.7f * f / dist;
            sum[0] += diff[0] * w;
            sum[2] += diff[2] * w;
            count += 1.0f;
        }
        if (count > 1e-4f)
        {
            m.desiredVelocity[0] += sum[0] / count;
            m.desiredVelocity[2] += sum[2] / count;
            const float sp2 = nmVlenSqr(m.desiredVelocity);
            const float ds2 = m.desiredSpeed * m.desiredSpeed;
            // With a desired speed of 0 the factor is 0, so separation does not move a waiting or
            // stopped member.
            if (sp2 > ds2 && sp2 > 0.0f)
                nmVscale(m.desiredVelocity, m.desiredVelocity, ds2 / sp2);
        }
    }
}

// Turns desired velocities into planned ones and writes newVelocity alone. It reads the desired
// velocities of neighbours in other slices, so steer must have finished for all members. Each job
// uses its own sampler, which is cleared and refilled per member.
void nmAgentCrowd::planVelocities(const Slice& slice)
{
    nmVelocitySampler* sampler = m_samplers[slice.job];
    for (int i = slice.begin; i < slice.end; ++i)
    {
        nmCrowdMember& m = m_members[m_activeMembers[i]];
        if (m.state == MEMBER_OFFMESH)
            continue;
        if (!(m.params.updateFlags & MEMBER_AVOID))
        {
            nmVcopy(m.newVelocity, m.desiredVelocity);
            continue;
        }
        sampler->clear();
        for (int k = 0; k < m.neighbourCount; ++k)
        {
            const int other = m.neighbours[k].index;
            if (itemIsMember(other))
            {
                const nmCrowdMember& o = m_members[m_activeMembers[other]];
                // Weight 1 takes on the whole evasion before a member of higher priority; equals
                // share it at one half each.
                const float w = o.params.priority > m.params.priority ? 1.0f : 0.5f;
                sampler->addCircle(o.position, o.velocity, o.desiredVelocity, o.params.radius, w);
            }
            else
            {
                // Item numbers from m_activeCount upwards are obstacles: with 10 active members,
                // item 12 is the active obstacle at index 2.
                const nmCrowdObstacle& o = m_obstacles[m_activeObstacles[other - m_activeCount]];
                sampler->addCircle(o.position, o.velocity, o.velocity, o.radius, 1.0f);
            }
        }
        for (int k = 0; k < m.walls.count; ++k)
        {
            const float* p = m.walls.segments[k].p;
            const float* q = m.walls.segments[k].q;
            // The cross product keeps segments that face the member. Seen from the origin, a
            // segment from (-1, 1) to (1, 1) in x and z gives 2 and is added; the same segment
            // reversed gives -2 and is not.
            if ((p[2] - m.position[2]) * (q[0] - m.position[0]) - (p[0] - m.position[0]) * (q[2] - m.position[2]) >= 0.0f)
                sampler->addSegment(p, q);
        }
        sampler->sampleAdaptive(m.position, m.velocity, m.desiredVelocity, avoidanceParams(m.params.avoidanceType),
                                m.params.radius, m.desiredSpeed, m.newVelocity);
    }
}

void nmAgentCrowd::advance(const Slice& slice)
{
    for (int i = slice.begin; i < slice.end; ++i)
    {
        nmCrowdMember& m = m_members[m_activeMembers[i]];
        // Borrows actualVelocity to hold the position at the start of the step; settleMembers
        // turns it into a velocity. Members on a link need it too, so it comes before the test
        // below.
        nmVcopy(m.actualVelocity, m.position);
        if (m.state == MEMBER_OFFMESH)
            continue;
        nmVmad(m.position, m.position, m.velocity, slice.dt);
        const float maxDelta = m.params.maxAcceleration * slice.dt;
        // Braking bypasses the planned velocity: slowing down takes effect at once, while speeding
        // up keeps to the acceleration limit. The result is copied to the desired and planned
        // velocities so that all three agree.
        if (m.braking)
        {
            if (nmVlenSqr(m.desiredVelocity) > nmVlenSqr(m.velocity))
            {
                float dv[3];
                nmVsub(dv, m.desiredVelocity, m.velocity);
                const float len = nmVlen(dv);
                if (len > maxDelta && len > 0.0f)
                    nmVscale(dv, dv, maxDelta / len);
                nmVadd(m.velocity, m.velocity, dv);
            }
            else
                nmVcopy(m.velocity, m.desiredVelocity);
            nmVcopy(m.desiredVelocity, m.velocity);
            nmVcopy(m.newVelocity, m.velocity);
        }
        else
        {
            float dv[3];
            nmVsub(dv, m.newVelocity, m.velocity);
            const float len = nmVlen(dv);
            if (len <= maxDelta)
                nmVcopy(m.velocity, m.newVelocity);
            else
                nmVmad(m.velocity, m.velocity, dv, maxDelta / len);
        }
    }
}

// Pushes overlapping members apart in four passes. Each pass first computes all displacements from
// unchanged positions and then applies them, so one member's push does not alter what a later
// member sees in that pass.
void nmAgentCrowd::resolveCollisions()
{
    for (int pass = 0; pass < 4; ++pass)
    {
        for (int i = 0; i < m_activeCount; ++i)
        {
            nmCrowdMember& m = m_members[m_activeMembers[i]];
            nmVset(m.displacement, 0, 0, 0);
            if (m.state == MEMBER_OFFMESH)
                continue;
            float count = 0.0f;
            for (int k = 0; k < m.neighbourCount; ++k)
            {
                const int other = m.neighbours[k].index;
                const float* op = itemPos(other);
                const float R = m.params.radius + itemRadius(other);
                float diff[3] = {m.position[0] - op[0], 0, m.position[2] - op[2]};
                const float d2 = diff[0] * diff[0] + diff[2] * diff[2];
                if (d2 > R * R)
                    continue;
                const float dist = std::sqrt(d2);
                float w;
                // Centres that coincide give no direction, so the pair steps sideways to its
                // desired velocity. The lower index takes the opposite side from the higher one,
                // which parts two members heading the same way.
                if (dist < 1e-4f)
                {
                    if (other < i)
                        nmVset(diff, -m.desiredVelocity[2], 0, m.desiredVelocity[0]);
                    else
                        nmVset(diff, m.desiredVelocity[2], 0, -m.desiredVelocity[0]);
                    w = 0.01f;
                }
                else
                {
                    const int op2 = itemPriority(other);
                    const float f = op2 == m.params.priority ? 0.5f : (op2 > m.params.priority ? 1.0f : 0.0f);
                    // Equals each take half of the overlap, and a member facing higher priority
                    // takes all of it, damped by 0.7. Two radii of 0.5 at distance 0.8 overlap by
                    // 0.2, so an equal moves 0.2 * 0.5 * 0.7 = 0.07.
                    w = (R - dist) * f * 0.7f / dist;
                }
                nmVmad(m.displacement, m.displacement, diff, w);
                count += 1.0f;
            }
            if (count > 1e-4f)
                nmVscale(m.displacement, m.displacement, 1.0f / count);
        }
        for (int i = 0; i < m_activeCount; ++i)
        {
            nmCrowdMember& m = m_members[m_activeMembers[i]];
            if (m.state == MEMBER_OFFMESH)
                continue;
            nmVadd(m.position, m.position, m.displacement);
        }
    }
}

// Moves members along their off-mesh links. A stopped member, or one without the traversal flag,
// keeps its link and its progress.
void nmAgentCrowd::animateTraversals(float dt)
{
    for (int i = 0; i < m_activeCount; ++i)
    {
        const int idx = m_activeMembers[i];
        nmCrowdMember& m = m_members[idx];
        nmOffMeshTraversal& tr = m_traversals[idx];
        if (m.stopped || tr.link == 0 || !(m.params.updateFlags & MEMBER_TRAVERSE_OFFMESH))
            continue;
        tr.t += 2.0f * m.params.maxSpeed * dt;
        const float t = tr.t;
        const float tmax = tr.tmax;
        // Copied before finishTraversal is called, so the last position is computed from this
        // step's values whatever happens to the record.
        const float startCopy[3] = {tr.startPos[0], tr.startPos[1], tr.startPos[2]};
        const float endCopy[3] = {tr.endPos[0], tr.endPos[1], tr.endPos[2]};
        const float initCopy[3] = {tr.initPos[0], tr.initPos[1], tr.initPos[2]};
        if (t > tmax)
            finishTraversal(idx);
        // The first part of the progress leads from where the member stood to the start of the
        // link. With radius 0.4 and length 4 this is min(0.9, 0.6) = 0.6; the remaining 3.4 covers
        // the link itself.
        const float ta = std::min(2.25f * m.params.radius, 0.15f * tmax);
        float dir[3];
        if (t < ta)
        {
            nmVlerp(m.position, initCopy, startCopy, ta > 0.0f ? t / ta : 1.0f);
            nmVsub(dir, startCopy, initCopy);
        }
        else
        {
            const float span = tmax - ta;
            nmVlerp(m.position, startCopy, endCopy, span > 0.0f ? (t - ta) / span : 1.0f);
            nmVsub(dir, endCopy, startCopy);
        }
        dir[1] = 0.0f;
        const float len = Len2D(dir);
        if (len > 0.0f)
            nmVscale(dir, dir, 1.0f / len);
        nmVset(m.velocity, dir[0] * m.params.maxSpeed, 0, dir[2] * m.params.maxSpeed);
    }
}

// Length of the path along the corners in three dimensions, unlike the flat and capped
// distanceToEnd. It is infinite when the end is not among the corners, or when there are no
// corners and the corridor has more than one polygon.
float nmAgentCrowd::pathDistance(const nmCrowdMember& m) const
{
    if (m.cornerCount > 0)
    {
        if (!(m.cornerFlags[m.cornerCount - 1] & NAV_CORNER_END))
            return kInfinity;
        float d = 0.0f;
        const float* prev = m.position;
        for (int i = 0; i < m.cornerCount; ++i)
        {
            d += nmVdist(prev, &m.cornerVerts[i * 3]);
            prev = &m.cornerVerts[i * 3];
        }
        return d;
    }
    if (m.corridor.pathCount() == 1)
        return nmVdist(m.position, m.corridor.target());
    return kInfinity;
}

// Measures the real movement and puts members back on the mesh. The first loop must be done before
// a position is replaced by its corridor's, so that the velocity reflects steering, collisions and
// traversal. A step of 0 gives velocity 0 instead of a division by zero.
void nmAgentCrowd::settleMembers(const Slice& slice)
{
    const nmNavMeshQuery* query = m_jobQueries[slice.job];
    const float invDt = slice.dt > 0.0f ? 1.0f / slice.dt : 0.0f;
    for (int i = slice.begin; i < slice.end; ++i)
    {
        nmCrowdMember& m = m_members[m_activeMembers[i]];
        float moved[3];
        nmVsub(moved, m.position, m.actualVelocity);
        nmVscale(m.actualVelocity, moved, invDt);
    }
    for (int i = slice.begin; i < slice.end; ++i)
    {
        const int idx = m_activeMembers[i];
        nmCrowdMember& m = m_members[idx];
        if (m.state == MEMBER_OFFMESH)
        {
            m.remainingDistance = kInfinity;
            continue;
        }
        m.corridor.followPosition(m.position, query, &m_filters[idx]);
        nmVcopy(m.position, m.corridor.pos());
        // These corners serve the next update: updateWalls reads them before they are renewed, and
        // members that are not walking keep them until triggerOffMesh.
        m.corridor.cornersAhead(m.cornerVerts, m.cornerFlags, m.cornerPolys, &m.cornerCount, 4, query);
        m.remainingDistance = pathDistance(m);
    }
}
