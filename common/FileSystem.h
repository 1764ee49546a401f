#pragma once
// The thin layer between the drop-file rules and the operating system. Paths are UTF-8 text.
// Every function opens, uses and closes its file before it returns; a FileSource holds its file
// open only as long as the source lives.

#include "ByteSource.h"
#include "Failure.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

// True when an ordinary file stands at `path`; the file is not opened. On Windows a directory,
// a hidden or a system file counts as absent; elsewhere anything but a regular file does
// (a symbolic link counts as what it points at).
bool FileExists(const std::string& path);

// A file opened for reading, closed when the object goes.
class FileSource final : public ByteSource {
public:
    static Result<std::unique_ptr<FileSource>> Open(const std::string& path);
    ~FileSource() override;
    Result<size_t> Read(char* buffer, size_t size) override;

private:
    FileSource(std::string path, std::intptr_t handle) : path_(std::move(path)), handle_(handle) {}
    std::string path_;
    std::intptr_t handle_;
};

// Creates or truncates the file in place and writes `bytes`: no temporary file, no rename, no
// lock. The file sits where every user can write, so a symbolic link at the path is never
// followed and nothing but a regular file is opened (a FIFO, a device or a directory is
// refused). A refused or failed open leaves an existing file as it was.
Status ReplaceFileInPlace(const std::string& path, std::string_view bytes);

// Creates a new file exclusively and writes `bytes`; a name already taken, by a file of any
// kind, fails with FailureKind::AlreadyExists and is left alone.
Status WriteNewFile(const std::string& path, std::string_view bytes);

Status RemoveFile(const std::string& path);
