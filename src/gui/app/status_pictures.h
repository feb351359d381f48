// The pictures of the connection list: a monitor per logon state, the row that leads up and
// the group folder, drawn by the program at any size; in the thumbnail view each status
// picture is labelled with its logon kind and state.
#pragma once

#include <QColor>
#include <QHash>
#include <QPixmap>
#include <QString>

#include "core/addressbook/entry_status.h"

namespace qrv::gui {

// Indices of the status pictures, as the list and the network map number them.
enum StatusPictureIndex : int {
  kPicAutoOffline = 0,
  kPicAutoReachable = 1,
  kPicAutoLoggedOn = 2,
  kPicManualOffline = 3,
  kPicManualReachable = 4,
  kPicManualLoggedOn = 5,
  kPicLoggingOn = 6,
  kPicUp = 7,
  kPicAutoPingOnly = 8,
  kPicManualPingOnly = 9,
  kPicGroup = 10,  // the folder of a group row (not a status)
};

// The status picture of an entry's state (kThumbnail has none: the caller shows the
// thumbnail itself and falls back to the logged-on picture).
int StatusPictureOf(EntryPicture picture);

// The fixed English words the thumbnail view writes on a status picture; empty when the
// picture has no such label (the up row, the folder).
QString UpperLabelOf(int index);
QString LowerLabelOf(int index);

// The colour that stands for the state of the picture.
QColor StatusColorOf(int index);

class StatusPictures {
 public:
  // A picture of size x size logical pixels (a labelled one is size wide and size * 3 / 4
  // high, the shape of a thumbnail) at the device pixel ratio given. Cached.
  QPixmap Picture(int index, int size, bool labelled, qreal devicePixelRatio) const;

  // Forgets the cached pictures (after the thumbnail size changed).
  void Clear() { cache_.clear(); }

  // The height of a labelled picture of that width: the 4:3 shape of a screen.
  static int LabelledHeight(int size) { return size * 3 / 4; }

 private:
  mutable QHash<QString, QPixmap> cache_;
};

}  // namespace qrv::gui
