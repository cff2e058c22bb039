#include "platform/db/VectorState.h"

namespace db {

void ClearUpperVectorState()
{
#if defined(__x86_64__) || defined(__i386__)
    // No compiled code of ours keeps a value in the upper halves, so clearing them is safe here.
    if (__builtin_cpu_supports("avx"))
        asm volatile("vzeroupper");
#endif
}

} // namespace db
