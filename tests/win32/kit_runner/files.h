#pragma once
// A file's whole bytes by its wide path, whoever else has it open: for the
// kits, the snapshots and Wine's answers alike.
#include <string>

namespace runner {

bool ReadWhole(const std::wstring &path, std::string *text);

}  // namespace runner
