// What the tests of the shell windows share: $HOME, $XDG_RUNTIME_DIR and the XDG folders
// point into a folder of the test's own (nothing reaches a real desktop or a running
// console), an options store in a data folder there, and the repository's English texts.
#pragma once

#include <QByteArray>
#include <filesystem>
#include <memory>

#include "core/addressbook/options_store.h"
#include "core/lang/language.h"
#include "gui/lang/gui_language.h"
#include "support/temp_folder.h"

namespace qrv::test {

class ShellFixture {
 public:
  ShellFixture() {
    for (const char* folder : {"home", "home/Desktop", "runtime", "config", "data", "options"})
      std::filesystem::create_directories(root.Path() / folder);
    std::filesystem::permissions(root.Path() / "runtime", std::filesystem::perms::owner_all);
    Point("HOME", "home");
    Point("XDG_RUNTIME_DIR", "runtime");
    Point("XDG_CONFIG_HOME", "config");
    Point("XDG_DATA_HOME", "data");
    qunsetenv("XDG_DESKTOP_DIR");
    options = std::make_unique<OptionsStore>(root.Path() / "options");
    language = std::make_unique<Language>(std::filesystem::path(QUORVANE_SOURCE_DIR));
    started = static_cast<bool>(language->Start("English", 0));
    guiLanguage =
        std::make_unique<gui::GuiLanguage>(*language, [](const QString&, const QString&) {});
  }

  std::filesystem::path Desktop() const { return root.Path() / "home" / "Desktop"; }

  testing::TempFolder root;
  std::unique_ptr<OptionsStore> options;
  std::unique_ptr<Language> language;
  std::unique_ptr<gui::GuiLanguage> guiLanguage;
  bool started = false;

 private:
  void Point(const char* variable, const char* folder) {
    qputenv(variable, QByteArray::fromStdString((root.Path() / folder).string()));
  }
};

}  // namespace qrv::test
