// Feeds arbitrary bytes to the VHDX reader as a whole file. The reader must never read outside
// the bytes it was given, never crash, and say why whenever it finds no disk.

#include "vdisks/vhdx_reader.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const unsigned char *data, std::size_t size) {
    const quenra::vdisks::VhdxInfo info = quenra::vdisks::readVhdx(data, size);
    if (info.valid == !info.problem.empty())
        std::abort();
    if (info.valid && (info.virtualSize == 0 || (info.currentHeader != 1 && info.currentHeader != 2)))
        std::abort();
    return 0;
}
