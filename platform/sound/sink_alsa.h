#pragma once
// Plays through ALSA's "default" device (non-blocking). Played frames =
// frames handed minus the device's delay.
#include "platform/sound/sound_sink.h"

typedef struct _snd_pcm snd_pcm_t;

namespace platform {

class sink_alsa : public sound_sink {
 public:
  ~sink_alsa() override { close(); }
  const char* name() const override { return "alsa"; }
  bool open(const sound_format& format) override;
  bool start() override;
  void stop() override;
  // snd_pcm_pause where the device has it.
  bool pause() override;
  bool resume() override;
  void play_queued() override;
  size_t writable_bytes() override;
  size_t write(const uint8_t* data, size_t bytes) override;
  int64_t played_frames() override;
  void close() override;

 private:
  sound_format format_;
  snd_pcm_t* pcm_ = nullptr;
  int64_t handed_ = 0;
  int64_t played_ = 0;
};

}  // namespace platform
