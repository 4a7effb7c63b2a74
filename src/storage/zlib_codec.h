// The folder streams' codec: one zlib stream (RFC 1950; deflate, level 8, window bits 15,
// memory level 8, default strategy) and nothing else, no header or length of our own.
#pragma once

#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "base/error.h"
#include "storage/byte_stream.h"

namespace kv {

// zlib's failure, with its return code (Z_DATA_ERROR, Z_BUF_ERROR, ...).
class EZlibError : public EKolvaneError {
 public:
  EZlibError(int code, const std::string& message) : EKolvaneError(message), FCode(code) {}
  int Code() const { return FCode; }

 private:
  int FCode;
};

// Compresses all of Source from its start into Destination from position 0 (Destination is
// not truncated); both positions end at 0.
void ZCompressStream(TStream& source, TStream& destination);
// Decompresses Source, one zlib stream with its Adler-32 check, into Destination from position
// 0; both positions end at 0. A Source that is not a whole valid zlib stream raises EZlibError
// after the bytes decoded before the damage have been written to Destination.
void ZDecompressStream(TStream& source, TStream& destination);

// Deflates the bytes written to it, as they come, into `destination` (from its position on),
// with the codec's settings; Finish ends the zlib stream.
//
// The first kThreadFrom bytes are deflated on the caller's thread as one piece: a text of that
// size or less gives byte for byte what one deflate of it gives. Beyond them the text is cut into
// pieces of 512 KB at fixed places, deflated side by side on threads of their own (deflate at the
// codec's level takes most of an append's time), each primed with the 32 KB before it as its
// dictionary and ended on a byte boundary by a full flush; joined in order, with the Adler-32 of
// the whole text at the end, they are one zlib stream with the codec's settings that every
// inflater reads, within a fraction of a percent of one piece's size, and the same however the
// text arrives. `destination` is then written from those threads, and must not be used by
// anybody else until Finish returns. A failure there is raised by the next Write or by Finish.
// Memory stays at a few pieces in flight.
class TZlibWriter {
 public:
  static constexpr size_t kThreadFrom = size_t(1) << 20;

  explicit TZlibWriter(TStream& destination);
  ~TZlibWriter();
  TZlibWriter(const TZlibWriter&) = delete;
  TZlibWriter& operator=(const TZlibWriter&) = delete;
  void Write(std::string_view bytes);
  // The same for bytes the caller gives up.
  void Write(std::string&& bytes);
  void Finish();

 private:
  void Run(std::string_view bytes, int flush);
  void TakeIntoPieces(std::string_view bytes);
  void Dispatch(bool last);
  void Work();
  void WriteDone(std::unique_lock<std::mutex>& hold);
  void StopWorkers(bool drop);
  void Fail(std::exception_ptr failure);
  struct TState;
  std::unique_ptr<TState> FState;
  TStream& FDestination;
};

// Whether the bytes begin with a valid zlib header (method deflate, window up to 32K, check).
bool StartsWithZlibHeader(std::string_view bytes);

}  // namespace kv
