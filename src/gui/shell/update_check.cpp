// Fetching and reading the version text.
#include "gui/shell/update_check.h"

#include <QNetworkRequest>
#include <QTimer>

namespace qrv::gui {

std::optional<VersionText> ParseVersionText(const QByteArray& text) {
  const QList<QByteArray> lines = text.split('\n');
  if (lines.size() < 3) return std::nullopt;
  bool versionOk = false;
  bool sizeOk = false;
  VersionText parsed;
  parsed.version = lines[0].trimmed().toInt(&versionOk);
  parsed.size = lines[1].trimmed().toLongLong(&sizeOk);
  parsed.downloadAddress = QString::fromUtf8(lines[2].trimmed());
  if (!versionOk || !sizeOk || parsed.size < 0) return std::nullopt;
  return parsed;
}

bool UpdateCheckDue(int kind, int daysSinceLastCheck) {
  switch (kind) {
    case 1:
      return daysSinceLastCheck >= 1;
    case 2:
      return daysSinceLastCheck >= 7;
    case 3:
      return daysSinceLastCheck >= 31;
    default:
      return false;
  }
}

bool MayOpenDownloadAddress(const QString& address) {
  const QUrl url(address, QUrl::StrictMode);
  return url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty();
}

UpdateChecker::UpdateChecker(QObject* parent) : QObject(parent) {
  // An https address never falls back to http through a redirect.
  network_.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
}

void UpdateChecker::Check(const QUrl& address) {
  if (reply_) {
    reply_->disconnect(this);
    reply_->abort();
    reply_->deleteLater();
  }
  const QString scheme = address.scheme();
  if (!address.isValid() || address.host().isEmpty() ||
      (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
    // Reported after the caller has returned, as a network answer would be.
    QTimer::singleShot(0, this, [this] { Finish(UpdateResult()); });
    return;
  }
  QNetworkRequest request(address);
  request.setTransferTimeout(static_cast<int>(kTimeout.count()));
  reply_ = network_.get(request);
  connect(reply_, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64) {
    if (received > kMaxAnswerBytes && reply_) reply_->abort();
  });
  connect(reply_, &QNetworkReply::finished, this, &UpdateChecker::OnFinished);
}

void UpdateChecker::OnFinished() {
  QNetworkReply* reply = reply_;
  reply_ = nullptr;
  if (reply == nullptr) return;
  reply->deleteLater();
  UpdateResult result;
  if (reply->error() != QNetworkReply::NoError) {
    Finish(result);
    return;
  }
  const QByteArray answer = reply->read(kMaxAnswerBytes + 1);
  const std::optional<VersionText> text =
      answer.size() > kMaxAnswerBytes ? std::nullopt : ParseVersionText(answer);
  if (text) {
    result.text = *text;
    result.outcome =
        text->version > kOwnVersion ? UpdateOutcome::kNewVersion : UpdateOutcome::kNoNewVersion;
  }
  Finish(result);
}

void UpdateChecker::Finish(const UpdateResult& result) {
  Q_EMIT Finished(result);
}

}  // namespace qrv::gui
