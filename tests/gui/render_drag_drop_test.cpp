// Drag and drop on the remote screen window against the server peer on loopback: local files
// dragged onto the screen panel are uploaded where the server drops them once the button is
// released on the remote desktop, and a drag out of the panel offers the server's files to a
// local target, fetched through a copy window when the target asks for them. Closing the
// window removes the temporary folders.
#include <QApplication>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QTest>
#include <QUrl>
#include <filesystem>
#include <memory>

#include "core/addressbook/connection_lookup.h"
#include "core/dnd/drag_drop_viewer.h"
#include "core/lang/language.h"
#include "core/platform/ansi_code_page.h"
#include "core/screen/render.h"
#include "core/screen/render_thread.h"
#include "core/session/command_processor.h"
#include "gui/app/feature_context.h"
#include "gui/app/feature_windows.h"
#include "gui/app/qt_main_thread.h"
#include "gui/lang/gui_language.h"
#include "gui/screen/render_drag_drop.h"
#include "gui/screen/render_panel.h"
#include "gui/screen/render_window.h"
#include "server/backend/server_backend.h"
#include "server/peer_server.h"
#include "server/session_handlers.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using qrv::gui::TfmRender;

const fs::path kProgramFolder = QUORVANE_SOURCE_DIR;
constexpr const char* kConnectionId = "{7A2C0000-0000-4000-8000-00000000D0D0}";
constexpr int kPatienceMs = 30000;

class RenderDragDropTest : public QObject {
  Q_OBJECT

 private:
  qrv::ConnectionPtr NewConnection() {
    auto connection = qrv::TQRVConnection::Create(nullptr);
    connection->Edit([&](qrv::ConnectionSettings& settings) {
      settings.Caption = "Synthetic desktop";
      settings.PeerHost = "127.0.0.1";
      settings.FPort = server_->Port();
      settings.RenderMode = 1;
      settings.FFPS = 25;
      settings.CPUUsage = 3;
    });
    connection->FConnectionID = kConnectionId;
    connection->SetSecretKey(key_);
    connection->LogedIn = true;
    connection->Connected = true;
    connection->FullControl = true;
    connection->FVersion.Set({4120, 0, 1});
    records_.push_back(connection);
    return connection;
  }

  QPointer<TfmRender> OpenWindow(const qrv::ConnectionPtr& connection) {
    QPointer<TfmRender> window = TfmRender::Open(connection, *context_);
    if (window == nullptr) return window;
    window->activateWindow();
    const bool shown = QTest::qWaitFor(
        [&] {
          return window != nullptr && window->Thread()->BlocksApplied() > 2 &&
                 window->Panel()->FramesPainted() > 0;
        },
        kPatienceMs);
    if (!shown) qWarning("the window did not show the remote picture");
    return window;
  }

  static QMimeData* LocalFiles(const std::vector<fs::path>& paths) {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const fs::path& path : paths)
      urls.append(QUrl::fromLocalFile(QString::fromStdString(path.string())));
    data->setUrls(urls);
    return data;
  }

  fs::path Root() const { return temp_->Path() / "root"; }
  fs::path Data() const { return temp_->Path() / "data"; }

 private Q_SLOTS:
  void initTestCase() {
    temp_ = std::make_unique<qrv::testing::TempFolder>();
    temp_->Write("root/offer/a.txt", "alpha");
    temp_->Write("local/l1.txt", "local one");
    qputenv("QUORVANE_DATA_DIR", QByteArray::fromStdString(Data().string()));
    QVERIFY(language_.Start("English", 0));
    guiLanguage_ = std::make_unique<qrv::gui::GuiLanguage>(
        language_, [](const QString&, const QString& text) { qWarning("%s", qPrintable(text)); });
    context_ = std::make_unique<qrv::gui::FeatureContext>(qrv::gui::FeatureContext{
        mainThread_, qrv::RouteEnvironment{lookup_, codePage_}, *guiLanguage_, windows_});
    qrv::server::ServerOptions options;
    options.listenAddress = "127.0.0.1";
    options.listenPort = 0;
    options.screenWidth = 640;
    options.screenHeight = 400;
    options.fileRoot = Root().string();
    options.dndOffer = {"C:\\offer\\a.txt"};
    server_ = std::make_unique<qrv::server::PeerServer>(options, qrv::server::MakeBackend(options));
    qrv::server::RegisterSessionHandlers(*server_);
    server_->Logons().Bind(kConnectionId, key_);
    server_->Start();
  }

  void cleanupTestCase() {
    server_.reset();
    mainThread_.ShutDown();
    temp_.reset();
  }

  void LocalFilesDroppedOnThePanelAreUploaded() {
    QPointer<TfmRender> window = OpenWindow(NewConnection());
    QVERIFY(window != nullptr);
    qrv::gui::RenderPanel* panel = window->Panel();
    std::unique_ptr<QMimeData> files(LocalFiles({temp_->Path() / "local/l1.txt"}));

    QDragEnterEvent enter(QPoint(60, 40), Qt::CopyAction, files.get(), Qt::LeftButton,
                          Qt::NoModifier);
    QApplication::sendEvent(panel, &enter);
    QVERIFY(enter.isAccepted());
    QCOMPARE(enter.dropAction(), Qt::CopyAction);
    QVERIFY(window->Render().FIsDragDrop);
    // Moves are refused until the server is ready, then taken (and sent to the remote desktop).
    QVERIFY(QTest::qWaitFor(
        [&] {
          QDragMoveEvent move(QPoint(80, 50), Qt::CopyAction, files.get(), Qt::LeftButton,
                              Qt::NoModifier);
          QApplication::sendEvent(panel, &move);
          return move.isAccepted();
        },
        kPatienceMs));
    QDropEvent drop(QPointF(81, 51), Qt::CopyAction, files.get(), Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(panel, &drop);
    QVERIFY(drop.isAccepted());
    // The release reaches the server through the screen session; it drops into its folder,
    // the copy window uploads, and the exchange ends.
    QTRY_COMPARE_WITH_TIMEOUT(
        QString::fromStdString(qrv::testing::ReadFileBytes(Root() / "Dropped/l1.txt")),
        QStringLiteral("local one"), kPatienceMs);
    QTRY_VERIFY_WITH_TIMEOUT(!window->DragDrop()->Viewer().Active(), kPatienceMs);
    QVERIFY(!window->Render().FIsDragDrop);

    // A drag without files is not taken.
    QMimeData text;
    text.setText(QStringLiteral("just text"));
    QDragEnterEvent textEnter(QPoint(60, 40), Qt::CopyAction, &text, Qt::LeftButton,
                              Qt::NoModifier);
    QApplication::sendEvent(panel, &textEnter);
    QVERIFY(!textEnter.isAccepted());
    window->close();
    QTRY_VERIFY_WITH_TIMEOUT(window == nullptr, kPatienceMs);
  }

  void ADragOutOfThePanelOffersTheServersFiles() {
    QPointer<TfmRender> window = OpenWindow(NewConnection());
    QVERIFY(window != nullptr);
    qrv::gui::RenderPanel* panel = window->Panel();

    // The offscreen platform has no system drag: the target is played here. It sees the
    // offered format, and on the drop asks for the files as a drop target does.
    QByteArray uriList;
    bool asked = false;
    window->DragDrop()->systemDrag = [&](QWidget* source, QMimeData* data) {
      asked = true;
      if (source != panel || !data->hasUrls()) return Qt::IgnoreAction;
      uriList = data->data(QStringLiteral("text/uri-list"));
      return uriList.isEmpty() ? Qt::IgnoreAction : Qt::CopyAction;
    };

    // The left button goes down on the panel and the pointer leaves it.
    QTest::mousePress(panel, Qt::LeftButton, {}, QPoint(30, 30));
    QMouseEvent out(QEvent::MouseMove, QPointF(-20, -20), panel->mapToGlobal(QPointF(-20, -20)),
                    Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(panel, &out);
    QTRY_VERIFY_WITH_TIMEOUT(asked, kPatienceMs);

    const QList<QByteArray> lines = uriList.trimmed().split('\n');
    QCOMPARE(lines.size(), 1);
    const fs::path file = QUrl::fromEncoded(lines[0].trimmed()).toLocalFile().toStdString();
    QCOMPARE(file.filename().string(), std::string("a.txt"));
    QCOMPARE(QString::fromStdString(qrv::testing::ReadFileBytes(file)), QStringLiteral("alpha"));
    const fs::path folder = file.parent_path();
    QCOMPARE(folder.parent_path(), Data() / "DnD");
    QTRY_VERIFY_WITH_TIMEOUT(!window->DragDrop()->Viewer().Active(), kPatienceMs);

    // Closing the window removes the temporary folder with its contents.
    window->close();
    QTRY_VERIFY_WITH_TIMEOUT(window == nullptr, kPatienceMs);
    QVERIFY(!fs::exists(folder));
  }

 private:
  std::unique_ptr<qrv::testing::TempFolder> temp_;
  qrv::Language language_{kProgramFolder};
  std::unique_ptr<qrv::gui::GuiLanguage> guiLanguage_;
  qrv::gui::QtMainThread mainThread_;
  qrv::NoConnections lookup_;
  qrv::platform::AnsiCodePage codePage_;
  qrv::gui::FeatureWindows windows_;
  std::unique_ptr<qrv::gui::FeatureContext> context_;
  qrv::SessionKeyHandle key_ = qrv::SessionKey::Generate(qrv::SessionCipher::kAes256);
  std::unique_ptr<qrv::server::PeerServer> server_;
  std::vector<qrv::ConnectionPtr> records_;
};

}  // namespace

QTEST_MAIN(RenderDragDropTest)
#include "render_drag_drop_test.moc"
