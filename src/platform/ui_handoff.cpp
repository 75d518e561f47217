#include "platform/ui_handoff.h"

#include <utility>

UiHandoff::UiHandoff(std::thread::id uiThread) : uiThread_(uiThread) {}

UiHandoff::~UiHandoff() {
    Close();
}

void UiHandoff::SetWakeUp(WakeUp wakeUp) {
    std::lock_guard lock(wakeUpMutex_);
    wakeUp_ = std::move(wakeUp);
}

bool UiHandoff::RunOnUiThread(Task task) {
    if (std::this_thread::get_id() == uiThread_) {
        if (IsClosed()) {
            return false;
        }
        task();
        return true;
    }

    Request request{&task, State::kQueued};
    {
        std::lock_guard lock(mutex_);
        if (closed_) {
            return false;
        }
        queue_.push_back(&request);
    }
    CallWakeUp();

    std::unique_lock lock(mutex_);
    settled_.wait(
        lock, [&] { return request.state == State::kDone || request.state == State::kDropped; });
    return request.state == State::kDone;
}

std::size_t UiHandoff::Drain() {
    std::unique_lock lock(mutex_);
    const std::size_t queuedAtStart = queue_.size();
    std::size_t ran = 0;
    while (ran < queuedAtStart && !queue_.empty()) {
        Request* request = queue_.front();
        queue_.pop_front();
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
    Settle settle{request, lock, settled_};
    (*request.task)();
}

void UiHandoff::Close() {
    std::lock_guard lock(mutex_);
    if (closed_) {
        return;
    }
    closed_ = true;
    for (Request* request : queue_) {
        request->state = State::kDropped;
    }
    queue_.clear();
    settled_.notify_all();
}

bool UiHandoff::IsClosed() const {
    std::lock_guard lock(mutex_);
    return closed_;
}

void UiHandoff::CallWakeUp() {
    std::lock_guard lock(wakeUpMutex_);
    if (wakeUp_) {
        wakeUp_();
    }
}
