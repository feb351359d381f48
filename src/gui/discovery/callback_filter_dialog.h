// TfmCallbackPermissions: the black and the white list of the callback filter, loaded from
// the options when it opens and written back on OK.
#pragma once

#include <QDialog>
#include <QListWidget>
#include <QTabWidget>
#include <functional>
#include <optional>

#include "gui/lang/language_window.h"

namespace qrv {
class OptionsStore;
}

namespace qrv::gui {

class GuiLanguage;

class TfmCallbackPermissions final : public QDialog, public ILanguageWindow {
  Q_OBJECT

 public:
  TfmCallbackPermissions(GuiLanguage& language, OptionsStore& options, bool whiteList,
                         QWidget* parent = nullptr);
  void AcceptLanguage() override;

  // Asks for an entry (the range dialog by default); empty when the operator cancelled.
  std::function<std::optional<QString>(const QString& entry)> editEntry;

  QTabWidget* Tabs() const { return tabs_; }
  QListWidget* BlackList() const { return black_; }
  QListWidget* WhiteList() const { return white_; }
  // The entries of a list as stored.
  static QStringList Entries(const QListWidget* list);

  void AddEntry();
  void EditEntry();
  void DeleteEntry();
  void accept() override;

 private:
  QListWidget* CurrentList() const;
  static void SetItem(QListWidgetItem* item, const QString& entry);

  GuiLanguage& language_;
  OptionsStore& options_;
  QTabWidget* tabs_;
  QListWidget* black_;
  QListWidget* white_;
};

}  // namespace qrv::gui
