/*
 * Puts markers, shapes, text pins and the user's location on a map, with one shared base and two
 * variants: LBSMAMapView for the map service and LBSMKMapView for the system map. The base keeps
 * two tables keyed by object address, annotation to view and overlay to renderer, and the map's
 * callbacks answer from them, so an entry is registered before its object is put on the map.
 * Marker contents are native views owned by uiMgr and lent to annotation views, so they are
 * detached before either side is destroyed. Location fixes, thinned out by an interval, and taps
 * go to uiDelegate. The variants supply the annotation view class, the camera moves and the zoom
 * handling.
 */
#include "QuarnEngine/SDK/LBSSDK/iOS/LBSMapView.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "platform/uikit/UIControls.h"

namespace
{
// One key for the process; each LBSMAMapView copies it in its constructor, so it must be set
// before the view is made.
std::string g_ServiceKey;

// A z index as an overlay position: truncated to a whole number, negative ones to 0.
size_t OverlayPosition(double zIndex)
{
    // The comparison is false for NaN as well, so NaN gives 0 and never reaches the cast, where it
    // would be undefined behaviour.
    return zIndex > 0.0 ? static_cast<size_t>(zIndex) : 0;
}

std::string PointText(const CGPoint& p)
{
    char buffer[96];
    snprintf(buffer, sizeof buffer, "{%g, %g}", p.x, p.y);
    return buffer;
}

std::string RectText(const CGRect& r)
{
    char buffer[160];
    snprintf(buffer, sizeof buffer, "{{%g, %g}, {%g, %g}}", r.origin.x, r.origin.y, r.size.width, r.size.height);
    return buffer;
}

// The label's size for its text in the system font of 17 points: no text is measured here, so
// each character takes the font's average advance and the line its leading.
CGSize FittingSize(const std::string& text)
{
    // Must match the size addTestLabel gives its label, or the computed frame won't fit the text.
    constexpr double kFont = 17.0;
    size_t characters = 0;
    // Counts UTF-8 characters rather than bytes: continuation bytes have the form 10xxxxxx and are
    // skipped, so a three-byte character adds one.
    for (unsigned char c : text)
        characters += (c & 0xC0) != 0x80 ? 1 : 0;
    // For "12" this gives 2 * 17 * 0.6 = 20.4, rounded up to 21 wide, and 17 * 1.2 = 20.4, also 21
    // high.
    return CGSize{std::ceil(double(characters) * kFont * 0.6), std::ceil(kFont * 1.2)};
}

// Marks the label so that addTestLabel finds it again among a parent's subviews and reuses it.
constexpr int kTestLabelTag = 241;
}

// The guid is the UI manager's id of the native view shown inside, and -1 stands for none.
// addMarker and removeMarker recognise a marker by it, so it has to change together with the
// subview.
CustomMAAnnotationView::CustomMAAnnotationView(std::shared_ptr<MapAnnotation> annotation,
                                               const std::string& reuseIdentifier, UIView* view, int64_t guid)
    : MapAnnotationView(std::move(annotation), reuseIdentifier), m_Guid(guid)
{
    if (view != nullptr)
        addSubview(view);
}

UIView* CustomMAAnnotationView::hitTest(const CGPoint& point)
{
    // Never the annotation view itself; the last subview's answer stands.
    UIView* answer = nullptr;
    for (UIView* child : subviews())
    {
        // Moves the point into the child's coordinates: (30, 10) with a child at (20, 0) becomes
        // (10, 10). Without subviews the loop is skipped and the answer is null, so an empty
        // annotation view takes no touches.
        const CGPoint local{point.x - child->frame().origin.x, point.y - child->frame().origin.y};
        answer = child->hitTest(local);
    }
    return answer;
}

CustomMKAnnotationView::CustomMKAnnotationView(std::shared_ptr<MapAnnotation> annotation,
                                               const std::string& reuseIdentifier, UIView* view, int64_t guid)
    : CustomMAAnnotationView(std::move(annotation), reuseIdentifier, view, guid)
{
    // setAnnotationAttr changes the bounds after adding the native view; with autoresizing off,
    // that change leaves the native view's frame as it was.
    setAutoresizesSubviews(false);
}

// The class name is kept as a bare pointer for the log, so it must outlive the view; both variants
// pass a string literal. The user location view isn't created here because MakeAnnotationView is
// overridden in the variants, and a virtual call from this constructor would not reach them.
LBSMapViewBase::LBSMapViewBase(const CGRect& frame, LBSDelegate* delegate, const char* className)
    : MapView(frame), m_Class(className)
{
    // isDelegateValid tests this flag, and without it no renderer or annotation view gets
    // registered.
    setHasDelegate(true);
    // The map borrows the renderer, which stays owned by the table. An overlay that was never
    // registered gets null.
    rendererForOverlay = [this](const MapOverlay& overlay) -> MapOverlayRenderer* {
        auto found = mapOverlayRenderer.find(&overlay);
        return found == mapOverlayRenderer.end() ? nullptr : found->second.second.get();
    };
    viewForAnnotation = [this](const MapAnnotation& annotation) -> MapAnnotationView* {
        auto found = mapAnnoView.find(&annotation);
        return found == mapAnnoView.end() ? nullptr : found->second.second.get();
    };
    didUpdateUserLocation = [this](const CLLocation& fix) { UserLocationUpdated(fix); };
    didFailToLocateUser = [this](long code) {
        MapLog("mapView:didFailToLocateUserWithError:", "failed to locate user. error code:%ld.", code);
    };
    didSingleTap = [this](const CLLocationCoordinate2D& coordinate) { Tapped(coordinate); };
    initUIMgr(delegate);
}

LBSMapViewBase::~LBSMapViewBase()
{
    MapLog("dealloc", "dealloc");
    // Runs while the annotation table is still filled, because it walks that table to detach the
    // native views before uiMgr destroys them.
    releaseSelf();
    // The annotation views go before the map that lists them.
    for (auto& entry : mapAnnoView)
        removeAnnotation(entry.second.first);
    for (auto& entry : mapAnnoView)
        if (entry.second.second)
        {
            // Works on a copy of the list, since removing a child changes the list of subviews
            // being walked.
            std::vector<UIView*> children = entry.second.second->subviews();
            for (UIView* child : children)
                child->removeFromSuperview();
        }
    mapAnnoView.clear();
}

void LBSMapViewBase::MapLog(const char* method, const char* format, ...)
{
    if (!LBSUtil::mapLogEnabled())
        return;
    // Longer messages are cut to 1023 characters by vsnprintf, which still terminates them.
    char message[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof message, format, args);
    va_end(args);
    LBSSystemLog("-[%s %s] %s", m_Class, method, message);
}

// Marker views get a manager of their own, with no parent view: they find their place later, when
// setAnnotationAttr moves them into an annotation view. The delegate is not owned, and a null one
// merely silences location and tap reports from this class.
void LBSMapViewBase::initUIMgr(LBSDelegate* delegate)
{
    uiMgr = std::make_unique<LuaUIManager>(nullptr, delegate, LBS_UI_TYPE_MARKER);
    uiMgr->setUserInteraction(true);
    uiDelegate = delegate;
}

// A false answer does not stop a shape or marker from being added. The callers skip just the
// registration, so the callbacks then have no renderer or view to return for it.
bool LBSMapViewBase::isDelegateValid()
{
    if (hasDelegate())
        return true;
    if (IsSystemMap())
        MapLog("isDelegateValid", "delegate invalid. current type is %s, not LBSMapDelegate.", "(null)");
    else
        MapLog("isDelegateValid", "delegate invalid: current type is %s, not LBSMapDelegate.", "(null)");
    return false;
}

// Ownership passes to the caller, who has to delete the view or hand it to a smart pointer.
CustomMAAnnotationView* LBSMapViewBase::newAnnotationView(std::shared_ptr<MapAnnotation> annotation)
{
    return MakeAnnotationView(std::move(annotation)).release();
}

void LBSMapViewBase::addOverlay(std::shared_ptr<MapOverlay> overlay, const MapOverlayRenderer& renderer)
{
    // Read before the move on the next line empties the pointer. The entry also holds the
    // shared_ptr, so the address can't be reused by another overlay while it serves as a key.
    const MapOverlay* key = overlay.get();
    mapOverlayRenderer[key] = std::make_pair(std::move(overlay), std::make_unique<MapOverlayRenderer>(renderer));
}

// Registers the view for viewForAnnotation but doesn't put the annotation on the map; callers do
// that with addAnnotation afterwards.
void LBSMapViewBase::addAnnoation(std::shared_ptr<MapAnnotation> annotation, std::unique_ptr<MapAnnotationView> view)
{
    const MapAnnotation* key = annotation.get();
    auto found = mapAnnoView.find(key);
    if (found != mapAnnoView.end())
    {
        MapLog("addAnnoation:view:", "view for annoation already exist.");
        // The assignment below destroys the old view, so it has to leave its superview first.
        if (found->second.second)
            found->second.second->removeFromSuperview();
    }
    mapAnnoView[key] = std::make_pair(std::move(annotation), std::move(view));
}

CustomMAAnnotationView* LBSMapViewBase::annotationViewFor(const MapAnnotation* annotation) const
{
    auto found = mapAnnoView.find(annotation);
    // Null means either an unknown annotation or a view of some other class.
    return found == mapAnnoView.end() ? nullptr : dynamic_cast<CustomMAAnnotationView*>(found->second.second.get());
}

const MapOverlayRenderer* LBSMapViewBase::rendererFor(const MapOverlay* overlay) const
{
    auto found = mapOverlayRenderer.find(overlay);
    return found == mapOverlayRenderer.end() ? nullptr : found->second.second.get();
}

// Acts only on an empty table, so it belongs at the end of construction or straight after a clear.
// It gives the user's annotation a view with no native content, which a later followGPS marker
// fills in.
void LBSMapViewBase::initUserLocationView()
{
    if (!mapAnnoView.empty())
        return;
    std::unique_ptr<CustomMAAnnotationView> view = MakeAnnotationView(userLocation());
    LBSMarker marker;
    marker.alpha = 1.0;
    marker.followGPS = true;
    // With guid -1, setAnnotationAttr sets the flags and alpha, then returns before looking for a
    // native view.
    setAnnotationAttr(view.get(), marker, -1);
    addAnnoation(userLocation(), std::move(view));
    // The user's annotation is on the map already: it takes its view now.
    if (showsUserLocation() && viewForAnnotationOnMap(*userLocation()) == nullptr)
        if (MapAnnotationView* v = mapAnnoView[userLocation().get()].second.get())
        {
            addSubview(v);
            layoutAnnotations();
        }
}

// Serves both new and reused annotation views. A changed guid swaps the native view, while an
// unchanged one just refreshes the flags, alpha and rotation. If the view held 5 and now gets 7,
// view 5 is detached and its transform reset, then view 7 moves in.
void LBSMapViewBase::setAnnotationAttr(CustomMAAnnotationView* view, const LBSMarker& marker, int64_t guid)
{
    if (view == nullptr)
        return;
    view->setCanShowCallout(marker.enableInfoWindow);
    view->setDraggable(marker.dragable);
    view->setAlpha(marker.alpha);
    const int64_t old = view->guid();
    if (old != -1 && old != guid)
    {
        MapLog("setAnnotationAttr:marker:guid:", "removing old sub view in annotation view:%ld", static_cast<long>(old));
        if (UIView* previous = uiMgr->getViewById(old))
        {
            // The old native view may have moved to another parent since, and must not be pulled
            // out of there.
            if (previous->superview() == view)
                previous->removeFromSuperview();
            // Undoes the rotation set for the marker, so the view can be used elsewhere upright.
            uiMgr->resetTransform(previous);
        }
    }
    view->setGuid(guid);
    UIView* native = guid != -1 ? uiMgr->getViewById(guid) : nullptr;
    if (native == nullptr)
        return;
    if (guid != old)
    {
        native->removeFromSuperview();
        const CGRect rect = LuaUIManager::getViewRectRecur(native);
        native->setFrame(rect);
        view->addSubview(native);
        // The bounds are twice as high as the native view: one of 40 by 30 gives 40 by 60. With
        // its origin at (0, 0), its lower edge then lies at 30, on the middle line of the
        // annotation view.
        view->setBoundsSize(rect.size.width, rect.size.height * 2.0);
        if (IsSystemMap())
            MapLog("setAnnotationAttr:marker:guid:", " %f %f %f %f ", rect.origin.x,
                   rect.origin.y - rect.size.height / 2.0, rect.size.width, rect.size.height);
        else
            MapLog("setAnnotationAttr:marker:guid:", "%f %f %f %f ", rect.origin.x, rect.origin.y - rect.size.height / 2.0,
                   rect.size.width, rect.size.height);
        // The annotation view has just changed size, so its place on the map has to be worked out
        // again.
        layoutAnnotations();
    }
    // The native view's rotation: kept in its layer transform (the compositor draws it upright).
    uiMgr->setRotation(native, marker.rotate);
}

void LBSMapViewBase::addArc(const CLLocationCoordinate2D&, const CLLocationCoordinate2D&, int32_t, double, double)
{
    MapLog("addArc:end:strokeColor:width:zIndex:", "not implemented yet.");
}

void LBSMapViewBase::addGroundOverlay(const CLLocationCoordinate2D&, double, double, const std::string&, double, double)
{
    MapLog("addGroundOverlay:width:height:image:transparency:zIndex:", "not implemented yet.");
}

void LBSMapViewBase::addPolyline(const CLLocationCoordinate2D*, int32_t, const std::vector<int32_t>&, double, double,
                                 bool, bool)
{
    MapLog("addPolyline:count:colors:width:transparency:useGradient:useDotline:", "not implemented yet.");
}

void LBSMapViewBase::addCircle(const CLLocationCoordinate2D& centre, double radius, double width, int32_t fillColor,
                               int32_t strokeColor, double zIndex)
{
    auto overlay = std::make_shared<MapOverlay>();
    overlay->kind = MapOverlay::Kind::Circle;
    overlay->points = {centre};
    overlay->radius = radius;
    // The renderer is registered before insertOverlay, so that the rendererForOverlay callback
    // finds it when the map asks.
    if (isDelegateValid())
    {
        MapOverlayRenderer renderer;
        renderer.lineWidth = width;
        renderer.strokeColor = LBSUtil::getColor(strokeColor);
        renderer.fillColor = LBSUtil::getColor(fillColor);
        addOverlay(overlay, renderer);
    }
    insertOverlay(overlay, OverlayPosition(zIndex));
}

void LBSMapViewBase::addNavigateArrow(const CLLocationCoordinate2D* points, int32_t count, int32_t color, double width,
                                      double zIndex)
{
    auto overlay = std::make_shared<MapOverlay>();
    overlay->kind = MapOverlay::Kind::Polyline;
    // Copies the points, so the caller's array is needed just for the call. A null array or a
    // count of zero or less gives an overlay without points, which is still inserted.
    for (int32_t i = 0; points != nullptr && i < count; ++i)
        overlay->points.push_back(points[i]);
    if (isDelegateValid())
    {
        MapOverlayRenderer renderer;
        renderer.lineWidth = width;
        renderer.fillColor = LBSUtil::getColor(color);
        addOverlay(overlay, renderer);
    }
    insertOverlay(overlay, OverlayPosition(zIndex));
}

void LBSMapViewBase::addPolygon(const CLLocationCoordinate2D* points, int32_t count, double width, int32_t fillColor,
                                int32_t strokeColor, double zIndex)
{
    auto overlay = std::make_shared<MapOverlay>();
    overlay->kind = MapOverlay::Kind::Polygon;
    for (int32_t i = 0; points != nullptr && i < count; ++i)
        overlay->points.push_back(points[i]);
    if (isDelegateValid())
    {
        MapOverlayRenderer renderer;
        renderer.lineWidth = width;
        renderer.fillColor = LBSUtil::getColor(fillColor);
        renderer.strokeColor = LBSUtil::getColor(strokeColor);
        addOverlay(overlay, renderer);
    }
    insertOverlay(overlay, OverlayPosition(zIndex));
}

// Shows the text as the title of a draggable pin with a callout. Such pins carry no guid, so
// removeMarker doesn't find them; clearMapUI removes the registered ones.
void LBSMapViewBase::addText(const CLLocationCoordinate2D& coordinate, double, const std::string& text, int32_t,
                             int32_t, int32_t)
{
    auto annotation = std::make_shared<MapAnnotation>();
    annotation->coordinate = coordinate;
    annotation->title = text;
    if (isDelegateValid())
    {
        static const std::string kReuse = "textReuseIndetifier";
        auto fresh = std::make_unique<MapPinAnnotationView>(annotation, kReuse);
        fresh->setCanShowCallout(true);
        fresh->setAnimatesDrop(true);
        fresh->setDraggable(true);
        fresh->setDetailDisclosure(true);
        addAnnoation(annotation, std::move(fresh));
    }
    addAnnotation(annotation);
    if (!IsSystemMap())
        showAnnotations(20, 20, 20, 80, true);
}

void LBSMapViewBase::addMarker(const std::string& viewName, const LBSMarker& marker)
{
    UIView* native = uiMgr->getViewByName(viewName);
    const int64_t guid = uiMgr->getIdByViewName(viewName);
    // A native view can sit in one annotation view at a time, so a second marker for the same view
    // is refused and the first stays as it is.
    for (auto& entry : mapAnnoView)
        if (auto* view = dynamic_cast<CustomMAAnnotationView*>(entry.second.second.get()))
            if (view->guid() == guid)
            {
                MapLog("addMarker:marker:", "marker (%s) already exist.", viewName.c_str());
                return;
            }
    // Both are needed: the id is what setAnnotationAttr uses to fetch the native view again.
    if (native == nullptr || guid == -1 || guid == 0)
    {
        MapLog("addMarker:marker:", "view {%s} not found.", viewName.c_str());
        return;
    }
    std::shared_ptr<MapAnnotation> annotation;
    // A following marker borrows the map's own user annotation, so marker.position plays no part.
    if (marker.followGPS)
    {
        annotation = userLocation();
        annotation->title = marker.title;
        annotation->subtitle = marker.snippet;
        auto found = mapAnnoView.find(annotation.get());
        // Normally true, since initUserLocationView registered this annotation. The existing view
        // then takes over the new native view, replacing that of an earlier following marker. If
        // removeMarker has erased the entry, the code below builds a new one.
        if (found != mapAnnoView.end())
        {
            setAnnotationAttr(dynamic_cast<CustomMAAnnotationView*>(found->second.second.get()), marker, guid);
            MapLog("addMarker:marker:", "viewName:%s", viewName.c_str());
            return;
        }
    }
    else
    {
        annotation = std::make_shared<MapAnnotation>();
        if (!IsSystemMap())
        {
            annotation->title = marker.title;
            annotation->subtitle = marker.snippet;
        }
        annotation->coordinate = marker.position;
    }
    std::unique_ptr<CustomMAAnnotationView> view = MakeAnnotationView(annotation);
    // The view gets its content and size before it is registered, so the map is handed a finished
    // view.
    setAnnotationAttr(view.get(), marker, guid);
    if (IsSystemMap())
        view->setHidden(false);
    if (isDelegateValid())
        addAnnoation(annotation, std::move(view));
    addAnnotation(annotation);
    MapLog("addMarker:marker:", "viewName:%s", viewName.c_str());
}

// Removes the marker together with its native view. True means that both steps ran; an unknown
// name, or a view that isn't used as a marker, changes nothing and returns false.
bool LBSMapViewBase::removeMarker(const std::string& viewName)
{
    const int64_t guid = uiMgr->getIdByViewName(viewName);
    if (guid == -1)
    {
        MapLog("removeMarker:", "view [%s] not found.", viewName.c_str());
        return false;
    }
    for (auto it = mapAnnoView.begin(); it != mapAnnoView.end(); ++it)
    {
        auto* view = dynamic_cast<CustomMAAnnotationView*>(it->second.second.get());
        if (view == nullptr || view->guid() != guid || dynamic_cast<MapPinAnnotationView*>(it->second.second.get()))
            continue;
        // This copy keeps the annotation alive for the log and for removeAnnotation, independently
        // of the table entry erased below.
        std::shared_ptr<MapAnnotation> annotation = it->second.first;
        MapLog("removeMarker:", "marker %s with view (%s)  removed.", annotation->title.c_str(), viewName.c_str());
        removeAnnotation(annotation);
        // Holds the annotation view until the method returns, so that removeUI can take the native
        // view out of a parent that still exists.
        std::unique_ptr<MapAnnotationView> gone = std::move(it->second.second);
        mapAnnoView.erase(it);
        uiMgr->removeUI(viewName);
        return true;
    }
    MapLog("removeMarker:", "annotation view with id [%ld] not found.", static_cast<long>(guid));
    return false;
}

// Returns what the label shows, which is the count before this call raises it: "0" the first time,
// then "1", whichever parent is given. A null parent returns an empty string and doesn't count.
std::string LBSMapViewBase::addTestLabel(UIView* parent, const std::string& text)
{
    if (parent == nullptr)
        return std::string();
    // One count per class of view, as the class's own.
    static int s_Counters[2] = {0, 0};
    int& counter = s_Counters[IsSystemMap() ? 1 : 0];
    UILabel* label = nullptr;
    for (UIView* child : parent->subviews())
        if (child->tag() == kTestLabelTag)
            if ((label = dynamic_cast<UILabel*>(child)) != nullptr)
                break;
    if (label != nullptr)
        MapLog("addTestLabel:text:", "label exist:%s change to %s", label->text().c_str(), text.c_str());
    else
    {
        label = UIViewKeeper::Make<UILabel>();
        label->setFontSize(17.0);
        parent->addSubview(label);
    }
    label->setText(std::to_string(counter));
    label->setTag(kTestLabelTag);
    const CGSize size = FittingSize(label->text());
    // Uses bounds rather than frame, because the label's position is measured in the parent's own
    // coordinates.
    const CGRect bounds = parent->bounds();
    const CGPoint centre{bounds.size.width / 2.0, bounds.size.height / 2.0};
    // In a parent of 100 by 50 the text "0" measures 11 by 21, so the label's origin becomes
    // (44.5, 14.5).
    label->setFrame(CGRectMake(centre.x - size.width / 2.0, centre.y - size.height / 2.0, size.width, size.height));
    MapLog("addTestLabel:text:", "%d center : %f, %f,  %s", counter, centre.x, centre.y,
           RectText(parent->frame()).c_str());
    ++counter;
    return label->text();
}

// Takes the registered annotations and overlays off the map but leaves the native views with
// uiMgr, detached and ready for new markers. clear() goes further and drops those too.
void LBSMapViewBase::clearMapUI()
{
    for (auto& entry : mapAnnoView)
    {
        removeAnnotation(entry.second.first);
        if (entry.second.second)
        {
            std::vector<UIView*> children = entry.second.second->subviews();
            for (UIView* child : children)
                child->removeFromSuperview();
        }
    }
    for (auto& entry : mapOverlayRenderer)
        removeOverlay(entry.second.first);
    // Both tables are emptied after the loops that read them and before initUserLocationView,
    // which does nothing while an annotation entry remains.
    mapAnnoView.clear();
    mapOverlayRenderer.clear();
    initUserLocationView();
    // The loop above took the user's annotation off the map along with the rest, so it's put back
    // while the location is shown.
    if (showsUserLocation())
        addAnnotation(userLocation());
    MapLog("clearMapUI", "clearMapUI");
}

void LBSMapViewBase::clear()
{
    if (isDelegateValid())
        clearMapUI();
    // Comes after clearMapUI has detached the native views from their annotation views. It needs
    // uiMgr, so clear() must not be called after releaseSelf().
    uiMgr->removeAllUI();
}

// Can run more than once: the destructor calls it again, and with uiMgr already gone the second
// run merely repeats removeFromSuperview.
void LBSMapViewBase::releaseSelf()
{
    removeFromSuperview();
    if (uiMgr)
    {
        // Native views inside annotation views go with the manager: take them out first.
        for (auto& entry : mapAnnoView)
            if (entry.second.second)
            {
                std::vector<UIView*> children = entry.second.second->subviews();
                for (UIView* child : children)
                    child->removeFromSuperview();
            }
        uiMgr.reset();
    }
}

// A negative interval stops the reports, 0 passes on each fix, and a positive one limits them.
// With 2 seconds, a fix at 0 is reported and those at 0.5 and 1.5 are dropped. Setting the flag
// lets the next fix through at once.
void LBSMapViewBase::setUpdateInterval(double seconds)
{
    bNeedNotifyLocation = true;
    locationUpdateInterval = seconds;
}

void LBSMapViewBase::show(bool visible)
{
    if (uiMgr)
        uiMgr->show(visible);
}

// Without a fix the result is the invalid location marker, so callers must check it before using
// it as a position.
CLLocationCoordinate2D LBSMapViewBase::getUserLocation()
{
    return hasUserLocation() ? userLocation()->coordinate : LBSUtil::inValidLocation();
}

void LBSMapViewBase::reLocateToMyLocation()
{
    if (isUserLocationUpdating() && hasUserLocation())
        setCenterCoordinate(userLocation()->coordinate, true);
}

double LBSMapViewBase::getDistanceByLatLng(const CLLocationCoordinate2D& a, const CLLocationCoordinate2D& b)
{
    return MapProjection::MetersBetweenCoordinates(a, b);
}

void LBSMapViewBase::UserLocationUpdated(const CLLocation& fix)
{
    // Dropped fixes are not queued: after the interval, the next new fix is reported rather than
    // the latest one missed.
    if (!bNeedNotifyLocation || locationUpdateInterval < 0.0)
        return;
    if (locationUpdateInterval > 0.0)
    {
        // One report per interval: the timer lets the next one through. The map lives as long
        // as the facade; the flag guards a timer that outlives a test's map.
        std::weak_ptr<bool> alive = m_Alive;
        NSTimer::scheduledTimer(locationUpdateInterval, false, [this, alive](NSTimer&) {
            if (!alive.expired())
                onTimerEnd();
        });
        bNeedNotifyLocation = false;
    }
    if (uiDelegate != nullptr)
        uiDelegate->onLocationUpdate(fix.coordinate);
}

void LBSMapViewBase::Tapped(const CLLocationCoordinate2D& coordinate)
{
    // The point holds latitude as x and longitude as y, not a screen position. The map type string
    // is what tells the receiver to read it that way.
    if (uiDelegate != nullptr)
        uiDelegate->onTouch(LuaUIManager::getTouchPhaseName(UITouchPhaseBegan), CGPoint{coordinate.latitude, coordinate.longitude},
                            "", LuaUIManager::getUITypeString(LBS_UI_TYPE_MAP));
    // Tests the log switch here as well, so the coordinate is not converted to a screen point when
    // nothing would be written.
    if (!IsSystemMap() && LBSUtil::mapLogEnabled())
        MapLog("mapView:didSingleTappedAtCoordinate:", "didSingleTappedAtCoordinate %s",
               PointText(MapView::convertCoordinate(coordinate, LuaUIManager::getRootViewController())).c_str());
}

// The map-service view.

LBSMAMapView::LBSMAMapView(const CGRect& frame, LBSDelegate* delegate)
    : LBSMapViewBase(frame, delegate, "LBSMAMapView")
{
    httpsEnabled = true;
    // Copied once, so a later SetServiceKey doesn't reach a view that already exists.
    apiKey = ServiceKey();
    customUserLocationAccuracy = true;
    didZoomByUser = [this] { MapLog("mapView:mapDidZoomByUser:", "current zoom level:%f", zoomLevel()); };
    initUserLocationView();
    // Location reports stay off until setUpdateInterval turns them on; the negative interval alone
    // would also block them.
    bNeedNotifyLocation = false;
    locationUpdateInterval = -1.0;
    MapLog("initWithDelegate:delegate:", "init success.");
}

void LBSMAMapView::SetServiceKey(const std::string& key)
{
    g_ServiceKey = key;
}

const std::string& LBSMAMapView::ServiceKey()
{
    // A key from SetServiceKey wins over the environment. Once found, the environment's value is
    // kept, so later changes to the variable have no effect.
    if (g_ServiceKey.empty())
        if (const char* key = std::getenv("MOVRA_MAP_SERVICE_KEY"))
            g_ServiceKey = key;
    return g_ServiceKey;
}

std::unique_ptr<CustomMAAnnotationView> LBSMAMapView::MakeAnnotationView(std::shared_ptr<MapAnnotation> annotation)
{
    return std::make_unique<CustomMAAnnotationView>(std::move(annotation), "", nullptr, -1);
}

void LBSMAMapView::moveCamera(const CLLocationCoordinate2D& centre, double zoom, double durationMs)
{
    // Starts from the current camera, so heading and pitch stay as they are. A duration of 1500 ms
    // becomes 1.5 seconds.
    MapCamera c = camera();
    c.centerCoordinate = centre;
    c.zoomLevel = zoom;
    // A duration that is no time (negative or not a number) moves at once.
    setCamera(c, std::isfinite(durationMs) && durationMs > 0.0 ? durationMs / 1000.0 : 0.0);
}

void LBSMAMapView::changeCameraPosition(const CLLocationCoordinate2D& centre, double zoom, double tilt, double bearing)
{
    MapCamera c = camera();
    c.centerCoordinate = centre;
    c.zoomLevel = zoom;
    c.heading = bearing;
    c.pitch = tilt;
    setCamera(c, false);
}

// The system view.

LBSMKMapView::LBSMKMapView(const CGRect& frame, LBSDelegate* delegate)
    : LBSMapViewBase(frame, delegate, "LBSMKMapView")
{
    // The map's own limits do not bind: the view keeps its own (not enforced on gestures).
    MapView::setMinZoomLevel(0.0);
    // The explicit MapView:: reaches the map's own limit; this class's setMaxZoomLevel would
    // change m_MaxZoomLevel instead. WholeZoom caps at the same 28.
    MapView::setMaxZoomLevel(28.0);
    regionDidChange = [this](bool) { LimitZoomLevel(true); };
    initUserLocationView();
    bNeedNotifyLocation = false;
    locationUpdateInterval = -1.0;
    MapLog("initWithDelegate:delegate:", "init success.");
}

std::unique_ptr<CustomMAAnnotationView> LBSMKMapView::MakeAnnotationView(std::shared_ptr<MapAnnotation> annotation)
{
    return std::make_unique<CustomMKAnnotationView>(std::move(annotation), "", nullptr, -1);
}

unsigned LBSMKMapView::WholeZoom(double zoom)
{
    // Written as a negation so that NaN lands here too, along with zero and negatives. With the
    // cap below, the cast sees just values between 0 and 28: 14.7 gives 14.
    if (!(zoom > 0.0))
        return 0;
    return zoom >= 28.0 ? 28u : static_cast<unsigned>(zoom);
}

void LBSMKMapView::setCenterCoordinateZoom(const CLLocationCoordinate2D& centre, double zoom, bool animated)
{
    using namespace MapProjection;
    const unsigned z = WholeZoom(zoom);
    // Map points per screen point: 1 at zoom 20, doubling with each level further out. Zoom 17
    // gives 8, so a view 320 wide covers 2560 map points. Beyond 20 the factor drops below 1.
    const double units = std::exp2(20.0 - z);
    const MapPoint c = MapPointForCoordinate(centre);
    const double w = bounds().size.width * units;
    const double h = bounds().size.height * units;
    const CLLocationCoordinate2D topLeft = CoordinateForMapPoint(MapPoint{c.x - w / 2.0, c.y - h / 2.0});
    const CLLocationCoordinate2D bottomRight = CoordinateForMapPoint(MapPoint{c.x + w / 2.0, c.y + h / 2.0});
    // Map point y grows southwards, so the top left corner has the higher latitude and both spans
    // come out positive.
    setRegion(centre, topLeft.latitude - bottomRight.latitude, bottomRight.longitude - topLeft.longitude, animated);
}

// Reverses the calculation in setCenterCoordinateZoom, but the result can be fractional. In a view
// 320 wide, a half span of 1280 map points gives 2 * 1280 / 320 = 8, whose log2 is 3, hence zoom
// 17.
double LBSMKMapView::getCurrentZoomLevel()
{
    using namespace MapProjection;
    CLLocationCoordinate2D centre;
    double latDelta = 0.0, lngDelta = 0.0;
    region(centre, latDelta, lngDelta);
    const double w = bounds().size.width;
    // Without a width or a span, the formula would divide by zero or take the logarithm of zero,
    // so the map's own level is returned.
    if (w <= 0.0 || lngDelta <= 0.0)
        return zoomLevel();
    const double x0 = MapPointForCoordinate(centre).x;
    const double x1 = MapPointForCoordinate(CLLocationCoordinate2D{centre.latitude, centre.longitude - lngDelta / 2.0}).x;
    return 20.0 - std::log2(2.0 * std::fabs(x0 - x1) / w);
}

void LBSMKMapView::setMaxZoomLevel(double level)
{
    // A maximum below the minimum is raised to it: with a minimum of 5, asking for 3 gives 5. If
    // the current view is closer in than the new limit, it is zoomed out at once.
    m_MaxZoomLevel = level < m_MinZoomLevel ? m_MinZoomLevel : level;
    if (getCurrentZoomLevel() > m_MaxZoomLevel)
        setCenterCoordinateZoom(centerCoordinate(), m_MaxZoomLevel, false);
}

void LBSMKMapView::setMinZoomLevel(double level)
{
    // Capped by the current maximum, so the order of calls matters. Going from 3-10 to 12-18,
    // setting the minimum first would leave it at 10; set the maximum first.
    m_MinZoomLevel = level > m_MaxZoomLevel ? m_MaxZoomLevel : level;
    if (getCurrentZoomLevel() < m_MinZoomLevel)
        setCenterCoordinateZoom(centerCoordinate(), m_MinZoomLevel, false);
}

// The camera carries the new centre with the old heading and pitch, while the zoom is applied as a
// region and cut to a whole level by WholeZoom. Both steps are animated, and the requested
// duration plays no part.
void LBSMKMapView::moveCamera(const CLLocationCoordinate2D& centre, double zoom, double)
{
    MapCamera c = camera();
    c.centerCoordinate = centre;
    setCamera(c, true);
    setCenterCoordinateZoom(centre, zoom, true);
}

void LBSMKMapView::changeCameraPosition(const CLLocationCoordinate2D& centre, double zoom, double tilt, double bearing)
{
    const MapCamera& current = camera();
    MapLog("changeCameraPosition:zoom:tilt:bearing:", "pitch:%f, heading:%f, altitude:%f", current.pitch, current.heading,
           current.altitude);
    // Changes a copy, since current refers to the map's camera and is const.
    MapCamera c = current;
    c.centerCoordinate = centre;
    c.pitch = tilt;
    c.heading = bearing;
    setCamera(c, false);
    // Runs after the camera is set, so the region's span decides the final zoom.
    setCenterCoordinateZoom(centre, zoom, false);
}
