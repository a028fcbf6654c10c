/*
 * Reads a SOFA file by handing its bytes to a separate reader program and taking the parsed arrays
 * back over a socket pair. readSofaFile runs the stages in order: check and open the file, start
 * the program, set its limits, sendFile, receiveAnswer, reap, and then judge how it all ended.
 * Both transfer directions go through one Channel, which holds the deadline and the stop request
 * and records in `failure` why a transfer broke off. That record, the child's exit status and the
 * Answer together decide the outcome, and the order in which they are looked at matters.
 */
#include "monitor/sofa/SofaReaderProcess.h"
#include "monitor/sofa/SofaLimits.h"
#include "monitor/sofa/SofaReaderProtocol.h"
#include "zu/SanitisedBuild.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace zu::monitor
{

namespace
{

using Clock = std::chrono::steady_clock;

// Longest sleep between two looks at the stop request while the socket is idle.
constexpr int pollMilliseconds = 5;
constexpr std::size_t chunkBytes = 64 * 1024;

// Opening shared by refusals that come from running the reader, as opposed to findings about the
// file itself.
juce::String unsafe(const juce::String& detail)
{
    return "The file could not be read safely: " + detail;
}

// Owns one file descriptor and closes it once; a negative value means it holds none. It cannot be
// copied, because two owners would close the same number twice, and by then that number might
// belong to another file.
struct Descriptor
{
    explicit Descriptor(int d = -1) : fd(d) {}
    ~Descriptor() { reset(); }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    // Closes what is held before taking `d`; without an argument it only lets go, which
    // readSofaFile uses to close ends early.
    void reset(int d = -1)
    {
        if (fd >= 0)
            ::close(fd);
        fd = d;
    }
    int fd;
};

// Why a transfer broke off. `stopped` and `timedOut` make readSofaFile kill the reader at once;
// `closed` does not, because an answer may still be waiting in the socket.
enum class Failure
{
    none,
    stopped,
    timedOut,
    closed
};

// The module's end of the socket, with the stop request and the deadline.
class Channel
{
public:
    // Keeps a reference to `stop` and does not own the socket, so both have to outlive the
    // channel.
    Channel(int s, Clock::time_point until, const std::function<bool()>& stop)
        : socket(s), deadline(until), shouldStop(stop)
    {
    }

    bool send(const void* data, std::size_t bytes)
    {
        const auto* p = static_cast<const char*>(data);
        return transfer(bytes, POLLOUT,
                        [&](std::size_t left)
                        {
                            // MSG_NOSIGNAL turns a write to a reader that is gone into an error
                            // instead of a SIGPIPE, which would by default end the host process.
                            // MSG_DONTWAIT leaves the waiting to waitFor, where stop and deadline
                            // are checked.
                            const auto sent = ::send(socket, p, left, MSG_NOSIGNAL | MSG_DONTWAIT);
                            // Only a positive count moves the pointer, so a short write resumes
                            // where it ended and an error of -1 does not step backwards.
                            p += sent > 0 ? sent : 0;
                            return sent;
                        });
    }

    bool receive(void* data, std::size_t bytes)
    {
        auto* p = static_cast<char*>(data);
        return transfer(bytes, POLLIN,
                        [&](std::size_t left)
                        {
                            const auto got = ::recv(socket, p, left, MSG_DONTWAIT);
                            p += got > 0 ? got : 0;
                            return got;
                        });
    }

    template <typename T>
    bool receiveArray(std::vector<T>& values, std::uint64_t count)
    {
        // Allocates for the full count before a byte arrives; the caller has to bound `count`
        // first, as receiveAnswer does.
        values.resize((std::size_t)count);
        return count == 0 || receive(values.data(), values.size() * sizeof(T));
    }

    Failure failure = Failure::none;

private:
    // Moves `bytes` with `step` (a non-blocking send or receive that returns
    // what it moved), waiting for `event` whenever the socket has no room
    // or nothing to give.
    template <typename Step>
    bool transfer(std::size_t bytes, short event, Step&& step)
    {
        while (bytes > 0)
        {
            const auto moved = step(bytes);
            if (moved > 0)
                bytes -= (std::size_t)moved;
            else if (moved < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            {
                if (!waitFor(event))
                    return false;
            }
            else
            {
                // Reached on a hard error, or on 0 moved bytes, which for a receive means the
                // other end has closed.
                failure = Failure::closed;
                return false;
            }
        }
        return true;
    }

    bool waitFor(short events)
    {
        for (;;)
        {
            // Asked before the deadline is looked at, so a stop request wins when both apply.
            if (shouldStop && shouldStop())
            {
                failure = Failure::stopped;
                return false;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            // The cast drops fractions, so less than one whole millisecond left already counts as
            // timed out.
            if (left.count() <= 0)
            {
                failure = Failure::timedOut;
                return false;
            }
            pollfd entry{socket, events, 0};
            // Sleeps for the shorter of the poll interval and the time left: with 3 ms to go it
            // waits 3 ms, not 5. A time-out or an interrupted poll goes round the loop and checks
            // stop and deadline again.
            const int ready = ::poll(&entry, 1, (int)std::min<long long>(pollMilliseconds, left.count()));
            // Poll also wakes for a hang-up or an error, not just for the event asked for.
            if (ready > 0)
                return true; // the next call says what happened
        }
    }

    int socket;
    Clock::time_point deadline;
    const std::function<bool()>& shouldStop;
};

// Sends the request and the file's bytes from its descriptor.
bool sendFile(Channel& channel, int file, std::uint64_t size)
{
    sofaProtocol::RequestHeader header{};
    std::memcpy(header.magic, sofaProtocol::requestMagic, sizeof header.magic);
    header.fileBytes = size;
    if (!channel.send(&header, sizeof header))
        return false;
    std::vector<char> chunk(chunkBytes);
    std::uint64_t sent = 0;
    while (sent < size)
    {
        // Asks for no more than the announced size: 150000 bytes go out as 65536, 65536 and 18928.
        // Bytes appended to the file meanwhile are not sent, so the header's count stays true.
        const auto got =
            ::read(file, chunk.data(), (std::size_t)std::min<std::uint64_t>(chunkBytes, size - sent));
        if (got < 0 && errno == EINTR)
            continue;
        // Leaves channel.failure at `none`, so readSofaFile does not wait for an answer to a
        // request that was cut short.
        if (got <= 0)
            return false; // the file shrank: the reader gets less and refuses it
        if (!channel.send(chunk.data(), (std::size_t)got))
            return false;
        sent += (std::uint64_t)got;
    }
    return true;
}

// What came back. `complete` stays false for a broken or malformed exchange; when it is true,
// either `measurements` is set or `reason` holds a refusal.
struct Answer
{
    bool complete = false;
    std::optional<SofaMeasurements> measurements;
    juce::String reason;
};

// Reads the header, then the part its status announces. Each early return hands back an Answer
// with `complete` false, which readSofaFile reports as a reader without an answer.
Answer receiveAnswer(Channel& channel)
{
    namespace limits = sofaLimits;
    Answer answer;
    sofaProtocol::AnswerHeader header{};
    if (!channel.receive(&header, sizeof header) ||
        std::memcmp(header.magic, sofaProtocol::answerMagic, sizeof header.magic) != 0)
        return answer;

    if (header.status == sofaProtocol::Status::refused)
    {
        // The length comes from the reader, so it is bounded before a buffer of that size is made.
        if (header.reasonBytes > limits::maximumReasonBytes)
            return answer;
        std::vector<char> text(header.reasonBytes);
        if (!text.empty() && !channel.receive(text.data(), text.size()))
            return answer;
        answer.reason = juce::String::fromUTF8(text.data(), (int)text.size());
        // A refusal without text counts as no answer, because there would be nothing to tell the
        // user.
        answer.complete = answer.reason.isNotEmpty();
        return answer;
    }
    if (header.status != sofaProtocol::Status::measurements)
        return answer;

    // Sizes within the limits before anything is allocated for them.
    const auto m = header.measurements;
    // The two counts are compared with their limits before they are multiplied. A count of 0
    // samples gets through here and is refused later by findProblem.
    if (m == 0 || m > limits::maximumMeasurements || header.samples > limits::maximumSamples ||
        m * 2 * header.samples > limits::maximumResponseValues ||
        !(header.listenerEntries == 1 || header.listenerEntries == m) ||
        !(header.delayEntries == 1 || header.delayEntries == m))
        return answer;
    SofaMeasurements s;
    s.measurements = m;
    s.samples = header.samples;
    s.sampleRate = header.sampleRate;
    // The same order as in sendMeasurements; the stream carries no marks between arrays, so
    // swapping two would fill them with each other's values. One listener count sizes positions,
    // views and ups alike.
    if (!channel.receiveArray(s.sourcePositions, m * 3) ||
        !channel.receiveArray(s.listenerPositions, header.listenerEntries * 3) ||
        !channel.receiveArray(s.listenerViews, header.listenerEntries * 3) ||
        !channel.receiveArray(s.listenerUps, header.listenerEntries * 3) ||
        !channel.receiveArray(s.delays, header.delayEntries * 2) ||
        !channel.receiveArray(s.responses, m * 2 * s.samples))
        return answer;
    // Handed over only once the last array is in, so a stream that ends early leaves no
    // half-filled measurements.
    answer.measurements = std::move(s);
    answer.complete = true;
    return answer;
}

// Waits for the reader to end (killing it when it lingers) and reaps it.
struct Ending
{
    bool reaped = false;
    bool killed = false; // by us
    int status = 0;
    std::uint64_t peakBytes = 0;
};

// Collects the child so that no zombie stays behind. Unless `killNow` is set, it is polled for up
// to 100 ms and killed only if still running. `status` and `peakBytes` mean something only when
// `reaped` is true.
Ending reap(pid_t pid, bool killNow)
{
    Ending ending;
    rusage usage{};
    if (!killNow)
    {
        // It has answered, or closed its end: give it a moment to exit.
        const auto until = Clock::now() + std::chrono::milliseconds(100);
        while (Clock::now() < until)
        {
            const auto done = ::wait4(pid, &ending.status, WNOHANG, &usage);
            if (done == pid)
            {
                ending.reaped = true;
                // Linux gives ru_maxrss in KiB: 51200 becomes 52428800 bytes.
                ending.peakBytes = (std::uint64_t)usage.ru_maxrss * 1024;
                return ending;
            }
            if (done < 0 && errno != EINTR)
                return ending; // someone else reaped it (SIGCHLD ignored)
            ::usleep(500);
        }
    }
    ::kill(pid, SIGKILL);
    // Remembered so that this SIGKILL is not taken for the one the kernel sends at the CPU limit.
    ending.killed = true;
    for (;;)
    {
        // Blocks without a time limit, which is fine after SIGKILL since the child cannot ignore
        // it; only an interrupted wait is repeated.
        const auto done = ::wait4(pid, &ending.status, 0, &usage);
        if (done == pid)
        {
            ending.reaped = true;
            ending.peakBytes = (std::uint64_t)usage.ru_maxrss * 1024;
            return ending;
        }
        if (!(done < 0 && errno == EINTR))
            return ending;
    }
}

bool limit(pid_t pid, int resource, rlim_t value)
{
    // Soft and hard limit are equal, so the reader cannot raise its own limit again without
    // privileges.
    const rlimit limits{value, value};
    return ::prlimit(pid, (__rlimit_resource)resource, &limits, nullptr) == 0;
}

// The environment the reader gets: nothing of the host's, but a sanitiser's options.
std::vector<std::string> readerEnvironment()
{
    // Entries have the "NAME=value" form that posix_spawn expects; variables that are not set are
    // left out.
    std::vector<std::string> entries;
    for (const char* name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char* value = std::getenv(name))
            entries.push_back(std::string(name) + "=" + value);
    return entries;
}

// Takes the outcome by value and adds the reason, so what was already noted in it, such as the
// file size or the peak memory, survives a refusal.
SofaReadOutcome refused(SofaReadOutcome outcome, const juce::String& reason)
{
    outcome.reason = reason;
    return outcome;
}

} // namespace

juce::File SofaReaderSettings::defaultProgram()
{
    return juce::File::getSpecialLocation(juce::File::currentExecutableFile).getSiblingFile("ZuSofaReader");
}

double SofaReaderSettings::defaultSecondsFor(std::uint64_t fileBytes)
{
    // For 64 MiB this gives 0.75 + 2 = 2.75 s, or 11 s in a sanitised build.
    return (sanitisedBuild ? 4.0 : 1.0) * (0.75 + (double)fileBytes / (32.0 * 1024.0 * 1024.0));
}

// Each stage returns a refusal as soon as it fails, and the Descriptor objects close whatever is
// open by then. Once the program has been started, every path passes through reap before it
// returns.
SofaReadOutcome readSofaFile(const juce::String& path, const std::function<bool()>& shouldStop,
                             const SofaReaderSettings& settings)
{
    const auto started = Clock::now();
    SofaReadOutcome outcome;
    // Each return below goes through this, so `seconds` is set for refusals and stops as well.
    const auto finish = [&](SofaReadOutcome result)
    {
        result.seconds = std::chrono::duration<double>(Clock::now() - started).count();
        return result;
    };

    // What the path names, before it is opened: a device or a pipe is
    // never opened at all.
    const auto name = path.toRawUTF8();
    struct stat info;
    if (path.isEmpty() || ::stat(name, &info) != 0)
        return finish(refused(outcome, "No such file: \"" + path + "\"."));
    if (S_ISDIR(info.st_mode))
        return finish(refused(outcome, "\"" + path + "\" is a folder, not a SOFA file."));
    if (!S_ISREG(info.st_mode))
        return finish(refused(outcome, "\"" + path +
                                           "\" is not a regular file (it is a pipe, a device or a "
                                           "socket), so it cannot be a SOFA file."));

    // Opened once, and only what was opened is read.
    Descriptor file(::open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    // O_NONBLOCK keeps the open from hanging should the path have become a pipe since the first
    // look, and O_NOCTTY keeps a terminal from becoming the controlling one. `info` is filled
    // again, now from the descriptor.
    if (file.fd < 0 || ::fstat(file.fd, &info) != 0)
        return finish(refused(outcome, "\"" + path + "\" cannot be opened (" +
                                           juce::String(std::strerror(errno)) + ")."));
    // The path may name something else by now than when stat saw it; this check is about the file
    // that is really open.
    if (!S_ISREG(info.st_mode))
        return finish(refused(outcome, "\"" + path +
                                           "\" is not a regular file (it is a pipe, a device or a "
                                           "socket), so it cannot be a SOFA file."));
    // This size is announced to the reader, caps what sendFile sends and sets the default time
    // limit.
    outcome.fileBytes = (std::uint64_t)info.st_size;
    if (outcome.fileBytes == 0)
        return finish(refused(outcome, "The file is empty."));
    if (outcome.fileBytes > sofaLimits::maximumFileBytes)
        return finish(
            refused(outcome, "The file is " + juce::String((double)outcome.fileBytes / 1048576.0, 1) +
                                 " MiB; SOFA files of at most " +
                                 juce::String(sofaLimits::maximumFileBytes >> 20) + " MiB are read."));

    const auto program = settings.program.getFullPathName();
    // Gives a clear message for a broken installation; a start that fails later is still caught
    // after posix_spawn.
    if (::access(program.toRawUTF8(), X_OK) != 0)
        return finish(refused(outcome, "The SOFA reader " + program +
                                           " is missing or cannot be run; install ZuMonitor again."));

    int pair[2] = {-1, -1};
    // Close-on-exec keeps both ends out of other programs the host may start at the same time.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
        return finish(refused(outcome, unsafe("the reader could not be started.")));
    Descriptor ours(pair[0]), theirs(pair[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // File actions run in the order they are added. The socket has to be duplicated onto standard
    // input and output before everything from descriptor 3 up is closed, as that closes the
    // original.
    posix_spawn_file_actions_adddup2(&actions, theirs.fd, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, theirs.fd, STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
    posix_spawn_file_actions_addchdir_np(&actions, "/");
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    // A child inherits the calling thread's signal mask and the host's ignored signals. With an
    // empty mask and default handling, a crash or the CPU limit really ends the reader and shows
    // in its status.
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    const auto environment = readerEnvironment();
    // Holds pointers into `environment`, which therefore has to stay alive and unchanged until the
    // spawn is done.
    std::vector<char*> envp;
    for (const auto& entry : environment)
        envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    char* argv[] = {const_cast<char*>(program.toRawUTF8()), nullptr};

    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, program.toRawUTF8(), &actions, &attributes, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The module must not keep the reader's end open: as long as a copy exists here, a reader that
    // dies would not show as end of stream, and receiving would wait for the deadline.
    theirs.reset();
    if (spawned != 0)
        return finish(refused(outcome, unsafe("the reader could not be started.")));

    // The limits are in place before the reader sees a byte of the file.
    const auto seconds =
        settings.seconds > 0.0 ? settings.seconds : SofaReaderSettings::defaultSecondsFor(outcome.fileBytes);
    // A sanitiser's runtime maps terabytes and writes files of its own: a
    // sanitised reader keeps the time limits alone.
    const bool limited =
        limit(pid, RLIMIT_CPU, (rlim_t)std::ceil(seconds) + 1) && limit(pid, RLIMIT_CORE, 0) &&
        (sanitisedBuild ||
         (limit(pid, RLIMIT_FSIZE, 0) && limit(pid, RLIMIT_AS, (rlim_t)settings.addressSpaceBytes)));
    // The CPU limit is the wall-clock limit rounded up plus one: 2.75 s gives 4 s. A reader that
    // got only some of its limits is killed before anything is sent to it.
    if (!limited)
    {
        reap(pid, true);
        return finish(refused(outcome, unsafe("the reader's limits could not be set.")));
    }

    // The deadline counts from `started`, so the checks and the program's start use up part of the
    // time.
    Channel channel(ours.fd,
                    started +
                        std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)),
                    shouldStop);
    Answer answer;
    // A reader that stops taking the file early may still have answered.
    if (sendFile(channel, file.fd, outcome.fileBytes) || channel.failure == Failure::closed)
    {
        // Cleared so that afterwards `failure` speaks of the receiving alone. After a stop or a
        // time-out this branch is skipped and the cause is kept.
        channel.failure = Failure::none;
        answer = receiveAnswer(channel);
    }
    file.reset();
    // Closed before the wait, so a reader still blocked on the socket gets an end of stream or an
    // error and can exit within its 100 ms.
    ours.reset();
    const auto failure = channel.failure;
    const auto ending = reap(pid, failure == Failure::stopped || failure == Failure::timedOut);
    outcome.readerPeakBytes = ending.peakBytes;

    if (failure == Failure::stopped)
    {
        outcome.stopped = true;
        return finish(outcome);
    }
    if (failure == Failure::timedOut)
        return finish(refused(outcome, unsafe("reading it took longer than " + juce::String(seconds, 1) +
                                              " seconds. The file is damaged or not a SOFA file.")));
    // A reader killed by reap merely for lingering does not count here, so a complete answer it
    // gave is still used.
    const bool signalled = ending.reaped && !ending.killed && WIFSIGNALED(ending.status);
    // Running out of CPU time shows as SIGXCPU or, at the hard limit, as SIGKILL; both are told as
    // taking too long.
    if (signalled && (WTERMSIG(ending.status) == SIGXCPU || WTERMSIG(ending.status) == SIGKILL))
        return finish(refused(outcome, unsafe("reading it took too long. The file is damaged or not a SOFA "
                                              "file.")));
    // Comes before the answer is looked at: what a crashed reader sent is dropped even if it looks
    // complete.
    if (signalled)
        return finish(refused(outcome, unsafe("the reader crashed on it (signal " +
                                              juce::String(WTERMSIG(ending.status)) +
                                              "). The file is damaged or not a SOFA file.")));
    if (!answer.complete)
        return finish(
            refused(outcome, unsafe("the reader ended without an answer. The file is damaged or not "
                                    "a SOFA file.")));
    // A complete answer without arrays is the reader's own refusal, passed on in its words.
    if (!answer.measurements)
        return finish(refused(outcome, answer.reason));

    // What the reader sent is checked again: a file that took it over
    // could make it send anything.
    if (const auto problem = findProblem(*answer.measurements))
        return finish(refused(outcome, juce::String::fromUTF8(problem->c_str())));
    outcome.measurements = std::move(answer.measurements);
    return finish(outcome);
}

} // namespace zu::monitor
