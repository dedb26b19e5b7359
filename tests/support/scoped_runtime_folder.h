#pragma once
// XDG_RUNTIME_DIR for one scope, with the process's runtime folder decided
// again under it (platform/instance/runtime_folder.h) and after it.
#include "platform/instance/runtime_folder.h"
#include "tests/support/scoped_env.h"

#include <string>

namespace velor_test {

class Scoped_Runtime_Folder {
 public:
  explicit Scoped_Runtime_Folder(const std::string& path) : env_("XDG_RUNTIME_DIR", path) {
    platform::forget_runtime_folder();
  }
  ~Scoped_Runtime_Folder() { platform::forget_runtime_folder(); }
  Scoped_Runtime_Folder(const Scoped_Runtime_Folder&) = delete;
  Scoped_Runtime_Folder& operator=(const Scoped_Runtime_Folder&) = delete;

 private:
  Scoped_Env env_;
};

}  // namespace velor_test
