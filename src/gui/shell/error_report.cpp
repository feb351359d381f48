// Showing, copying and saving error reports.
#include "gui/shell/error_report.h"

#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QMetaEnum>
#include <QVBoxLayout>
#include <memory>
#include <typeinfo>

#if __has_include(<cxxabi.h>)
#include <cxxabi.h>
// Defined only when the C++ ABI header exists; without it TypeName gives the implementation's raw
// type name.
#define QUORVANE_HAVE_CXXABI 1
#endif

namespace qrv::gui {
namespace {

// __cxa_demangle returns a malloc'd buffer, so the unique_ptr frees it with std::free; status 0
// with a buffer means success, and any other outcome falls back to type.name() as it is.
QString TypeName(const std::type_info& type) {
#ifdef QUORVANE_HAVE_CXXABI
  int status = 0;
  std::unique_ptr<char, void (*)(void*)> name(
      abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
  if (status == 0 && name) return QString::fromUtf8(name.get());
#endif
  return QString::fromUtf8(type.name());
}

// Qt's meta-enum gives the enumerator's name for built-in event types; a type with no key, such as
// a user type 1001, is shown as the number "1001".
QString EventName(const QEvent* event) {
  const QMetaEnum types = QMetaEnum::fromType<QEvent::Type>();
  const char* key = types.valueToKey(event->type());
  return key != nullptr ? QString::fromLatin1(key) : QString::number(int(event->type()));
}

}  // namespace

// The three values go to a single arg call, so a "%2" inside a message is not substituted again.
QString FormatErrorReport(const ErrorReport& report) {
  return QStringLiteral("Class: %1\nMessage: %2\nWhere: %3\n")
      .arg(report.className, report.message, report.place);
}

// The bare throw rethrows the exception now being handled, so this works only inside a catch
// block. Anything not derived from std::exception reports "unknown" with a fixed message.
ErrorReport ReportCurrentException(const QString& place) {
  ErrorReport report;
  report.place = place;
  try {
    throw;
  } catch (const std::exception& error) {
    // typeid of a polymorphic reference gives the dynamic type, so a std::runtime_error is named
    // as such rather than as std::exception.
    report.className = TypeName(typeid(error));
    report.message = QString::fromUtf8(error.what());
  } catch (...) {
    report.className = QStringLiteral("unknown");
    report.message = QStringLiteral("an error of a type the console does not know");
  }
  return report;
}

TfmErrorReport::TfmErrorReport(const ErrorReport& report, QWidget* parent, AskFileName askFileName)
    : QDialog(parent), text_(FormatErrorReport(report)), askFileName_(std::move(askFileName)) {
  setObjectName(QStringLiteral("TfmErrorReport"));
  setWindowTitle(QStringLiteral("Error report"));
  // The window deletes itself when closed, so a window created with new in onError is freed
  // without an owner keeping it.
  setAttribute(Qt::WA_DeleteOnClose);
  // Without an asker, a save dialog is used, proposing "error-report.txt".
  if (!askFileName_) {
    askFileName_ = [](QWidget* owner) {
      return QFileDialog::getSaveFileName(owner, QString(), QStringLiteral("error-report.txt"),
                                          QStringLiteral("Text files (*.txt)"));
    };
  }
  memReport_ = new QPlainTextEdit(text_, this);
  memReport_->setObjectName(QStringLiteral("memReport"));
  memReport_->setReadOnly(true);
  btnCopy_ = new QPushButton(QStringLiteral("&Copy"), this);
  btnCopy_->setObjectName(QStringLiteral("btnCopy"));
  btnSave_ = new QPushButton(QStringLiteral("&Save as..."), this);
  btnSave_->setObjectName(QStringLiteral("btnSave"));
  auto* btnClose = new QPushButton(QStringLiteral("C&lose"), this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  connect(btnCopy_, &QPushButton::clicked, this, &TfmErrorReport::CopyReport);
  connect(btnSave_, &QPushButton::clicked, this, &TfmErrorReport::SaveReport);
  connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(btnCopy_);
  buttons->addWidget(btnSave_);
  buttons->addStretch();
  buttons->addWidget(btnClose);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(memReport_);
  layout->addLayout(buttons);
}

void TfmErrorReport::CopyReport() {
  QGuiApplication::clipboard()->setText(text_);
}

// Returns false on an empty path (cancelled), on a failed open, on a short write or on a failed
// flush; an existing file is truncated and the text written as UTF-8.
bool TfmErrorReport::SaveReport() {
  const QString path = askFileName_(this);
  if (path.isEmpty()) return false;
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  const QByteArray bytes = text_.toUtf8();
  return file.write(bytes) == bytes.size() && file.flush();
}

// The default handler opens a non-modal report over the active window; show returns at once, so
// notify goes on.
ReportingApplication::ReportingApplication(int& argc, char** argv) : QApplication(argc, argv) {
  onError = [](const ErrorReport& report) {
    auto* window = new TfmErrorReport(report, QApplication::activeWindow());
    window->show();
  };
}

// Every event delivery passes through here, so an exception escaping any handler is caught before
// it unwinds through Qt's event loop; the event then counts as not handled.
bool ReportingApplication::notify(QObject* receiver, QEvent* event) {
  try {
    return QApplication::notify(receiver, event);
  } catch (...) {
    // For example: MouseButtonPress sent to QPushButton "btnOk".
    const QString place =
        QStringLiteral("%1 sent to %2 \"%3\"")
            .arg(EventName(event),
                 receiver != nullptr ? QString::fromLatin1(receiver->metaObject()->className())
                                     : QStringLiteral("nothing"),
                 receiver != nullptr ? receiver->objectName() : QString());
    // Called inside the catch block so that ReportCurrentException's rethrow finds this exception.
    const ErrorReport report = ReportCurrentException(place);
    // A throwing handler would otherwise escape notify itself, so its exceptions are swallowed.
    try {
      if (onError) onError(report);
    } catch (...) {
      // The report window itself failed: nothing more can be shown.
    }
    return false;
  }
}

}  // namespace qrv::gui
