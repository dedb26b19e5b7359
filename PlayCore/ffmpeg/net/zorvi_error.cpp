/*
 * Gives the engine's own error values their texts and supplies the one category object that marks
 * a code as theirs.
 */
#include "PlayCore/ffmpeg/net/zorvi_error.h"

namespace zorvi {

const char* zorvi_error_category::name() const noexcept { return "zorvi error"; }

std::string zorvi_error_category::message(int value) const {
  switch (static_cast<zorvi_errc>(value)) {
    case zorvi_errc::ok: return "'ok'";
    case zorvi_errc::could_not_resolve: return "'could_not_resolve'";
    case zorvi_errc::could_not_connect: return "'could_not_connect'";
    case zorvi_errc::conn_timeout: return "'conn_timeout'";
    case zorvi_errc::conn_idle_timeout: return "'conn_idle_timeout'";
    case zorvi_errc::invalid_response: return "'invalid_response'";
    default: return "unclassified";
  }
}

const zorvi_error_category& get_zorvi_error_category() {
  // Built once, on the first call, even when threads race for it; each call returns the same
  // address.
  static const zorvi_error_category instance;
  return instance;
}

}  // namespace zorvi
