/* A recording file layer for the crash-state test, preloaded (LD_PRELOAD) into a program that saves
   the drop file. It sees the save only through the system calls that reach the C library, so it
   follows the save however the code that makes it is arranged. Every call that changes the file
   named by BRIEFLET_CRASH_FILE, or makes it durable, is passed on, and when it succeeded it is
   appended to the log named by BRIEFLET_CRASH_LOG, one line each:

     W OFFSET HEX            bytes written at OFFSET (as many as the call reported written)
     T LENGTH                the length set
     A MODE OFFSET LENGTH    space allocated (fallocate; posix_fallocate as MODE 0)
     F CALL                  a flush: data and length on disk (fdatasync, fsync, syncfs, sync, and
                             every write to a file opened O_SYNC or O_DSYNC)
     H CALL                  a write-back asked for without any promise (sync_file_range)
     C                       the descriptor closed
     U CALL                  a change the replay does not model: a shared writable mapping,
                             copy_file_range, sendfile, a rename onto the path or its unlink

   The file is told from the others by what its descriptor's /proc/self/fd link names. With
   BRIEFLET_CRASH_NO_RESERVE=1 fallocate on the file fails with EOPNOTSUPP, as on a file system that
   cannot reserve space. A save is one thread; the log is written with the system's own write. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <unistd.h>

/* The next definition of `name` (the C library's), looked up once. */
#define REAL(name)                               \
    static __typeof__(&name) real_ = NULL;       \
    if (!real_) {                                \
        void* found_ = dlsym(RTLD_NEXT, #name);  \
        memcpy(&real_, &found_, sizeof real_);   \
    }

static const char* TargetPath(void)
{
    static char path[PATH_MAX];
    static int known = 0;
    if (!known) {
        const char* given = getenv("BRIEFLET_CRASH_FILE");
        if (given && (!realpath(given, path) || path[0] == '\0'))
            snprintf(path, sizeof path, "%s", given);
        known = 1;
    }
    return path[0] ? path : NULL;
}

/* True when `fd` is open on the recorded file. Keeps errno. */
static int IsTarget(int fd)
{
    const char* target = TargetPath();
    if (!target || fd < 0)
        return 0;
    const int saved = errno;
    char link[32];
    char name[PATH_MAX + 1];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, name, PATH_MAX);
    errno = saved;
    if (n <= 0)
        return 0;
    name[n] = '\0';
    return strcmp(name, target) == 0;
}

/* True when `name`, taken from the folder `dirfd` stands for, is the recorded file's path. */
static int NamesTarget(int dirfd, const char* name)
{
    const char* target = TargetPath();
    if (!target || !name)
        return 0;
    const int saved = errno;
    char whole[2 * PATH_MAX + 2];
    char base[PATH_MAX + 1] = "";
    if (name[0] != '/') {
        if (dirfd == AT_FDCWD) {
            if (!getcwd(base, sizeof base))
                base[0] = '\0';
        } else {
            char link[32];
            snprintf(link, sizeof link, "/proc/self/fd/%d", dirfd);
            const ssize_t n = readlink(link, base, PATH_MAX);
            base[n > 0 ? n : 0] = '\0';
        }
    }
    snprintf(whole, sizeof whole, "%s%s%s", base, base[0] ? "/" : "", name);
    /* The folder resolved, the last name kept: the file itself may be gone or not yet there. */
    char* slash = strrchr(whole, '/');
    int same = 0;
    if (slash) {
        char folder[PATH_MAX];
        *slash = '\0';
        if (realpath(whole[0] ? whole : "/", folder)) {
            char resolved[2 * PATH_MAX + 2];
            snprintf(resolved, sizeof resolved, "%s/%s", strcmp(folder, "/") == 0 ? "" : folder, slash + 1);
            same = strcmp(resolved, target) == 0;
        }
    }
    errno = saved;
    return same;
}

static void Emit(const char* text, size_t size)
{
    static int log = -1;
    if (log < 0) {
        const char* path = getenv("BRIEFLET_CRASH_LOG");
        if (!path)
            return;
        log = (int)syscall(SYS_openat, AT_FDCWD, path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (log < 0)
            return;
    }
    while (size > 0) {
        const long n = syscall(SYS_write, log, text, size);
        if (n <= 0)
            return;
        text += n;
        size -= (size_t)n;
    }
}

/* One line of the log, errno kept. */
static void Log(const char* format, ...)
{
    const int saved = errno;
    char line[256];
    va_list values;
    va_start(values, format);
    const int n = vsnprintf(line, sizeof line, format, values);
    va_end(values);
    if (n > 0)
        Emit(line, (size_t)n < sizeof line ? (size_t)n : sizeof line - 1);
    errno = saved;
}

/* A write to a file opened for synchronous writes is durable when the call returns. */
static void FlushedIfSynchronous(int fd)
{
    const int flags = fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_DSYNC))
        Log("F O_DSYNC\n");
}

/* Logs `size` bytes gathered from `parts` as written at `offset`. */
static void EmitWrite(int fd, long long offset, const struct iovec* parts, int count, size_t size)
{
    const int saved = errno;
    static const char digits[] = "0123456789abcdef";
    char* line = malloc(40 + 2 * size);
    if (line) {
        size_t n = (size_t)snprintf(line, 40, "W %lld ", offset);
        for (int i = 0; i < count && size > 0; ++i) {
            const unsigned char* bytes = parts[i].iov_base;
            const size_t take = parts[i].iov_len < size ? parts[i].iov_len : size;
            for (size_t k = 0; k < take; ++k) {
                line[n++] = digits[bytes[k] >> 4];
                line[n++] = digits[bytes[k] & 15];
            }
            size -= take;
        }
        line[n++] = '\n';
        Emit(line, n);
        free(line);
    } else {
        Log("U write-unrecorded\n");
    }
    FlushedIfSynchronous(fd);
    errno = saved;
}

/* Where a write without an offset lands: at the end for O_APPEND, else at the file position. */
static long long PositionOf(int fd)
{
    const int saved = errno;
    long long at = -1;
    const int flags = fcntl(fd, F_GETFL);
    struct stat info;
    if (flags >= 0 && (flags & O_APPEND) && fstat(fd, &info) == 0)
        at = (long long)info.st_size;
    else
        at = (long long)lseek(fd, 0, SEEK_CUR);
    errno = saved;
    return at;
}

ssize_t write(int fd, const void* data, size_t size)
{
    REAL(write);
    const int target = IsTarget(fd);
    const long long at = target ? PositionOf(fd) : 0;
    const ssize_t n = real_(fd, data, size);
    if (target && n > 0) {
        const struct iovec part = {(void*)data, (size_t)n};
        EmitWrite(fd, at, &part, 1, (size_t)n);
    }
    return n;
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset)
{
    REAL(pwrite);
    const ssize_t n = real_(fd, data, size, offset);
    if (n > 0 && IsTarget(fd)) {
        const struct iovec part = {(void*)data, (size_t)n};
        EmitWrite(fd, offset, &part, 1, (size_t)n);
    }
    return n;
}

ssize_t pwrite64(int fd, const void* data, size_t size, off64_t offset)
{
    REAL(pwrite64);
    const ssize_t n = real_(fd, data, size, offset);
    if (n > 0 && IsTarget(fd)) {
        const struct iovec part = {(void*)data, (size_t)n};
        EmitWrite(fd, offset, &part, 1, (size_t)n);
    }
    return n;
}

ssize_t writev(int fd, const struct iovec* parts, int count)
{
    REAL(writev);
    const int target = IsTarget(fd);
    const long long at = target ? PositionOf(fd) : 0;
    const ssize_t n = real_(fd, parts, count);
    if (target && n > 0)
        EmitWrite(fd, at, parts, count, (size_t)n);
    return n;
}

ssize_t pwritev(int fd, const struct iovec* parts, int count, off_t offset)
{
    REAL(pwritev);
    const ssize_t n = real_(fd, parts, count, offset);
    if (n > 0 && IsTarget(fd))
        EmitWrite(fd, offset, parts, count, (size_t)n);
    return n;
}

ssize_t pwritev64(int fd, const struct iovec* parts, int count, off64_t offset)
{
    REAL(pwritev64);
    const ssize_t n = real_(fd, parts, count, offset);
    if (n > 0 && IsTarget(fd))
        EmitWrite(fd, offset, parts, count, (size_t)n);
    return n;
}

ssize_t pwritev2(int fd, const struct iovec* parts, int count, off_t offset, int flags)
{
    REAL(pwritev2);
    const int target = IsTarget(fd);
    const long long at = target ? (offset == -1 ? PositionOf(fd) : offset) : 0;
    const ssize_t n = real_(fd, parts, count, offset, flags);
    if (target && n > 0) {
        EmitWrite(fd, at, parts, count, (size_t)n);
        if (flags & (RWF_DSYNC | RWF_SYNC))
            Log("F RWF_DSYNC\n");
    }
    return n;
}

int ftruncate(int fd, off_t length)
{
    REAL(ftruncate);
    const int done = real_(fd, length);
    if (done == 0 && IsTarget(fd))
        Log("T %lld\n", (long long)length);
    return done;
}

int ftruncate64(int fd, off64_t length)
{
    REAL(ftruncate64);
    const int done = real_(fd, length);
    if (done == 0 && IsTarget(fd))
        Log("T %lld\n", (long long)length);
    return done;
}

static int Refused(int fd)
{
    const char* refuse = getenv("BRIEFLET_CRASH_NO_RESERVE");
    return refuse && strcmp(refuse, "1") == 0 && IsTarget(fd);
}

int fallocate(int fd, int mode, off_t offset, off_t length)
{
    REAL(fallocate);
    if (Refused(fd)) {
        errno = EOPNOTSUPP;
        return -1;
    }
    const int done = real_(fd, mode, offset, length);
    if (done == 0 && IsTarget(fd))
        Log("A %d %lld %lld\n", mode, (long long)offset, (long long)length);
    return done;
}

int fallocate64(int fd, int mode, off64_t offset, off64_t length)
{
    REAL(fallocate64);
    if (Refused(fd)) {
        errno = EOPNOTSUPP;
        return -1;
    }
    const int done = real_(fd, mode, offset, length);
    if (done == 0 && IsTarget(fd))
        Log("A %d %lld %lld\n", mode, (long long)offset, (long long)length);
    return done;
}

int posix_fallocate(int fd, off_t offset, off_t length)
{
    REAL(posix_fallocate);
    const int error = real_(fd, offset, length);
    if (error == 0 && IsTarget(fd))
        Log("A 0 %lld %lld\n", (long long)offset, (long long)length);
    return error;
}

int posix_fallocate64(int fd, off64_t offset, off64_t length)
{
    REAL(posix_fallocate64);
    const int error = real_(fd, offset, length);
    if (error == 0 && IsTarget(fd))
        Log("A 0 %lld %lld\n", (long long)offset, (long long)length);
    return error;
}

int fdatasync(int fd)
{
    REAL(fdatasync);
    const int done = real_(fd);
    if (done == 0 && IsTarget(fd))
        Log("F fdatasync\n");
    return done;
}

int fsync(int fd)
{
    REAL(fsync);
    const int done = real_(fd);
    if (done == 0 && IsTarget(fd))
        Log("F fsync\n");
    return done;
}

int syncfs(int fd)
{
    REAL(syncfs);
    const int done = real_(fd);
    struct stat on, file;
    const int saved = errno;
    if (done == 0 && TargetPath() && fstat(fd, &on) == 0 && stat(TargetPath(), &file) == 0 && on.st_dev == file.st_dev)
        Log("F syncfs\n");
    errno = saved;
    return done;
}

void sync(void)
{
    REAL(sync);
    real_();
    if (TargetPath())
        Log("F sync\n");
}

int sync_file_range(int fd, off64_t offset, off64_t length, unsigned int flags)
{
    REAL(sync_file_range);
    const int done = real_(fd, offset, length, flags);
    if (done == 0 && IsTarget(fd))
        Log("H sync_file_range\n");
    return done;
}

int close(int fd)
{
    REAL(close);
    if (IsTarget(fd))
        Log("C\n");
    return real_(fd);
}

static void IfSharedWritable(int fd, int protection, int flags)
{
    if ((protection & PROT_WRITE) && (flags & MAP_SHARED) && IsTarget(fd))
        Log("U mmap\n");
}

void* mmap(void* address, size_t size, int protection, int flags, int fd, off_t offset)
{
    REAL(mmap);
    IfSharedWritable(fd, protection, flags);
    return real_(address, size, protection, flags, fd, offset);
}

void* mmap64(void* address, size_t size, int protection, int flags, int fd, off64_t offset)
{
    REAL(mmap64);
    IfSharedWritable(fd, protection, flags);
    return real_(address, size, protection, flags, fd, offset);
}

ssize_t copy_file_range(int in, off64_t* inOffset, int out, off64_t* outOffset, size_t size, unsigned int flags)
{
    REAL(copy_file_range);
    if (IsTarget(out))
        Log("U copy_file_range\n");
    return real_(in, inOffset, out, outOffset, size, flags);
}

ssize_t sendfile(int out, int in, off_t* offset, size_t size)
{
    REAL(sendfile);
    if (IsTarget(out))
        Log("U sendfile\n");
    return real_(out, in, offset, size);
}

int rename(const char* from, const char* to)
{
    REAL(rename);
    if (NamesTarget(AT_FDCWD, to) || NamesTarget(AT_FDCWD, from))
        Log("U rename\n");
    return real_(from, to);
}

int renameat(int fromDir, const char* from, int toDir, const char* to)
{
    REAL(renameat);
    if (NamesTarget(toDir, to) || NamesTarget(fromDir, from))
        Log("U renameat\n");
    return real_(fromDir, from, toDir, to);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned int flags)
{
    REAL(renameat2);
    if (NamesTarget(toDir, to) || NamesTarget(fromDir, from))
        Log("U renameat2\n");
    return real_(fromDir, from, toDir, to, flags);
}

int unlink(const char* path)
{
    REAL(unlink);
    if (NamesTarget(AT_FDCWD, path))
        Log("U unlink\n");
    return real_(path);
}

int unlinkat(int dir, const char* path, int flags)
{
    REAL(unlinkat);
    if (NamesTarget(dir, path))
        Log("U unlinkat\n");
    return real_(dir, path, flags);
}
