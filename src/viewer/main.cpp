// The operator console: its start-up sequence lives with the windows.
#include "gui/app/console_startup.h"

int main(int argc, char* argv[]) {
  return qrv::gui::RunConsole(argc, argv);
}
