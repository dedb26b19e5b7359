#pragma once
// The shared temporary folder with a path-join operator, and the scoped
// environment helper.
#include <string>

#include "tests/platform/support/temp_folder.h"
#include "tests/support/scoped_env.h"

namespace velor_test {

class Temp_Folder : public wav_test::temp_folder {
 public:
  std::string operator/(const std::string& name) const { return file(name); }
};

}  // namespace velor_test
