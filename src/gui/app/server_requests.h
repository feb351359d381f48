// The short requests the main window sends to logged-on servers over the command channel:
// the keep-alive and the thumbnail. Behind an interface so that the window does not depend
// on how they travel, and tests can answer (or not answer) them.
#pragma once

#include <QImage>
#include <functional>

#include "core/addressbook/connection.h"

namespace qrv::gui {

class IServerRequests {
 public:
  virtual ~IServerRequests() = default;
  // Whether requests can be sent at all; the keep-alive does not count unanswered checks
  // while they cannot.
  virtual bool Available() const = 0;
  // Sends the keep-alive (command 5). onAnswer runs on the main thread when the server
  // answers; onFailed when the request failed, after the status check of the record that
  // follows a failed request was started.
  virtual void SendKeepAlive(const ConnectionPtr& record, std::function<void()> onAnswer,
                             std::function<void()> onFailed) = 0;
  // Asks for a thumbnail of the screen, size pixels wide (command 6). onPicture runs on the
  // main thread with the picture; onFailed as above.
  virtual void RequestThumbnail(const ConnectionPtr& record, int size,
                                std::function<void(const QImage&)> onPicture,
                                std::function<void()> onFailed) = 0;
};

}  // namespace qrv::gui
