// The emulated DirectSound device, its primary buffer and the library entry
// points.
#include "platform/sound/dsound.h"

#include "platform/sound/dsound_ring.h"

#include <cstdlib>

namespace platform {
namespace {

// The primary buffer only records its format: mixing happens in the sink.
class dsound_primary : public dsound_buffer {
 public:
  explicit dsound_primary(uint32_t flags) : flags_(flags) {}
  ds_result get_caps(dsound_caps& caps) override {
    caps.flags = flags_;
    return ds_ok;
  }
  ds_result set_format(const wave_format& format) override {
    format_ = format;
    return ds_ok;
  }
  ds_result get_format(wave_format& format) override {
    format = format_;
    return ds_ok;
  }
  // Refused at every call, with the region pointers and sizes left as they were, so a caller must
  // look at the result before writing through them.
  ds_result lock(uint32_t, uint32_t, void**, uint32_t*, void**, uint32_t*) override {
    return dserr_priolevelneeded;
  }
  // No lock here succeeds, so there is no region to give back.
  ds_result unlock(void*, uint32_t, void*, uint32_t) override { return dserr_invalidcall; }
  ds_result restore() override { return ds_ok; }
  ds_result play(uint32_t, uint32_t, uint32_t) override { return ds_ok; }
  ds_result stop() override { return ds_ok; }
  // Play keeps no state, so the status stays 0 even after play returned ds_ok.
  ds_result get_status(uint32_t& status) override {
    status = 0;
    return ds_ok;
  }
  ds_result get_current_position(uint32_t* play, uint32_t* write) override {
    if (play) *play = 0;
    if (write) *write = 0;
    return ds_ok;
  }
  ds_result set_current_position(uint32_t) override { return dserr_invalidcall; }
  // Both ends of the range are accepted: -10000 and 0 pass, while 1 is refused and leaves the old
  // value. The value is kept for get_volume alone and does not scale the secondary buffers.
  ds_result set_volume(int32_t volume) override {
    if (volume < dsbvolume_min || volume > dsbvolume_max) return dserr_invalidparam;
    volume_ = volume;
    return ds_ok;
  }
  ds_result get_volume(int32_t& volume) override {
    volume = volume_;
    return ds_ok;
  }
  std::shared_ptr<dsound_notify> query_notify() override { return nullptr; }

 private:
  uint32_t flags_;
  wave_format format_;
  int32_t volume_ = 0;
};

// Hands out a ring through the buffer interface while sharing it with its
// notification interface.
class dsound_ring_handle : public dsound_buffer {
 public:
  explicit dsound_ring_handle(std::shared_ptr<dsound_ring> ring) : ring_(std::move(ring)) {}
  ds_result get_caps(dsound_caps& caps) override { return ring_->get_caps(caps); }
  ds_result set_format(const wave_format& f) override { return ring_->set_format(f); }
  ds_result get_format(wave_format& f) override { return ring_->get_format(f); }
  ds_result lock(uint32_t offset, uint32_t bytes, void** r1, uint32_t* b1, void** r2,
                 uint32_t* b2) override {
    return ring_->lock(offset, bytes, r1, b1, r2, b2);
  }
  ds_result unlock(void* r1, uint32_t b1, void* r2, uint32_t b2) override {
    return ring_->unlock(r1, b1, r2, b2);
  }
  ds_result restore() override { return ring_->restore(); }
  ds_result play(uint32_t a, uint32_t b, uint32_t flags) override { return ring_->play(a, b, flags); }
  ds_result stop() override { return ring_->stop(); }
  ds_result get_status(uint32_t& s) override { return ring_->get_status(s); }
  ds_result get_current_position(uint32_t* p, uint32_t* w) override {
    return ring_->get_current_position(p, w);
  }
  ds_result set_current_position(uint32_t o) override { return ring_->set_current_position(o); }
  ds_result set_volume(int32_t v) override { return ring_->set_volume(v); }
  ds_result get_volume(int32_t& v) override { return ring_->get_volume(v); }
  // The ring is its own notification interface. The returned pointer shares ownership, so the
  // ring, its pump thread and its sink live on until both this handle and the last such pointer
  // are gone.
  std::shared_ptr<dsound_notify> query_notify() override { return ring_; }

 private:
  std::shared_ptr<dsound_ring> ring_;
};

// Holds no state, and the buffers it makes keep no reference to it, so they may outlive the
// device.
class dsound_emulated_device : public dsound_device {
 public:
  ds_result set_cooperative_level(uint64_t, uint32_t) override { return ds_ok; }
  ds_result get_caps(dsound_caps& caps) override {
    caps.flags = 0;  // a real driver, not the emulation layer
    return ds_ok;
  }
  ds_result create_sound_buffer(const dsound_buffer_desc& desc,
                                std::unique_ptr<dsound_buffer>& out) override {
    // A primary buffer gets its format later through set_format, so a size or a format in the
    // description is refused.
    if (desc.flags & dsbcaps_primarybuffer) {
      if (desc.buffer_bytes != 0 || desc.format) return dserr_invalidparam;
      out = std::make_unique<dsound_primary>(desc.flags);
      return ds_ok;
    }
    if (!desc.format || desc.buffer_bytes == 0) return dserr_invalidparam;
    std::shared_ptr<dsound_ring> ring;
    // The ring makes the finer checks and opens the sink; its codes, such as dserr_badformat or
    // dserr_nodriver, reach the caller unchanged, and out is then left alone.
    ds_result rc = dsound_ring::create(desc, ring);
    if (rc != ds_ok) return rc;
    out = std::make_unique<dsound_ring_handle>(std::move(ring));
    return ds_ok;
  }
};

}  // namespace

bool dsound_load(dsound_library& out) {
  const char* choice = std::getenv("VELOR_AUDIO_SINK");
  // getenv returns null for an unset variable, which is passed on as an empty choice. On failure
  // out keeps its old entries.
  if (!is_known_sink_choice(choice ? choice : "")) return false;
  out.create = dsound_create;
  out.enumerate = dsound_enumerate;
  return true;
}

// Any non-null id is refused without a look at its bytes.
ds_result dsound_create(const dsound_device_id* id, std::unique_ptr<dsound_device>& out) {
  if (id) return dserr_nodriver;  // only the default device exists
  out = std::make_unique<dsound_emulated_device>();
  return ds_ok;
}

ds_result dsound_enumerate(const dsound_enum_callback& callback) {
  // An empty std::function would throw when called, hence the test. The null id is the one
  // dsound_create accepts, and with a single entry the callback's answer changes nothing.
  if (callback) callback(nullptr, "Primary Sound Driver", "");
  return ds_ok;
}

}  // namespace platform
