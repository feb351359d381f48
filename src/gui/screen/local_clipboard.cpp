// The local clipboard through QClipboard.
#include "gui/screen/local_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>

#include "core/screen/bitmap.h"
#include "core/screen/bitmap_file.h"
#include "core/screen/clipboard_data.h"

namespace qrv::gui {

// Both outputs are cleared first, so on false the caller gets an empty kind and block. Text is
// checked before the picture, so a clipboard that offers both sends its text.
bool ReadLocalClipboard(std::string& kind, std::vector<std::uint8_t>& data) {
  kind.clear();
  data.clear();
  const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
  if (mime == nullptr) return false;
  if (mime->hasText()) {
    data = EncodeClipboardText(mime->text().toStdString());
    kind = kClipboardText;
    return true;
  }
  if (mime->hasImage()) {
    // The conversion to RGB32 makes each pixel one 32-bit word, which is what lets each scanline
    // be copied as uint32 values straight into the bitmap's rows.
    const QImage image =
        qvariant_cast<QImage>(mime->imageData()).convertToFormat(QImage::Format_RGB32);
    if (image.isNull()) return false;
    Bitmap bitmap(image.width(), image.height());
    for (int y = 0; y < image.height(); ++y) {
      const auto* row = reinterpret_cast<const std::uint32_t*>(image.constScanLine(y));
      // Each row is addressed through its own scanline, so Qt's row padding is never copied.
      std::copy(row, row + image.width(), bitmap.Row(y));
    }
    data = WriteBitmapFile(bitmap, 24);
    kind = kClipboardBitmap;
    return true;
  }
  return false;
}

void WriteLocalClipboard(const std::string& kind, const std::vector<std::uint8_t>& data) {
  // DecodeClipboard decides whether the block is usable; when it gives nothing, the local
  // clipboard keeps what it had.
  const std::optional<ClipboardContent> content = DecodeClipboard(kind, data);
  if (!content) return;
  QClipboard* clipboard = QGuiApplication::clipboard();
  if (content->kind == ClipboardKind::kText) {
    clipboard->setText(QString::fromStdString(content->text));
  } else if (content->kind == ClipboardKind::kBitmap) {
    const Bitmap& bitmap = content->bitmap;
    // This is the reverse of the read path: the bitmap's 32-bit rows are copied into an RGB32
    // image one scanline at a time.
    QImage image(bitmap.Width(), bitmap.Height(), QImage::Format_RGB32);
    for (int y = 0; y < bitmap.Height(); ++y)
      std::copy(bitmap.Row(y), bitmap.Row(y) + bitmap.Width(),
                reinterpret_cast<std::uint32_t*>(image.scanLine(y)));
    clipboard->setImage(image);
  }
}

}  // namespace qrv::gui
