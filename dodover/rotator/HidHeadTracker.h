#pragma once

#include "rotator/HidApi.h"

#include <array>
#include <string>

namespace zu::rotator
{

/** Reads head orientation from an EDTracker, a USB HID device whose product
    string contains the filter text ("EDTracker"). Opened non-blocking, by
    the path of the device the scan matched; each readAngles() reads every
    waiting input report and decodes the newest, or the last one again when
    none has arrived, into yaw, pitch and roll in degrees.

    Report (as hidapi returns it, report number first): yaw, pitch, roll as
    unsigned 16-bit little-endian values at bytes 1-2, 3-4, 5-6; 65535 is a
    full turn. A raw value v becomes -(a - 360 when a > 180, else a) with
    a = v / 65535 * 360. A report too short to hold the three values is
    ignored: the angles hold.

    No lock of its own: the owner serialises every call. */
class HidHeadTracker
{
public:
    explicit HidHeadTracker(std::string filter, HidApi& api = systemHidApi());
    ~HidHeadTracker();

    HidHeadTracker(const HidHeadTracker&) = delete;
    HidHeadTracker& operator=(const HidHeadTracker&) = delete;

    /** Enumerates every HID device and records the last one whose product
        string (each code unit's low byte as one character) contains the
        filter; an empty filter matches any device with a product string. */
    void scanDevices();

    /** Closes a held device, scans, opens the match by its path, non-blocking. Prints
        "no EDTracker connected" or "unable to open device\n" on failure. */
    bool open();

    /** 0 when the angles were (re)decoded, -1 without a device or on a read error. */
    int readAngles();

    /** Closes the device and shuts hidapi down. */
    void close();

    bool isOpen() const noexcept { return device != nullptr; }

    /** Degrees, from the last decoded report. */
    float yaw = 0.0f, pitch = 0.0f, roll = 0.0f;

    const std::string productFilter;
    bool matchFound = false;
    unsigned short vendorId = 0, productId = 0;
    std::string productName;
    std::string devicePath;

    static constexpr int reportCapacity = 256;

    /** Reads of one readAngles() at most. */
    static constexpr int maxReadsPerPoll = 1024;

    /** Bytes a report needs: the report number and three 16-bit angles. */
    static constexpr int anglesReportLength = 7;

    /** A raw 16-bit angle in degrees. */
    static float decodeAngle(unsigned int raw) noexcept;

private:
    void decode(const unsigned char* bytes) noexcept;

    HidApi& hid;
    hid_device* device = nullptr;
    std::array<unsigned char, reportCapacity> report{};
    std::array<unsigned char, reportCapacity> lastReport{};
    int lastReadCount = 0;
};

} // namespace zu::rotator
