/*
 * Forwards each call of the interface to the matching hidapi function and passes arguments and
 * results through unchanged. The object has no state of its own, so one instance can serve all
 * callers.
 */
#include "rotator/HidApi.h"

namespace zu::rotator
{

namespace
{
struct SystemHidApi final : HidApi
{
    hid_device_info* enumerate(unsigned short vendorId, unsigned short productId) override
    {
        return hid_enumerate(vendorId, productId);
    }
    void freeEnumeration(hid_device_info* devices) override { hid_free_enumeration(devices); }
    hid_device* openPath(const char* path) override { return hid_open_path(path); }
    int setNonblocking(hid_device* device, int nonblock) override
    {
        return hid_set_nonblocking(device, nonblock);
    }
    int read(hid_device* device, unsigned char* data, size_t length) override
    {
        return hid_read(device, data, length);
    }
    void close(hid_device* device) override { hid_close(device); }
    int exit() override { return hid_exit(); }
};
} // namespace

HidApi& systemHidApi()
{
    // Built on the first call; the language guarantees a single construction even when threads
    // race to it.
    static SystemHidApi api;
    return api;
}

} // namespace zu::rotator
