#pragma once

// Exit codes of velmora_probe_fs, the helper that runs one file helper as an unprivileged user.
namespace FsProbe {

constexpr int Done = 10; // the command ran to its end (a rename: it succeeded)
constexpr int RenameFailed = 11; // RenameFile threw
constexpr int Privileged = 12; // started as root: permissions would not apply
constexpr int Unreadable = 13; // "read": the file cannot be opened for reading
constexpr int BadArguments = 14;

} // namespace FsProbe
