/*
 * Asks the system whether a path leads to a regular file; stat() follows symbolic links, so a
 * link's target decides.
 */
#include "zu/RegularFile.h"

#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
#include <sys/stat.h>
#endif

namespace zu
{

bool isRegularFile(const juce::File& file)
{
    if (file.getFullPathName().isEmpty())
        return false;
#if JUCE_LINUX || JUCE_MAC || JUCE_BSD
    struct stat info;
    return stat(file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG(info.st_mode);
#else
    return file.existsAsFile();
#endif
}

} // namespace zu
