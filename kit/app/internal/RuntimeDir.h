// Where applications listen: the per-user runtime directory and the socket
// named after a signature. The environment is read on every call, so a
// process (or a test) may point a later connect or listen elsewhere.
#pragma once

#include <SupportDefs.h>

#include <string>

namespace kit {

constexpr size_t kMaxSignatureLength = 64;

// B_BAD_VALUE unless signature is 1..kMaxSignatureLength characters from
// [A-Za-z0-9.+-/], not starting with '/'. On success *name is the socket's
// file name: '/' becomes '_' (which a signature cannot contain, so the
// mapping is one-to-one), then ".sock".
status_t SocketNameFor(const char* signature, std::string* name);

// The runtime directory: $QUORVANT_RUNTIME_DIR, else
// $XDG_RUNTIME_DIR/quorvant, else /tmp/quorvant-<uid>. With create, a
// missing directory is made 0700. It must be a real directory owned by us
// with no group or other permission bits (B_PERMISSION_DENIED otherwise,
// B_BAD_PORT_ID when it is missing and not created). On failure *problem,
// when given, says which directory and why, for the program to print.
status_t RuntimeDirectory(bool create, std::string* path, std::string* problem = nullptr);

// B_OK for a real directory owned by us with no group or other bits.
status_t CheckDirectory(const std::string& path, std::string* problem = nullptr);

// Both together; B_BAD_VALUE when the path does not fit a socket address.
status_t SocketPathFor(const char* signature, bool create, std::string* path,
    std::string* problem = nullptr);
// The same path without looking at the directory (for finding a connection
// already made; the directory was checked when it was made).
status_t SocketPathUnchecked(const char* signature, std::string* path);

}  // namespace kit
