// The callback decisions that wait for the operator: one request per server announcement
// that was not accepted automatically, queued until the request window (or the CLI, or a
// test) answers it or the listener closes.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace qrv {

// What a server said about itself when it connected back.
struct CallbackAnnouncement {
  std::string peerAddress;  // the control connection's peer, numeric
  std::string internalId;   // the identifier the server sent
  std::vector<std::string> lines;
};

// FInteractResult of a decision.
enum class CallbackAnswer { kUndecided, kAccepted, kRejected };

class CallbackRequest {
 public:
  CallbackRequest(CallbackAnnouncement announcement, bool entryMatched)
      : announcement_(std::move(announcement)), entryMatched_(entryMatched) {}

  const CallbackAnnouncement& Announcement() const { return announcement_; }
  // An address-book entry has the announced identifier; without one, accepting always
  // creates a new entry (the window's check box is then checked and disabled).
  bool EntryMatched() const { return entryMatched_; }

 private:
  friend class CallbackRequestQueue;
  const CallbackAnnouncement announcement_;
  const bool entryMatched_;
  CallbackAnswer answer_ = CallbackAnswer::kUndecided;  // under the queue's mutex
  bool createNewConnection_ = false;
};

struct CallbackDecisionResult {
  CallbackAnswer answer = CallbackAnswer::kRejected;
  bool createNewConnection = false;
};

// FInteractMessageQueue with FCsMessageQueue. Any thread may call every method.
class CallbackRequestQueue {
 public:
  using RequestPtr = std::shared_ptr<CallbackRequest>;

  // Called, outside the queue's lock, when a request was added (the window for it is made
  // and the tray balloon shown) and when the last one left (the tray icon stops).
  std::function<void(const RequestPtr&)> onAdded;
  std::function<void()> onEmptied;

  // AddInteractThreadToQueue: false when it is already queued or the queue is closed.
  bool Add(const RequestPtr& request);
  // RemoveInteractThreadFromQueue: an unanswered request counts as rejected.
  void Remove(const RequestPtr& request);
  // IsInteractThreadExistsInQueue.
  bool Contains(const RequestPtr& request) const;
  std::vector<RequestPtr> Pending() const;

  // The request window's "Accept" (with its check box) and "Cancel".
  void Accept(const RequestPtr& request, bool createNewConnection);
  void Reject(const RequestPtr& request) { Remove(request); }

  // The decision thread: waits until the request has left the queue; rejected when the
  // queue closes first.
  CallbackDecisionResult WaitForAnswer(const RequestPtr& request);

  // The listener is closing: every waiting decision ends rejected and nothing new is queued.
  void Close();
  // The listener starts again: requests may be queued once more.
  void Reopen();

 private:
  void RemoveLocked(const RequestPtr& request, std::unique_lock<std::mutex>& lock);

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<RequestPtr> queue_;
  bool closed_ = false;
};

}  // namespace qrv
