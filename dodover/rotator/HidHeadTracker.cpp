#include "rotator/HidHeadTracker.h"

#include <cstdio>

namespace zu::rotator
{

HidHeadTracker::HidHeadTracker(std::string filter, HidApi& api) : productFilter(std::move(filter)), hid(api)
{
}

HidHeadTracker::~HidHeadTracker()
{
    if (device != nullptr)
        close();
}

void HidHeadTracker::scanDevices()
{
    matchFound = false;
    hid_device_info* devices = hid.enumerate(0, 0);

    for (const auto* entry = devices; entry != nullptr; entry = entry->next)
    {
        if (entry->product_string == nullptr)
            continue;

        std::string text;
        for (const wchar_t* c = entry->product_string; *c != 0; ++c)
            text += (char)(unsigned char)((unsigned int)*c & 0xffu);

        // No early exit: the last matching device wins.
        if (productFilter.empty() || text.find(productFilter) != std::string::npos)
        {
            vendorId = entry->vendor_id;
            productId = entry->product_id;
            productName = text;
            devicePath = entry->path != nullptr ? entry->path : "";
            matchFound = true;
        }
    }

    hid.freeEnumeration(devices);
}

bool HidHeadTracker::open()
{
    if (device != nullptr)
    {
        hid.close(device);
        device = nullptr;
    }

    scanDevices();
    if (!matchFound)
    {
        std::fputs("no EDTracker connected", stdout);
        std::fflush(stdout);
        return false;
    }

    // By path: of two identical trackers, ids would open the first listed.
    device = hid.openPath(devicePath.c_str());
    if (device == nullptr)
    {
        std::fputs("unable to open device\n", stdout);
        std::fflush(stdout);
        return false;
    }

    hid.setNonblocking(device, 1);
    return true;
}

int HidHeadTracker::readAngles()
{
    if (device == nullptr)
        return -1;

    // One read returns the oldest waiting report: read the queue dry so the
    // newest one is decoded. Bounded, should a device never run dry (the
    // kernel keeps far fewer reports than that).
    for (int reads = 0; reads < maxReadsPerPoll; ++reads)
    {
        const int n = hid.read(device, report.data(), report.size());
        lastReadCount = n;
        if (n < 0)
            return -1;
        if (n == 0)
            break;

        // A report shorter than the angles it should carry (1 to 6 bytes) is
        // not kept: the bytes past its end are a previous report's or none.
        if (n >= anglesReportLength)
            std::copy(report.begin(), report.begin() + n, lastReport.begin());
    }

    decode(lastReport.data());
    return 0;
}

void HidHeadTracker::close()
{
    if (device != nullptr)
    {
        hid.close(device);
        device = nullptr;
    }
    hid.exit();
    productName.clear();
    productName.shrink_to_fit();
    devicePath.clear();
    devicePath.shrink_to_fit();
}

float HidHeadTracker::decodeAngle(unsigned int raw) noexcept
{
    float a = float(raw) / 65535.0f * 360.0f;
    if (a > 180.0f)
        a = a - 360.0f;
    return -a;
}

void HidHeadTracker::decode(const unsigned char* bytes) noexcept
{
    const auto word = [bytes](int at)
    { return (unsigned int)bytes[at] | ((unsigned int)bytes[at + 1] << 8); };
    yaw = decodeAngle(word(1));
    pitch = decodeAngle(word(3));
    roll = decodeAngle(word(5));
}

} // namespace zu::rotator
