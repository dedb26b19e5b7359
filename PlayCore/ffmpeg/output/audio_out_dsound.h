#pragma once
// The sound output over the DirectSound stand-in: a looping buffer of one
// second written circularly behind the play cursor; the player's volume
// becomes the buffer's attenuation, and above 100 a software gain.
#include "PlayCore/ffmpeg/output/audio_out.h"

#include <cstdint>
#include <memory>

namespace platform {
class event;
}

namespace zorvi {

class audio_out_dsound : public audio_out {
 public:
  audio_out_dsound();
  ~audio_out_dsound() override;

  int control(int cmd, void* arg) override;
  int init(int rate, int channels, int format, int flags) override;
  void uninit(int immediate) override;
  void reset() override;
  int get_space() override;
  int is_empty() override;
  int is_buffered() override;
  int play(void* data, int len, int flags) override;
  double get_delay() override;
  void pause() override;
  int resume() override;
  void notify_eof() override;
  // Plays what was written to its end and returns when it was heard, or
  // when `give_up` says so.
  void play_out(const std::function<bool()>& give_up) override;
  bool device_lost() override;
  int dump(std::ostream& out) override;

  // Help on the device-number option, to the debug output.
  static void print_help();

 private:
  struct priv;

  bool load_dsound();
  void unload_dsound();
  uint32_t play_cursor();
  int free_behind_cursor();  // bytes from the write offset up to the play cursor
  bool buffer_playing();
  int write_buffer(const unsigned char* data, int len);
  void apply_volume();

  std::unique_ptr<priv> priv_;
};

}  // namespace zorvi
