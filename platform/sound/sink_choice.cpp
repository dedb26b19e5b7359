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

// A device that is there but silent (its server stopped) may answer again
// in the play: the play starts on a silent stand-in and the device is opened
// again in the background, as for one lost in the play. One that refuses or
// is absent is not waited for (the caller chooses another, or none), nor is
// any once the play stops.
bool stands_in_for(const sound_sink& failed, bool stopped) { return !stopped && failed.timed_out(); }

// A silent sink at the clock's pace in the place of device `name`.
opened_sound_sink silent_stand_in(const sound_format& format, const std::string& name) {
  auto silent = std::make_unique<sink_null>();
  if (!silent->open(format)) return {};
  return {std::move(silent), name};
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

opened_sound_sink open_sound_sink(const sound_format& format, const std::shared_ptr<open_stopper>& stopper) {
  const auto stopped = [&stopper] { return stopper && stopper->stopped(); };
  std::string choice = sink_choice_from_environment();
  if (!choice.empty()) {
    std::unique_ptr<sound_sink> sink = make_sound_sink(choice);
    if (!sink) return {};
    sink->set_open_stopper(stopper);
    if (stopped()) return {};
    if (sink->open(format)) return {std::move(sink), ""};
    if (stands_in_for(*sink, stopped())) return silent_stand_in(format, choice);
    return {};
  }
  auto pulse = std::make_unique<sink_pulse>();
  pulse->set_open_stopper(stopper);
  if (!stopped() && pulse->open(format)) return {std::move(pulse), ""};
  if (stopped()) return {};
  // ALSA's default device goes through the same server when it runs: one
  // that does not answer would hold ALSA for ever.
  if (stands_in_for(*pulse, stopped())) return silent_stand_in(format, pulse->name());
  auto alsa = std::make_unique<sink_alsa>();
  if (alsa->open(format)) return {std::move(alsa), ""};
  auto silent = std::make_unique<sink_null>();
  if (silent->open(format)) return {std::move(silent), ""};
  return {};
}

}  // namespace platform
