// The panel of mode buttons.
#include "gui/app/mode_panel.h"

#include <algorithm>

#include <QAction>
#include <QEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <charconv>

#include "core/addressbook/option_table.h"

namespace qrv::gui {
namespace {

// Splits the text at commas, trims spaces from each piece and keeps only "code=value" pieces whose
// code reads as a whole integer naming a mode and whose value is exactly "1" or "0". A later pair
// for the same mode overwrites an earlier one: with "3=1, 3=0", mode 3 (if 3 names one) ends
// false.
std::map<Mode, bool> ParsePairs(std::string_view text) {
  std::map<Mode, bool> pairs;
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    std::string_view pair = text.substr(0, comma);
    // With no comma left, the rest becomes empty and the loop ends after this piece. An empty
    // piece, as between ",,", has no '=' and is skipped.
    text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
    while (!pair.empty() && pair.front() == ' ')
      pair.remove_prefix(1);
    while (!pair.empty() && pair.back() == ' ')
      pair.remove_suffix(1);
    const std::size_t equals = pair.find('=');
    if (equals == std::string_view::npos) continue;
    int code = 0;
    const std::string_view codeText = pair.substr(0, equals);
    const std::string_view value = pair.substr(equals + 1);
    const auto parsed = std::from_chars(codeText.data(), codeText.data() + codeText.size(), code);
    // The whole code must be digits: "3 =1" leaves a space after the number, and "12a=1" leaves a
    // letter, so both are skipped.
    if (parsed.ec != std::errc() || parsed.ptr != codeText.data() + codeText.size()) continue;
    const std::optional<Mode> mode = ModeFromActionCode(code);
    if (!mode) continue;
    // Any other value, such as "2" or an empty one, leaves the mode out.
    if (value == "1") pairs[*mode] = true;
    if (value == "0") pairs[*mode] = false;
  }
  return pairs;
}

}  // namespace

std::map<Mode, bool> ParseModeButtons(std::string_view text) {
  // The default's text decides which modes appear at all. The user's pairs only change the flag of
  // a mode the default already names, so a mode missing from the default stays hidden.
  std::map<Mode, bool> result = ParsePairs(FindOption(kOptModePanelButtons)->textDefault);
  for (const auto& [mode, visible] : ParsePairs(text)) {
    if (result.contains(mode)) result[mode] = visible;
  }
  return result;
}

ModePanel::ModePanel(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("pnModes"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 6);
  layout->setSpacing(2);
  buttons_ = new QVBoxLayout;
  buttons_->setSpacing(2);
  layout->addLayout(buttons_);
  layout->addStretch(1);
  sizeLabel_ = new QLabel(QStringLiteral("Thumbnail size"), this);
  sizeLabel_->setObjectName(QStringLiteral("lbThumbnailSize"));
  layout->addWidget(sizeLabel_);
  size_ = new QSlider(Qt::Horizontal, this);
  size_->setObjectName(QStringLiteral("tbThumbnailSize"));
  size_->setRange(kMinThumbnailSize, kMaxThumbnailSize);
  size_->setSingleStep(8);
  size_->setPageStep(32);
  layout->addWidget(size_);
  // At most one button is checked, and the checked one unchecks when clicked again.
  group_.setExclusive(false);
  // The group is not exclusive, so clicking the checked button can uncheck it. Unchecking every
  // other button by hand keeps at most one button checked.
  connect(&group_, &QButtonGroup::buttonToggled, this, [this](QAbstractButton* button, bool on) {
    if (!on) return;
    for (QAbstractButton* other : group_.buttons()) {
      if (other != button) other->setChecked(false);
    }
  });
  // A drag ends here. Other slider actions are handled by the actionTriggered connection below.
  connect(size_, &QSlider::sliderReleased, this, [this] {
    if (onThumbnailSizeChosen) onThumbnailSizeChosen(size_->value());
  });
  // Qt emits actionTriggered before the new value is applied. The queued call therefore reads the
  // value after the step has taken effect.
  connect(size_, &QSlider::actionTriggered, this, [this](int action) {
    // Keyboard and page steps end at once; dragging ends on release.
    if (action != QAbstractSlider::SliderMove && !size_->isSliderDown() && onThumbnailSizeChosen)
      QMetaObject::invokeMethod(
          this, [this] { onThumbnailSizeChosen(size_->value()); }, Qt::QueuedConnection);
  });
}

void ModePanel::SetModes(const std::vector<QAction*>& modeActions,
                         const std::map<Mode, bool>& visible) {
  // The mode is read before the buttons are deleted so that the rebuilt panel checks it again. A
  // checked but disabled button counts as none, so its check is lost.
  const std::optional<Mode> selected = SelectedMode();
  for (QAbstractButton* button : group_.buttons()) {
    group_.removeButton(button);
    delete button;
  }
  for (QAction* action : modeActions) {
    const int code = action->data().toInt();
    const std::optional<Mode> mode = ModeFromActionCode(code);
    // An action whose code names no mode, or whose mode the map lacks or marks false, gets no
    // button.
    const auto shown = mode ? visible.find(*mode) : visible.end();
    if (shown == visible.end() || !shown->second) continue;
    auto* button = new QToolButton(this);
    button->setObjectName(QStringLiteral("btnMode%1").arg(code));
    button->setCheckable(true);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button->setMinimumHeight(28);
    // The button copies the action's state now and again on each change. The button is the
    // connection's context, so the link ends when the button is deleted.
    auto follow = [button, action] {
      button->setText(action->iconText());
      button->setIcon(action->icon());
      button->setToolTip(action->toolTip());
      button->setEnabled(action->isEnabled());
    };
    follow();
    connect(action, &QAction::changed, button, follow);
    // This lets eventFilter see double-clicks on the button.
    button->installEventFilter(this);
    // The button's id is the action code, which SelectedMode, CheckedMode and SelectMode rely on.
    group_.addButton(button, code);
    buttons_->addWidget(button);
  }
  SelectMode(selected);
}

QAbstractButton* ModePanel::Checked() const {
  const QList<QAbstractButton*> buttons = group_.buttons();
  const auto found = std::find_if(buttons.begin(), buttons.end(),
                                  [](auto* button) { return button->isChecked(); });
  return found != buttons.end() ? *found : nullptr;
}

std::optional<Mode> ModePanel::SelectedMode() const {
  QAbstractButton* button = Checked();
  if (button == nullptr || !button->isEnabled()) return std::nullopt;
  return ModeFromActionCode(group_.id(button));
}

std::optional<Mode> ModePanel::CheckedMode() const {
  QAbstractButton* button = Checked();
  return button != nullptr ? ModeFromActionCode(group_.id(button)) : std::nullopt;
}

void ModePanel::SelectMode(std::optional<Mode> mode) {
  if (!mode) return;
  // A code with no button gives null, and nothing is checked.
  if (QAbstractButton* button = group_.button(ToActionCode(*mode))) button->setChecked(true);
}

// This is the mode's position in kUserModes, not its position among the visible buttons.
int ModePanel::PanelIndex(std::optional<Mode> mode) {
  if (!mode) return -1;
  const auto found = std::find(kUserModes.begin(), kUserModes.end(), *mode);
  return found != kUserModes.end() ? static_cast<int>(found - kUserModes.begin()) : -1;
}

std::optional<Mode> ModePanel::ModeAtPanelIndex(int index) {
  if (index < 0 || index >= static_cast<int>(kUserModes.size())) return std::nullopt;
  return kUserModes[static_cast<std::size_t>(index)];
}

void ModePanel::SetThumbnailSize(int size) {
  // Signals are blocked so that setting the value does not tell listeners. QSlider clamps the
  // value to 64–320, so 400 shows as 320.
  const QSignalBlocker blocker(size_);
  size_->setValue(size);
}

int ModePanel::ThumbnailSize() const {
  return size_->value();
}

bool ModePanel::eventFilter(QObject* watched, QEvent* event) {
  // A double-click on an enabled button is consumed even when its id names no mode. Disabled
  // buttons, or a panel without onModeStarted, pass the event on to the default handling.
  if (event->type() == QEvent::MouseButtonDblClick) {
    if (auto* button = qobject_cast<QAbstractButton*>(watched);
        button != nullptr && button->isEnabled() && onModeStarted) {
      if (const std::optional<Mode> mode = ModeFromActionCode(group_.id(button)))
        onModeStarted(*mode);
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace qrv::gui
