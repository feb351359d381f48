// The outcome table.
#include "core/base/error_table.h"

#include <iterator>

namespace qrv {
namespace {

enum class Feature { kLogon, kScreen, kTransfer, kCommand };

struct Row {
  Feature feature;
  int code;
  ErrorEntry entry;
};

constexpr std::optional<ErrorKind> kNoError;

constexpr int Code(LogonOutcome outcome) {
  return static_cast<int>(outcome);
}
constexpr int Code(ErrorKind kind) {
  return static_cast<int>(kind);
}

// Logons have no texts of their own: the connection list shows them as status pictures.
constexpr Row kTable[] = {
    {Feature::kLogon, Code(LogonOutcome::kLoggedOn), {kNoError, {}}},
    {Feature::kLogon, Code(LogonOutcome::kServerAnswered), {kNoError, {}}},
    {Feature::kLogon, Code(LogonOutcome::kNoRoute), {ErrorKind::kNoRoute, {}}},
    {Feature::kLogon, Code(LogonOutcome::kUnreachable), {ErrorKind::kConnectionFailed, {}}},
    {Feature::kLogon,
     Code(LogonOutcome::kPasswordRefused),
     {ErrorKind::kAuthenticationRefused, {}}},
    {Feature::kLogon, Code(LogonOutcome::kAccountRefused), {ErrorKind::kAuthenticationRefused, {}}},
    {Feature::kLogon, Code(LogonOutcome::kLevelTooHigh), {ErrorKind::kRefused, {}}},
    {Feature::kLogon, Code(LogonOutcome::kWeakRefused), {ErrorKind::kRefused, {}}},
    {Feature::kLogon, Code(LogonOutcome::kFailed), {ErrorKind::kProtocolError, {}}},

    {Feature::kScreen, kRenderOk, {kNoError, {}}},
    {Feature::kScreen, kRenderServerBusy, {ErrorKind::kRefused, "fm_render_server_busy"}},
    {Feature::kScreen,
     kRenderNotAuthorised,
     {ErrorKind::kAuthenticationRefused, "fm_render_necessary_authorized"}},
    {Feature::kScreen,
     kRenderUnableToConnect,
     {ErrorKind::kConnectionFailed, "fm_render_unable_to_connect"}},
    {Feature::kScreen,
     kRenderInterrupted,
     {ErrorKind::kConnectionClosed, "fm_render_connection_interrupted"}},

    {Feature::kTransfer, kTransferDone, {kNoError, {}}},
    {Feature::kTransfer,
     kTransferBrokeOff,
     {ErrorKind::kConnectionClosed, "ftp_op_errors_of_data_tansfer"}},
    {Feature::kTransfer,
     kTransferCancelled,
     {ErrorKind::kCancelled, "ftp_op_operation_canceled_by_user"}},
    {Feature::kTransfer,
     kTransferNoList,
     {ErrorKind::kRefused, "ftp_op_during_build_file_list_errors"}},

    // A request has no logon of its own: a refusal met on its way is the exchange breaking,
    // not a refused logon (the logon stands).
    {Feature::kCommand, Code(ErrorKind::kAuthenticationRefused), {ErrorKind::kProtocolError, {}}},
};

const ErrorEntry* Find(Feature feature, int code) {
  for (const Row& row : kTable) {
    if (row.feature == feature && row.code == code) return &row.entry;
  }
  return nullptr;
}

}  // namespace

ErrorEntry ErrorOf(LogonOutcome outcome) noexcept {
  const ErrorEntry* entry = Find(Feature::kLogon, Code(outcome));
  return entry ? *entry : ErrorEntry{ErrorKind::kProtocolError, {}};
}

ErrorEntry ErrorOf(RenderErrorCode code) noexcept {
  const ErrorEntry* entry = Find(Feature::kScreen, code);
  return entry ? *entry : *Find(Feature::kScreen, kRenderInterrupted);
}

ErrorEntry TransferErrorOf(std::int32_t result) noexcept {
  const ErrorEntry* entry = Find(Feature::kTransfer, result);
  // Any other code is a server's refusal of a single request; its number is all there is.
  return entry ? *entry : ErrorEntry{ErrorKind::kRefused, {}};
}

ErrorEntry CommandErrorOf(std::optional<ErrorKind> kind) noexcept {
  if (!kind) return {ErrorKind::kProtocolError, {}};
  const ErrorEntry* entry = Find(Feature::kCommand, Code(*kind));
  return entry ? *entry : ErrorEntry{*kind, {}};
}

}  // namespace qrv
