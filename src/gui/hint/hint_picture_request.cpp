// Screen pictures for hint windows over the command channel.
#include "gui/hint/hint_picture_request.h"

#include "core/screen/thumbnail_reply.h"
#include "core/session/command_messages.h"
#include "core/session/command_processor.h"
#include "gui/app/command_channel_requests.h"

namespace qrv::gui {

// Answers with an error, without a reply, unreadable, marked as avatar or holding an empty bitmap
// end silently, so onPicture runs only with a converted picture.
void RequestHintPicture(TCommandProcessor& processor, const ConnectionPtr& record, int width,
                        std::function<void(const QImage&)> onPicture) {
  processor.Send(record, WriteThumbnailRequest(width, false),
                 [onPicture = std::move(onPicture)](const CommandOutcome& outcome) {
                   // Neither an error nor a missing reply calls onPicture, so the hint window
                   // keeps its current picture.
                   if (outcome.error || !outcome.reply) return;
                   const auto reply =
                       ReadThumbnailReply(outcome.reply->items, outcome.reply->payload);
                   // An "avatar" answer belongs to the connection list.
                   if (!reply || reply->avatar || reply->picture.IsEmpty()) return;
                   // The null check lets callers pass an empty callback without a crash.
                   if (onPicture) onPicture(ImageOfBitmap(reply->picture));
                 });
}

}  // namespace qrv::gui
