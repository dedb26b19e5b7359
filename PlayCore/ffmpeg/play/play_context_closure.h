#pragma once
// The back-reference of a pipeline component (source, demuxer, decoders,
// outputs) to the play context that owns it. The context outlives them.
namespace zorvi {

class play_context;

class play_context_closure {
 public:
  explicit play_context_closure(play_context* ctx = nullptr) : play_context_(ctx) {}
  virtual ~play_context_closure() = default;

  play_context* get_play_context() const { return play_context_; }
  void set_play_context(play_context* ctx) { play_context_ = ctx; }

 protected:
  play_context* play_context_;
};

}  // namespace zorvi
