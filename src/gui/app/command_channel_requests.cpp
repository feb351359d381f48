// The main window's keep-alive and thumbnail requests over the command channel.
#include "gui/app/command_channel_requests.h"

#include "core/screen/thumbnail_reply.h"
#include "core/session/command_messages.h"

namespace qrv::gui {

QImage ImageOfBitmap(const Bitmap& bitmap) {
  if (bitmap.IsEmpty()) return {};
  const QImage wrapped(reinterpret_cast<const uchar*>(bitmap.Data()), bitmap.Width(),
                       bitmap.Height(), static_cast<qsizetype>(bitmap.BytesPerLine()),
                       QImage::Format_RGB32);
  return wrapped.copy();  // the bitmap goes away with the reply
}

void CommandChannelRequests::SendKeepAlive(const ConnectionPtr& record,
                                           std::function<void()> onAnswer,
                                           std::function<void()> onFailed) {
  // The processor resets IdleCount with every keep-alive reply and starts the status check
  // after a failed request.
  processor_.Send(record, WriteKeepAliveRequest(),
                  [onAnswer = std::move(onAnswer),
                   onFailed = std::move(onFailed)](const CommandOutcome& outcome) {
                    if (outcome.error) {
                      if (onFailed) onFailed();
                    } else if (outcome.reply && onAnswer) {
                      onAnswer();
                    }
                  });
}

void CommandChannelRequests::RequestThumbnail(const ConnectionPtr& record, int size,
                                              std::function<void(const QImage&)> onPicture,
                                              std::function<void()> onFailed) {
  processor_.Send(
      record, WriteThumbnailRequest(size, true),
      [size, onPicture = std::move(onPicture),
       onFailed = std::move(onFailed)](const CommandOutcome& outcome) {
        if (outcome.error) {
          if (onFailed) onFailed();
          return;
        }
        if (!outcome.reply) return;
        const auto thumbnail = ReadThumbnailReply(outcome.reply->items, outcome.reply->payload);
        // A picture of another width answers a request made before the size changed.
        if (!thumbnail || !thumbnail->avatar || !FitsThumbnailSize(thumbnail->picture, size))
          return;
        if (onPicture) onPicture(ImageOfBitmap(thumbnail->picture));
      });
}

}  // namespace qrv::gui
