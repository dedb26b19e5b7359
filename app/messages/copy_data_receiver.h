#pragma once
// WM_COPYDATA for a Qt window: the window listens under its title, and each
// record a later start sends (platform/instance/copy_data.h) is answered and
// then handed to the window's handler on the user-interface thread. At most
// 8 + 2 x 1023 bytes of a record are read (the handler uses 1023 UTF-16
// characters); a sender that stalls is dropped after two seconds.
#include "platform/instance/copy_data.h"

#include <QObject>
#include <QString>
#include <functional>

namespace velor {

class CopyDataReceiver : public QObject {
 public:
  using Handler = std::function<void(const platform::copy_data_struct&)>;
  // The bytes of a record's data that are kept.
  static constexpr uint32_t kKeepBytes = 2 * 1023;
  static constexpr int kSenderTimeoutMs = 2000;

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
  QObject* listener_ = nullptr;  // the socket notifier of the endpoint
};

}  // namespace velor
