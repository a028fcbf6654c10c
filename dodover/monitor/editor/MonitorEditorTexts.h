#pragma once

namespace zu::monitor
{

/** The title strip's texts of the monitor's editor and HRTF manager. */
inline constexpr const char* monitorPluginName = "ZuMonitor";
inline constexpr const char* monitorVersionText = "1.5.0";

} // namespace zu::monitor
