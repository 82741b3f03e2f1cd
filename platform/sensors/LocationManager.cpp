/*
 * Passes simulated location fixes to whoever listens and keeps the latest one.
 * PostSimulatedLocation builds a fix and posts it to the single device, which stores it and calls
 * its observers; a CLLocationManager is such an observer between start and stop. The authorisation
 * status is one value shared by all managers.
 */
#include "platform/sensors/LocationManager.h"

#include <cmath>
#include <vector>

namespace
{
CLAuthorizationStatus g_LocationAuthorization = kCLAuthorizationStatusNotDetermined;
}

bool CLLocationCoordinate2DIsValid(const CLLocationCoordinate2D& c)
{
    // Both limits are inclusive. A comparison with NaN is false, which is what rejects it.
    return std::fabs(c.latitude) <= 90.0 && std::fabs(c.longitude) <= 180.0;
}

SimulatedLocationDevice& SimulatedLocationDevice::Get()
{
    // Never deleted, so managers destroyed during process exit can still remove their observers.
    static auto* s_device = new SimulatedLocationDevice();
    return *s_device;
}

void SimulatedLocationDevice::PostFix(const CLLocation& fix)
{
    m_HasFix = true;
    m_Last = fix;
    // An observer may add or remove observers while it hears the fix: walk a copy.
    const std::vector<Observer> observers = m_Observers;
    for (const Observer& observer : observers)
    {
        bool present = false;
        for (const Observer& now : m_Observers)
            present = present || now.token == observer.token;
        // An observer removed earlier in this walk is skipped, since what its function captured
        // may be gone. One added during the walk waits for the next fix.
        if (present && observer.function)
            observer.function(fix);
    }
}

int SimulatedLocationDevice::AddObserver(std::function<void(const CLLocation&)> observer)
{
    // Tokens start at 1 and are not reused, which leaves 0 free to mean "not updating" in the
    // manager.
    const int token = m_NextToken++;
    m_Observers.push_back(Observer{token, std::move(observer)});
    return token;
}

void SimulatedLocationDevice::RemoveObserver(int token)
{
    for (auto it = m_Observers.begin(); it != m_Observers.end(); ++it)
        if (it->token == token)
        {
            m_Observers.erase(it);
            return;
        }
}

void SimulatedLocationDevice::Reset()
{
    m_HasFix = false;
    m_Last = CLLocation();
    g_LocationAuthorization = kCLAuthorizationStatusNotDetermined;
}

CLLocationManager::~CLLocationManager()
{
    // The observer captures this, so it must be gone before the object is.
    stopUpdatingLocation();
}

CLAuthorizationStatus CLLocationManager::authorizationStatus()
{
    return g_LocationAuthorization;
}

void CLLocationManager::SetAuthorizationStatus(CLAuthorizationStatus status)
{
    g_LocationAuthorization = status;
}

void CLLocationManager::requestWhenInUseAuthorization()
{
    // An answer already given stays: a denied status is not turned into a grant.
    if (g_LocationAuthorization == kCLAuthorizationStatusNotDetermined)
        g_LocationAuthorization = kCLAuthorizationStatusAuthorizedWhenInUse;
}

void CLLocationManager::startUpdatingLocation()
{
    if (m_Token != 0)
        return;
    m_Token = SimulatedLocationDevice::Get().AddObserver([this](const CLLocation& fix) {
        // Stored before the callback, so location() already returns the new fix inside it.
        m_HasLocation = true;
        m_Location = fix;
        if (didUpdateLocations)
            didUpdateLocations(fix);
    });
    // Starting the service gives a fresh fix at once where one is known, as a device does:
    // every listener hears it (the map's user location too).
    SimulatedLocationDevice& device = SimulatedLocationDevice::Get();
    // By now m_Token is set, so a callback may already stop the updates.
    if (device.HasFix())
        device.PostFix(device.LastFix());
}

void CLLocationManager::stopUpdatingLocation()
{
    if (m_Token == 0)
        return;
    SimulatedLocationDevice::Get().RemoveObserver(m_Token);
    m_Token = 0;
}

void PostSimulatedLocation(double timestamp, double latitude, double longitude, double altitude,
                           double horizontalAccuracy, double verticalAccuracy)
{
    CLLocation fix;
    fix.coordinate.latitude = latitude;
    fix.coordinate.longitude = longitude;
    fix.altitude = altitude;
    fix.horizontalAccuracy = horizontalAccuracy;
    fix.verticalAccuracy = verticalAccuracy;
    fix.timestamp = timestamp;
    SimulatedLocationDevice::Get().PostFix(fix);
}
