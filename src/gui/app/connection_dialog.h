// TfmConnectionOptions: the properties of one entry (Add, Properties) or, in defaults mode,
// the option defaults new entries take (Default connection properties).
#pragma once

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <vector>

#include "core/addressbook/connection.h"
#include "gui/lang/language_window.h"

namespace qrv {
class OptionsStore;
}

namespace qrv::gui {

class GuiLanguage;

// Gives the labels of the dialog's form layouts their fields as buddies, so that their access
// keys work and show as underlines.
void SetBuddies(QWidget* dialog);

class TfmConnectionOptions final : public QDialog, public ILanguageWindow {
  Q_OBJECT

 public:
  // Edits the record; entries are the address book's, offered as cascade hosts (the record
  // itself is left out).
  TfmConnectionOptions(GuiLanguage& language, ConnectionPtr record,
                       const std::vector<ConnectionPtr>& entries, QWidget* parent = nullptr);
  // Defaults mode: edits the options new entries take.
  TfmConnectionOptions(GuiLanguage& language, OptionsStore& options, QWidget* parent = nullptr);

  void AcceptLanguage() override;
  void accept() override;

  // The hint shown when OK finds the caption empty (for tests: empty when none was shown).
  const QString& LastHint() const { return lastHint_; }

  QTabWidget* Pages() const { return pages_; }

 private:
  void Build();
  void LoadRecord(const std::vector<ConnectionPtr>& entries);
  void LoadOptions();
  void StoreRecord();
  // The dialog's fields into the settings being published by StoreRecord.
  void StoreSettings(ConnectionSettings& settings) const;
  void StoreOptions();
  int ColorBits() const;
  void SetColorBits(int bits);
  std::uint32_t ChosenFlags() const;
  void SetFlags(std::uint32_t flags);

  GuiLanguage& language_;
  ConnectionPtr record_;             // null in defaults mode
  OptionsStore* options_ = nullptr;  // defaults mode only
  bool captionEdited_ = false;
  bool newRecord_ = false;
  QString lastHint_;

  QTabWidget* pages_ = nullptr;
  // Connection page.
  QWidget* connectionPage_ = nullptr;
  QLineEdit* caption_ = nullptr;
  QLineEdit* host_ = nullptr;
  QLineEdit* password_ = nullptr;
  QCheckBox* savePassword_ = nullptr;
  QCheckBox* autoLogon_ = nullptr;
  QCheckBox* allowCallback_ = nullptr;
  // General page.
  QButtonGroup viewMode_;
  QCheckBox* constProportions_ = nullptr;
  QCheckBox* advMouseScroll_ = nullptr;
  // Colour and CPU page.
  QComboBox* colorDepth_ = nullptr;
  QSlider* cpuUsage_ = nullptr;
  QSpinBox* fps_ = nullptr;
  // Additional page.
  QCheckBox* blankScreen_ = nullptr;
  QCheckBox* lockInput_ = nullptr;
  QCheckBox* captureLayered_ = nullptr;
  QCheckBox* disableComposition_ = nullptr;
  QCheckBox* removeWallpaper_ = nullptr;
  QCheckBox* lockOnDisconnect_ = nullptr;
  QCheckBox* disableDnD_ = nullptr;
  QListWidget* blankScreens_ = nullptr;
  QPushButton* clearBlankScreens_ = nullptr;
  QPushButton* removeBlankScreen_ = nullptr;
  // Cursor page.
  QComboBox* localCursor_ = nullptr;
  QComboBox* remoteCursor_ = nullptr;
  // Network page.
  QSpinBox* port_ = nullptr;
  QPushButton* resetPort_ = nullptr;
  QButtonGroup networkMode_;
  QCheckBox* cascade_ = nullptr;
  QComboBox* cascadeHost_ = nullptr;
};

}  // namespace qrv::gui
