/*
 * Turns the alpha channel of an image into simplified outlines and, on request, triangles. Build
 * marks the corners of the opaque pixels in a bit grid, then repeatedly traces the first contour
 * left in a working copy and inverts its inside, so that holes and islands within it surface in
 * turn. Each accepted contour is straightened, offset and saved, and after the last one the
 * outlines are simplified together, because the automatic reduction depends on their total area.
 * The getters and Triangulate work on copies, so they can be called repeatedly after one Build.
 */
#include "Runtime/Camera/Outline/OutlineGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <queue>

#include "Runtime/Camera/Outline/Tessellator.h"

bool FloatsWithinUlps(float a, float b, int ulps)
{
    // The bits of a float, read as an integer, grow with its magnitude, so the difference of two
    // such integers counts the floats between them. Negative values are mirrored below zero, which
    // makes -0 and +0 both 0, and 64 bits keep the difference from overflowing.
    int32_t ia, ib;
    std::memcpy(&ia, &a, sizeof(ia));
    std::memcpy(&ib, &b, sizeof(ib));
    // Sign and magnitude to one ordered integer line.
    const int64_t la = ia < 0 ? int64_t(INT32_MIN) - ia : ia;
    const int64_t lb = ib < 0 ? int64_t(INT32_MIN) - ib : ib;
    return std::llabs(la - lb) <= ulps;
}

// --- OutlineGrid ---

void OutlineGrid::Resize(int width, int height)
{
    m_Width = std::max(0, width);
    m_Height = std::max(0, height);
    const size_t bits = static_cast<size_t>(m_Width) * static_cast<size_t>(m_Height);
    // Rounds up to whole words, so 65 bits take two, and clears whatever the grid held.
    m_Words.assign((bits + 63) / 64, 0);
}

bool OutlineGrid::Get(int x, int y) const
{
    if (!Inside(x, y))
        return false;
    // Rows follow one another without padding: at width 10 the point (3, 7) is bit 73, which is
    // bit 9 of word 1.
    const size_t bit = static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(m_Width);
    return (m_Words[bit >> 6] >> (bit & 63)) & 1;
}

void OutlineGrid::Set(int x, int y)
{
    if (!Inside(x, y))
        return;
    const size_t bit = static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(m_Width);
    m_Words[bit >> 6] |= uint64_t(1) << (bit & 63);
}

void OutlineGrid::Toggle(int x, int y)
{
    if (!Inside(x, y))
        return;
    const size_t bit = static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(m_Width);
    m_Words[bit >> 6] ^= uint64_t(1) << (bit & 63);
}

void OutlineGrid::Clear(int x, int y)
{
    if (!Inside(x, y))
        return;
    const size_t bit = static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(m_Width);
    m_Words[bit >> 6] &= ~(uint64_t(1) << (bit & 63));
}

void OutlineGrid::Build(const uint8_t* rgba, int width, int height, int tolerance, int dilation)
{
    // Negative sizes become an empty image, and null pixels leave the mask empty.
    width = std::max(0, width);
    height = std::max(0, height);
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    std::vector<uint8_t> mask(count, 0);
    for (size_t i = 0; i < count && rgba != nullptr; ++i)
        mask[i] = rgba[i * 4 + 3] > tolerance;
    if (dilation != 0 && count != 0)
    {
        // City-block distance to the mask in two passes.
        const int far = width + height;
        // Starts at width + height where the mask is clear, which is more than the distance
        // between any two pixels of the image.
        std::vector<int> distance(count);
        for (size_t i = 0; i < count; ++i)
            distance[i] = mask[i] ? 0 : far;
        const auto at = [&](int x, int y) -> int& { return distance[static_cast<size_t>(y) * width + x]; };
        // The first pass carries distances down and right, and the second carries them back up and
        // left. Both are needed, since a pixel's nearest mask pixel can lie on either side.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                if (y > 0)
                    at(x, y) = std::min(at(x, y), at(x, y - 1) + 1);
                if (x > 0)
                    at(x, y) = std::min(at(x, y), at(x - 1, y) + 1);
            }
        for (int y = height - 1; y >= 0; --y)
            for (int x = width - 1; x >= 0; --x)
            {
                if (y + 1 < height)
                    at(x, y) = std::min(at(x, y), at(x, y + 1) + 1);
                if (x + 1 < width)
                    at(x, y) = std::min(at(x, y), at(x + 1, y) + 1);
            }
        // A dilation of 1 adds the four side neighbours but no diagonal ones, whose distance is 2.
        // A negative dilation empties the mask, as no distance is below 0.
        for (size_t i = 0; i < count; ++i)
            mask[i] = distance[i] <= dilation;
    }
    // The grid holds pixel corners, one more than the pixels in each direction. An outline
    // therefore runs around the pixel squares: a block of 2 by 2 pixels becomes 3 by 3 points with
    // an outline area of 4.
    Resize(width + 1, height + 1);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (mask[static_cast<size_t>(y) * width + x])
            {
                Set(x, y);
                Set(x + 1, y);
                Set(x, y + 1);
                Set(x + 1, y + 1);
            }
}

// --- Contour tracing ---

namespace
{
// The eight neighbours in order around a point, starting at -x and turning through -y.
// Neighbouring entries are 45 degrees apart, so direction arithmetic is done modulo 8.
const int kRingX[8] = {-1, -1, 0, 1, 1, 1, 0, -1};
const int kRingY[8] = {0, -1, -1, -1, 0, 1, 1, 1};

// Ring position of the offset (dx, dy), or -1 when it is not a neighbour.
int RingPosition(int dx, int dy)
{
    for (int k = 0; k < 8; ++k)
        if (kRingX[k] == dx && kRingY[k] == dy)
            return k;
    return -1;
}

float Cross(float ax, float ay, float bx, float by)
{
    return ax * by - ay * bx;
}

bool NormaliseOutline(float& x, float& y)
{
    // A length near zero gives a zero vector instead of a division by it, so a repeated point adds
    // nothing to a summed normal.
    const float length = std::sqrt(x * x + y * y);
    if (length <= 0.00001f)
    {
        x = y = 0;
        return false;
    }
    x /= length;
    y /= length;
    return true;
}

// Normal of b between a and c: both edges turned a quarter turn, normalised and summed.
void OutlineNormal(const OutlinePoint& a, const OutlinePoint& b, const OutlinePoint& c, float& nx, float& ny)
{
    // An edge (dx, dy) turns into (dy, -dx). For the directions FindNextContour gives its
    // contours, that points away from the solid, both on outer outlines and on holes.
    float u1x = -(a.y - b.y), u1y = a.x - b.x;
    float u2x = -(b.y - c.y), u2y = b.x - c.x;
    NormaliseOutline(u1x, u1y);
    NormaliseOutline(u2x, u2y);
    nx = u1x + u2x;
    ny = u1y + u2y;
    NormaliseOutline(nx, ny);
}

float DistanceToSegmentSquared(const OutlinePoint& p, const OutlinePoint& a, const OutlinePoint& b)
{
    const float dx = b.x - a.x, dy = b.y - a.y;
    const float lengthSquared = dx * dx + dy * dy;
    // t is the position of the nearest point along the segment, clamped to its ends. A segment of
    // zero length falls back to the distance from a.
    float t = lengthSquared > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared : 0;
    t = std::clamp(t, 0.0f, 1.0f);
    const float ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
    return ex * ex + ey * ey;
}

bool PointNearSegment(const OutlinePoint& p, const OutlinePoint& a, const OutlinePoint& b)
{
    return DistanceToSegmentSquared(p, a, b) <= 0.0001f * 0.0001f;
}

void SplitSegmentByDistance(const std::vector<OutlinePoint>& points, int start, int end, std::vector<int>& kept)
{
    const int n = static_cast<int>(points.size());
    // Each piece records only its end, since its start is the end of the piece before it. Indices
    // may run past n for the piece that closes the loop, hence the remainder.
    if (end == start || end == start + 1)
    {
        kept.push_back(end % n);
        return;
    }
    const OutlinePoint& s = points[static_cast<size_t>(start % n)];
    const OutlinePoint& e = points[static_cast<size_t>(end % n)];
    const float ex = e.x - s.x, ey = e.y - s.y;
    float best = -1;
    int bestIndex = start;
    for (int i = start; i <= end; ++i)
    {
        const OutlinePoint& p = points[static_cast<size_t>(i % n)];
        const float d = std::fabs(Cross(ex, ey, p.x - s.x, p.y - s.y));
        if (d > best)
        {
            best = d;
            bestIndex = i;
        }
    }
    // The cross product divided by the longer axis is the deviation along the shorter one, so a
    // piece stays whole up to half a unit. With the chord (4, 2) the limit is 2: the point (1, 1)
    // gives 2 and passes, while (2, 2) gives 4 and splits the piece.
    if (best <= 0.5f * std::max(std::fabs(ex), std::fabs(ey)) || bestIndex == start || bestIndex == end)
    {
        kept.push_back(end % n);
        return;
    }
    SplitSegmentByDistance(points, start, bestIndex, kept);
    SplitSegmentByDistance(points, bestIndex, end, kept);
}
}

bool OutlineGenerator::NextContourPoint(int previousX, int previousY, int x, int y, int& nextX, int& nextY) const
{
    // The scan starts just after the point the trace came from, which keeps it on the border. A
    // previous point that isn't a neighbour ends the trace.
    const int k = RingPosition(previousX - x, previousY - y);
    if (k < 0)
        return false;
    // The eighth try is the previous point itself, so a line one point wide is walked back along
    // its other side. Only a point without set neighbours fails.
    for (int i = 1; i <= 8; ++i)
    {
        const int position = (k + i) & 7;
        if (m_Work.Get(x + kRingX[position], y + kRingY[position]))
        {
            nextX = x + kRingX[position];
            nextY = y + kRingY[position];
            return true;
        }
    }
    return false;
}

void OutlineGenerator::InvertContour(const std::vector<OutlinePoint>& points)
{
    const size_t n = points.size();
    if (n == 0)
        return;
    // Each row is toggled from this fixed column to the contour. The spans for the left and right
    // borders overlap up to the left one, and toggling twice cancels there, which leaves the
    // inside inverted.
    const int ref = static_cast<int>(points[0].x);
    int previousY = static_cast<int>(points[n - 1].y);
    size_t i = 0;
    while (i < n)
    {
        const int row = static_cast<int>(points[i].y);
        int runX = static_cast<int>(points[i].x);
        size_t j = i + 1;
        for (; j < n && static_cast<int>(points[j].y) == row; ++j)
        {
            const int px = static_cast<int>(points[j].x);
            // Of a horizontal run only one end counts: the largest x where the contour arrives
            // with y growing, and the smallest where it arrives with y falling.
            if ((px > runX && previousY < row) || (px < runX && previousY > row))
                runX = px;
        }
        // The span leaves out its right end. For a solid block of points with x from 2 to 5, a
        // middle row toggles 2, 3 and 4 on the way down and nothing on the way up. Clearing the
        // contour points then leaves the row empty.
        const int from = std::min(runX, ref), to = std::max(runX, ref);
        for (int x = from; x < to; ++x)
            m_Work.Toggle(x, row);
        // A run where the contour turns back is an extremum: its span is toggled twice.
        if (j < n && row != previousY && static_cast<int>(points[j].y) == previousY)
            for (int x = from; x < to; ++x)
                m_Work.Toggle(x, row);
        previousY = row;
        i = j;
    }
    // Taking the contour itself out is what lets the search move on, since these points would
    // otherwise be found again.
    for (const OutlinePoint& p : points)
        m_Work.Clear(static_cast<int>(p.x), static_cast<int>(p.y));
}

bool OutlineGenerator::FindNextContour(std::vector<OutlinePoint>& points, char& sign, float& area)
{
    const std::vector<uint64_t>& words = m_Work.GetWords();
    const size_t width = static_cast<size_t>(m_Work.GetWidth());
    // A contour can visit a grid point at most four times (once per side).
    const size_t limit = 4 * width * static_cast<size_t>(m_Work.GetHeight()) + 4;
    // The index never has to move back. The contour starts at the first set bit, and the points
    // that are toggled or cleared lie at or after it.
    size_t word = 0;
    for (;;)
    {
        while (word < words.size() && words[word] == 0)
            ++word;
        if (word >= words.size())
            return false;
        const size_t bit = word * 64 + static_cast<size_t>(__builtin_ctzll(words[word]));
        const int startX = static_cast<int>(bit % width), startY = static_cast<int>(bit / width);
        // The untouched shape tells the two kinds apart: a start that is set there lies on an
        // outer outline, and one that is clear there was set by an inversion and lies in a hole.
        sign = m_Shape.Get(startX, startY) ? '+' : '-';
        points.clear();
        double twiceArea = 0;
        // The point to the left of the start is known to be clear, so the trace enters from
        // outside.
        int previousX = startX - 1, previousY = startY, x = startX, y = startY;
        for (;;)
        {
            OutlinePoint p;
            p.x = static_cast<float>(x);
            p.y = static_cast<float>(y);
            points.push_back(p);
            int nextX, nextY;
            if (!NextContourPoint(previousX, previousY, x, y, nextX, nextY))
                break;
            // Shoelace sum, added before the test for the end so that the closing edge is
            // included.
            twiceArea += double(x) * nextY - double(y) * nextX;
            if ((nextX == startX && nextY == startY) || points.size() >= limit)
                break;
            previousX = x;
            previousY = y;
            x = nextX;
            y = nextY;
        }
        // Runs before the area test, because a rejected contour must also leave the grid or the
        // loop would find it again.
        InvertContour(points);
        area = static_cast<float>(twiceArea / 2);
        // Small specks are dropped: one pixel has an area of 1 and a row of three has 3, while 2
        // by 2 pixels reach 4 and stay.
        if (std::fabs(area) < 4)
            continue;
        // Outer outlines end up with positive area and holes with negative area. The normals, the
        // notch test and the winding rule of the triangulation rely on this.
        if ((sign == '+' && area < 0) || (sign == '-' && area > 0))
            std::reverse(points.begin(), points.end());
        area = std::fabs(area);
        return true;
    }
}

// --- Polygon construction ---

void OutlinePolygon::StraightenAndOffset(const std::vector<OutlinePoint>& contour, float offset)
{
    const int n = static_cast<int>(contour.size());
    points.clear();
    if (n == 0)
        return;
    // Cuts the contour wherever its steps can no longer belong to one straight line, which may use
    // only two neighbouring directions. Point 0 is a cut from the start.
    std::vector<int> cuts{0};
    int first = -1, second = -1;
    for (int i = 0; i < n; ++i)
    {
        const OutlinePoint& p = contour[static_cast<size_t>(i)];
        const OutlinePoint& q = contour[static_cast<size_t>((i + 1) % n)];
        const int d = RingPosition(static_cast<int>(p.x - q.x), static_cast<int>(p.y - q.y));
        if (d < 0)
            continue;
        if (first < 0)
        {
            first = d;
            continue;
        }
        // After steps in directions 0 and 1, a step in direction 7 is still next to 0 but is a
        // third direction, so it cuts. Direction 2 cuts because it isn't next to 0.
        const bool near = d == first || d == ((first + 1) & 7) || d == ((first + 7) & 7);
        const bool third = d != first && second >= 0 && d != second;
        if (!near || third)
        {
            if (i != 0)
                cuts.push_back(i);
            // The next step, not this one, sets the first direction of the new piece.
            first = second = -1;
            continue;
        }
        if (d != first)
            second = d;
    }
    std::vector<int> kept;
    for (size_t c = 0; c < cuts.size(); ++c)
    {
        const int start = cuts[c];
        // The last piece runs on to the first cut, with its end given beyond n.
        const int end = c + 1 < cuts.size() ? cuts[c + 1] : cuts[0] + n;
        SplitSegmentByDistance(contour, start, end, kept);
    }
    for (int index : kept)
        points.push_back(contour[static_cast<size_t>(index)]);

    const int m = static_cast<int>(points.size());
    // Normals are taken from the unmoved points. Moving them in place would bend the normal of
    // each following point.
    std::vector<OutlinePoint> moved = points;
    for (int i = 0; i < m; ++i)
    {
        OutlinePoint& p = moved[static_cast<size_t>(i)];
        OutlineNormal(points[static_cast<size_t>((i + m - 1) % m)], points[static_cast<size_t>(i)],
                      points[static_cast<size_t>((i + 1) % m)], p.normalX, p.normalY);
        // The normal is a unit vector, so an offset of 1 moves a right-angled corner about 0.71
        // along each axis.
        p.x += offset * p.normalX;
        p.y += offset * p.normalY;
    }
    points = moved;
    ComputeBounds();
    // Simplify starts from this copy on each call.
    savedPoints = points;
}

void OutlinePolygon::ComputeBounds()
{
    if (points.empty())
    {
        minX = minY = maxX = maxY = 0;
        return;
    }
    minX = maxX = points[0].x;
    minY = maxY = points[0].y;
    for (const OutlinePoint& p : points)
    {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // Keeps the bounds inside the image even when the offset has pushed points out of it. This
    // needs width and height to be set before the points are built.
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    minX = std::clamp(minX, 0.0f, w);
    maxX = std::clamp(maxX, 0.0f, w);
    minY = std::clamp(minY, 0.0f, h);
    maxY = std::clamp(maxY, 0.0f, h);
}

// --- Simplification ---

int OutlinePolygon::Wrap(int index) const
{
    const int n = static_cast<int>(points.size());
    // The second remainder brings negative indices into range: with 8 points, -1 becomes 7. There
    // has to be at least one point.
    return ((index % n) + n) % n;
}

void OutlinePolygon::ComputeNormal(int index)
{
    OutlinePoint& v = points[static_cast<size_t>(index)];
    OutlineNormal(points[static_cast<size_t>(Wrap(index - 1))], v, points[static_cast<size_t>(Wrap(index + 1))],
                  v.normalX, v.normalY);
}

// Marks a point as a notch (1) when it lies on the solid side of the line between its neighbours,
// and as a corner (-1) otherwise. Dropping a notch only adds area to the solid, whereas dropping a
// corner would cut some off.
void OutlinePolygon::ComputeSign(int index)
{
    const OutlinePoint& p = points[static_cast<size_t>(Wrap(index - 1))];
    const OutlinePoint& n = points[static_cast<size_t>(Wrap(index + 1))];
    OutlinePoint& v = points[static_cast<size_t>(index)];
    const float s = Cross(n.x - p.x, n.y - p.y, v.x - p.x, v.y - p.y);
    bool notch = s > 0;
    // A point exactly on the line goes by direction: it is a notch when the line runs towards
    // larger y or, at equal y, towards smaller x.
    if (s == 0)
        notch = p.y != n.y ? p.y < n.y : n.x < p.x;
    v.sign = notch ? 1.0f : -1.0f;
}

// The cost is twice the area of the triangle that gets filled. With neighbours (0, 0) and (4, 0),
// a notch at (2, 1) costs 4. A cost of -1 marks a point that can't be removed.
void OutlinePolygon::NotchRemovalCost(int index)
{
    const OutlinePoint& p = points[static_cast<size_t>(Wrap(index - 1))];
    const OutlinePoint& n = points[static_cast<size_t>(Wrap(index + 1))];
    OutlinePoint& v = points[static_cast<size_t>(index)];
    const float h = Cross(n.x - p.x, n.y - p.y, v.x - p.x, v.y - p.y);
    v.removalCost = h >= 0 ? h : -1;
}

// To remove a corner without cutting into the shape, both neighbours move along their normals by
// the same distance until the line between them passes through the corner. That distance goes to
// offset and the added area to removalCost.
void OutlinePolygon::CornerRemovalCost(int index)
{
    OutlinePoint& v = points[static_cast<size_t>(index)];
    v.removalCost = -1;
    if (points.size() < 5)
        return;
    const OutlinePoint& p = points[static_cast<size_t>(Wrap(index - 1))];
    const OutlinePoint& n = points[static_cast<size_t>(Wrap(index + 1))];
    const OutlinePoint& pp = points[static_cast<size_t>(Wrap(index - 2))];
    const OutlinePoint& nn = points[static_cast<size_t>(Wrap(index + 2))];
    const float dot = p.normalX * n.normalX + p.normalY * n.normalY;
    // Neighbour normals at a right angle or more, or practically parallel ones, leave the corner
    // in place.
    if (dot < 0 || FloatsWithinUlps(dot, 0.0f, 10) || FloatsWithinUlps(dot, 1.0f, 10))
        return;
    // Collinearity of the corner with the moved neighbours gives e * t * t - f * t + g = 0. Take
    // neighbours (-2, 0) and (2, 0) with normals (-0.6, -0.8) and (0.6, -0.8) and the corner at
    // (0, -1). Then e is -0.96, f is 2 and g is 4, so the roots are about -3.33 and 1.25, and 1.25
    // is used.
    const float e = n.normalX * p.normalY - n.normalY * p.normalX;
    const float f = (n.normalX - p.normalX) * (v.y - p.y) - (n.normalY - p.normalY) * (v.x - p.x) +
                    p.normalY * (p.x - n.x) - p.normalX * (p.y - n.y);
    const float g = (p.x - n.x) * (v.y - p.y) - (p.y - n.y) * (v.x - p.x);
    float t;
    // Without a quadratic term the equation is linear, and dividing by 2 * e would blow up.
    if (std::fabs(e) < 0.00001f)
    {
        if (std::fabs(f) <= 0.00001f)
            return;
        t = g / f;
        if (!(t > -1))
            return;
    }
    else
    {
        const float discriminant = f * f - 4 * e * g;
        if (discriminant < 0)
            return;
        const float root = std::sqrt(discriminant);
        const float t1 = (f + root) / (2 * e), t2 = (f - root) / (2 * e);
        // Takes the nearer of two positive solutions, otherwise the larger one, which the next
        // test rejects if it is negative.
        t = t1 > 0 && t2 > 0 ? std::min(t1, t2) : std::max(t1, t2);
    }
    if (!(t >= 0) || !std::isfinite(t))
        return;
    const float px = p.x + t * p.normalX, py = p.y + t * p.normalY;
    const float nx = n.x + t * n.normalX, ny = n.y + t * n.normalY;
    // Twice the area of the four triangles between the old and the new outline, on the same scale
    // as the notch cost so that the two can be compared.
    const float cost = (n.y - v.y) * (nx - v.x) - (v.x - n.x) * (v.y - ny) + (v.x - px) * (p.y - py) -
                       (px - p.x) * (py - v.y) + (px - pp.x) * (p.y - pp.y) - (pp.x - p.x) * (pp.y - py) +
                       (n.y - ny) * (nn.x - nx) - (nx - n.x) * (ny - nn.y);
    v.removalCost = cost;
    v.offset = t;
}

int OutlinePolygon::PickCheapestPoint() const
{
    int best = -1;
    float bestCost = 0;
    for (size_t i = 0; i < points.size(); ++i)
    {
        const OutlinePoint& p = points[i];
        if (p.removalCost < 0)
            continue;
        // Points inherit the cost of neighbours removed earlier, which spreads the removals
        // instead of wearing down one spot. On a tie the lowest index wins.
        const float cost = p.removalCost + p.accumulatedCost;
        if (best < 0 || cost < bestCost)
        {
            best = static_cast<int>(i);
            bestCost = cost;
        }
    }
    return best;
}

bool OutlinePolygon::SegmentCrossesPolygon(float ax, float ay, float bx, float by) const
{
    const size_t n = points.size();
    for (size_t i = 0; i < n; ++i)
    {
        const OutlinePoint& p = points[i];
        const OutlinePoint& q = points[(i + 1) % n];
        const auto same = [](const OutlinePoint& o, float x, float y) { return o.x == x && o.y == y; };
        // Edges that meet the segment at an endpoint are no obstacle. The comparison is exact, so
        // callers have to pass the coordinates unchanged.
        if (same(p, ax, ay) || same(p, bx, by) || same(q, ax, ay) || same(q, bx, by))
            continue;
        const double denominator = double(bx - ax) * (q.y - p.y) - double(by - ay) * (q.x - p.x);
        // Parallel edges count as not crossing, including those lying on the same line.
        if (std::fabs(denominator) < 0.00001)
            continue;
        const double s = (double(p.x - ax) * (q.y - p.y) - double(p.y - ay) * (q.x - p.x)) / denominator;
        const double u = (double(p.x - ax) * (by - ay) - double(p.y - ay) * (bx - ax)) / denominator;
        if (s >= 0 && s <= 1 && u >= 0 && u <= 1)
            return true;
    }
    return false;
}

bool OutlinePolygon::RemoveCheapestPoint()
{
    const int count = static_cast<int>(points.size());
    // Four points are the least that removal leaves. Five also guarantee that the two neighbours
    // on either side are four different points.
    if (count < 5)
        return false;
    for (int attempt = 0; attempt < count; ++attempt)
    {
        const int index = PickCheapestPoint();
        if (index < 0)
            return false;
        OutlinePoint& v = points[static_cast<size_t>(index)];
        const int ip = Wrap(index - 1), in = Wrap(index + 1), ipp = Wrap(index - 2), inn = Wrap(index + 2);
        OutlinePoint& p = points[static_cast<size_t>(ip)];
        OutlinePoint& n = points[static_cast<size_t>(in)];
        const bool corner = v.sign < 0;
        float px = p.x, py = p.y, nx = n.x, ny = n.y;
        bool crosses;
        if (!corner)
            crosses = SegmentCrossesPolygon(p.x, p.y, n.x, n.y);
        else
        {
            px = p.x + v.offset * p.normalX, py = p.y + v.offset * p.normalY;
            nx = n.x + v.offset * n.normalX, ny = n.y + v.offset * n.normalY;
            const OutlinePoint& pp = points[static_cast<size_t>(ipp)];
            const OutlinePoint& nn = points[static_cast<size_t>(inn)];
            crosses = SegmentCrossesPolygon(pp.x, pp.y, px, py) || SegmentCrossesPolygon(px, py, nx, ny) ||
                      SegmentCrossesPolygon(nx, ny, nn.x, nn.y);
        }
        if (crosses)
        {
            // Rules the point out until its cost is computed again, then tries the next cheapest.
            v.removalCost = -1;
            continue;
        }
        p.accumulatedCost += v.removalCost;
        n.accumulatedCost += v.removalCost;
        if (corner)
        {
            p.x = px, p.y = py;
            n.x = nx, n.y = ny;
        }
        points.erase(points.begin() + index);
        // The erase shifts later indices down by one, so the list handed back to Simplify has to
        // be adjusted.
        const auto lowered = [index](int i) { return i > index ? i - 1 : i; };
        updateList.push_back(lowered(ip));
        updateList.push_back(lowered(in));
        // A removed corner has moved both neighbours, which also changes the normals of the points
        // beyond them.
        if (corner)
        {
            updateList.push_back(lowered(ipp));
            updateList.push_back(lowered(inn));
        }
        return true;
    }
    return false;
}

namespace
{
float IntersectBoundsSide(const OutlinePoint& p, const OutlinePoint& q, int side, float value, OutlinePoint& out)
{
    out = q;
    const bool vertical = side < 2;
    const float dx = q.x - p.x;
    const float slope = dx != 0 ? (q.y - p.y) / dx : 0;
    if (vertical)
    {
        out.x = value;
        // For p (0, 0), q (4, 2) and a side at x = 2 the slope is 0.5, giving the crossing (2, 1).
        out.y = p.y + slope * (value - p.x);
    }
    else
    {
        out.y = value;
        // A vertical edge has no usable slope and keeps its x.
        out.x = dx == 0 || slope == 0 ? p.x : p.x + (value - p.y) / slope;
    }
    return 0;
}

bool InsideBoundsSide(const OutlinePoint& p, int side, float value)
{
    switch (side)
    {
    // Side numbers follow the order of the array in ClipToBounds, and points exactly on a side are
    // inside.
    case 0: return p.x >= value;
    case 1: return p.x <= value;
    case 2: return p.y >= value;
    default: return p.y <= value;
    }
}
}

// Sutherland-Hodgman clipping: each side cuts the result of the side before it. An edge adds its
// end when that is inside, preceded by the crossing when it enters, and only the crossing when it
// leaves.
void OutlinePolygon::ClipToBounds()
{
    const float sides[4] = {minX, maxX, minY, maxY};
    for (int side = 0; side < 4; ++side)
    {
        const std::vector<OutlinePoint> input = points;
        points.clear();
        const size_t n = input.size();
        for (size_t i = 0; i < n; ++i)
        {
            const OutlinePoint& p = input[(i + n - 1) % n];
            const OutlinePoint& q = input[i];
            const bool pInside = InsideBoundsSide(p, side, sides[side]);
            const bool qInside = InsideBoundsSide(q, side, sides[side]);
            OutlinePoint crossing;
            if (qInside)
            {
                if (!pInside)
                {
                    IntersectBoundsSide(p, q, side, sides[side], crossing);
                    points.push_back(crossing);
                }
                points.push_back(q);
            }
            else if (pInside)
            {
                IntersectBoundsSide(p, q, side, sides[side], crossing);
                points.push_back(crossing);
            }
        }
    }
}

// Keeps a subset of the points without moving any. It starts from two points far apart and
// repeatedly adds, in the piece with the largest span, the point farthest from that piece's chord.
void OutlinePolygon::RefineSimplify(int target)
{
    const int n = static_cast<int>(points.size());
    const auto distanceSquared = [&](int a, int b) {
        const float dx = points[static_cast<size_t>(a)].x - points[static_cast<size_t>(b)].x;
        const float dy = points[static_cast<size_t>(a)].y - points[static_cast<size_t>(b)].y;
        return dx * dx + dy * dy;
    };
    const auto farthestFrom = [&](int from) {
        int best = 0;
        float bestDistance = -1;
        for (int i = 0; i < n; ++i)
            if (distanceSquared(from, i) >= bestDistance)
            {
                bestDistance = distanceSquared(from, i);
                best = i;
            }
        return best;
    };
    struct Segment
    {
        int start, end, farthest, span;
        // The span counts points along the outline, not length, so the piece with the most points
        // is split first.
        bool operator<(const Segment& o) const { return span < o.span; }
    };
    const auto findFarthest = [&](int start, int end, Segment& segment) {
        if (start == end)
            return false;
        segment = Segment{start, end, start, (end - start + n) % n};
        float bestDistance = -1;
        for (int i = start; i != end; i = (i + 1) % n)
        {
            const float d = DistanceToSegmentSquared(points[static_cast<size_t>(i)], points[static_cast<size_t>(start)],
                                                     points[static_cast<size_t>(end)]);
            // Ties go to the later point. A piece of two adjacent points gives back its own start
            // and is queued again unchanged, so the number of rounds, not an empty queue, ends the
            // splitting.
            if (d >= bestDistance)
            {
                bestDistance = d;
                segment.farthest = i;
            }
        }
        return true;
    };
    const int c = farthestFrom(0), d = farthestFrom(c);
    std::vector<bool> marked(static_cast<size_t>(n), false);
    marked[static_cast<size_t>(c)] = marked[static_cast<size_t>(d)] = true;
    std::priority_queue<Segment> queue;
    Segment segment;
    if (findFarthest(c, d, segment))
        queue.push(segment);
    if (findFarthest(d, c, segment))
        queue.push(segment);
    // Two points are already marked, so a target of 10 takes 8 rounds. Targets below 5 take 2
    // rounds and end with at most four points.
    const int rounds = target < 5 ? 2 : target - 2;
    for (int round = 0; round < rounds && !queue.empty(); ++round)
    {
        const Segment top = queue.top();
        queue.pop();
        marked[static_cast<size_t>(top.farthest)] = true;
        if (findFarthest(top.start, top.farthest, segment))
            queue.push(segment);
        if (findFarthest(top.farthest, top.end, segment))
            queue.push(segment);
    }
    std::vector<OutlinePoint> kept;
    for (int i = 0; i < n; ++i)
        if (marked[static_cast<size_t>(i)])
            kept.push_back(points[static_cast<size_t>(i)]);
    points = kept;
}

void OutlinePolygon::Simplify(int mode, float reduction)
{
    // Starting from the saved points keeps repeated calls from adding up.
    points = savedPoints;
    const int count = static_cast<int>(points.size());
    if (count >= 5)
    {
        // A reduction of 0.5 turns 100 points into a target of 50. Outlines with fewer than five
        // points are left as they are.
        const int target = static_cast<int>(count * (1 - std::clamp(reduction, 0.0f, 1.0f)));
        if (mode == 1)
        {
            const int limit = std::max(target, 5);
            updateList.clear();
            for (int i = 0; i < count; ++i)
                updateList.push_back(i);
            for (;;)
            {
                // All listed normals are brought up to date before any cost is computed, because
                // the cost of a corner reads the normals of its neighbours.
                for (int index : updateList)
                {
                    ComputeNormal(index);
                    ComputeSign(index);
                }
                for (int index : updateList)
                {
                    if (points[static_cast<size_t>(index)].sign > 0)
                        NotchRemovalCost(index);
                    else
                        CornerRemovalCost(index);
                }
                updateList.clear();
                // The size is read before the removal, so a run that isn't stopped early ends one
                // point below the limit: a limit of 5 leaves 4 points.
                const int before = static_cast<int>(points.size());
                if (!RemoveCheapestPoint() || before <= limit)
                    break;
            }
            updateList.clear();
        }
        else
            RefineSimplify(target);
    }
    // Corner removal in mode 1 pushes points outward, possibly past the bounds, whereas the other
    // mode only drops points.
    if (mode == 1 && sign == '+')
        ClipToBounds();
}

void RemoveCollinearPoints(std::vector<OutlinePoint>& points)
{
    // After an erase the index stays, so the next point is tested against the same predecessor.
    // Repeated points go too, as their distance is zero.
    for (size_t i = 1; i + 1 < points.size();)
    {
        if (PointNearSegment(points[i], points[i - 1], points[i + 1]))
            points.erase(points.begin() + static_cast<ptrdiff_t>(i));
        else
            ++i;
    }
    // The loop can't test the first and last points, whose neighbours lie across the end of the
    // list.
    if (points.size() >= 3 && PointNearSegment(points.front(), points.back(), points[1]))
        points.erase(points.begin());
    if (points.size() >= 3 && PointNearSegment(points.back(), points[points.size() - 2], points.front()))
        points.pop_back();
}

// --- Generator ---

void OutlineGenerator::Build(const uint8_t* pixels, int width, int height, int alphaTolerance, bool detectHoles,
                             int dilation, int mode, float reduction, float offset)
{
    m_Polygons.clear();
    if (pixels == nullptr || width <= 0 || height <= 0)
        return;
    m_Shape.Build(pixels, width, height, alphaTolerance, dilation);
    // Tracing uses up the working copy, while the shape stays as the reference for telling solid
    // from hole.
    m_Work = m_Shape;
    const bool automatic = reduction < 0;
    double total = 0;
    std::vector<OutlinePoint> contour;
    char sign;
    float area;
    while (FindNextContour(contour, sign, area))
    {
        // In automatic mode a hole has to cover a quarter of the image: in one of 100 by 100,
        // holes under 2500 are skipped. An island inside a skipped hole is still found, since the
        // inversion has already happened.
        if (sign == '-' && (!detectHoles || (automatic && area < 0.25f * float(width) * float(height))))
            continue;
        OutlinePolygon polygon;
        polygon.width = width;
        polygon.height = height;
        polygon.sign = sign;
        polygon.area = area;
        polygon.StraightenAndOffset(contour, offset);
        m_Polygons.push_back(std::move(polygon));
        total += sign == '+' ? area : -area;
    }
    if (automatic)
    {
        // Estimates the number of triangles: a polygon of k points gives k - 2, and a hole counts
        // as 2.
        double s = 0;
        for (const OutlinePolygon& polygon : m_Polygons)
            s += polygon.sign == '-' ? 2.0 : double(polygon.savedPoints.size()) - 2.0;
        // More area per triangle means less reduction. An outline of 52 points has 50 triangles:
        // with an area of 10000 the reduction is about 0.92, and with 100000 it is about 0.19.
        reduction = s > 0 ? std::clamp(static_cast<float>(1 - 0.00040690103 * total / s), 0.0f, 1.0f) : 0.0f;
    }
    for (OutlinePolygon& polygon : m_Polygons)
    {
        polygon.Simplify(mode, reduction);
        for (OutlinePoint& p : polygon.points)
        {
            // Snaps to whole coordinates, halves going up, so 2.5 becomes 3. The bounds keep their
            // values from before simplification.
            p.x = std::floor(p.x + 0.5f);
            p.y = std::floor(p.y + 0.5f);
        }
    }
}

OutlinePolygon OutlineGenerator::GetPolygon(int index) const
{
    // An index out of range throws from at(). The clean-up works on the copy, so the stored
    // polygon keeps its collinear points.
    OutlinePolygon polygon = m_Polygons.at(static_cast<size_t>(index));
    RemoveCollinearPoints(polygon.points);
    return polygon;
}

// Joins the bounds of the polygons, taken after the offset and held to the image. Without polygons
// the output is left untouched.
bool OutlineGenerator::GetBounds(Rectf& bounds) const
{
    if (m_Polygons.empty())
        return false;
    float minX = m_Polygons[0].minX, minY = m_Polygons[0].minY, maxX = m_Polygons[0].maxX, maxY = m_Polygons[0].maxY;
    for (const OutlinePolygon& polygon : m_Polygons)
    {
        minX = std::min(minX, polygon.minX);
        minY = std::min(minY, polygon.minY);
        maxX = std::max(maxX, polygon.maxX);
        maxY = std::max(maxY, polygon.maxY);
    }
    bounds = Rectf(minX, minY, maxX - minX, maxY - minY);
    return true;
}

bool OutlineGenerator::Triangulate(std::vector<float>& vertices, std::vector<int>& indices) const
{
    vertices.clear();
    indices.clear();
    // No polygons is a success with empty output, unlike a tessellation failure, which returns
    // false.
    if (m_Polygons.empty())
        return true;
    Tessellator tess;
    std::vector<std::vector<OutlinePoint>> contours;
    for (const OutlinePolygon& polygon : m_Polygons)
    {
        // Growing the outer vector moves the inner ones but not their points, so the pointers
        // given to AddContour stay valid until contours goes out of scope.
        contours.push_back(polygon.points);
        RemoveCollinearPoints(contours.back());
        tess.AddContour(contours.back().data(), static_cast<int>(sizeof(OutlinePoint)),
                        static_cast<int>(contours.back().size()));
    }
    // Holes run opposite to outer outlines, so inside a hole the windings add up to zero and it
    // stays empty.
    if (!tess.Tessellate(kTessWindingNonZero))
        return false;
    const std::vector<float>& tv = tess.GetVertices();
    for (int element : tess.GetElements())
    {
        const float x = tv[static_cast<size_t>(element) * 2], y = tv[static_cast<size_t>(element) * 2 + 1];
        int found = -1;
        // Vertices that agree within 0.00001 on both axes share one index. The linear search makes
        // the cost grow with the square of the vertex count.
        for (size_t v = 0; v + 1 < vertices.size(); v += 2)
            if (std::fabs(vertices[v] - x) <= 0.00001f && std::fabs(vertices[v + 1] - y) <= 0.00001f)
            {
                found = static_cast<int>(v / 2);
                break;
            }
        if (found < 0)
        {
            found = static_cast<int>(vertices.size() / 2);
            vertices.push_back(x);
            vertices.push_back(y);
        }
        indices.push_back(found);
    }
    // Rounding waits until the indices are built, so the merge compares the exact positions.
    // Crossings added by the tessellator can have fractions.
    for (float& v : vertices)
        v = std::floor(v + 0.5f);
    return true;
}
