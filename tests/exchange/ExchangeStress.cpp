// Saves, starts and deletes of the drop file running at once, through the programs' own core
// calls, each in a process of its own, in a private folder (never the real drop file). Counts
// what must never happen: a save reported done and then lost, a start that shows a message no
// composer wrote whole (or fails because the file just went), a delete of a message the reader
// did not show, two saves that leave a mixture. Then kills composers at random points and says
// what each left. Exit status 1 when any count is not zero.
//
//   exchange_stress [ROUNDS]     (2000 by default)
#include "DropFile.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <csignal>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

std::string g_path;
std::atomic<int>* g_gate = nullptr;  // in memory shared by the round's processes
std::mt19937 g_random(20261222);

// A message no other round or role writes, large enough to span several reads and writes.
PendingMessage Message(char role, int round, size_t size)
{
    PendingMessage m{std::string(1, role) + std::to_string(round), "to " + std::to_string(round), ""};
    for (int line = 0; m.Message.size() < size; ++line)
        m.Message += (line ? "\r\n" : "") + std::string(1, role) + std::to_string(round) + " line " + std::to_string(line) +
                     " " + std::string(60, role);
    return m;
}

size_t SomeSize(size_t largest = 150000)
{
    return std::uniform_int_distribution<size_t>(100, largest)(g_random);
}

bool Save(const PendingMessage& m)
{
    return WriteMessageFileTo(g_path, m.From, m.To, m.Message).has_value();
}

// The reader's start-up as Main does it: the existence test, the read, the decision.
enum class Start { Shown, Nothing, Failed };
Start ReaderStart(PendingMessage& shown)
{
    if (!FileExists(g_path))
        return Start::Nothing;
    auto message = ReadPendingMessage(g_path);
    if (!message)
        return Start::Failed;
    if (!IsMessageWaiting(message->Message))
        return Start::Nothing;
    shown = std::move(*message);
    return Start::Shown;
}

// Runs each role in a child; all start together behind the gate, each after a random pause of
// up to `spread` microseconds. Gives each child's exit status.
std::vector<int> RunTogether(const std::vector<std::function<int()>>& roles, int spread)
{
    g_gate->store(0);
    std::vector<pid_t> children;
    for (const auto& role : roles) {
        const unsigned pause = std::uniform_int_distribution<unsigned>(0, static_cast<unsigned>(spread))(g_random);
        const pid_t pid = ::fork();
        if (pid == 0) {
            while (g_gate->load() == 0) {
            }
            ::usleep(pause);
            ::_exit(role());
        }
        children.push_back(pid);
    }
    g_gate->store(1);
    std::vector<int> statuses;
    for (const pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        statuses.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status));
    }
    return statuses;
}

PendingMessage Now()
{
    return ReadPendingMessage(g_path).value_or(PendingMessage{"?", "?", "?"});
}

struct Counts {
    int lostSaves = 0, tornShows = 0, missedShows = 0, failedStarts = 0, wrongDeletes = 0, mixedFiles = 0;
    int failedSaves = 0, failedDeletes = 0;
};

// Two readers showed A; both press "Exit and Delete Message" while a composer saves B.
void SaveWhileDeleting(int round, Counts& c)
{
    const PendingMessage a = Message('A', round, SomeSize());
    const PendingMessage b = Message('B', round, SomeSize());
    std::filesystem::remove(g_path);
    Save(a);
    const auto deleteA = [&a] {
        auto deleted = DeleteShownMessage(a, g_path);
        return !deleted ? 2 : *deleted == DeleteOutcome::Deleted ? 0 : 1;
    };
    const auto s = RunTogether({deleteA, deleteA, [&b] { return Save(b) ? 0 : 1; }}, 300);
    const PendingMessage after = Now();
    const int deletes = (s[0] == 0) + (s[1] == 0);
    if (s[2] == 0 && after != b)
        ++c.lostSaves;
    // A stood at the path once, so one delete at most removed it; a second removed something
    // else. A delete that reports A gone while A is still there is wrong too.
    if (deletes > 1 || (deletes > 0 && after == a))
        ++c.wrongDeletes;
    c.failedSaves += s[2] != 0;
    c.failedDeletes += (s[0] > 1) + (s[1] > 1);
}

// A reader starts while two composers save over A.
void StartWhileSaving(int round, Counts& c)
{
    const PendingMessage a = Message('A', round, SomeSize());
    const PendingMessage b = Message('B', round, SomeSize());
    const PendingMessage d = Message('C', round, SomeSize());
    std::filesystem::remove(g_path);
    Save(a);
    const auto start = [&] {
        PendingMessage shown;
        const Start started = ReaderStart(shown);
        if (started == Start::Failed)
            return 4;
        if (started == Start::Nothing)
            return 5;
        return (shown == a || shown == b || shown == d) ? 0 : 3;
    };
    const auto s = RunTogether({start, [&b] { return Save(b) ? 0 : 1; }, [&d] { return Save(d) ? 0 : 1; }}, 300);
    c.tornShows += s[0] == 3;
    c.failedStarts += s[0] == 4;
    c.missedShows += s[0] == 5;
    c.failedSaves += (s[1] != 0) + (s[2] != 0);
    const PendingMessage after = Now();
    if (after != b && after != d)
        ++c.mixedFiles;
}

// A reader starts while another deletes the message it showed.
void StartWhileDeleting(int round, Counts& c)
{
    const PendingMessage a = Message('A', round, SomeSize());
    std::filesystem::remove(g_path);
    Save(a);
    const auto start = [&] {
        PendingMessage shown;
        const Start started = ReaderStart(shown);
        return started == Start::Failed ? 4 : started == Start::Nothing ? 0 : shown == a ? 0 : 3;
    };
    const auto s = RunTogether({start, [&a] { return DeleteShownMessage(a, g_path) ? 0 : 2; }}, 200);
    c.tornShows += s[0] == 3;
    c.failedStarts += s[0] == 4;
    c.failedDeletes += s[1] != 0;
}

// A composer killed at a random point while it saves B over A. What is left is A whole, B whole,
// or what the line format cannot tell from a whole message: the new bytes over the start of the
// old ones (the space beyond the old end reserved as zero bytes), cut where the kill came.
struct KillCounts {
    int old = 0, whole = 0, newOverOld = 0, other = 0;
};

std::string FileBytes(const PendingMessage& m)
{
    return FormatMessageFile(m.From, m.To, m.Message);
}

bool NewOverOld(const std::string& now, const std::string& oldBytes, const std::string& newBytes)
{
    const size_t length = std::max(oldBytes.size(), newBytes.size());
    if (now.size() != length && now.size() != newBytes.size())
        return false;
    std::string padded = oldBytes;
    padded.resize(length, '\0');
    size_t k = 0;
    while (k < now.size() && k < newBytes.size() && now[k] == newBytes[k])
        ++k;
    return now.compare(k, std::string::npos, padded, k, now.size() - k) == 0;
}

void KillWhileSaving(int round, size_t largest, KillCounts& k)
{
    const PendingMessage a = Message('A', round, SomeSize(largest));
    const PendingMessage b = Message('B', round, SomeSize(largest));
    std::filesystem::remove(g_path);
    Save(a);
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(Save(b) ? 0 : 1);
    ::usleep(std::uniform_int_distribution<unsigned>(0, 400)(g_random));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    std::string now;
    if (auto f = std::fopen(g_path.c_str(), "rb")) {
        char buffer[65536];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
            now.append(buffer, n);
        std::fclose(f);
    }
    if (now == FileBytes(a))
        ++k.old;
    else if (now == FileBytes(b))
        ++k.whole;
    else if (NewOverOld(now, FileBytes(a), FileBytes(b)))
        ++k.newOverOld;
    else
        ++k.other;
}

} // namespace

int main(int argc, char** argv)
{
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 2000;
    std::string folder = (std::filesystem::temp_directory_path() / "brieflet-stress-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) {
        std::perror("mkdtemp");
        return 2;
    }
    g_path = folder + "/messages.dat";
    g_gate = static_cast<std::atomic<int>*>(
        ::mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    new (g_gate) std::atomic<int>(0);

    Counts c;
    KillCounts k, small;
    for (int round = 0; round < rounds; ++round) {
        SaveWhileDeleting(round, c);
        StartWhileSaving(round, c);
        StartWhileDeleting(round, c);
        KillWhileSaving(round, 150000, k);
        KillWhileSaving(round, 3000, small);
    }
    std::filesystem::remove_all(folder);

    std::printf("%d rounds of each\n", rounds);
    std::printf("  lost saves     %5d   (a save reported done, then gone though no reader showed it)\n", c.lostSaves);
    std::printf("  wrong deletes  %5d   (a delete of a message the reader did not show)\n", c.wrongDeletes);
    std::printf("  torn shows     %5d   (a start showed a message no composer wrote whole)\n", c.tornShows);
    std::printf("  missed shows   %5d   (a start showed nothing while a message stood there throughout)\n", c.missedShows);
    std::printf("  failed starts  %5d   (a start reported a failure: the file was just saved or deleted)\n", c.failedStarts);
    std::printf("  mixed files    %5d   (two saves at once left no whole message)\n", c.mixedFiles);
    std::printf("  failed saves   %5d, failed deletes %d (reported failures; not counted as faults)\n", c.failedSaves,
                c.failedDeletes);
    for (const auto& [counts, what] : {std::pair{k, "messages up to 150 kB"}, std::pair{small, "messages up to 3 kB"}})
        std::printf("composer killed while saving %s: old message whole %d, new message whole %d, "
                    "new bytes over the old %d, anything else %d\n",
                    what, counts.old, counts.whole, counts.newOverOld, counts.other);
    const int faults = c.lostSaves + c.wrongDeletes + c.tornShows + c.missedShows + c.failedStarts + c.mixedFiles +
                       k.other + small.other;
    return faults == 0 ? 0 : 1;
}
