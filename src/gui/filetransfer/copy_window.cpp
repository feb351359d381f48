// The copy window's construction: its controls, the captions and labels of its operation,
// the log's font and the opener.
#include "gui/filetransfer/copy_window.h"

#include <QFontDatabase>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QScreen>
#include <QVBoxLayout>

#include "core/addressbook/option_table.h"
#include "core/addressbook/options_store.h"
#include "gui/app/feature_context.h"
#include "gui/filetransfer/copy_window_form.h"
#include "gui/filetransfer/path_label.h"
#include "gui/lang/gui_language.h"

namespace qrv::gui {
namespace {

// The log's colour when a line brings none of its own (0x00BBGGRR navy).
const QColor kNavy(0x00, 0x00, 0x80);
// The size the constructor gives the window before its first show; StartCopyWindow centres the
// window using this size.
constexpr int kWindowWidth = 520;
constexpr int kWindowHeight = 420;

// Three language keys for one action, which SetCaptions turns into text through the feature
// context's language.
struct ActionTexts {
  std::string_view caption;  // followed directly by the connection's caption, except code 4
  std::string_view action;   // the bold action label
  std::string_view info;     // the info line until the work reports
};

// Downloads and moves from the remote side start with the "downloading file list" info line, and
// the other four actions with "building file list". An action outside the six cases gets three
// empty keys.
ActionTexts TextsOf(CopyAction action) {
  switch (action) {
    case CopyAction::kDownload:
      return {"ftp_op_download_form_caption", "ftp_op_download_action_caption",
              "ftp_op_downloading_file_list"};
    case CopyAction::kUpload:
      return {"ftp_op_upload_to_caption", "ftp_op_upload_action_caption",
              "ftp_op_building_file_list"};
    case CopyAction::kDeleteRemote:
      return {"ftp_op_delete_remote_form_caption", "ftp_op_delete_action_caption",
              "ftp_op_building_file_list"};
    case CopyAction::kDeleteLocal:
      return {"ftp_op_delete_local_form_caption", "ftp_op_delete_action_caption",
              "ftp_op_building_file_list"};
    case CopyAction::kMoveFromRemote:
      return {"ftp_op_move_from_form_caption", "ftp_op_move_action_caption",
              "ftp_op_downloading_file_list"};
    case CopyAction::kMoveToRemote:
      return {"ftp_op_move_to_form_caption", "ftp_op_move_action_caption",
              "ftp_op_building_file_list"};
  }
  return {};
}

}  // namespace

// The steps run in this order because each needs the one before it: the controls exist before the
// option is read into the check box and before AcceptLanguage writes the labels. The operation is
// built last, with callbacks that capture this window.
TfmFTPCopyFile::TfmFTPCopyFile(const FeatureContext& features, CopyWindowRequest request)
    : QWidget(nullptr, Qt::Window), features_(features), request_(std::move(request)) {
  setObjectName(QStringLiteral("fmFTPCopyFile"));
  // The window frees itself when it closes, so the pointer StartCopyWindow returns must not be
  // kept past that.
  setAttribute(Qt::WA_DeleteOnClose);
  CreateControls();
  // The check box shows option 57; without an options store it keeps its checked default.
  if (features_.options != nullptr) {
    cbCloseAfterOperation->setChecked(features_.options->ReadBool(kOptFTPCloseAfterOperation));
  }
  // The session setup and the callbacks both capture this, so the operation must not outlive the
  // window; the destructor resets it first for that reason.
  operation_ = std::make_unique<CopyOperation>(
      request_.connection, request_.action, request_.items, request_.param,
      FtpThreadEnvironment{features_.route, MakeSessionSetup()}, MakeCallbacks());
  // A one-shot timer that showEvent starts on the first show only; StartWork then runs
  // kStartDelayMs (500 ms) later.
  startTimer_.setSingleShot(true);
  startTimer_.setInterval(kStartDelayMs);
  connect(&startTimer_, &QTimer::timeout, this, &TfmFTPCopyFile::StartWork);
  // A repeating timer that StartWork starts and OnFinished stops. It polls the operation's status
  // once per kProgressPeriodMs.
  progressTimer_.setInterval(kProgressPeriodMs);
  connect(&progressTimer_, &QTimer::timeout, this, &TfmFTPCopyFile::OnProgressTimer);
  // This runs after CreateControls because SetCaptions writes to lbAction and lbInfo.
  AcceptLanguage();
  resize(kWindowWidth, kWindowHeight);
}

// The reset in the body runs before the timers, which are declared after operation_, are
// destroyed. It also runs before QWidget deletes the child controls that the callbacks write to.
TfmFTPCopyFile::~TfmFTPCopyFile() {
  // The operation stops its worker and waits for it; what the worker still posts is dropped.
  operation_.reset();
}

// Builds the vertical layout with its widgets. The captions, the check box and the buttons get no
// text here; the constructor's AcceptLanguage call fills them in afterwards.
void TfmFTPCopyFile::CreateControls() {
  auto* layout = new QVBoxLayout(this);

  lbAction = new QLabel(this);
  lbAction->setObjectName(QStringLiteral("lbAction"));
  QFont bold = lbAction->font();
  bold.setBold(true);
  lbAction->setFont(bold);
  layout->addWidget(lbAction);

  auto* paths = new QGridLayout;
  lbFromCaption = new QLabel(this);
  lbFromCaption->setObjectName(QStringLiteral("lbFromCaption"));
  lbSource = new PathLabel(this);
  lbSource->setObjectName(QStringLiteral("lbSource"));
  lbToCaption = new QLabel(this);
  lbToCaption->setObjectName(QStringLiteral("lbToCaption"));
  lbDest = new PathLabel(this);
  lbDest->setObjectName(QStringLiteral("lbDest"));
  paths->addWidget(lbFromCaption, 0, 0);
  paths->addWidget(lbSource, 0, 1);
  paths->addWidget(lbToCaption, 1, 0);
  paths->addWidget(lbDest, 1, 1);
  // The path column takes all extra width, so the From and To captions keep their natural width.
  paths->setColumnStretch(1, 1);
  layout->addLayout(paths);

  // Both bars run from 0 to 100 to match RefreshProgress, which caps the positions at 100.
  // RefreshProgress also restores this range after hash checking sets it to 0..0. The bar's own
  // text is hidden because lbFilePercent and lbTotalCount show it.
  const auto makeBar = [this](const QString& name) {
    auto* bar = new QProgressBar(this);
    bar->setObjectName(name);
    bar->setRange(0, 100);
    bar->setValue(0);
    bar->setTextVisible(false);
    return bar;
  };
  pbFile = makeBar(QStringLiteral("pbFile"));
  layout->addWidget(pbFile);
  lbFilePercent = new QLabel(QStringLiteral("0%"), this);
  lbFilePercent->setObjectName(QStringLiteral("lbFilePercent"));
  lbFilePercent->setAlignment(Qt::AlignCenter);
  layout->addWidget(lbFilePercent);
  pbTotal = makeBar(QStringLiteral("pbTotal"));
  layout->addWidget(pbTotal);
  // Stays "..." until the status reports a non-empty TotalCount.
  lbTotalCount = new QLabel(QStringLiteral("..."), this);
  lbTotalCount->setObjectName(QStringLiteral("lbTotalCount"));
  lbTotalCount->setAlignment(Qt::AlignCenter);
  layout->addWidget(lbTotalCount);
  lbInfo = new PathLabel(this);
  lbInfo->setObjectName(QStringLiteral("lbInfo"));
  layout->addWidget(lbInfo);

  mmLog = new QPlainTextEdit(this);
  mmLog->setObjectName(QStringLiteral("mmLog"));
  mmLog->setReadOnly(true);
  mmLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  mmLog->setLineWrapMode(QPlainTextEdit::NoWrap);
  ApplyLogFont();
  // Stretch 1 gives the log all the height the fixed rows leave.
  layout->addWidget(mmLog, 1);

  auto* bottom = new QHBoxLayout;
  cbCloseAfterOperation = new QCheckBox(this);
  cbCloseAfterOperation->setObjectName(QStringLiteral("cbCloseAfterOperation"));
  // This checked state stays only when there is no options store; otherwise the constructor
  // overwrites it from the stored option.
  cbCloseAfterOperation->setChecked(true);
  bottom->addWidget(cbCloseAfterOperation);
  bottom->addStretch();
  btCancel = new QPushButton(this);
  btCancel->setObjectName(QStringLiteral("btCancel"));
  btClose = new QPushButton(this);
  btClose->setObjectName(QStringLiteral("btClose"));
  // Hidden until OnFinished hides btCancel and shows this button in its place.
  btClose->hide();
  bottom->addWidget(btCancel);
  bottom->addWidget(btClose);
  layout->addLayout(bottom);

  // A cancel click goes through the confirmation question. The close button goes through
  // closeEvent, which saves the check box and may defer the close.
  connect(btCancel, &QPushButton::clicked, this, &TfmFTPCopyFile::CancelOperation);
  connect(btClose, &QPushButton::clicked, this, &QWidget::close);
}

void TfmFTPCopyFile::ApplyLogFont() {
  // "Courier New" where the system has it, else the system's fixed-pitch font.
  QFont font = QFontDatabase::families().contains(QStringLiteral("Courier New"))
                   ? QFont(QStringLiteral("Courier New"))
                   : QFontDatabase::systemFont(QFontDatabase::FixedFont);
  // The TypeWriter hint steers font matching towards a fixed-pitch face if the chosen family
  // cannot be matched exactly.
  font.setStyleHint(QFont::TypeWriter);
  mmLog->setFont(font);
  // Only the Text role changes, so the background and selection colours stay the style's own.
  QPalette palette = mmLog->palette();
  palette.setColor(QPalette::Text, kNavy);
  mmLog->setPalette(palette);
}

void TfmFTPCopyFile::AcceptLanguage() {
  // SetCaptions runs after Apply, so the title and the pre-start labels it builds are the final
  // ones.
  features_.language.Apply(this);
  SetCaptions();
}

// The connection's caption is appended with no separator. A local delete, or a request without a
// connection, shows only the language text.
void TfmFTPCopyFile::SetCaptions() {
  const ActionTexts texts = TextsOf(request_.action);
  QString caption = features_.language.Text(texts.caption);
  if (request_.action != CopyAction::kDeleteLocal && request_.connection) {
    caption += QString::fromStdString(request_.connection->Settings()->Caption);
  }
  setWindowTitle(caption);
  // Until the work reports texts of its own.
  if (!started_) {
    lbAction->setText(features_.language.Text(texts.action));
    lbInfo->SetFullText(features_.language.Text(texts.info));
  }
}

TfmFTPCopyFile* StartCopyWindow(const FeatureContext& features, CopyWindowRequest request) {
  // The owner is read here because the request is moved into the window on the next line.
  QWidget* owner = request.owner;
  auto* window = new TfmFTPCopyFile(features, std::move(request));
  // Centred on the owner, or on the screen.
  QRect area;
  if (owner != nullptr) {
    area = owner->frameGeometry();
  } else if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    area = screen->availableGeometry();
  }
  // Moves the window's centre onto the area's centre. Example: an owner frame at (100,100) of size
  // 800x600 has centre (499,399), and a 520x420 window has centre (259,209), so the window moves
  // to (240,190). With no owner and no primary screen the area is invalid, and the window keeps
  // its default position.
  if (area.isValid()) window->move(area.center() - window->rect().center());
  // The first show fires showEvent, which starts the start timer.
  window->show();
  return window;
}

}  // namespace qrv::gui
