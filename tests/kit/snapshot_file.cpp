/*
 * Saves a snapshot as one text line for each entry, with seven blank-separated fields, and reads
 * such lines back. Names and link targets are written as hexadecimal behind an "x", so empty
 * strings and blanks still read back as one field. Loading adds to whatever `snapshot` already
 * holds, and a repeated name takes the later line.
 */
#include "tests/kit/snapshot_file.h"

#include <fstream>

namespace kits {

namespace {

// A name or a link's target as hexadecimal digits, so that any bytes fit
// between blanks.
std::string Hex(const std::string &bytes) {
  static const char digits[] = "0123456789abcdef";
  std::string hex = "x";  // never empty
  for (unsigned char c : bytes) hex += {digits[c >> 4], digits[c & 15]};
  return hex;
}

std::string Unhex(const std::string &hex) {
  std::string bytes;
  // Starting at 1 skips the "x", and each pair of digits gives one byte: "x4162" becomes "Ab".
  for (size_t i = 1; i + 1 < hex.size(); i += 2)
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  return bytes;
}

}  // namespace

bool SaveSnapshot(const Snapshot &snapshot, const std::string &path) {
  std::ofstream out(path);
  for (const auto &entry : snapshot) {
    const Node &n = entry.second;
    out << Hex(entry.first) << ' ' << n.kind << ' ' << n.toFolder << ' ' << n.hash << ' '
        << n.readOnly << ' ' << Hex(n.target) << ' ' << n.mtime << '\n';
  }
  return static_cast<bool>(out);
}

bool LoadSnapshot(const std::string &path, Snapshot *snapshot) {
  std::ifstream in(path);
  if (!in) return false;
  std::string name, target;
  int kind;
  Node node;
  // Reading stops at the first line that does not parse, and true is still returned; only a file
  // that cannot be opened gives false.
  while (in >> name >> kind >> node.toFolder >> node.hash >> node.readOnly >> target >>
         node.mtime) {
    node.kind = static_cast<EntryKind>(kind);
    node.target = Unhex(target);
    (*snapshot)[Unhex(name)] = node;
  }
  return true;
}

}  // namespace kits
