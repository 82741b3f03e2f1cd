// The location stand-in: coordinate validity, the device's observers, and the managers that
// start and stop hearing it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/sensors/LocationManager.h"

// Checks made of plain comparisons are enough here. The limits themselves pass, so 90 with 180 is
// valid while 90.0001 is not. The NaN row needs a check that asks whether a value is inside the
// range: comparisons with NaN are false, so one asking whether it is outside would let NaN
// through.
TEST(LocationCoordinate, ValidityIsPlainRanges)
{
    const struct
    {
        double lat, lng;
        bool valid;
    } cases[] = {{0, 0, true},     {90, 180, true},  {-90, -180, true}, {90.0001, 0, false},
                 {0, -180.5, false}, {360, 360, false}, {NAN, 0, false}};
    for (const auto& c : cases)
        EXPECT_EQ(CLLocationCoordinate2DIsValid(CLLocationCoordinate2D{c.lat, c.lng}), c.valid) << c.lat << " " << c.lng;
}

TEST(LocationManager, HearsFixesWhileUpdatingAndStartGivesTheLastOne)
{
    SimulatedLocationDevice& device = SimulatedLocationDevice::Get();
    // The device is one object shared by the whole process, so it is reset first. The undetermined
    // authorization expected next depends on that.
    device.Reset();
    EXPECT_EQ(CLLocationManager::authorizationStatus(), kCLAuthorizationStatusNotDetermined);
    std::vector<double> heard, map;
    const int token = device.AddObserver([&](const CLLocation& fix) { map.push_back(fix.coordinate.latitude); });
    {
        CLLocationManager manager;
        manager.requestWhenInUseAuthorization();
        EXPECT_EQ(CLLocationManager::authorizationStatus(), kCLAuthorizationStatusAuthorizedWhenInUse);
        manager.didUpdateLocations = [&](const CLLocation& fix) { heard.push_back(fix.coordinate.latitude); };
        PostSimulatedLocation(1.0, 39.908722, 116.397128, 44, 5, 3);
        EXPECT_TRUE(heard.empty());
        EXPECT_EQ(manager.location(), nullptr);
        // Starting repeats the last fix to every listener, at full precision.
        manager.startUpdatingLocation();
        ASSERT_EQ(heard.size(), 1u);
        EXPECT_EQ(heard[0], 39.908722);
        ASSERT_NE(manager.location(), nullptr);
        EXPECT_EQ(manager.location()->coordinate.longitude, 116.397128);
        EXPECT_EQ(manager.location()->altitude, 44.0);
        // The direct observer needs no manager: it heard the post itself and then the repeat that
        // the start caused.
        EXPECT_EQ(map.size(), 2u);
        manager.stopUpdatingLocation();
        PostSimulatedLocation(2.0, 1, 2, 0, 0, 0);
        EXPECT_EQ(heard.size(), 1u);
        manager.startUpdatingLocation();
        // The second start repeats the fix posted while the manager was stopped.
        EXPECT_EQ(heard.size(), 2u);
        // Destroyed while updating: it stops listening.
    }
    PostSimulatedLocation(3.0, 5, 6, 0, 0, 0);
    // Three posts and two starts make five, so the observer missed nothing while the manager was
    // stopped or gone.
    EXPECT_EQ(map.size(), 5u);
    // The observer holds a reference to a local vector and the device outlives the test, so it has
    // to be removed here. The last fix stays.
    device.RemoveObserver(token);
    EXPECT_TRUE(device.HasFix());
    EXPECT_EQ(device.LastFix().timestamp, 3.0);
    device.Reset();
    EXPECT_FALSE(device.HasFix());
}
