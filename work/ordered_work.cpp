#include "work/ordered_work.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "files/file_io.h"

namespace zormin {

unsigned OrderedWork::DefaultJobs() { return std::max(1u, std::thread::hardware_concurrency()); }

WorkerThreads& WorkerThreads::Shared() {
  // Never destroyed: a thread still at work when the program exits is not
  // waited for.
  static WorkerThreads* const shared = new WorkerThreads;
  return *shared;
}

bool WorkerThreads::Run(std::function<void()> task, std::function<void()> done) {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_free <= m_tasks.size()) {
    // The threads take no signal that ends the program: it is the calling
    // thread's, which knows what is under way (a temporary file to remove).
    // A thread starts with the signals its maker holds back.
    const SignalsHeld held;
    try {
      m_threads.emplace_back([this] { Loop(); });
    } catch (const std::system_error&) {
      return false;
    }
    ++m_free;
  }
  m_tasks.push_back({std::move(task), std::move(done)});
  m_wake.notify_one();
  return true;
}

void WorkerThreads::Loop() {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    while (m_tasks.empty()) m_wake.wait(lock);
    Task task = std::move(m_tasks.front());
    m_tasks.pop_front();
    --m_free;
    lock.unlock();
    task.work();
    lock.lock();
    ++m_free;
    lock.unlock();
    task.done();
    task = {};
    lock.lock();
  }
}

OrderedWork::OrderedWork(std::size_t count, unsigned jobs, std::size_t ahead, std::function<void(std::size_t)> work,
                         std::function<bool(std::size_t)> skip)
    : m_work(std::move(work)), m_skip(std::move(skip)), m_count(count), m_ahead(std::max<std::size_t>(ahead, 1)) {
  if (jobs <= 1 || count <= 1) return;
  m_done.assign(count, 0);
  m_thrown.resize(count);
  const unsigned threads = static_cast<unsigned>(std::min<std::size_t>(jobs, count));
  for (unsigned i = 0; i < threads; ++i) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      ++m_workers;
    }
    const bool running = WorkerThreads::Shared().Run([this] { Worker(); },
                                                     [this] {
                                                       // The last thing done with this object: Stop waits for it.
                                                       std::lock_guard<std::mutex> lock(m_mutex);
                                                       if (--m_workers == 0) m_gone.notify_all();
                                                     });
    if (!running) {
      // No thread to be had: the items not taken are done by the caller.
      std::lock_guard<std::mutex> lock(m_mutex);
      --m_workers;
      break;
    }
    m_threaded = true;
  }
}

void OrderedWork::Worker() {
  std::unique_lock<std::mutex> lock(m_mutex);
  for (;;) {
    while (!m_stopped && m_next < m_count && m_next >= m_awaited + m_ahead) {
      ++m_idle;
      m_room.wait(lock);
      --m_idle;
    }
    if (m_stopped || m_next >= m_count) return;
    const std::size_t index = m_next++;
    if (m_skip && m_skip(index)) continue;
    lock.unlock();
    // What the work throws (memory that ran out) is the caller's to handle,
    // in the item's turn; the worker goes on with the next.
    std::exception_ptr thrown;
    try {
      m_work(index);
    } catch (...) {
      thrown = std::current_exception();
    }
    lock.lock();
    m_thrown[index] = std::move(thrown);
    m_done[index] = 1;
    if (m_waitingFor == index) m_ready.notify_one();
  }
}

void OrderedWork::Await(std::size_t index) {
  if (!m_threaded) {
    m_work(index);
    return;
  }
  std::unique_lock<std::mutex> lock(m_mutex);
  if (index > m_awaited) {
    m_awaited = index;
    // Sleeping workers are woken once half the room ahead is free again,
    // not for every item.
    if (m_idle > 0 && m_awaited + m_ahead / 2 >= m_next) m_room.notify_all();
  }
  if (m_skip && m_skip(index)) return;
  while (m_done[index] == 0 && !m_stopped) {
    m_waitingFor = index;
    m_ready.wait(lock);
  }
  m_waitingFor = SIZE_MAX;
  // An item no worker took before the stop is done here (once stopped, the
  // workers are gone and every item they took is done).
  if (m_done[index] == 0) {
    m_done[index] = 1;
    lock.unlock();
    m_work(index);
    return;
  }
  if (m_thrown[index]) std::rethrow_exception(std::exchange(m_thrown[index], nullptr));
}

void OrderedWork::Stop() {
  std::unique_lock<std::mutex> lock(m_mutex);
  m_stopped = true;
  m_room.notify_all();
  m_ready.notify_all();
  while (m_workers > 0) m_gone.wait(lock);
}

}  // namespace zormin
