#pragma once
// Process-wide object holder: serves the object its owner installed, or builds
// one in static storage on first use.
#include <atomic>
#include <new>

namespace qel {
namespace common {

// Types whose instance must outlive every static destructor (the logger, which
// other objects may still call while the process ends) specialise this to true:
// their built-in instance is never destroyed.
template <class T>
struct Singleton_Never_Destroyed {
  static constexpr bool value = false;
};

template <class T>
class Singleton {
 public:
  static T* instance() {
    if (T* current = pointer_.load(std::memory_order_acquire)) return current;
    T* built = &built_in();
    // Someone may have installed an object meanwhile: keep theirs.
    T* expected = nullptr;
    if (pointer_.compare_exchange_strong(expected, built, std::memory_order_acq_rel)) {
      owned_.store(false);
      return built;
    }
    return expected;
  }

  // Installs p; the object installed before is deleted when it was owned.
  static void set_instance(T* p, bool owned) {
    T* previous = pointer_.exchange(p, std::memory_order_acq_rel);
    bool previous_owned = owned_.exchange(owned);
    if (previous && previous_owned && previous != p) delete previous;
  }

 private:
  static T& built_in() {
    if constexpr (Singleton_Never_Destroyed<T>::value) {
      alignas(T) static unsigned char storage[sizeof(T)];
      static T* object = new (storage) T();
      return *object;
    } else {
      static T object;
      return object;
    }
  }

  static inline std::atomic<T*> pointer_{nullptr};
  static inline std::atomic<bool> owned_{false};
};

}  // namespace common
}  // namespace qel
