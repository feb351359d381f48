// A file manager on a console against quorvane-server on loopback, for the Qt tests and
// the screenshots: the server serves a folder of the test's own as C:\, and the console's
// entry "Desk" opens file manager windows through the main window's mode command.
#pragma once

#include <QLineEdit>
#include <QStringList>
#include <QTest>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "console_fixture.h"
#include "core/addressbook/option_table.h"
#include "gui/app/feature_windows.h"
#include "gui/filetransfer/file_modes.h"
#include "gui/filetransfer/ftp_window.h"
#include "server_peer.h"
#include "support/temp_folder.h"

namespace qrv::test {

namespace fs = std::filesystem;
using gui::FtpPane;
using gui::TfmFTP;

inline constexpr int kFtpPatienceMs = 30000;

// A served folder, the server peer on it and a console with the entry "Desk" on it, and
// the file-transfer mode registered.
struct FtpConsole {
  explicit FtpConsole(std::vector<std::string> extra = {}) {
    fs::create_directories(served());
    fs::create_directories(local());
    std::vector<std::string> arguments = {"--password", "pw", "--root", served().string()};
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    server = std::make_unique<ServerPeer>(arguments);
    if (server->Port() == 0) return;
    WriteAddressBook(console.folder.Path(), [&](TQRVConnectionManager& book) {
      book.AddConnection(MakeEntry(book, "Desk", "127.0.0.1", server->Port()));
    });
    if (!console.Open()) return;
    console.core->Options().WriteOption(kOptHintWindowShowInterval, OptionValue(600));
    modes = std::make_unique<gui::FileModes>(*console.window);
    entry = console.core->Book().ConnectionByCaption("Desk");
    ready = entry != nullptr;
  }

  ~FtpConsole() { modes.reset(); }

  bool LogOn() {
    entry->TryLogin(LogonRequest().NeedLogon(true).Password("pw").UseCustomPassword(true));
    return QTest::qWaitFor([&] { return entry->LogedIn && !entry->FLoggin; }, kFtpPatienceMs);
  }

  std::vector<TfmFTP*> Windows() const {
    std::vector<TfmFTP*> windows;
    for (QWidget* window : console.window->Windows().WindowsOf(entry.get()))
      if (auto* ftp = qobject_cast<TfmFTP*>(window)) windows.push_back(ftp);
    return windows;
  }

  // Opens a window as the main window's mode command does and waits for both drive lists.
  TfmFTP* Open() {
    const std::size_t before = Windows().size();
    console.window->StartRemoteControl(Mode::kFileTransfer, entry);
    if (!QTest::qWaitFor([&] { return Windows().size() > before; }, kFtpPatienceMs)) return nullptr;
    TfmFTP* window = Windows().back();
    if (!QTest::qWaitFor([&] { return !window->RemoteLocked(); }, kFtpPatienceMs)) return nullptr;
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window)) return nullptr;
    return window;
  }

  fs::path served() const { return data.Path() / "served"; }
  fs::path local() const { return data.Path() / "local"; }
  std::string LocalFolder() const { return local().string() + "/"; }

  testing::TempFolder data;
  std::unique_ptr<ServerPeer> server;
  Console console;
  std::unique_ptr<gui::FileModes> modes;
  ConnectionPtr entry;
  bool ready = false;
};

inline QStringList Names(std::initializer_list<const char*> names) {
  QStringList list;
  for (const char* name : names)
    list << QString::fromUtf8(name);
  return list;
}

inline QStringList Captions(const FtpPane& pane) {
  QStringList captions;
  for (int row = 0; row < pane.model->Count(); ++row)
    captions << pane.model->CaptionAt(row);
  return captions;
}

// Types a folder into the pane's path box and presses Enter.
inline void EnterPath(const FtpPane& pane, const QString& path) {
  QLineEdit* edit = pane.pathBox->lineEdit();
  edit->setFocus();
  edit->selectAll();
  QTest::keyClicks(edit, path);
  QTest::keyClick(edit, Qt::Key_Return);
}

inline bool WaitListed(const FtpPane& pane, const std::string& path) {
  return QTest::qWaitFor([&] { return !pane.locked && pane.path == path; }, kFtpPatienceMs);
}

}  // namespace qrv::test
