#pragma once

// Exit codes of velmora_probe_scan, the helper that runs the folder scan as an unprivileged user.
namespace ScanProbe {

constexpr int Done = 10; // the command ran to its end
constexpr int Privileged = 12; // started as root: permissions would not apply
constexpr int Unreadable = 13; // "read": the file cannot be opened for reading
constexpr int BadArguments = 14;

} // namespace ScanProbe
