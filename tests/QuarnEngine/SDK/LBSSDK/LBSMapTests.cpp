// The map views: markers, overlays, clearing, location reports, zoom and the projection
// (checked against PROJ's cs2cs and geod).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <random>
#include <sstream>

#include "tests/QuarnEngine/SDK/LBSSDK/LBSTestSupport.h"
#include "tests/TestTempDir.h"

using lbstest::LBSFixture;
using lbstest::Logged;

namespace
{
// Each test gets one service view and one system view, built afresh with the same size and the
// same recording delegate. Many tests loop over both through LBSMapViewBase, so a check in such a
// loop must hold for both classes; differences are tested on ma or mk directly.
class LBSMap : public LBSFixture
{
protected:
    void SetUp() override
    {
        // The base set-up comes before the views are made and TearDown takes them away before the
        // base's own, so no view lives outside the base fixture's lifetime. Keep this nesting when
        // adding members.
        LBSFixture::SetUp();
        // The size matters to the tap tests: the middle of 1136 x 640 is the point 568, 320, where
        // a touch falls on the centre coordinate.
        ma = std::make_unique<LBSMAMapView>(CGRectMake(0, 0, 1136, 640), &delegate);
        mk = std::make_unique<LBSMKMapView>(CGRectMake(0, 0, 1136, 640), &delegate);
    }
    void TearDown() override
    {
        mk.reset();
        ma.reset();
        LBSFixture::TearDown();
    }
    // A marker's native view: a container of 30 x 20 points with an image in it.
    void AddNative(LBSMapViewBase& map, const std::string& name)
    {
        // An ASSERT here returns from the helper and not from the test, so a failed set-up still
        // lets the calling test run on and fail again further down.
        ASSERT_TRUE(map.getUiMgr()->addView(name, "", 0, 0, 30, 20));
        // The image is a child of the container and carries the suffix "Face", so a hit test on
        // marker "pin" is expected to answer with "pinFace" and not with the container.
        ASSERT_TRUE(map.getUiMgr()->addImage(name + "Face", name, "", 0, 0, 30, 20));
    }
    // Declared ahead of the views because they are given its address: members are destroyed in
    // reverse order, so the delegate outlasts them even if TearDown did not reset them.
    lbstest::RecordingDelegate delegate;
    std::unique_ptr<LBSMAMapView> ma;
    std::unique_ptr<LBSMKMapView> mk;
};

// Collects what the command writes to its standard output. A command that cannot be started gives
// an empty string, and its exit status is not looked at, so callers notice a failed tool when
// their first number cannot be read from the text.
std::string RunTool(const std::string& command)
{
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r"))
    {
        char buffer[4096];
        size_t n;
        // A block is appended by its length, since fread puts no terminating zero into the buffer;
        // a count of 0 means end of output or an error and ends the loop.
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}
}

TEST(LBSMarkerRecord, StartsEmpty)
{
    LBSMarker marker;
    // Alpha starts at 0 and not at 1, so a test that cares about a marker's opacity has to set it.
    EXPECT_EQ(marker.alpha, 0.0);
    EXPECT_FALSE(marker.followGPS || marker.dragable || marker.enableInfoWindow || marker.flat || marker.isGps);
    EXPECT_TRUE(marker.title.empty() && marker.snippet.empty() && marker.icons.empty());
    EXPECT_EQ(marker.position.latitude, 0.0);
    EXPECT_EQ(marker.position.longitude, 0.0);
}

// Takes a marker through its whole life on both views. The steps depend on each other: the
// expected counts of annotation views (1, 2, 2, 3 and at last 1) carry over from one step to the
// next.
TEST_F(LBSMap, MarkersDuplicatesFollowGpsAndRemoval)
{
    // The casts give both elements one type; without them the loop's braced list could not be
    // deduced from two different pointer types.
    for (LBSMapViewBase* map : {static_cast<LBSMapViewBase*>(ma.get()), static_cast<LBSMapViewBase*>(mk.get())})
    {
        SCOPED_TRACE(map->className());
        EXPECT_EQ(map->annotationViewCount(), 1u); // the user's entry
        // A guid of -1 marks an entry that has no native view. The user's entry exists from the
        // start in this state.
        EXPECT_EQ(map->annotationViewFor(map->userLocation().get())->guid(), -1);
        AddNative(*map, "pin");
        LBSMarker m;
        m.alpha = 0.8;
        m.title = "Gate";
        m.position = CLLocationCoordinate2D{39.9, 116.4};
        map->addMarker("pin", m);
        // The user's annotation is listed among the annotations just while the location is shown,
        // but its annotation view is counted either way. That is why one count has a condition and
        // the next is a plain 2.
        EXPECT_EQ(map->annotations().size(), 1u + (map->showsUserLocation() ? 1u : 0u));
        EXPECT_EQ(map->annotationViewCount(), 2u);
        map->addMarker("pin", m);
        EXPECT_TRUE(Logged("marker (pin) already exist."));
        EXPECT_EQ(map->annotationViewCount(), 2u);
        // No native view has this name, so the marker is refused with a log line. The count of 2
        // expected after the followGPS marker below also shows that nothing was added here.
        map->addMarker("nothing", m);
        EXPECT_TRUE(Logged("view {nothing} not found."));

        // The annotation view shows the native view in its upper half and passes other touches on.
        const MapAnnotation* annotation = map->annotations().back().get();
        // The refused calls added no annotation, so the last one in the list is still that of
        // "pin".
        CustomMAAnnotationView* view = map->annotationViewFor(annotation);
        ASSERT_NE(view, nullptr);
        EXPECT_EQ(view->guid(), map->getUiMgr()->getIdByViewName("pin"));
        EXPECT_EQ(view->frame().size.width, 30.0);
        // Twice the native height of 20. The native view fills y 0 to 20, so a touch at y 5 finds
        // the image, while one at y 30 lies in the empty lower half and gives null.
        EXPECT_EQ(view->frame().size.height, 40.0);
        EXPECT_DOUBLE_EQ(view->alpha(), 0.8);
        EXPECT_EQ(view->hitTest(CGPoint{5, 5}), map->getUiMgr()->getViewByName("pinFace"));
        EXPECT_EQ(view->hitTest(CGPoint{5, 30}), nullptr);
        // The middle of the 40-point frame lies on the marker's coordinate. Since the native view
        // ends at that middle, its lower edge touches the place, as the tip of a pin should.
        const CGPoint at = map->convertCoordinate(m.position, map);
        EXPECT_NEAR(view->frame().origin.y + view->frame().size.height / 2.0, at.y, 1e-6);
        // The two views differ here: the system view leaves the annotation's title empty, while
        // the service view passes the marker's title on.
        if (map == mk.get())
            EXPECT_EQ(annotation->title, "");
        else
            EXPECT_EQ(annotation->title, "Gate");

        // A followGPS marker goes onto the user's annotation: no new annotation view.
        AddNative(*map, "me");
        LBSMarker gps;
        gps.followGPS = true;
        gps.title = "Me";
        map->addMarker("me", gps);
        EXPECT_EQ(map->annotationViewCount(), 2u);
        // The user's entry has gone from -1 to the id of "me". The total stays at 2: the user's
        // entry and "pin".
        EXPECT_EQ(map->annotationViewFor(map->userLocation().get())->guid(), map->getUiMgr()->getIdByViewName("me"));
        EXPECT_EQ(map->userLocation()->title, "Me");

        // A text pin is never taken for a marker.
        map->addText(CLLocationCoordinate2D{39.91, 116.41}, 0, "Pin", 0, 0, 12);
        // Three entries now: the user's, "pin" and the text.
        EXPECT_EQ(map->annotationViewCount(), 3u);
        EXPECT_TRUE(map->removeMarker("pin"));
        EXPECT_TRUE(Logged("marker Gate with view (pin)  removed."));
        // Removing a marker also takes its native view out of the UI manager. The name no longer
        // resolves after that, so a second removal of "pin" returns false.
        EXPECT_EQ(map->getUiMgr()->getViewByName("pin"), nullptr);
        EXPECT_FALSE(map->removeMarker("pin"));
        EXPECT_FALSE(map->removeMarker("unknown"));
        // A name without a native view is looked up as id 0, which no annotation view here
        // carries; hence the id in this line.
        EXPECT_TRUE(Logged("annotation view with id [0] not found."));

        // Clearing leaves the user's entry alone, with no native view.
        map->addCircle(CLLocationCoordinate2D{1, 1}, 10, 1, 0, 0, 0);
        // Clearing takes the text, the circle with its renderer and the native views, "me"
        // included. The user's entry survives, but must drop its guid back to -1 because the view
        // it showed is gone.
        map->clear();
        EXPECT_EQ(map->annotationViewCount(), 1u);
        EXPECT_EQ(map->annotationViewFor(map->userLocation().get())->guid(), -1);
        EXPECT_EQ(map->rendererCount(), 0u);
        EXPECT_TRUE(map->overlays().empty());
        EXPECT_EQ(map->getUiMgr()->viewCount(), 0u);
        UIViewKeeper::FlushDiscarded();
    }
}

// A marker sets the angle of its native view outright. Nothing may add up, neither with an earlier
// animation nor with an earlier application of the same marker.
TEST_F(LBSMap, AMarkersRotationReplacesTheNativeViewsTransform)
{
    for (LBSMapViewBase* map : {static_cast<LBSMapViewBase*>(ma.get()), static_cast<LBSMapViewBase*>(mk.get())})
    {
        SCOPED_TRACE(map->className());
        AddNative(*map, "arrow");
        LuaUIManager* ui = map->getUiMgr();
        // Gives the view a transform of 90 degrees first. If the marker's 30 degrees were added to
        // it, the angle read below would be 120.
        ui->animateRotation("arrow", 90.0, 0.0);
        LBSMarker m;
        m.alpha = 1.0;
        m.rotate = 30.0;
        m.position = CLLocationCoordinate2D{39.9, 116.4};
        map->addMarker("arrow", m);
        UIView* arrow = ui->getViewByName("arrow");
        ASSERT_NE(ui->transformOf(arrow), nullptr);
        // A rotation matrix has the cosine in a and the sine in b, so atan2(b, a) gives the angle
        // back: for 30 degrees a is about 0.866 and b is 0.5.
        EXPECT_NEAR(std::atan2(ui->transformOf(arrow)->b, ui->transformOf(arrow)->a), 30.0 * M_PI / 180.0, 1e-6);
        // Applied again (the same view), the angle stays; a rotation of 0 puts it upright.
        CustomMAAnnotationView* view = map->annotationViewFor(map->annotations().back().get());
        ASSERT_NE(view, nullptr);
        // Applies the same marker to the same view again; adding up would show 60 degrees here.
        map->setAnnotationAttr(view, m, view->guid());
        EXPECT_NEAR(std::atan2(ui->transformOf(arrow)->b, ui->transformOf(arrow)->a), 30.0 * M_PI / 180.0, 1e-6);
        // Zero is a real angle and not a sign for "leave as it is": the matrix must return to
        // cosine 1 and sine 0.
        m.rotate = 0.0;
        map->setAnnotationAttr(view, m, view->guid());
        EXPECT_NEAR(ui->transformOf(arrow)->a, 1.0, 1e-9);
        EXPECT_NEAR(ui->transformOf(arrow)->b, 0.0, 1e-9);
        map->clear();
        UIViewKeeper::FlushDiscarded();
    }
}

TEST_F(LBSMap, OverlayZOrderAndUnsupportedShapes)
{
    // The z value acts as an insert position held between 0 and the current number of overlays.
    // The second 0 goes in front of the first, 2.9 with two overlays present lands at the end (2),
    // -3 is raised to 0, and 100 with four present lands at 4.
    const struct
    {
        double z;
        size_t position;
    } cases[] = {{0, 0}, {0, 0}, {2.9, 2}, {-3, 0}, {100, 4}};
    std::vector<const MapOverlay*> added;
    for (const auto& c : cases)
    {
        ma->addCircle(CLLocationCoordinate2D{1, 1}, 10, 1, 0, 0, c.z);
        // The newest circle is the one no earlier case added.
        const MapOverlay* newest = nullptr;
        // An insert can move the overlays already there, so the new one is found by its address
        // and not by its place. The remembered pointers stay good because nothing is removed
        // during the loop.
        for (const auto& o : ma->overlays())
            if (std::find(added.begin(), added.end(), o.get()) == added.end())
                newest = o.get();
        added.push_back(newest);
        EXPECT_EQ(ma->overlays()[c.position].get(), newest) << "z " << c.z;
    }
    const CLLocationCoordinate2D square[] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    // The casts keep the bit pattern of colours whose top bit is set; as positive numbers they do
    // not fit into an int32_t.
    ma->addPolygon(square, 4, 2, static_cast<int32_t>(0x8000FF00u), static_cast<int32_t>(0xFF000000u), 0);
    EXPECT_EQ(ma->overlays()[0]->points.size(), 4u);
    ma->addArc(square[0], square[1], 0, 1, 0);
    ma->addPolyline(square, 4, {}, 1, 0, false, false);
    ma->addGroundOverlay(square[0], 1, 1, "", 0, 0);
    EXPECT_TRUE(Logged("-[LBSMAMapView addArc:end:strokeColor:width:zIndex:] not implemented yet."));
    // Five circles and the polygon: the arc, the polyline and the ground overlay added nothing.
    EXPECT_EQ(ma->overlays().size(), 6u);
}

// The steps share one clock and one list of reports, so each expected size includes the reports of
// all the steps before it.
TEST_F(LBSMap, LocationReportsFollowTheInterval)
{
    ma->setShowsUserLocation(true);
    // 360 stands for "no fix yet"; no real latitude reaches it, so it cannot be mistaken for a
    // place.
    EXPECT_EQ(ma->getUserLocation().latitude, 360.0);
    // Before an interval is set: no reports.
    Fix(1, 1);
    EXPECT_TRUE(delegate.locations.empty());
    // The user's location follows the fix although nothing was reported: the interval holds back
    // reports, not the position.
    EXPECT_DOUBLE_EQ(ma->getUserLocation().latitude, 1.0);
    // With an interval of 0 each fix is reported, even two at the same moment.
    ma->setUpdateInterval(0);
    Fix(2, 2);
    Fix(3, 3);
    EXPECT_EQ(delegate.locations.size(), 2u);
    // With 2 seconds, the two fixes at once yield one report and the fix after 1.0 s yields none,
    // which makes 3. At 1.0 + 1.1 = 2.1 s the interval has passed and fix 7 is the fourth.
    ma->setUpdateInterval(2);
    Fix(4, 4);
    Fix(5, 5);
    Advance(1.0);
    Fix(6, 6);
    EXPECT_EQ(delegate.locations.size(), 3u);
    Advance(1.1);
    Fix(7, 7);
    ASSERT_EQ(delegate.locations.size(), 4u);
    EXPECT_DOUBLE_EQ(delegate.locations.back().latitude, 7.0);
    // A negative interval turns the reports off for good, however much time passes.
    ma->setUpdateInterval(-1);
    Fix(8, 8);
    Advance(3.0);
    Fix(9, 9);
    EXPECT_EQ(delegate.locations.size(), 4u);
    // Relocating centres on the user.
    ma->reLocateToMyLocation();
    // Fix 9 was not reported to the delegate, yet the map centres on it, since the stored location
    // kept following the fixes.
    EXPECT_DOUBLE_EQ(ma->centerCoordinate().latitude, 9.0);
}

TEST_F(LBSMap, TapsGiveTheirCoordinate)
{
    // The tap below hits the middle of the view, so the expected coordinate is simply this centre.
    mk->setCenterCoordinateZoom(CLLocationCoordinate2D{39.9, 116.4}, 15, false);
    mk->touchBeganAt(CGPoint{568, 320});
    mk->touchUpInsideAt(CGPoint{568, 320});
    // One event for the whole tap, and it is named "action_down". It cannot have been sent when
    // the touch began, because the drag further down begins in the same way and sends nothing.
    ASSERT_EQ(delegate.touches.size(), 1u);
    EXPECT_EQ(delegate.touches[0].action, "action_down");
    EXPECT_EQ(delegate.touches[0].type, "Map");
    EXPECT_EQ(delegate.touches[0].name, "");
    // In a map touch, x carries the latitude and y the longitude, the reverse of what the field
    // names suggest.
    EXPECT_NEAR(delegate.touches[0].pt.x, 39.9, 1e-5);
    EXPECT_NEAR(delegate.touches[0].pt.y, 116.4, 1e-5);
    // A drag is no tap; it moves the map.
    mk->touchBeganAt(CGPoint{568, 320});
    mk->touchMovedBy(50, 0);
    mk->touchUpInsideAt(CGPoint{618, 320});
    EXPECT_EQ(delegate.touches.size(), 1u);
    // The map content follows the finger 50 points to the right, so the centre moves west and its
    // longitude falls.
    EXPECT_LT(mk->centerCoordinate().longitude, 116.4);
}

// The steps build on each other: each limit is set against the zoom level the step before left
// behind.
TEST_F(LBSMap, SystemMapZoomLevelsAndLimits)
{
    EXPECT_EQ(mk->maxZoomLevel(), 20.0);
    EXPECT_EQ(mk->minZoomLevel(), 1.0);
    const struct
    {
        // Levels are cut to whole numbers and held between 0 and 28. The view's own limits of 1
        // and 20 do not apply to moveCamera: 31 shows 28, above the maximum, and -2 shows 0, below
        // the minimum. The last row leaves level 5 for the next step.
        double requested;
        double shown;
    } zooms[] = {{15.7, 15}, {31, 28}, {-2, 0}, {5, 5}};
    for (const auto& z : zooms)
    {
        mk->moveCamera(CLLocationCoordinate2D{39.9, 116.4}, z.requested, 500);
        EXPECT_NEAR(mk->getCurrentZoomLevel(), z.shown, 1e-6) << z.requested;
    }
    // At level 5: a maximum of 0.5 stays at the minimum 1 and the map jumps there.
    mk->setMaxZoomLevel(0.5);
    EXPECT_EQ(mk->maxZoomLevel(), 1.0);
    EXPECT_NEAR(mk->getCurrentZoomLevel(), 1.0, 1e-6);
    EXPECT_NEAR(mk->centerCoordinate().latitude, 39.9, 1e-9);
    mk->setMaxZoomLevel(20);
    // The mirrored case: a minimum of 25 is held down to the maximum of 20, and the map, still at
    // level 1, is brought up to 20.
    mk->setMinZoomLevel(25);
    EXPECT_EQ(mk->minZoomLevel(), 20.0);
    EXPECT_NEAR(mk->getCurrentZoomLevel(), 20.0, 1e-6);
    // A pinch beyond the maximum is not undone.
    mk->ZoomByUser(3);
    // 20 + 3 = 23, three levels past the maximum set above.
    EXPECT_NEAR(mk->getCurrentZoomLevel(), 23.0, 1e-6);
    mk->changeCameraPosition(CLLocationCoordinate2D{10, 20}, 12.9, 30, 45);
    EXPECT_NEAR(mk->getCurrentZoomLevel(), 12.0, 1e-6);
    EXPECT_EQ(mk->camera().pitch, 30.0);
    EXPECT_EQ(mk->camera().heading, 45.0);
    EXPECT_TRUE(Logged("pitch:0.000000, heading:0.000000"));
    // The service view keeps fractions.
    ma->moveCamera(CLLocationCoordinate2D{39.9, 116.4}, 15.5, 0);
    EXPECT_DOUBLE_EQ(ma->getCurrentZoomLevel(), 15.5);
}

TEST_F(LBSMap, BothViewsLogTheirInitialisationUnderItsName)
{
    // Both views were made in SetUp, so these lines are already in the log when the test body
    // begins.
    EXPECT_TRUE(Logged("-[LBSMAMapView initWithDelegate:delegate:] init success."));
    EXPECT_TRUE(Logged("-[LBSMKMapView initWithDelegate:delegate:] init success."));
    EXPECT_FALSE(Logged("initWithFrame:"));
}

// The label of tag 241 is made once per parent; each class counts on its own from 0.
TEST_F(LBSMap, TheTestLabelShowsItsClasssCountInTheParentsCentre)
{
    // The origin of 10, 20 shows that the centre is meant in the parent's own coordinates: 200 / 2
    // and 100 / 2 give 100, 50 with no offset.
    UIView parent(CGRectMake(10, 20, 200, 100));
    UIView other(CGRectMake(0, 0, 60, 40));
    // The service view answers 0, 1 and then 2, although the system view's call lies in between
    // and the parent changes; the system view starts at its own 0.
    const struct
    {
        LBSMapViewBase* map;
        UIView* parent;
        const char* text;
        const char* answer;
        double cx, cy;
    } steps[] = {
        {ma.get(), &parent, "first", "0", 100, 50},
        {ma.get(), &parent, "second", "1", 100, 50},
        {mk.get(), &other, "third", "0", 30, 20},
        {ma.get(), &other, "fourth", "2", 30, 20},
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.text);
        EXPECT_EQ(s.map->addTestLabel(s.parent, s.text), s.answer);
        // Still one child after the second and fourth steps: the label found by its tag is reused,
        // even when a view of the other class made it.
        ASSERT_EQ(s.parent->subviews().size(), 1u);
        auto* label = dynamic_cast<UILabel*>(s.parent->subviews()[0]);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->tag(), 241);
        EXPECT_EQ(label->text(), s.answer);
        EXPECT_GT(label->frame().size.width, 0.0);
        EXPECT_DOUBLE_EQ(label->frame().origin.x + label->frame().size.width / 2.0, s.cx);
        EXPECT_DOUBLE_EQ(label->frame().origin.y + label->frame().size.height / 2.0, s.cy);
    }
    // The line names the label's old text. For "fourth" that is the 0 which the system view wrote
    // into the other parent's label.
    EXPECT_TRUE(Logged("-[LBSMAMapView addTestLabel:text:] label exist:0 change to second"));
    EXPECT_TRUE(Logged("-[LBSMAMapView addTestLabel:text:] label exist:0 change to fourth"));
    EXPECT_TRUE(Logged("-[LBSMAMapView addTestLabel:text:] 0 center : 100.000000, 50.000000,  {{10, 20}, {200, 100}}"));
    EXPECT_EQ(ma->addTestLabel(nullptr, "none"), "");
    // The labels are discarded while their parents, locals of this test, still exist.
    for (UIView* p : {&parent, &other})
        UIViewKeeper::Discard(p->subviews()[0]);
    UIViewKeeper::FlushDiscarded();
}

// Taking the marker off the user's annotation takes its entry too; the next followGPS marker
// makes a new one.
TEST_F(LBSMap, RemovingTheUsersMarkerLeavesTheUserWithoutAnEntry)
{
    for (LBSMapViewBase* map : {static_cast<LBSMapViewBase*>(ma.get()), static_cast<LBSMapViewBase*>(mk.get())})
    {
        SCOPED_TRACE(map->className());
        AddNative(*map, "me");
        LBSMarker gps;
        gps.alpha = 1.0;
        gps.followGPS = true;
        map->addMarker("me", gps);
        ASSERT_NE(map->annotationViewFor(map->userLocation().get()), nullptr);
        EXPECT_TRUE(map->removeMarker("me"));
        EXPECT_EQ(map->annotationViewFor(map->userLocation().get()), nullptr);
        // Nothing is left, not even the user's entry. This differs from clear(), which keeps that
        // entry and sets its guid to -1, as the end of the loop shows.
        EXPECT_EQ(map->annotationViewCount(), 0u);
        AddNative(*map, "again");
        map->addMarker("again", gps);
        ASSERT_NE(map->annotationViewFor(map->userLocation().get()), nullptr);
        EXPECT_EQ(map->annotationViewFor(map->userLocation().get())->guid(), map->getUiMgr()->getIdByViewName("again"));
        map->clear();
        EXPECT_EQ(map->annotationViewFor(map->userLocation().get())->guid(), -1);
        UIViewKeeper::FlushDiscarded();
    }
}

TEST_F(LBSMap, OnlyTheUsersZoomLogsTheZoomLevel)
{
    // A drag and a camera move by program both leave the zoom line out of the log. They must run
    // before ZoomByUser, since the check is that no such line exists yet.
    ma->touchBeganAt(CGPoint{568, 320});
    ma->touchMovedBy(40, 10);
    ma->touchUpInsideAt(CGPoint{608, 330});
    ma->moveCamera(CLLocationCoordinate2D{39.9, 116.4}, 12, 0);
    EXPECT_FALSE(Logged("current zoom level:"));
    ma->ZoomByUser(1);
    // The camera was put at 12, and the user's zoom of 1 makes it 13.
    EXPECT_TRUE(Logged("-[LBSMAMapView mapView:mapDidZoomByUser:] current zoom level:13.000000"));
}

// The service view hands its camera the duration in seconds and the zoom as asked.
TEST_F(LBSMap, TheServiceCameraMovesOverTheDurationToTheZoomAsked)
{
    // The maximum is there to be passed: 19.5 below is shown as asked, so moveCamera does not
    // apply the limit.
    ma->setMaxZoomLevel(18);
    // Milliseconds are divided by 1000, so 2250 becomes 2.25 s, and a negative duration is held at
    // 0. The move counts as animated even when it takes no time.
    const struct
    {
        double durationMs;
        double zoom;
        double seconds;
    } moves[] = {{500, 15.5, 0.5}, {2250, 19.5, 2.25}, {0, 4, 0.0}, {-20, 2, 0.0}};
    for (const auto& m : moves)
    {
        ma->moveCamera(CLLocationCoordinate2D{39.9, 116.4}, m.zoom, m.durationMs);
        EXPECT_TRUE(ma->lastChangeAnimated()) << m.durationMs;
        EXPECT_DOUBLE_EQ(ma->lastChangeDuration(), m.seconds) << m.durationMs;
        EXPECT_DOUBLE_EQ(ma->getCurrentZoomLevel(), m.zoom) << m.durationMs;
    }
    // This call sets the camera without animation, and its zoom of 19 is also above the maximum of
    // 18.
    ma->changeCameraPosition(CLLocationCoordinate2D{10, 20}, 19, 30, 45);
    EXPECT_FALSE(ma->lastChangeAnimated());
    EXPECT_DOUBLE_EQ(ma->getCurrentZoomLevel(), 19.0);
}

// The player's map settings: the key of the service view, or nothing.
TEST(LBSSettings, TheServiceKeyComesFromTheDataFoldersSettings)
{
    // Cleared so that a key in the environment of whoever runs the tests cannot mix with the keys
    // from the file. It stays unset for the rest of the process.
    unsetenv("MOVRA_MAP_SERVICE_KEY");
    TestTempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    std::filesystem::create_directories(dir.Path() / "Raw" / "lbs");
    const std::string file = (dir.Path() / "Raw" / "lbs" / "settings.json").string();
    const char* kKey = "0123456789abcdef0123456789abcdef";
    // A missing file or a missing entry is no error and leaves the key empty. A key of the wrong
    // type, broken JSON or an array at the top is an error.
    const struct
    {
        const char* contents; // null: no file
        bool ok;
        const char* key;
    } cases[] = {
        {nullptr, true, ""},
        {"{}", true, ""},
        {"{\"serviceKey\":\"0123456789abcdef0123456789abcdef\"}", true, kKey},
        {"{\"serviceKey\":5}", false, ""},
        {"not json", false, ""},
        {"[\"serviceKey\"]", false, ""},
    };
    for (const auto& c : cases)
    {
        const std::string label = c.contents ? c.contents : "(no file)";
        // The key is static and outlives each row. Without this reset, the key of the third row
        // would still be there when the failing rows after it expect an empty one.
        LBSMAMapView::SetServiceKey("");
        std::filesystem::remove(file);
        // The temporary stream is closed at the end of its statement, so the whole text is in the
        // file before it is loaded.
        if (c.contents)
            std::ofstream(file) << c.contents;
        std::string error;
        EXPECT_EQ(LBSSDK_LoadSettings(dir.Path().string(), error), c.ok) << label;
        // The error text and the result must agree: there is a text exactly when loading failed.
        EXPECT_EQ(error.empty(), c.ok) << label << ": " << error;
        EXPECT_EQ(LBSMAMapView::ServiceKey(), c.key) << label;
    }
    // The service view is made with the key the player read.
    std::ofstream(file) << "{\"serviceKey\":\"" << kKey << "\"}";
    std::string error;
    ASSERT_TRUE(LBSSDK_LoadSettings(dir.Path().string(), error));
    lbstest::RecordingDelegate delegate;
    LBSMAMapView map(CGRectMake(0, 0, 100, 100), &delegate);
    EXPECT_EQ(map.apiKey, kKey);
    EXPECT_TRUE(map.httpsEnabled);
    // Puts the static key back so that views made by later tests do not pick up this one.
    LBSMAMapView::SetServiceKey("");
}

TEST(LBSProjection, MatchesProjAtRandomPointsAndZooms)
{
    // The fixed seed gives the same points on every run, so a failure can be repeated.
    std::mt19937 random(20261228);
    // Latitudes stay short of about 85.05 degrees, where the square Web Mercator world ends.
    // Longitudes stay off 180, where rounding could turn the result to the other edge of the map.
    std::uniform_real_distribution<double> lat(-84.0, 84.0), lng(-179.9, 179.9), zoom(0.0, 28.0);
    std::ostringstream input;
    // Seventeen significant digits carry a double through text without loss, so both sides project
    // the same numbers.
    input.precision(17);
    std::vector<CLLocationCoordinate2D> points;
    for (int i = 0; i < 50; ++i)
    {
        points.push_back(CLLocationCoordinate2D{lat(random), lng(random)});
        input << points.back().longitude << " " << points.back().latitude << "\n";
    }
    // Longitude first, as the geographic system's +proj form reads it.
    const std::string file = ::testing::TempDir() + "lbs-cs2cs-" + std::to_string(getpid()) + ".txt";
    {
        std::ofstream(file) << input.str();
    }
    // One run converts all 50 points. The tool answers line by line in the order of the input,
    // which lets the loop below pair each point with the next three numbers.
    std::istringstream out(RunTool(MOVRA_CS2CS " -f %.9f +proj=longlat +datum=WGS84 +to +init=epsg:3857 " + file));
    std::remove(file.c_str());
    for (const CLLocationCoordinate2D& c : points)
    {
        double px = 0.0, py = 0.0, pz = 0.0;
        ASSERT_TRUE(out >> px >> py >> pz) << "cs2cs gave no line for " << c.latitude << " " << c.longitude;
        double x = 0.0, y = 0.0;
        MapProjection::WebMercatorMeters(c, x, y);
        // The tolerance has a relative part for large values and a fixed millimetre for values
        // near zero: at 10,000,000 m it is 10.001 m.
        EXPECT_NEAR(x, px, std::fabs(px) * 1e-6 + 1e-3);
        EXPECT_NEAR(y, py, std::fabs(py) * 1e-6 + 1e-3);
        // Map points back to the coordinate, and the zoom's units per point.
        const CLLocationCoordinate2D back = MapProjection::CoordinateForMapPoint(MapProjection::MapPointForCoordinate(c));
        EXPECT_NEAR(back.latitude, c.latitude, 1e-9);
        EXPECT_NEAR(back.longitude, c.longitude, 1e-9);
        const double z = zoom(random);
        // At zoom 0 the world is 2^9 = 512 points wide, and each level doubles that. Units per
        // point times the width in points must therefore give the whole world at any zoom,
        // fractions included.
        EXPECT_NEAR(MapProjection::UnitsPerPoint(z) * std::exp2(z + 9.0), MapProjection::kWorldUnits, 1e-3);
    }
}

TEST(LBSProjection, DistancesAgreeWithGeodWithinTheSphericalModel)
{
    // Short hops near the demo's place and elsewhere: the model (a sphere, metres per unit at
    // the mean latitude) stays within half a percent of the ellipsoid's geodesic.
    const struct
    {
        double lat1, lng1, lat2, lng2;
    } hops[] = {{39.908722, 116.397128, 39.910722, 116.400128},
                {39.9, 116.4, 39.95, 116.45},
                {0.0, 0.0, 0.01, 0.01},
                {60.0, 10.0, 60.02, 10.05},
                {-33.86, 151.2, -33.87, 151.21}};
    for (const auto& h : hops)
    {
        char command[256];
        // The doubled percent sign leaves a single one for geod's own format. The points go in as
        // latitude before longitude, the other way round than for cs2cs above.
        snprintf(command, sizeof command, "echo '%.9f %.9f %.9f %.9f' | %s -I -f %%.6f +ellps=WGS84 +units=m -p", h.lat1,
                 h.lng1, h.lat2, h.lng2, MOVRA_GEOD);
        std::istringstream out(RunTool(command));
        // The inverse calculation prints two azimuths ahead of the distance; they are read just to
        // get past them.
        double az1 = 0.0, az2 = 0.0, metres = 0.0;
        ASSERT_TRUE(out >> az1 >> az2 >> metres) << command;
        const double model = MapProjection::MetersBetweenCoordinates(CLLocationCoordinate2D{h.lat1, h.lng1},
                                                                     CLLocationCoordinate2D{h.lat2, h.lng2});
        // The first hop is roughly 340 m long, so half a percent allows about 1.7 m there.
        EXPECT_NEAR(model, metres, metres * 0.005) << h.lat1 << " " << h.lng1;
    }
}
