// The queue of callback decisions waiting for the operator.
#include "core/discovery/callback_requests.h"

#include <algorithm>

namespace qrv {

// Add refuses a request once the queue is closed, or one already queued, and returns false so the
// caller gives up. It resets the answer to undecided, and calls onAdded only after the lock is
// released.
bool CallbackRequestQueue::Add(const RequestPtr& request) {
  {
    std::scoped_lock lock(mutex_);
    if (closed_ || std::find(queue_.begin(), queue_.end(), request) != queue_.end()) return false;
    request->answer_ = CallbackAnswer::kUndecided;
    queue_.push_back(request);
  }
  if (onAdded) onAdded(request);
  return true;
}

// The caller's lock must be held. An undecided request that leaves the queue counts as rejected,
// so its waiter wakes without an accept. Once found, the lock is released before onEmptied runs.
void CallbackRequestQueue::RemoveLocked(const RequestPtr& request,
                                        std::unique_lock<std::mutex>& lock) {
  const auto found = std::find(queue_.begin(), queue_.end(), request);
  if (found == queue_.end()) return;
  if (request->answer_ == CallbackAnswer::kUndecided) request->answer_ = CallbackAnswer::kRejected;
  queue_.erase(found);
  const bool emptied = queue_.empty();
  changed_.notify_all();
  lock.unlock();
  if (emptied && onEmptied) onEmptied();
}

void CallbackRequestQueue::Remove(const RequestPtr& request) {
  std::unique_lock lock(mutex_);
  RemoveLocked(request, lock);
}

bool CallbackRequestQueue::Contains(const RequestPtr& request) const {
  std::scoped_lock lock(mutex_);
  return std::find(queue_.begin(), queue_.end(), request) != queue_.end();
}

std::vector<CallbackRequestQueue::RequestPtr> CallbackRequestQueue::Pending() const {
  std::scoped_lock lock(mutex_);
  return queue_;
}

void CallbackRequestQueue::Accept(const RequestPtr& request, bool createNewConnection) {
  std::unique_lock lock(mutex_);
  // A request no longer queued, whether already answered, removed or dropped by Close, is left as
  // it is, so a late accept cannot revive it.
  if (std::find(queue_.begin(), queue_.end(), request) == queue_.end()) return;
  request->answer_ = CallbackAnswer::kAccepted;
  // Without a matching entry there is nothing to bind to: a new one is always made.
  request->createNewConnection_ = createNewConnection || !request->entryMatched_;
  RemoveLocked(request, lock);
}

CallbackDecisionResult CallbackRequestQueue::WaitForAnswer(const RequestPtr& request) {
  std::unique_lock lock(mutex_);
  // Wakes when the request leaves the queue or the queue closes; any answer but kAccepted returns
  // the default result.
  changed_.wait(lock, [&] {
    return closed_ || std::find(queue_.begin(), queue_.end(), request) == queue_.end();
  });
  if (request->answer_ != CallbackAnswer::kAccepted) return {};
  return {CallbackAnswer::kAccepted, request->createNewConnection_};
}

// Undecided requests become rejected before the waiters wake. onEmptied runs only if something was
// dropped, and Add refuses until Reopen.
void CallbackRequestQueue::Close() {
  std::vector<RequestPtr> dropped;
  {
    std::scoped_lock lock(mutex_);
    closed_ = true;
    for (const RequestPtr& request : queue_) {
      if (request->answer_ == CallbackAnswer::kUndecided)
        request->answer_ = CallbackAnswer::kRejected;
    }
    dropped.swap(queue_);
    changed_.notify_all();
  }
  if (!dropped.empty() && onEmptied) onEmptied();
}

// Only the closed flag changes; Close has already emptied the queue.
void CallbackRequestQueue::Reopen() {
  std::scoped_lock lock(mutex_);
  closed_ = false;
}

}  // namespace qrv
