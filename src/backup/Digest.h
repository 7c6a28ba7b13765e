// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The SHA-256 that proves a kept block file unchanged, from the system's own library:
// libcrypto (OpenSSL) on Linux (DigestOpenSsl.cpp), BCrypt on Windows (DigestWin32.cpp).
#include <string>
#include <string_view>

namespace backup {

// The 32 bytes of the digest; empty when the system's library failed.
std::string Sha256(std::string_view bytes);

}  // namespace backup
