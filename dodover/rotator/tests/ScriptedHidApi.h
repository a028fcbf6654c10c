#pragma once

#include "rotator/HidApi.h"

#include <deque>
#include <list>
#include <string>
#include <vector>

namespace zu::rotator::testing
{

/** A stand-in for hidapi: a scripted device list (with paths), an open that
    can fail, and reads that return queued reports (or 0 bytes, or an error)
    in order. Counts the calls the tracker makes. */
class ScriptedHidApi final : public HidApi
{
public:
    struct Device
    {
        unsigned short vendorId, productId;
        std::wstring product;
        bool hasProduct = true;
        std::string path = "/dev/hidraw0";
    };

    /** One read: the bytes of a report, or a result without bytes (0, -1). */
    struct Read
    {
        std::vector<unsigned char> bytes;
        int result = 0;
    };

    std::vector<Device> devices;
    bool openFails = false;
    /** One entry per hid_read, in order; 0 bytes once they are used up. What
        the device sends between two polls of the tracker ends with nothing(). */
    std::deque<Read> reads;

    int enumerations = 0, frees = 0, opens = 0, closes = 0, exits = 0, readCalls = 0;
    int nonblocking = -1;
    std::string openedPath;

    static Read report(std::vector<unsigned char> bytes) { return {std::move(bytes), 0}; }
    static Read nothing() { return {{}, 0}; }
    static Read failure() { return {{}, -1}; }

    /** A report with raw 16-bit angles (yaw, pitch, roll). */
    static Read angles(unsigned int yaw, unsigned int pitch, unsigned int roll)
    {
        return report({1, (unsigned char)(yaw & 0xff), (unsigned char)(yaw >> 8),
                       (unsigned char)(pitch & 0xff), (unsigned char)(pitch >> 8),
                       (unsigned char)(roll & 0xff), (unsigned char)(roll >> 8), 0});
    }

    hid_device_info* enumerate(unsigned short, unsigned short) override
    {
        ++enumerations;
        hid_device_info* head = nullptr;
        for (auto it = devices.rbegin(); it != devices.rend(); ++it)
        {
            auto* info = new hid_device_info{};
            info->vendor_id = it->vendorId;
            info->product_id = it->productId;
            strings.push_back(it->product);
            info->product_string = it->hasProduct ? strings.back().data() : nullptr;
            paths.push_back(it->path);
            info->path = paths.back().data();
            info->next = head;
            head = info;
        }
        return head;
    }

    void freeEnumeration(hid_device_info* devicesToFree) override
    {
        ++frees;
        while (devicesToFree != nullptr)
        {
            auto* next = devicesToFree->next;
            delete devicesToFree;
            devicesToFree = next;
        }
    }

    hid_device* openPath(const char* path) override
    {
        ++opens;
        openedPath = path;
        return openFails ? nullptr : reinterpret_cast<hid_device*>(&handle);
    }

    int setNonblocking(hid_device*, int nonblock) override
    {
        nonblocking = nonblock;
        return 0;
    }

    int read(hid_device*, unsigned char* data, size_t length) override
    {
        ++readCalls;
        if (reads.empty())
            return 0;
        const Read next = reads.front();
        reads.pop_front();
        if (next.bytes.empty())
            return next.result;
        const size_t n = std::min(length, next.bytes.size());
        std::copy(next.bytes.begin(), next.bytes.begin() + (long)n, data);
        return (int)n;
    }

    void close(hid_device*) override { ++closes; }
    int exit() override
    {
        ++exits;
        return 0;
    }

private:
    std::list<std::wstring> strings;
    std::list<std::string> paths;
    int handle = 0;
};

} // namespace zu::rotator::testing
