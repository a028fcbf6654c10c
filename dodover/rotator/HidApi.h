#pragma once

#include <hidapi/hidapi.h>

namespace zu::rotator
{

/** The hidapi calls the head tracker makes, behind an interface so that
    tests can stand in for a device. systemHidApi() forwards to hidapi
    itself; any thread, as hidapi allows (the tracker's owner serialises). */
class HidApi
{
public:
    virtual ~HidApi() = default;

    virtual hid_device_info* enumerate(unsigned short vendorId, unsigned short productId) = 0;
    virtual void freeEnumeration(hid_device_info* devices) = 0;
    virtual hid_device* openPath(const char* path) = 0;
    virtual int setNonblocking(hid_device* device, int nonblock) = 0;
    virtual int read(hid_device* device, unsigned char* data, size_t length) = 0;
    virtual void close(hid_device* device) = 0;
    virtual int exit() = 0;
};

/** hidapi as installed (the hidraw backend on Linux). */
HidApi& systemHidApi();

} // namespace zu::rotator
