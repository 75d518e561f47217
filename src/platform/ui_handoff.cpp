/*
 * Lets worker threads run tasks on the UI thread and wait for the result. A worker's Request lives
 * on its own stack and is queued by pointer under m_mutex. The wake-up prompts the UI thread to
 * call Drain, which runs each request outside the lock and marks it done. The worker waits on
 * m_settled until its request is done or dropped by Close. A call from the UI thread runs its task
 * at once, since that thread cannot wait on itself.
 */
#include "platform/ui_handoff.h"

#include <utility>

UiHandoff::UiHandoff(std::thread::id uiThread) : m_uiThread(uiThread) {}

UiHandoff::~UiHandoff() {
    Close();
}

void UiHandoff::SetWakeUp(WakeUp wakeUp) {
    std::lock_guard lock(m_wakeUpMutex);
    m_wakeUp = std::move(wakeUp);
}

bool UiHandoff::RunOnUiThread(Task task) {
    if (std::this_thread::get_id() == m_uiThread) {
        if (IsClosed()) {
            return false;
        }
        task();
        return true;
    }

    Request request{&task, State::kQueued};
    {
        std::lock_guard lock(m_mutex);
        if (m_bClosed) {
            return false;
        }
        m_queue.push_back(&request);
    }
    // The wake-up is called after m_mutex is released, so it may take that mutex itself.
    CallWakeUp();

    std::unique_lock lock(m_mutex);
    m_settled.wait(
        lock, [&] { return request.state == State::kDone || request.state == State::kDropped; });
    return request.state == State::kDone;
}

std::size_t UiHandoff::Drain() {
    std::unique_lock lock(m_mutex);
    // Only what was queued on entry runs; tasks queued during this drain wait for the next one.
    // The empty check covers a Close that clears the queue while a task runs unlocked.
    const std::size_t queuedAtStart = m_queue.size();
    std::size_t ran = 0;
    while (ran < queuedAtStart && !m_queue.empty()) {
        Request* request = m_queue.front();
        m_queue.pop_front();
        RunRequest(*request, lock);
        ++ran;
    }
    return ran;
}

// Runs one request outside the lock and settles it, also when the task throws, so that its
// worker is never left waiting.
void UiHandoff::RunRequest(Request& request, std::unique_lock<std::mutex>& lock) {
    struct Settle {
        Request& request;
        std::unique_lock<std::mutex>& lock;
        std::condition_variable& settled;
        ~Settle() {
            lock.lock();
            request.state = State::kDone;
            settled.notify_all();
        }
    };
    request.state = State::kRunning;
    lock.unlock();
    Settle settle{request, lock, m_settled};
    (*request.task)();
}

void UiHandoff::Close() {
    std::lock_guard lock(m_mutex);
    if (m_bClosed) {
        return;
    }
    m_bClosed = true;
    for (Request* request : m_queue) {
        request->state = State::kDropped;
    }
    m_queue.clear();
    m_settled.notify_all();
}

bool UiHandoff::IsClosed() const {
    std::lock_guard lock(m_mutex);
    return m_bClosed;
}

void UiHandoff::CallWakeUp() {
    std::lock_guard lock(m_wakeUpMutex);
    if (m_wakeUp) {
        m_wakeUp();
    }
}
