// The range dialog of the callback filter.
#include "gui/discovery/callback_range_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHostAddress>
#include <QLabel>
#include <QMessageBox>
#include <QNetworkInterface>
#include <QPushButton>
#include <QVBoxLayout>

#include "core/discovery/callback_filter.h"
#include "gui/lang/gui_language.h"

namespace qrv::gui {

// The entry is parsed at the end of construction to choose single or range mode and fill the
// fields.
TfmCallbackIPRange::TfmCallbackIPRange(GuiLanguage& language, const QString& entry, QWidget* parent)
    : QDialog(parent), language_(language) {
  // The title and the controls' texts come from the language section.
  setObjectName(QStringLiteral("fmCallbackIPRange"));
  auto* layout = new QVBoxLayout(this);
  single_ = new QRadioButton(this);
  single_->setObjectName(QStringLiteral("rbSingleIP"));
  address_ = new QLineEdit(this);
  address_->setObjectName(QStringLiteral("edIP"));
  range_ = new QRadioButton(this);
  range_->setObjectName(QStringLiteral("rbIPRange"));
  begin_ = new QLineEdit(this);
  begin_->setObjectName(QStringLiteral("edRangeBegin"));
  end_ = new QLineEdit(this);
  end_->setObjectName(QStringLiteral("edRangeEnd"));
  ownAddresses_ = new QComboBox(this);
  ownAddresses_->setObjectName(QStringLiteral("cbOwnIP"));
  // Item 0 is a prompt, not an address; only later items copy into the range start.
  ownAddresses_->addItem(QStringLiteral("<- IP"));
  // Only the machine's IPv4 addresses are offered, matching the IPv4 parsing of FillRangeEnd.
  for (const QHostAddress& own : QNetworkInterface::allAddresses()) {
    if (own.protocol() == QAbstractSocket::IPv4Protocol) ownAddresses_->addItem(own.toString());
  }
  auto* fill = new QPushButton(QStringLiteral("0…255"), this);
  fill->setObjectName(QStringLiteral("btnFillRange"));

  layout->addWidget(single_);
  layout->addWidget(address_);
  layout->addWidget(range_);
  auto* beginLabel = new QLabel(this);
  beginLabel->setObjectName(QStringLiteral("lbRangeBegin"));
  auto* endLabel = new QLabel(this);
  endLabel->setObjectName(QStringLiteral("lbRangeEnd"));
  auto* form = new QFormLayout;
  form->addRow(beginLabel, begin_);
  form->addRow(endLabel, end_);
  layout->addLayout(form);
  layout->addWidget(ownAddresses_);
  layout->addWidget(fill);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOK"));
  buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
  layout->addWidget(buttons);
  connect(buttons, &QDialogButtonBox::accepted, this, &TfmCallbackIPRange::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // The two radio buttons share a parent and so are exclusive; toggling either toggles single_, so
  // one connection covers both.
  connect(single_, &QRadioButton::toggled, this, &TfmCallbackIPRange::ShowMode);
  connect(fill, &QPushButton::clicked, this, &TfmCallbackIPRange::FillRangeEnd);
  // Index 0, the prompt, is ignored; any other choice replaces the range start.
  connect(ownAddresses_, &QComboBox::activated, this, [this](int index) {
    if (index > 0) begin_->setText(ownAddresses_->itemText(index));
  });

  const CallbackFilterEntry parsed = CallbackFilterEntry::Parse(entry.toStdString());
  // One part opens single mode; two parts fill begin and end trimmed; any other count opens range
  // mode with empty fields.
  if (parsed.parts.size() == 1) {
    single_->setChecked(true);
    address_->setText(QString::fromStdString(parsed.DisplayText()));
  } else {
    range_->setChecked(true);
    if (parsed.parts.size() == 2) {
      begin_->setText(QString::fromStdString(parsed.parts[0]).trimmed());
      end_->setText(QString::fromStdString(parsed.parts[1]).trimmed());
    }
  }
  // Checking range_ leaves single_ unchecked and so emits no toggled on it; this direct call sets
  // the enabled fields in both modes.
  ShowMode();
  AcceptLanguage();
}

void TfmCallbackIPRange::AcceptLanguage() {
  language_.Apply(this);
}

void TfmCallbackIPRange::ShowMode() {
  // Only one input set is editable: the address in single mode, begin and end in range mode.
  const bool single = single_->isChecked();
  address_->setEnabled(single);
  begin_->setEnabled(!single);
  end_->setEnabled(!single);
}

void TfmCallbackIPRange::FillRangeEnd() {
  const auto start = ParseIpv4(begin_->text().toStdString());
  if (!start) return;
  end_->setText(QStringLiteral("%1.%2.%3.255").arg((*start)[0]).arg((*start)[1]).arg((*start)[2]));
}

void TfmCallbackIPRange::accept() {
  std::string entry;
  const bool single = single_->isChecked();
  // In single mode the range end is passed empty; MakeFilterEntry writes the composed entry into
  // entry.
  const FilterEntryCheck check =
      single
          ? MakeFilterEntry(true, address_->text().toStdString(), {}, entry)
          : MakeFilterEntry(false, begin_->text().toStdString(), end_->text().toStdString(), entry);
  // On failure the dialog stays open for correction; kWrongIp picks the bad-address text, any
  // other failure the bad-range text.
  if (check != FilterEntryCheck::kOk) {
    QMessageBox::warning(
        this, windowTitle(),
        language_.Text(check == FilterEntryCheck::kWrongIp ? "fm_callback_ip_range_wrong_ip"
                                                           : "fm_callback_ip_range_wrong_range"));
    return;
  }
  // Set only after the check passed, so Entry() after an accepted exec yields a validated entry.
  entry_ = QString::fromStdString(entry);
  QDialog::accept();
}

}  // namespace qrv::gui
