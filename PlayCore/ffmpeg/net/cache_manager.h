#pragma once
// The engine module "cacher". It holds no cache state: each segment's block
// cache belongs to its online source.
#include "commons/module.h"
#include "commons/singleton.h"

#include <string>
#include <vector>

namespace zorvi {

class cache_manager : public qel::common::Module, public qel::common::Singleton<cache_manager> {
 public:
  using qel::common::Module::init;
  // Names the module. 0.
  virtual int init(std::vector<std::string>& args);
  int start() override;  // STARTED, 0
};

}  // namespace zorvi
