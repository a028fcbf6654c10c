#include "HidHeadTracker.h"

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

    device = hid.open(vendorId, productId, nullptr);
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

    const int n = hid.read(device, report.data(), report.size());
    lastReadCount = n;
    if (n < 0)
        return -1;

    if (n >= anglesReportLength)
    {
        std::copy(report.begin(), report.begin() + n, lastReport.begin());
        decode(report.data());
    }
    else if (n == 0)
    {
        decode(lastReport.data());
    }
    // A report shorter than the angles it should carry (1 to 6 bytes) is not
    // decoded: the bytes past its end are a previous report's or none.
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
