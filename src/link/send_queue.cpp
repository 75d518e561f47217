/*
 * Runs posted send jobs in order, one at a time, with all state guarded by mutex_ and changes
 * signalled through changed_. Post queues a job and starts the thread on first use. Loop takes one
 * job at a time and calls the runner with the lock released, so posting and cancelling never wait
 * for a job. If the launcher throws, the queue switches to inline mode for good, and the posting
 * thread drains the queue itself. Stop, also run by the destructor, refuses later posts and joins
 * the thread.
 */
#include "link/send_queue.h"

#include <system_error>

SendQueue::SendQueue(Runner runner, Launcher launcher)
    : runner_(std::move(runner)), launcher_(std::move(launcher)) {}

SendQueue::~SendQueue() {
    Stop();
}

void SendQueue::Post(Job job) {
    {
        std::lock_guard lock(mutex_);
        if (stopped_) {
            return;
        }
        queue_.push_back(std::move(job));
        changed_.notify_all();
    }
    // This is called outside the lock because StartThread takes the lock itself. A false result
    // means inline mode with no job running, so this caller must run the queue.
    if (!StartThread()) {
        Loop();  // the jobs run here, each to its end, in their order
    }
}

bool SendQueue::StartThread() {
    std::lock_guard lock(mutex_);
    if (thread_.joinable()) {
        return true;
    }
    if (!inline_) {
        try {
            thread_ = launcher_([this] { Loop(); });
            return true;
        } catch (const std::system_error&) {
            // The flag is never cleared, so every later Post runs inline without trying the
            // launcher again.
            inline_ = true;
        }
    }
    return running_;  // a job already runs on this thread: it takes the new one next
}

SendQueue::Cancelled SendQueue::CancelFiles() {
    std::lock_guard lock(mutex_);
    Cancelled cancelled;
    cancelled.stopping = runningFile_;
    // The flag is raised only while a file runs, so a cancel with nothing under way is not kept
    // for a later file.
    cancel_ = cancel_ || runningFile_;
    for (auto job = queue_.begin(); job != queue_.end();) {
        if (job->kind == JobKind::kFile) {
            job = queue_.erase(job);
            ++cancelled.dropped;
        } else {
            ++job;
        }
    }
    return cancelled;
}

bool SendQueue::CancelRequested() const {
    std::lock_guard lock(mutex_);
    return cancel_;
}

bool SendQueue::TakeCancel() {
    std::lock_guard lock(mutex_);
    const bool cancel = cancel_;
    cancel_ = false;
    return cancel;
}

bool SendQueue::IsTransferring() const {
    std::lock_guard lock(mutex_);
    if (runningFile_) {
        return true;
    }
    for (const Job& job : queue_) {
        if (job.kind == JobKind::kFile) {
            return true;
        }
    }
    return false;
}

bool SendQueue::IsIdle() const {
    std::lock_guard lock(mutex_);
    return !running_ && queue_.empty();
}

void SendQueue::Stop() {
    std::thread thread;
    {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        queue_.clear();
        cancel_ = cancel_ || runningFile_;
        changed_.notify_all();
        // The thread is moved out under the lock but joined outside it, because Loop needs the
        // lock to see stopped_ and return.
        thread = std::move(thread_);
    }
    if (thread.joinable()) {
        thread.join();
    }
}

void SendQueue::Loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        if (!inline_) {
            // Inline, there is no waiting: Loop returns once the queue is empty, giving control
            // back to the poster.
            changed_.wait(lock, [this] { return stopped_ || !queue_.empty(); });
        }
        if (stopped_ || queue_.empty()) {
            return;
        }
        Job job = std::move(queue_.front());
        queue_.pop_front();
        running_ = true;
        runningFile_ = job.kind == JobKind::kFile;
        // While unlocked, running_ keeps IsIdle false. It also makes a Post made during the job
        // only queue that job, rather than start a second Loop.
        lock.unlock();
        runner_(job);
        lock.lock();
        running_ = false;
        runningFile_ = false;
        // A cancel meant for this job is cleared here, so it never stops the next one.
        cancel_ = false;
    }
}
