// The update check: an HTTP GET of the three-line version text (newest version, installer
// size in bytes, download address) from the address of option 2010. An empty address means
// the check is off.
#pragma once

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <chrono>
#include <optional>

namespace qrv::gui {

// This console's version: a version text naming a higher number announces a new one.
inline constexpr int kOwnVersion = 4120;

struct VersionText {
  int version = 0;
  qint64 size = 0;  // bytes
  QString downloadAddress;
};

// The three lines; nullopt when the version or the size is not a number or a line is
// missing.
std::optional<VersionText> ParseVersionText(const QByteArray& text);

// Whether an automatic check is due: option 23's kind (0 never, 1 daily, 2 weekly, 3 monthly)
// and the days since the last check (option 24).
bool UpdateCheckDue(int kind, int daysSinceLastCheck);

// Whether the console may offer to open the download address: only https addresses are.
bool MayOpenDownloadAddress(const QString& address);

enum class UpdateOutcome {
  kNoNewVersion,
  kNewVersion,
  kFailed,  // network error, bad answer or no usable address: nothing is shown
};

struct UpdateResult {
  UpdateOutcome outcome = UpdateOutcome::kFailed;
  VersionText text;
};

class UpdateChecker : public QObject {
  Q_OBJECT

 public:
  // The version text is a few dozen bytes; anything far larger is not one.
  static constexpr qint64 kMaxAnswerBytes = 4096;
  static constexpr std::chrono::milliseconds kTimeout{15000};

  explicit UpdateChecker(QObject* parent = nullptr);

  // Fetches the version text from the address (http or https only; anything else fails at
  // once). One check at a time: a running one is abandoned.
  void Check(const QUrl& address);
  bool Running() const { return !reply_.isNull(); }

 Q_SIGNALS:
  void Finished(const qrv::gui::UpdateResult& result);

 private:
  void OnFinished();
  void Finish(const UpdateResult& result);

  QNetworkAccessManager network_;
  QPointer<QNetworkReply> reply_;
};

}  // namespace qrv::gui
