// Fuzzes the .dbx reader: the listing and both text assemblies of the messages. The first byte
// says what the input is:
//   - the .dbx signature: a file whole, as real files and the builder's files come. The campaign
//     mutates short inputs only, so the larger real files come in cut short, as a copy that
//     broke off leaves them;
//   - odd: a file of its own after that byte;
//   - else a patch over a base file, from the place bytes 1-3 choose on: with bit 1 clear a small
//     valid file with a tree of several levels, with it set one of the whole files named by
//     KOLVANE_FUZZ_BASES (scripts/fuzz.sh names the real files there, read once in place).
// Every listing keeps its promise: without a failure it lists as many messages as the header
// counts, each read from an object inside the file. The headers of the first four messages and
// the text of the first are assembled. One run in sixteen (and the first: see SlowerChecks) also
// lists the folder in three parts at the same time, as a large folder is, which must give the
// records of one listing or the same failure, and goes through CreateOEReader, which must hand
// over those records with that failure.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/error.h"
#include "formats/dbx_reader.h"
#include "oe_exercise.h"
#include "support/dbx_builder.h"

namespace {

const std::string& BuilderFile() {
  static const std::string base = [] {
    kv::fixtures::DbxBuilder b;
    b.SetNodeCapacity(2);
    for (int i = 0; i < 6; ++i) {
      kv::fixtures::DbxMessage m;
      m.Subject = "s" + std::to_string(i);
      m.SenderName = "n";
      m.SenderEmail = "e@x";
      m.Received = 0x01CB1920A05B2000ULL;
      m.Text = "From: a\r\nSubject: b\r\n\r\nbody " + std::string(size_t(i) * 20, 'x');
      m.BlockSize = 24;
      b.Add(m);
    }
    return b.Build().Bytes;
  }();
  return base;
}

struct TListing {
  bool Failed = false;  // the load or the listing threw, or the listing is incomplete
  std::u16string Why;
};

// Loads and lists the folder with `reader`.
TListing List(kv::TDBXReader& reader) {
  TListing out;
  try {
    reader.LoadFromFile(u"f.dbx");
    reader.ReadMessages();
    out.Why = reader.Incomplete();
    out.Failed = !out.Why.empty();
  } catch (const kv::EKolvaneError& e) {
    out.Failed = true;
    out.Why = e.Message();
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::string_view file;  // the file whole, or the base under the patch
  size_t at = 0;
  std::string_view patch;
  if (size >= 4 && kv::oe_detail::U32(data) == kv::kDbxSignature) {
    file = input;
  } else if (data[0] & 1) {
    file = input.substr(1);
  } else {
    if (size < 4) return 0;
    const auto& bases = kv::fuzz::BaseFiles();
    file = (data[0] & 2) && !bases.empty() ? bases[(data[0] >> 2) % bases.size()] : BuilderFile();
    if (file.size() <= kv::TDBX_Header::kSize) return 0;
    // Patches go from the end of the header on, in steps of four bytes.
    const size_t region = file.size() - kv::TDBX_Header::kSize;
    const size_t choice = size_t(data[1]) | size_t(data[2]) << 8 | size_t(data[3]) << 16;
    at = kv::TDBX_Header::kSize + choice * 4 % region;
    patch = input.substr(4);
  }
  const kv::TOEFiles files{[&](const std::u16string&) -> std::unique_ptr<kv::IReadStream> {
                             return std::make_unique<kv::fuzz::TPatchedStream>(file, at, patch);
                           },
                           [](const std::u16string&) { return false; }};

  kv::TDBXReader reader(files);
  reader.SetPartSize(SIZE_MAX, 1);
  const TListing whole = List(reader);
  const kv::TRecordStore& records = reader.Messages();
  if (!whole.Failed) {
    // As many messages as the header counts, each with a message-info object in the file.
    if (records.size() < reader.Header().TreeEntryCount()) std::abort();
    for (const kv::TMessageView m : records)
      if (m.Address == 0 || uint64_t(m.Address) + kv::kDbxInfoHeaderSize > file.size())
        std::abort();
  }
  // The texts of later messages take the paths of the first ones.
  if (reader.Loaded()) kv::fuzz::ExerciseTexts(reader, 4, 1);
  if (!kv::fuzz::SlowerChecks(16)) return 0;

  kv::TDBXReader inParts(files);
  inParts.SetPartSize(1, 3);
  const TListing parts = List(inParts);
  if (parts.Failed != whole.Failed || parts.Why != whole.Why ||
      !kv::fuzz::SameRecords(inParts.Messages(), records))
    std::abort();
  // The factory hands over what a listing that failed after the load reached (a file of
  // another signature goes to another reader).
  if (file.size() < 4 || kv::oe_detail::U32(reinterpret_cast<const unsigned char*>(file.data())) !=
                             kv::kDbxSignature)
    return 0;
  try {
    kv::CreateOEReader(files, u"f.dbx");
    if (whole.Failed) std::abort();
  } catch (const kv::EOEIncompleteFolder& e) {
    if (!whole.Failed || e.Message() != whole.Why ||
        !kv::fuzz::SameRecords(e.Reader()->Messages(), records))
      std::abort();
  } catch (const kv::EKolvaneError&) {
    if (!whole.Failed || !records.empty()) std::abort();
  }
  return 0;
}
