#pragma once

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// The thread a run steps on, so that the window's thread stays free to draw and to answer the
// user. It runs one job at a time; whoever hands a job over owns what the job touches again once
// Wait() has returned.
class CSimWorker {
public:
    // `ended` is called on the worker's thread after each job, once the job has returned.
    explicit CSimWorker(std::function<void()> ended);
    // Waits for the job in hand, then ends the thread.
    ~CSimWorker();
    CSimWorker(const CSimWorker&) = delete;
    CSimWorker& operator=(const CSimWorker&) = delete;

    // Hands a job over. Only when no job is in hand (after Wait()).
    void Start(std::function<void()> job);
    // True once the job handed over last has returned (its `ended` call may still be running).
    bool JobEnded() const;
    // Returns once the job in hand, and its `ended` call, are over.
    void Wait();
    // The next job comes as soon as the one in hand has ended and been collected: the thread
    // then waits for it awake for a few milliseconds before it sleeps. A thread woken from sleep
    // may have to wait for a core, often until the thread that woke it stops drawing.
    void ExpectJob() { m_expectJob.store(true, std::memory_order_relaxed); }

private:
    void Loop();

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::function<void()> m_job;
    std::function<void()> m_ended;
    bool m_busy = false;     // a job was handed over and its ended call is not over
    bool m_jobEnded = true;  // the last job has returned
    bool m_quit = false;
    std::atomic<bool> m_jobReady{false};  // m_job is set
    std::atomic<bool> m_expectJob{false}; // ExpectJob since the last Start
    std::thread m_thread;    // last: started once everything above exists
};
