// The kit runner's own files, the same on every platform (runner.h): paths
// in UTF-8, as the standard library's paths take them on each. A kit's own
// entries, whose paths may pass 259 characters, are the platform's.
#include <algorithm>
#include <chrono>
#include <cstdio>

#include "tests/kit/runner.h"

namespace runner {

namespace fs = std::filesystem;

fs::path PathOf(const std::string &path) { return fs::u8path(path); }

// The path is made absolute and normalized, then any trailing separators are dropped, but a root
// keeps its own: "/w/a/b/" becomes "/w/a/b", while "/" and "C:\" stay as they are.
std::string FullPath(const std::string &path) {
  std::error_code error;
  std::string full = fs::absolute(PathOf(path), error).lexically_normal().u8string();
  while (full.size() > 1 && (full.back() == '/' || full.back() == '\\') &&
         full[full.size() - 2] != ':')
    full.pop_back();
  return full;
}

// symlink_status does not follow a link, so a link whose target is gone still counts as existing.
bool Exists(const std::string &path) {
  std::error_code error;
  return fs::exists(fs::symlink_status(PathOf(path), error));
}

// This follows links, so a link to a folder counts as a folder; any error reads as false.
bool IsFolder(const std::string &path) {
  std::error_code error;
  return fs::is_directory(PathOf(path), error);
}

bool Inside(const std::string &path, const std::string &folder) {
  std::error_code error;
  // Each ancestor of the full path is compared with `folder` through equivalent, which asks
  // whether both name the same entry on the disk, however each is spelled; the walk ends at the
  // root, whose parent is itself.
  for (fs::path at = PathOf(FullPath(path)); !at.empty(); at = at.parent_path()) {
    if (fs::equivalent(at, PathOf(folder), error)) return true;
    if (at == at.parent_path()) break;
  }
  return false;
}

std::string FreshTempFolder() {
  std::error_code error;
  // The steady clock's tick count gives a name that differs from run to run; the folder itself is
  // not made here.
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  return (fs::temp_directory_path(error) / ("kalvo-kits-" + std::to_string(now))).u8string();
}

bool EmptyFolder(const std::string &folder) {
  std::error_code error;
  // On an error is_empty returns false, and the check of `error` also makes a folder that cannot
  // be read count as not empty.
  return fs::is_empty(PathOf(folder), error) && !error;
}

bool ClearFolder(const std::string &folder, const std::string &keep) {
  std::vector<std::string> entries;
  std::error_code error;
  // Names are gathered first and removed afterwards, so the listing never walks a folder it is
  // changing.
  for (fs::directory_iterator entry(PathOf(folder), error), end; !error && entry != end;
       entry.increment(error))
    if (entry->path().filename().u8string() != keep) entries.push_back(entry->path().u8string());
  bool all = !error;
  // Removal goes on past a failure; the result is false if the listing or any removal failed.
  for (const std::string &entry : entries) all = RemoveTree(entry) && all;
  return all;
}

// A PE image: an MZ header that leads to a PE one.
bool IsProgram(const std::string &bytes) {
  constexpr size_t kNewHeaderAt = 0x3C;
  const char elf[] = {0x7F, 'E', 'L', 'F'};
  // Where the separator is not a backslash, only the four leading bytes are compared.
  if (Separator() != '\\') return bytes.compare(0, sizeof elf, elf, sizeof elf) == 0;
  // The four bytes at 0x3C hold the offset of the PE header, so the image must reach past them.
  if (bytes.size() < kNewHeaderAt + 4 || bytes.compare(0, 2, "MZ") != 0) return false;
  std::uint32_t at = 0;
  // The offset is read little-endian: bytes 80 00 00 00 give 128.
  for (int i = 3; i >= 0; --i) at = at << 8 | static_cast<unsigned char>(bytes[kNewHeaderAt + i]);
  // The four-byte signature must lie wholly inside `bytes` before it is compared.
  return at + 4 <= bytes.size() && bytes.compare(at, 4, std::string("PE\0\0", 4)) == 0;
}

std::string Sha256(const std::string &bytes) {
  static const std::uint32_t k[64] = {
      0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4,
      0xab1c5ed5, 0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe,
      0x9bdc06a7, 0xc19bf174, 0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f,
      0x4a7484aa, 0x5cb0a9dc, 0x76f988da, 0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7,
      0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967, 0x27b70a85, 0x2e1b2138, 0x4d2c6dfc,
      0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85, 0xa2bfe8a1, 0xa81a664b,
      0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070, 0x19a4c116,
      0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
      0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7,
      0xc67178f2};
  std::uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                        0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  // Padding: one 0x80 byte, then zeros up to 56 mod 64, then the bit length in eight big-endian
  // bytes. A 3-byte input becomes a single 64-byte block ending in 24.
  std::string m = bytes + '\x80';
  while (m.size() % 64 != 56) m += '\0';
  for (int i = 7; i >= 0; --i) m += static_cast<char>((bytes.size() * 8ULL) >> (8 * i));
  const auto rotr = [](std::uint32_t x, int n) { return x >> n | x << (32 - n); };
  for (size_t at = 0; at < m.size(); at += 64) {
    std::uint32_t w[64], v[8];
    for (int i = 0; i < 64; ++i) {
      w[i] = 0;
      // The first 16 words are read big-endian from the block; the later ones are derived from
      // earlier words.
      for (int b = 0; i < 16 && b < 4; ++b)
        w[i] = w[i] << 8 | static_cast<unsigned char>(m[at + 4 * i + b]);
      if (i >= 16)
        w[i] = w[i - 16] + (rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ w[i - 15] >> 3) + w[i - 7] +
               (rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ w[i - 2] >> 10);
    }
    std::copy(h, h + 8, v);
    for (int i = 0; i < 64; ++i) {
      const std::uint32_t t1 = v[7] + (rotr(v[4], 6) ^ rotr(v[4], 11) ^ rotr(v[4], 25)) +
                               ((v[4] & v[5]) ^ (~v[4] & v[6])) + k[i] + w[i];
      const std::uint32_t t2 = (rotr(v[0], 2) ^ rotr(v[0], 13) ^ rotr(v[0], 22)) +
                               ((v[0] & v[1]) ^ (v[0] & v[2]) ^ (v[1] & v[2]));
      // The working words shift down one place before v[4] and v[0] take their new values.
      std::copy_backward(v, v + 7, v + 8);
      v[4] += t1;
      v[0] = t1 + t2;
    }
    for (int i = 0; i < 8; ++i) h[i] += v[i];
  }
  char hex[65];
  // Each word is printed as eight hex digits; the last snprintf writes the terminator into
  // hex[64].
  for (int i = 0; i < 8; ++i) snprintf(hex + 8 * i, 9, "%08x", static_cast<unsigned>(h[i]));
  return hex;
}

}  // namespace runner
