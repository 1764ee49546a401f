// A save of the drop file cut off by a power failure, at every moment. A real save (drop_file_tool
// save, the composer's WriteMessageFile, over an old message in this private /var/tmp) runs with
// the recording file layer preloaded (CrashRecorder.c), which logs each write, length change,
// reservation and flush the save makes. The log is cut into epochs at the flushes. A disk cut off
// within an epoch may hold, of each block written since the last flush, its durable content or any
// version the epoch gave it, and the durable length or any length the file had since: every such
// state is laid out as a file of its own and read with the reader's core (ReadPendingMessage). It
// must read as the old message, the new one or no message (a save that never finished); the
// states of the last epoch, which are what a power cut after the save reported success can
// leave, must read as the new message only. The log must also make exactly the file the save
// left, so a write the recorder did not see fails the test instead of going unreplayed.
//
// A length whose written blocks have more than 2^14 combinations (20 kB in 512-byte sectors has
// 2^40) is read in a fixed family of them instead: every combination of the two blocks that
// decide the reading, the first (where the mark goes) and the last one shown, each with the
// other blocks all durable and all new, and with each one of the others alone in each of its
// versions against those two; then a seeded random sample. That is enough to find a torn state
// wherever there is one: the reader takes a file for no message by its first byte alone and reads
// the rest as text, in which every block of each message is unlike any block of the other, so
// some state of the family with the same first block shows any mixture of the two messages, or of
// a message and what lies beyond its end. The counts then are of the family, not of all states.
//
//   exchange_crash_states DROP_FILE_TOOL RECORDER [GoogleTest options]   (in private_var_tmp.sh)
#include "DropFile.h"
#include "Fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <cstring>
#include <tuple>
#include <vector>

#include <fcntl.h>
#include <linux/falloc.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

std::string g_tool;
std::string g_recorder;

// Up to this many combinations of one length's written blocks, every one is read.
constexpr size_t kEveryCombination = size_t{1} << 14;
// Beyond it, this many random ones besides the family.
constexpr size_t kRandomStates = 512;

// ---------------------------------------------------------------------------------------------
// The log

struct Operation {
    enum class Kind { Write, Length, Allocate, Flush, Hint, Close, Unmodelled } kind;
    long long offset = 0;
    long long length = 0;
    int mode = 0;
    std::string bytes;  // what a write wrote
    std::string call;   // which call flushed, hinted or did what the replay does not model
};

std::string FromHex(const std::string& hex)
{
    std::string bytes(hex.size() / 2, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
    return bytes;
}

std::vector<Operation> ReadLog(const std::string& path)
{
    std::vector<Operation> log;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line.substr(std::min<size_t>(line.size(), 2)));
        Operation op{};
        op.kind = Operation::Kind::Unmodelled;
        switch (line.empty() ? '?' : line[0]) {
        case 'W': {
            std::string hex;
            fields >> op.offset >> hex;
            op.kind = Operation::Kind::Write;
            op.bytes = FromHex(hex);
            break;
        }
        case 'T': op.kind = Operation::Kind::Length; fields >> op.length; break;
        case 'A': op.kind = Operation::Kind::Allocate; fields >> op.mode >> op.offset >> op.length; break;
        case 'F': op.kind = Operation::Kind::Flush; fields >> op.call; break;
        case 'H': op.kind = Operation::Kind::Hint; fields >> op.call; break;
        case 'C': op.kind = Operation::Kind::Close; break;
        default: op.call = line; break;
        }
        log.push_back(std::move(op));
    }
    return log;
}

std::string Summary(const Operation& op)
{
    switch (op.kind) {
    case Operation::Kind::Write: return std::to_string(op.bytes.size()) + " B at " + std::to_string(op.offset);
    case Operation::Kind::Length: return "length " + std::to_string(op.length);
    case Operation::Kind::Allocate: return "allocate " + std::to_string(op.length) + (op.mode & FALLOC_FL_KEEP_SIZE ? " keeping the length" : "");
    case Operation::Kind::Flush: return op.call;
    case Operation::Kind::Hint: return op.call + " (no flush)";
    case Operation::Kind::Close: return "close";
    case Operation::Kind::Unmodelled: return op.call;
    }
    return {};
}

// ---------------------------------------------------------------------------------------------
// The disk between two flushes

// What a disk may hold when cut off between two flushes.
struct Epoch {
    std::string durable;          // the content on disk at its start, zeros beyond its length
    std::vector<size_t> lengths;  // the durable length first, then every one the file had since
    std::map<size_t, std::vector<std::string>> versions;  // each block written: what it held since
    std::string operations;       // what happened in it, for the report
};

struct Replay {
    std::vector<Epoch> epochs;  // the last one after the last flush
    std::string image;          // the file's content as the save left it in memory
    std::vector<std::string> unmodelled;
};

Replay Split(const std::string& old, const std::vector<Operation>& log, size_t block)
{
    size_t capacity = old.size();
    for (const Operation& op : log)
        capacity = std::max({capacity, static_cast<size_t>(op.offset) + op.bytes.size(), static_cast<size_t>(op.length),
                             op.kind == Operation::Kind::Allocate ? static_cast<size_t>(op.offset + op.length) : 0});
    capacity = (capacity + block - 1) / block * block + block;
    std::string cache(capacity, '\0');
    std::copy(old.begin(), old.end(), cache.begin());
    size_t length = old.size();

    Replay replay;
    Epoch epoch{cache, {length}, {}, {}};
    const auto written = [&](size_t begin, size_t end) {
        for (size_t b = begin / block; b * block < end; ++b) {
            const std::string now = cache.substr(b * block, block);
            auto& versions = epoch.versions[b];
            if (now != epoch.durable.substr(b * block, block) && std::find(versions.begin(), versions.end(), now) == versions.end())
                versions.push_back(now);
            if (versions.empty())
                epoch.versions.erase(b);
        }
    };
    const auto lengthNow = [&](size_t newLength) {
        length = newLength;
        if (std::find(epoch.lengths.begin(), epoch.lengths.end(), length) == epoch.lengths.end())
            epoch.lengths.push_back(length);
    };
    for (const Operation& op : log) {
        epoch.operations += (epoch.operations.empty() ? "" : ", ") + Summary(op);
        switch (op.kind) {
        case Operation::Kind::Write: {
            const auto at = static_cast<size_t>(op.offset);
            std::copy(op.bytes.begin(), op.bytes.end(), cache.begin() + static_cast<std::ptrdiff_t>(at));
            written(at, at + op.bytes.size());
            if (at + op.bytes.size() > length)
                lengthNow(at + op.bytes.size());
            break;
        }
        case Operation::Kind::Length: {
            const auto to = static_cast<size_t>(op.length);
            if (to < length) {
                // The block that holds the new end is cut in memory too: its tail becomes zeros.
                std::fill(cache.begin() + static_cast<std::ptrdiff_t>(to), cache.begin() + static_cast<std::ptrdiff_t>(length), '\0');
                if (to % block != 0)
                    written(to, to + 1);
            }
            lengthNow(to);
            break;
        }
        case Operation::Kind::Allocate:
            if (op.mode == 0)
                lengthNow(std::max(length, static_cast<size_t>(op.offset + op.length)));
            else if (op.mode != FALLOC_FL_KEEP_SIZE)
                replay.unmodelled.push_back("fallocate mode " + std::to_string(op.mode));
            break;
        case Operation::Kind::Flush:
            replay.epochs.push_back(std::move(epoch));
            epoch = Epoch{cache, {length}, {}, {}};
            break;
        case Operation::Kind::Hint:
        case Operation::Kind::Close: break;
        case Operation::Kind::Unmodelled: replay.unmodelled.push_back(op.call); break;
        }
    }
    replay.epochs.push_back(std::move(epoch));
    replay.image = cache.substr(0, length);
    return replay;
}

// One state of an epoch at one length: for each written block that length shows, 0 for the durable
// content or k for the block's k-th version.
using Choice = std::vector<size_t>;

// Every combination of `options` (the number of choices of each block), or, when there are too
// many, the family the top of this file describes; `decisive` are the blocks that decide.
std::set<Choice> StatesOf(const std::vector<size_t>& options, const std::vector<size_t>& decisive, unsigned seed)
{
    std::set<Choice> states;
    const auto everyCombination = [](const std::vector<size_t>& of, auto&& each) {
        Choice choice(of.size(), 0);
        for (;;) {
            each(choice);
            size_t i = 0;
            while (i < of.size() && ++choice[i] == of[i])
                choice[i++] = 0;
            if (i == of.size())
                return;
        }
    };
    size_t combinations = 1;
    for (size_t n : options)
        combinations = std::min(combinations * n, kEveryCombination + 1);
    if (combinations <= kEveryCombination) {
        everyCombination(options, [&](const Choice& c) { states.insert(c); });
        return states;
    }
    std::vector<size_t> decisiveOptions;
    for (size_t i : decisive)
        decisiveOptions.push_back(options[i]);
    everyCombination(decisiveOptions, [&](const Choice& d) {
        for (bool latest : {false, true}) {
            Choice base(options.size());
            for (size_t i = 0; i < options.size(); ++i)
                base[i] = latest ? options[i] - 1 : 0;
            for (size_t k = 0; k < decisive.size(); ++k)
                base[decisive[k]] = d[k];
            states.insert(base);
            for (size_t i = 0; i < options.size(); ++i) {
                if (std::find(decisive.begin(), decisive.end(), i) != decisive.end())
                    continue;
                Choice one = base;
                for (size_t c = 0; c < options[i]; ++c) {
                    one[i] = c;
                    states.insert(one);
                }
            }
        }
    });
    std::mt19937 random(seed);
    for (size_t n = 0; n < kRandomStates; ++n) {
        Choice c(options.size());
        for (size_t i = 0; i < options.size(); ++i)
            c[i] = std::uniform_int_distribution<size_t>(0, options[i] - 1)(random);
        states.insert(c);
    }
    return states;
}

// ---------------------------------------------------------------------------------------------
// Reading the states

enum class Reading { Old, New, None, Torn };

struct Tally {
    size_t states = 0;
    size_t torn = 0;
    size_t afterSuccess = 0;
    size_t lost = 0;  // after success, anything but the new message
    std::string firstTorn;
    std::string firstLost;
};

bool WriteWhole(const std::string& path, const std::string& bytes)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0)
        return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    return ::close(fd) == 0 && done == bytes.size();
}

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Shown(const Result<PendingMessage>& read)
{
    if (!read)
        return "a failure: " + Describe(read.error());
    return "From \"" + read->From + "\", To \"" + read->To + "\", a message of " + std::to_string(read->Message.size())
         + " bytes beginning \"" + read->Message.substr(0, 24) + "\"";
}

// Reads every state of every epoch with the reader's core, from a file of its own at `path`.
Tally ReadStates(const Replay& replay, size_t block, const PendingMessage& old, const PendingMessage& fresh, const std::string& path)
{
    Tally tally;
    for (size_t e = 0; e < replay.epochs.size(); ++e) {
        const Epoch& epoch = replay.epochs[e];
        const bool afterSuccess = e + 1 == replay.epochs.size();
        for (size_t length : epoch.lengths) {
            std::vector<size_t> blocks;  // the written blocks this length shows
            std::vector<size_t> options;
            for (const auto& [b, versions] : epoch.versions)
                if (b * block < length) {
                    blocks.push_back(b);
                    options.push_back(1 + versions.size());
                }
            std::vector<size_t> decisive;  // the first block, where the mark goes, and the last one shown
            for (size_t i = 0; i < blocks.size(); ++i)
                if (blocks[i] == 0 || blocks[i] == (length - 1) / block)
                    decisive.push_back(i);
            for (const Choice& choice : StatesOf(options, decisive, static_cast<unsigned>(20261222 + 31 * e + length))) {
                std::string bytes = epoch.durable.substr(0, length);
                std::string changed;
                for (size_t i = 0; i < blocks.size(); ++i) {
                    if (choice[i] == 0)
                        continue;
                    const std::string& version = epoch.versions.at(blocks[i])[choice[i] - 1];
                    const size_t at = blocks[i] * block;
                    bytes.replace(at, std::min(block, length - at), version, 0, std::min(block, length - at));
                    changed += " " + std::to_string(blocks[i]) + (options[i] > 2 ? "(v" + std::to_string(choice[i]) + ")" : "");
                }
                if (!WriteWhole(path, bytes)) {
                    ADD_FAILURE() << "cannot write " << path << ": " << std::strerror(errno);
                    return tally;
                }
                const Result<PendingMessage> read = ReadPendingMessage(path);
                // No message is what the reader's start makes of a file whose text holds none.
                const Reading reading = !read                            ? Reading::Torn
                                      : *read == old                     ? Reading::Old
                                      : *read == fresh                   ? Reading::New
                                      : !IsMessageWaiting(read->Message) ? Reading::None
                                                                         : Reading::Torn;
                const auto state = [&] {
                    return "epoch " + std::to_string(e + 1) + " of " + std::to_string(replay.epochs.size()) + " (" + epoch.operations
                         + "), length " + std::to_string(length) + ", blocks changed since the flush:"
                         + (changed.empty() ? " none" : changed) + "; reads as " + Shown(read);
                };
                ++tally.states;
                if (reading == Reading::Torn && tally.torn++ == 0)
                    tally.firstTorn = state();
                if (afterSuccess) {
                    ++tally.afterSuccess;
                    if (reading != Reading::New && tally.lost++ == 0)
                        tally.firstLost = state();
                }
            }
        }
    }
    return tally;
}

// ---------------------------------------------------------------------------------------------
// A real save

// A message of exactly `size` bytes whose lines name their writer and their number, so that no
// block of one message is found in the other.
std::string Text(char writer, size_t size)
{
    std::string text;
    for (int line = 0; text.size() < size; ++line)
        text += (line ? "\r\n" : "") + std::string(1, writer) + " line " + std::to_string(line) + " " + std::string(48, writer);
    text.resize(size);
    text.back() = writer;
    return text;
}

// Runs `drop_file_tool save` with the recorder preloaded; its exit status.
int RecordedSave(const PendingMessage& m, const std::string& log, bool reserve)
{
    std::vector<std::string> settings;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("LD_PRELOAD=", 0) != 0)
            settings.emplace_back(*e);
    settings.push_back("LD_PRELOAD=" + g_recorder);
    settings.push_back("BRIEFLET_CRASH_FILE=" + MessageFilePath);
    settings.push_back("BRIEFLET_CRASH_LOG=" + log);
    if (!reserve)
        settings.push_back("BRIEFLET_CRASH_NO_RESERVE=1");
    std::vector<char*> env;
    for (std::string& s : settings)
        env.push_back(s.data());
    env.push_back(nullptr);
    std::string command = "save";
    std::string from = m.From, to = m.To, message = m.Message;
    char* argv[] = {g_tool.data(), command.data(), from.data(), to.data(), message.data(), nullptr};
    pid_t child = 0;
    if (::posix_spawn(&child, g_tool.c_str(), nullptr, nullptr, argv, env.data()) != 0)
        return -1;
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

struct Case {
    const char* name;
    size_t oldSize;  // of the message text
    size_t newSize;
};

const Case kCases[] = {
    {"20 B over 20 B", 20, 20},
    {"3 kB over 3 kB", 3000, 3000},
    {"20 kB over 20 kB", 20000, 20000},
    {"2 kB over 30 kB", 30000, 2000},
    {"30 kB over 2 kB", 2000, 30000},
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

enum class Space { Reserved, NotReservable };

void PrintTo(Space space, std::ostream* out)
{
    *out << (space == Space::Reserved ? "space reserved" : "no reservation");
}

using Params = std::tuple<Case, size_t, Space>;

class CrashStates : public testing::TestWithParam<Params> {};

TEST_P(CrashStates, EveryStateReadsAsOldNewOrNoneAndAfterSuccessAsNew)
{
    const auto& [c, block, space] = GetParam();
    ASSERT_TRUE(fixtures::InPrivateTmpfs(MessageFilePath)) << "the drop file's folder is not a private tmpfs; run through private_var_tmp.sh";
    const std::string folder = std::filesystem::path(MessageFilePath).parent_path() / "crash-states";
    std::filesystem::create_directories(folder);
    const std::string log = folder + "/save.log";
    std::filesystem::remove(log);
    std::filesystem::remove(MessageFilePath);

    const PendingMessage old{"Ann", "Bob", Text('O', c.oldSize)};
    const PendingMessage fresh{"Bob", "Ann", Text('N', c.newSize)};
    ASSERT_TRUE(WriteMessageFile(old.From, old.To, old.Message));
    const std::string oldBytes = ReadWhole(MessageFilePath);
    ASSERT_EQ(ReadPendingMessage(MessageFilePath), old);

    ASSERT_EQ(RecordedSave(fresh, log, space == Space::Reserved), 0) << "the recorded save did not report success";
    ASSERT_EQ(ReadPendingMessage(MessageFilePath), fresh);
    const std::vector<Operation> operations = ReadLog(log);
    ASSERT_FALSE(operations.empty()) << "the recorder saw nothing of the save";
    const Replay replay = Split(oldBytes, operations, block);
    for (const std::string& call : replay.unmodelled)
        ADD_FAILURE() << "the save changed the file by a call the replay does not model: " << call;
    ASSERT_TRUE(replay.unmodelled.empty());
    // What the log says was written must be the file: else a write went unseen.
    const std::string saved = ReadWhole(MessageFilePath);
    const auto differ = std::mismatch(replay.image.begin(), replay.image.end(), saved.begin(), saved.end());
    ASSERT_TRUE(replay.image == saved) << "the recorded operations make " << replay.image.size() << " bytes, the file on disk has "
                                       << saved.size() << "; they differ from byte " << (differ.first - replay.image.begin())
                                       << ": a write went unseen";

    const Tally tally = ReadStates(replay, block, old, fresh, folder + "/state.dat");
    std::printf("%s, %zu-byte blocks, %s (%zu B over %zu B): %zu of %zu states torn, %zu of %zu after success not the new message\n",
                c.name, block, space == Space::Reserved ? "space reserved" : "no reservation", replay.image.size(),
                oldBytes.size(), tally.torn, tally.states, tally.lost, tally.afterSuccess);
    for (size_t e = 0; e < replay.epochs.size(); ++e)
        std::printf("    epoch %zu: %s\n", e + 1, replay.epochs[e].operations.empty() ? "nothing" : replay.epochs[e].operations.c_str());
    EXPECT_EQ(tally.torn, 0U) << "a torn state, the first: " << tally.firstTorn;
    EXPECT_EQ(tally.lost, 0U) << "a state after success that is not the new message, the first: " << tally.firstLost;
}

std::string NameOf(const testing::TestParamInfo<Params>& info)
{
    const auto& [c, block, space] = info.param;
    std::string name;
    for (const char* p = c.name; *p; ++p)
        if (std::isalnum(static_cast<unsigned char>(*p)))
            name += *p;
    return name + "_" + (block == 512 ? "512B" : "4KiB") + (space == Space::Reserved ? "_Reserved" : "_NotReservable");
}

INSTANTIATE_TEST_SUITE_P(Saves, CrashStates,
                         testing::Combine(testing::ValuesIn(kCases), testing::Values(size_t{512}, size_t{4096}),
                                          testing::Values(Space::Reserved, Space::NotReservable)),
                         NameOf);

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s DROP_FILE_TOOL RECORDER [GoogleTest options]\n", argv[0]);
        return 2;
    }
    g_tool = std::filesystem::absolute(argv[1]).string();
    g_recorder = std::filesystem::absolute(argv[2]).string();
    return RUN_ALL_TESTS();
}
