// velquin_quit_stand_in: a program that quits on SIGTERM in a given way, for the quit
// check of the end-to-end scripts (quit_watch in e2e_support.sh) to judge.
//   velquin_quit_stand_in WAY [SECONDS]
// Prints "ready" once SIGTERM is all it waits for, then on SIGTERM, by WAY:
//   join    wakes a thread that waits for it, which works 5 ms and ends, joins it and ends:
//           a sound quit;
//   sleep   sleeps SECONDS and ends;
//   crowd   on the processor it runs on, starts 50 threads that each work 20 ms, sleeps
//           SECONDS, joins them and ends;
//   orphan  its main thread ends, and another thread ends the process SECONDS later;
//   spin    works SECONDS of processor time and ends;
//   yield   gives its processor up (sched_yield) without sleeping, in turns with a second
//           thread on that processor that does the same, for a second and until it has
//           begun 10,000 timeslices, or for SECONDS at most, and ends;
//   orphan-yield  its main thread ends, and another thread yields as "yield" does and ends
//           the process;
//   lock-yield  its main thread waits for a lock that another thread holds while that
//           thread gives its processor up (sched_yield) in a loop for SECONDS beside a busy
//           process on it, then joins that thread and ends;
//   nice    lowers its main thread to nice 19, works for SECONDS of the clock and ends;
//   idle    lowers its main thread to the idle scheduling class (SCHED_IDLE), works for
//           SECONDS of the clock and ends;
//   deaf    takes no notice: it sleeps until it is killed.
// The yielding threads take turns on one processor so that each yield hands it over and
// each turn begins a timeslice, on an idle machine as on a busy one; 10,000 are ten times
// the bound of the scripts' quit check at a wait scale of 3, and the second lets the check,
// which reads every 10 ms or so, see the yielding. Beside busy processes the turns come far
// more slowly (a few hundred a second), so the yielding may last until SECONDS have passed.
// The lowered main thread and the lock's yielding holder work beside a busy process on their
// processor, so that they wait for it whatever the machine: each yield hands the processor
// over, and the holder runs a few microseconds a turn and never sleeps.
// That process is none of the stand-in's descendants (its parent ends at once), so what it
// runs is not the quit's, and it ends with their work.
// SECONDS may have a fraction; 1 unless given. Exit code 0, or 2 on a wrong call.
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

double CpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Works (spins) until this thread has run `seconds` on a processor.
void Work(double seconds) {
    const double end = CpuSeconds() + seconds;
    while (CpuSeconds() < end) {
    }
}

void Sleep(double seconds) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
}

std::chrono::steady_clock::time_point After(double seconds) {
    return std::chrono::steady_clock::now() +
           std::chrono::duration_cast<std::chrono::steady_clock::duration>(
               std::chrono::duration<double>(seconds));
}

// Binds the calling thread (and the threads and processes it starts later) to the processor
// it runs on.
void StayOnThisProcessor() {
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    sched_setaffinity(0, sizeof one, &one);
}

// The count of timeslices the calling thread has begun on a processor.
long Timeslices() {
    std::FILE* file = std::fopen("/proc/thread-self/schedstat", "r");
    if (file == nullptr) return 0;
    unsigned long long ran = 0, waited = 0;
    long slices = 0;
    if (std::fscanf(file, "%llu %llu %ld", &ran, &waited, &slices) != 3) slices = 0;
    std::fclose(file);
    return slices;
}

// Yields in turns with a second thread on the same processor for a second and until the
// calling thread has begun 10,000 timeslices, or for `seconds` of the clock at most.
void YieldInTurns(double seconds) {
    StayOnThisProcessor();
    const auto least = After(1.0);
    const auto end = After(seconds);
    std::atomic<bool> done{false};
    std::thread other([&] {
        while (!done && std::chrono::steady_clock::now() < end) sched_yield();
    });
    const long enough = Timeslices() + 10000;
    for (int i = 1; std::chrono::steady_clock::now() < end; ++i) {
        sched_yield();
        if (i % 64 == 0 && std::chrono::steady_clock::now() >= least && Timeslices() >= enough) {
            break;
        }
    }
    done = true;
    other.join();
}

// Starts a process that works on the calling thread's processor until the descriptor
// returned is closed (at the latest when this process ends), or for `seconds` and a little
// more at most. Its parent ends at once, so it is none of this process's descendants.
int BusyBeside(double seconds) {
    int alive[2];
    if (pipe(alive) != 0) return -1;
    const pid_t parent = fork();
    if (parent == 0) {
        if (fork() == 0) {
            close(alive[1]);
            const auto end = After(seconds + 5);
            pollfd ended{alive[0], POLLIN, 0};
            // Once the pipe's other end is closed, it reads as ready.
            while (std::chrono::steady_clock::now() < end && poll(&ended, 1, 0) == 0) {
            }
        }
        _exit(0);
    }
    close(alive[0]);
    if (parent > 0) waitpid(parent, nullptr, 0);
    return alive[1];
}

// Ends the main thread while another does `work` and then ends the process: the process
// lives on after its main thread.
template <typename Work>
[[noreturn]] void Orphan(Work work) {
    std::thread([work] {
        work();
        std::exit(0);
    }).detach();
    pthread_exit(nullptr);
}

// Works for `seconds` of the clock, however little of it on a processor.
void WorkFor(double seconds) {
    const auto end = After(seconds);
    while (std::chrono::steady_clock::now() < end) {
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(
            stderr,
            "usage: %s join|sleep|crowd|orphan|spin|yield|orphan-yield|lock-yield|nice|idle|"
            "deaf [SECONDS]\n",
            argv[0]);
        return 2;
    }
    const std::string way = argv[1];
    const double seconds = argc > 2 ? std::strtod(argv[2], nullptr) : 1.0;
    // SIGTERM blocked in every thread, so that only sigwait() takes it.
    sigset_t term;
    sigemptyset(&term);
    sigaddset(&term, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &term, nullptr);

    // The thread the sound quit wakes and joins.
    std::mutex lock;
    std::condition_variable woken;
    bool stop = false;
    std::thread waiter;
    if (way == "join") {
        waiter = std::thread([&] {
            std::unique_lock<std::mutex> held(lock);
            woken.wait(held, [&] { return stop; });
            Work(0.005);
        });
    }
    if (way == "deaf") std::signal(SIGTERM, SIG_IGN);
    std::printf("ready\n");
    std::fflush(stdout);
    if (way == "deaf") {
        for (;;) pause();
    }
    int signal = 0;
    sigwait(&term, &signal);

    if (way == "join") {
        {
            std::lock_guard<std::mutex> held(lock);
            stop = true;
        }
        woken.notify_one();
        waiter.join();
    } else if (way == "sleep") {
        Sleep(seconds);
    } else if (way == "crowd") {
        // On one processor the threads wait for it side by side, whatever the machine.
        StayOnThisProcessor();
        std::vector<std::thread> crowd;
        for (int i = 0; i < 50; ++i) crowd.emplace_back([] { Work(0.02); });
        Sleep(seconds);
        for (auto& t : crowd) t.join();
    } else if (way == "orphan") {
        Orphan([seconds] { Sleep(seconds); });
    } else if (way == "spin") {
        Work(seconds);
    } else if (way == "yield") {
        YieldInTurns(seconds);
    } else if (way == "orphan-yield") {
        Orphan([seconds] { YieldInTurns(seconds); });
    } else if (way == "lock-yield") {
        std::mutex held;
        std::promise<void> taken;
        std::thread holder([&] {
            std::lock_guard<std::mutex> hold(held);
            StayOnThisProcessor();
            const int busy = BusyBeside(seconds);
            taken.set_value();
            const auto end = After(seconds);
            while (std::chrono::steady_clock::now() < end) sched_yield();
            if (busy >= 0) close(busy);
        });
        taken.get_future().wait();
        { std::lock_guard<std::mutex> wait(held); }
        holder.join();
    } else if (way == "nice" || way == "idle") {
        StayOnThisProcessor();
        const int busy = BusyBeside(seconds);
        if (way == "nice") {
            setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), 19);
        } else {
            sched_param none{};
            sched_setscheduler(0, SCHED_IDLE, &none);
        }
        WorkFor(seconds);
        // Its end, lowered as it is, should not wait behind that process too.
        if (busy >= 0) close(busy);
    } else {
        std::fprintf(stderr, "no such way to quit: %s\n", way.c_str());
        return 2;
    }
    return 0;
}
