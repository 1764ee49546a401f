#include "SessionWindowPosix.h"

#include "RuntimeLockPosix.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <string>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The session's name as a part of a file name: what is not a letter, a digit or one of ".-_" is
// written as "_" (a display may be a path).
std::string NamePart(const char* value)
{
    std::string part = value != nullptr ? value : "";
    for (char& c : part) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                           || c == '.' || c == '-' || c == '_';
        if (!plain)
            c = '_';
    }
    return part;
}

std::string SessionFileStem()
{
    const char* display = std::getenv("WAYLAND_DISPLAY");
    if (display == nullptr || *display == '\0')
        display = std::getenv("DISPLAY");
    return RuntimeFilePath("brieflet-window-" + NamePart(std::getenv("XDG_SESSION_ID")) + "-" + NamePart(display));
}

bool SocketAddress(const std::string& path, sockaddr_un& address)
{
    address = {};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// Holding the lock: the socket on which the others will ask, made anew.
int Listen(const sockaddr_un& address)
{
    ::unlink(address.sun_path);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener < 0)
        return -1;
    if (::bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
        || ::listen(listener, 8) != 0) {
        ::close(listener);
        return -1;
    }
    return listener;
}

// Asks the window's process to raise its window and waits for its answer, which comes once its
// window has been raised (the connection counts even without one: the window is there).
bool AskToRaise(const sockaddr_un& address)
{
    const int asker = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (asker < 0)
        return false;
    if (::connect(asker, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        ::close(asker);
        return false;
    }
    pollfd answer{asker, POLLIN, 0};
    if (::poll(&answer, 1, 30000) > 0) {
        char done = 0;
        [[maybe_unused]] const ssize_t answered = ::read(asker, &done, 1);
    }
    ::close(asker);
    return true;
}

} // namespace

SessionWindowClaim ClaimSessionWindow()
{
    const std::string stem = SessionFileStem();
    sockaddr_un address{};
    if (stem.empty() || !SocketAddress(stem + ".socket", address))
        return {};
    // Held, open, until the program ends: the lock is the claim.
    const int lock = OpenLockFile(stem + ".lock");
    if (lock < 0)
        return {};
    // The holder makes its socket right after it gets the lock, so a start that finds the lock
    // held and no socket yet tries again for a while; after that the socket is taken to be gone
    // (removed by hand) and the window is shown without the check.
    for (int attempt = 0; attempt < 250; ++attempt) {
        if (::flock(lock, LOCK_EX | LOCK_NB) == 0)
            return {false, Listen(address)};
        if (errno != EWOULDBLOCK && errno != EINTR)
            break;
        if (AskToRaise(address)) {
            ::close(lock);
            return {true, -1};
        }
        const timespec pause{0, 20 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
    ::close(lock);
    return {};
}
