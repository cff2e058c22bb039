#pragma once

namespace db {

// Clears the upper halves of the vector registers of the calling thread when the processor
// has them. Qt's string hash (6.4, on processors with VAES) leaves them in use, and from then
// on every SSE instruction of the thread (SQLite's, the C library's, ours) waits on them: a
// read of rows becomes 1.7 times slower. Cheap; call it before a long run of such work, after
// the last Qt call that could have left them so.
void ClearUpperVectorState();

} // namespace db
