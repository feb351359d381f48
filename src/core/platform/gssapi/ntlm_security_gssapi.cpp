// NTLM through GSS-API with the NTLMSSP mechanism (Debian: gss-ntlmssp, registered in
// /etc/gss/mech.d). The tokens are the raw NTLMSSP messages the Windows "NTLM" package
// produces, so they travel through the logon exchange unchanged.
#include <gssapi/gssapi.h>
#include <gssapi/gssapi_ext.h>
#include <stdlib.h>

#include <algorithm>
#include <mutex>

#include "core/platform/ntlm_security.h"

namespace qrv::platform {
namespace {

// 1.3.6.1.4.1.311.2.2.10, the NTLMSSP mechanism.
gss_OID_desc kNtlmMechanism = {10, const_cast<char*>("\x2b\x06\x01\x04\x01\x82\x37\x02\x02\x0a")};
// A set with this one mechanism, passed when credentials are acquired so that only NTLMSSP
// credentials are gathered.
gss_OID_set_desc kNtlmMechanisms = {1, &kNtlmMechanism};

constexpr const char* kNotInstalled =
    "the NTLMSSP mechanism is not installed (GSS-API knows no mechanism "
    "1.3.6.1.4.1.311.2.2.10; on Debian it is the package gss-ntlmssp)";

// NTLM checks nothing against the target's name, but the mechanism needs one.
constexpr const char* kTargetService = "host@localhost";

// The mechanism reads its user file and keeps some state of its own; its calls are made one
// at a time, as the Windows package's calls are made under the encryption lock.
std::mutex& MechanismLock() {
  // A function-local static, built once on first use. Every context, Start and NtlmAvailable share
  // this one mutex.
  static std::mutex lock;
  return lock;
}

// One status code may give several messages. A nonzero message context means more follow, and they
// are joined with "; ". A failing display call ends the loop with whatever text was gathered so
// far.
std::string StatusText(OM_uint32 status, int type, gss_OID mechanism) {
  std::string text;
  OM_uint32 context = 0;
  do {
    OM_uint32 minor = 0;
    gss_buffer_desc message = GSS_C_EMPTY_BUFFER;
    if (GSS_ERROR(gss_display_status(&minor, status, type, mechanism, &context, &message))) break;
    if (!text.empty()) text += "; ";
    text.append(static_cast<const char*>(message.value), message.length);
    gss_release_buffer(&minor, &message);
  } while (context != 0);
  return text;
}

// The major code is shown as a GSS-API code. The minor code is the mechanism's own and is appended
// in parentheses only when nonzero, giving "call: major text (minor text)".
std::string Failure(const char* call, OM_uint32 major, OM_uint32 minor) {
  std::string text = std::string(call) + ": " + StatusText(major, GSS_C_GSS_CODE, GSS_C_NO_OID);
  if (minor != 0) text += " (" + StatusText(minor, GSS_C_MECH_CODE, &kNtlmMechanism) + ")";
  return text;
}

bool MechanismInstalled() {
  OM_uint32 minor = 0;
  gss_OID_set mechanisms = GSS_C_NO_OID_SET;
  // A mechanism list that cannot be had counts as not installed.
  if (GSS_ERROR(gss_indicate_mechs(&minor, &mechanisms))) return false;
  int present = 0;
  gss_test_oid_set_member(&minor, &kNtlmMechanism, mechanisms, &present);
  gss_release_oid_set(&minor, &mechanisms);
  return present != 0;
}

// Owns a GSS name: Out lets a call fill it, and the destructor releases it once it has been set.
class GssName {
 public:
  GssName() = default;
  ~GssName() {
    OM_uint32 minor = 0;
    if (name_ != GSS_C_NO_NAME) gss_release_name(&minor, &name_);
  }
  GssName(const GssName&) = delete;
  GssName& operator=(const GssName&) = delete;
  gss_name_t* Out() { return &name_; }
  gss_name_t Get() const { return name_; }

 private:
  gss_name_t name_ = GSS_C_NO_NAME;
};

OM_uint32 ImportName(OM_uint32* minor, const std::string& text, gss_OID type, GssName& name) {
  // The buffer borrows the string's bytes for the call. The cast is there only because the buffer
  // type takes a non-const pointer.
  gss_buffer_desc buffer{text.size(), const_cast<char*>(text.data())};
  return gss_import_name(minor, &buffer, type, name.Out());
}

// Start calls Acquire once, under the mechanism lock. Step is then called for each token until
// done_ is set, by completion or by failure.
class GssContext final : public INtlmContext {
 public:
  explicit GssContext(bool client) : client_(client) {}
  ~GssContext() override {
    // Deleting the context and releasing the credentials call into the mechanism, so they are
    // serialized like every other call.
    std::scoped_lock lock(MechanismLock());
    OM_uint32 minor = 0;
    if (context_ != GSS_C_NO_CONTEXT) gss_delete_sec_context(&minor, &context_, GSS_C_NO_BUFFER);
    if (credentials_ != GSS_C_NO_CREDENTIAL) gss_release_cred(&minor, &credentials_);
  }

  // Called under the mechanism lock.
  std::string Acquire(const std::optional<NtlmAccount>& account) {
    OM_uint32 minor = 0;
    OM_uint32 major = 0;
    if (client_) {
      // The client needs a target name for gss_init_sec_context, though the name is never checked.
      major = ImportName(&minor, kTargetService, GSS_C_NT_HOSTBASED_SERVICE, target_);
      if (GSS_ERROR(major)) return Failure("gss_import_name", major, minor);
    }
    if (account) {
      // Domain "CORP" and user "ann" give "CORP\ann". An empty domain leaves just "ann".
      const std::string user =
          account->domain.empty() ? account->user : account->domain + "\\" + account->user;
      GssName name;
      major = ImportName(&minor, user, GSS_C_NT_USER_NAME, name);
      if (GSS_ERROR(major)) return Failure("gss_import_name", major, minor);
      gss_buffer_desc password{account->password.size(),
                               const_cast<char*>(account->password.data())};
      // Asks only for initiating credentials. Only StartNtlmClient passes an account; the acceptor
      // always comes here with none.
      major = gss_acquire_cred_with_password(&minor, name.Get(), &password, GSS_C_INDEFINITE,
                                             &kNtlmMechanisms, GSS_C_INITIATE, &credentials_,
                                             nullptr, nullptr);
      if (GSS_ERROR(major)) return Failure("gss_acquire_cred_with_password", major, minor);
      return {};
    }
    // With no account, the default credentials: initiating ones for the client, accepting ones for
    // the acceptor.
    major =
        gss_acquire_cred(&minor, GSS_C_NO_NAME, GSS_C_INDEFINITE, &kNtlmMechanisms,
                         client_ ? GSS_C_INITIATE : GSS_C_ACCEPT, &credentials_, nullptr, nullptr);
    if (GSS_ERROR(major)) return Failure("gss_acquire_cred", major, minor);
    return {};
  }

  NtlmStep Step(std::span<const std::uint8_t> input) override {
    std::scoped_lock lock(MechanismLock());
    // Once the exchange has ended, further steps fail at once without calling the mechanism.
    if (done_) return {NtlmStatus::kFailed, {}, "the exchange has ended"};
    gss_buffer_desc in{input.size(), const_cast<std::uint8_t*>(input.data())};
    gss_buffer_desc out = GSS_C_EMPTY_BUFFER;
    OM_uint32 minor = 0;
    OM_uint32 major = 0;
    const char* call = nullptr;
    if (client_) {
      call = "gss_init_sec_context";
      // The first call finds context_ empty and creates it. Later calls continue the same context
      // with the peer's token.
      major = gss_init_sec_context(&minor, credentials_, &context_, target_.Get(), &kNtlmMechanism,
                                   GSS_C_CONF_FLAG, GSS_C_INDEFINITE, GSS_C_NO_CHANNEL_BINDINGS,
                                   &in, nullptr, &out, nullptr, nullptr);
    } else {
      call = "gss_accept_sec_context";
      GssName source;
      major =
          gss_accept_sec_context(&minor, &context_, credentials_, &in, GSS_C_NO_CHANNEL_BINDINGS,
                                 source.Out(), nullptr, &out, nullptr, nullptr, nullptr);
      // Only a completed exchange records the peer's name. The client side never sets peerName_,
      // so PeerName stays empty there.
      if (major == GSS_S_COMPLETE) peerName_ = DisplayName(source);
    }
    NtlmStep step;
    // The token is copied out before the mechanism's buffer is released.
    if (out.length != 0) {
      const auto* bytes = static_cast<const std::uint8_t*>(out.value);
      step.token.assign(bytes, bytes + out.length);
    }
    OM_uint32 ignored = 0;
    gss_release_buffer(&ignored, &out);
    if (GSS_ERROR(major)) {
      done_ = true;
      step.status = NtlmStatus::kFailed;
      // On failure, any token the mechanism produced is dropped, so nothing more goes to the peer.
      step.token.clear();
      step.error = Failure(call, major, minor);
    } else if (major & GSS_S_CONTINUE_NEEDED) {
      step.status = NtlmStatus::kContinueNeeded;
    } else {
      done_ = true;
      step.status = NtlmStatus::kComplete;
    }
    return step;
  }

  std::string PeerName() const override { return peerName_; }

 private:
  static std::string DisplayName(const GssName& name) {
    if (name.Get() == GSS_C_NO_NAME) return {};
    OM_uint32 minor = 0;
    gss_buffer_desc text = GSS_C_EMPTY_BUFFER;
    if (GSS_ERROR(gss_display_name(&minor, name.Get(), &text, nullptr))) return {};
    std::string result(static_cast<const char*>(text.value), text.length);
    gss_release_buffer(&minor, &text);
    // The mechanism counts the terminating NUL in the length.
    result.resize(std::min(result.size(), result.find('\0')));
    return result;
  }

  const bool client_;
  bool done_ = false;
  gss_cred_id_t credentials_ = GSS_C_NO_CREDENTIAL;
  gss_ctx_id_t context_ = GSS_C_NO_CONTEXT;
  GssName target_;
  std::string peerName_;
};

NtlmStart Start(bool client, const std::optional<NtlmAccount>& account) {
  auto context = std::make_unique<GssContext>(client);
  std::string error;
  {
    std::scoped_lock lock(MechanismLock());
    error = context->Acquire(account);
    // When acquiring fails and the mechanism is not registered at all, the install hint replaces
    // the call's own error.
    if (!error.empty() && !MechanismInstalled()) error = kNotInstalled;
  }
  // The lock's block has ended at this point. Dropping the context runs its destructor, which
  // takes the same non-recursive mutex, so this must not happen inside the block.
  if (!error.empty()) return {nullptr, std::move(error)};
  return {std::move(context), {}};
}

}  // namespace

NtlmStart StartNtlmClient(const std::optional<NtlmAccount>& account) {
  return Start(true, account);
}

NtlmStart StartNtlmAcceptor() {
  return Start(false, std::nullopt);
}

// The third argument 1 replaces any value NTLM_USER_FILE already has.
void UseNtlmUserFile(const std::filesystem::path& file) {
  ::setenv("NTLM_USER_FILE", file.c_str(), 1);
}

bool NtlmAvailable() {
  // The mechanism query is serialized with every other call into GSS-API.
  std::scoped_lock lock(MechanismLock());
  return MechanismInstalled();
}

}  // namespace qrv::platform
