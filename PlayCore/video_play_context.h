#pragma once
// An abstract play-context interface that stands beside the bridge. Nothing
// implements it yet; it keeps its shape for callers to come.
class IVideoPlayContext {
 public:
  virtual ~IVideoPlayContext() = default;
  virtual int Open(const char* location) = 0;
  virtual int Close() = 0;
  virtual int Pause() = 0;
  virtual int Seek(double seconds) = 0;
  virtual int SetVolume(int volume) = 0;
  virtual int GetPosition(double& seconds) = 0;
};
