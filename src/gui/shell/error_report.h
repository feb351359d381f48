// The error-report window: an error nobody handled, shown with its class, message and where
// it happened, to be copied or saved by the user. Nothing is sent anywhere.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>
#include <exception>
#include <functional>

namespace qrv::gui {

struct ErrorReport {
  QString className;  // the error's type
  QString message;
  QString place;  // where it happened: the event and the object it was sent to
};

// The report as text, the way "Copy" and "Save as..." give it.
QString FormatErrorReport(const ErrorReport& report);

// The report of the exception being handled now (call inside a catch block).
ErrorReport ReportCurrentException(const QString& place);

class TfmErrorReport : public QDialog {
  Q_OBJECT

 public:
  // Asks for the file of "Save as..."; tests answer it. Empty: cancelled.
  using AskFileName = std::function<QString(QWidget* parent)>;

  explicit TfmErrorReport(const ErrorReport& report, QWidget* parent = nullptr,
                          AskFileName askFileName = {});

  QString Text() const { return text_; }
  // "Copy": the report to the clipboard.
  void CopyReport();
  // "Save as...": the report to a file the user names; false when cancelled or failed.
  bool SaveReport();

  QPushButton* CopyButton() const { return btnCopy_; }
  QPushButton* SaveButton() const { return btnSave_; }

 private:
  QString text_;
  AskFileName askFileName_;
  QPlainTextEdit* memReport_ = nullptr;
  QPushButton* btnCopy_ = nullptr;
  QPushButton* btnSave_ = nullptr;
};

// The console's application object: an exception that escapes an event handler opens the
// error-report window instead of ending the program.
class ReportingApplication : public QApplication {
  Q_OBJECT

 public:
  ReportingApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;

  // Shows reports; tests replace it to see them.
  std::function<void(const ErrorReport&)> onError;
};

}  // namespace qrv::gui
