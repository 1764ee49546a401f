// The drop file's sharing protocol (common/SharedFile) over real files in a private folder, one
// table for every system, built for Linux and for Windows (run under Wine): what the reader's
// one read makes of each file, what a save writes and refuses, what the delete removes and keeps,
// a lock that is never let go, and a read while another program changes the file. Each system's
// own cases (links, FIFOs, accounts; attributes, delete semantics) are in DropFileTests.cpp and
// tests/windows.
#include "DropFile.h"

#include "Fixtures.h"
#include "TableRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using fixtures::kExampleDropFile;
using fixtures::kExampleMessage;
using table_rows::PrintTo;
using table_rows::RowName;

const std::string kOld = "[msg]\r\nfrom=Old\r\nto=Timer\r\nmessage=keep me\r\n";
const std::string kEmpty = "[msg]\r\nfrom=\r\nto=\r\nmessage=\r\n";
const PendingMessage kExampleShown{"Ann", "Bob", kExampleMessage};
const std::string kTooLarge = "It is larger than 64 KiB, more than any message";
// The start of every drop file the composer writes for Ann and Bob, 33 bytes.
const std::string kHeader = "[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage=";

using fixtures::Bytes;
using fixtures::Native;

std::string Utf8(const fs::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

void Put(const std::string& path, std::string_view bytes)
{
    ASSERT_TRUE(fixtures::PutFile(path, bytes)) << path;
}

bool Present(const std::string& path)
{
    std::error_code ignored;
    return fs::exists(fs::symlink_status(Native(path), ignored));
}

// A drop file of exactly `size` bytes, its message all `fill`.
std::string DropFileOf(size_t size, char fill = 'x')
{
    return kHeader + std::string(size - kHeader.size(), fill);
}

// What the reader's start makes of the path: "no message", "shows FROM/TO/MESSAGE" or the failure.
std::string Start(const std::string& path)
{
    const auto read = ReadPendingMessage(path);
    if (!read)
        return "fails: " + read.error().action + ": " + read.error().reason;
    if (!IsMessageWaiting(read->Message))
        return "no message";
    return "shows " + read->From + "/" + read->To + "/" + read->Message;
}

std::string Described(const Status& result)
{
    return result ? std::string("no failure") : Describe(result.error());
}

template <class T>
std::string Described(const Result<T>& result)
{
    return result ? std::string("no failure") : Describe(result.error());
}

// A private folder for one case under the system's temporary folder, removed afterwards.
class SharedFileTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::random_device random;
        for (;;) {
            folder_ = fs::temp_directory_path() / ("brieflet-shared-" + std::to_string(random()));
            if (fs::create_directory(folder_))
                break;
        }
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }

public:
    std::string At(std::string_view name) const { return Utf8(folder_ / std::string(name)); }
    size_t Entries() const
    {
        return static_cast<size_t>(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()));
    }

private:
    fs::path folder_;
};

template <class Row>
class SharedFileTable : public SharedFileTest, public testing::WithParamInterface<Row> {};

using Setup = std::function<std::string(SharedFileTest&)>;  // builds the case, gives the path

Setup File(std::string bytes)
{
    return [bytes](SharedFileTest& t) {
        Put(t.At("messages.dat"), bytes);
        return t.At("messages.dat");
    };
}

const Setup kNothing = [](SharedFileTest& t) { return t.At("messages.dat"); };

// ---------------------------------------------------------------------------------------------
// The reader's one read

struct ReadCase {
    std::string name;
    Setup setup;
    std::string start;
};

using ReadSharedTest = SharedFileTable<ReadCase>;

TEST_P(ReadSharedTest, ReadsARegularFileOfAMessagesSizeAndChangesNothing)
{
    const std::string path = GetParam().setup(*this);
    ASSERT_FALSE(HasFatalFailure());
    const bool present = Present(path);
    const std::uintmax_t size = present && fs::is_regular_file(Native(path)) ? fs::file_size(Native(path)) : 0;
    EXPECT_EQ(Start(path), GetParam().start);
    EXPECT_EQ(Present(path), present);
    if (size != 0) {
        EXPECT_EQ(fs::file_size(Native(path)), size) << "reading changed the file";
    }
}

std::vector<ReadCase> ReadCases()
{
    // Many lines first, so the match comes far into the file.
    std::string far = "[msg]\r\n";
    while (far.size() < 60000)
        far += "note=" + std::string(90, 'n') + "\r\n";
    far += "from=Ann\r\nmessage=far down\r\n";
    return {
        {"Example", File(kExampleDropFile), "shows Ann/Bob/Lunch at one\r\nin the canteen"},
        {"Missing", kNothing, "no message"},
        {"ZeroBytes", File(""), "no message"},
        {"EmptyMessage", File(kEmpty), "no message"},
        {"CrOnly", File("[msg]\rfrom=Ann\rto=Bob\rmessage=a\rb\r"), "shows Ann/Bob/a\r\nb"},
        {"MatchFarDown", File(far), "shows Ann//far down"},
        {"MissingFolder", [](SharedFileTest& t) { return t.At("nowhere/m"); }, "no message"},
        {"Folder", [](SharedFileTest& t) { fs::create_directory(Native(t.At("m"))); return t.At("m"); }, "no message"},
        // Reading through a second name harms nothing; only the writer refuses one.
        {"HardLinkIsRead",
         [](SharedFileTest& t) {
             Put(t.At("t"), kExampleDropFile);
             fs::create_hard_link(Native(t.At("t")), Native(t.At("m")));
             return t.At("m");
         },
         "shows Ann/Bob/Lunch at one\r\nin the canteen"},
        {"AtTheLimit", File(DropFileOf(kLargestDropFile)),
         "shows Ann/Bob/" + std::string(kLargestDropFile - kHeader.size(), 'x')},
        {"OneByteOverTheLimit", File(DropFileOf(kLargestDropFile + 1)), "fails: read: " + kTooLarge},
        // A gibibyte that takes no room where the file system keeps holes: refused by its size,
        // before a byte is read.
        {"Huge",
         [](SharedFileTest& t) {
             Put(t.At("m"), "");
             fs::resize_file(Native(t.At("m")), std::uintmax_t{1} << 30);
             return t.At("m");
         },
         "fails: read: " + kTooLarge},
    };
}

INSTANTIATE_TEST_SUITE_P(Rows, ReadSharedTest, testing::ValuesIn(ReadCases()), RowName<ReadCase>);

TEST_F(SharedFileTest, FileTooLargeIsTooLong)
{
    Put(At("m"), DropFileOf(kLargestDropFile + 1));
    const auto read = ReadPendingMessage(At("m"));
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().kind, FailureKind::TooLong);
    EXPECT_EQ(read.error().path, At("m"));
}

// ---------------------------------------------------------------------------------------------
// Saving

struct WriteCase {
    std::string name;
    std::string before;  // the file's bytes before the write; empty: no file
    std::string sender, recipient, message;
    std::string after;
};

using WriteSharedTest = SharedFileTable<WriteCase>;

// In place: a reader that holds the file open reads the new bytes through it; nothing is left
// beside it.
TEST_P(WriteSharedTest, WritesExactlyTheseBytesInPlace)
{
    const WriteCase& row = GetParam();
    const std::string path = At("messages.dat");
    std::ifstream held;
    if (!row.before.empty()) {
        Put(path, row.before);
        held.open(Native(path), std::ios::binary);
        ASSERT_TRUE(held.is_open());
    }

    const Status written = WriteMessageFileTo(path, row.sender, row.recipient, row.message);

    ASSERT_TRUE(written) << Described(written);
    EXPECT_EQ(Bytes(path), row.after);
    if (held.is_open()) {
        std::ostringstream through;
        through << held.rdbuf();
        EXPECT_TRUE(through.str() == row.after) << "the file was replaced, not written in place";
    }
    EXPECT_EQ(Entries(), 1u);
}

INSTANTIATE_TEST_SUITE_P(Rows, WriteSharedTest, testing::Values(
    WriteCase{"NewFileExample", "", "Ann", "Bob", kExampleMessage, kExampleDropFile},
    WriteCase{"NewFileAllEmpty", "", "", "", "", kEmpty},
    WriteCase{"OverLongerFileLeavesNoneOfIt", std::string(100000, 'Z') + "\r\nmessage=old\r\n", "Ann", "Bob",
              kExampleMessage, kExampleDropFile},
    WriteCase{"OverLongerFileAllEmpty", kExampleDropFile + kExampleDropFile, "", "", "", kEmpty},
    WriteCase{"OverShorterFile", "x", "Ann", "Bob", kExampleMessage, kExampleDropFile},
    WriteCase{"AtTheLimit", kOld, "Ann", "Bob", std::string(kLargestDropFile - kHeader.size() - 2, 'x'),
              DropFileOf(kLargestDropFile - 2) + "\r\n"}
), RowName<WriteCase>);

TEST(MessageSizes, AreTheDocumentedOnes)
{
    EXPECT_EQ(kExampleDropFile.size(), 63u);
    EXPECT_EQ(kEmpty.size(), 29u);
    EXPECT_EQ(kLargestDropFile, 65536u);
}

// Refused before anything is written, each with what was tried and why; what stood at the path
// stays as it was.
struct RefusalCase {
    std::string name;
    Setup setup;
    std::string message;
    std::string action, reason;
    FailureKind kind;
    std::string after;  // the bytes at the path afterwards, "<absent>" for nothing
};

using RefusalSharedTest = SharedFileTable<RefusalCase>;

TEST_P(RefusalSharedTest, RefusesAndLeavesTheFileAsItWas)
{
    const RefusalCase& row = GetParam();
    const std::string path = row.setup(*this);
    ASSERT_FALSE(HasFatalFailure());

    const Status written = WriteMessageFileTo(path, "Ann", "Bob", row.message);

    ASSERT_FALSE(written) << "the save succeeded";
    EXPECT_EQ(written.error().action, row.action);
    EXPECT_EQ(written.error().path, path);
    EXPECT_EQ(written.error().reason, row.reason);
    EXPECT_EQ(written.error().kind, row.kind);
    EXPECT_EQ(Bytes(path), row.after);
}

std::vector<RefusalCase> RefusalCases()
{
    const std::string tooLong = "The message is larger than 64 KiB, more than the drop file holds";
    // One byte more than the limit once written, and far more.
    const std::string overByOne(kLargestDropFile - kHeader.size() - 1, 'x');
    return {
        {"MessageOneByteOverTheLimit", File(kOld), overByOne, "write", tooLong, FailureKind::TooLong, kOld},
        {"MessageFarOverTheLimit", File(kOld), std::string(20 << 20, 'x'), "write", tooLong, FailureKind::TooLong, kOld},
        {"MessageOverTheLimitCreatesNothing", kNothing, overByOne, "write", tooLong, FailureKind::TooLong, "<absent>"},
        // Through a second name the message would land in whatever file that name belongs to.
        {"HardLink",
         [](SharedFileTest& t) {
             Put(t.At("elsewhere"), kOld);
             fs::create_hard_link(Native(t.At("elsewhere")), Native(t.At("messages.dat")));
             return t.At("messages.dat");
         },
         "Hi", "open for writing", "It has more than one link, so it is not written", FailureKind::Other, kOld},
    };
}

INSTANTIATE_TEST_SUITE_P(Rows, RefusalSharedTest, testing::ValuesIn(RefusalCases()), RowName<RefusalCase>);

TEST_F(SharedFileTest, FolderAtThePathIsRefusedAndStays)
{
    fs::create_directory(Native(At("messages.dat")));
    Put(At("messages.dat/inside"), kOld);
    const Status written = WriteMessageFileTo(At("messages.dat"), "Ann", "Bob", "Hi");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().action, "open for writing");
    EXPECT_EQ(written.error().kind, FailureKind::NotRegular);
    EXPECT_TRUE(fs::is_directory(Native(At("messages.dat"))));
    EXPECT_EQ(Bytes(At("messages.dat/inside")), kOld);
}

TEST_F(SharedFileTest, MissingFolderIsNotFound)
{
    const Status written = WriteMessageFileTo(At("no-such-folder/messages.dat"), "Ann", "Bob", "Hi");
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().action, "open for writing");
    EXPECT_EQ(written.error().kind, FailureKind::NotFound);
    EXPECT_FALSE(written.error().reason.empty());
    EXPECT_FALSE(Present(At("no-such-folder")));
}

// A save that never finished (its composer killed, the power cut) begins with the mark: whatever
// bytes follow, short or long, the reader's start finds no message, its delete keeps the file
// (no window showed it), and the next save replaces it whole, longer or shorter. A peer's file
// that has no marker line at all is read as ever.
TEST_F(SharedFileTest, UnfinishedSaveIsNoMessageUntilTheNextSave)
{
    const std::string path = At("messages.dat");
    const std::string shownStart = FormatMessageFile("Ann", "Bob", kExampleMessage).substr(1);
    const std::string longStart = FormatMessageFile("Ann", "Bob", std::string(60000, 'n')).substr(1);
    for (const std::string& rest : {shownStart, longStart, std::string("msg]\r\nfrom=Ann"), std::string()}) {
        SCOPED_TRACE(rest.size());
        Put(path, kUnfinishedMark + rest);
        EXPECT_EQ(Start(path), "no message");
        auto deleted = DeleteShownMessage(kExampleShown, path);
        ASSERT_TRUE(deleted) << Described(deleted);
        EXPECT_EQ(*deleted, DeleteOutcome::KeptNewerMessage);
        ASSERT_TRUE(WriteMessageFileTo(path, "Cy", "Ann", "Again"));
        EXPECT_EQ(Bytes(path), FormatMessageFile("Cy", "Ann", "Again"));
    }
    Put(path, "from=Ann\r\nto=Bob\r\nmessage=From a peer\r\n");
    EXPECT_EQ(Start(path), "shows Ann/Bob/From a peer");
}

// ---------------------------------------------------------------------------------------------
// Deleting the shown message

struct DeleteCase {
    std::string name;
    Setup setup;
    // The outcome, or when `failure` is not Other, the kind of the failure.
    DeleteOutcome outcome;
    FailureKind failure;
    std::string after;  // the bytes at the path afterwards, "<absent>" for nothing
};

using DeleteSharedTest = SharedFileTable<DeleteCase>;

TEST_P(DeleteSharedTest, DeletesOnlyTheShownMessage)
{
    const DeleteCase& row = GetParam();
    const std::string path = row.setup(*this);
    ASSERT_FALSE(HasFatalFailure());

    const auto deleted = DeleteShownMessage(kExampleShown, path);

    if (row.failure == FailureKind::Other) {
        ASSERT_TRUE(deleted) << Described(deleted);
        EXPECT_EQ(*deleted, row.outcome);
    } else {
        ASSERT_FALSE(deleted) << "no failure";
        EXPECT_EQ(deleted.error().action, "delete");
        EXPECT_EQ(deleted.error().path, path);
        EXPECT_EQ(deleted.error().kind, row.failure);
        EXPECT_FALSE(deleted.error().reason.empty());
    }
    if (row.after != "<folder>") {
        EXPECT_TRUE(Bytes(path) == row.after);
    }
}

std::vector<DeleteCase> DeleteCases()
{
    const std::string newer = "[msg]\r\nfrom=Ann\r\nto=Bob\r\nmessage=Lunch at two\r\nin the canteen\r\n";
    const std::string otherSender = "[msg]\r\nfrom=Eve\r\nto=Bob\r\nmessage=Lunch at one\r\nin the canteen\r\n";
    const std::string moreLines = kExampleDropFile + "P.S. bring cake\r\n";
    // The shown message and more bytes than any message: never one a window showed.
    const std::string tooLarge = kExampleDropFile + std::string(kLargestDropFile, '\r');
    const auto ok = FailureKind::Other;
    return {
        {"SameMessage", File(kExampleDropFile), DeleteOutcome::Deleted, ok, "<absent>"},
        {"SameMessageCrOnly", File("[msg]\rfrom=Ann\rto=Bob\rmessage=Lunch at one\rin the canteen\r"),
         DeleteOutcome::Deleted, ok, "<absent>"},
        {"NewerMessageKept", File(newer), DeleteOutcome::KeptNewerMessage, ok, newer},
        {"OtherSenderKept", File(otherSender), DeleteOutcome::KeptNewerMessage, ok, otherSender},
        {"LongerMessageKept", File(moreLines), DeleteOutcome::KeptNewerMessage, ok, moreLines},
        {"EmptiedFileKept", File(""), DeleteOutcome::KeptNewerMessage, ok, ""},
        {"TooLargeFileKept", File(tooLarge), DeleteOutcome::KeptNewerMessage, ok, tooLarge},
        {"MissingIsNotFound", kNothing, DeleteOutcome::Deleted, FailureKind::NotFound, "<absent>"},
        {"FolderFailsAndStays",
         [](SharedFileTest& t) { fs::create_directory(Native(t.At("messages.dat"))); return t.At("messages.dat"); },
         DeleteOutcome::Deleted, FailureKind::NotRegular, "<folder>"},
    };
}

INSTANTIATE_TEST_SUITE_P(Rows, DeleteSharedTest, testing::ValuesIn(DeleteCases()), RowName<DeleteCase>);

// A save right after a delete gets a file of its own, whole.
TEST_F(SharedFileTest, SaveAfterDeleteCreatesTheFileAnew)
{
    const std::string path = At("messages.dat");
    for (int round = 0; round < 20; ++round) {
        ASSERT_TRUE(WriteMessageFileTo(path, "Ann", "Bob", "hi"));
        const auto deleted = DeleteShownMessage({"Ann", "Bob", "hi"}, path);
        ASSERT_TRUE(deleted && *deleted == DeleteOutcome::Deleted) << Described(deleted);
        ASSERT_TRUE(WriteMessageFileTo(path, "Cy", "Bob", "again"));
        ASSERT_EQ(Start(path), "shows Cy/Bob/again");
        ASSERT_TRUE(DeleteShownMessage({"Cy", "Bob", "again"}, path));
        ASSERT_FALSE(Present(path));
    }
}

// ---------------------------------------------------------------------------------------------
// "Save Message": a new file, created exclusively

struct NewFileCase {
    std::string name;
    Setup setup;
    FailureKind kind;  // Other: the file is created
};

using WriteNewFileSharedTest = SharedFileTable<NewFileCase>;

TEST_P(WriteNewFileSharedTest, CreatesOnlyWhatIsNotTaken)
{
    const NewFileCase& row = GetParam();
    const std::string path = row.setup(*this);
    ASSERT_FALSE(HasFatalFailure());
    const std::string before = Bytes(path);

    const Status written = WriteNewFile(path, "Lunch at one\r\nin the canteen\r\n");

    if (row.kind == FailureKind::Other) {
        ASSERT_TRUE(written) << Described(written);
        EXPECT_EQ(Bytes(path), "Lunch at one\r\nin the canteen\r\n");
        return;
    }
    ASSERT_FALSE(written) << "the name was taken, yet the write succeeded";
    EXPECT_EQ(written.error().action, "create");
    EXPECT_EQ(written.error().path, path);
    EXPECT_FALSE(written.error().reason.empty());
    EXPECT_EQ(written.error().kind, row.kind);
    EXPECT_EQ(Bytes(path), before);
}

INSTANTIATE_TEST_SUITE_P(Rows, WriteNewFileSharedTest, testing::Values(
    NewFileCase{"FreeName", [](SharedFileTest& t) { return t.At("saved.txt"); }, FailureKind::Other},
    NewFileCase{"TakenByFile", [](SharedFileTest& t) { Put(t.At("saved.txt"), kOld); return t.At("saved.txt"); },
                FailureKind::AlreadyExists},
    NewFileCase{"TakenByFolder",
                [](SharedFileTest& t) { fs::create_directory(Native(t.At("saved.txt"))); return t.At("saved.txt"); },
                FailureKind::AlreadyExists},
    NewFileCase{"MissingFolder", [](SharedFileTest& t) { return t.At("no-such-folder/saved.txt"); },
                FailureKind::NotFound}
), RowName<NewFileCase>);

// ---------------------------------------------------------------------------------------------
// The lock

// Another program's hold on the drop file's lock, taken as the core takes it.
class LockHolder {
public:
    LockHolder(const std::string& path, LockMode mode)
    {
        auto file = OpenNoFollow(path, Access::Read, "open for reading");
        if (file && TryLock(*file, mode) == LockTry::Locked)
            file_ = std::move(*file);
    }
    bool Holds() const { return file_.IsOpen(); }

private:
    SystemFile file_;
};

// A lock holder that never lets go (stuck, or any account that can read the file) delays a read,
// a save and a delete by about a second; then each goes on as a program that takes no lock.
TEST_F(SharedFileTest, StuckLockHolderOnlyDelays)
{
    const std::string path = At("messages.dat");
    for (const LockMode mode : {LockMode::Shared, LockMode::Exclusive}) {
        SCOPED_TRACE(mode == LockMode::Shared ? "shared holder" : "exclusive holder");
        ASSERT_TRUE(WriteMessageFileTo(path, "Ann", "Bob", kExampleMessage));
        const LockHolder holder(path, mode);
        ASSERT_TRUE(holder.Holds());
        EXPECT_EQ(Start(path), "shows Ann/Bob/Lunch at one\r\nin the canteen");
        EXPECT_TRUE(WriteMessageFileTo(path, "Ann", "Bob", "Lunch at two"));
        const auto deleted = DeleteShownMessage({"Ann", "Bob", "Lunch at two"}, path);
        EXPECT_TRUE(deleted && *deleted == DeleteOutcome::Deleted) << Described(deleted);
    }
}

// The reader's one read lets the lock go as soon as the file is read: its own delete afterwards,
// and anybody's save, can lock the file.
TEST_F(SharedFileTest, ReadLetsTheLockGoOnceRead)
{
    const std::string path = At("messages.dat");
    const std::string text(60000, 'x');
    Put(path, FormatMessageFile("Ann", "Bob", text));
    const auto whole = ReadPendingMessage(path);
    ASSERT_TRUE(whole) << Described(whole);
    EXPECT_EQ(whole->Message, text);
    EXPECT_TRUE(LockHolder(path, LockMode::Exclusive).Holds()) << "still locked after the file was read";
    const auto deleted = DeleteShownMessage(*whole, path);
    EXPECT_TRUE(deleted && *deleted == DeleteOutcome::Deleted) << Described(deleted);
}

// ---------------------------------------------------------------------------------------------
// A read while a program that takes no lock changes the file

// The drop files that the other program writes, each its message of one letter, of sizes from a
// few bytes to past the limit.
std::vector<std::string> ChangingStates()
{
    std::vector<std::string> states;
    const std::string letters = "abcdefgh";
    const size_t sizes[] = {40, 3000, 9000, 20000, 40000, 65000, kLargestDropFile, kLargestDropFile + 4000};
    for (size_t i = 0; i < letters.size(); ++i)
        states.push_back(DropFileOf(sizes[i], letters[i]));
    return states;
}

// While the file grows, shrinks and is truncated again and again, every read gives the file as
// it stood at some moment, or says that the file is too large or kept changing. The other program
// writes a state after the file was cut to nothing or to a shorter state of the same letter, or
// writes its rest onto such a start; so the file holds, at every moment, the start of one of the
// states, and a read that mixed two moments holds the start of one and more of another.
TEST_F(SharedFileTest, ReadWhileTheFileChangesIsOneMomentOrAClearFailure)
{
    const std::string path = At("messages.dat");
    const std::vector<std::string> states = ChangingStates();
    Put(path, states[0]);
    std::atomic<bool> stop{false};
    std::thread other([&] {
        std::mt19937 random(7);
        auto file = OpenNoFollow(path, Access::Write, "open for writing");
        if (!file)
            return;
        size_t current = 0;
        while (!stop) {
            const size_t next = random() % states.size();
            const std::string& state = states[next];
            if (next == current && random() % 2 == 0) {
                // Shrinks to a start of itself, then grows back by its rest.
                const size_t cut = random() % state.size();
                (void)SetLength(*file, cut, path);
                (void)WriteAt(*file, cut, std::string_view(state).substr(cut), path);
            } else {
                (void)SetLength(*file, 0, path);
                (void)WriteAt(*file, 0, state, path);
            }
            current = next;
            // Bursts of changes, and now and then a pause in which a read can come through.
            if (random() % 16 == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1 + random() % 3));
        }
    });
    const auto isStartOfAState = [&](const std::string& bytes) {
        for (const std::string& state : states)
            if (state.compare(0, bytes.size(), bytes) == 0 && bytes.size() <= state.size())
                return true;
        return false;
    };
    // Enough reads that some meet a change midway; Wine's calls are far slower.
#ifdef _WIN32
    constexpr int kReads = 1500;
#else
    constexpr int kReads = 20000;
#endif
    int whole = 0, starts = 0, refused = 0, changing = 0;
    std::string wrong;
    for (int read = 0; read < kReads && wrong.empty(); ++read) {
        const auto content = ReadSharedFile(path);
        if (!content) {
            if (content.error().kind == FailureKind::TooLong)
                ++refused;
            else if (content.error().reason == "It kept changing while it was read")
                ++changing;
            else
                wrong = Describe(content.error());
            continue;
        }
        if (!content->has_value()) {
            wrong = "the file was not found";
            continue;
        }
        const std::string& bytes = **content;
        if (std::find(states.begin(), states.end(), bytes) != states.end())
            ++whole;
        else if (isStartOfAState(bytes))
            ++starts;
        else
            wrong = "a read of " + std::to_string(bytes.size()) + " bytes mixed two moments";
    }
    stop = true;
    other.join();
    EXPECT_EQ(wrong, "");
    EXPECT_GT(whole, 0) << "no read came through whole; starts " << starts << ", refused " << refused
                        << ", kept changing " << changing;
}

} // namespace
