// Saves, starts and deletes of the drop file running at once, through the programs' own core
// calls, each in a process of its own, in a private folder (never the real drop file). Counts
// what must never happen: a save reported done and then lost, a start that shows a message no
// composer wrote whole (or fails because the file just went), a delete of a message the reader
// did not show, two saves that leave a mixture, a start that shows a text cut or spliced by a
// program that takes no lock and rewrites the file while the reader starts. Then kills composers
// at random points and says what each left and what the next start made of it. Exit status 1
// when any count is not zero. Built for Linux and for Windows (run there under Wine too): the
// roles are processes either way, forked here, started anew there.
//
//   exchange_stress [ROUNDS]                      (2000 by default)
//   exchange_stress --unlocked-rewriter [ROUNDS]  that case alone
#include "DropFile.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <csignal>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

std::string g_path;
std::mt19937 g_random(20261222);

// One message of one round: a role's letter and a size, from which every process makes the same
// message, one that no other round or role writes, large enough to span several reads and writes.
struct MessageRecipe {
    char role;
    int round;
    size_t size;
};

PendingMessage Message(const MessageRecipe& recipe)
{
    const std::string name = std::string(1, recipe.role) + std::to_string(recipe.round);
    PendingMessage m{name, "to " + std::to_string(recipe.round), ""};
    for (int line = 0; m.Message.size() < recipe.size; ++line)
        m.Message += (line ? "\r\n" : "") + name + " line " + std::to_string(line) + " " + std::string(60, recipe.role);
    return m;
}

MessageRecipe SomeMessage(char role, int round, size_t largest = 60000)
{
    return {role, round, std::uniform_int_distribution<size_t>(100, largest)(g_random)};
}

bool Save(const PendingMessage& m)
{
    return WriteMessageFileTo(g_path, m.From, m.To, m.Message).has_value();
}

// Waits `micros` microseconds by the clock, finer than a sleep.
void Pause(unsigned micros)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(micros);
    while (std::chrono::steady_clock::now() < until) {
    }
}

// What a program that takes no lock does: the file opened, cut to nothing and written again.
void RewriteWithoutLock(const PendingMessage& m)
{
    std::ofstream(g_path, std::ios::binary | std::ios::trunc) << FormatMessageFile(m.From, m.To, m.Message);
}

// When a role did its part, by the clock every process of the machine shares, kept beside the
// drop file for the round's parent: two numbers, its start and its end in nanoseconds.
std::string TimesPath(const char* what)
{
    return g_path + "." + what + ".times";
}

long long Clock()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void KeepTimes(const char* what, long long start, long long end)
{
    std::ofstream(TimesPath(what)) << start << ' ' << end;
}

std::pair<long long, long long> TakeTimes(const char* what)
{
    std::pair<long long, long long> times{0, 0};
    std::ifstream(TimesPath(what)) >> times.first >> times.second;
    std::filesystem::remove(TimesPath(what));
    return times;
}

// The time from the reader's read to its window on screen, where the text shows.
constexpr unsigned kShowAfter = 1000;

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

// What one process of a round does, told by a letter:
//   S  saves the first message: 0 saved, 1 failed
//   D  deletes the first message as shown: 0 deleted, 1 kept, 2 failed
//   R  starts a reader that must show one of the messages: 0 shown, 3 torn, 4 failed, 5 nothing
//   r  the same, where nothing shown is fine too: 0 for it
//   V  starts a reader at once and shows what it read once its window would be up: 0 the first
//      message shown, 6 the second, 5 nothing, 3 anything else (torn), 4 failed
//   U  rewrites the file with the first message without a lock: 0
struct Job {
    char action;
    std::vector<MessageRecipe> messages;
};

int RunJob(const Job& job)
{
    const PendingMessage first = Message(job.messages.front());
    switch (job.action) {
    case 'S':
        return Save(first) ? 0 : 1;
    case 'D': {
        auto deleted = DeleteShownMessage(first, g_path);
        return !deleted ? 2 : *deleted == DeleteOutcome::Deleted ? 0 : 1;
    }
    case 'U': {
        const long long start = Clock();
        RewriteWithoutLock(first);
        KeepTimes("rewrite", start, Clock());
        return 0;
    }
    case 'V': {
        PendingMessage shown;
        const long long start = Clock();
        const Start started = ReaderStart(shown);
        KeepTimes("read", start, Clock());
        Pause(kShowAfter);
        if (started != Start::Shown)
            return started == Start::Failed ? 4 : 5;
        return shown == first ? 0 : shown == Message(job.messages.at(1)) ? 6 : 3;
    }
    default: {
        PendingMessage shown;
        const Start started = ReaderStart(shown);
        if (started == Start::Failed)
            return 4;
        if (started == Start::Nothing)
            return job.action == 'r' ? 0 : 5;
        for (const MessageRecipe& recipe : job.messages)
            if (shown == Message(recipe))
                return 0;
        return 3;
    }
    }
}

unsigned SomePause(unsigned largest)
{
    return std::uniform_int_distribution<unsigned>(0, largest)(g_random);
}

// A role's pause after the gate: a watched reader ('V') starts at once, the others at random.
unsigned StartPause(const Job& job, unsigned spread)
{
    return job.action == 'V' ? 0 : SomePause(spread);
}

#ifdef _WIN32

// Each role is this program started again with --job; it says it is ready, waits for the gate,
// pauses, runs its job and ends with the job's status.
std::string FolderOf(unsigned long parent)
{
    return (std::filesystem::temp_directory_path() / ("brieflet-stress-" + std::to_string(parent))).string();
}

std::wstring GateName(const char* what, unsigned long parent, int round)
{
    return L"Local\\brieflet-stress-" + std::wstring(what, what + std::char_traits<char>::length(what)) + L"-" +
           std::to_wstring(parent) + L"-" + std::to_wstring(round);
}

int g_sequence = 0;

struct Gate {
    HANDLE go, ready;
    int sequence;
};

Gate OpenGate(size_t processes)
{
    const int sequence = ++g_sequence;
    return {CreateEventW(nullptr, TRUE, FALSE, GateName("go", GetCurrentProcessId(), sequence).c_str()),
            CreateSemaphoreW(nullptr, 0, static_cast<LONG>(processes), GateName("ready", GetCurrentProcessId(), sequence).c_str()),
            sequence};
}

HANDLE StartJob(const Job& job, const Gate& gate, unsigned pause)
{
    std::wstring line = L"exchange_stress --job " + std::to_wstring(GetCurrentProcessId()) + L" " +
                        std::to_wstring(gate.sequence) + L" " + std::to_wstring(pause) + L" " +
                        std::wstring(1, static_cast<wchar_t>(job.action));
    for (const MessageRecipe& recipe : job.messages)
        line += L" " + std::wstring(1, static_cast<wchar_t>(recipe.role)) + L" " + std::to_wstring(recipe.round) + L" " +
                std::to_wstring(recipe.size);
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    // Wine under load now and then fails to create a process at all; that is tried again.
    for (int attempt = 1; !CreateProcessW(self, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process);
         ++attempt) {
        if (attempt == 10) {
            std::fprintf(stderr, "cannot start a role: error %lu\n", GetLastError());
            std::exit(2);
        }
        Sleep(100);
    }
    CloseHandle(process.hThread);
    return process.hProcess;
}

// Every role started and ready before the gate opens.
void OpenWhenReady(const Gate& gate, size_t processes)
{
    for (size_t i = 0; i < processes; ++i)
        WaitForSingleObject(gate.ready, INFINITE);
    SetEvent(gate.go);
}

int EndOf(HANDLE process)
{
    WaitForSingleObject(process, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(process, &status);
    CloseHandle(process);
    return static_cast<int>(status);
}

std::vector<int> RunTogether(const std::vector<Job>& jobs, unsigned spread)
{
    const Gate gate = OpenGate(jobs.size());
    std::vector<HANDLE> processes;
    for (const Job& job : jobs)
        processes.push_back(StartJob(job, gate, StartPause(job, spread)));
    OpenWhenReady(gate, jobs.size());
    std::vector<int> statuses;
    for (HANDLE process : processes)
        statuses.push_back(EndOf(process));
    CloseHandle(gate.go);
    CloseHandle(gate.ready);
    return statuses;
}

// A composer ended (TerminateProcess, as Task Manager does) `pause` microseconds into its save.
void KillDuringSave(const MessageRecipe& recipe, unsigned pause)
{
    const Gate gate = OpenGate(1);
    HANDLE process = StartJob({'S', {recipe}}, gate, 0);
    OpenWhenReady(gate, 1);
    Pause(pause);
    TerminateProcess(process, 100);
    EndOf(process);
    CloseHandle(gate.go);
    CloseHandle(gate.ready);
}

constexpr unsigned kKillWithin = 6000;

int RunAsJob(int argc, char** argv)
{
    const unsigned long parent = std::strtoul(argv[2], nullptr, 10);
    const int sequence = std::atoi(argv[3]);
    const unsigned pause = static_cast<unsigned>(std::atoi(argv[4]));
    Job job{argv[5][0], {}};
    for (int i = 6; i + 2 < argc; i += 3)
        job.messages.push_back({argv[i][0], std::atoi(argv[i + 1]), std::strtoul(argv[i + 2], nullptr, 10)});
    g_path = FolderOf(parent) + "\\messages.dat";
    HANDLE go = OpenEventW(SYNCHRONIZE, FALSE, GateName("go", parent, sequence).c_str());
    HANDLE ready = OpenSemaphoreW(SEMAPHORE_MODIFY_STATE, FALSE, GateName("ready", parent, sequence).c_str());
    ReleaseSemaphore(ready, 1, nullptr);
    WaitForSingleObject(go, INFINITE);
    Pause(pause);
    return RunJob(job);
}

std::string MakeFolder()
{
    const std::string folder = FolderOf(GetCurrentProcessId());
    std::filesystem::create_directory(folder);
    return folder;
}

#else

std::atomic<int>* g_gate = nullptr;  // in memory shared by the round's processes

// Runs each role in a child; all start together behind the gate, each after a random pause of
// up to `spread` microseconds. Gives each child's exit status.
std::vector<int> RunTogether(const std::vector<Job>& jobs, unsigned spread)
{
    g_gate->store(0);
    std::vector<pid_t> children;
    for (const Job& job : jobs) {
        const unsigned pause = StartPause(job, spread);
        const pid_t pid = ::fork();
        if (pid == 0) {
            while (g_gate->load() == 0) {
            }
            Pause(pause);
            ::_exit(RunJob(job));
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

// A composer killed (SIGKILL) `pause` microseconds into its save.
void KillDuringSave(const MessageRecipe& recipe, unsigned pause)
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(Save(Message(recipe)) ? 0 : 1);
    ::usleep(pause);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
}

constexpr unsigned kKillWithin = 3000;

std::string MakeFolder()
{
    std::string folder = (std::filesystem::temp_directory_path() / "brieflet-stress-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr) {
        std::perror("mkdtemp");
        std::exit(2);
    }
    g_gate = static_cast<std::atomic<int>*>(
        ::mmap(nullptr, sizeof(std::atomic<int>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    new (g_gate) std::atomic<int>(0);
    return folder;
}

#endif

PendingMessage Now()
{
    return ReadPendingMessage(g_path).value_or(PendingMessage{"?", "?", "?"});
}

void StartFrom(const MessageRecipe& recipe)
{
    std::filesystem::remove(g_path);
    Save(Message(recipe));
}

struct Counts {
    int lostSaves = 0, tornShows = 0, missedShows = 0, failedStarts = 0, wrongDeletes = 0, mixedFiles = 0;
    int failedSaves = 0, failedDeletes = 0;
};

// Two readers showed A; both press "Exit and Delete Message" while a composer saves B.
void SaveWhileDeleting(int round, Counts& c)
{
    const MessageRecipe a = SomeMessage('A', round), b = SomeMessage('B', round);
    StartFrom(a);
    const auto s = RunTogether({{'D', {a}}, {'D', {a}}, {'S', {b}}}, 300);
    const PendingMessage after = Now();
    const int deletes = (s[0] == 0) + (s[1] == 0);
    if (s[2] == 0 && after != Message(b))
        ++c.lostSaves;
    // A stood at the path once, so one delete at most removed it; a second removed something
    // else. A delete that reports A gone while A is still there is wrong too.
    if (deletes > 1 || (deletes > 0 && after == Message(a)))
        ++c.wrongDeletes;
    c.failedSaves += s[2] != 0;
    c.failedDeletes += (s[0] > 1) + (s[1] > 1);
}

// A reader starts while two composers save over A.
void StartWhileSaving(int round, Counts& c)
{
    const MessageRecipe a = SomeMessage('A', round), b = SomeMessage('B', round), d = SomeMessage('C', round);
    StartFrom(a);
    const auto s = RunTogether({{'R', {a, b, d}}, {'S', {b}}, {'S', {d}}}, 300);
    c.tornShows += s[0] == 3;
    c.failedStarts += s[0] == 4;
    c.missedShows += s[0] == 5;
    c.failedSaves += (s[1] != 0) + (s[2] != 0);
    const PendingMessage after = Now();
    if (after != Message(b) && after != Message(d))
        ++c.mixedFiles;
}

// A reader starts while another deletes the message it showed.
void StartWhileDeleting(int round, Counts& c)
{
    const MessageRecipe a = SomeMessage('A', round);
    StartFrom(a);
    const auto s = RunTogether({{'r', {a}}, {'D', {a}}}, 200);
    c.tornShows += s[0] == 3;
    c.failedStarts += s[0] == 4;
    c.failedDeletes += s[1] > 1;
}

// A reader starts with A waiting; at some point between its open and its window (its show), a
// program that takes no lock rewrites the file with A2, A's first lines with more or fewer after
// them. What it shows must be A whole, A2 whole or nothing: never a text cut short or spliced.
// The one exception no reader can avoid: a read that ran while that program was still writing
// sees the file as it stood then (counted apart, by the two processes' times).
struct RewriteCounts {
    int old = 0, rewritten = 0, nothing = 0, torn = 0, failed = 0;
    int afterTheRead = 0, duringTheRead = 0, tornDuringTheRead = 0;
    int Faults() const { return torn + failed; }
};

void StartWhileRewriting(int round, RewriteCounts& r)
{
    const MessageRecipe a = SomeMessage('A', round);
    MessageRecipe a2 = SomeMessage('A', round);
    if (a2.size + 500 > a.size && a2.size < a.size + 500)
        a2.size = a.size + 500;  // a line or more apart, so the two differ
    StartFrom(a);
    const auto s = RunTogether({{'V', {a, a2}}, {'U', {a2}}}, kShowAfter + 200);
    const auto read = TakeTimes("read"), rewrite = TakeTimes("rewrite");
    const bool during = rewrite.first < read.second && read.first < rewrite.second;
    r.afterTheRead += rewrite.first >= read.second;
    r.duringTheRead += during;
    r.old += s[0] == 0;
    r.rewritten += s[0] == 6;
    r.nothing += s[0] == 5;
    (during ? r.tornDuringTheRead : r.torn) += s[0] == 3;
    r.failed += s[0] == 4;
}

void PrintRewrites(const RewriteCounts& r)
{
    std::printf("a program without a lock rewrote the file while a reader started (after its read and before "
                "its show %d times, during its read %d): A shown %d, the rewrite shown %d, nothing shown %d; a text "
                "cut or spliced shown as whole %d, failed starts %d (a read that met the write midway and showed "
                "what stood there then: %d, not counted)\n",
                r.afterTheRead, r.duringTheRead, r.old, r.rewritten, r.nothing, r.torn, r.failed, r.tornDuringTheRead);
}

// A composer killed at a random point while it saves B over A. What may be left: A whole, B
// whole, or a save that never finished, which the next start takes for no message. What must
// never be: a start that shows anything else (the new bytes over the old as if whole), a file
// with zero bytes in it (space reserved by growing the file), or anything else.
struct KillCounts {
    int old = 0, whole = 0, unfinished = 0, shownTorn = 0, zeroBytes = 0, other = 0;
    int Faults() const { return shownTorn + zeroBytes + other; }
};

std::string FileBytes(const PendingMessage& m)
{
    return FormatMessageFile(m.From, m.To, m.Message);
}

void KillWhileSaving(int round, size_t largest, KillCounts& k)
{
    const MessageRecipe a = SomeMessage('A', round, largest), b = SomeMessage('B', round, largest);
    StartFrom(a);
    KillDuringSave(b, SomePause(kKillWithin));
    std::string now;
    if (auto f = std::fopen(g_path.c_str(), "rb")) {
        char buffer[65536];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
            now.append(buffer, n);
        std::fclose(f);
    }
    PendingMessage shown;
    const Start started = ReaderStart(shown);
    if (now.find('\0') != std::string::npos)
        ++k.zeroBytes;
    else if (now == FileBytes(Message(a)))
        ++k.old;
    else if (now == FileBytes(Message(b)))
        ++k.whole;
    else if (started == Start::Shown)
        ++k.shownTorn;
    else if (started == Start::Nothing && IsUnfinishedSave(now))
        ++k.unfinished;
    else
        ++k.other;
}

} // namespace

int main(int argc, char** argv)
{
#ifdef _WIN32
    if (argc > 5 && std::string(argv[1]) == "--job")
        return RunAsJob(argc, argv);
#endif
    const bool rewritesOnly = argc > 1 && std::string(argv[1]) == "--unlocked-rewriter";
    const int rounds = argc > 1 + rewritesOnly ? std::atoi(argv[1 + rewritesOnly]) : 2000;
    const std::string folder = MakeFolder();
    g_path = (std::filesystem::path(folder) / "messages.dat").string();
    RewriteCounts r;
    if (rewritesOnly) {
        for (int round = 0; round < rounds; ++round)
            StartWhileRewriting(round, r);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
        std::printf("%d rounds\n", rounds);
        PrintRewrites(r);
        return r.Faults() == 0 ? 0 : 1;
    }

    Counts c;
    KillCounts k, small;
    for (int round = 0; round < rounds; ++round) {
        SaveWhileDeleting(round, c);
        StartWhileSaving(round, c);
        StartWhileDeleting(round, c);
        StartWhileRewriting(round, r);
        KillWhileSaving(round, 60000, k);
        KillWhileSaving(round, 3000, small);
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);

    std::printf("%d rounds of each\n", rounds);
    std::printf("  lost saves     %5d   (a save reported done, then gone though no reader showed it)\n", c.lostSaves);
    std::printf("  wrong deletes  %5d   (a delete of a message the reader did not show)\n", c.wrongDeletes);
    std::printf("  torn shows     %5d   (a start showed a message no composer wrote whole)\n", c.tornShows);
    std::printf("  missed shows   %5d   (a start showed nothing while a message stood there throughout)\n", c.missedShows);
    std::printf("  failed starts  %5d   (a start reported a failure: the file was just saved or deleted)\n", c.failedStarts);
    std::printf("  mixed files    %5d   (two saves at once left no whole message)\n", c.mixedFiles);
    std::printf("  failed saves   %5d, failed deletes %d (reported failures; not counted as faults)\n", c.failedSaves,
                c.failedDeletes);
    PrintRewrites(r);
    for (const auto& [counts, what] : {std::pair{k, "messages up to 60 kB"}, std::pair{small, "messages up to 3 kB"}})
        std::printf("composer killed while saving %s: old message whole %d, new message whole %d, "
                    "unfinished and shown as no message %d; new bytes over the old shown as a message %d, "
                    "zero bytes in the file %d, anything else %d\n",
                    what, counts.old, counts.whole, counts.unfinished, counts.shownTorn, counts.zeroBytes,
                    counts.other);
    const int faults = c.lostSaves + c.wrongDeletes + c.tornShows + c.missedShows + c.failedStarts + c.mixedFiles +
                       r.Faults() + k.Faults() + small.Faults();
    return faults == 0 ? 0 : 1;
}
