#include "storage/zlib_codec.h"

#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <exception>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace kv {
namespace {

constexpr int kLevel = 8;
constexpr int kWindowBits = 15;
constexpr int kMemLevel = 8;

std::string ZMessage(const char* what, int code, const z_stream& z) {
  std::string text = std::string(what) + " failed (zlib " + std::to_string(code);
  if (z.msg) text += std::string(": ") + z.msg;
  return text + ")";
}

}  // namespace

bool StartsWithZlibHeader(std::string_view bytes) {
  if (bytes.size() < 2) return false;
  unsigned cmf = static_cast<unsigned char>(bytes[0]), flg = static_cast<unsigned char>(bytes[1]);
  return (cmf & 0x0F) == 8 && (cmf >> 4) <= 7 && (cmf * 256 + flg) % 31 == 0;
}

// A piece of the text past the first kThreadFrom bytes, deflated on its own: primed with the
// 32 KB of text before it as its dictionary and ended on a byte boundary by a full flush (the
// last one by the final block), so the pieces joined in order are one deflate stream that any
// inflater reads, whichever thread made each.
struct TPiece {
  size_t Index = 0;
  std::string Dictionary;
  std::string Text;
  bool Last = false;
  size_t Length = 0;  // of the text
  // Made by the deflating thread.
  std::string Packed;
  uLong Adler = 1;
};

struct TZlibWriter::TState {
  static constexpr size_t kBlock = 1 << 16;
  static constexpr size_t kWindow = 32768;  // what deflate looks back at
  static constexpr size_t kPieceBytes = 1 << 19;

  z_stream Z{};  // the first kThreadFrom bytes: the zlib header and their deflate blocks
  std::vector<unsigned char> Block = std::vector<unsigned char>(kBlock);
  bool Open = false;
  size_t Written = 0;  // bytes taken so far

  // Past the first kThreadFrom bytes: the piece being filled, the 32 KB before it, and the
  // Adler-32 of everything written so far (the stream's check, made of the pieces' own).
  bool Pieces = false;
  std::string Piece, Window;
  size_t NextPiece = 0;
  uLong Adler = 1;

  // The deflating threads, the pieces they are handed, and those done but not yet written
  // (they are written in order, by the thread that finds the next one done).
  std::vector<std::thread> Workers;
  bool NoThread = false;  // none could be had: pieces are deflated on the caller's thread
  std::mutex Lock;
  std::condition_variable Changed;
  std::deque<TPiece> Queue;
  std::map<size_t, TPiece> Done;
  size_t InFlight = 0;  // handed over and not yet written
  size_t NextWrite = 0;
  bool Writing = false;
  bool Closing = false;
  std::exception_ptr Failure;

  // One piece for each thread and one waiting: the threads stay busy, memory stays small.
  size_t MaxInFlight() const { return std::max<size_t>(Workers.size(), 1) + 1; }
};

TZlibWriter::TZlibWriter(TStream& destination)
    : FState(std::make_unique<TState>()), FDestination(destination) {
  const int rc =
      deflateInit2(&FState->Z, kLevel, Z_DEFLATED, kWindowBits, kMemLevel, Z_DEFAULT_STRATEGY);
  if (rc != Z_OK) throw EZlibError(rc, ZMessage("deflateInit2", rc, FState->Z));
  FState->Open = true;
}

TZlibWriter::~TZlibWriter() {
  StopWorkers(true);
  if (FState->Open) deflateEnd(&FState->Z);
}

void TZlibWriter::StopWorkers(bool drop) {
  TState& st = *FState;
  {
    std::lock_guard<std::mutex> hold(st.Lock);
    st.Closing = true;
    if (drop) st.Queue.clear();  // a writer given up: what waits is not deflated
  }
  st.Changed.notify_all();
  for (std::thread& t : st.Workers)
    if (t.joinable()) t.join();
  st.Workers.clear();
}

void TZlibWriter::Run(std::string_view bytes, int flush) {
  z_stream& z = FState->Z;
  do {  // zlib counts its input in uInt
    const size_t n = std::min<size_t>(bytes.size(), size_t(1) << 30);
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = uInt(n);
    bytes.remove_prefix(n);
    const int now = bytes.empty() ? flush : Z_NO_FLUSH;
    int rc;
    do {
      z.next_out = FState->Block.data();
      z.avail_out = uInt(FState->Block.size());
      rc = deflate(&z, now);
      if (rc == Z_STREAM_ERROR) throw EZlibError(rc, ZMessage("deflate", rc, z));
      const size_t produced = FState->Block.size() - z.avail_out;
      if (produced > 0 && FDestination.Write(FState->Block.data(), produced) != produced)
        throw EZlibError(Z_ERRNO, "the compressed stream could not be written whole");
    } while (z.avail_out == 0 || (now == Z_FINISH && rc != Z_STREAM_END));
  } while (!bytes.empty());
}

namespace {

void DeflatePiece(TPiece& piece) {
  z_stream z{};
  int rc = deflateInit2(&z, kLevel, Z_DEFLATED, -kWindowBits, kMemLevel, Z_DEFAULT_STRATEGY);
  if (rc != Z_OK) throw EZlibError(rc, ZMessage("deflateInit2", rc, z));
  struct TDeflateEnd {
    z_stream& Z;
    ~TDeflateEnd() { deflateEnd(&Z); }
  } end{z};
  if (!piece.Dictionary.empty()) {
    rc = deflateSetDictionary(&z, reinterpret_cast<const Bytef*>(piece.Dictionary.data()),
                              uInt(piece.Dictionary.size()));
    if (rc != Z_OK) throw EZlibError(rc, ZMessage("deflateSetDictionary", rc, z));
  }
  piece.Packed.resize(deflateBound(&z, uLong(piece.Text.size())) + 16);
  z.next_in = reinterpret_cast<Bytef*>(piece.Text.data());
  z.avail_in = uInt(piece.Text.size());
  z.next_out = reinterpret_cast<Bytef*>(piece.Packed.data());
  z.avail_out = uInt(piece.Packed.size());
  const int flush = piece.Last ? Z_FINISH : Z_FULL_FLUSH;
  do {
    rc = deflate(&z, flush);
    if (rc == Z_STREAM_ERROR || (rc == Z_BUF_ERROR && z.avail_out > 0))
      throw EZlibError(rc, ZMessage("deflate", rc, z));
    if (z.avail_out == 0) {  // deflateBound is a bound: this is not expected, but stays safe
      const size_t used = piece.Packed.size();
      piece.Packed.resize(used * 2);
      z.next_out = reinterpret_cast<Bytef*>(piece.Packed.data() + used);
      z.avail_out = uInt(piece.Packed.size() - used);
    }
  } while (piece.Last ? rc != Z_STREAM_END : (z.avail_in > 0 || z.avail_out == 0));
  piece.Packed.resize(piece.Packed.size() - z.avail_out);
  piece.Adler =
      adler32(1, reinterpret_cast<const Bytef*>(piece.Text.data()), uInt(piece.Text.size()));
  piece.Text = std::string();  // its memory goes back now, not when it is written
  piece.Dictionary = std::string();
}

}  // namespace

// Records the first failure (the caller holds the lock): nothing more is deflated or written,
// and a writer waiting for room learns of it.
void TZlibWriter::Fail(std::exception_ptr failure) {
  TState& st = *FState;
  if (!st.Failure) st.Failure = failure;
  st.Queue.clear();
  st.Done.clear();
  st.Changed.notify_all();
}

// Writes the pieces done in order, as long as the next one is there; the caller holds `hold`,
// which is let go while a piece is written.
void TZlibWriter::WriteDone(std::unique_lock<std::mutex>& hold) {
  TState& st = *FState;
  if (st.Writing) return;  // another thread writes, and will find this piece too
  st.Writing = true;
  for (auto next = st.Done.find(st.NextWrite); next != st.Done.end() && !st.Failure;
       next = st.Done.find(st.NextWrite)) {
    TPiece piece = std::move(next->second);
    st.Done.erase(next);
    hold.unlock();
    std::exception_ptr failure;
    try {
      if (!piece.Packed.empty() &&
          FDestination.Write(piece.Packed.data(), piece.Packed.size()) != piece.Packed.size())
        throw EZlibError(Z_ERRNO, "the compressed stream could not be written whole");
    } catch (...) {
      failure = std::current_exception();
    }
    hold.lock();
    if (failure) {
      Fail(failure);
      break;
    }
    st.Adler = adler32_combine(st.Adler, piece.Adler, z_off_t(piece.Length));
    ++st.NextWrite;
    --st.InFlight;
  }
  st.Writing = false;
  st.Changed.notify_all();
}

void TZlibWriter::Work() {
  TState& st = *FState;
  std::unique_lock<std::mutex> hold(st.Lock);
  for (;;) {
    st.Changed.wait(hold, [&] { return !st.Queue.empty() || st.Closing || st.Failure; });
    if (st.Failure || st.Queue.empty()) return;  // a failure, or closing with nothing left
    TPiece piece = std::move(st.Queue.front());
    st.Queue.pop_front();
    hold.unlock();
    std::exception_ptr failure;
    try {
      DeflatePiece(piece);
    } catch (...) {
      failure = std::current_exception();
    }
    hold.lock();
    if (failure) {
      Fail(failure);
      return;
    }
    const size_t index = piece.Index;
    st.Done.emplace(index, std::move(piece));
    WriteDone(hold);
  }
}

// Hands the filled piece over: to a deflating thread, or deflated here when none can be had.
void TZlibWriter::Dispatch(bool last) {
  TState& st = *FState;
  TPiece piece;
  piece.Index = st.NextPiece++;
  piece.Dictionary = st.Window;
  piece.Text = std::move(st.Piece);
  piece.Length = piece.Text.size();
  piece.Last = last;
  st.Piece.clear();
  // The window for the next piece: the last 32 KB of the text so far.
  if (piece.Text.size() >= TState::kWindow) {
    st.Window.assign(piece.Text, piece.Text.size() - TState::kWindow, TState::kWindow);
  } else {
    st.Window += piece.Text;
    if (st.Window.size() > TState::kWindow) st.Window.erase(0, st.Window.size() - TState::kWindow);
  }
  if (st.Workers.empty() && !st.NoThread) {
    const size_t count =
        std::max<size_t>(1, std::min<size_t>(std::thread::hardware_concurrency(), 8));
    try {
      for (size_t i = 0; i < count; ++i) st.Workers.emplace_back([this] { Work(); });
    } catch (const std::system_error&) {
      if (st.Workers.empty()) st.NoThread = true;
    }
  }
  std::unique_lock<std::mutex> hold(st.Lock);
  if (st.NoThread) {
    ++st.InFlight;
    hold.unlock();
    DeflatePiece(piece);
    hold.lock();
    st.Done.emplace(piece.Index, std::move(piece));
    WriteDone(hold);
    if (st.Failure) std::rethrow_exception(st.Failure);
    return;
  }
  st.Changed.wait(hold, [&] { return st.InFlight < st.MaxInFlight() || st.Failure; });
  if (st.Failure) std::rethrow_exception(st.Failure);
  ++st.InFlight;
  st.Queue.push_back(std::move(piece));
  hold.unlock();
  st.Changed.notify_all();
}

// Takes bytes past the first kThreadFrom into pieces of kPieceBytes: where a piece ends depends
// only on the text, so the stream is the same however the text arrives.
void TZlibWriter::TakeIntoPieces(std::string_view bytes) {
  TState& st = *FState;
  while (!bytes.empty()) {
    if (st.Piece.empty()) st.Piece.reserve(TState::kPieceBytes);
    const size_t room = TState::kPieceBytes - st.Piece.size();
    const size_t n = std::min(room, bytes.size());
    st.Piece.append(bytes.data(), n);
    bytes.remove_prefix(n);
    if (st.Piece.size() == TState::kPieceBytes) Dispatch(false);
  }
}

void TZlibWriter::Write(std::string_view bytes) {
  TState& st = *FState;
  if (!st.Pieces) {
    const size_t here = std::min(bytes.size(), kThreadFrom - st.Written);
    if (here > 0) {
      Run(bytes.substr(0, here), Z_NO_FLUSH);
      // The 32 KB before the first piece are its dictionary.
      st.Window.append(bytes.data(), here);
      if (st.Window.size() > 2 * TState::kWindow)
        st.Window.erase(0, st.Window.size() - TState::kWindow);
      st.Written += here;
      bytes.remove_prefix(here);
    }
    if (bytes.empty()) return;
    // Past the first part: its deflate blocks end on a byte boundary, and the pieces follow.
    Run({}, Z_FULL_FLUSH);
    st.Adler = st.Z.adler;
    deflateEnd(&st.Z);
    st.Open = false;
    if (st.Window.size() > TState::kWindow) st.Window.erase(0, st.Window.size() - TState::kWindow);
    st.Pieces = true;
  }
  {
    std::lock_guard<std::mutex> hold(st.Lock);
    if (st.Failure) std::rethrow_exception(st.Failure);
  }
  st.Written += bytes.size();
  TakeIntoPieces(bytes);
}

void TZlibWriter::Write(std::string&& bytes) { Write(std::string_view(bytes)); }

void TZlibWriter::Finish() {
  TState& st = *FState;
  if (!st.Pieces) {
    Run({}, Z_FINISH);
    deflateEnd(&st.Z);
    st.Open = false;
    return;
  }
  Dispatch(true);
  {
    std::unique_lock<std::mutex> hold(st.Lock);
    st.Changed.wait(hold, [&] { return st.InFlight == 0 || st.Failure; });
  }
  StopWorkers(false);
  if (st.Failure) std::rethrow_exception(st.Failure);
  // The stream's check: the Adler-32 of the whole text, high byte first.
  const unsigned char check[4] = {
      static_cast<unsigned char>(st.Adler >> 24), static_cast<unsigned char>(st.Adler >> 16),
      static_cast<unsigned char>(st.Adler >> 8), static_cast<unsigned char>(st.Adler)};
  if (FDestination.Write(check, sizeof check) != sizeof check)
    throw EZlibError(Z_ERRNO, "the compressed stream could not be written whole");
}

void ZCompressStream(TStream& source, TStream& destination) {
  source.SetPosition(0);
  destination.SetPosition(0);
  {
    TZlibWriter writer(destination);
    std::vector<char> block(1 << 18);
    for (size_t n; (n = source.Read(block.data(), block.size())) > 0;)
      writer.Write(std::string_view(block.data(), n));
    writer.Finish();
  }
  source.SetPosition(0);
  destination.SetPosition(0);
}

void ZDecompressStream(TStream& source, TStream& destination) {
  source.SetPosition(0);
  destination.SetPosition(0);
  z_stream z{};
  int rc = inflateInit2(&z, kWindowBits);
  if (rc != Z_OK) throw EZlibError(rc, ZMessage("inflateInit2", rc, z));
  // zlib's state goes also when a read or write of the streams raises.
  struct TInflateEnd {
    z_stream& Z;
    ~TInflateEnd() { inflateEnd(&Z); }
  } end{z};
  // The input in blocks as it is read, never whole.
  std::vector<unsigned char> input(1 << 16), block(1 << 16);
  bool inputEnd = false;
  do {
    if (z.avail_in == 0 && !inputEnd) {
      z.next_in = input.data();
      z.avail_in = uInt(source.Read(input.data(), input.size()));
      inputEnd = z.avail_in == 0;
    }
    z.next_out = block.data();
    z.avail_out = uInt(block.size());
    rc = inflate(&z, Z_NO_FLUSH);
    destination.Write(block.data(), block.size() - z.avail_out);
    // The input used up and nothing more to come: the stream was cut short.
    if (rc == Z_BUF_ERROR && inputEnd) break;
    if (rc == Z_BUF_ERROR && z.avail_in == 0) rc = Z_OK;  // more input next round
  } while (rc == Z_OK);
  // Z_BUF_ERROR with the input used up: the stream was cut short.
  std::string failure = rc == Z_STREAM_END ? std::string() : ZMessage("inflate", rc, z);
  source.SetPosition(0);
  destination.SetPosition(0);
  if (rc != Z_STREAM_END) throw EZlibError(rc == Z_OK ? Z_BUF_ERROR : rc, failure);
}

}  // namespace kv
