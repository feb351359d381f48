// A console for Qt tests: a data folder of the test's own with an address book written by
// the core, the core objects, the English language of the repository, and the main window.
#pragma once

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "core/addressbook/connection_manager.h"
#include "core/lang/language.h"
#include "gui/app/console_core.h"
#include "gui/app/main_window.h"
#include "gui/lang/gui_language.h"
#include "support/temp_folder.h"

namespace qrv::test {

// The repository's own lang/ folder.
inline const std::filesystem::path kProgramFolder = QUORVANE_SOURCE_DIR;

// Writes an address book into the folder: groups and entries made by the caller on a manager
// of that file, then saved.
inline void WriteAddressBook(const std::filesystem::path& dataFolder,
                             const std::function<void(TQRVConnectionManager&)>& fill) {
  TQRVConnectionManager book(dataFolder / "connections_3.4.xml");
  fill(book);
  (void)book.SaveConnections();
}

// An entry of the address book, not yet added.
inline ConnectionPtr MakeEntry(TQRVConnectionManager& book, const std::string& caption,
                               const std::string& host, int port, const std::string& group = {}) {
  ConnectionPtr record = book.NewConnection();
  record->Edit([&](ConnectionSettings& settings) {
    settings.Caption = caption;
    settings.PeerHost = host;
    settings.FPort = port;
    settings.RenderMode = 1;
    settings.ColorDepth = 5;
    settings.FFPS = 15;
    settings.FParentGroupId = group;
  });
  return record;
}

class Console {
 public:
  // ping answers every logon's ICMP echo (true: the host is on); no ICMP leaves the test.
  explicit Console(std::unique_ptr<gui::IServerRequests> requests = nullptr,
                   const std::string& languageName = "English") {
    gui::ConsoleSetup setup;
    setup.dataFolder = folder.Path();
    setup.ping = [](const std::string&) { return true; };
    setup.requests = std::move(requests);
    setupHeld_ = std::move(setup);
    languageName_ = languageName;
  }

  // Makes the core and the window and starts it on the address book written so far.
  bool Open() {
    core = std::make_unique<gui::ConsoleCore>(std::move(setupHeld_));
    language = std::make_unique<Language>(kProgramFolder);
    if (!language->Start(languageName_, 0)) return false;
    guiLanguage = std::make_unique<gui::GuiLanguage>(
        *language, [this](const QString&, const QString& text) { languageErrors.append(text); });
    window = std::make_unique<gui::TfmMain>(*guiLanguage, *core);
    return window->Start();
  }

  ~Console() {
    window.reset();
    core.reset();
  }

  testing::TempFolder folder;
  std::unique_ptr<gui::ConsoleCore> core;
  std::unique_ptr<Language> language;
  std::unique_ptr<gui::GuiLanguage> guiLanguage;
  std::unique_ptr<gui::TfmMain> window;
  QStringList languageErrors;

 private:
  gui::ConsoleSetup setupHeld_;
  std::string languageName_;
};

// Answers the next modal dialog that opens with the function (run once it is shown).
template <typename Dialog>
void AnswerNextDialog(std::function<void(Dialog*)> answer) {
  auto* timer = new QTimer;
  timer->setInterval(20);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, answer] {
    auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr || !dialog->isVisible()) return;
    timer->stop();
    timer->deleteLater();
    answer(dialog);
  });
  timer->start();
}

}  // namespace qrv::test
