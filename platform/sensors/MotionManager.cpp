/*
 * Forwards each manager's calls to one process-wide simulated device whose state sits behind a
 * single mutex. Accelerometer samples are pushed: PostAcceleration passes them to the handler
 * registered by the manager that started last. Gyroscope and device-motion readings are pulled:
 * setters overwrite the stored value, and a manager returns it only while its own active flag is
 * set.
 */
#include "platform/sensors/MotionManager.h"

#include "platform/sensors/SensorQueue.h"

CMMotionManager::CMMotionManager() = default;

CMMotionManager::~CMMotionManager()
{
    stopAccelerometerUpdates();
}

bool CMMotionManager::isGyroAvailable() const
{
    SimulatedMotionDevice& device = SimulatedMotionDevice::Get();
    std::lock_guard<std::mutex> lock(device.m_Mutex);
    return device.m_GyroAvailable;
}

bool CMMotionManager::isDeviceMotionAvailable() const
{
    SimulatedMotionDevice& device = SimulatedMotionDevice::Get();
    std::lock_guard<std::mutex> lock(device.m_Mutex);
    return device.m_DeviceMotionAvailable;
}

bool CMMotionManager::isAccelerometerAvailable() const
{
    SimulatedMotionDevice& device = SimulatedMotionDevice::Get();
    std::lock_guard<std::mutex> lock(device.m_Mutex);
    return device.m_AccelerometerAvailable;
}

// The device has one accelerometer slot, so the last start wins. The manager that held it before
// then reports inactive, and its later stop changes nothing.
void CMMotionManager::startAccelerometerUpdatesToQueue(SensorQueue* queue, CMAccelerometerHandler handler)
{
    SimulatedMotionDevice& device = SimulatedMotionDevice::Get();
    std::lock_guard<std::mutex> lock(device.m_Mutex);
    device.m_AccelerometerQueue = queue;
    device.m_AccelerometerHandler = std::move(handler);
    device.m_AccelerometerOwner = this;
}

void CMMotionManager::stopAccelerometerUpdates()
{
    SimulatedMotionDevice& device = SimulatedMotionDevice::Get();
    std::lock_guard<std::mutex> lock(device.m_Mutex);
    // If A starts, then B starts, then A is destroyed, the owner is B, so A's destructor leaves
    // B's updates running.
    if (device.m_AccelerometerOwner != this)
        return;
    device.m_AccelerometerQueue = nullptr;
    device.m_AccelerometerHandler = nullptr;
    device.m_AccelerometerOwner = nullptr;
}

bool CMMotionManager::isAccelerometerActive() const
{
    SimulatedMotionDevice& device = SimulatedMotionDevice::Get();
    std::lock_guard<std::mutex> lock(device.m_Mutex);
    return device.m_AccelerometerOwner == this;
}

// The flag belongs to the manager but the reading to the device, so starting updates after a
// SetGyro returns that earlier reading at once.
std::optional<CMRotationRate> CMMotionManager::gyroData() const
{
    if (!m_GyroActive)
        return std::nullopt;
    SimulatedMotionDevice& device = SimulatedMotionDevice::Get();
    std::lock_guard<std::mutex> lock(device.m_Mutex);
    return device.m_Gyro;
}

std::optional<CMDeviceMotion> CMMotionManager::deviceMotion() const
{
    if (!m_DeviceMotionActive)
        return std::nullopt;
    SimulatedMotionDevice& device = SimulatedMotionDevice::Get();
    std::lock_guard<std::mutex> lock(device.m_Mutex);
    return device.m_DeviceMotion;
}

SimulatedMotionDevice& SimulatedMotionDevice::Get()
{
    // Created on first use and never deleted, so a manager destroyed during program exit can still
    // lock the device's mutex.
    static SimulatedMotionDevice* device = new SimulatedMotionDevice();
    return *device;
}

// Changes only what the availability queries report; stored readings and running accelerometer
// updates stay as they are.
void SimulatedMotionDevice::SetAvailable(bool gyro, bool deviceMotion, bool accelerometer)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_GyroAvailable = gyro;
    m_DeviceMotionAvailable = deviceMotion;
    m_AccelerometerAvailable = accelerometer;
}

void SimulatedMotionDevice::PostAcceleration(double x, double y, double z, double timestamp)
{
    SensorQueue* queue = nullptr;
    CMAccelerometerHandler handler;
    {
        // Queue and handler are copied and the lock released before the wait below. The handler
        // runs on the queue's thread and may call stopAccelerometerUpdates, which takes this
        // mutex; holding it here would deadlock.
        std::lock_guard<std::mutex> lock(m_Mutex);
        queue = m_AccelerometerQueue;
        handler = m_AccelerometerHandler;
    }
    if (queue == nullptr || !handler)
        return;
    CMAccelerometerData data;
    data.acceleration.x = x;
    data.acceleration.y = y;
    data.acceleration.z = z;
    data.timestamp = timestamp;
    queue->AddOperation([handler, data] { handler(data); });
    queue->WaitUntilAllOperationsAreFinished();
}

void SimulatedMotionDevice::SetGyro(double x, double y, double z)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    CMRotationRate rate;
    rate.x = x;
    rate.y = y;
    rate.z = z;
    m_Gyro = rate;
}

void SimulatedMotionDevice::SetDeviceMotion(const CMDeviceMotion& motion)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_DeviceMotion = motion;
}

void SimulatedMotionDevice::SetAttitude(const CMQuaternion& attitude)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    // The first attitude creates a motion with zero rates and accelerations; later ones keep the
    // other fields already set.
    if (!m_DeviceMotion)
        m_DeviceMotion = CMDeviceMotion();
    m_DeviceMotion->attitude = attitude;
}

void SimulatedMotionDevice::Reset()
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_GyroAvailable = m_DeviceMotionAvailable = m_AccelerometerAvailable = true;
    m_Gyro.reset();
    m_DeviceMotion.reset();
    m_AccelerometerQueue = nullptr;
    m_AccelerometerHandler = nullptr;
    // With no owner, isAccelerometerActive is false for every manager. The gyro and device-motion
    // flags live in the managers and are not reset.
    m_AccelerometerOwner = nullptr;
}
