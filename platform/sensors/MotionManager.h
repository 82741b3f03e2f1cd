#pragma once
// The motion manager over a simulated device: the accelerometer delivers samples on
// the queue its updates were started with, the gyroscope and the fused device motion
// keep their latest readings. Samples come from the input file or from test code.
#include <functional>
#include <mutex>
#include <optional>

class SensorQueue;

struct CMAcceleration
{
    double x = 0.0, y = 0.0, z = 0.0;
};
typedef CMAcceleration CMRotationRate;

struct CMQuaternion
{
    double x = 0.0, y = 0.0, z = 0.0, w = 1.0;
};

struct CMAccelerometerData
{
    CMAcceleration acceleration;
    double timestamp = 0.0;
};

struct CMDeviceMotion
{
    CMQuaternion attitude;
    CMRotationRate rotationRate;
    CMAcceleration userAcceleration;
    CMAcceleration gravity;
};

typedef std::function<void(const CMAccelerometerData&)> CMAccelerometerHandler;

class CMMotionManager
{
public:
    CMMotionManager();
    ~CMMotionManager();
    CMMotionManager(const CMMotionManager&) = delete;
    CMMotionManager& operator=(const CMMotionManager&) = delete;

    bool isGyroAvailable() const;
    bool isDeviceMotionAvailable() const;
    bool isAccelerometerAvailable() const;

    void startGyroUpdates() { m_GyroActive = true; }
    void stopGyroUpdates() { m_GyroActive = false; }
    void setGyroUpdateInterval(double seconds) { m_GyroInterval = seconds; }
    void startDeviceMotionUpdates() { m_DeviceMotionActive = true; }
    void stopDeviceMotionUpdates() { m_DeviceMotionActive = false; }
    void setDeviceMotionUpdateInterval(double seconds) { m_DeviceMotionInterval = seconds; }
    void startAccelerometerUpdatesToQueue(SensorQueue* queue, CMAccelerometerHandler handler);
    void stopAccelerometerUpdates();
    void setAccelerometerUpdateInterval(double seconds) { m_AccelerometerInterval = seconds; }
    double accelerometerUpdateInterval() const { return m_AccelerometerInterval; }
    bool isAccelerometerActive() const;

    // Latest readings while updates run; none before the first reading.
    std::optional<CMRotationRate> gyroData() const;
    std::optional<CMDeviceMotion> deviceMotion() const;

private:
    friend class SimulatedMotionDevice;
    bool m_GyroActive = false;
    bool m_DeviceMotionActive = false;
    double m_GyroInterval = 0.0;
    double m_DeviceMotionInterval = 0.0;
    double m_AccelerometerInterval = 0.0;
};

// The simulated device behind every motion manager.
class SimulatedMotionDevice
{
public:
    static SimulatedMotionDevice& Get();

    void SetAvailable(bool gyro, bool deviceMotion, bool accelerometer);
    // Hands a sample to the running accelerometer handler on its queue and waits until it ran;
    // without running updates the sample is dropped.
    void PostAcceleration(double x, double y, double z, double timestamp);
    void SetGyro(double x, double y, double z);
    void SetDeviceMotion(const CMDeviceMotion& motion);
    void SetAttitude(const CMQuaternion& attitude);
    // Forgets every reading and handler (tests).
    void Reset();

private:
    friend class CMMotionManager;
    mutable std::mutex m_Mutex;
    bool m_GyroAvailable = true;
    bool m_DeviceMotionAvailable = true;
    bool m_AccelerometerAvailable = true;
    std::optional<CMRotationRate> m_Gyro;
    std::optional<CMDeviceMotion> m_DeviceMotion;
    SensorQueue* m_AccelerometerQueue = nullptr;
    CMAccelerometerHandler m_AccelerometerHandler;
    const CMMotionManager* m_AccelerometerOwner = nullptr;
};
