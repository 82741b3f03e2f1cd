#pragma once
// The location service's stand-in: coordinates and their validity, the location manager that
// the map services start and stop, and the one simulated device that the --input "location"
// lines feed at full precision (before the engine's own sensor record narrows them to floats).
// Main thread only.
#include <functional>
#include <string>
#include <vector>

struct CLLocationCoordinate2D
{
    double latitude = 0.0;
    double longitude = 0.0;
};

// Latitude within ±90 and longitude within ±180 degrees (NaN is invalid).
bool CLLocationCoordinate2DIsValid(const CLLocationCoordinate2D& coordinate);

struct CLLocation
{
    CLLocationCoordinate2D coordinate;
    double altitude = 0.0;
    double horizontalAccuracy = 0.0;
    double verticalAccuracy = 0.0;
    double timestamp = 0.0;
};

// Accuracies in metres a location service may be asked for.
typedef double CLLocationAccuracy;
constexpr CLLocationAccuracy kCLLocationAccuracyKilometer = 1000.0;

enum CLAuthorizationStatus
{
    kCLAuthorizationStatusNotDetermined = 0,
    kCLAuthorizationStatusRestricted = 1,
    kCLAuthorizationStatusDenied = 2,
    kCLAuthorizationStatusAuthorizedAlways = 3,
    kCLAuthorizationStatusAuthorizedWhenInUse = 4,
};

// The device every location manager and map view hears: fixes are posted to it (input lines,
// tests) and passed at once to each observer.
class SimulatedLocationDevice
{
public:
    static SimulatedLocationDevice& Get();
    void PostFix(const CLLocation& fix);
    bool HasFix() const { return m_HasFix; }
    const CLLocation& LastFix() const { return m_Last; }
    int AddObserver(std::function<void(const CLLocation&)> observer);
    void RemoveObserver(int token);
    // Forgets the fix and the authorisation (tests); observers stay.
    void Reset();

private:
    struct Observer
    {
        int token;
        std::function<void(const CLLocation&)> function;
    };
    std::vector<Observer> m_Observers;
    int m_NextToken = 1;
    bool m_HasFix = false;
    CLLocation m_Last;
};

class CLLocationManager
{
public:
    CLLocationManager() = default;
    ~CLLocationManager();
    CLLocationManager(const CLLocationManager&) = delete;
    CLLocationManager& operator=(const CLLocationManager&) = delete;

    // Undetermined until some manager asks; the stand-in then grants use while in use.
    static CLAuthorizationStatus authorizationStatus();
    static void SetAuthorizationStatus(CLAuthorizationStatus status);
    void requestWhenInUseAuthorization();

    // While updating, every fix reaches didUpdateLocations (when set); starting repeats the
    // device's last fix to everyone listening.
    void startUpdatingLocation();
    void stopUpdatingLocation();
    bool isUpdatingLocation() const { return m_Token != 0; }
    // The latest fix heard while updating; null before one.
    const CLLocation* location() const { return m_HasLocation ? &m_Location : nullptr; }
    std::function<void(const CLLocation&)> didUpdateLocations;

private:
    int m_Token = 0;
    bool m_HasLocation = false;
    CLLocation m_Location;
};

// The input file's "location" line, before any narrowing.
void PostSimulatedLocation(double timestamp, double latitude, double longitude, double altitude,
                           double horizontalAccuracy, double verticalAccuracy);
