#include "app/messages/copy_data_receiver.h"

#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <unistd.h>

namespace velor {

// One sender: read without blocking until its record is whole, tell the
// sender it was taken, hand it on, answer with what the handler made of it,
// and go.
class CopyDataReceiver::Connection : public QObject {
 public:
  Connection(int fd, CopyDataReceiver* owner)
      : QObject(owner), fd_(fd), notifier_(fd, QSocketNotifier::Read, this) {
    connect(&notifier_, &QSocketNotifier::activated, this, &Connection::Read);
    QTimer::singleShot(kSenderTimeoutMs, this, &Connection::End);
  }
  ~Connection() override { ::close(fd_); }

 private:
  void Read() {
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(fd_, buffer, sizeof buffer);
      if (n > 0) {
        reader_.feed(buffer, static_cast<size_t>(n));
        if (reader_.complete() || reader_.refused()) break;
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno == EAGAIN) return;  // more to come
      End();                                  // the sender left early
      return;
    }
    End();
    if (reader_.refused() || platform::copy_data_endpoint::sender_gone(fd_)) return;
    // Taken before it is handled: the sender's short wait covers the taking,
    // and it then waits for the result as long as the handling lasts.
    if (!platform::copy_data_endpoint::confirm_taken(fd_)) return;
    auto* owner = static_cast<CopyDataReceiver*>(parent());
    // The handler may wait for the user (a folder's scan shows its progress):
    // this connection stays until it is answered, its deletion being later.
    const uint8_t answer = owner->handler_ ? owner->handler_(reader_.record()) : 0;
    platform::copy_data_endpoint::acknowledge(fd_, answer);
  }

  // Once: the stall timer may fire while the handler waits.
  void End() {
    if (ended_) return;
    ended_ = true;
    notifier_.setEnabled(false);
    deleteLater();
  }

  int fd_;
  platform::copy_data_reader reader_;
  QSocketNotifier notifier_;
  bool ended_ = false;
};

CopyDataReceiver::CopyDataReceiver(QObject* parent) : QObject(parent) {}

CopyDataReceiver::~CopyDataReceiver() { Close(); }

bool CopyDataReceiver::Open(const QString& title, Handler handler) {
  if (IsOpen() || !endpoint_.open(title.toStdString())) return false;
  handler_ = std::move(handler);
  auto* notifier = new QSocketNotifier(endpoint_.fd(), QSocketNotifier::Read, this);
  connect(notifier, &QSocketNotifier::activated, this, &CopyDataReceiver::Accept);
  listener_ = notifier;
  return true;
}

void CopyDataReceiver::Close() {
  delete listener_;
  listener_ = nullptr;
  endpoint_.close();
}

void CopyDataReceiver::Accept() {
  for (;;) {
    const int fd = endpoint_.accept_connection();
    if (fd >= 0) {
      new Connection(fd, this);
      continue;
    }
    if (errno == EAGAIN || errno == EWOULDBLOCK) return;
    if (errno == ECONNABORTED) continue;  // that sender left; the next may wait
    // Out of descriptors or memory: the connection waits in the queue and the
    // socket stays readable, so trying again at once would spin.
    listener_->setEnabled(false);
    QTimer::singleShot(kAcceptRetryMs, listener_, [notifier = listener_] { notifier->setEnabled(true); });
    return;
  }
}

}  // namespace velor
