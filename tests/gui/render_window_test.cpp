// The remote screen window against the server peer's synthetic desktop on loopback: it shows
// the picture, sends clicks and typed text, lays the picture out in each view mode, handles
// its hot keys, pauses when minimised, waits in the tray, reports a busy server once and
// closes, warns of a session that could not start or broke off and checks the entry's state
// after it, changes the colour depth, exchanges the clipboard and builds the monitor menu.
// Screenshots of each view mode and of the options panel go to the build tree.
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <algorithm>
#include <chrono>
#include <memory>
#include <random>

#include "core/addressbook/connection_lookup.h"
#include "core/addressbook/options_store.h"
#include "core/addressbook/record_services.h"
#include "core/lang/language.h"
#include "core/platform/ansi_code_page.h"
#include "core/screen/render.h"
#include "core/screen/render_thread.h"
#include "core/screen/view_layout.h"
#include "core/screen/virtual_keys.h"
#include "core/session/command_processor.h"
#include "core/session/session_codes.h"
#include "gui/app/feature_windows.h"
#include "gui/app/qt_main_thread.h"
#include "gui/lang/gui_language.h"
#include "gui/screen/blank_screen_text_dialog.h"
#include "gui/screen/qt_key_map.h"
#include "gui/screen/render_options_panel.h"
#include "gui/screen/render_panel.h"
#include "gui/screen/render_window.h"
#include "gui/shell/tray_controller.h"
#include "server/backend/server_backend.h"
#include "server/peer_server.h"
#include "server/screen/screen_handler.h"
#include "server/screen/screen_sessions.h"
#include "server/session_handlers.h"
#include "support/temp_folder.h"

namespace {

using qrv::gui::TfmRender;

const std::filesystem::path kProgramFolder = QUORVANE_SOURCE_DIR;
constexpr const char* kConnectionId = "{7A2C0000-0000-4000-8000-00000000F00D}";
constexpr int kScreenWidth = 720;
constexpr int kScreenHeight = 450;
// A safety net only: the waits end as soon as their condition holds.
constexpr int kPatienceMs = 30000;
constexpr auto kPatience = std::chrono::milliseconds(kPatienceMs);
constexpr std::uint32_t kClickMark = qrv::OpaqueRgb(0xFF, 0x20, 0x20);

// The logons the window asks of its entry, instead of starting them.
class LogonRecorder final : public qrv::IRecordServices {
 public:
  struct Call {
    bool needLogon = false;
    int nextAction = 0;
    bool allowInteract = false;
    std::string password;
  };

  bool TryLogin(qrv::TQRVConnection&, const qrv::LogonRequest& request) override {
    calls.push_back({request.needLogon,
                     request.nextAction ? qrv::ToActionCode(*request.nextAction) : -1,
                     request.allowInteract, request.password});
    return true;
  }
  bool SendWakeOnLan(qrv::TQRVConnection&) override { return false; }

  std::vector<Call> calls;
};

// How a session fails in the tests of errors 3 and 4.
enum class SessionFailure {
  kNothingListens,       // the route cannot be opened
  kCutBeforeOpening,     // the server drops it right after answering the session code
  kCutAfterFrames,       // the server drops it after a few frames
  kFramesUnderOtherKey,  // the frames do not decrypt with the entry's session key
};

// Every event the server received in one session, in order.
std::vector<qrv::TQRVEvent> AllEvents(const qrv::server::ScreenSessionState& state) {
  std::vector<qrv::TQRVEvent> events;
  for (const auto& block : state.eventBlocks)
    events.insert(events.end(), block.begin(), block.end());
  return events;
}

bool HasEvent(const qrv::server::ScreenSessionState& state, const qrv::TQRVEvent& wanted) {
  const auto events = AllEvents(state);
  return std::find(events.begin(), events.end(), wanted) != events.end();
}

// The message boxes of the error handling open now.
QList<QMessageBox*> ErrorBoxes() {
  QList<QMessageBox*> boxes;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(widget);
    if (box != nullptr && box->isVisible()) boxes.append(box);
  }
  return boxes;
}

}  // namespace

Q_DECLARE_METATYPE(SessionFailure)

class RenderWindowTest : public QObject {
  Q_OBJECT

 private:
  // A server peer with every session kind, recording its screen sessions.
  std::unique_ptr<qrv::server::PeerServer> StartServer(std::int32_t screenAnswer = 0,
                                                       const std::string& fault = {}) {
    qrv::server::ServerOptions options;
    options.listenAddress = "127.0.0.1";
    options.listenPort = 0;
    options.screenWidth = kScreenWidth;
    options.screenHeight = kScreenHeight;
    options.screenAnswer = screenAnswer;
    if (!fault.empty() && !options.faults.Add(fault)) qFatal("bad fault %s", fault.c_str());
    auto server =
        std::make_unique<qrv::server::PeerServer>(options, qrv::server::MakeBackend(options));
    qrv::server::RegisterSessionHandlers(*server);
    server->Register(static_cast<std::int32_t>(qrv::SessionCode::kRemoteScreen),
                     std::make_unique<qrv::server::ScreenHandler>(sessions_));
    server->Logons().Bind(kConnectionId, key_);
    server->Start();
    return server;
  }

  qrv::ConnectionPtr NewConnection(const qrv::server::PeerServer& server) {
    auto connection = qrv::TQRVConnection::Create(nullptr);
    connection->Edit([&](qrv::ConnectionSettings& settings) {
      settings.Caption = "Synthetic desktop";
      settings.PeerHost = "127.0.0.1";
    });
    connection->FConnectionID = kConnectionId;
    connection->SetSecretKey(key_);
    connection->LogedIn = true;
    connection->Connected = true;
    connection->FullControl = true;
    connection->Edit([&](qrv::ConnectionSettings& settings) {
      settings.ColorDepth = 6;
      settings.CPUUsage = 3;
      settings.FFPS = 25;
      settings.RenderMode = 1;
      settings.FPort = server.Port();
    });
    connection->FVersion.Set({4120, 0, 1});
    // The records live as long as the address book would keep them: a record that goes away
    // revokes the session key every record here shares.
    records_.push_back(connection);
    return connection;
  }

  // Opens a window on the server and waits until it shows the server's whole picture.
  QPointer<TfmRender> OpenWindow(const qrv::ConnectionPtr& connection) {
    QPointer<TfmRender> window = TfmRender::Open(connection, *context_);
    if (window == nullptr) return window;
    window->activateWindow();
    const bool shown = QTest::qWaitFor(
        [&] {
          if (window == nullptr) return false;
          std::scoped_lock lock(window->Render().FRenderLocker);
          return window->Render().FbmpMem.Width() == kScreenWidth &&
                 window->Thread()->BlocksApplied() > 2 && window->Panel()->FramesPainted() > 0;
        },
        kPatienceMs);
    if (!shown && window != nullptr) {
      std::scoped_lock lock(window->Render().FRenderLocker);
      qWarning(
          "the window did not show the remote picture: %d x %d, %llu blocks, %llu frames, error %d",
          window->Render().FbmpMem.Width(), window->Render().FbmpMem.Height(),
          static_cast<unsigned long long>(window->Thread()->BlocksApplied()),
          static_cast<unsigned long long>(window->Panel()->FramesPainted()),
          window->Thread()->ErrorCode());
      const auto state = LastSession()->Snapshot();
      qWarning("server: negotiated %d frames %llu closed %d messages %zu sessions %zu legacy %d",
               state.negotiated, (unsigned long long)state.framesSent, state.closed,
               state.messages.size(), sessions_->Count(), state.legacy);
    }
    return window;
  }

  void CloseWindow(QPointer<TfmRender>& window) {
    if (window == nullptr) return;
    window->close();
    QTRY_VERIFY_WITH_TIMEOUT(window == nullptr, kPatienceMs);
  }

  std::shared_ptr<qrv::server::ScreenSessionRecord> LastSession() {
    return sessions_->WaitFor(sessions_->Count() - 1, kPatience);
  }

  void SaveScreenshot(QWidget* window, const QString& name) {
    QDir().mkpath(screenshotFolder_);
    const QString path = screenshotFolder_ + QLatin1Char('/') + name + QStringLiteral(".png");
    QVERIFY2(window->grab().save(path), qPrintable(path));
  }

  std::uint32_t SurfacePixel(TfmRender& window, int x, int y) {
    std::scoped_lock lock(window.Render().FRenderLocker);
    return window.Render().FbmpMem.Pixel(x, y);
  }

 private Q_SLOTS:
  void initTestCase() {
    QVERIFY(language_.Start("English", 0));
    guiLanguage_ = std::make_unique<qrv::gui::GuiLanguage>(
        language_, [](const QString&, const QString& text) { qWarning("%s", qPrintable(text)); });
    commands_ = std::make_unique<qrv::TCommandProcessor>(
        mainThread_, qrv::CommandEnvironment(qrv::RouteEnvironment{lookup_, codePage_}));
    context_ = std::make_unique<qrv::gui::FeatureContext>(
        qrv::gui::FeatureContext{mainThread_, qrv::RouteEnvironment{lookup_, codePage_},
                                 *guiLanguage_, windows_, nullptr, commands_.get()});
    server_ = StartServer();
    screenshotFolder_ = QString::fromUtf8(QUORVANE_SCREENSHOT_DIR);
  }

  void cleanupTestCase() {
    commands_.reset();
    server_.reset();
    mainThread_.ShutDown();
  }

  void ShowsThePictureAndTakesClicksAndText() {
    auto connection = NewConnection(*server_);
    QPointer<TfmRender> window = OpenWindow(connection);
    QVERIFY(window != nullptr);
    QVERIFY(QTest::qWaitForWindowActive(window));
    const auto session = LastSession();
    QVERIFY(session != nullptr);
    QCOMPARE(window->windowTitle(),
             QStringLiteral("Synthetic desktop - press Ctrl+F12 for options"));

    // The panel shows the surface one to one in view mode 1.
    QCOMPARE(window->Panel()->size(), QSize(kScreenWidth, kScreenHeight));
    QTest::mouseClick(window->Panel(), Qt::LeftButton, {}, QPoint(200, 120));
    QVERIFY(session->WaitUntil(
        [](const auto& state) {
          return state.lastClick && std::abs(state.lastClick->x - 200) <= 1 &&
                 std::abs(state.lastClick->y - 120) <= 1;
        },
        kPatience));
    // The server marks the click; the next frames bring the mark to the window.
    const qrv::server::ScenePoint click = *session->Snapshot().lastClick;
    QTRY_COMPARE_WITH_TIMEOUT(SurfacePixel(*window, click.x - 3, click.y), kClickMark, kPatienceMs);
    QTRY_VERIFY_WITH_TIMEOUT(
        window->Panel()->grab().toImage().pixel(click.x - 3, click.y) == kClickMark, kPatienceMs);

    const std::string typedBefore = session->Snapshot().text;  // the desktop is shared
    QTest::keyClicks(window->Panel(), QStringLiteral("hello"));
    QVERIFY(session->WaitUntil(
        [&](const auto& state) { return state.text == typedBefore + "hello"; }, kPatience));
    CloseWindow(window);
    // Closing ends the session with its end code.
    QVERIFY(session->WaitUntil([](const auto& state) { return state.closed; }, kPatience));
    QVERIFY(session->Snapshot().endReceived);
  }

  void LaysThePanelOutForEachViewMode() {
    auto connection = NewConnection(*server_);
    QPointer<TfmRender> window = OpenWindow(connection);
    QVERIFY(window != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(!window->LoadingBannerShown(), kPatienceMs);
    SaveScreenshot(window, QStringLiteral("render-normal"));
    // With the toolbar pinned above the picture, and its menus.
    window->findChild<QAction*>(QStringLiteral("actPin"))->trigger();
    QTRY_VERIFY(window->Toolbar()->isVisible());
    QTRY_VERIFY(window->ScrollBox()->viewport()->rect().contains(window->Panel()->geometry()));
    SaveScreenshot(window, QStringLiteral("render-normal-toolbar"));
    window->findChild<QAction*>(QStringLiteral("actPin"))->trigger();
    QTRY_VERIFY(!window->Toolbar()->isVisible());

    // Mode 1 in a box larger than the picture: one to one and centred.
    window->resize(kScreenWidth + 200, kScreenHeight + 200);
    QTRY_COMPARE(window->Panel()->size(), QSize(kScreenWidth, kScreenHeight));
    const QSize box = window->ScrollBox()->viewport()->size();
    QTRY_COMPARE(window->Panel()->pos(), QPoint((box.width() - kScreenWidth + 1) / 2,
                                                (box.height() - kScreenHeight + 1) / 2));

    // Mode 1 in a box smaller than the picture: scrollable, the panel keeps its size.
    window->resize(kScreenWidth / 2, kScreenHeight / 2);
    QTRY_VERIFY(window->ScrollBox()->horizontalScrollBar()->maximum() > 0);
    QCOMPARE(window->Panel()->size(), QSize(kScreenWidth, kScreenHeight));

    // Mode 3: as large as the box allows with the picture's proportions, centred.
    window->SetViewMode(qrv::kRenderModeStretch);
    window->resize(900, 700);
    QTRY_COMPARE(window->size(), QSize(900, 700));
    const auto expectStretched = [&] {
      const QSize area = window->ScrollBox()->viewport()->size();
      qrv::ViewLayoutInput input;
      input.renderMode = qrv::kRenderModeStretch;
      input.bitmapWidth = kScreenWidth;
      input.bitmapHeight = kScreenHeight;
      input.boxWidth = area.width();
      input.boxHeight = area.height();
      const qrv::PanelPlacement placement = qrv::UpdateViewLayout(input);
      return QRect(placement.left, placement.top, placement.width, placement.height);
    };
    QTRY_COMPARE(window->Panel()->geometry(), expectStretched());
    QCOMPARE(window->ScrollBox()->horizontalScrollBar()->isVisible(), false);
    const QRect stretched = window->Panel()->geometry();
    QVERIFY(std::abs(stretched.width() * kScreenHeight - stretched.height() * kScreenWidth) <=
            kScreenWidth);
    SaveScreenshot(window, QStringLiteral("render-stretch"));

    // Mode 2 without kept proportions: the whole box.
    connection->Edit([&](qrv::ConnectionSettings& settings) { settings.ConstProportions = false; });
    window->SetViewMode(qrv::kRenderModeFullScreen);
    QTRY_VERIFY(window->isFullScreen());
    QTRY_COMPARE(window->Panel()->geometry(), window->ScrollBox()->viewport()->rect());
    SaveScreenshot(window, QStringLiteral("render-full-screen"));

    // The options panel over the picture, framed and centred.
    window->ShowOptionsPanel();
    QVERIFY(window->OptionsPanel()->isVisible());
    QVERIFY(window->Render().FDisableInput);
    SaveScreenshot(window, QStringLiteral("render-options-panel"));
    window->CloseOptionsPanel();
    QVERIFY(!window->Render().FDisableInput);

    // Back to mode 3: the window leaves full screen and gets its stretched bounds again.
    window->SetViewMode(qrv::kRenderModeStretch);
    QTRY_VERIFY(!window->isFullScreen());
    CloseWindow(window);
    // The bounds of a stretched window are kept for the next one.
    QVERIFY(connection->Settings()->FWindowWidth > 0 && connection->Settings()->FWindowHeight > 0);
  }

  void HotKeysActOnTheWindowAndStayLocal() {
    auto connection = NewConnection(*server_);
    QPointer<TfmRender> window = OpenWindow(connection);
    QVERIFY(window != nullptr);
    const auto session = LastSession();

    // F12 steps the view mode and never reaches the server.
    QTest::keyClick(window->Panel(), Qt::Key_F12);
    QCOMPARE(connection->Settings()->RenderMode, qrv::kRenderModeFullScreen);
    QTest::keyClick(window->Panel(), Qt::Key_F12);
    QCOMPARE(connection->Settings()->RenderMode, qrv::kRenderModeStretch);
    QTest::keyClick(window->Panel(), Qt::Key_F12);
    QCOMPARE(connection->Settings()->RenderMode, qrv::kRenderModeNormal);
    QTRY_VERIFY(!window->isFullScreen());

    // Ctrl+F12 opens the options panel and lets go of Ctrl on the server.
    QTest::keyClick(window->Panel(), Qt::Key_F12, Qt::ControlModifier);
    QVERIFY(window->OptionsPanelShown());
    QVERIFY(session->WaitUntil(
        [](const auto& state) {
          return HasEvent(state, qrv::KeyEvent(qrv::kVkControl, qrv::kKeyRelease));
        },
        kPatience));
    window->CloseOptionsPanel();

    // Ctrl+Alt+F12 sends Ctrl+Alt+Del a moment later, and not the keys.
    QTest::keyClick(window->Panel(), Qt::Key_F12, Qt::ControlModifier | Qt::AltModifier);
    // The window's timer sends it: the test's loop keeps running meanwhile.
    QTRY_VERIFY_WITH_TIMEOUT(
        HasEvent(session->Snapshot(), qrv::ControlEvent(qrv::kEventCtrlAltDel)), kPatienceMs);

    // A key typed after the hot keys arrives; no F12 went before it.
    const std::string typedBefore = session->Snapshot().text;  // the desktop is shared
    QTest::keyClick(window->Panel(), Qt::Key_Q);
    QVERIFY(session->WaitUntil([&](const auto& state) { return state.text == typedBefore + "q"; },
                               kPatience));
    for (const qrv::TQRVEvent& event : AllEvents(session->Snapshot())) {
      QVERIFY2(!(event.iEventType == qrv::kEventKey && event.btVk == qrv::kVkF12),
               "F12 reached the server");
    }

    // Alt+F4 and F10 go to the server; the window stays open.
    QTest::keyClick(window->Panel(), Qt::Key_F4, Qt::AltModifier);
    QTest::keyClick(window->Panel(), Qt::Key_F10);
    QVERIFY(session->WaitUntil(
        [](const auto& state) {
          return HasEvent(state, qrv::KeyEvent(qrv::kVkF4, qrv::kKeyPress)) &&
                 HasEvent(state, qrv::KeyEvent(qrv::kVkF10, qrv::kKeyPress));
        },
        kPatience));
    QVERIFY(window->isVisible());

    // The Windows key goes to the server as key 91, pressed and released.
    QTest::keyClick(window->Panel(), Qt::Key_Meta);
    QVERIFY(session->WaitUntil(
        [](const auto& state) {
          return HasEvent(state, qrv::KeyEvent(qrv::kVkLWin, qrv::kKeyPress)) &&
                 HasEvent(state, qrv::KeyEvent(qrv::kVkLWin, qrv::kKeyRelease));
        },
        kPatience));

    // Alt on its own is the remote computer's too: the window's keys go to the panel, and
    // nothing of the window (no menu bar) takes Alt for itself.
    QCOMPARE(window->focusWidget(), window->Panel());
    QTest::keyClick(window->focusWidget(), Qt::Key_Alt);
    QVERIFY(session->WaitUntil(
        [](const auto& state) {
          return HasEvent(state, qrv::KeyEvent(qrv::kVkMenu, qrv::kKeyPress)) &&
                 HasEvent(state, qrv::KeyEvent(qrv::kVkMenu, qrv::kKeyRelease));
        },
        kPatience));
    CloseWindow(window);
  }

  // Every press that reached the server gets its release: a hot key whose release never came
  // does not swallow the release of the same key pressed later as a plain key, and keys still
  // down when the panel loses the focus are released then.
  void EveryKeySentDownIsReleased() {
    auto connection = NewConnection(*server_);
    QPointer<TfmRender> window = OpenWindow(connection);
    QVERIFY(window != nullptr);
    const auto session = LastSession();
    const auto count = [&](std::uint32_t key, std::int32_t flags) {
      const qrv::TQRVEvent wanted = qrv::KeyEvent(key, flags);
      int n = 0;
      for (const qrv::TQRVEvent& event : AllEvents(session->Snapshot()))
        n += event == wanted ? 1 : 0;
      return n;
    };

    // F12 (the view-mode hot key) pressed; its release goes elsewhere.
    QTest::keyPress(window->Panel(), Qt::Key_F12);
    QCOMPARE(connection->Settings()->RenderMode, qrv::kRenderModeFullScreen);
    window->SetViewMode(qrv::kRenderModeNormal);
    QTRY_VERIFY(!window->isFullScreen());
    // Shift+F12 is no hot key: pressed and released on the server.
    QTest::keyClick(window->Panel(), Qt::Key_F12, Qt::ShiftModifier);
    QVERIFY(session->WaitUntil(
        [](const auto& state) {
          return HasEvent(state, qrv::KeyEvent(qrv::kVkF12, qrv::kKeyRelease)) &&
                 HasEvent(state, qrv::KeyEvent(qrv::kVkShift, qrv::kKeyRelease));
        },
        kPatience));
    QCOMPARE(count(qrv::kVkF12, qrv::kKeyPress), 1);
    const int shiftReleases = count(qrv::kVkShift, qrv::kKeyRelease);

    // A and Shift held down when the focus leaves the panel: both released, once.
    QTest::keyPress(window->Panel(), Qt::Key_Shift);
    QTest::keyPress(window->Panel(), Qt::Key_A, Qt::ShiftModifier);
    auto* elsewhere = new QLineEdit(window);
    elsewhere->show();
    elsewhere->setFocus();
    QTRY_VERIFY(elsewhere->hasFocus());
    QVERIFY(session->WaitUntil(
        [](const auto& state) {
          return HasEvent(state, qrv::KeyEvent('A', qrv::kKeyRelease)) &&
                 HasEvent(state, qrv::KeyEvent(qrv::kVkShift, qrv::kKeyRelease));
        },
        kPatience));
    // Their releases, arriving at the panel later, send nothing more.
    window->Panel()->setFocus();
    QTest::keyRelease(window->Panel(), Qt::Key_A);
    QTest::keyRelease(window->Panel(), Qt::Key_Shift);
    QTest::keyClick(window->Panel(), Qt::Key_Q);
    QVERIFY(session->WaitUntil(
        [](const auto& state) { return HasEvent(state, qrv::KeyEvent('Q', qrv::kKeyRelease)); },
        kPatience));
    QCOMPARE(count('A', qrv::kKeyRelease), 1);
    QCOMPARE(count(qrv::kVkShift, qrv::kKeyRelease), shiftReleases + 1);
    delete elsewhere;
    CloseWindow(window);
  }

  // With the toolbar hidden, the strip at the top edge stays: a click on it opens the window
  // menu, whose "Show toolbar" brings the toolbar back; the window menu's hot key opens the
  // menu too.
  void TheWindowMenuStaysInReachWithoutTheToolbar() {
    auto connection = NewConnection(*server_);
    QPointer<TfmRender> window = OpenWindow(connection);
    QVERIFY(window != nullptr);
    QWidget* strip = window->ToolbarStrip();
    QMenu* menu = window->TitleMenu();
    const auto hover = [&] {
      QEvent enter(QEvent::Enter);
      QApplication::sendEvent(strip, &enter);
    };
    QVERIFY(strip->isVisible());
    window->findChild<QAction*>(QStringLiteral("actHideToolbar"))->trigger();
    QVERIFY(strip->isVisible());
    hover();
    QVERIFY(!window->Toolbar()->isVisible());

    QTest::mouseClick(strip, Qt::LeftButton);
    QTRY_VERIFY(menu->isVisible());
    QAction* show = window->findChild<QAction*>(QStringLiteral("actShowToolbar"));
    QVERIFY(!show->isChecked());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(show).center());
    QTRY_VERIFY(!menu->isVisible());
    QVERIFY(show->isChecked());
    hover();
    QVERIFY(window->Toolbar()->isVisible());

    window->Panel()->setFocus();
    QTest::keyClick(window->Panel(), Qt::Key_Home, Qt::ControlModifier | Qt::AltModifier);
    QTRY_VERIFY(menu->isVisible());
    menu->close();
    CloseWindow(window);
  }

  // On a German layout: "ä", "ß" and the dead circumflex go out as the keys at their places
  // on a Windows keyboard (the server's layout makes the characters); AltGr as Ctrl with the
  // right Alt key, released the other way round.
  void KeysGoByTheirPlaceAndAltGrAsOnWindows() {
    auto connection = NewConnection(*server_);
    QPointer<TfmRender> window = OpenWindow(connection);
    QVERIFY(window != nullptr);
    const auto session = LastSession();
    const auto send = [&](QEvent::Type type, int key, quint32 keycode, const QString& text) {
      QKeyEvent event(type, key, Qt::NoModifier, keycode, 0, 0, text);
      QApplication::sendEvent(window->Panel(), &event);
    };
    const auto typeKey = [&](int key, quint32 keycode, const QString& text) {
      send(QEvent::KeyPress, key, keycode, text);
      send(QEvent::KeyRelease, key, keycode, text);
    };
    typeKey(Qt::Key_Adiaeresis, 48, QStringLiteral("\u00E4"));
    typeKey(Qt::Key_ssharp, 20, QStringLiteral("\u00DF"));
    typeKey(Qt::Key_Dead_Circumflex, 49, {});
    send(QEvent::KeyPress, Qt::Key_AltGr, 108, {});
    typeKey(Qt::Key_At, 24, QStringLiteral("@"));  // AltGr+Q
    send(QEvent::KeyRelease, Qt::Key_AltGr, 108, {});
    const std::vector<qrv::TQRVEvent> expected{
        qrv::KeyEvent(0xDE, qrv::kKeyPress),
        qrv::KeyEvent(0xDE, qrv::kKeyRelease),
        qrv::KeyEvent(0xBD, qrv::kKeyPress),
        qrv::KeyEvent(0xBD, qrv::kKeyRelease),
        qrv::KeyEvent(0xC0, qrv::kKeyPress),
        qrv::KeyEvent(0xC0, qrv::kKeyRelease),
        qrv::KeyEvent(qrv::kVkControl, qrv::kKeyPress),
        qrv::KeyEvent(qrv::kVkRMenu, 1),
        qrv::KeyEvent('Q', qrv::kKeyPress),
        qrv::KeyEvent('Q', qrv::kKeyRelease),
        qrv::KeyEvent(qrv::kVkRMenu, 3),
        qrv::KeyEvent(qrv::kVkControl, qrv::kKeyRelease),
    };
    const auto keysOf = [](const qrv::server::ScreenSessionState& state) {
      std::vector<qrv::TQRVEvent> found;
      for (const qrv::TQRVEvent& event : AllEvents(state))
        if (event.iEventType == qrv::kEventKey) found.push_back(event);
      return found;
    };
    QVERIFY(session->WaitUntil(
        [&](const auto& state) { return keysOf(state).size() >= expected.size(); }, kPatience));
    QVERIFY(keysOf(session->Snapshot()) == expected);
    CloseWindow(window);
  }

  // A server that stops reading holds the session's writes; the window still closes, after
  // the grace, with the connection shut and no error shown.
  void ClosingAgainstAServerThatStopsReading() {
    auto server = StartServer(0, "screen:deaf");
    auto connection = NewConnection(*server);
    context_->sessionCloseGrace = std::chrono::milliseconds(200);
    QPointer<TfmRender> window = OpenWindow(connection);
    context_->sessionCloseGrace = std::chrono::milliseconds(5100);
    QVERIFY(window != nullptr);
    // Mouse moves all over the picture: far more than the connection holds.
    std::mt19937 random(7);
    std::vector<qrv::TQRVEvent> events(1'000'000);
    for (qrv::TQRVEvent& event : events)
      event =
          qrv::TQRVEvent{qrv::kEventMouse, static_cast<std::uint32_t>(random() & 0xFF),
                         static_cast<std::uint32_t>(random()), static_cast<std::uint32_t>(random()),
                         static_cast<std::int32_t>(random())};
    window->Render().AddEvents(events);
    QTest::qWait(300);  // the sender takes them and blocks in the write
    window->close();
    QTRY_VERIFY_WITH_TIMEOUT(window == nullptr, kPatienceMs);
    QVERIFY(ErrorBoxes().isEmpty());
  }

  void MinimisingPausesAndRestoringResumes() {
    auto connection = NewConnection(*server_);
    QPointer<TfmRender> window = OpenWindow(connection);
    QVERIFY(window != nullptr);
    const auto session = LastSession();
    window->showMinimized();
    QTRY_VERIFY(window->Paused());
    QVERIFY(window->windowTitle().endsWith(QStringLiteral(" (paused)")));
    QVERIFY(session->WaitUntil(
        [](const auto& state) { return state.pauseValues == std::vector<std::int32_t>{1}; },
        kPatience));
    window->showNormal();
    QTRY_VERIFY(!window->Paused());
    QVERIFY(session->WaitUntil(
        [](const auto& state) {
          return state.pauseValues == std::vector<std::int32_t>{1, 0};
        },
        kPatience));

    // A session paused by the user stays paused across a minimise.
    window->SetPaused(true);
    window->showMinimized();
    window->showNormal();
    QVERIFY(window->Paused());
    CloseWindow(window);
  }

  // With the console in the tray, a minimised window waits in the tray menu (paused, like
  // any minimised session); "Restore all", "Minimize all" and its own menu item act on it,
  // and closing takes it off the list at once.
  void MinimisedToTheTrayAndBack() {
    qrv::testing::TempFolder folder;
    qrv::OptionsStore options(folder.Path());
    qrv::gui::TrayController tray(options, QIcon());
    tray.trayAvailable = [] { return true; };
    tray.SetVisible(true);
    windows_.SetTray(&tray);
    auto connection = NewConnection(*server_);
    QPointer<TfmRender> window = OpenWindow(connection);
    windows_.SetTray(nullptr);
    QVERIFY(window != nullptr);
    QVERIFY(tray.Windows().empty());  // listed from its first minimise on

    window->showMinimized();
    QTRY_VERIFY(window->isHidden());
    QCOMPARE(tray.Windows(), std::vector<QWidget*>({window.data()}));
    QTRY_VERIFY(window->Paused());
    tray.RebuildMenu();
    QCOMPARE(tray.Menu()->actions().first()->text(), window->windowTitle());

    tray.RestoreAll();
    QVERIFY(window->isVisible());
    QVERIFY(!window->isMinimized());
    QTRY_VERIFY(!window->Paused());
    QCOMPARE(tray.Windows().size(), std::size_t(1));  // still listed

    tray.MinimizeAll();
    QTRY_VERIFY(window->isHidden());
    QVERIFY(window->isMinimized());
    tray.RebuildMenu();
    tray.Menu()->actions().first()->trigger();
    QVERIFY(window->isVisible());
    QTRY_VERIFY(!window->Paused());

    window->close();
    QVERIFY(tray.Windows().empty());
    tray.RebuildMenu();
    QCOMPARE(tray.Menu()->actions().first()->text(), QStringLiteral("Restore all"));
    QTRY_VERIFY_WITH_TIMEOUT(window == nullptr, kPatienceMs);
  }

  void ARefusingServerShowsOneMessageAndCloses_data() {
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("button");
    QTest::addColumn<bool>("fullControl");
    QTest::addColumn<int>("logonAction");  // the next action of the logon asked for; 0: none
    const QString notAuthorised =
        QStringLiteral("You are not logged on to this server.\nLog on now?");
    QTest::newRow("busy") << int{qrv::kRenderAnswerBusy}
                          << QStringLiteral("The server is busy. Try again later.")
                          << int{QMessageBox::Ok} << true << 0;
    // "No": the window closes without logging on again.
    QTest::newRow("not authorised") << int{qrv::kRenderAnswerNotAuthorised} << notAuthorised
                                    << int{QMessageBox::No} << true << 0;
    // "Yes": a logon that may ask the user, and then opens the screen again in the same mode.
    QTest::newRow("not authorised, full control, log on")
        << int{qrv::kRenderAnswerNotAuthorised} << notAuthorised << int{QMessageBox::Yes} << true
        << 1;  // full control
    QTest::newRow("not authorised, view only, log on")
        << int{qrv::kRenderAnswerNotAuthorised} << notAuthorised << int{QMessageBox::Yes} << false
        << 2;  // view only
  }

  void ARefusingServerShowsOneMessageAndCloses() {
    QFETCH(int, answer);
    QFETCH(QString, text);
    QFETCH(int, button);
    QFETCH(bool, fullControl);
    QFETCH(int, logonAction);
    auto refusing = StartServer(answer);
    auto connection = NewConnection(*refusing);
    connection->FullControl = fullControl;
    LogonRecorder logons;
    connection->SetServices(&logons);
    QPointer<TfmRender> window = TfmRender::Open(connection, *context_);
    QVERIFY(window != nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(ErrorBoxes().size(), 1, kPatienceMs);
    QMessageBox* box = ErrorBoxes().front();
    QCOMPARE(box->text(), text);
    QTest::qWait(200);  // no second report of the same session
    QCOMPARE(ErrorBoxes().size(), 1);
    box->button(static_cast<QMessageBox::StandardButton>(button))->click();
    QTRY_VERIFY_WITH_TIMEOUT(window == nullptr, kPatienceMs);
    QVERIFY(ErrorBoxes().isEmpty());
    if (logonAction == 0) {
      QVERIFY(logons.calls.empty());
    } else {
      QCOMPARE(logons.calls.size(), std::size_t(1));
      const LogonRecorder::Call& logon = logons.calls.front();
      QVERIFY(logon.needLogon);
      QCOMPARE(logon.nextAction, logonAction);
      QVERIFY(logon.allowInteract);
      QVERIFY(logon.password.empty());
    }
    connection->SetServices(nullptr);
  }

  void ALostSessionWarnsClosesAndChecksTheEntry_data() {
    QTest::addColumn<SessionFailure>("failure");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("text");
    const QString unable = QStringLiteral("Unable to connect to the server.");
    const QString interrupted = QStringLiteral("The connection to the server was interrupted.");
    // Error 3: the session never got going.
    QTest::newRow("nothing listens")
        << SessionFailure::kNothingListens << 3 << QStringLiteral("Error") << unable;
    QTest::newRow("cut before the negotiation")
        << SessionFailure::kCutBeforeOpening << 3 << QStringLiteral("Error") << unable;
    // Error 4: the session broke off while it ran.
    QTest::newRow("cut after frames")
        << SessionFailure::kCutAfterFrames << 4 << QStringLiteral("Attention") << interrupted;
    QTest::newRow("frames under another key")
        << SessionFailure::kFramesUnderOtherKey << 4 << QStringLiteral("Attention") << interrupted;
  }

  // The window warns on top of everything and stays open until the warning is answered;
  // then it closes and the entry gets a status check (no logon, no next action, no
  // questions), which finds out whether the server and the logon are still there.
  void ALostSessionWarnsClosesAndChecksTheEntry() {
    QFETCH(SessionFailure, failure);
    QFETCH(int, code);
    QFETCH(QString, caption);
    QFETCH(QString, text);
    std::unique_ptr<qrv::server::PeerServer> server;
    switch (failure) {
      case SessionFailure::kNothingListens:
        server = StartServer();
        break;
      case SessionFailure::kCutBeforeOpening:
        server = StartServer(0, "screen:cut:0");
        break;
      case SessionFailure::kCutAfterFrames:
        server = StartServer(0, "screen:cut:3");
        break;
      case SessionFailure::kFramesUnderOtherKey:
        server = StartServer();
        break;
    }
    auto connection = NewConnection(*server);
    if (failure == SessionFailure::kNothingListens) server.reset();
    if (failure == SessionFailure::kFramesUnderOtherKey)
      connection->SetSecretKey(qrv::SessionKey::Generate(qrv::SessionCipher::kAes256));
    LogonRecorder logons;
    connection->SetServices(&logons);
    // Without the command channel: a request that fails has the channel check the entry
    // itself, which is not what this test watches.
    qrv::gui::FeatureContext noCommands = *context_;
    noCommands.commands = nullptr;

    QPointer<TfmRender> window = TfmRender::Open(connection, noCommands);
    QVERIFY(window != nullptr);
    QTRY_COMPARE_WITH_TIMEOUT(ErrorBoxes().size(), 1, kPatienceMs);
    QMessageBox* box = ErrorBoxes().front();
    QCOMPARE(box->icon(), QMessageBox::Warning);
    QCOMPARE(box->windowTitle(), caption);
    QCOMPARE(box->text(), text);
    QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QTest::qWait(200);  // one report per session, and the window waits for the answer
    QCOMPARE(ErrorBoxes().size(), 1);
    QVERIFY(window != nullptr && window->isVisible());
    QCOMPARE(window->Thread()->ErrorCode(), code);
    QVERIFY(logons.calls.empty());

    box->button(QMessageBox::Ok)->click();
    QTRY_VERIFY_WITH_TIMEOUT(window == nullptr, kPatienceMs);
    QVERIFY(ErrorBoxes().isEmpty());
    QCOMPARE(logons.calls.size(), std::size_t(1));
    const LogonRecorder::Call& check = logons.calls.front();
    QVERIFY(!check.needLogon);
    QCOMPARE(check.nextAction, -1);
    QVERIFY(!check.allowInteract);
    QVERIFY(check.password.empty());
    connection->SetServices(nullptr);
  }

  void OneBitColourAsksForTheFullPictureAfterTheColourEvent() {
    auto connection = NewConnection(*server_);
    QPointer<TfmRender> window = OpenWindow(connection);
    QVERIFY(window != nullptr);
    const auto session = LastSession();
    window->ShowOptionsPanel();
    window->OptionsPanel()->rbColor1->setChecked(true);
    window->ApplySettings();
    QCOMPARE(connection->Settings()->ColorDepth, 1);
    QVERIFY(session->WaitUntil(
        [](const auto& state) {
          const auto events = AllEvents(state);
          const auto colour =
              std::find(events.begin(), events.end(), qrv::ControlEvent(qrv::kEventColorDepth, 1));
          return colour != events.end() &&
                 std::find(colour, events.end(), qrv::ControlEvent(qrv::kEventFullPicture)) !=
                     events.end();
        },
        kPatience));
    window->CloseOptionsPanel();
    CloseWindow(window);
  }

  void ClipboardTravelsBothWays() {
    auto connection = NewConnection(*server_);
    QPointer<TfmRender> window = OpenWindow(connection);
    QVERIFY(window != nullptr);
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("Grüße from the console"));
    window->findChild<QAction*>(QStringLiteral("actSetClipboard"))->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(commands_->RunningCount(), std::size_t{0}, kPatienceMs);
    clipboard->setText(QStringLiteral("something else"));
    window->findChild<QAction*>(QStringLiteral("actGetClipboard"))->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(clipboard->text(), QStringLiteral("Grüße from the console"),
                              kPatienceMs);

    // A picture goes as a bitmap and comes back the same.
    QImage picture(24, 16, QImage::Format_RGB32);
    picture.fill(QColor(0x20, 0x80, 0xC0));
    picture.setPixel(3, 5, qRgb(0xFF, 0x00, 0x00));
    clipboard->setImage(picture);
    window->findChild<QAction*>(QStringLiteral("actSetClipboard"))->trigger();
    QTRY_COMPARE_WITH_TIMEOUT(commands_->RunningCount(), std::size_t{0}, kPatienceMs);
    clipboard->setText(QStringLiteral("replaced"));
    window->findChild<QAction*>(QStringLiteral("actGetClipboard"))->trigger();
    QTRY_VERIFY_WITH_TIMEOUT(!clipboard->image().isNull(), kPatienceMs);
    QCOMPARE(clipboard->image().convertToFormat(QImage::Format_RGB32), picture);
    CloseWindow(window);
  }

  void FollowsALanguageSwitch() {
    auto connection = NewConnection(*server_);
    QPointer<TfmRender> window = OpenWindow(connection);
    QVERIFY(window != nullptr);
    QStringList errors;
    guiLanguage_->SetErrorHandler(
        [&](const QString&, const QString& text) { errors.append(text); });
    QVERIFY(guiLanguage_->Switch("German"));
    QCOMPARE(window->findChild<QAction*>(QStringLiteral("actOptions"))->text(),
             QStringLiteral("Optionen"));
    QCOMPARE(window->OptionsPanel()->pcOptions->tabText(0), QStringLiteral("Allgemein"));
    QVERIFY(window->windowTitle().startsWith(QStringLiteral("Synthetic desktop – Optionen mit")));
    QVERIFY(guiLanguage_->Switch("English"));
    QCOMPARE(window->OptionsPanel()->pcOptions->tabText(0), QStringLiteral("General"));
    QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
    CloseWindow(window);
  }

  void MonitorMenuFollowsTheTwoMonitorAnswer() {
    auto connection = NewConnection(*server_);
    connection->Edit([&](qrv::ConnectionSettings& settings) { settings.FDisplayIndex = 1; });
    QPointer<TfmRender> window = OpenWindow(connection);
    QVERIFY(window != nullptr);
    const auto session = LastSession();
    QMenu* menu = window->MonitorMenu();
    QTRY_COMPARE_WITH_TIMEOUT(menu->actions().size(), 4, kPatienceMs);
    const QList<QAction*> items = menu->actions();
    QCOMPARE(items[0]->text(), QStringLiteral("Entire desktop"));
    QVERIFY(items[1]->isSeparator());
    QCOMPARE(items[2]->text(), QStringLiteral("\\\\.\\DISPLAY1 (primary)"));
    QCOMPARE(items[3]->text(), QStringLiteral("\\\\.\\DISPLAY2"));
    QVERIFY(items[3]->isChecked());
    QVERIFY(!items[0]->isChecked());
    // The stored choice is sent once, with the first answer.
    QVERIFY(session->WaitUntil(
        [](const auto& state) {
          return HasEvent(state, qrv::ControlEvent(qrv::kEventSelectMonitor, 1));
        },
        kPatience));
    items[0]->trigger();
    QCOMPARE(connection->Settings()->FDisplayIndex, -1);
    QVERIFY(items[0]->isChecked());
    QVERIFY(session->WaitUntil(
        [](const auto& state) {
          return HasEvent(state, qrv::ControlEvent(qrv::kEventSelectMonitor, -1));
        },
        kPatience));
    CloseWindow(window);
  }

 private:
  qrv::Language language_{kProgramFolder};
  std::unique_ptr<qrv::gui::GuiLanguage> guiLanguage_;
  qrv::gui::QtMainThread mainThread_;
  qrv::NoConnections lookup_;
  qrv::platform::AnsiCodePage codePage_;
  std::unique_ptr<qrv::TCommandProcessor> commands_;
  qrv::gui::FeatureWindows windows_;
  std::unique_ptr<qrv::gui::FeatureContext> context_;
  qrv::SessionKeyHandle key_ = qrv::SessionKey::Generate(qrv::SessionCipher::kAes256);
  std::shared_ptr<qrv::server::ScreenSessions> sessions_ =
      std::make_shared<qrv::server::ScreenSessions>();
  std::unique_ptr<qrv::server::PeerServer> server_;
  std::vector<qrv::ConnectionPtr> records_;
  QString screenshotFolder_;
};

QTEST_MAIN(RenderWindowTest)
#include "render_window_test.moc"
