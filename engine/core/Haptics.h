#pragma once

// The platform's vibration, where it has one: the backend that has it installs a device; without
// one (the null platform, the desktop) a call does nothing.

namespace Engine {

class IHapticsDevice {
public:
    virtual ~IHapticsDevice() = default;
    // One buzz of about this length; the platform may shorten or refuse it.
    virtual void Vibrate(int milliseconds) = 0;
};

class Haptics {
public:
    static void SetDevice(IHapticsDevice* value) { device = value; }
    static IHapticsDevice* Device() { return device; }
    static void Vibrate(int milliseconds) {
        if (device && milliseconds > 0) device->Vibrate(milliseconds);
    }

private:
    static inline IHapticsDevice* device = nullptr;
};

} // namespace Engine
