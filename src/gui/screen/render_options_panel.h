// pnOptions: the options panel of the remote screen window, shown over the picture. It holds
// the session's settings in tabs; the window loads it from the connection (LoadPanelOptions)
// and applies it back (ApplySettings).
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTabWidget>
#include <QToolButton>
#include <array>

#include "core/addressbook/connection.h"

class QButtonGroup;

namespace qrv::gui {

class RenderOptionsPanel final : public QFrame {
  Q_OBJECT

 public:
  explicit RenderOptionsPanel(QWidget* parent);

  // Sets every control from the connection and clears the CPU-moved mark.
  void LoadPanelOptions(const TQRVConnection& connection);

  // What the controls say.
  int ChosenColorDepth() const;  // the pixel-format ordinal
  int ChosenRenderMode() const;
  int ChosenCacheMode() const;
  std::uint32_t ChosenFlags(std::uint32_t current) const;  // bits 1, 2, 4, 16, 32, 64
  int ChosenLocalCursor() const;
  int ChosenRemoteCursor() const;
  int ChosenFps() const;

  // General
  QRadioButton* rbNormal;
  QRadioButton* rbFullscreen;
  QRadioButton* rbStretch;
  QCheckBox* cbConstProportions;
  QCheckBox* cbAdvScroll;
  QCheckBox* cbCaptureSound;
  QSlider* tbVolume;
  QCheckBox* cbFullControlCheckbox;
  // Colour and CPU
  QRadioButton* rbColor24;
  QRadioButton* rbColor16;
  QRadioButton* rbColor15;
  QRadioButton* rbColor8;
  QRadioButton* rbColor4;
  QRadioButton* rbColor1;
  QSlider* tbCPUUsage;  // 0 (top, frame rate) .. 3 (low)
  QComboBox* cbFPS;
  // Advanced
  QCheckBox* cbBlankScreen;
  QCheckBox* cbLockControl;
  QCheckBox* cbDisableAero;
  QCheckBox* cbRemoveWallpaper;
  QCheckBox* cbCaptureAlpha;
  QCheckBox* cbLockOnDisconnect;
  QCheckBox* cbDisableDnD;
  QPushButton* sbBlackScreenOptions;
  // Cursor
  QButtonGroup* rgLocalCursor;
  QButtonGroup* rgRemoteCursor;
  // Network
  QRadioButton* rbDontUseChacheing;
  QRadioButton* rbUseChacheing;

  QTabWidget* pcOptions;
  QToolButton* sbClose;
  QPushButton* btOK;
  QPushButton* btCancel;
  QPushButton* btApply;

  // The CPU track bar was moved since the panel was loaded.
  bool FCPUUsageChanged = false;

 private:
  QWidget* CreateGeneralTab();
  QWidget* CreateColorTab();
  QWidget* CreateAdvancedTab();
  QWidget* CreateCursorTab();
  QWidget* CreateNetworkTab();
};

}  // namespace qrv::gui
