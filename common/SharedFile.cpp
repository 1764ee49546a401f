#include "SharedFile.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

namespace {

const char* const kReplacedAgain = "It was replaced again and again while it was opened";
const char* const kKeptChanging = "It kept changing while it was read";
const char* const kMoreThanOneLink = "It has more than one link, so it is not written";
const char* const kTooLargeToRead = "It is larger than 64 KiB, more than any message";
const char* const kTooLongToWrite = "The message is larger than 64 KiB, more than the drop file holds";
const char* const kInUse = "Another program is using it; close that program and try again";

// How long a lock, or a program that holds the file without sharing it, is waited for: after
// that the operation goes on without the lock, or fails because the file is in use.
constexpr auto kLockWait = std::chrono::milliseconds(1000);
// How often a shared file may turn out to have been replaced while it was being opened.
constexpr int kOpenAttempts = 100;
// How often a read may find the file changed under it by a program that takes no lock.
constexpr int kReadAttempts = 5;

enum class Purpose { Read, Write, Delete };

const char* ActionOf(Purpose purpose)
{
    return purpose == Purpose::Read ? "open for reading" : purpose == Purpose::Write ? "open for writing" : "delete";
}

struct Opened {
    SystemFile file;
    bool writable;
    // Opened for reading alone because another program holds the file without sharing its
    // writing or removal: through this open the delete can neither remove nor empty it.
    bool heldElsewhere = false;
};

struct SharedFile {
    SystemFile file;
    FileFacts facts;  // once it is locked
    bool writable;
    bool heldElsewhere;
};

using Deadline = std::chrono::steady_clock::time_point;

// Pauses growing from half a millisecond to 16, as long as `deadline` allows.
class Pauses {
public:
    explicit Pauses(Deadline deadline) : deadline_(deadline) {}
    // Pauses once; false, at once, when the deadline has come.
    bool Next()
    {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline_)
            return false;
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(pause_, deadline_ - now));
        pause_ = std::min(pause_ * 2, std::chrono::microseconds(16000));
        return true;
    }

private:
    Deadline deadline_;
    std::chrono::microseconds pause_{500};
};

// Polls for the lock until `deadline`. When it is not had by then, or the file system keeps no
// such locks, the caller goes on unguarded, as a program that takes no lock.
void WaitForLock(const SystemFile& file, LockMode mode, Deadline deadline)
{
    Pauses pauses(deadline);
    while (TryLock(file, mode) == LockTry::Busy && pauses.Next()) {
    }
}

bool Refused(FailureKind kind)
{
    return kind == FailureKind::Denied || kind == FailureKind::InUse;
}

// Opens what stands at the path for `purpose`, creating nothing: std::nullopt when nothing
// stands there (never for the delete, for which that is a failure), and for the reader whenever
// it is no drop file of its own.
Result<std::optional<Opened>> OpenExisting(const std::string& path, Purpose purpose)
{
    const char* action = ActionOf(purpose);
    const Access access = purpose == Purpose::Read ? Access::Read : purpose == Purpose::Write ? Access::Write : Access::Delete;
    auto file = OpenNoFollow(path, access, action);
    bool writable = purpose != Purpose::Read;
    bool inUse = false;
    // A file that may not be removed may still be emptied, and one that may not be written may
    // still be read (and removed, where the folder allows).
    for (const Access fewer : {Access::Write, Access::Read}) {
        if (purpose != Purpose::Delete || file || !Refused(file.error().kind))
            break;
        inUse = inUse || file.error().kind == FailureKind::InUse;
        file = OpenNoFollow(path, fewer, action);
        writable = fewer == Access::Write;
    }
    if (file)
        return Opened{std::move(*file), writable, inUse && !writable};
    const FailureKind kind = file.error().kind;
    if (kind == FailureKind::NotFound && purpose != Purpose::Delete)
        return std::optional<Opened>();
    // To the reader a link, a folder or a FIFO at the path is no drop file, and neither is a file
    // it may not read: whoever made that one made it private.
    if (purpose == Purpose::Read && (kind == FailureKind::NotRegular || kind == FailureKind::Denied))
        return std::optional<Opened>();
    return std::unexpected(file.error());
}

// Whether another program holds the file so that this open failed, or got too little for the
// delete: that program may let go within the wait.
bool HeldElsewhere(const Result<std::optional<Opened>>& opened)
{
    return opened ? *opened && (*opened)->heldElsewhere : opened.error().kind == FailureKind::InUse;
}

// Opens the shared file for `purpose` and locks it, until the locked file is the one at the
// path: one that was removed or replaced while this waited is let go and the path opened again.
// A file that another program holds without sharing what `purpose` needs is waited for until
// the lock's deadline, and then is in use. The writer creates the file when it is absent.
// std::nullopt only for the reader.
Result<std::optional<SharedFile>> OpenShared(const std::string& path, Purpose purpose)
{
    const char* action = ActionOf(purpose);
    const auto deadline = std::chrono::steady_clock::now() + kLockWait;
    Pauses whileHeld(deadline);
    for (int attempt = 0; attempt < kOpenAttempts; ++attempt) {
        auto opened = OpenExisting(path, purpose);
        while (HeldElsewhere(opened) && whileHeld.Next())
            opened = OpenExisting(path, purpose);
        if (!opened)
            return std::unexpected(opened.error());
        if (!*opened && purpose == Purpose::Write) {
            auto created = CreateExclusively(path, Audience::EveryAccount, action);
            if (!created && created.error().kind == FailureKind::AlreadyExists)
                continue;  // created by another program meanwhile: open that one
            if (!created)
                return std::unexpected(created.error());
            opened = Opened{std::move(*created), true};
        }
        if (!*opened)
            return std::optional<SharedFile>();
        SharedFile shared{std::move((*opened)->file), {}, (*opened)->writable, (*opened)->heldElsewhere};
        WaitForLock(shared.file, purpose == Purpose::Read ? LockMode::Shared : LockMode::Exclusive, deadline);
        auto facts = FactsOf(shared.file, path, action);
        if (!facts)
            return std::unexpected(facts.error());
        shared.facts = *facts;
        auto still = StillAtPath(shared.file, path, action);
        if (!still)
            return std::unexpected(still.error());
        if (*still)
            return std::optional<SharedFile>(std::move(shared));
        // Removed or replaced while this waited: what stands at the path now is what counts.
    }
    return std::unexpected(Failure{action, path, kReplacedAgain});
}

Failure TooLargeToRead(const std::string& path)
{
    return {"read", path, kTooLargeToRead, FailureKind::TooLong};
}

// The whole content of a locked shared file as it stood at one moment: read to its end into room
// for one byte more than a drop file holds, and taken only when the file is as it was before the
// read began. A program that takes no lock may write it meanwhile; then it is read again.
Result<std::string> ReadWhole(const SystemFile& file, const std::string& path)
{
    std::string content(kLargestDropFile + 1, '\0');
    auto pause = std::chrono::milliseconds(1);
    for (int attempt = 0; attempt < kReadAttempts; ++attempt) {
        const auto before = FactsOf(file, path, "read");
        if (!before)
            return std::unexpected(before.error());
        if (before->size > kLargestDropFile)
            return std::unexpected(TooLargeToRead(path));
        size_t filled = 0;
        while (filled < content.size()) {
            auto n = ReadAt(file, filled, content.data() + filled, content.size() - filled, path);
            if (!n)
                return std::unexpected(n.error());
            if (*n == 0)
                break;
            filled += *n;
        }
        const auto after = FactsOf(file, path, "read");
        if (!after)
            return std::unexpected(after.error());
        if (*after == *before && filled == before->size) {
            content.resize(filled);
            return content;
        }
        std::this_thread::sleep_for(pause);
        pause *= 2;
    }
    return std::unexpected(Failure{"read", path, kKeptChanging});
}

// The new bytes over the old, in an order that a reader can tell while it is unfinished, each
// step on disk before the next: kUnfinishedMark in place of the first byte; everything after it,
// the file cut to its new length; the real first byte last. The old message stays whole until
// the new bytes are sure to fit, and the file grows only by bytes written, so no interrupted
// save leaves zero bytes behind.
Status WriteOver(const SharedFile& shared, std::string_view bytes, const std::string& path)
{
    const SystemFile& file = shared.file;
    const std::uint64_t oldLength = shared.facts.size;
    const std::uint64_t newLength = bytes.size();
    if (bytes.empty()) {
        if (auto cut = SetLength(file, 0, path); !cut)
            return cut;
        return Flush(file, path);
    }
    auto reserved = PrepareToWrite(file, newLength, path);
    if (!reserved)
        return std::unexpected(reserved.error());
    char first = 0;
    const bool hadFirst = oldLength > 0 && ReadAt(file, 0, &first, 1, path).value_or(0) == 1;
    // Until the old bytes are written over, a failure gives the old message back.
    const auto failed = [&](Status failure) {
        [[maybe_unused]] auto cut = SetLength(file, oldLength, path);
        if (hadFirst)
            [[maybe_unused]] auto restored = WriteAt(file, 0, std::string_view(&first, 1), path);
        return failure;
    };
    if (auto marked = WriteAt(file, 0, std::string_view(&kUnfinishedMark, 1), path); !marked)
        return failed(marked);
    if (auto flushed = Flush(file, path); !flushed)
        return failed(flushed);
    std::uint64_t end = newLength;
    const std::uint64_t beyond = std::max<std::uint64_t>(oldLength, 1);
    if (!*reserved && newLength > beyond) {
        // Without a reservation the space comes from writing: the part beyond the old end first,
        // which the old message does not need.
        if (auto tail = WriteAt(file, beyond, bytes.substr(beyond), path); !tail)
            return failed(tail);
        end = beyond;
    }
    if (auto rest = WriteAt(file, 1, bytes.substr(1, end - 1), path); !rest)
        return rest;
    if (newLength < oldLength)
        if (auto cut = SetLength(file, newLength, path); !cut)
            return cut;
    if (auto flushed = Flush(file, path); !flushed)
        return flushed;
    if (auto last = WriteAt(file, 0, bytes.substr(0, 1), path); !last)
        return last;
    return Flush(file, path);
}

// The one wording of a file that another program holds: the system's own ("Sharing
// violation") says nothing to a person.
template <class T>
Result<T> Worded(Result<T> result)
{
    if (!result && result.error().kind == FailureKind::InUse)
        result.error().reason = kInUse;
    return result;
}

Result<std::optional<std::string>> ReadShared(const std::string& path)
{
    auto shared = OpenShared(path, Purpose::Read);
    if (!shared)
        return std::unexpected(shared.error());
    if (!*shared)
        return std::optional<std::string>();
    auto content = ReadWhole((*shared)->file, path);
    if (!content)
        return std::unexpected(content.error());
    return std::optional<std::string>(std::move(*content));
}

Status ReplaceInPlace(const std::string& path, std::string_view bytes)
{
    if (bytes.size() > kLargestDropFile)
        return std::unexpected(Failure{"write", path, kTooLongToWrite, FailureKind::TooLong});
    auto shared = OpenShared(path, Purpose::Write);
    if (!shared)
        return std::unexpected(shared.error());
    // Through a second name the message would land in whatever file that name belongs to.
    if ((*shared)->facts.links > 1)
        return std::unexpected(Failure{"open for writing", path, kMoreThanOneLink});
    if (auto written = WriteOver(**shared, bytes, path); !written)
        return written;
    return Close((*shared)->file, path);
}

Result<SharedRemoval> RemoveIf(const std::string& path, const std::function<bool(std::string_view content)>& isShown)
{
    auto opened = OpenShared(path, Purpose::Delete);
    if (!opened)
        return std::unexpected(opened.error());
    SharedFile& shared = **opened;
    if (shared.facts.size > kLargestDropFile)
        return SharedRemoval::Kept;  // no message shown was ever that large
    auto content = ReadWhole(shared.file, path);
    if (!content)
        return std::unexpected(content.error());
    if (!isShown(*content))
        return SharedRemoval::Kept;
    auto removed = RemoveOpened(shared.file, path);
    if (removed)
        return SharedRemoval::Removed;
    // Where the system will not let the file go (in a sticky folder only its owner may), anyone
    // who may write it can still take the message out of it; never through a second name.
    if (removed.error().kind == FailureKind::Denied && shared.writable && shared.facts.links == 1
        && SetLength(shared.file, 0, path))
        return SharedRemoval::Emptied;
    if (shared.heldElsewhere)
        return std::unexpected(Failure{"delete", path, kInUse, FailureKind::InUse});
    return std::unexpected(removed.error());
}

} // namespace

Result<std::optional<std::string>> ReadSharedFile(const std::string& path)
{
    return Worded(ReadShared(path));
}

Status ReplaceFileInPlace(const std::string& path, std::string_view bytes)
{
    return Worded(ReplaceInPlace(path, bytes));
}

Result<SharedRemoval> RemoveSharedFileIf(const std::string& path,
                                         const std::function<bool(std::string_view content)>& isShown)
{
    return Worded(RemoveIf(path, isShown));
}

Status WriteNewFile(const std::string& path, std::string_view bytes)
{
    auto file = CreateExclusively(path, Audience::Creator, "create");
    if (!file)
        return std::unexpected(file.error());
    Status written = WriteAt(*file, 0, bytes, path);
    Status closed = Close(*file, path);
    return written ? closed : written;
}
