// Asking, checking and telling about a new version.
#include "gui/shell/update_prompt.h"

#include <QDesktopServices>
#include <QMessageBox>
#include <chrono>

#include "core/addressbook/options_store.h"
#include "gui/lang/gui_language.h"

namespace qrv::gui {

UpdatePrompt::UpdatePrompt(GuiLanguage& language, OptionsStore& options, QWidget* parent,
                           OpenAddress openAddress)
    : QObject(parent),
      language_(language),
      options_(options),
      parent_(parent),
      openAddress_(std::move(openAddress)) {
  if (!openAddress_) openAddress_ = [](const QUrl& url) { QDesktopServices::openUrl(url); };
  connect(&checker_, &UpdateChecker::Finished, this, &UpdatePrompt::Show);
}

void UpdatePrompt::CheckAutomatically(OptionDate today) {
  if (options_.ReadText(kOptUpdateAddress).empty()) return;
  const auto days =
      (std::chrono::sys_days(today) - std::chrono::sys_days(options_.ReadDate(kOptUpdateLast)))
          .count();
  if (!UpdateCheckDue(options_.ReadInt(kOptUpdateKind), static_cast<int>(days))) return;
  const auto answer = QMessageBox::question(parent_, language_.Text("main_check_updates_caption"),
                                            language_.Text("main_check_updates_text"));
  if (answer != QMessageBox::Yes) {
    options_.WriteOption(kOptUpdateLast, OptionValue(today));
    return;
  }
  Start(today);
}

void UpdatePrompt::CheckNow(OptionDate today) {
  if (options_.ReadText(kOptUpdateAddress).empty()) {
    QMessageBox::information(parent_, language_.Text("information"),
                             language_.Text("update_address_not_set"));
    return;
  }
  Start(today);
}

void UpdatePrompt::Start(OptionDate today) {
  options_.WriteOption(kOptUpdateLast, OptionValue(today));
  checker_.Check(
      QUrl(QString::fromStdString(options_.ReadText(kOptUpdateAddress)), QUrl::StrictMode));
}

void UpdatePrompt::Show(const UpdateResult& result) {
  const qint64 kilobytes = result.text.size / 1024;
  switch (result.outcome) {
    case UpdateOutcome::kFailed:
      break;  // network errors end the check without a word
    case UpdateOutcome::kNoNewVersion:
      QMessageBox::information(parent_, language_.Text("information"),
                               language_.Text("update_no_new_version"));
      break;
    case UpdateOutcome::kNewVersion:
      if (MayOpenDownloadAddress(result.text.downloadAddress)) {
        const auto answer =
            QMessageBox::question(parent_, language_.Text("update_new_version_avalible_caption"),
                                  language_.Format("update_new_version_avalible", kilobytes));
        if (answer == QMessageBox::Yes)
          openAddress_(QUrl(result.text.downloadAddress, QUrl::StrictMode));
      } else {
        // An address that is not https could hand anyone on the way a different installer.
        QMessageBox::information(parent_, language_.Text("update_new_version_avalible_caption"),
                                 language_.Format("update_new_version_unsafe_address", kilobytes,
                                                  result.text.downloadAddress));
      }
      break;
  }
  Q_EMIT Done(result);
}

}  // namespace qrv::gui
