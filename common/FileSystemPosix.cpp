#include "FileSystem.h"

#include "LargeBuffer.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <pwd.h>
#include <string>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

const char* const kNotRegular = "It is not a regular file";
const char* const kSymbolicLink = "It is a symbolic link, which is not followed";

// How long a lock is waited for before the operation goes on without it.
constexpr auto kLockWait = std::chrono::milliseconds(1000);
// How often a shared file may turn out to have been replaced while it was being opened.
constexpr int kOpenAttempts = 100;

Failure SystemFailure(std::string action, const std::string& path, int error)
{
    const FailureKind kind = error == ENOENT                   ? FailureKind::NotFound
                           : error == EEXIST                   ? FailureKind::AlreadyExists
                           : error == EACCES || error == EPERM ? FailureKind::Denied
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

// Something other than a regular file stands at the path: a folder, a link not followed, a
// FIFO, a socket or a device.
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

// Owns one open file descriptor and closes it when it goes.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept
    {
        std::swap(fd_, other.fd_);
        return *this;
    }
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }

    int get() const { return fd_; }
    bool IsOpen() const { return fd_ >= 0; }
    // Hands the descriptor on; it is no longer closed here.
    int Release() { return std::exchange(fd_, -1); }
    // Closes now and says how that went: some file systems report a failed write only here.
    Status Close(const std::string& path)
    {
        if (::close(std::exchange(fd_, -1)) != 0 && errno != EINTR)
            return std::unexpected(SystemFailure("close", path, errno));
        return {};
    }

private:
    int fd_;
};

// Every open here: no blocking on a FIFO, never the controlling terminal, not inherited.
constexpr int kOpenFlags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;

// Opens `path` with `flags` and makes sure a regular file is what was opened: anything else is
// closed again untouched.
Result<FileDescriptor> OpenRegular(const std::string& path, int flags, const char* action)
{
    FileDescriptor fd(::open(path.c_str(), flags | kOpenFlags, 0666));
    if (!fd.IsOpen()) {
        // O_NOFOLLOW reports a symbolic link as ELOOP, and a FIFO without a reader or a socket
        // gives ENXIO; both read oddly, so say what stands there.
        const int error = errno;
        struct stat entry;
        const bool followed = (flags & O_NOFOLLOW) == 0;
        if ((followed ? ::stat(path.c_str(), &entry) : ::lstat(path.c_str(), &entry)) == 0) {
            if (S_ISLNK(entry.st_mode))
                return std::unexpected(NotRegular(action, path, kSymbolicLink));
            if (!S_ISREG(entry.st_mode))
                return std::unexpected(NotRegular(action, path, S_ISDIR(entry.st_mode) ? std::strerror(EISDIR) : kNotRegular));
        }
        return std::unexpected(SystemFailure(action, path, error));
    }
    struct stat info;
    if (::fstat(fd.get(), &info) != 0)
        return std::unexpected(SystemFailure(action, path, errno));
    if (!S_ISREG(info.st_mode))
        return std::unexpected(NotRegular(action, path, S_ISDIR(info.st_mode) ? std::strerror(EISDIR) : kNotRegular));
    return fd;
}

Status WriteAllAt(int fd, std::string_view bytes, off_t offset, const std::string& path)
{
    while (!bytes.empty()) {
        const ssize_t n = ::pwrite(fd, bytes.data(), bytes.size(), offset);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(SystemFailure("write", path, errno));
        }
        bytes.remove_prefix(static_cast<size_t>(n));
        offset += n;
    }
    return {};
}

// Writes and closes; the file is closed whatever happens.
Status WriteAndClose(FileDescriptor fd, std::string_view bytes, const std::string& path)
{
    Status written = WriteAllAt(fd.get(), bytes, 0, path);
    Status closed = fd.Close(path);
    return written ? closed : written;
}

// ---------------------------------------------------------------------------------------------
// The shared file's protocol

enum class Purpose { Read, Write, Delete };

struct SharedFile {
    FileDescriptor fd;
    struct stat info;  // of the open file, once it is locked
    bool writable;
};

const char* ActionOf(Purpose purpose)
{
    return purpose == Purpose::Read ? "open for reading" : purpose == Purpose::Write ? "open for writing" : "delete";
}

// Takes the lock (LOCK_SH or LOCK_EX) by polling until `deadline`. False when it is not had by
// then, or when the file system keeps no such locks: the caller goes on unguarded.
bool Lock(int fd, int operation, std::chrono::steady_clock::time_point deadline)
{
    auto pause = std::chrono::microseconds(500);
    for (;;) {
        if (::flock(fd, operation | LOCK_NB) == 0)
            return true;
        if (errno == EINTR)
            continue;
        const auto now = std::chrono::steady_clock::now();
        if (errno != EWOULDBLOCK || now >= deadline)
            return false;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::microseconds(16000));
    }
}

// Opens what stands at the path for `purpose`, without following a link and without creating
// anything: std::nullopt when nothing stands there.
Result<std::optional<FileDescriptor>> OpenExisting(const std::string& path, Purpose purpose, bool& writable)
{
    const char* action = ActionOf(purpose);
    // Looked at first, so that nothing but a regular file is opened, short of a race.
    struct stat entry;
    if (::lstat(path.c_str(), &entry) != 0) {
        if (errno == ENOENT || (errno == ENOTDIR && purpose == Purpose::Read))
            return std::optional<FileDescriptor>();
        return std::unexpected(SystemFailure(action, path, errno));
    }
    // To the reader a link, a folder or a FIFO at the path is no drop file at all.
    if (purpose == Purpose::Read && !S_ISREG(entry.st_mode))
        return std::optional<FileDescriptor>();
    if (S_ISLNK(entry.st_mode))
        return std::unexpected(NotRegular(action, path, kSymbolicLink));
    if (!S_ISREG(entry.st_mode))
        return std::unexpected(NotRegular(action, path, S_ISDIR(entry.st_mode) ? std::strerror(EISDIR) : kNotRegular));

    const int flags = purpose == Purpose::Read ? O_RDONLY : purpose == Purpose::Write ? O_WRONLY : O_RDWR;
    auto fd = OpenRegular(path, flags | O_NOFOLLOW, action);
    writable = purpose != Purpose::Read;
    if (!fd && purpose == Purpose::Delete) {
        // A file one may not write may still be one the folder lets one remove.
        fd = OpenRegular(path, O_RDONLY | O_NOFOLLOW, action);
        writable = false;
    }
    if (!fd) {
        // Gone since the look, or swapped for something else: for the reader both are no file.
        if (fd.error().kind == FailureKind::NotFound
            || (purpose == Purpose::Read && fd.error().kind == FailureKind::NotRegular))
            return std::optional<FileDescriptor>();
        if (fd.error().kind == FailureKind::Denied && entry.st_uid != ::geteuid()) {
            // Another account's file that this one may not read is not for this one: its sender
            // made it private. One that this one may not write can only be removed.
            if (purpose == Purpose::Read)
                return std::optional<FileDescriptor>();
            return std::unexpected(Failure{action, path, OtherAccountsFile(entry.st_uid), FailureKind::Denied});
        }
        return std::unexpected(fd.error());
    }
    return std::optional<FileDescriptor>(std::move(*fd));
}

// A new drop file, created exclusively and made writable for every account whatever the umask,
// so that the next person's composer can replace the message and their reader can empty it.
// std::nullopt when another program created it first.
Result<std::optional<FileDescriptor>> CreateExclusively(const std::string& path)
{
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | kOpenFlags, 0666));
    if (!fd.IsOpen()) {
        if (errno == EEXIST)
            return std::optional<FileDescriptor>();
        return std::unexpected(SystemFailure("open for writing", path, errno));
    }
    ::fchmod(fd.get(), 0666);
    return std::optional<FileDescriptor>(std::move(fd));
}

// Opens the shared file for `purpose` and locks it, until the locked file is the one at the
// path: one that was removed or replaced while this waited is let go and the path opened again.
// std::nullopt when nothing is at the path (never for Write, which creates the file).
Result<std::optional<SharedFile>> OpenShared(const std::string& path, Purpose purpose)
{
    const auto deadline = std::chrono::steady_clock::now() + kLockWait;
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        bool writable = false;
        auto opened = OpenExisting(path, purpose, writable);
        if (!opened)
            return std::unexpected(opened.error());
        if (!*opened && purpose == Purpose::Write) {
            opened = CreateExclusively(path);
            if (!opened)
                return std::unexpected(opened.error());
            if (!*opened)
                continue;  // created by another program meanwhile: open that one
            writable = true;
        }
        if (!*opened)
            return std::optional<SharedFile>();

        SharedFile file{std::move(**opened), {}, writable};
        // Not had in time: unguarded from here, as a program that takes no lock.
        Lock(file.fd.get(), purpose == Purpose::Read ? LOCK_SH : LOCK_EX, deadline);
        if (::fstat(file.fd.get(), &file.info) != 0)
            return std::unexpected(SystemFailure(ActionOf(purpose), path, errno));
        struct stat entry;
        const bool present = ::lstat(path.c_str(), &entry) == 0;
        if (!present && errno != ENOENT)
            return std::unexpected(SystemFailure(ActionOf(purpose), path, errno));
        if (present && entry.st_dev == file.info.st_dev && entry.st_ino == file.info.st_ino)
            return std::optional<SharedFile>(std::move(file));
        // Removed or replaced while this waited: what stands at the path now is what counts.
    }
    return std::unexpected(Failure{ActionOf(purpose), path, "It was replaced again and again while it was opened"});
}

// Reads from `offset` on into [buffer, buffer + size) until it is full or the file ends; how
// many bytes came. A file that stays as it was comes in one pread, and one more finds its end.
Result<size_t> ReadFullyAt(int fd, char* buffer, size_t size, size_t offset, const std::string& path)
{
    size_t filled = 0;
    while (filled < size) {
        const ssize_t n = ::pread(fd, buffer + filled, size - filled, static_cast<off_t>(offset + filled));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(SystemFailure("read", path, errno));
        }
        if (n == 0)
            break;
        filled += static_cast<size_t>(n);
    }
    return filled;
}

// Reads on into `bytes` from its end, which holds the file's byte `bytes.size() - lead`, until it
// holds `room` bytes or the file ends. The string's new memory is read into straight away, never
// filled with zeros first.
Status ReadOnInto(std::string& bytes, size_t room, size_t lead, int fd, const std::string& path)
{
    std::optional<Failure> failure;
    const size_t filled = bytes.size();
    bytes.resize_and_overwrite(room, [&](char* buffer, size_t size) {
        auto n = ReadFullyAt(fd, buffer + filled, size - filled, filled - lead, path);
        if (!n) {
            failure = n.error();
            return filled;
        }
        return filled + *n;
    });
    if (failure)
        return std::unexpected(*failure);
    return {};
}

// The whole content of an open shared file; a file larger than a drop file may be is refused
// by its size before a byte is read (and a file still growing is refused when it passes it).
// A large buffer is asked for huge pages before its first write.
Result<std::string> ReadContent(const SharedFile& file, const std::string& path)
{
    const Failure tooLarge{"read", path, "It is larger than 16 MiB, more than any message"};
    if (file.info.st_size < 0 || static_cast<unsigned long long>(file.info.st_size) > kLargestDropFile)
        return std::unexpected(tooLarge);
    // One byte more than the size, so that a file grown since its size was taken shows.
    size_t wanted = static_cast<size_t>(file.info.st_size) + 1;
    std::string content;
    content.reserve(kCacheLine + wanted);
    AdviseLargeBuffer(content.data(), content.capacity());
    PrefaultLargeBuffer(content.data(), content.capacity());
    // The file's first byte goes to the start of a cache line, where the system copies fastest;
    // the few bytes before it are dropped once the file is in.
    const size_t lead = CacheLineGap(content.data());
    content.resize(lead);
    for (;;) {
        if (auto read = ReadOnInto(content, lead + wanted, lead, file.fd.get(), path); !read)
            return std::unexpected(read.error());
        if (content.size() < lead + wanted) {
            content.erase(0, lead);
            return content;
        }
        if (wanted > kLargestDropFile)
            return std::unexpected(tooLarge);
        wanted = std::min(2 * wanted, kLargestDropFile + 1);
    }
}

// Makes room for `size` bytes from the start of the file, holes included, without touching a
// byte of the content or its length (FALLOC_FL_KEEP_SIZE): after this, writing them cannot run
// out of space (on file systems that write in place). False when the file system cannot reserve.
Result<bool> Reserve(int fd, off_t size, const std::string& path)
{
    for (;;) {
        if (::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno == EOPNOTSUPP || errno == ENOSYS)
            return false;
        return std::unexpected(SystemFailure("write", path, errno));
    }
}

// A reservation does not look at the file-size limit (ulimit -f), which would stop the write
// midway; it is looked at first.
Status WithinFileSizeLimit(off_t size, const std::string& path)
{
    rlimit limit;
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY
        && static_cast<rlim_t>(size) > limit.rlim_cur)
        return std::unexpected(SystemFailure("write", path, EFBIG));
    return {};
}

// Puts the old length back after a failure that may have grown the file (or reserved blocks
// beyond its end), and the old first byte in place of the mark.
void RestoreOld(int fd, off_t length, std::optional<char> first)
{
    [[maybe_unused]] int ignored = ::ftruncate(fd, length);
    if (first)
        ignored = static_cast<int>(::pwrite(fd, &*first, 1, 0));
}

Status SyncData(int fd, const std::string& path)
{
    while (::fdatasync(fd) != 0) {
        if (errno == EINTR)
            continue;
        if (errno == EINVAL || errno == EROFS)
            return {};  // a file that cannot be synced (a special file system) is as far as it gets
        return std::unexpected(SystemFailure("write", path, errno));
    }
    return {};
}

// The new bytes over the old, in an order that a reader can tell while it is unfinished: the
// first byte is kUnfinishedMark until everything after it is written, the file cut to its new
// length and that on disk; the real first byte is written last. The old message stays intact
// until the new bytes are sure to fit, and the file never grows before its bytes are written,
// so no interrupted save leaves zero bytes behind.
Status WriteOver(const SharedFile& file, std::string_view bytes, const std::string& path)
{
    const int fd = file.fd.get();
    const off_t oldLength = file.info.st_size;
    const off_t newLength = static_cast<off_t>(bytes.size());
    if (bytes.empty()) {
        if (::ftruncate(fd, 0) != 0)
            return std::unexpected(SystemFailure("truncate", path, errno));
        return {};
    }
    if (auto limited = WithinFileSizeLimit(newLength, path); !limited)
        return limited;
    auto reserved = Reserve(fd, newLength, path);
    if (!reserved) {
        RestoreOld(fd, oldLength, std::nullopt);
        return std::unexpected(reserved.error());
    }
    std::optional<char> oldFirst;
    if (oldLength > 0) {
        char first;
        if (::pread(fd, &first, 1, 0) == 1)
            oldFirst = first;
    }
    if (auto marked = WriteAllAt(fd, std::string_view(&kUnfinishedMark, 1), 0, path); !marked)
        return marked;
    off_t end = newLength;
    if (!*reserved && newLength > std::max<off_t>(oldLength, 1)) {
        // Without reservation the space comes from writing: the part beyond the old end first,
        // which the old message does not need; a failure gives the old message back whole.
        const off_t beyond = std::max<off_t>(oldLength, 1);
        if (auto tail = WriteAllAt(fd, bytes.substr(static_cast<size_t>(beyond)), beyond, path); !tail) {
            RestoreOld(fd, oldLength, oldFirst);
            return tail;
        }
        end = beyond;
    }
    if (auto written = WriteAllAt(fd, bytes.substr(1, static_cast<size_t>(end) - 1), 1, path); !written)
        return written;
    if (oldLength > newLength && ::ftruncate(fd, newLength) != 0)
        return std::unexpected(SystemFailure("truncate", path, errno));
    if (auto synced = SyncData(fd, path); !synced)
        return synced;
    return WriteAllAt(fd, bytes.substr(0, 1), 0, path);
}

} // namespace

std::optional<std::uint64_t> FileSize(const std::string& path)
{
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0));
}

Result<std::optional<std::string>> ReadSharedFile(const std::string& path)
{
    auto file = OpenShared(path, Purpose::Read);
    if (!file)
        return std::unexpected(file.error());
    if (!*file)
        return std::optional<std::string>();
    auto content = ReadContent(**file, path);
    if (!content)
        return std::unexpected(content.error());
    return std::optional<std::string>(std::move(*content));
}

Status ReplaceFileInPlace(const std::string& path, std::string_view bytes)
{
    if (bytes.size() > kLargestDropFile)
        return std::unexpected(Failure{"write", path, "The message is larger than 16 MiB, more than the drop file holds"});
    IgnoreFileSizeSignal();
    auto file = OpenShared(path, Purpose::Write);
    if (!file)
        return std::unexpected(file.error());
    SharedFile& shared = **file;
    // Through a second name the message would land in whatever file that name belongs to.
    if (shared.info.st_nlink > 1)
        return std::unexpected(Failure{"open for writing", path, "It has more than one link, so it is not written"});
    // A drop file of one's own from before (0644, say) is opened to the other accounts too.
    if (shared.info.st_uid == ::geteuid() && (shared.info.st_mode & 07777) != 0666)
        ::fchmod(shared.fd.get(), 0666);
    if (auto written = WriteOver(shared, bytes, path); !written)
        return written;
    return shared.fd.Close(path);
}

Result<SharedRemoval> RemoveSharedFileIf(const std::string& path,
                                         const std::function<bool(std::string_view content)>& isShown)
{
    auto file = OpenShared(path, Purpose::Delete);
    if (!file)
        return std::unexpected(file.error());
    if (!*file)
        return std::unexpected(SystemFailure("delete", path, ENOENT));
    SharedFile& shared = **file;
    if (static_cast<unsigned long long>(shared.info.st_size) > kLargestDropFile)
        return SharedRemoval::Kept;  // no message shown was ever that large
    auto content = ReadContent(shared, path);
    if (!content)
        return std::unexpected(content.error());
    if (!isShown(*content))
        return SharedRemoval::Kept;
    if (::unlink(path.c_str()) == 0)
        return SharedRemoval::Removed;
    const int error = errno;
    // In a sticky folder only the file's owner may remove it; anyone who may write it can still
    // take the message out of it. A file with a second name is never emptied through this one.
    if ((error == EPERM || error == EACCES) && shared.writable && shared.info.st_nlink == 1
        && ::ftruncate(shared.fd.get(), 0) == 0)
        return SharedRemoval::Emptied;
    return std::unexpected(SystemFailure("delete", path, error));
}

Status WriteNewFile(const std::string& path, std::string_view bytes)
{
    IgnoreFileSizeSignal();
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666));
    if (!fd.IsOpen())
        return std::unexpected(SystemFailure("create", path, errno));
    return WriteAndClose(std::move(fd), bytes, path);
}
