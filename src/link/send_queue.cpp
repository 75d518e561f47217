#include "link/send_queue.h"

#include <system_error>

SendQueue::SendQueue(Runner runner, Launcher launcher)
    : m_runner(std::move(runner)), m_launcher(std::move(launcher)) {}

SendQueue::~SendQueue() {
    Stop();
}

void SendQueue::Post(Job job) {
    {
        std::lock_guard lock(m_mutex);
        if (m_bStopped) {
            return;
        }
        m_queue.push_back(std::move(job));
        m_changed.notify_all();
    }
    if (!StartThread()) {
        Loop();  // the jobs run here, each to its end, in their order
    }
}

bool SendQueue::StartThread() {
    std::lock_guard lock(m_mutex);
    if (m_thread.joinable()) {
        return true;
    }
    if (!m_bInline) {
        try {
            m_thread = m_launcher([this] { Loop(); });
            return true;
        } catch (const std::system_error&) {
            m_bInline = true;
        }
    }
    return m_bRunning;  // a job already runs on this thread: it takes the new one next
}

SendQueue::Cancelled SendQueue::CancelFiles() {
    std::lock_guard lock(m_mutex);
    Cancelled cancelled;
    cancelled.stopping = m_bRunningFile;
    m_bCancel = m_bCancel || m_bRunningFile;
    for (auto job = m_queue.begin(); job != m_queue.end();) {
        if (job->kind == JobKind::kFile) {
            job = m_queue.erase(job);
            ++cancelled.dropped;
        } else {
            ++job;
        }
    }
    return cancelled;
}

bool SendQueue::CancelRequested() const {
    std::lock_guard lock(m_mutex);
    return m_bCancel;
}

bool SendQueue::TakeCancel() {
    std::lock_guard lock(m_mutex);
    const bool cancel = m_bCancel;
    m_bCancel = false;
    return cancel;
}

bool SendQueue::IsTransferring() const {
    std::lock_guard lock(m_mutex);
    if (m_bRunningFile) {
        return true;
    }
    for (const Job& job : m_queue) {
        if (job.kind == JobKind::kFile) {
            return true;
        }
    }
    return false;
}

bool SendQueue::IsIdle() const {
    std::lock_guard lock(m_mutex);
    return !m_bRunning && m_queue.empty();
}

void SendQueue::Stop() {
    std::thread thread;
    {
        std::lock_guard lock(m_mutex);
        m_bStopped = true;
        m_queue.clear();
        m_bCancel = m_bCancel || m_bRunningFile;
        m_changed.notify_all();
        thread = std::move(m_thread);
    }
    if (thread.joinable()) {
        thread.join();
    }
}

void SendQueue::Loop() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (!m_bInline) {
            m_changed.wait(lock, [this] { return m_bStopped || !m_queue.empty(); });
        }
        if (m_bStopped || m_queue.empty()) {
            return;
        }
        Job job = std::move(m_queue.front());
        m_queue.pop_front();
        m_bRunning = true;
        m_bRunningFile = job.kind == JobKind::kFile;
        lock.unlock();
        m_runner(job);
        lock.lock();
        m_bRunning = false;
        m_bRunningFile = false;
        m_bCancel = false;
    }
}
