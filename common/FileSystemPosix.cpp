#include "FileSystem.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

const char* const kNotRegular = "It is not a regular file";

Failure SystemFailure(std::string action, const std::string& path, int error)
{
    const FailureKind kind = error == ENOENT ? FailureKind::NotFound
                           : error == EEXIST ? FailureKind::AlreadyExists
                                             : FailureKind::Other;
    return {std::move(action), path, std::strerror(error), kind};
}

// Owns one open file descriptor and closes it when it goes.
class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
    FileDescriptor& operator=(FileDescriptor&&) = delete;
    ~FileDescriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }

    int get() const { return fd_; }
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

// Opens `path` with `flags` and makes sure a regular file is what was opened: anything else is
// closed again untouched. Never blocks (a FIFO without a writer opens at once and is refused) and
// never becomes the controlling terminal.
Result<FileDescriptor> OpenRegular(const std::string& path, int flags, const char* action)
{
    FileDescriptor fd(::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666));
    if (fd.get() < 0) {
        // O_NOFOLLOW reports a symbolic link as ELOOP, and a FIFO without a reader or a socket
        // gives ENXIO; both read oddly, so say what stands there.
        const int error = errno;
        struct stat entry;
        const bool followed = (flags & O_NOFOLLOW) == 0;
        if ((followed ? ::stat(path.c_str(), &entry) : ::lstat(path.c_str(), &entry)) == 0) {
            if (S_ISLNK(entry.st_mode))
                return std::unexpected(Failure{action, path, "It is a symbolic link, which is not followed"});
            if (!S_ISREG(entry.st_mode) && !S_ISDIR(entry.st_mode))
                return std::unexpected(Failure{action, path, kNotRegular});
        }
        return std::unexpected(SystemFailure(action, path, error));
    }
    struct stat info;
    if (::fstat(fd.get(), &info) != 0)
        return std::unexpected(SystemFailure(action, path, errno));
    if (S_ISDIR(info.st_mode))
        return std::unexpected(SystemFailure(action, path, EISDIR));
    if (!S_ISREG(info.st_mode))
        return std::unexpected(Failure{action, path, kNotRegular});
    return fd;
}

Status WriteAll(int fd, std::string_view bytes, const std::string& path)
{
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return std::unexpected(SystemFailure("write", path, errno));
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return {};
}

// Writes and closes; the file is closed whatever happens.
Status WriteAndClose(FileDescriptor fd, std::string_view bytes, const std::string& path)
{
    Status written = WriteAll(fd.get(), bytes, path);
    Status closed = fd.Close(path);
    return written ? closed : written;
}

} // namespace

bool FileExists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

Result<std::unique_ptr<FileSource>> FileSource::Open(const std::string& path)
{
    auto fd = OpenRegular(path, O_RDONLY, "open for reading");
    if (!fd)
        return std::unexpected(fd.error());
    return std::unique_ptr<FileSource>(new FileSource(path, fd->Release()));
}

FileSource::~FileSource()
{
    ::close(static_cast<int>(handle_));
}

Result<size_t> FileSource::Read(char* buffer, size_t size)
{
    for (;;) {
        const ssize_t n = ::read(static_cast<int>(handle_), buffer, size);
        if (n >= 0)
            return static_cast<size_t>(n);
        if (errno != EINTR)
            return std::unexpected(SystemFailure("read", path_, errno));
    }
}

Status ReplaceFileInPlace(const std::string& path, std::string_view bytes)
{
    // No O_TRUNC here: the file is only emptied once it is known to be a regular file.
    auto fd = OpenRegular(path, O_WRONLY | O_CREAT | O_NOFOLLOW, "open for writing");
    if (!fd)
        return std::unexpected(fd.error());
    if (::ftruncate(fd->get(), 0) != 0)
        return std::unexpected(SystemFailure("truncate", path, errno));
    return WriteAndClose(std::move(*fd), bytes, path);
}

Status WriteNewFile(const std::string& path, std::string_view bytes)
{
    FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666));
    if (fd.get() < 0)
        return std::unexpected(SystemFailure("create", path, errno));
    return WriteAndClose(std::move(fd), bytes, path);
}

Status RemoveFile(const std::string& path)
{
    // Only a file (or a link, which is the entry itself) is deleted; a FIFO, socket or device
    // that stands at the path now is not ours to remove.
    struct stat entry;
    if (::lstat(path.c_str(), &entry) == 0 && !S_ISREG(entry.st_mode) && !S_ISLNK(entry.st_mode)
        && !S_ISDIR(entry.st_mode))
        return std::unexpected(Failure{"delete", path, kNotRegular});
    if (::unlink(path.c_str()) != 0)
        return std::unexpected(SystemFailure("delete", path, errno));
    return {};
}
