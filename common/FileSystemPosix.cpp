#include "FileSystem.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kNotRegular = "It is not a regular file";

Failure SystemFailure(std::string action, const std::string& path, int error)
{
    const FailureKind kind = error == ENOENT ? FailureKind::NotFound
                           : error == EEXIST ? FailureKind::AlreadyExists
                                             : FailureKind::Other;
    return {std::move(action), path, std::strerror(error), kind};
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
Status WriteAndClose(int fd, std::string_view bytes, const std::string& path)
{
    Status written = WriteAll(fd, bytes, path);
    const int closed = ::close(fd);
    if (!written)
        return written;
    if (closed != 0 && errno != EINTR)
        return std::unexpected(SystemFailure("close", path, errno));
    return {};
}

} // namespace

bool FileExists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

Result<std::unique_ptr<FileSource>> FileSource::Open(const std::string& path)
{
    // Non-blocking, so that a FIFO swapped in after the existence test cannot hang the reader.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::unexpected(SystemFailure("open for reading", path, errno));
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        return std::unexpected(SystemFailure("open for reading", path, error));
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        if (S_ISDIR(info.st_mode))
            return std::unexpected(SystemFailure("open for reading", path, EISDIR));
        return std::unexpected(Failure{"open for reading", path, kNotRegular});
    }
    return std::unique_ptr<FileSource>(new FileSource(path, fd));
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
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        // O_NOFOLLOW reports a symbolic link as ELOOP, and a FIFO without a reader or a socket
        // gives ENXIO; both read oddly, so say what stands there.
        const int error = errno;
        struct stat entry;
        if (::lstat(path.c_str(), &entry) == 0) {
            if (S_ISLNK(entry.st_mode))
                return std::unexpected(Failure{"open for writing", path, "It is a symbolic link, which is not followed"});
            if (!S_ISREG(entry.st_mode) && !S_ISDIR(entry.st_mode))
                return std::unexpected(Failure{"open for writing", path, kNotRegular});
        }
        return std::unexpected(SystemFailure("open for writing", path, error));
    }
    struct stat info;
    if (::fstat(fd, &info) != 0) {
        const int error = errno;
        ::close(fd);
        return std::unexpected(SystemFailure("open for writing", path, error));
    }
    if (!S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::unexpected(Failure{"open for writing", path, kNotRegular});
    }
    if (::ftruncate(fd, 0) != 0) {
        const int error = errno;
        ::close(fd);
        return std::unexpected(SystemFailure("truncate", path, error));
    }
    return WriteAndClose(fd, bytes, path);
}

Status WriteNewFile(const std::string& path, std::string_view bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0)
        return std::unexpected(SystemFailure("create", path, errno));
    return WriteAndClose(fd, bytes, path);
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
