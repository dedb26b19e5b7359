#pragma once
// Engine settings that one play changes for itself (a location's options,
// what an online source works out for its stream). The value a field had
// before the play's first change is kept and put back when the play is over,
// so that nothing one play set reaches the next.
#include <atomic>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace zorvi {

class option_backup {
 public:
  option_backup() = default;
  option_backup(const option_backup&) = delete;
  option_backup& operator=(const option_backup&) = delete;

  template <class T>
  void set(T& field, const T& value) {
    std::lock_guard<std::mutex> guard(lock_);
    remember(&field, [&field, old = field] { field = old; });
    field = value;
  }
  template <class T>
  void set(std::atomic<T>& field, const T& value) {
    std::lock_guard<std::mutex> guard(lock_);
    remember(&field, [&field, old = field.load()] { field = old; });
    field = value;
  }

  // Puts every changed field back, the latest change first.
  void restore() {
    std::vector<std::pair<const void*, std::function<void()>>> undo;
    {
      std::lock_guard<std::mutex> guard(lock_);
      undo.swap(undo_);
    }
    for (auto it = undo.rbegin(); it != undo.rend(); ++it) it->second();
  }

 private:
  // Only the first change of a field keeps its value.
  void remember(const void* field, std::function<void()> put_back) {
    for (const auto& entry : undo_)
      if (entry.first == field) return;
    undo_.emplace_back(field, std::move(put_back));
  }

  std::mutex lock_;
  std::vector<std::pair<const void*, std::function<void()>>> undo_;
};

}  // namespace zorvi
