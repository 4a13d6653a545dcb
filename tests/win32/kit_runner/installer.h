#pragma once
// One run of the installer on Windows (runner.h's RunInstaller): started
// suspended in the kit's folder under the kit's program name and
// arguments, in a job that ends every process it starts; its box read and
// its OK pressed, its exit status taken. Where the installer's image lay
// in its process, for Wine's relay trace.
#include <cstdint>

namespace runner {

std::uintptr_t ImageBase();
std::uintptr_t ImageSize();

}  // namespace runner
