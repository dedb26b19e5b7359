#include "platform/sound/sound_sink.h"

#include "platform/sound/sink_alsa.h"
#include "platform/sound/sink_null.h"
#include "platform/sound/sink_pulse.h"
#include "platform/sound/sink_wav.h"

#include <cstdlib>

namespace platform {
namespace {

const char kWavPrefix[] = "wav:";

std::string sink_choice_from_environment() {
  const char* value = std::getenv("VELOR_AUDIO_SINK");
  return value ? value : "";
}

}  // namespace

std::unique_ptr<sound_sink> make_sound_sink(const std::string& choice) {
  if (choice == "pulse") return std::make_unique<sink_pulse>();
  if (choice == "alsa") return std::make_unique<sink_alsa>();
  if (choice == "null") return std::make_unique<sink_null>();
  if (choice.rfind(kWavPrefix, 0) == 0 && choice.size() > sizeof(kWavPrefix) - 1)
    return std::make_unique<sink_wav>(choice.substr(sizeof(kWavPrefix) - 1));
  return nullptr;
}

bool is_known_sink_choice(const std::string& choice) {
  return choice.empty() || make_sound_sink(choice) != nullptr;
}

std::unique_ptr<sound_sink> open_sound_sink(const sound_format& format,
                                            const std::shared_ptr<open_stopper>& stopper) {
  const auto stopped = [&stopper] { return stopper && stopper->stopped(); };
  std::string choice = sink_choice_from_environment();
  if (!choice.empty()) {
    std::unique_ptr<sound_sink> sink = make_sound_sink(choice);
    if (!sink) return nullptr;
    sink->set_open_stopper(stopper);
    if (stopped() || !sink->open(format)) return nullptr;
    return sink;
  }
  auto pulse = std::make_unique<sink_pulse>();
  pulse->set_open_stopper(stopper);
  if (!stopped() && pulse->open(format)) return pulse;
  if (stopped()) return nullptr;
  // ALSA's default device goes through the same server when it runs: one
  // that does not answer would hold ALSA for ever.
  if (!pulse->timed_out()) {
    auto alsa = std::make_unique<sink_alsa>();
    if (alsa->open(format)) return alsa;
  }
  auto silent = std::make_unique<sink_null>();
  if (silent->open(format)) return silent;
  return nullptr;
}

}  // namespace platform
