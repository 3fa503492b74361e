#pragma once

#include <cstdint>
#include <vector>

namespace web {

// A large body's fresh buffer costs a page fault per 4 KiB; huge pages cut a 64 MiB read's time
// in half. Call it after reserving and before writing. Only a hint: the kernel may decline it.
void AdviseHugePages(std::vector<std::uint8_t>& buffer);

}  // namespace web
