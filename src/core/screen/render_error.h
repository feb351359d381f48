// The error codes a remote screen session reports to its window, which turns each into the
// text of its language key.
#pragma once

namespace qrv {

enum RenderErrorCode : int {
  kRenderOk = 0,
  kRenderServerBusy = 1,       // "fm_render_server_busy"
  kRenderNotAuthorised = 2,    // "fm_render_necessary_authorized"
  kRenderUnableToConnect = 3,  // "fm_render_unable_to_connect"
  kRenderInterrupted = 4,      // "fm_render_connection_interrupted": a block that cannot be
                               // decrypted, decompressed or decoded, a failed socket, a failed
                               // drawing
};

}  // namespace qrv
