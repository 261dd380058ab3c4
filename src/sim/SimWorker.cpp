#include "sim/SimWorker.h"

#include <utility>

CSimWorker::CSimWorker(std::function<void()> ended)
    : m_ended(std::move(ended)), m_thread([this] { Loop(); }) {}

CSimWorker::~CSimWorker() {
    {
        std::unique_lock lock(m_mutex);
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
        std::function<void()> job;
        {
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return m_quit || m_job != nullptr; });
            if (m_job == nullptr)
                return;
            job = std::exchange(m_job, nullptr);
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
