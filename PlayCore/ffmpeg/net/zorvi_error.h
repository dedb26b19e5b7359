#pragma once
// The engine's own network failures (resolution, connect, time-outs, malformed
// replies) as error codes of one category, so that an owner can tell them from
// socket errors, which keep the system and Boost.Asio categories.
#include <boost/system/error_code.hpp>

#include <string>

namespace zorvi {

enum class zorvi_errc {
  ok = 0,
  could_not_resolve = 1,
  could_not_connect = 2,
  conn_timeout = 3,
  conn_idle_timeout = 4,
  invalid_response = 5,
};

class zorvi_error_category : public boost::system::error_category {
 public:
  zorvi_error_category() = default;
  zorvi_error_category(const zorvi_error_category&) = delete;
  zorvi_error_category& operator=(const zorvi_error_category&) = delete;
  ~zorvi_error_category() = default;

  const char* name() const noexcept override;
  std::string message(int value) const override;
};

// The one process-wide instance; codes compare their category by address.
const zorvi_error_category& get_zorvi_error_category();

inline boost::system::error_code make_zorvi_error(zorvi_errc value) {
  return boost::system::error_code(static_cast<int>(value), get_zorvi_error_category());
}

// True when ec is one of ours with that value.
inline bool is_zorvi_error(const boost::system::error_code& ec, zorvi_errc value) {
  return ec.category() == get_zorvi_error_category() && ec.value() == static_cast<int>(value);
}

}  // namespace zorvi
