// SPDX-License-Identifier: GPL-3.0-or-later
#include <windows.h>
#include <bcrypt.h>

#include "backup/Digest.h"

namespace backup {

// Computes the digest in one pass through BCrypt: open the provider, create a hash, feed it all
// the bytes, take the result. A step runs only when the one before it succeeded, and a failure
// gives an empty string instead of 32 raw bytes.
std::string Sha256(std::string_view bytes) {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  if (!BCRYPT_SUCCESS(BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
    return {};
  unsigned char digest[32];
  BCRYPT_HASH_HANDLE hash = nullptr;
  // With no buffer given for the hash object, BCrypt allocates its memory and BCryptDestroyHash
  // frees it.
  bool done = BCRYPT_SUCCESS(BCryptCreateHash(algorithm, &hash, nullptr, 0, nullptr, 0, 0));
  // BCryptHashData takes no const input, though it only reads it.
  if (done)
    done = BCRYPT_SUCCESS(BCryptHashData(hash, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())),
                                         static_cast<ULONG>(bytes.size()), 0)) &&
           BCRYPT_SUCCESS(BCryptFinishHash(hash, digest, sizeof digest, 0));
  if (hash) BCryptDestroyHash(hash);
  BCryptCloseAlgorithmProvider(algorithm, 0);
  if (!done) return {};
  return std::string(reinterpret_cast<const char*>(digest), sizeof digest);
}

}  // namespace backup
