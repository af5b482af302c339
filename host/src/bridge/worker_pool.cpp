/*
 * Runs queued jobs on a fixed set of threads that share one mutex-guarded deque and a condition
 * variable. A single stop_source both wakes idle threads and is handed to each running job as its
 * token.
 */
#include "bridge/worker_pool.h"

namespace zelvo::bridge {

WorkerPool::WorkerPool(std::size_t threads)
{
    // A request for zero threads still gets one, so submitted jobs can run.
    if (threads == 0)
        threads = 1;
    m_threads.reserve(threads);
    for (std::size_t i = 0; i < threads; ++i)
        m_threads.emplace_back([this] { run(); });
}

WorkerPool::~WorkerPool()
{
    stop();
}

void WorkerPool::submit(Job job)
{
    {
        std::lock_guard lock(m_mutex);
        // After a stop, the job is destroyed unrun, together with its captures.
        if (m_stop.stop_requested())
            return;
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void WorkerPool::request_stop()
{
    std::deque<Job> dropped;
    {
        std::lock_guard lock(m_mutex);
        m_stop.request_stop();
        dropped.swap(m_jobs);
    }
    m_wake.notify_all();
    // `dropped` dies here, outside the lock: a job's captures may take locks of their own.
}

void WorkerPool::stop()
{
    request_stop();
    for (auto& thread : m_threads) {
        // The joinable check makes a second stop(), including the one in the destructor, join
        // nothing.
        if (thread.joinable())
            thread.join();
    }
}

void WorkerPool::run()
{
    auto const token = m_stop.get_token();
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [&] { return token.stop_requested() || !m_jobs.empty(); });
            // A stop ends the thread even if jobs are still queued; request_stop has already
            // swapped them out.
            if (token.stop_requested())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // The job runs outside the lock, so other threads can submit and take jobs meanwhile.
        job(token);
    }
}

} // namespace zelvo::bridge
