/*
 * Builds the address and form body of a feedback message from the service values and the settings,
 * and posts them with retries. The dialog calls the builders on its own thread and SendFeedback on
 * its worker, which it ends through `stop` and `cancel`.
 */
#include "app/dialogs/feedback_request.h"

#include "app/settings/setting_cfg.h"
#include "commons/service_config.h"
#include "services/http_req_client.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <chrono>
#include <thread>

std::string feedback_client_id() { return qel::utils::service_value("feedback_client_id"); }

std::string FeedbackUrl() {
  return "https://" + qel::utils::service_value("feedback_host") + "/v2/feedback/receive.json";
}

QByteArray FeedbackBody(const QString& description, const QString& contact, const QDateTime& now) {
  const CVLSettingCfg& cfg = CVLSettingCfg::instance();
  // The time to the second tells one peer's messages apart: at 07:08:09 the identifier ends in
  // "070809".
  const QJsonObject record{{"questionid", cfg.PeerId + "-" + now.toString("yyyyMMddHHmmss")},
                           {"versioninfo", cfg.Version},
                           {"description", description},
                           {"userphone", contact}};
  return "client_id=" + QByteArray::fromStdString(feedback_client_id()) + "&data=" +
         QJsonDocument(record).toJson(QJsonDocument::Indented);
}

bool SendFeedback(const std::string& url, const QByteArray& body, const std::atomic<bool>& stop,
                  const std::shared_ptr<platform::inet_cancel>& cancel) {
  // One client serves all tries and holds the cancel object, through which another thread can
  // reach it.
  CHttpReqClient client(cancel);
  for (int attempt = 0; attempt < kFeedbackTries && !stop; ++attempt) {
    // A result of 0 or above counts as sent; a negative one leads to the pause of 20 steps.
    if (client.HttpPost(url, body.constData(), static_cast<uint32_t>(body.size())) >= 0) return true;
    // The pause, in steps short enough that closing the dialog is not held up.
    for (int waited = 0; waited < kFeedbackPauseMs && !stop; waited += 50)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}
