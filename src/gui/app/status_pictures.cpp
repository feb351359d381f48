// Drawing the status pictures: a small monitor whose screen takes the colour of the state,
// with a sign for it, and in the thumbnail view a card with the two labels.
#include "gui/app/status_pictures.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace qrv::gui {
namespace {

enum class Sign { kNone, kCheck, kLock, kPower, kDots, kQuestion, kUp };

bool IsAuto(int index) {
  return index == kPicAutoOffline || index == kPicAutoReachable || index == kPicAutoLoggedOn ||
         index == kPicAutoPingOnly;
}

// Auto and manual pictures of the same state share one sign, and IsAuto alone tells them apart.
// kPicGroup and any unknown index get no sign.
Sign SignOf(int index) {
  switch (index) {
    case kPicAutoLoggedOn:
    case kPicManualLoggedOn:
      return Sign::kCheck;
    case kPicAutoReachable:
    case kPicManualReachable:
      return Sign::kLock;
    case kPicAutoOffline:
    case kPicManualOffline:
      return Sign::kPower;
    case kPicLoggingOn:
      return Sign::kDots;
    case kPicAutoPingOnly:
    case kPicManualPingOnly:
      return Sign::kQuestion;
    case kPicUp:
      return Sign::kUp;
    default:
      return Sign::kNone;
  }
}

void DrawSign(QPainter& p, Sign sign, const QRectF& r) {
  // The sign is laid out in fractions of the smaller side around the centre, so it stays square in
  // a wide rectangle. For s = 20 the pen is 2.6 wide, and it never drops below 1.2.
  const qreal s = std::min(r.width(), r.height());
  const QPointF c = r.center();
  QPen pen(Qt::white, std::max<qreal>(1.2, s * 0.13), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(pen);
  p.setBrush(Qt::NoBrush);
  switch (sign) {
    case Sign::kCheck: {
      QPainterPath path;
      path.moveTo(c + QPointF(-0.30 * s, 0.02 * s));
      path.lineTo(c + QPointF(-0.08 * s, 0.24 * s));
      path.lineTo(c + QPointF(0.32 * s, -0.22 * s));
      p.drawPath(path);
      break;
    }
    case Sign::kLock: {
      const QRectF body(c.x() - 0.26 * s, c.y() - 0.04 * s, 0.52 * s, 0.36 * s);
      // Qt angles are in sixteenths of a degree. The shackle is the upper half of an ellipse, and
      // the body below is filled white over its lower end.
      p.drawArc(QRectF(c.x() - 0.17 * s, c.y() - 0.34 * s, 0.34 * s, 0.5 * s), 0, 180 * 16);
      p.setBrush(Qt::white);
      p.drawRoundedRect(body, 0.05 * s, 0.05 * s);
      break;
    }
    case Sign::kPower: {
      // The arc starts at 120 degrees and runs 300, leaving a 60-degree gap at the top. The stroke
      // from the centre upward passes through that gap.
      p.drawArc(QRectF(c.x() - 0.28 * s, c.y() - 0.26 * s, 0.56 * s, 0.56 * s), 120 * 16, 300 * 16);
      p.drawLine(c + QPointF(0, -0.34 * s), c + QPointF(0, 0.0));
      break;
    }
    case Sign::kDots: {
      p.setPen(Qt::NoPen);
      p.setBrush(Qt::white);
      for (int i = -1; i <= 1; ++i)
        p.drawEllipse(c + QPointF(i * 0.26 * s, 0), 0.08 * s, 0.08 * s);
      break;
    }
    case Sign::kQuestion: {
      QFont font;
      font.setBold(true);
      // The glyph is 80% of the smaller side, at least 6 pixels.
      font.setPixelSize(std::max(6, static_cast<int>(s * 0.8)));
      p.setFont(font);
      p.drawText(r, Qt::AlignCenter, QStringLiteral("?"));
      break;
    }
    case Sign::kUp: {
      QPainterPath path;
      // A shaft from low to high, then a separate two-stroke arrowhead starting from a new point.
      path.moveTo(c + QPointF(0, 0.30 * s));
      path.lineTo(c + QPointF(0, -0.26 * s));
      path.moveTo(c + QPointF(-0.24 * s, -0.04 * s));
      path.lineTo(c + QPointF(0, -0.28 * s));
      path.lineTo(c + QPointF(0.24 * s, -0.04 * s));
      p.drawPath(path);
      break;
    }
    case Sign::kNone:
      break;
  }
}

// A monitor filling r: bezel, coloured screen with the sign, neck and foot.
void DrawMonitor(QPainter& p, const QRectF& r, const QColor& color, Sign sign, bool autoBadge) {
  const qreal w = r.width();
  const qreal h = r.height();
  // The bezel takes the top 6% to 74% of the height. The neck adds 12% and the foot 7%, so the
  // monitor fills 93% of r.
  const QRectF bezel(r.left() + w * 0.04, r.top() + h * 0.06, w * 0.92, h * 0.68);
  const qreal radius = w * 0.06;
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(0x2d, 0x35, 0x40));
  p.drawRoundedRect(bezel, radius, radius);
  const qreal inset = w * 0.05;
  // The screen is inset by 5% of the width on every side. Its gradient runs diagonally from a
  // lighter to a darker shade of the state colour.
  const QRectF screen = bezel.adjusted(inset, inset, -inset, -inset);
  QLinearGradient gradient(screen.topLeft(), screen.bottomRight());
  gradient.setColorAt(0, color.lighter(125));
  gradient.setColorAt(1, color.darker(115));
  p.setBrush(gradient);
  p.drawRoundedRect(screen, radius * 0.5, radius * 0.5);
  // Neck and foot.
  p.setBrush(QColor(0x55, 0x5f, 0x6b));
  const QRectF neck(r.center().x() - w * 0.07, bezel.bottom(), w * 0.14, h * 0.12);
  p.drawRect(neck);
  p.drawRoundedRect(QRectF(r.center().x() - w * 0.26, neck.bottom(), w * 0.52, h * 0.07), w * 0.03,
                    w * 0.03);
  // The sign gets the screen shrunk by 20% of its width on each side and 12% of its height at top
  // and bottom.
  DrawSign(p, sign,
           screen.adjusted(screen.width() * 0.2, screen.height() * 0.12, -screen.width() * 0.2,
                           -screen.height() * 0.12));
  if (autoBadge) {
    // Automatic logon: a small lightning badge on the bezel's corner.
    const qreal d = w * 0.34;
    // The badge's diameter is 34% of the width. Four fifths of it lie inside the bezel's
    // bottom-right corner, and the rest sticks out.
    const QRectF badge(bezel.right() - d * 0.8, bezel.bottom() - d * 0.8, d, d);
    p.setBrush(QColor(0xff, 0xc8, 0x2e));
    p.setPen(QPen(QColor(0x2d, 0x35, 0x40), std::max<qreal>(1.0, w * 0.03)));
    p.drawEllipse(badge);
    QPainterPath bolt;
    const QPointF bc = badge.center();
    // The bolt is a closed six-point zigzag, scaled by k = 0.3 d about the badge's centre.
    const qreal k = d * 0.3;
    bolt.moveTo(bc + QPointF(0.15 * k, -1.0 * k));
    bolt.lineTo(bc + QPointF(-0.45 * k, 0.15 * k));
    bolt.lineTo(bc + QPointF(0.05 * k, 0.15 * k));
    bolt.lineTo(bc + QPointF(-0.15 * k, 1.0 * k));
    bolt.lineTo(bc + QPointF(0.45 * k, -0.15 * k));
    bolt.lineTo(bc + QPointF(-0.05 * k, -0.15 * k));
    bolt.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2d, 0x35, 0x40));
    p.drawPath(bolt);
  }
}

void DrawFolder(QPainter& p, const QRectF& r) {
  const qreal w = r.width();
  const qreal h = r.height();
  const QColor back(0xe0, 0xa8, 0x3a);
  const QColor front(0xf6, 0xc3, 0x52);
  p.setPen(Qt::NoPen);
  // The tab and the back panel share one colour. The front panel, drawn last and starting lower,
  // leaves a strip of the back showing above it like an open folder.
  p.setBrush(back);
  QPainterPath tab;
  tab.addRoundedRect(QRectF(r.left() + w * 0.06, r.top() + h * 0.16, w * 0.38, h * 0.2), w * 0.04,
                     w * 0.04);
  p.drawPath(tab);
  p.drawRoundedRect(QRectF(r.left() + w * 0.06, r.top() + h * 0.24, w * 0.88, h * 0.62), w * 0.06,
                    w * 0.06);
  QLinearGradient gradient(r.topLeft(), r.bottomLeft());
  gradient.setColorAt(0, front.lighter(110));
  gradient.setColorAt(1, front.darker(108));
  p.setBrush(gradient);
  p.drawRoundedRect(QRectF(r.left() + w * 0.06, r.top() + h * 0.36, w * 0.88, h * 0.5), w * 0.06,
                    w * 0.06);
}

}  // namespace

// kThumbnail leaves the switch without a return of its own and reaches the one after it.
int StatusPictureOf(EntryPicture picture) {
  switch (picture) {
    case EntryPicture::kOfflineManual:
      return kPicManualOffline;
    case EntryPicture::kOfflineAuto:
      return kPicAutoOffline;
    case EntryPicture::kPingOnlyManual:
      return kPicManualPingOnly;
    case EntryPicture::kPingOnlyAuto:
      return kPicAutoPingOnly;
    case EntryPicture::kReachableManual:
      return kPicManualReachable;
    case EntryPicture::kReachableAuto:
      return kPicAutoReachable;
    case EntryPicture::kLoggedOnManual:
      return kPicManualLoggedOn;
    case EntryPicture::kLoggedOnAuto:
      return kPicAutoLoggedOn;
    case EntryPicture::kLoggingOn:
      return kPicLoggingOn;
    case EntryPicture::kThumbnail:
      break;
  }
  return kPicManualLoggedOn;
}

// kPicLoggingOn has no upper label, so its card shows only the lower word. The up row and the
// folder show neither.
QString UpperLabelOf(int index) {
  switch (index) {
    case kPicAutoOffline:
    case kPicAutoReachable:
    case kPicAutoLoggedOn:
    case kPicAutoPingOnly:
      return QStringLiteral("AUTO LOGON");
    case kPicManualOffline:
    case kPicManualReachable:
    case kPicManualLoggedOn:
    case kPicManualPingOnly:
      return QStringLiteral("MANUAL LOGON");
    default:
      return {};
  }
}

QString LowerLabelOf(int index) {
  switch (index) {
    case kPicAutoOffline:
    case kPicManualOffline:
      return QStringLiteral("OFFLINE");
    case kPicAutoReachable:
    case kPicManualReachable:
      return QStringLiteral("LOCKED");
    case kPicAutoLoggedOn:
    case kPicManualLoggedOn:
      return QStringLiteral("ONLINE");
    case kPicLoggingOn:
      return QStringLiteral("LOGON");
    case kPicAutoPingOnly:
    case kPicManualPingOnly:
      return QStringLiteral("NOT FOUND");
    default:
      return {};
  }
}

// The offline pictures, kPicGroup and any unknown index all take the default colour.
QColor StatusColorOf(int index) {
  switch (index) {
    case kPicAutoLoggedOn:
    case kPicManualLoggedOn:
      return QColor(0x2f, 0xae, 0x6e);
    case kPicAutoReachable:
    case kPicManualReachable:
      return QColor(0xe5, 0x9a, 0x24);
    case kPicLoggingOn:
      return QColor(0x3b, 0x86, 0xd9);
    case kPicAutoPingOnly:
    case kPicManualPingOnly:
      return QColor(0xd8, 0x5a, 0x3c);
    case kPicUp:
      return QColor(0x5b, 0x6b, 0x7d);
    default:
      return QColor(0x8a, 0x94, 0xa0);
  }
}

QPixmap StatusPictures::Picture(int index, int size, bool labelled, qreal devicePixelRatio) const {
  // The key holds all four inputs, so each combination is drawn once and then served from the
  // cache until Clear. The returned QPixmap is implicitly shared with the cached one.
  const QString key = QStringLiteral("%1/%2/%3/%4")
                          .arg(index)
                          .arg(size)
                          .arg(labelled ? 1 : 0)
                          .arg(devicePixelRatio);
  if (auto found = cache_.constFind(key); found != cache_.constEnd()) return *found;

  // With labels the height is size * 3 / 4. For example, size 96 gives a height of 72.
  const int height = labelled ? LabelledHeight(size) : size;
  QPixmap pixmap(QSize(size, height) * devicePixelRatio);
  pixmap.setDevicePixelRatio(devicePixelRatio);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);
  const QColor color = StatusColorOf(index);

  QRectF iconRect(0, 0, size, height);
  const bool folder = index == kPicGroup || index == kPicUp;
  // A labelled folder is 80% of the height and centred. For 96 x 72 that is a side of 57.6 at
  // (19.2, 7.2), with no card or labels.
  if (labelled && folder) {
    // Folders keep their own shape, centred where a thumbnail would be.
    const qreal side = height * 0.8;
    iconRect = QRectF((size - side) / 2, (height - side) / 2, side, side);
  } else if (labelled) {
    // A card the shape of a thumbnail: a soft tinted background, the labels above and below.
    const QRectF card = QRectF(0.5, 0.5, size - 1.0, height - 1.0);
    QColor tint = color;
    // An alpha of 28 out of 255 keeps the card's fill faint under the text.
    tint.setAlpha(28);
    p.setPen(QPen(color.lighter(115), 1.0));
    p.setBrush(tint);
    p.drawRoundedRect(card, 6, 6);
    // Each label band is 17% of the height, at least 9. For a height of 72 the band is 12.24, and
    // the font is max(7, int(7.59)) = 7 pixels.
    const qreal band = std::max<qreal>(9.0, height * 0.17);
    QFont font;
    font.setBold(true);
    font.setLetterSpacing(QFont::PercentageSpacing, 104);
    font.setPixelSize(std::max(7, static_cast<int>(band * 0.62)));
    p.setFont(font);
    p.setPen(color.darker(140));
    p.drawText(QRectF(4, 2, size - 8, band), Qt::AlignCenter, UpperLabelOf(index));
    p.drawText(QRectF(4, height - band - 2, size - 8, band), Qt::AlignCenter, LowerLabelOf(index));
    // The monitor fills what the two bands and 8 pixels of spacing leave. For 96 x 72 that is 72 -
    // 24.48 - 8 = 39.52, placed at (28.24, 16.24).
    const qreal iconSize = std::max<qreal>(8.0, height - 2 * band - 8);
    iconRect = QRectF((size - iconSize) / 2, band + 4, iconSize, iconSize);
  }
  if (index == kPicGroup) {
    DrawFolder(p, iconRect);
  } else if (index == kPicUp) {
    DrawFolder(p, iconRect);
    // The up arrow sits in the folder's lower middle: inset 30% at each side, 40% from the top and
    // 16% from the bottom.
    DrawSign(p, Sign::kUp,
             iconRect.adjusted(iconRect.width() * 0.3, iconRect.height() * 0.4,
                               -iconRect.width() * 0.3, -iconRect.height() * 0.16));
  } else {
    DrawMonitor(p, iconRect, color, SignOf(index), IsAuto(index));
  }
  // Painting is ended before the pixmap is stored and returned, so the cached copy holds the
  // finished picture.
  p.end();
  cache_.insert(key, pixmap);
  return pixmap;
}

}  // namespace qrv::gui
