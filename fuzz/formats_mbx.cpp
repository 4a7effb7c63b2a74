// Fuzzes the .mbx/.idx reader: loading, the records from the .idx file or from the message
// headers, and the texts. An input that begins with the .mbx signature is an .mbx file whole
// with no .idx file, as real files come. Any other input is a folder of its own (first byte
// odd: bytes 1-2 give the .mbx length, the rest is the .idx file, absent when empty) or a patch
// over a small valid folder (bytes 1-2 choose where; byte 3's low bit whether the .idx file is
// there, its next bit which of the two files the patch goes to).
// Every reading keeps its promise: without a failure it gives a record for each message the .mbx
// header counts and, read through the .idx file, for each record that counts; each read from the
// files, with its text inside the .mbx file.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "formats/mbx_reader.h"
#include "fuzz_support.h"
#include "oe_exercise.h"
#include "support/mbx_builder.h"

namespace {

const kv::fixtures::MbxFolder& BaseFolder() {
  static const kv::fixtures::MbxFolder base = [] {
    kv::fixtures::MbxBuilder b;
    for (int i = 0; i < 4; ++i) {
      kv::fixtures::MbxMessage m;
      m.Text = "From: =?utf-8?B?QW5u?= <a@x>\r\nSubject: s" + std::to_string(i) +
               "\r\nDate: Mon, 5 Jan 2013 10:20:30 +0100\r\n\r\nbody";
      m.Subject = "s";
      m.SenderEmail = "a@x";
      m.Received = 0x01CB1920A05B2000ULL;
      b.Add(m);
    }
    return b.Build();
  }();
  return base;
}

uint32_t Count(const std::string& file, uint32_t signature) {
  const auto* p = reinterpret_cast<const unsigned char*>(file.data());
  return file.size() >= 12 && kv::oe_detail::U32(p) == signature ? kv::oe_detail::U32(p + 8) : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  std::string mbx, idx;
  bool hasIdx;
  const size_t pos = size_t(data[1]) | size_t(data[2]) << 8;
  if (size >= 4 && kv::oe_detail::U32(data) == kv::kMbxSignature) {
    mbx.assign(reinterpret_cast<const char*>(data), size);
    hasIdx = false;
  } else if (data[0] & 1) {
    const size_t split = std::min(pos, size - 3);
    mbx.assign(reinterpret_cast<const char*>(data + 3), split);
    idx.assign(reinterpret_cast<const char*>(data + 3 + split), size - 3 - split);
    hasIdx = !idx.empty();
  } else {
    if (size < 4) return 0;
    mbx = BaseFolder().Mbx;
    idx = BaseFolder().Idx;
    hasIdx = data[3] & 1;
    std::string& target = (data[3] & 2) ? idx : mbx;
    const size_t at = pos % target.size();
    for (size_t k = 4; k < size && at + k - 4 < target.size(); ++k)
      target[at + k - 4] = char(data[k]);
  }
  const kv::TOEFiles files{
      [&](const std::u16string& path) -> std::unique_ptr<kv::IReadStream> {
        return std::make_unique<kv::fuzz::TViewStream>(path == u"f.idx" ? idx : mbx);
      },
      [&](const std::u16string& path) { return path == u"f.idx" && hasIdx; }};

  kv::TMBXReader reader(files);
  std::u16string why;
  bool failed = false;
  try {
    reader.LoadFromFile(u"f.mbx");
    reader.ReadMessages();
    why = reader.Incomplete();
    failed = !why.empty();
  } catch (const kv::EKolvaneError& e) {
    failed = true;
    why = e.Message();
  }
  const kv::TRecordStore& records = reader.Messages();
  if (!failed) {
    const uint32_t counted = Count(mbx, kv::kMbxSignature);
    const uint32_t indexed = hasIdx ? Count(idx, kv::kIdxSignature) : 0;
    if (records.size() < counted || records.size() < indexed) std::abort();
    if (hasIdx) {
      // A record read from the .idx file has its number as ID, "0" too (its offset may be 0,
      // where a damaged next-record offset leads).
      for (const kv::TMessageView m : records)
        if (m.ID.empty() || uint64_t(m.DataOffset) + m.Size > mbx.size()) std::abort();
    } else if (reader.MessageHeaders().size() < counted) {
      std::abort();
    }
  }
  if (reader.Loaded()) kv::fuzz::ExerciseTexts(reader, 256, 256);

  // One run in eight (see SlowerChecks) goes through CreateOEReader as well, which must hand
  // over the records of a folder read in part with the same failure.
  if (!kv::fuzz::SlowerChecks(8)) return 0;
  if (mbx.size() < 4 || kv::oe_detail::U32(reinterpret_cast<const unsigned char*>(mbx.data())) !=
                            kv::kMbxSignature)
    return 0;
  try {
    kv::CreateOEReader(files, u"f.mbx");
    if (failed) std::abort();
  } catch (const kv::EOEIncompleteFolder& e) {
    if (!failed || e.Message() != why || !kv::fuzz::SameRecords(e.Reader()->Messages(), records))
      std::abort();
  } catch (const kv::EKolvaneError&) {
    if (!failed || !records.empty()) std::abort();
  }
  return 0;
}
