// The least that a thread per test costs, whatever runs on it: N threads, each named and joined
// by the one thread that starts them all, at most W at once (N and W from the arguments),
// each handing its end back through a queue as a harness's test would. No report is written.
#include <pthread.h>

#include <condition_variable>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("usage: thread_per_test N [W]\n", stderr);
    return 2;
  }
  const std::size_t count = std::strtoul(argv[1], nullptr, 10);
  const std::size_t workers = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 1;
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<std::size_t> ended;
  std::vector<std::thread> threads(count);
  std::vector<std::size_t> to_join;  // ended, joined once the next ones have started
  std::size_t started = 0;
  std::size_t finished = 0;
  while (true) {
    while (started < count && started - finished < workers) {
      const std::size_t index = started++;
      threads[index] = std::thread([&, index] {
        ::pthread_setname_np(::pthread_self(), "t00000");
        {
          const std::lock_guard lock(mutex);
          ended.push_back(index);
        }
        ready.notify_one();
      });
    }
    for (const std::size_t index : to_join) threads[index].join();
    to_join.clear();
    if (finished == count) break;
    std::unique_lock lock(mutex);
    ready.wait(lock, [&] { return !ended.empty(); });
    to_join.push_back(ended.front());
    ended.pop_front();
    ++finished;
  }
  return 0;
}
