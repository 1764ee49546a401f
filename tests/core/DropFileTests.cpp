// The file layer's POSIX cases over real files in a private temporary folder: what links,
// FIFOs, sockets, devices, permissions, other accounts, a full disk and a file-size limit make
// of the save, the start and the delete, each fault a clear failure that destroys nothing. The
// cases every system shares are in SharedFileTests.cpp.
#include "DropFile.h"
#include "FileSystem.h"

#include "Fixtures.h"
#include "TableRows.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using fixtures::kExampleDropFile;
using fixtures::kExampleMessage;
using fixtures::SetImmutable;
const std::string kEmpty = "[msg]\r\nfrom=\r\nto=\r\nmessage=\r\n";
const std::string kOld = "[msg]\r\nfrom=Old\r\nto=Timer\r\nmessage=keep me\r\n";
const PendingMessage kExampleShown{"Ann", "Bob", kExampleMessage};

// ---------------------------------------------------------------------------------------------
// Helpers

void Put(const std::string& path, std::string_view bytes)
{
    ASSERT_TRUE(fixtures::PutFile(path, bytes)) << path;
}

using fixtures::Bytes;

// The kind of what stands at `path` itself (S_IFREG, S_IFLNK, ...), 0 when nothing does.
mode_t KindAt(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
}

ino_t InodeOf(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

void MakeLink(const std::string& target, const std::string& path)
{
    ASSERT_EQ(::symlink(target.c_str(), path.c_str()), 0) << path << ": " << std::strerror(errno);
}

void MakeFifo(const std::string& path)
{
    ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0) << std::strerror(errno);
}

void MakeSocket(const std::string& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
    ::close(fd);
}

template <class T>
std::string Describe(const Result<T>& result)
{
    return result ? std::string("no failure") : ::Describe(result.error());
}

std::string Describe(const Status& result)
{
    return result ? std::string("no failure") : ::Describe(result.error());
}

// A call that blocks (an open on a FIFO) ends the test program with a message instead of
// hanging the run.
extern "C" void OnBlocked(int)
{
    const char text[] = "\nA file operation blocked for 20 seconds.\n";
    [[maybe_unused]] auto ignored = ::write(STDERR_FILENO, text, sizeof text - 1);
    ::_exit(3);
}

// Runs `body` in a child process; it reports "" when all went well, "skip: why" when the case
// cannot run here, otherwise what went wrong. The child is limited to 20 seconds.
std::string RunInChild(const std::function<std::string()>& body)
{
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return "pipe failed";
    const pid_t pid = ::fork();
    if (pid < 0)
        return "fork failed";
    if (pid == 0) {
        ::close(pipeFds[0]);
        ::alarm(20);
        const std::string report = body();
        [[maybe_unused]] auto ignored = ::write(pipeFds[1], report.data(), report.size());
        ::_exit(0);
    }
    ::close(pipeFds[1]);
    std::string report;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
        if (n > 0)
            report.append(buffer, static_cast<size_t>(n));
        else if (errno != EINTR)
            break;
    }
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (WIFSIGNALED(status))
        return report + " (the child was killed by signal " + std::to_string(WTERMSIG(status)) + ", blocked?)";
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return report + " (the child failed)";
    return report;
}

// Collects what went wrong inside a child, where GoogleTest's assertions do not reach.
struct Problems {
    std::string text;
    void Expect(bool ok, const std::string& what)
    {
        if (!ok)
            text += what + "\n";
    }
    void ExpectFailure(const Status& result, const std::string& action, const std::string& reason)
    {
        Expect(!result && result.error().action == action && result.error().reason == reason,
               "expected \"" + action + "\" to fail with \"" + reason + "\", got: " + Describe(result));
    }
};

#define EXPECT_CHILD_PASSES(...)                                             \
    do {                                                                     \
        const std::string report = RunInChild(__VA_ARGS__);                  \
        if (report.rfind("skip: ", 0) == 0)                                  \
            GTEST_SKIP() << report.substr(6);                                \
        EXPECT_EQ(report, "");                                               \
    } while (false)

// ---------------------------------------------------------------------------------------------
// The fixture: a private folder, removed afterwards, and descriptors a case holds open.

struct Scene {
    std::string folder;
    std::vector<int> fds;
    std::string At(std::string_view name) const { return folder + "/" + std::string(name); }
};

class FileLayer : public testing::Test {
protected:
    void SetUp() override
    {
        std::string base = std::filesystem::temp_directory_path() / "brieflet-core-XXXXXX";
        ASSERT_NE(::mkdtemp(base.data()), nullptr) << std::strerror(errno);
        scene_.folder = base;
        std::signal(SIGALRM, OnBlocked);
        ::alarm(20);
    }

    void TearDown() override
    {
        ::alarm(0);
        for (const int fd : scene_.fds)
            ::close(fd);
        std::error_code ignored;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(scene_.folder, ignored)) {
            if (entry.is_regular_file(ignored) && !entry.is_symlink(ignored))
                SetImmutable(entry.path(), false);
            if (entry.is_directory(ignored) && !entry.is_symlink(ignored))
                ::chmod(entry.path().c_str(), 0700);
        }
        ::chmod(scene_.folder.c_str(), 0700);
        std::filesystem::remove_all(scene_.folder, ignored);
    }

    std::string At(std::string_view name) const { return scene_.At(name); }

    Scene scene_;
};

template <class Row>
class FileTable : public FileLayer, public testing::WithParamInterface<Row> {};

// Rows print as their names, not as their bytes.
using table_rows::PrintTo;
using table_rows::RowName;

using Setup = std::function<std::string(Scene&)>;  // builds the case, gives the path to use

// ---------------------------------------------------------------------------------------------
// Writing

// Each fault is refused or fails with what was tried, on which path and why, and leaves what
// stood at the path as it was.
struct WriteFaultCase {
    std::string name;
    Setup setup;
    std::string action;
    std::string reason;
    FailureKind kind;
    std::function<void(Scene&, const std::string& path)> unchanged;
};

using WriteFaultTest = FileTable<WriteFaultCase>;

TEST_P(WriteFaultTest, FailsClearlyAndDestroysNothing)
{
    const WriteFaultCase& row = GetParam();
    const std::string path = row.setup(scene_);
    ASSERT_FALSE(HasFatalFailure());

    const Status written = WriteMessageFileTo(path, "Ann", "Bob", "Hi");

    ASSERT_FALSE(written) << "the write succeeded";
    EXPECT_EQ(written.error().action, row.action);
    EXPECT_EQ(written.error().path, path);
    EXPECT_EQ(written.error().reason, row.reason);
    EXPECT_EQ(written.error().kind, row.kind);
    row.unchanged(scene_, path);
}

std::vector<WriteFaultCase> WriteFaultCases()
{
    const std::string notRegular = "It is not a regular file";
    const std::string link = "It is a symbolic link, which is not followed";
    return {
        {"DirectoryAtPath",
         [](Scene& s) { ::mkdir(s.At("messages.dat").c_str(), 0755); Put(s.At("messages.dat/inside"), kOld); return s.At("messages.dat"); },
         "open for writing", std::strerror(EISDIR), FailureKind::NotRegular,
         [](Scene&, const std::string& path) {
             EXPECT_EQ(KindAt(path), S_IFDIR);
             EXPECT_EQ(Bytes(path + "/inside"), kOld);
         }},
        {"FifoWithoutReader",
         [](Scene& s) { MakeFifo(s.At("messages.dat")); return s.At("messages.dat"); },
         "open for writing", notRegular, FailureKind::NotRegular,
         [](Scene&, const std::string& path) { EXPECT_EQ(KindAt(path), S_IFIFO); }},
        {"FifoWithReader",
         [](Scene& s) {
             MakeFifo(s.At("messages.dat"));
             s.fds.push_back(::open(s.At("messages.dat").c_str(), O_RDONLY | O_NONBLOCK));
             return s.At("messages.dat");
         },
         "open for writing", notRegular, FailureKind::NotRegular,
         [](Scene& s, const std::string& path) {
             EXPECT_EQ(KindAt(path), S_IFIFO);
             char byte;
             EXPECT_LE(::read(s.fds.back(), &byte, 1), 0) << "bytes went into the FIFO";
         }},
        {"SocketAtPath",
         [](Scene& s) { MakeSocket(s.At("messages.dat")); return s.At("messages.dat"); },
         "open for writing", notRegular, FailureKind::NotRegular,
         [](Scene&, const std::string& path) { EXPECT_EQ(KindAt(path), S_IFSOCK); }},
        {"SymbolicLinkToFile",
         [](Scene& s) {
             Put(s.At("target.txt"), kOld);
             MakeLink(s.At("target.txt"), s.At("messages.dat"));
             return s.At("messages.dat");
         },
         "open for writing", link, FailureKind::NotRegular,
         [](Scene& s, const std::string& path) {
             EXPECT_EQ(KindAt(path), S_IFLNK);
             EXPECT_EQ(Bytes(s.At("target.txt")), kOld);
         }},
        {"DanglingSymbolicLink",
         [](Scene& s) { MakeLink(s.At("nowhere"), s.At("messages.dat")); return s.At("messages.dat"); },
         "open for writing", link, FailureKind::NotRegular,
         [](Scene& s, const std::string& path) {
             EXPECT_EQ(KindAt(path), S_IFLNK);
             EXPECT_EQ(KindAt(s.At("nowhere")), 0u) << "the link's target was created";
         }},
        {"MissingFolder",
         [](Scene& s) { return s.At("no-such-folder/messages.dat"); },
         "open for writing", std::strerror(ENOENT), FailureKind::NotFound,
         [](Scene& s, const std::string&) { EXPECT_EQ(KindAt(s.At("no-such-folder")), 0u); }},
        {"FileInPlaceOfFolder",
         [](Scene& s) { Put(s.At("plain"), kOld); return s.At("plain/messages.dat"); },
         "open for writing", std::strerror(ENOTDIR), FailureKind::NotFound,
         [](Scene& s, const std::string&) { EXPECT_EQ(Bytes(s.At("plain")), kOld); }},
        // A full disk as a device: refused before anything is written.
        {"DevFull", [](Scene&) { return std::string("/dev/full"); },
         "open for writing", notRegular, FailureKind::NotRegular,
         [](Scene&, const std::string& path) { EXPECT_EQ(KindAt(path), S_IFCHR); }},
        // Otherwise the message would vanish without a word.
        {"DevNull", [](Scene&) { return std::string("/dev/null"); },
         "open for writing", notRegular, FailureKind::NotRegular,
         [](Scene&, const std::string& path) { EXPECT_EQ(KindAt(path), S_IFCHR); }},
    };
}

INSTANTIATE_TEST_SUITE_P(Rows, WriteFaultTest, testing::ValuesIn(WriteFaultCases()), RowName<WriteFaultCase>);

// Permission bits do not stop root, the immutable flag does.
TEST_F(FileLayer, ImmutableDropFileKeepsItsMessage)
{
    const std::string path = At("messages.dat");
    Put(path, kOld);
    if (!SetImmutable(path, true))
        GTEST_SKIP() << "this file system has no immutable flag";

    const Status written = WriteMessageFileTo(path, "Ann", "Bob", "Hi");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().action, "open for writing");
    EXPECT_EQ(written.error().reason, std::strerror(EPERM));
    EXPECT_EQ(Bytes(path), kOld);

    // A read-only file is still found and read.
    EXPECT_TRUE(FileExists(path));
    const auto read = ReadPendingMessage(path);
    ASSERT_TRUE(read) << Describe(read.error());
    EXPECT_EQ(read->From, "Old");
    EXPECT_EQ(read->Message, "keep me");

    const auto deleted = DeleteShownMessage({"Old", "Timer", "keep me"}, path);
    ASSERT_FALSE(deleted);
    EXPECT_EQ(deleted.error().action, "delete");
    EXPECT_EQ(Bytes(path), kOld);
}

// The ordinary case of a read-only file, a folder one may not write and a file one may not
// read: as an unprivileged user in a child process.
TEST_F(FileLayer, PermissionsStopAnOrdinaryUser)
{
    ASSERT_EQ(::chmod(scene_.folder.c_str(), 0755), 0);
    Put(At("readonly.dat"), kOld);
    ASSERT_EQ(::chmod(At("readonly.dat").c_str(), 0444), 0);
    Put(At("secret.dat"), kOld);
    ASSERT_EQ(::chmod(At("secret.dat").c_str(), 0000), 0);
    ASSERT_EQ(::mkdir(At("closed").c_str(), 0755), 0);
    Put(At("closed/messages.dat"), kOld);
    ASSERT_EQ(::chmod(At("closed").c_str(), 0555), 0);

    EXPECT_CHILD_PASSES([&]() -> std::string {
        if (::geteuid() == 0 && ::setuid(65534) != 0)
            return "skip: cannot become an unprivileged user";
        Problems p;
        // Another account's file: the save says whose it is and who can help.
        const std::string othersFile =
            "It belongs to another account, root, and this account may not write it; an administrator can remove it";
        p.ExpectFailure(WriteMessageFileTo(At("readonly.dat"), "Ann", "Bob", "Hi"), "open for writing", othersFile);
        p.ExpectFailure(WriteMessageFileTo(At("secret.dat"), "Ann", "Bob", "Hi"), "open for writing", othersFile);
        p.ExpectFailure(WriteMessageFileTo(At("closed/new.dat"), "Ann", "Bob", "Hi"), "open for writing",
                        std::strerror(EACCES));
        p.ExpectFailure(WriteNewFile(At("closed/new.dat"), "Hi\r\n"), "create", std::strerror(EACCES));

        // Found, since it exists; but the reader's start takes another account's file that this
        // one may not read for no message of its own.
        p.Expect(FileExists(At("secret.dat")), "an unreadable file counts as absent");
        const auto pending = ReadPendingMessage(At("secret.dat"));
        p.Expect(pending && pending->Message.empty(), "start on another account's private file: " + Describe(pending));

        const auto deleted = DeleteShownMessage({"Old", "Timer", "keep me"}, At("closed/messages.dat"));
        p.Expect(!deleted && deleted.error().action == "delete" && deleted.error().reason == std::strerror(EACCES),
                 "delete in a closed folder: " + Describe(deleted));
        return p.text;
    });
    EXPECT_EQ(Bytes(At("readonly.dat")), kOld);
    EXPECT_EQ(Bytes(At("closed/messages.dat")), kOld);
    EXPECT_EQ(KindAt(At("closed/new.dat")), 0u);
}

// A real full disk: a 16 KiB tmpfs, filled, in a mount namespace of a child's own.
TEST_F(FileLayer, FullDiskFailsTheWrite)
{
    const std::string disk = At("disk");
    ASSERT_EQ(::mkdir(disk.c_str(), 0755), 0);

    EXPECT_CHILD_PASSES([&]() -> std::string {
        if (::unshare(CLONE_NEWNS) != 0)
            return std::string("skip: no private mount namespace: ") + std::strerror(errno);
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=16k") != 0)
            return std::string("skip: cannot mount a tmpfs: ") + std::strerror(errno);

        const int filler = ::open((disk + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
        const std::string block(4096, 'f');
        while (::write(filler, block.data(), block.size()) > 0) {
        }
        const int fillError = errno;
        ::close(filler);
        if (fillError != ENOSPC)
            return std::string("filling the disk ended with ") + std::strerror(fillError);

        Problems p;
        p.ExpectFailure(WriteMessageFileTo(disk + "/messages.dat", "Ann", "Bob", kExampleMessage),
                        "write", std::strerror(ENOSPC));
        p.ExpectFailure(WriteNewFile(disk + "/saved.txt", "Lunch at one\r\n"), "write", std::strerror(ENOSPC));
        return p.text;
    });
}

// ---------------------------------------------------------------------------------------------
// Creating a new file (the reader's "Save Message")

struct NewFileCase {
    std::string name;
    Setup setup;
    std::string action;  // empty: the file is created
    FailureKind kind;
    std::function<void(Scene&, const std::string& path)> after;
};

using WriteNewFileTest = FileTable<NewFileCase>;

TEST_P(WriteNewFileTest, CreatesOnlyWhatIsNotTaken)
{
    const NewFileCase& row = GetParam();
    const std::string path = row.setup(scene_);
    ASSERT_FALSE(HasFatalFailure());

    const Status written = WriteNewFile(path, "Lunch at one\r\nin the canteen\r\n");

    if (row.action.empty()) {
        ASSERT_TRUE(written) << Describe(written);
    } else {
        ASSERT_FALSE(written) << "the name was taken, yet the write succeeded";
        EXPECT_EQ(written.error().action, row.action);
        EXPECT_EQ(written.error().path, path);
        EXPECT_FALSE(written.error().reason.empty());
        EXPECT_EQ(written.error().kind, row.kind);
    }
    row.after(scene_, path);
}

INSTANTIATE_TEST_SUITE_P(Rows, WriteNewFileTest, testing::Values(
    NewFileCase{"TakenByHiddenFile", [](Scene& s) { Put(s.At(".saved"), kOld); return s.At(".saved"); },
                "create", FailureKind::AlreadyExists,
                [](Scene&, const std::string& path) { EXPECT_EQ(Bytes(path), kOld); }},
    NewFileCase{"TakenByFifo", [](Scene& s) { MakeFifo(s.At("saved.txt")); return s.At("saved.txt"); },
                "create", FailureKind::AlreadyExists,
                [](Scene&, const std::string& path) { EXPECT_EQ(KindAt(path), S_IFIFO); }},
    NewFileCase{"TakenByDanglingLink",
                [](Scene& s) { MakeLink(s.At("nowhere"), s.At("saved.txt")); return s.At("saved.txt"); },
                "create", FailureKind::AlreadyExists,
                [](Scene& s, const std::string&) { EXPECT_EQ(KindAt(s.At("nowhere")), 0u); }}
), RowName<NewFileCase>);

// ---------------------------------------------------------------------------------------------
// The existence test

struct ExistsCase {
    std::string name;
    Setup setup;
    bool exists;
};

using FileExistsTest = FileTable<ExistsCase>;

TEST_P(FileExistsTest, CountsOnlyRegularFiles)
{
    const std::string path = GetParam().setup(scene_);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(FileExists(path), GetParam().exists);
}

INSTANTIATE_TEST_SUITE_P(Rows, FileExistsTest, testing::Values(
    ExistsCase{"RegularFile", [](Scene& s) { Put(s.At("messages.dat"), kExampleDropFile); return s.At("messages.dat"); }, true},
    ExistsCase{"ZeroBytes", [](Scene& s) { Put(s.At("messages.dat"), ""); return s.At("messages.dat"); }, true},
    ExistsCase{"ReadOnly", [](Scene& s) { Put(s.At("m"), kExampleDropFile); ::chmod(s.At("m").c_str(), 0444); return s.At("m"); }, true},
    ExistsCase{"LeadingDotMeansNothing", [](Scene& s) { Put(s.At(".m"), kExampleDropFile); return s.At(".m"); }, true},
    ExistsCase{"LinkToFile",
               [](Scene& s) { Put(s.At("t"), kExampleDropFile); MakeLink(s.At("t"), s.At("m")); return s.At("m"); }, true},
    ExistsCase{"Missing", [](Scene& s) { return s.At("messages.dat"); }, false},
    ExistsCase{"MissingFolder", [](Scene& s) { return s.At("nowhere/messages.dat"); }, false},
    ExistsCase{"Directory", [](Scene& s) { ::mkdir(s.At("m").c_str(), 0755); return s.At("m"); }, false},
    ExistsCase{"Fifo", [](Scene& s) { MakeFifo(s.At("m")); return s.At("m"); }, false},
    ExistsCase{"Socket", [](Scene& s) { MakeSocket(s.At("m")); return s.At("m"); }, false},
    ExistsCase{"Device", [](Scene&) { return std::string("/dev/null"); }, false},
    ExistsCase{"LinkToDirectory", [](Scene& s) { MakeLink(s.folder, s.At("m")); return s.At("m"); }, false},
    ExistsCase{"DanglingLink", [](Scene& s) { MakeLink(s.At("t"), s.At("m")); return s.At("m"); }, false},
    ExistsCase{"FileAsFolder", [](Scene& s) { Put(s.At("m"), kExampleDropFile); return s.At("m") + "/"; }, false}
), RowName<ExistsCase>);

// ---------------------------------------------------------------------------------------------
// Deleting the shown message

struct DeleteCase {
    std::string name;
    Setup setup;
    PendingMessage shown;
    // The outcome, or when `failAction` is set, the failure.
    DeleteOutcome outcome;
    std::string failAction;
    std::function<void(Scene&, const std::string& path)> after;
};

using DeleteShownMessageTest = FileTable<DeleteCase>;

TEST_P(DeleteShownMessageTest, DeletesOnlyTheShownMessage)
{
    const DeleteCase& row = GetParam();
    const std::string path = row.setup(scene_);
    ASSERT_FALSE(HasFatalFailure());

    const auto deleted = DeleteShownMessage(row.shown, path);

    if (row.failAction.empty()) {
        ASSERT_TRUE(deleted) << Describe(deleted);
        EXPECT_EQ(*deleted, row.outcome);
    } else {
        ASSERT_FALSE(deleted) << "no failure";
        EXPECT_EQ(deleted.error().action, row.failAction);
        EXPECT_EQ(deleted.error().path, path);
        EXPECT_FALSE(deleted.error().reason.empty());
    }
    row.after(scene_, path);
}

std::vector<DeleteCase> DeleteCases()
{
    return {
        {"FifoFailsAndStays", [](Scene& s) { MakeFifo(s.At("messages.dat")); return s.At("messages.dat"); },
         kExampleShown, DeleteOutcome::Deleted, "delete",
         [](Scene&, const std::string& path) { EXPECT_EQ(KindAt(path), S_IFIFO); }},
        // A link at the path is no drop file, and what it points at is no business of the
        // reader: neither is touched.
        {"LinkFailsAndStays",
         [](Scene& s) {
             Put(s.At("target"), kExampleDropFile);
             MakeLink(s.At("target"), s.At("messages.dat"));
             return s.At("messages.dat");
         },
         kExampleShown, DeleteOutcome::Deleted, "delete",
         [](Scene& s, const std::string& path) {
             EXPECT_EQ(KindAt(path), S_IFLNK);
             EXPECT_EQ(Bytes(s.At("target")), kExampleDropFile);
         }},
    };
}

INSTANTIATE_TEST_SUITE_P(Rows, DeleteShownMessageTest, testing::ValuesIn(DeleteCases()), RowName<DeleteCase>);

// ---------------------------------------------------------------------------------------------
// The drop file as a shared exchange: the reader's one read, the faults a save meets, what is
// left on disk after each, and the lock.

// What the reader's start-up makes of the path: "no message", "shows FROM/TO/MESSAGE" or the
// failure.
std::string Start(const std::string& path)
{
    const auto read = ReadPendingMessage(path);
    if (!read)
        return "fails: " + read.error().action + ": " + read.error().reason;
    if (!IsMessageWaiting(read->Message))
        return "no message";
    return "shows " + read->From + "/" + read->To + "/" + read->Message;
}

std::string Save(const std::string& path, const std::string& message)
{
    const Status written = WriteMessageFileTo(path, "Ann", "Bob", message);
    return written ? "saved" : "fails: " + written.error().action + ": " + written.error().reason;
}

bool SparseFile(const std::string& path, off_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const bool made = fd >= 0 && ::ftruncate(fd, size) == 0;
    if (fd >= 0)
        ::close(fd);
    return made;
}

struct ReadCaseShared {
    std::string name;
    Setup setup;
    std::string start;  // what the reader's start makes of it
};

using ReadPendingMessageTest = FileTable<ReadCaseShared>;

// The reader opens nothing but a regular file at the path itself and takes From, To and the
// message from one read; a file too large is refused by its size, however sparse.
TEST_P(ReadPendingMessageTest, ReadsOnlyARegularFileAndNoHugeOne)
{
    const std::string path = GetParam().setup(scene_);
    ASSERT_FALSE(HasFatalFailure());
    const mode_t kind = KindAt(path);
    EXPECT_EQ(Start(path), GetParam().start);
    EXPECT_EQ(KindAt(path), kind) << "reading changed what stands at the path";
}

std::vector<ReadCaseShared> ReadPendingCases()
{
    const std::string tooLarge = "fails: read: It is larger than 64 KiB, more than any message";
    return {
        {"FileInPlaceOfFolder", [](Scene& s) { Put(s.At("plain"), kOld); return s.At("plain/m"); }, "no message"},
        {"LinkToFileIsNotFollowed",
         [](Scene& s) { Put(s.At("t"), kExampleDropFile); MakeLink(s.At("t"), s.At("m")); return s.At("m"); },
         "no message"},
        {"DanglingLink", [](Scene& s) { MakeLink(s.At("t"), s.At("m")); return s.At("m"); }, "no message"},
        {"FifoNeverBlocks", [](Scene& s) { MakeFifo(s.At("m")); return s.At("m"); }, "no message"},
        {"Socket", [](Scene& s) { MakeSocket(s.At("m")); return s.At("m"); }, "no message"},
        {"Device", [](Scene&) { return std::string("/dev/zero"); }, "no message"},
        // 20 GiB that take no room on disk: refused by its size, before a byte is read.
        {"HugeSparseFile",
         [](Scene& s) { EXPECT_TRUE(SparseFile(s.At("m"), off_t{20} << 30)); return s.At("m"); }, tooLarge},
    };
}

INSTANTIATE_TEST_SUITE_P(Rows, ReadPendingMessageTest, testing::ValuesIn(ReadPendingCases()), RowName<ReadCaseShared>);

// The faults a save meets. Each row runs in a child of its own (limits and mounts stay there) and
// gives what the save or the start reported, and what is on disk afterwards.
struct FaultCase {
    std::string name;
    // Builds the case in the child; gives the path, or "skip: why".
    std::function<std::string(Scene&)> setup;
    std::string message;  // saved when not empty; otherwise the reader starts
    std::string result;
    std::string onDisk;  // afterwards: "old", "new", "nothing" or "the same FIFO"
};

using DropFileFaultTest = FileTable<FaultCase>;

const std::string kLongMessage(20000, 'n');

std::string OnDisk(const std::string& path, const std::string& newMessage)
{
    const mode_t kind = KindAt(path);
    if (kind == 0)
        return "nothing";
    if (kind == S_IFIFO)
        return "the same FIFO";
    if (kind == S_IFLNK)
        return Bytes(path) == kOld ? "the same link, its target old" : "the same link, its target changed";
    struct stat info;
    ::lstat(path.c_str(), &info);
    const std::string bytes = info.st_size < (1 << 20) ? Bytes(path) : std::string();
    if (bytes == kOld)
        return "old";
    if (bytes == FormatMessageFile("Ann", "Bob", newMessage))
        return "new";
    return "something else, " + std::to_string(info.st_size) + " bytes";
}

TEST_P(DropFileFaultTest, FailsAndLeavesTheOldMessageWhole)
{
    const FaultCase& row = GetParam();
    EXPECT_CHILD_PASSES([&]() -> std::string {
        const std::string path = row.setup(scene_);
        if (path.rfind("skip: ", 0) == 0)
            return path;
        const std::string result = row.message.empty() ? Start(path) : Save(path, row.message);
        const std::string onDisk = OnDisk(path, row.message);
        if (result == row.result && onDisk == row.onDisk)
            return "";
        return "reported \"" + result + "\", on disk " + onDisk + "; expected \"" + row.result + "\", " + row.onDisk;
    });
}

// A tmpfs of 16 KiB over `folder` in a mount namespace of the child's own, holding the old
// message and filled up to the last block.
std::string FullDisk(Scene& s)
{
    const std::string disk = s.At("disk");
    ::mkdir(disk.c_str(), 0755);
    if (::unshare(CLONE_NEWNS) != 0)
        return std::string("skip: no private mount namespace: ") + std::strerror(errno);
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
        || ::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=16k,mode=1777") != 0)
        return std::string("skip: cannot mount a tmpfs: ") + std::strerror(errno);
    Put(disk + "/messages.dat", kOld);
    const int filler = ::open((disk + "/filler").c_str(), O_WRONLY | O_CREAT, 0644);
    const std::string block(512, 'f');
    while (::write(filler, block.data(), block.size()) > 0) {
    }
    ::close(filler);
    return disk + "/messages.dat";
}

std::vector<FaultCase> FaultCases()
{
    const auto old = [](Scene& s) { Put(s.At("messages.dat"), kOld); return s.At("messages.dat"); };
    return {
        {"FullDisk", FullDisk, kLongMessage, "fails: write: No space left on device", "old"},
        {"FileSizeLimit",
         [old](Scene& s) {
             const std::string path = old(s);
             const rlimit limit{4096, 4096};
             if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
                 return std::string("skip: cannot limit the file size");
             return path;
         },
         kLongMessage, "fails: write: File too large", "old"},
        {"ReadOnlyFile",
         [old](Scene& s) {
             const std::string path = old(s);
             ::chmod(path.c_str(), 0444);
             ::chmod(s.folder.c_str(), 0755);
             if (::geteuid() == 0 && ::setuid(65534) != 0)
                 return std::string("skip: cannot become an unprivileged user");
             return path;
         },
         "Hi",
         "fails: open for writing: It belongs to another account, root, and this account may not write it; an "
         "administrator can remove it",
         "old"},
        {"SymbolicLinkWrite",
         [](Scene& s) { Put(s.At("target"), kOld); MakeLink(s.At("target"), s.At("messages.dat")); return s.At("messages.dat"); },
         "Hi", "fails: open for writing: It is a symbolic link, which is not followed", "the same link, its target old"},
        {"SymbolicLinkStart",
         [](Scene& s) { Put(s.At("target"), kOld); MakeLink(s.At("target"), s.At("messages.dat")); return s.At("messages.dat"); },
         "", "no message", "the same link, its target old"},
        {"FifoWrite", [](Scene& s) { MakeFifo(s.At("messages.dat")); return s.At("messages.dat"); },
         "Hi", "fails: open for writing: It is not a regular file", "the same FIFO"},
        {"FifoStart", [](Scene& s) { MakeFifo(s.At("messages.dat")); return s.At("messages.dat"); },
         "", "no message", "the same FIFO"},
        {"HugeSparseFileStart",
         [](Scene& s) { SparseFile(s.At("messages.dat"), off_t{20} << 30); return s.At("messages.dat"); },
         "", "fails: read: It is larger than 64 KiB, more than any message", "something else, 21474836480 bytes"},
        // The last save wins, over a planted file too.
        {"HugeSparseFileSave",
         [](Scene& s) { SparseFile(s.At("messages.dat"), off_t{20} << 30); return s.At("messages.dat"); },
         "Hi", "saved", "new"},
    };
}

INSTANTIATE_TEST_SUITE_P(Rows, DropFileFaultTest, testing::ValuesIn(FaultCases()), RowName<FaultCase>);

// The drop file one account creates is one that every other can replace or empty: writable by
// all whatever the umask, and still readable by all.
TEST_F(FileLayer, NewDropFileIsWritableByEveryAccount)
{
    const std::string path = At("messages.dat");
    const mode_t umask = ::umask(077);
    const Status written = WriteMessageFileTo(path, "Ann", "Bob", "Hi");
    ::umask(umask);
    ASSERT_TRUE(written) << Describe(written);
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0666u);

    // One's own file from before, closed to the others, is opened to them by the next save.
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    ASSERT_TRUE(WriteMessageFileTo(path, "Ann", "Bob", "Again"));
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0666u);
}

// Another account's drop file in a sticky folder cannot be removed, but it can be emptied, and a
// file of no bytes holds no message; the reply then goes into the same file.
TEST_F(FileLayer, DeleteInAStickyFolderEmptiesAnotherAccountsFile)
{
    ASSERT_EQ(::chmod(scene_.folder.c_str(), 01777), 0);
    const std::string path = At("messages.dat");
    ASSERT_TRUE(WriteMessageFileTo(path, "Ann", "Bob", kExampleMessage));
    const ino_t inode = InodeOf(path);

    EXPECT_CHILD_PASSES([&]() -> std::string {
        if (::geteuid() != 0)
            return "skip: needs a second account (run as root)";
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            return "skip: cannot become an unprivileged user";
        Problems p;
        const auto deleted = DeleteShownMessage(kExampleShown, path);
        p.Expect(deleted && *deleted == DeleteOutcome::Deleted, "delete: " + Describe(deleted));
        p.Expect(Start(path) == "no message", "after the delete: " + Start(path));
        p.Expect(WriteMessageFileTo(path, "Bob", "Ann", "Done").has_value(), "the reply was not saved");
        return p.text;
    });
    EXPECT_EQ(InodeOf(path), inode);
    EXPECT_EQ(Bytes(path), FormatMessageFile("Bob", "Ann", "Done"));
}

// A save that waits for the lock while the reader deletes the file does not write into the file
// just removed: it finds the path empty and creates the file anew.
TEST_F(FileLayer, SaveWaitingForTheLockOutlivesTheDelete)
{
    const std::string path = At("messages.dat");
    Put(path, kOld);
    const int holder = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    const pid_t composer = ::fork();
    ASSERT_GE(composer, 0);
    if (composer == 0)
        ::_exit(WriteMessageFileTo(path, "Ann", "Bob", "Hi") ? 0 : 1);
    // The composer now polls for the lock (for up to a second); the reader deletes meanwhile.
    ::usleep(200 * 1000);
    ASSERT_EQ(::unlink(path.c_str()), 0);
    ::close(holder);
    int status = 0;
    ASSERT_EQ(::waitpid(composer, &status, 0), composer);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(Bytes(path), FormatMessageFile("Ann", "Bob", "Hi"));
}

} // namespace
