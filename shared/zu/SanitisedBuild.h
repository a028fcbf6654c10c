#pragma once

namespace zu
{

/** True in builds with AddressSanitizer or ThreadSanitizer: their runtimes
    take terabytes of address space and make every step several times
    slower, so limits on memory and time that hold a plain build are
    loosened there. */
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool sanitisedBuild = true;
#else
inline constexpr bool sanitisedBuild = false;
#endif

} // namespace zu
