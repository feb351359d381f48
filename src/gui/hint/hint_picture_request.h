// The picture a hint window shows: command 6 asking for the screen (not the list's
// thumbnail) at the preview's width.
#pragma once

#include <QImage>
#include <functional>

#include "core/addressbook/connection.h"

namespace qrv {
class TCommandProcessor;
}

namespace qrv::gui {

// Sends the request; onPicture runs on the main thread with a screen picture. Answers that
// are list thumbnails, or no picture, are dropped.
void RequestHintPicture(TCommandProcessor& processor, const ConnectionPtr& record, int width,
                        std::function<void(const QImage&)> onPicture);

}  // namespace qrv::gui
