/*
 * Projects coordinates onto a flat Mercator square, keeps a camera over it, and draws ground,
 * graticule, overlays and the user's dot into a pixel buffer. Camera setters check their numbers,
 * store the new camera and end in CameraChanged, which first re-places the annotation views and
 * then tells the owner. Drags and pinches end there too, flagged as coming from the user. Location
 * fixes arrive through an observer that is registered only while the user's location is shown.
 * Both convert methods and Render derive positions from the current camera through the same
 * projection, so taps, views and drawn shapes agree.
 */
#include "platform/services/MapView.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>

#include "base/Logging.h"

namespace MapProjection
{
MapPoint MapPointForCoordinate(const CLLocationCoordinate2D& c)
{
    // Latitudes are clamped where Mercator stays finite (the square's top and bottom edges).
    const double lat = std::clamp(c.latitude, -85.05112877980659, 85.05112877980659) * M_PI / 180.0;
    MapPoint p;
    // Longitude is linear and not wrapped: -180 gives 0, 0 gives kOffset, 180 gives kWorldUnits,
    // and values beyond that land outside the square.
    p.x = kOffset + kRadius * (c.longitude * M_PI / 180.0);
    // The minus makes y grow southwards. The equator gives log(tan(pi/4)) = 0 and so kOffset, and
    // the clamped top latitude gives about 0.
    p.y = kOffset - kRadius * std::log(std::tan(M_PI / 4.0 + lat / 2.0));
    return p;
}

// The exact inverse of the projection for points inside the square. Nothing is clamped: an x
// outside the square gives a longitude beyond 180, while the arctangent keeps the latitude within
// -90 to 90.
CLLocationCoordinate2D CoordinateForMapPoint(const MapPoint& p)
{
    CLLocationCoordinate2D c;
    c.longitude = (p.x - kOffset) / kRadius * 180.0 / M_PI;
    c.latitude = (2.0 * std::atan(std::exp((kOffset - p.y) / kRadius)) - M_PI / 2.0) * 180.0 / M_PI;
    return c;
}

double MetersPerMapPointAtLatitude(double latitude)
{
    // About 0.0746 metres per unit at the equator. Mercator stretches by 1/cos(latitude), so a
    // unit covers half of that at 60 degrees.
    return kEarthRadius / kRadius * std::cos(latitude * M_PI / 180.0);
}

double MetersBetweenCoordinates(const CLLocationCoordinate2D& a, const CLLocationCoordinate2D& b)
{
    const MapPoint pa = MapPointForCoordinate(a);
    const MapPoint pb = MapPointForCoordinate(b);
    // A single scale stands for the whole way, so the result is an approximation that is best for
    // short distances.
    return std::hypot(pa.x - pb.x, pa.y - pb.y) * MetersPerMapPointAtLatitude((a.latitude + b.latitude) / 2.0);
}

double UnitsPerPoint(double zoomLevel)
{
    // Each zoom level halves the units under a screen point: 1 unit at zoom 20, 131072 at zoom 3,
    // where the whole world is 4096 points wide.
    return std::exp2(20.0 - zoomLevel);
}

void WebMercatorMeters(const CLLocationCoordinate2D& coordinate, double& x, double& y)
{
    const MapPoint p = MapPointForCoordinate(coordinate);
    const double scale = kEarthRadius / kRadius;
    // Both axes have their origin at longitude 0 on the equator. The y difference is reversed
    // because map points count southwards and these metres count northwards.
    x = (p.x - kOffset) * scale;
    y = (kOffset - p.y) * scale;
}
}

using namespace MapProjection;

namespace
{
// Every camera and limit argument must be a finite number: NaN passes through std::clamp and
// an infinity through the projection, and either leaves a camera that no drawing can walk.
bool FiniteArguments(const char* operation, std::initializer_list<double> values)
{
    // Stops and logs at the first bad value. The camera and limit setters call this before they
    // store anything, so a rejected call leaves the map as it was.
    for (double v : values)
        if (!std::isfinite(v))
        {
            ErrorString(std::string("MapView ") + operation + ": an argument is not a finite number; ignored");
            return false;
        }
    return true;
}
} // namespace

MapAnnotationView::MapAnnotationView(std::shared_ptr<MapAnnotation> annotation, const std::string& reuseIdentifier)
    : m_Annotation(std::move(annotation)), m_Reuse(reuseIdentifier)
{
}

void MapAnnotationView::setBoundsSize(double width, double height)
{
    // The centre is taken from the old frame before the size changes: a 10 by 10 frame at (0, 0)
    // resized to 20 by 20 moves to (-5, -5).
    const CGRect f = frame();
    const double cx = f.origin.x + f.size.width / 2.0;
    const double cy = f.origin.y + f.size.height / 2.0;
    setFrame(CGRectMake(cx - width / 2.0, cy - height / 2.0, width, height));
}

MapPinAnnotationView::MapPinAnnotationView(std::shared_ptr<MapAnnotation> annotation, const std::string& reuseIdentifier)
    : MapAnnotationView(std::move(annotation), reuseIdentifier)
{
    // The head sits on the coordinate; the title above it is the compositor's label.
    setFrame(CGRectMake(0.0, 0.0, 14.0, 14.0));
    setBackgroundColor(UIColor{0.86f, 0.16f, 0.16f, 1.0f});
    // Half of the 14 point side, which turns the square frame into a disc. The two numbers must
    // change together.
    setCornerRadius(7.0);
}

MapView::MapView(const CGRect& frame) : UIView(frame), m_User(std::make_shared<MapAnnotation>())
{
    // This flag makes layoutAnnotations hide the view and showAnnotations skip the coordinate
    // until a fix has arrived.
    m_User->userLocation = true;
    m_User->title = "My Location";
}

MapView::~MapView()
{
    // The location observer captures this map's pointer, so it must be removed before the map
    // goes. When the location is not shown the call returns at once.
    setShowsUserLocation(false);
}

void MapView::setCamera(const MapCamera& camera, bool animated)
{
    MoveCamera(camera, animated, 0.0);
}

void MapView::setCamera(const MapCamera& camera, double durationSeconds)
{
    if (!FiniteArguments("setCamera", {durationSeconds}))
        return;
    // A negative duration counts as 0. The camera's own numbers are checked in MoveCamera, which
    // both overloads share.
    MoveCamera(camera, true, std::max(0.0, durationSeconds));
}

void MapView::MoveCamera(const MapCamera& camera, bool animated, double durationSeconds)
{
    if (!FiniteArguments("setCamera", {camera.centerCoordinate.latitude, camera.centerCoordinate.longitude,
                                       camera.zoomLevel, camera.pitch, camera.heading, camera.altitude}))
        return;
    m_Camera = camera;
    // The bounds here are the fixed 0 to 28, not m_MinZoom and m_MaxZoom. Those two are applied by
    // their own setters, showAnnotations and ZoomByUser.
    m_Camera.zoomLevel = std::clamp(camera.zoomLevel, 0.0, 28.0);
    m_Animated = animated;
    m_Duration = durationSeconds;
    // Comes last, because the owner's handler may read the camera, the animation flag and the
    // duration.
    CameraChanged(false);
}

void MapView::setCenterCoordinate(const CLLocationCoordinate2D& centre, bool animated)
{
    if (!FiniteArguments("setCenterCoordinate", {centre.latitude, centre.longitude}))
        return;
    m_Camera.centerCoordinate = centre;
    m_Animated = animated;
    m_Duration = 0.0;
    CameraChanged(false);
}

void MapView::setCenter(const CLLocationCoordinate2D& centre, double zoomLevel, bool animated)
{
    if (!FiniteArguments("setCenter", {centre.latitude, centre.longitude, zoomLevel}))
        return;
    // Only centre and zoom change; pitch, heading and altitude keep their values.
    m_Camera.centerCoordinate = centre;
    m_Camera.zoomLevel = std::clamp(zoomLevel, 0.0, 28.0);
    m_Animated = animated;
    m_Duration = 0.0;
    CameraChanged(false);
}

void MapView::region(CLLocationCoordinate2D& centre, double& latitudeDelta, double& longitudeDelta) const
{
    centre = m_Camera.centerCoordinate;
    const MapPoint c = MapPointForCoordinate(centre);
    const double units = UnitsPerPoint(m_Camera.zoomLevel);
    // Half the view's size in map units. A view 400 points wide at zoom 3 reaches 26214400 units
    // to each side, which makes a longitude span of about 35.16 degrees.
    const double halfW = bounds().size.width * units / 2.0;
    const double halfH = bounds().size.height * units / 2.0;
    const CLLocationCoordinate2D topLeft = CoordinateForMapPoint(MapPoint{c.x - halfW, c.y - halfH});
    const CLLocationCoordinate2D bottomRight = CoordinateForMapPoint(MapPoint{c.x + halfW, c.y + halfH});
    // The corners are projected back separately because latitude is not linear in y: away from the
    // equator the centre does not lie midway between the top and bottom latitudes. Heading and
    // pitch play no part.
    latitudeDelta = topLeft.latitude - bottomRight.latitude;
    longitudeDelta = bottomRight.longitude - topLeft.longitude;
}

void MapView::setRegion(const CLLocationCoordinate2D& centre, double latitudeDelta, double longitudeDelta,
                        bool animated)
{
    if (!FiniteArguments("setRegion", {centre.latitude, centre.longitude, latitudeDelta, longitudeDelta}))
        return;
    const double width = bounds().size.width;
    m_Camera.centerCoordinate = centre;
    // Before layout the width can be 0, and the logarithm below needs a positive ratio. In that
    // case, or without a positive span, the zoom stays and only the centre moves.
    if (width > 0.0 && longitudeDelta > 0.0)
    {
        // The longitude span alone sets the zoom. For example, 90 degrees are 134217728 units;
        // across 512 points that is 2^18 units per point, so the zoom is 20 - 18 = 2.
        const double units = longitudeDelta / 360.0 * kWorldUnits;
        m_Camera.zoomLevel = std::clamp(20.0 - std::log2(units / width), 0.0, 28.0);
    }
    m_Animated = animated;
    m_Duration = 0.0;
    CameraChanged(false);
}

void MapView::showAnnotations(double top, double left, double bottom, double right, bool animated)
{
    if (m_Annotations.empty() || !FiniteArguments("showAnnotations", {top, left, bottom, right}))
        return;
    // An inverted box: the first point inside the world square sets both corners.
    MapPoint lo{kWorldUnits, kWorldUnits}, hi{0.0, 0.0};
    for (const auto& a : m_Annotations)
    {
        // No fix has set this coordinate yet, so counting it would stretch the box to a place that
        // means nothing.
        if (a->userLocation && !m_HasUserFix)
            continue;
        const MapPoint p = MapPointForCoordinate(a->coordinate);
        lo.x = std::min(lo.x, p.x);
        lo.y = std::min(lo.y, p.y);
        hi.x = std::max(hi.x, p.x);
        hi.y = std::max(hi.y, p.y);
    }
    // The box is still inverted, so no annotation counted, as when only the user's own is present
    // without a fix. The camera stays.
    if (hi.x < lo.x)
        return;
    // Padding can be larger than the view. At least one point stays, so the divisions below never
    // meet zero or a negative size.
    const double w = std::max(1.0, bounds().size.width - left - right);
    const double h = std::max(1.0, bounds().size.height - top - bottom);
    // The axis that needs more units per point decides, so the other one fits as well.
    const double units = std::max((hi.x - lo.x) / w, (hi.y - lo.y) / h);
    // One annotation, or several at one place, gives a box of no size and log2(0) is infinite; the
    // closest allowed zoom is used instead.
    double zoom = units > 0.0 ? 20.0 - std::log2(units) : m_MaxZoom;
    zoom = std::clamp(zoom, m_MinZoom, m_MaxZoom);
    // Taken from the clamped zoom, since the padding must be converted at the scale really shown.
    // With left 100 and right 0 the clear area's middle lies 50 points right of the view's, so the
    // camera centre moves 50 * per units west.
    const double per = UnitsPerPoint(zoom);
    // The padded area's centre goes where the annotations' centre is.
    const MapPoint mid{(lo.x + hi.x) / 2.0 - (left - right) / 2.0 * per, (lo.y + hi.y) / 2.0 - (top - bottom) / 2.0 * per};
    setCenter(CoordinateForMapPoint(mid), zoom, animated);
}

void MapView::setMaxZoomLevel(double level)
{
    if (!FiniteArguments("setMaxZoomLevel", {level}))
        return;
    m_MaxZoom = std::clamp(level, 0.0, 28.0);
    // The limits must stay ordered, as std::clamp requires its lower bound not to exceed the
    // upper. The limit set last wins and drags the other along.
    if (m_MinZoom > m_MaxZoom)
        m_MinZoom = m_MaxZoom;
    // The camera moves, and the owner hears of it, only when the current zoom falls outside the
    // new limit.
    if (m_Camera.zoomLevel > m_MaxZoom)
        setCenter(m_Camera.centerCoordinate, m_MaxZoom, false);
}

void MapView::setMinZoomLevel(double level)
{
    if (!FiniteArguments("setMinZoomLevel", {level}))
        return;
    m_MinZoom = std::clamp(level, 0.0, 28.0);
    if (m_MaxZoom < m_MinZoom)
        m_MaxZoom = m_MinZoom;
    // The mirror of the check in setMaxZoomLevel: a camera already above the new minimum is left
    // alone, with no notification.
    if (m_Camera.zoomLevel < m_MinZoom)
        setCenter(m_Camera.centerCoordinate, m_MinZoom, false);
}

CGPoint MapView::convertCoordinate(const CLLocationCoordinate2D& coordinate, const UIView* toView) const
{
    const MapPoint c = MapPointForCoordinate(m_Camera.centerCoordinate);
    const MapPoint p = MapPointForCoordinate(coordinate);
    const double units = UnitsPerPoint(m_Camera.zoomLevel);
    // The camera centre sits in the middle of the view, and both y axes run downwards, so no sign
    // changes. Heading and pitch are not applied.
    CGPoint local{bounds().size.width / 2.0 + (p.x - c.x) / units, bounds().size.height / 2.0 + (p.y - c.y) / units};
    if (toView == nullptr || toView == this)
        return local;
    // Window coordinates are the common ground between two views: add this map's origin, then
    // subtract the other's. A null toView means the map's own coordinates.
    const CGRect mine = frameInWindow();
    const CGRect theirs = toView->frameInWindow();
    return CGPoint{local.x + mine.origin.x - theirs.origin.x, local.y + mine.origin.y - theirs.origin.y};
}

// Undoes convertCoordinate step by step: first into the map's own points, then from the view's
// middle into map units. The two must change together, or taps would miss what is drawn.
CLLocationCoordinate2D MapView::convertPoint(const CGPoint& point, const UIView* fromView) const
{
    CGPoint local = point;
    if (fromView != nullptr && fromView != this)
    {
        const CGRect mine = frameInWindow();
        const CGRect theirs = fromView->frameInWindow();
        local = CGPoint{point.x + theirs.origin.x - mine.origin.x, point.y + theirs.origin.y - mine.origin.y};
    }
    const MapPoint c = MapPointForCoordinate(m_Camera.centerCoordinate);
    const double units = UnitsPerPoint(m_Camera.zoomLevel);
    return CoordinateForMapPoint(
        MapPoint{c.x + (local.x - bounds().size.width / 2.0) * units, c.y + (local.y - bounds().size.height / 2.0) * units});
}

void MapView::insertOverlay(std::shared_ptr<MapOverlay> overlay, size_t index)
{
    if (!overlay)
        return;
    // An index past the end appends. Without this the iterator below would point beyond the
    // vector.
    index = std::min(index, m_Overlays.size());
    m_Overlays.insert(m_Overlays.begin() + static_cast<long>(index), std::move(overlay));
}

void MapView::removeOverlay(const std::shared_ptr<MapOverlay>& overlay)
{
    // Takes out each entry holding this pointer, since insertOverlay does not refuse duplicates.
    // An absent overlay changes nothing.
    m_Overlays.erase(std::remove(m_Overlays.begin(), m_Overlays.end(), overlay), m_Overlays.end());
}

void MapView::addAnnotation(std::shared_ptr<MapAnnotation> annotation)
{
    // An annotation already on the map is left alone, so its view is not requested a second time.
    if (!annotation || std::find(m_Annotations.begin(), m_Annotations.end(), annotation) != m_Annotations.end())
        return;
    m_Annotations.push_back(annotation);
    // The owner is asked once, at this point. With no view the annotation still stays in the list
    // and still counts in showAnnotations.
    MapAnnotationView* view = viewForAnnotation ? viewForAnnotation(*annotation) : nullptr;
    if (view != nullptr)
    {
        addSubview(view);
    }
    layoutAnnotations();
}

MapAnnotationView* MapView::viewForAnnotationOnMap(const MapAnnotation& annotation) const
{
    for (UIView* child : subviews())
        if (auto* view = dynamic_cast<MapAnnotationView*>(child))
            if (view->annotation().get() == &annotation)
                return view;
    return nullptr;
}

void MapView::removeAnnotation(const std::shared_ptr<MapAnnotation>& annotation)
{
    auto found = std::find(m_Annotations.begin(), m_Annotations.end(), annotation);
    // A null pointer always ends here, because addAnnotation stores none; the dereference below
    // relies on that.
    if (found == m_Annotations.end())
        return;
    m_Annotations.erase(found);
    if (MapAnnotationView* view = viewForAnnotationOnMap(*annotation))
        view->removeFromSuperview();
}

MapAnnotationView* MapView::dequeueReusableAnnotationView(const std::string& /*reuseIdentifier*/)
{
    // The owner keeps its views: the map holds none back for reuse.
    return nullptr;
}

void MapView::layoutAnnotations()
{
    for (UIView* child : subviews())
    {
        auto* view = dynamic_cast<MapAnnotationView*>(child);
        if (view == nullptr || !view->annotation())
            continue;
        const MapAnnotation& a = *view->annotation();
        // The user's annotation shows only where a fix put it.
        view->setHidden(a.userLocation && !m_HasUserFix);
        // Converted into the map's own coordinates, the space its subviews' frames use. The size
        // is kept: a 14 by 14 view with no offset at point (100, 50) gets its origin at (93, 43).
        const CGPoint at = convertCoordinate(a.coordinate, this);
        const CGRect f = view->frame();
        view->setFrame(CGRectMake(at.x + view->centerOffset().x - f.size.width / 2.0,
                                  at.y + view->centerOffset().y - f.size.height / 2.0, f.size.width, f.size.height));
    }
}

void MapView::setShowsUserLocation(bool shows)
{
    // Keeps registration and removal paired: a repeated true would add a second observer and lose
    // the first one's token.
    if (shows == m_ShowsUser)
        return;
    m_ShowsUser = shows;
    if (shows)
    {
        // Added before the fix below is handled, so that the view is there to be placed.
        addAnnotation(m_User);
        m_LocationToken = SimulatedLocationDevice::Get().AddObserver([this](const CLLocation& fix) { UserFix(fix); });
        // A fix the device already holds is shown at once instead of waiting for the next one.
        if (SimulatedLocationDevice::Get().HasFix())
            UserFix(SimulatedLocationDevice::Get().LastFix());
    }
    else
    {
        SimulatedLocationDevice::Get().RemoveObserver(m_LocationToken);
        m_LocationToken = 0;
        removeAnnotation(m_User);
    }
}

void MapView::UserFix(const CLLocation& fix)
{
    // Set before the layout below, which keeps the user's view hidden while this is false. It is
    // not cleared when the location is switched off, so the last place shows again when it is
    // switched on.
    m_HasUserFix = true;
    m_User->coordinate = fix.coordinate;
    // Following the user keeps the camera on the fix.
    if (m_Tracking != 0)
        m_Camera.centerCoordinate = fix.coordinate;
    // Only the layout runs, not CameraChanged, so regionDidChange stays silent even when tracking
    // has moved the centre.
    layoutAnnotations();
    if (didUpdateUserLocation)
        didUpdateUserLocation(fix);
}

void MapView::CameraChanged(bool fromUser)
{
    // The views are placed first, so a handler sees them where the new camera puts them. A handler
    // that sets the camera re-enters this method.
    layoutAnnotations();
    if (regionDidChange)
        regionDidChange(fromUser);
}

void MapView::touchBeganAt(const CGPoint& /*point*/)
{
    m_Moved = false;
}

void MapView::touchMovedBy(double dx, double dy)
{
    // Recorded before the scroll switch is looked at, so a drag on a map with scrolling off does
    // not end as a tap.
    if (std::fabs(dx) + std::fabs(dy) > 0.0)
        m_Moved = true;
    if (!scrollEnabled || !FiniteArguments("touchMovedBy", {dx, dy}))
        return;
    const MapPoint c = MapPointForCoordinate(m_Camera.centerCoordinate);
    const double units = UnitsPerPoint(m_Camera.zoomLevel);
    // The ground follows the finger, so the centre goes the opposite way: 10 points to the right
    // at zoom 20 move it 10 units west.
    m_Camera.centerCoordinate = CoordinateForMapPoint(MapPoint{c.x - dx * units, c.y - dy * units});
    // A drag ends following; otherwise the next fix would pull the camera back to the user.
    m_Tracking = 0;
    CameraChanged(true);
}

void MapView::touchUpInsideAt(const CGPoint& point)
{
    if (!m_Moved && didSingleTap)
        didSingleTap(convertPoint(point, this));
    m_Moved = false;
}

void MapView::ZoomByUser(double step)
{
    if (!zoomEnabled || !FiniteArguments("ZoomByUser", {step}))
        return;
    // A pinch obeys the service's limits. The callbacks below run even when the clamp leaves the
    // zoom unchanged, regionDidChange before didZoomByUser.
    m_Camera.zoomLevel = std::clamp(m_Camera.zoomLevel + step, m_MinZoom, m_MaxZoom);
    CameraChanged(true);
    if (didZoomByUser)
        didZoomByUser();
}

namespace
{
// A pixel index of a coordinate, clamped to [lo, hi] before it becomes an int: a shape far
// beyond the canvas (a huge circle, a long line at a deep zoom) has coordinates no int holds.
// NaN gives lo.
int ClampedPixel(double v, int lo, int hi)
{
    if (!(v >= double(lo)))
        return lo;
    if (v >= double(hi))
        return hi;
    // Here v lies strictly between the two limits, so the conversion cannot overflow. Callers pass
    // values already rounded by floor or ceil.
    return static_cast<int>(v);
}

// Draws into a borrowed buffer that must hold width * height * 4 bytes and outlive the canvas.
// Shapes work out coverage per pixel and leave the writing to Blend.
struct MapCanvas
{
    std::vector<uint8_t>& pixels;
    int width;
    int height;

    void Blend(int x, int y, const UIColor& c, double coverage)
    {
        if (x < 0 || y < 0 || x >= width || y >= height)
            return;
        const double a = std::clamp(double(c.a) * coverage, 0.0, 1.0);
        if (a <= 0.0)
            return;
        // Widened before multiplying, so that a large picture does not overflow int.
        uint8_t* p = &pixels[(static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)) * 4];
        // The buffer is premultiplied, so the colour is scaled by its alpha first and then added
        // to what remains of the old pixel. White at half alpha over an empty pixel gives 128 in
        // all four bytes.
        const double rgb[3] = {c.r * a, c.g * a, c.b * a};
        for (int i = 0; i < 3; ++i)
            p[i] = static_cast<uint8_t>(std::lround(rgb[i] * 255.0 + p[i] * (1.0 - a)));
        p[3] = static_cast<uint8_t>(std::lround(a * 255.0 + p[3] * (1.0 - a)));
    }

    // Pixels whose centre lies within half the width of the segment.
    void Segment(double x0, double y0, double x1, double y1, double lineWidth, const UIColor& c)
    {
        // At least one pixel wide in all, so that a very thin line does not slip between pixel
        // centres.
        const double half = std::max(0.5, lineWidth / 2.0);
        // The clamp ranges make the loops empty for a shape off the canvas. With width 100, one
        // lying at 200 to 210 gives left 100 and right 99; one far to the left gives 0 and -1.
        const int left = ClampedPixel(std::floor(std::min(x0, x1) - half), 0, width);
        const int right = ClampedPixel(std::ceil(std::max(x0, x1) + half), -1, width - 1);
        const int top = ClampedPixel(std::floor(std::min(y0, y1) - half), 0, height);
        const int bottom = ClampedPixel(std::ceil(std::max(y0, y1) + half), -1, height - 1);
        const double dx = x1 - x0, dy = y1 - y0;
        const double length2 = dx * dx + dy * dy;
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
            {
                const double px = x + 0.5, py = y + 0.5;
                // How far along the segment the nearest point lies. Equal end points would divide
                // by zero, so they use 0 and draw a dot; the clamp below gives the line round
                // ends.
                double t = length2 > 0.0 ? ((px - x0) * dx + (py - y0) * dy) / length2 : 0.0;
                t = std::clamp(t, 0.0, 1.0);
                const double d = std::hypot(px - (x0 + t * dx), py - (y0 + t * dy));
                // Softens the edge: with half = 2 a pixel at distance 1.5 is fully covered and one
                // at distance 2 by half.
                if (d <= half)
                    Blend(x, y, c, std::min(1.0, half - d + 0.5));
            }
    }

    void Disc(double cx, double cy, double radius, double lineWidth, const UIColor& fill, const UIColor& stroke)
    {
        const double outer = radius + lineWidth / 2.0;
        const int left = ClampedPixel(std::floor(cx - outer - 1), 0, width);
        const int right = ClampedPixel(std::ceil(cx + outer + 1), -1, width - 1);
        const int top = ClampedPixel(std::floor(cy - outer - 1), 0, height);
        const int bottom = ClampedPixel(std::ceil(cy + outer + 1), -1, height - 1);
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
            {
                const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy);
                if (d <= radius)
                    Blend(x, y, fill, std::min(1.0, radius - d + 0.5));
                // The stroke straddles the radius and is laid over the fill: radius 10 with line
                // width 4 covers distances 8 to 12.
                if (lineWidth > 0.0 && std::fabs(d - radius) <= lineWidth / 2.0)
                    Blend(x, y, stroke, std::min(1.0, lineWidth / 2.0 - std::fabs(d - radius) + 0.5));
            }
    }

    // Even-odd fill of the closed outline.
    void Polygon(const std::vector<CGPoint>& points, const UIColor& fill)
    {
        if (points.size() < 3)
            return;
        double top = points[0].y, bottom = points[0].y;
        for (const CGPoint& p : points)
        {
            top = std::min(top, p.y);
            bottom = std::max(bottom, p.y);
        }
        const int y0 = ClampedPixel(std::floor(top), 0, height);
        const int y1 = ClampedPixel(std::ceil(bottom), -1, height - 1);
        std::vector<double> crossings;
        for (int y = y0; y <= y1; ++y)
        {
            const double py = y + 0.5;
            crossings.clear();
            for (size_t i = 0; i < points.size(); ++i)
            {
                const CGPoint& a = points[i];
                const CGPoint& b = points[(i + 1) % points.size()];
                // Counting only one end as inside makes a corner on the scan line count once, and
                // leaves out horizontal edges, so the division never meets a zero height.
                if ((a.y <= py) != (b.y <= py))
                    crossings.push_back(a.x + (py - a.y) / (b.y - a.y) * (b.x - a.x));
            }
            // Edges come in outline order; the pairs below are inside spans only when the
            // crossings run left to right.
            std::sort(crossings.begin(), crossings.end());
            for (size_t i = 0; i + 1 < crossings.size(); i += 2)
            {
                // Fills pixels whose centres lie between the crossings: 2.2 and 5.7 give pixels 2
                // to 5, with centres 2.5 to 5.5.
                const int xa = ClampedPixel(std::ceil(crossings[i] - 0.5), 0, width);
                const int xb = ClampedPixel(std::floor(crossings[i + 1] - 0.5), -1, width - 1);
                for (int x = xa; x <= xb; ++x)
                    Blend(x, y, fill, 1.0);
            }
        }
    }
};

// Lines at least 60 points apart: a view 15,000 points across holds 256 of them. A camera far
// outside the world (a longitude of 1e300, a span that rounding made huge) could ask for
// millions, or for steps that no longer move the line: each direction stops at this many.
constexpr int kMaxGraticuleLines = 256;

// A graticule step in degrees that keeps lines at least 60 points apart.
double GraticuleStep(double degreesPerPoint)
{
    static const double kSteps[] = {0.0001, 0.0002, 0.0005, 0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1,
                                    0.2,    0.5,    1.0,    2.0,   5.0,   10.0,  15.0, 30.0, 45.0, 90.0};
    // The steps ascend, so the first that fits is the finest. At zoom 3 a point covers about 0.088
    // degrees: step 5 gives 57 points and fails, step 10 gives 114 and is taken.
    for (double step : kSteps)
        if (step / degreesPerPoint >= 60.0)
            return step;
    return 90.0;
}
}

const std::vector<uint8_t>& MapView::Render(int pixelWidth, int pixelHeight, double scale)
{
    // Clears the previous picture and treats negative sizes as 0, so the early return below hands
    // back an empty or fully transparent picture.
    m_Picture.assign(static_cast<size_t>(std::max(0, pixelWidth)) * static_cast<size_t>(std::max(0, pixelHeight)) * 4, 0);
    if (pixelWidth <= 0 || pixelHeight <= 0 || !(scale > 0.0) || !std::isfinite(scale))
        return m_Picture;
    MapCanvas canvas{m_Picture, pixelWidth, pixelHeight};
    // The ground.
    const UIColor ground{0.93f, 0.92f, 0.87f, 1.0f};
    for (int y = 0; y < pixelHeight; ++y)
        for (int x = 0; x < pixelWidth; ++x)
            canvas.Blend(x, y, ground, 1.0);
    auto toPixel = [&](const CLLocationCoordinate2D& c) {
        const CGPoint p = convertCoordinate(c, this);
        return CGPoint{p.x * scale, p.y * scale};
    };
    // The graticule: meridians and parallels at a round step.
    CLLocationCoordinate2D centre;
    double latSpan = 0.0, lngSpan = 0.0;
    region(centre, latSpan, lngSpan);
    const double w = bounds().size.width;
    if (w > 0.0 && lngSpan > 0.0)
    {
        // Degrees per point rather than per pixel, so the chosen step does not depend on the
        // scale.
        const double step = GraticuleStep(lngSpan / w);
        const UIColor line{0.72f, 0.76f, 0.82f, 1.0f};
        const double west = centre.longitude - lngSpan / 2.0, east = centre.longitude + lngSpan / 2.0;
        // The whole span is taken to either side because the centre is not midway in latitude;
        // lines off the canvas are clipped by Segment.
        const double south = std::max(-85.0, centre.latitude - latSpan), north = std::min(85.0, centre.latitude + latSpan);
        // The first multiple of the step at or past the edge: west -17.6 with step 10 gives
        // ceil(-1.76) * 10 = -10. Lines thus stay on round degrees while the map moves.
        const double firstLng = std::ceil(west / step) * step, firstLat = std::ceil(south / step) * step;
        for (int i = 0; i < kMaxGraticuleLines && firstLng + i * step <= east; ++i)
        {
            // The x of a point depends on longitude alone, so one conversion places the whole
            // meridian. Multiplying i by the step avoids adding up rounding errors.
            const double x = toPixel(CLLocationCoordinate2D{centre.latitude, firstLng + i * step}).x;
            canvas.Segment(x, 0, x, pixelHeight, scale, line);
        }
        for (int i = 0; i < kMaxGraticuleLines && firstLat + i * step <= north; ++i)
        {
            const double y = toPixel(CLLocationCoordinate2D{firstLat + i * step, centre.longitude}).y;
            canvas.Segment(0, y, pixelWidth, y, scale, line);
        }
    }
    const double units = UnitsPerPoint(m_Camera.zoomLevel);
    for (const auto& overlay : m_Overlays)
    {
        // Asked anew at every drawing, so changed widths and colours take effect at the next
        // Render. Without a renderer the overlay is not drawn.
        MapOverlayRenderer* renderer = rendererForOverlay ? rendererForOverlay(*overlay) : nullptr;
        if (renderer == nullptr || overlay->points.empty())
            continue;
        const double lineWidth = renderer->lineWidth * scale;
        if (overlay->kind == MapOverlay::Kind::Circle)
        {
            const CGPoint c = toPixel(overlay->points[0]);
            // Metres to map units, to points, to pixels: 100 m on the equator at zoom 20 and scale
            // 2 is about 1340 units, as many points, and 2679 pixels.
            const double radius =
                overlay->radius / MetersPerMapPointAtLatitude(overlay->points[0].latitude) / units * scale;
            canvas.Disc(c.x, c.y, radius, lineWidth, renderer->fillColor, renderer->strokeColor);
            continue;
        }
        std::vector<CGPoint> pixels;
        for (const CLLocationCoordinate2D& p : overlay->points)
            pixels.push_back(toPixel(p));
        if (overlay->kind == MapOverlay::Kind::Polygon)
        {
            canvas.Polygon(pixels, renderer->fillColor);
            // Drawn after the fill so that the outline lies on top; the modulo joins the last
            // corner to the first.
            if (lineWidth > 0.0)
                for (size_t i = 0; i < pixels.size(); ++i)
                {
                    const CGPoint& a = pixels[i];
                    const CGPoint& b = pixels[(i + 1) % pixels.size()];
                    canvas.Segment(a.x, a.y, b.x, b.y, lineWidth, renderer->strokeColor);
                }
            continue;
        }
        // A navigation arrow: the line in the fill colour, a head at its end.
        for (size_t i = 0; i + 1 < pixels.size(); ++i)
            canvas.Segment(pixels[i].x, pixels[i].y, pixels[i + 1].x, pixels[i + 1].y, lineWidth, renderer->fillColor);
        // The head takes its direction from the last two points, so a single point gets none.
        if (pixels.size() >= 2)
        {
            const CGPoint& a = pixels[pixels.size() - 2];
            const CGPoint& b = pixels.back();
            const double angle = std::atan2(b.y - a.y, b.x - a.x);
            // The head grows with the line but is never shorter than 6 points. Its tip is the last
            // point, and the two back corners lie this far behind it, 0.5 radians to either side
            // of the line.
            const double size = std::max(6.0 * scale, lineWidth * 2.5);
            canvas.Polygon({b,
                            CGPoint{b.x - size * std::cos(angle - 0.5), b.y - size * std::sin(angle - 0.5)},
                            CGPoint{b.x - size * std::cos(angle + 0.5), b.y - size * std::sin(angle + 0.5)}},
                           renderer->fillColor);
        }
    }
    // The user's position: a blue dot with a white ring.
    if (m_ShowsUser && m_HasUserFix)
    {
        // Drawn last, so it covers the overlays. The blue disc of 5.5 points over the white one of
        // 8 leaves a ring 2.5 points wide.
        const CGPoint u = toPixel(m_User->coordinate);
        canvas.Disc(u.x, u.y, 8.0 * scale, 0.0, UIColor{1.0f, 1.0f, 1.0f, 1.0f}, UIColor());
        canvas.Disc(u.x, u.y, 5.5 * scale, 0.0, UIColor{0.1f, 0.45f, 0.95f, 1.0f}, UIColor());
    }
    return m_Picture;
}
