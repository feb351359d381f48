// The main window's keep-alive and thumbnail requests over the command channel.
#pragma once

#include "core/screen/bitmap.h"
#include "core/session/command_processor.h"
#include "gui/app/server_requests.h"

namespace qrv::gui {

class CommandChannelRequests final : public IServerRequests {
 public:
  // processor must outlive this object.
  explicit CommandChannelRequests(TCommandProcessor& processor) : processor_(processor) {}

  bool Available() const override { return true; }
  void SendKeepAlive(const ConnectionPtr& record, std::function<void()> onAnswer,
                     std::function<void()> onFailed) override;
  void RequestThumbnail(const ConnectionPtr& record, int size,
                        std::function<void(const QImage&)> onPicture,
                        std::function<void()> onFailed) override;

 private:
  TCommandProcessor& processor_;
};

// The thumbnail reply's picture as an image of its own (the bitmap's 32-bit pixels).
QImage ImageOfBitmap(const Bitmap& bitmap);

}  // namespace qrv::gui
