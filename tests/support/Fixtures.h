#pragma once
// What several suites set up alike: the composer's example drop file, the immutable flag that
// makes a file refuse even root, and the check that the drop file's folder is a private one
// (tests/support/private_var_tmp.sh) before a suite works on the real drop file's path.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#ifdef __linux__
#include <cstdlib>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/vfs.h>
#include <unistd.h>
#endif

namespace fixtures {

// The composer's two-line example: sender Ann, recipient Bob, "Lunch at one" CR LF "in the
// canteen"; 63 bytes.
inline const std::string kExampleDropFile = "[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage=Lunch at one\r\nin the canteen\r\n";
// Its message as the reader takes it: the lines after "message=", without the last line break.
inline const std::string kExampleMessage = "Lunch at one\r\nin the canteen";

// A UTF-8 path as the system's.
inline std::filesystem::path Native(const std::string& utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

// Makes the file at `path` hold exactly `bytes`; false when it could not be written.
inline bool PutFile(const std::string& path, std::string_view bytes)
{
    std::ofstream out(Native(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return out.good();
}

// The bytes of the file at `path`, or "<absent>" when there is none to read.
inline std::string Bytes(const std::string& path)
{
    std::ifstream in(Native(path), std::ios::binary);
    if (!in)
        return "<absent>";
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

#ifdef __linux__

// Sets or clears the immutable flag (chattr +i) of the file at `path` itself, never of a link's
// target; false when the file system has no such flag or the rights are missing.
inline bool SetImmutable(const std::string& path, bool on)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    long flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~static_cast<long>(FS_IMMUTABLE_FL));
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

// True when this process runs inside private_var_tmp.sh and the folder holding `path` is a tmpfs:
// a suite that writes or deletes at the drop file's path refuses to run otherwise.
inline bool InPrivateTmpfs(const std::string& path)
{
    constexpr long kTmpfsMagic = 0x01021994;
    const char* marker = std::getenv("BRIEFLET_PRIVATE_VAR_TMP");
    const std::string folder = std::filesystem::absolute(path).parent_path().string();
    struct statfs info;
    return marker && std::string(marker) == "1" && ::statfs(folder.c_str(), &info) == 0
           && info.f_type == kTmpfsMagic;
}

#endif

} // namespace fixtures
