// A console's callback listener on loopback with an address book the test fills, a request
// queue the test answers, and raw server-side connections for the cases a real server
// never produces.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/addressbook/connection_lookup.h"
#include "core/addressbook/password_cipher.h"
#include "core/discovery/callback_listener.h"
#include "core/discovery/callback_messages.h"
#include "core/wire/tcp_stream.h"
#include "core/wire/wire_units.h"

namespace qrv::test {

using namespace std::chrono_literals;
inline constexpr auto kPatience = 30s;  // only reached when something is broken

// The address book and the operator's side of the listener; safe from any thread.
class CallbackBook final : public IConnectionLookup, public ICallbackBook, public ICallbackNotices {
 public:
  // Everything is set before the entry is published, as the listener reads it on its threads.
  ConnectionPtr Add(const std::string& id, const std::string& host, std::uint16_t port,
                    bool allowCallback = false) {
    static const auto cipher = std::make_shared<const PasswordCipher>("KEV-7");
    auto entry = TQRVConnection::Create(cipher);
    entry->FInternalID = id;
    entry->Edit([&](ConnectionSettings& settings) {
      settings.Caption = id;
      settings.PeerHost = host;
      settings.FPort = port;
      settings.FAllowCallback = allowCallback;
    });
    std::scoped_lock lock(mutex_);
    entries_[id] = entry;
    return entry;
  }
  std::size_t Size() const {
    std::scoped_lock lock(mutex_);
    return entries_.size();
  }

  std::shared_ptr<TQRVConnection> FindByInternalId(const std::string& id) const override {
    std::scoped_lock lock(mutex_);
    const auto found = entries_.find(id);
    return found == entries_.end() ? nullptr : found->second;
  }
  std::shared_ptr<TQRVConnection> FindEntry(const std::string& id) override {
    return FindByInternalId(id);
  }
  std::shared_ptr<TQRVConnection> CreateCallbackConnection(
      const CallbackAnnouncement& announcement) override {
    if (!keepNewEntries) return nullptr;
    auto entry = Add("new " + announcement.internalId, announcement.peerAddress, 5650);
    entry->Edit([&](ConnectionSettings& settings) { settings.Caption = "--"; });
    return entry;
  }
  void CallbackEntriesChanged() override {
    std::scoped_lock lock(mutex_);
    ++changes_;
  }
  void AcceptedAutomatically(const std::string& caption, const std::string& address) override {
    std::scoped_lock lock(mutex_);
    autoAccepted_.push_back(caption + " from " + address);
  }
  std::vector<std::string> AutoAccepted() const {
    std::scoped_lock lock(mutex_);
    return autoAccepted_;
  }

  bool keepNewEntries = true;  // the connection dialog's OK

 private:
  mutable std::mutex mutex_;
  std::map<std::string, ConnectionPtr> entries_;
  std::vector<std::string> autoAccepted_;
  int changes_ = 0;
};

class CallbackFixture : public ::testing::Test {
 protected:
  CallbackFixture() {
    CallbackListenerOptions options;
    options.bindAddress = "127.0.0.1";
    options.port = 0;
    listener_ = std::make_unique<CallbackListener>(options, book_, book_);
    listener_->Requests().onAdded = [this](const std::shared_ptr<CallbackRequest>& request) {
      std::scoped_lock lock(mutex_);
      questions_.push_back(request);
      asked_.notify_all();
    };
    listener_->StartCallback();
  }
  ~CallbackFixture() override { listener_->StopCallback(); }

  // Waits for the next question the listener puts to the operator.
  std::shared_ptr<CallbackRequest> NextQuestion() {
    std::unique_lock lock(mutex_);
    if (!asked_.wait_for(lock, kPatience, [&] { return !questions_.empty(); })) return nullptr;
    auto request = questions_.front();
    questions_.erase(questions_.begin());
    return request;
  }
  std::size_t QuestionsAsked() {
    std::scoped_lock lock(mutex_);
    return questions_.size();
  }

  // A server's connection to the listener, up to the listener's version.
  std::unique_ptr<TcpStream> Connect() {
    auto stream = std::make_unique<TcpStream>();
    stream->Connect("127.0.0.1", listener_->Port());
    return stream;
  }
  std::unique_ptr<TcpStream> Control(const std::string& id) {
    auto stream = Connect();
    WriteServerConnectionRequest(*stream);
    WriteServerHandshake(*stream, kCallbackRoleControl);
    WriteAnnouncement(*stream, {id, {"raw test server"}});
    return stream;
  }

  CallbackBook book_;
  std::unique_ptr<CallbackListener> listener_;
  std::mutex mutex_;
  std::condition_variable asked_;
  std::vector<std::shared_ptr<CallbackRequest>> questions_;
};

}  // namespace qrv::test
