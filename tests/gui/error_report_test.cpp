// Unhandled errors: the application object catches what escapes an event handler and the
// report window shows, copies and saves it.
#include <QClipboard>
#include <QFile>
#include <QTest>
#include <stdexcept>

#include "gui/shell/error_report.h"
#include "support/temp_folder.h"

using qrv::gui::ErrorReport;

namespace {

// Throws from its event handler, as a faulty window would.
class FaultyObject : public QObject {
 public:
  // User throws a standard exception with a message. User + 1 throws an int, so the catch must
  // also handle a value that is no std::exception. All other events go to QObject.
  bool event(QEvent* e) override {
    if (e->type() == QEvent::User) throw std::out_of_range("row 7 is not in the list");
    if (e->type() == QEvent::User + 1) throw 42;
    return QObject::event(e);
  }
};

}  // namespace

class ErrorReportTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void UnhandledErrorIsReported() {
    // The cast holds because main below constructs a ReportingApplication.
    auto* app = static_cast<qrv::gui::ReportingApplication*>(QCoreApplication::instance());
    std::vector<ErrorReport> reports;
    // The previous handler is restored afterwards, so the lambda, which captures locals by
    // reference, does not outlive them.
    auto previous = app->onError;
    app->onError = [&](const ErrorReport& report) { reports.push_back(report); };
    FaultyObject faulty;
    faulty.setObjectName(QStringLiteral("connectionList"));
    QEvent event(QEvent::User);
    // sendEvent delivers synchronously, so the report is recorded before it returns, and the test
    // running on shows the exception did not escape.
    QCoreApplication::sendEvent(&faulty, &event);
    QEvent other(static_cast<QEvent::Type>(QEvent::User + 1));
    QCoreApplication::sendEvent(&faulty, &other);
    app->onError = previous;

    QCOMPARE(reports.size(), std::size_t(2));
    QCOMPARE(reports[0].className, QStringLiteral("std::out_of_range"));
    QCOMPARE(reports[0].message, QStringLiteral("row 7 is not in the list"));
    QVERIFY(reports[0].place.contains(QStringLiteral("User")));
    QVERIFY(reports[0].place.contains(QStringLiteral("connectionList")));
    // An int carries no class name, so the report says "unknown".
    QCOMPARE(reports[1].className, QStringLiteral("unknown"));
  }

  void WindowCopiesAndSaves() {
    qrv::testing::TempFolder folder;
    const QString target = QString::fromStdString((folder.Path() / "report.txt").string());
    const ErrorReport report{QStringLiteral("std::runtime_error"), QStringLiteral("boom"),
                             QStringLiteral("MouseButtonPress sent to QPushButton \"btnOk\"")};
    QString answer = target;
    // The third argument chooses the save path. Returning answer lets the test stand in for the
    // file dialog.
    auto* window =
        new qrv::gui::TfmErrorReport(report, nullptr, [&answer](QWidget*) { return answer; });
    const QString text = window->Text();
    QVERIFY(text.contains(QStringLiteral("Class: std::runtime_error")));
    QVERIFY(text.contains(QStringLiteral("Message: boom")));
    QVERIFY(text.contains(QStringLiteral("Where: MouseButtonPress sent to QPushButton")));

    QTest::mouseClick(window->CopyButton(), Qt::LeftButton);
    QCOMPARE(QGuiApplication::clipboard()->text(), text);

    QVERIFY(window->SaveReport());
    QFile saved(target);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(saved.readAll()), text);

    // An empty path counts as a cancelled dialog, and a path in a missing folder fails to open.
    // SaveReport returns false in both cases.
    answer.clear();  // cancelled
    QVERIFY(!window->SaveReport());
    answer = QString::fromStdString((folder.Path() / "no-such-folder" / "r.txt").string());
    QVERIFY(!window->SaveReport());
    window->close();
  }
};

// main is written out instead of using QTEST_MAIN so that the application object is a
// ReportingApplication.
int main(int argc, char** argv) {
  qrv::gui::ReportingApplication app(argc, argv);
  ErrorReportTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "error_report_test.moc"
