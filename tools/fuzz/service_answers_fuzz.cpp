// The answers of the maker's services that the report thread parses: the
// upgrade configuration and the area lookup.
#include <cstddef>
#include <cstdint>
#include <string>

#include "services/area_answer.h"
#include "services/upgrade_strategy.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto strategies = ParseUpgradeStrategies(text, "0.9.0.1070");
  for (const auto& s : strategies)
    if (s.description.size() > 2 * text.size() + 10 * 16) __builtin_trap();  // the placeholder grows it boundedly
  int32_t area = -1;
  ParseAreaAnswer(text, area);
  return 0;
}
