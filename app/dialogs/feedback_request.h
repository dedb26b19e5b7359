#pragma once
// What the feedback dialog sends to the maker's feedback service, and the
// sending itself: one form-encoded POST, tried up to four times with a pause
// of a second after each failed try.
#include "platform/inet/inet_request.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <atomic>
#include <memory>
#include <string>

constexpr int kFeedbackTries = 4;
constexpr int kFeedbackPauseMs = 1000;

// The service's fixed identifier of this program: 16 lower-case hexadecimal
// digits (the maker's value "feedback_client_id").
std::string feedback_client_id();

// "https://<feedback_host>/v2/feedback/receive.json" (sent as plain HTTP, as
// every request of the services' client).
std::string FeedbackUrl();

// "client_id=<id>&data=<record>", the record an indented JSON object of
// "questionid" (the peer identifier, "-" and `now` as yyyyMMddHHmmss),
// "versioninfo", "description" and "userphone". Nothing is percent-encoded:
// the service reads the JSON text as it stands.
QByteArray FeedbackBody(const QString& description, const QString& contact, const QDateTime& now);

// Posts the body until a try goes through (true) or four tries failed, with
// the pause after each failed try. A set `stop` (or the cancel) ends it early
// with false. Blocks: run it on a worker thread.
bool SendFeedback(const std::string& url, const QByteArray& body, const std::atomic<bool>& stop,
                  const std::shared_ptr<platform::inet_cancel>& cancel);
