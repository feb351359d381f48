// The questions a file operation asks the user in the middle of a session (overwrite this
// file? continue after errors?) and their answers. The GUI answers with a dialog, the CLI
// from its flags; either way the answer is given on the main thread while the worker keeps
// the session alive.
#pragma once

#include <functional>
#include <string>

namespace qrv {

// The modal results a question can end with, with their dialog values.
enum class ModalResult : int { kYes = 6, kNo = 7, kNoToAll = 9, kYesToAll = 10 };

enum class QuestionButtons {
  kYesNo,            // the continue questions
  kYesNoNoAllYesAll  // the overwrite question: Yes, No, No to all, Yes to all
};

struct FtpQuestion {
  std::string text;  // lines separated by CR, as a dialog shows them
  QuestionButtons buttons = QuestionButtons::kYesNo;
};

// Runs on the main thread and returns the user's answer.
using FtpQuestionHandler = std::function<ModalResult(const FtpQuestion& question)>;

}  // namespace qrv
