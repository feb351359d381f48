// The dockable panel of mode buttons: one checkable button per mode that option 66 shows,
// the checked one being the mode that Connect (and a double-click) starts, and the control
// of the thumbnail size (option 38).
#pragma once

#include <QButtonGroup>
#include <QLabel>
#include <QSlider>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <string_view>

#include "core/addressbook/mode.h"

class QAction;
class QVBoxLayout;

namespace qrv::gui {

// Option 66: "code=1" or "code=0" pairs of action codes joined by commas. Modes missing from
// the text, and pairs that do not read or name no mode, keep the default's choice.
std::map<Mode, bool> ParseModeButtons(std::string_view text);

class ModePanel final : public QWidget {
  Q_OBJECT

 public:
  // Smallest and largest thumbnail the control offers.
  static constexpr int kMinThumbnailSize = 64;
  static constexpr int kMaxThumbnailSize = 320;

  explicit ModePanel(QWidget* parent = nullptr);

  // One button per action whose mode option 66 shows (the action's data is its action
  // code); the buttons follow the actions' texts, tooltips and enabled state.
  void SetModes(const std::vector<QAction*>& modeActions, const std::map<Mode, bool>& visible);
  // The mode of the checked button; none when no button is checked (or it is disabled).
  std::optional<Mode> SelectedMode() const;
  // The mode of the checked button, enabled or not (what option 16 keeps).
  std::optional<Mode> CheckedMode() const;
  // Checks the mode's button; none, or a mode without a button, leaves the panel as it is.
  // Clicking the checked button unchecks it: then no mode is selected.
  void SelectMode(std::optional<Mode> mode);

  // Option 16: the selected button as its index in the panel's order of all modes (0 = full
  // control), -1 for none; and back (an index that names no mode: none).
  static int PanelIndex(std::optional<Mode> mode);
  static std::optional<Mode> ModeAtPanelIndex(int index);

  void SetThumbnailSize(int size);
  int ThumbnailSize() const;
  // The user moved the size control (after the move ends).
  std::function<void(int size)> onThumbnailSizeChosen;
  // A mode button was double-clicked: start that mode.
  std::function<void(Mode mode)> onModeStarted;

  QLabel* SizeLabel() const { return sizeLabel_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QAbstractButton* Checked() const;

  QVBoxLayout* buttons_;
  QButtonGroup group_;
  QLabel* sizeLabel_;
  QSlider* size_;
};

}  // namespace qrv::gui
