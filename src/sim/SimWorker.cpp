/*
 * Runs jobs one at a time on a single thread owned by the worker. Start stores the job and sets
 * m_busy under the mutex, then wakes Loop, which takes the job and runs it outside the lock. Loop
 * then sets m_jobEnded, calls `ended`, and only after that clears m_busy and notifies, so Wait and
 * the destructor return once both are over. ExpectJob makes the next Loop pass yield-spin briefly
 * on m_jobReady before it blocks on the condition variable.
 */
#include "sim/SimWorker.h"

#include <chrono>
#include <thread>
#include <utility>

namespace {

// Long enough for the window's thread to wake, collect a tick and hand the next one over; short
// enough that a wait for nothing costs little.
constexpr auto AwakeWait = std::chrono::milliseconds(3);

} // namespace

CSimWorker::CSimWorker(std::function<void()> ended)
    : m_ended(std::move(ended)), m_thread([this] { Loop(); }) {}

CSimWorker::~CSimWorker() {
    {
        std::unique_lock lock(m_mutex);
        // Waiting for !m_busy first lets a job in hand, and its ended call, finish before the loop
        // is told to quit.
        m_changed.wait(lock, [this] { return !m_busy; });
        m_quit = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

void CSimWorker::Start(std::function<void()> job) {
    {
        const std::lock_guard lock(m_mutex);
        m_job = std::move(job);
        m_busy = true;
        m_jobEnded = false;
        m_expectJob.store(false, std::memory_order_relaxed);
        m_jobReady.store(true, std::memory_order_release);
    }
    m_changed.notify_all();
}

bool CSimWorker::JobEnded() const {
    const std::lock_guard lock(m_mutex);
    return m_jobEnded;
}

void CSimWorker::Wait() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_busy; });
}

void CSimWorker::Loop() {
    for (;;) {
        // The exchange clears the flag, so one ExpectJob buys at most one spell of spinning.
        if (m_expectJob.exchange(false, std::memory_order_relaxed)) {
            const auto until = std::chrono::steady_clock::now() + AwakeWait;
            while (!m_jobReady.load(std::memory_order_acquire) &&
                   std::chrono::steady_clock::now() < until)
                std::this_thread::yield(); // a thread waiting for this core goes first
        }
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_quit || m_job != nullptr; });
            if (m_job == nullptr)
                return;
            job = std::exchange(m_job, nullptr);
            m_jobReady.store(false, std::memory_order_relaxed);
        }
        job();
        {
            const std::lock_guard lock(m_mutex);
            m_jobEnded = true;
        }
        if (m_ended)
            m_ended();
        {
            const std::lock_guard lock(m_mutex);
            m_busy = false;
        }
        m_changed.notify_all();
    }
}
