// Where the screenshot programs write their pictures, and the scale they are taken at (the
// part of each file name that tells the two runs of `make screenshots` apart).
#pragma once

#include <QDir>
#include <QString>

namespace qrv::test {

inline QString ScreenshotFolder() {
  const QString folder = QStringLiteral(QUORVANE_SCREENSHOT_DIR);
  QDir().mkpath(folder);
  return folder;
}

// "100", or "200" when QT_SCALE_FACTOR is 2.
inline QString ScreenshotScale() {
  return qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")) == QStringLiteral("2")
             ? QStringLiteral("200")
             : QStringLiteral("100");
}

}  // namespace qrv::test
