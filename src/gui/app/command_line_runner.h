// Runs the console's command line, at start and for every hand-over from a later console:
// finds the entry, logs on when needed (the logon's questions may be asked meanwhile), and
// opens the mode or sends the shutdown or the program to run.
#pragma once

#include <QObject>
#include <deque>
#include <string>
#include <vector>

#include "core/addressbook/connection.h"
#include "core/session/logon_service.h"
#include "core/startup/command_line.h"

namespace qrv::gui {

class ConsoleCore;
class TfmMain;

class CommandLineRunner : public QObject {
  Q_OBJECT

 public:
  // How a command line ended.
  enum class Outcome {
    kRestored,       // no parameters: the main window came back from the tray
    kNoMode,         // ignored: no mode switch
    kNoEntry,        // ignored: no name or ID, or no such entry
    kNoPassword,     // ignored: the password file could not be read
    kNotAvailable,   // ignored: the mode has no window (and the line sends no command)
    kNotLoggedOn,    // ignored: the entry could not be logged on
    kCommandSent,    // "SHUTDOWN" with a kind or "REMOTEEXECUTE" with a program: sent
    kActionStarted,  // the mode was started as from the main window
  };
  Q_ENUM(Outcome)

  CommandLineRunner(TfmMain& window, ConsoleCore& core, QObject* parent = nullptr);
  ~CommandLineRunner() override;

  // Main thread. Runs the parameters (without the program path). A line that has to wait
  // for a logon finishes later; lines that come meanwhile wait their turn.
  void Run(const std::vector<std::string>& parameters);

  // Whether a line is being run (waiting for its logon).
  bool Busy() const { return current_.has_value(); }

 Q_SIGNALS:
  void Finished(qrv::gui::CommandLineRunner::Outcome outcome);

 private:
  struct Pending {
    ConsoleCommandLine line;
    ConnectionPtr record;
  };

  void RunNext();
  // Outcome of a line that needs no wait; nullopt when it waits for a logon.
  std::optional<Outcome> Begin(const std::vector<std::string>& parameters);
  // The logons of the waiting line's entry are over (questions answered, no attempt left).
  void OnLogonEnded();
  Outcome RunMode(const Pending& pending);
  void End(Outcome outcome);

  TfmMain& window_;
  ConsoleCore& core_;
  std::deque<std::vector<std::string>> queue_;
  std::optional<Pending> current_;
  // The end of the waiting line's logon.
  LogonSubscription logonEnded_;
};

}  // namespace qrv::gui
