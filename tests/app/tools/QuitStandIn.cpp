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
//   yield   gives its processor up (sched_yield) for SECONDS without sleeping and ends;
//   idle    lowers its main thread to the idle scheduling class (SCHED_IDLE), works
//           SECONDS of processor time and ends;
//   deaf    takes no notice: it sleeps until it is killed.
// SECONDS may have a fraction; 1 unless given. Exit code 0, or 2 on a wrong call.
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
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

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s join|sleep|crowd|orphan|yield|idle|deaf [SECONDS]\n", argv[0]);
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
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(sched_getcpu(), &one);
        sched_setaffinity(0, sizeof one, &one);
        std::vector<std::thread> crowd;
        for (int i = 0; i < 50; ++i) crowd.emplace_back([] { Work(0.02); });
        Sleep(seconds);
        for (auto& t : crowd) t.join();
    } else if (way == "orphan") {
        std::thread([seconds] {
            Sleep(seconds);
            std::exit(0);
        }).detach();
        pthread_exit(nullptr);
    } else if (way == "yield") {
        const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (std::chrono::steady_clock::now() < end) sched_yield();
    } else if (way == "idle") {
        sched_param none{};
        sched_setscheduler(0, SCHED_IDLE, &none);
        Work(seconds);
    } else {
        std::fprintf(stderr, "no such way to quit: %s\n", way.c_str());
        return 2;
    }
    return 0;
}
