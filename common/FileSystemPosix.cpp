#include "FileSystem.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <pwd.h>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

const char* const kNotRegular = "It is not a regular file";
const char* const kSymbolicLink = "It is a symbolic link, which is not followed";

int Fd(const SystemFile& file)
{
    return static_cast<int>(file.Native());
}

Failure SystemFailure(std::string action, const std::string& path, int error)
{
    // A path through a file leads to nothing, as one through a missing folder does.
    const FailureKind kind = error == ENOENT || error == ENOTDIR ? FailureKind::NotFound
                           : error == EEXIST                     ? FailureKind::AlreadyExists
                           : error == EACCES || error == EPERM   ? FailureKind::Denied
                                                                 : FailureKind::Other;
    return {std::move(action), path, std::strerror(error), kind};
}

// Why another account's file cannot be written, and what can be done about it.
std::string OtherAccountsFile(uid_t owner)
{
    std::string name;
    std::vector<char> buffer(16384);
    passwd entry;
    passwd* found = nullptr;
    if (::getpwuid_r(owner, &entry, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
        name = found->pw_name;
    else
        name = "number " + std::to_string(owner);
    return "It belongs to another account, " + name + ", and this account may not write it; an administrator can remove it";
}

// Anything but a regular file at the path: a folder, a link not followed, a FIFO, a socket or a
// device. Null for a regular file.
const char* NotRegularReason(mode_t mode)
{
    if (S_ISREG(mode))
        return nullptr;
    return S_ISLNK(mode) ? kSymbolicLink : S_ISDIR(mode) ? std::strerror(EISDIR) : kNotRegular;
}

Failure NotRegular(const char* action, const std::string& path, const char* reason)
{
    return {action, path, reason, FailureKind::NotRegular};
}

// A write past a file-size limit (ulimit -f) must fail with EFBIG, not kill the program with
// the window and everything typed.
void IgnoreFileSizeSignal()
{
    static const bool ignored = [] {
        std::signal(SIGXFSZ, SIG_IGN);
        return true;
    }();
    (void)ignored;
}

// Every open here: no blocking on a FIFO, never the controlling terminal, not inherited.
constexpr int kOpenFlags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

} // namespace

SystemFile::~SystemFile()
{
    if (IsOpen())
        ::close(static_cast<int>(native_));
}

std::optional<std::uint64_t> FileSize(const std::string& path)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0));
}

Result<SystemFile> OpenNoFollow(const std::string& path, Access access, const char* action)
{
    // Looked at first, so that nothing but a regular file is opened, short of a race.
    struct stat entry;
    if (::lstat(path.c_str(), &entry) != 0)
        return std::unexpected(SystemFailure(action, path, errno));
    if (const char* reason = NotRegularReason(entry.st_mode))
        return std::unexpected(NotRegular(action, path, reason));
    SystemFile file(::open(path.c_str(), (access == Access::Read ? O_RDONLY : O_RDWR) | kOpenFlags));
    if (!file.IsOpen()) {
        const int error = errno;
        // Swapped since the look: say what stands there now (O_NOFOLLOW reports a link as ELOOP,
        // a FIFO without a reader gives ENXIO).
        if (::lstat(path.c_str(), &entry) == 0 && NotRegularReason(entry.st_mode))
            return std::unexpected(NotRegular(action, path, NotRegularReason(entry.st_mode)));
        Failure failure = SystemFailure(action, path, error);
        if (failure.kind == FailureKind::Denied && entry.st_uid != ::geteuid())
            failure.reason = OtherAccountsFile(entry.st_uid);
        // One's own file that one may not read is a fault to report, not another's private file.
        else if (failure.kind == FailureKind::Denied && access == Access::Read)
            failure.kind = FailureKind::Other;
        return std::unexpected(std::move(failure));
    }
    struct stat info;
    if (::fstat(Fd(file), &info) != 0)
        return std::unexpected(SystemFailure(action, path, errno));
    if (const char* reason = NotRegularReason(info.st_mode))
        return std::unexpected(NotRegular(action, path, reason));
    return file;
}

Result<SystemFile> CreateExclusively(const std::string& path, Audience audience, const char* action)
{
    SystemFile file(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | kOpenFlags, 0666));
    if (!file.IsOpen())
        return std::unexpected(SystemFailure(action, path, errno));
    // The drop file is every account's, so that the next person's composer can replace the
    // message and their reader can empty it; it is readable by all.
    if (audience == Audience::EveryAccount)
        ::fchmod(Fd(file), 0666);
    return file;
}

LockTry TryLock(const SystemFile& file, LockMode mode)
{
    for (;;) {
        if (::flock(Fd(file), (mode == LockMode::Shared ? LOCK_SH : LOCK_EX) | LOCK_NB) == 0)
            return LockTry::Locked;
        if (errno != EINTR)
            return errno == EWOULDBLOCK ? LockTry::Busy : LockTry::Unavailable;
    }
}

Result<FileFacts> FactsOf(const SystemFile& file, const std::string& path, const char* action)
{
    struct stat info;
    if (::fstat(Fd(file), &info) != 0)
        return std::unexpected(SystemFailure(action, path, errno));
    const auto nanoseconds = [](const timespec& at) { return std::int64_t{at.tv_sec} * 1000000000 + at.tv_nsec; };
    return FileFacts{static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0)), info.st_nlink,
                     nanoseconds(info.st_mtim), nanoseconds(info.st_ctim)};
}

Result<bool> StillAtPath(const SystemFile& file, const std::string& path, const char* action)
{
    struct stat mine, entry;
    if (::fstat(Fd(file), &mine) != 0)
        return std::unexpected(SystemFailure(action, path, errno));
    if (::lstat(path.c_str(), &entry) != 0) {
        if (errno == ENOENT)
            return false;
        return std::unexpected(SystemFailure(action, path, errno));
    }
    return entry.st_dev == mine.st_dev && entry.st_ino == mine.st_ino;
}

Result<size_t> ReadAt(const SystemFile& file, std::uint64_t offset, char* buffer, size_t size, const std::string& path)
{
    for (;;) {
        const ssize_t n = ::pread(Fd(file), buffer, size, static_cast<off_t>(offset));
        if (n >= 0)
            return static_cast<size_t>(n);
        if (errno != EINTR)
            return std::unexpected(SystemFailure("read", path, errno));
    }
}

Status WriteAt(const SystemFile& file, std::uint64_t offset, std::string_view bytes, const std::string& path)
{
    IgnoreFileSizeSignal();
    while (!bytes.empty()) {
        const ssize_t n = ::pwrite(Fd(file), bytes.data(), bytes.size(), static_cast<off_t>(offset));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(SystemFailure("write", path, errno));
        }
        bytes.remove_prefix(static_cast<size_t>(n));
        offset += static_cast<std::uint64_t>(n);
    }
    return {};
}

Status SetLength(const SystemFile& file, std::uint64_t length, const std::string& path)
{
    if (::ftruncate(Fd(file), static_cast<off_t>(length)) != 0)
        return std::unexpected(SystemFailure("truncate", path, errno));
    return {};
}

Status Flush(const SystemFile& file, const std::string& path)
{
    while (::fdatasync(Fd(file)) != 0) {
        if (errno == EINTR)
            continue;
        if (errno == EINVAL || errno == EROFS)
            return {};  // a file that cannot be synced (a special file system) is as far as it gets
        return std::unexpected(SystemFailure("write", path, errno));
    }
    return {};
}

// One's own drop file from before (0644, say) is opened to the other accounts. The file-size
// limit (ulimit -f), which a reservation does not look at, is compared with the new length; then
// the space for it is reserved from the start of the file, holes included, without touching the
// content or its length (FALLOC_FL_KEEP_SIZE).
Result<bool> PrepareToWrite(const SystemFile& file, std::uint64_t length, const std::string& path)
{
    struct stat info{};
    if (::fstat(Fd(file), &info) == 0 && info.st_uid == ::geteuid() && (info.st_mode & 07777) != 0666)
        ::fchmod(Fd(file), 0666);
    rlimit limit;
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && length > limit.rlim_cur)
        return std::unexpected(SystemFailure("write", path, EFBIG));
    for (;;) {
        if (::fallocate(Fd(file), FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(length)) == 0)
            return true;
        const int error = errno;
        if (error == EINTR)
            continue;
        if (error == EOPNOTSUPP || error == ENOSYS)
            return false;
        // Blocks reserved past the end before the disk ran full are given back.
        [[maybe_unused]] int ignored = ::ftruncate(Fd(file), info.st_size);
        return std::unexpected(SystemFailure("write", path, error));
    }
}

Status RemoveOpened(const SystemFile&, const std::string& path)
{
    if (::unlink(path.c_str()) != 0)
        return std::unexpected(SystemFailure("delete", path, errno));
    return {};
}

Status Close(SystemFile& file, const std::string& path)
{
    if (::close(static_cast<int>(file.Release())) != 0 && errno != EINTR)
        return std::unexpected(SystemFailure("close", path, errno));
    return {};
}
