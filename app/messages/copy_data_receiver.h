#pragma once
// WM_COPYDATA for a Qt window: the window listens under its title, and each
// record a later start sends (platform/instance/copy_data.h) is confirmed as
// taken once whole, handed to the window's handler on the user-interface
// thread, and then answered with the handler's result, so an answer tells
// what the window did with it. A record
// whose sender has gone by the time it is whole is dropped, so a sender that
// gave up never has its command line carried out behind its back. A record over
// kMaxCopyDataBytes is refused, and a sender that stalls is dropped after two
// seconds. When accepting fails (out of descriptors), accepting waits a
// moment rather than trying again at once.
#include "platform/instance/copy_data.h"

#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <functional>

namespace velor {

class CopyDataReceiver : public QObject {
 public:
  // Returns the answer (the message's result).
  using Handler = std::function<uint8_t(const platform::copy_data_struct&)>;
  static constexpr int kSenderTimeoutMs = 2000;
  static constexpr int kAcceptRetryMs = 100;

  explicit CopyDataReceiver(QObject* parent = nullptr);
  ~CopyDataReceiver() override;

  // Listens as a window titled `title`; false when already listening or the
  // socket cannot be made.
  bool Open(const QString& title, Handler handler);
  void Close();
  bool IsOpen() const { return endpoint_.fd() >= 0; }

 private:
  class Connection;
  void Accept();

  platform::copy_data_endpoint endpoint_;
  Handler handler_;
  QSocketNotifier* listener_ = nullptr;  // the socket notifier of the endpoint
};

}  // namespace velor
