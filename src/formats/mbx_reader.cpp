#include "formats/mbx_reader.h"

#include <algorithm>

#include "base/text.h"
#include "formats/header.h"
#include "formats/maildate.h"
#include "formats/read_cache.h"

namespace kv {

using oe_detail::U16;
using oe_detail::U32;

namespace {

constexpr size_t kChunk = 1024;
constexpr size_t kIdxStrings = 7;

// Where the file name starts in a path with either separator.
size_t NameStart(const std::u16string& path) {
  const size_t sep = path.find_last_of(u"/\\");
  return sep == std::u16string::npos ? 0 : sep + 1;
}

// Where the extension's dot is, or npos.
size_t ExtensionDot(const std::u16string& path) {
  const size_t dot = path.rfind(u'.');
  return dot == std::u16string::npos || dot < NameStart(path) ? std::u16string::npos : dot;
}

}  // namespace

TMBXReader::TMBXReader(TOEFiles files) : TOEReader(std::move(files)) {}

TMBXReader::~TMBXReader() = default;

std::u16string TMBXReader::IndexFileName(const std::u16string& mbxPath) {
  const size_t dot = ExtensionDot(mbxPath);
  return (dot == std::u16string::npos ? mbxPath : mbxPath.substr(0, dot)) + u".idx";
}

std::u16string TMBXReader::FolderName() const {
  const size_t start = NameStart(FFilename);
  const size_t dot = ExtensionDot(FFilename);
  return FFilename.substr(start, dot == std::u16string::npos ? std::u16string::npos : dot - start);
}

uint32_t TMBXReader::MessageCount() const {
  const uint64_t size = ContentSize();
  const uint64_t room = size > TMBX_Header::kSize ? (size - TMBX_Header::kSize) / 16 : 0;
  return uint32_t(std::min<uint64_t>(FHeader.MsgCount(), room));
}

void TMBXReader::OpenFile(const std::u16string& AFileName) {
  FCache.reset();
  TOEReader::OpenFile(AFileName);
  FLoaded = false;
  FMH.clear();
  FRawBytes.clear();
  FMI.clear();
  FHeader = {};
  FCache = std::make_unique<TReadCache>(Content());
  if (!FCache->ReadFull(0, FHeader.Bytes.data(), TMBX_Header::kSize))
    throw EKolvaneError(kOEReadError);
  if (FHeader.Signature() != kMbxSignature) throw EOEReaderException(kOENotMbx);
  FLoaded = true;
  if (FHeader.MsgCount() == 0) throw EOEReaderException(kOENoMessages);

  const uint32_t count = MessageCount();
  // A header counting more messages than the file has room for was cut short.
  FWalkEnd = count < FHeader.MsgCount() ? TWalkEnd::PastEnd : TWalkEnd::Counted;
  FWholeMessages = 0;
  uint64_t offset = kMbxFirstText;
  for (uint32_t i = 0; i < count; ++i) {
    unsigned char h[TMBX_MsgHeader::kSize];
    if (!FCache->ReadFull(offset - TMBX_MsgHeader::kSize, h, sizeof h)) {
      FWalkEnd = TWalkEnd::PastEnd;
      break;
    }
    if (!FMH.empty() && U32(h) != kMbxMessageMarker &&
        FMH.front().Header.unk1 == kMbxMessageMarker) {
      // The sizes of the message before do not lead to a message header (files whose texts were
      // edited in place keep their old sizes): the next header is the next marker after the
      // start of that message. Where there is none, what follows is no message.
      const uint64_t found = FindMarker(FMH.back().StartingOffset, offset + 1024);
      if (found == 0 || !FCache->ReadFull(found, h, sizeof h)) {
        FWalkEnd = found == 0 ? TWalkEnd::Damaged : TWalkEnd::PastEnd;
        break;
      }
      offset = found + TMBX_MsgHeader::kSize;
    }
    TMBX_MessageInfo m;
    m.Header = {U32(h), U32(h + 4), U32(h + 8), U32(h + 12)};
    m.StartingOffset = uint32_t(offset);
    // The text ends where either size puts it, the nearer: one damaged size does not make a
    // message cut short.
    FMH.push_back(std::move(m));
    if (WholeText(FMH.size() - 1)) ++FWholeMessages;
    FMH.back().RawHeader = ReadRawHeader(FMH.size() - 1);
    // The next message's header must lie after this one's, or the scan would stand still.
    const uint32_t step = FMH.back().Header.TotalMsgSize;
    if (step < TMBX_MsgHeader::kSize || offset + step > UINT32_MAX) {
      FWalkEnd = TWalkEnd::Damaged;
      break;
    }
    offset += step;
  }
}

bool TMBXReader::TextInside(uint64_t offset, uint64_t size) const {
  const uint64_t fileSize = FCache ? FCache->Size() : 0;
  return offset <= fileSize && size <= fileSize - offset;
}

uint64_t TMBXReader::FindMarker(uint64_t from, uint64_t to) {
  to = std::min(to, FCache->Size());
  char buf[4096 + 3];
  for (uint64_t at = from; at + 4 <= to; at += 4096) {
    const size_t got = FCache->Read(at, buf, size_t(std::min<uint64_t>(sizeof buf, to - at)));
    for (size_t k = 0; k + 4 <= got; ++k) {
      if (U32(reinterpret_cast<unsigned char*>(buf) + k) == kMbxMessageMarker) return at + k;
    }
  }
  return 0;
}

// The header text is gathered in chunks of 1024 bytes from the message's own text, up to the
// CR that closes the last header line. A chunk is decoded only up to a NUL byte in it. The
// text ends where the total size puts the next message header, whatever the text size says: a
// damaged text size must neither bring the next message's lines into this header nor make
// every message's scan run on to the end of the file.
std::u16string TMBXReader::ReadRawHeader(size_t index) {
  const TMBX_MessageInfo& m = FMH[index];
  if (m.Header.MsgSize == 0) throw EOEReaderException(kOENoText);
  FRawBytes.resize(FMH.size());
  std::string& raw = FRawBytes[index];
  raw.clear();
  if (m.StartingOffset == 0) return {};
  uint64_t textSize = m.Header.MsgSize;
  if (m.Header.TotalMsgSize >= TMBX_MsgHeader::kSize)
    textSize = std::min<uint64_t>(textSize, m.Header.TotalMsgSize - TMBX_MsgHeader::kSize);
  char chunk[kChunk];
  size_t end = std::string::npos;
  for (uint64_t done = 0; done < textSize && end == std::string::npos; done += kChunk) {
    const size_t want = size_t(std::min<uint64_t>(kChunk, textSize - done));
    const size_t got = FCache->Read(m.StartingOffset + done, chunk, want);
    if (got == 0) break;
    const size_t searchFrom = raw.size() < 3 ? 0 : raw.size() - 3;
    raw.append(chunk, std::min(got, std::string_view(chunk, got).find('\0')));
    end = raw.find("\r\n\r\n", searchFrom);
    if (got < want) break;  // the file ends inside the message
  }
  if (end == std::string::npos) end = raw.find("\r\n\r\n");
  raw.resize(end == std::string::npos ? 0 : end + 1);
  return oe_detail::Text8(raw);
}

std::u16string TMBXReader::GetHeaderText(uint32_t index) {
  return index < FMH.size() ? FMH[index].RawHeader : std::u16string();
}

std::u16string TMBXReader::GetMessageText(uint32_t index) {
  if (index >= FMH.size() || !FCache) return {};
  const TMBX_MessageInfo& m = FMH[index];
  if (m.Header.MsgSize == 0) throw EOEReaderException(kOENoText);
  if (m.StartingOffset == 0) return {};
  // The last message of a file cut short keeps the text that is there; a text that starts
  // past the end is a failed read.
  const uint64_t size = FCache->Size();
  if (m.StartingOffset >= size) throw EKolvaneError(kOEReadError);
  std::string text(size_t(std::min<uint64_t>(m.Header.MsgSize, size - m.StartingOffset)), '\0');
  text.resize(FCache->Read(m.StartingOffset, text.data(), text.size()));
  return oe_detail::Text8(text);
}

void TMBXReader::ReadMessages() {
  if (!FLoaded) return;
  FIncomplete.clear();
  // Filled in place, then kept compactly.
  TMessages records(MessageCount());
  if (!ReadIndexFile(records)) {
    ReadHeaderFields(records);
    if (const uint64_t counted = FHeader.MsgCount(); FWholeMessages < counted) {
      std::u16string_view cause = kOEMessageHeadersDamaged;
      if (FWalkEnd == TWalkEnd::PastEnd)
        cause = kOEMessagesPastEnd;
      else if (FWholeMessages < FMH.size())
        cause = kOETextPastEnd;
      FIncomplete = OEShortfall(kOEHeaderCounts, counted, FWholeMessages, cause);
    }
  }
  FMI.clear();
  FMI.reserve(records.size());
  for (const auto& r : records) FMI.push_back(r);
}

namespace {

// What reading the .idx file reached.
struct TIndexReading {
  std::u16string_view Stop;  // what ended the reading before the last record; empty: nothing
  uint64_t Count = 0;        // the records the .idx header counts
  uint64_t Listed = 0;       // records read whole whose texts lie inside the .mbx file
  uint64_t Filled = 0;       // records read whole, from the first on
  bool TextsPastEnd = false;
};

// Fills `records` from the .idx file's records, as far as they go; throws what opening and
// reading the stream throw.
void ReadIndexRecords(const TOEFiles& files, const std::u16string& idxName, uint64_t mbxSize,
                      bool toLocal, TMessages& records, TIndexReading& got) {
  std::unique_ptr<IReadStream> stream = files.Open(idxName);
  if (!stream) {
    got.Stop = kOEIndexFileUnreadable;
    return;
  }
  TReadCache idx(*stream);
  unsigned char head[kIdxHeaderSize];
  if (!idx.ReadFull(0, head, sizeof head) || U32(head) != kIdxSignature) {
    got.Stop = kOEIndexFileDamaged;
    return;
  }
  got.Count = U32(head + 8);
  uint64_t offset = kIdxHeaderSize;
  std::string bytes;
  for (uint32_t i = 0; i < got.Count && i < records.size(); ++i) {
    unsigned char r[kIdxRecordSize];
    if (!idx.ReadFull(offset, r, sizeof r)) {
      got.Stop = kOEIndexFilePastEnd;
      return;
    }
    TMessageInfo& info = records[i];
    info.Address = uint32_t(offset);
    info.Flags = U32(r);
    info.ID = UIntToStr(U32(r + 8));
    info.DataOffset = U32(r + 20);
    info.Size = U32(r + 24);
    info.ReceivedDate = FileTimeToDateTime(TFileTime{U32(r + 194), U32(r + 198)}, toLocal);
    info.Priority = U16(r + 210);
    // Seven strings follow: subject, receiver, sender, server, two unused, account.
    std::u16string strings[kIdxStrings];
    uint64_t at = offset + kIdxRecordSize;
    bool complete = true;
    for (auto& s : strings) {
      unsigned char len[4];
      if (!idx.ReadFull(at, len, 4)) {
        complete = false;
        break;
      }
      const uint32_t n = U32(len);
      at += 4;
      if (n > idx.Size() - std::min(at, idx.Size())) {
        complete = false;
        break;
      }
      bytes.resize(n);
      idx.ReadFull(at, bytes.data(), n);
      s = oe_detail::Text8(bytes);
      at += n;
    }
    info.Subject = strings[0];
    info.ReceiverEmail = strings[1];
    info.SenderEmail = strings[2];
    info.Server = strings[3];
    info.Account = strings[6];
    if (!complete) {
      got.Stop = kOEIndexFilePastEnd;
      return;
    }
    ++got.Filled;
    if (info.DataOffset <= mbxSize && info.Size <= mbxSize - info.DataOffset)
      ++got.Listed;
    else
      got.TextsPastEnd = true;
    offset = uint32_t(U32(r + 12) + U32(r + 16));
  }
}

}  // namespace

// A failure in the .idx file ends the reading: the records read so far stay, the others are read
// from the .mbx file's own headers (the messages are there, only the index's facts are lost),
// and the failure is why the folder is incomplete.
bool TMBXReader::ReadIndexFile(TMessages& records) {
  const std::u16string idxName = IndexFileName(FFilename);
  if (!FFiles.Exists || !FFiles.Exists(idxName)) return false;
  TIndexReading got;
  try {
    ReadIndexRecords(FFiles, idxName, FCache ? FCache->Size() : 0, FCTTL, records, got);
  } catch (const std::exception&) {
    if (got.Stop.empty()) got.Stop = kOEIndexFileUnreadable;
  }
  const size_t fromMbx = got.Filled < records.size() ? ReadHeaderFields(records, got.Filled) : 0;
  const uint64_t read = got.Listed + fromMbx;
  // Both headers count the folder's messages; the larger count is the promise.
  const uint64_t mbxCount = FHeader.MsgCount();
  const uint64_t counted = std::max(got.Count, mbxCount);
  std::u16string_view cause = got.Stop;
  if (cause.empty() && got.TextsPastEnd) cause = kOEIndexFileTextsPastEnd;
  if (cause.empty() && got.Count > records.size()) cause = kOEMbxFewer;
  if (cause.empty() && got.Count < mbxCount) cause = kOEIndexFileFewer;
  if (cause.empty()) cause = kOEIndexFileDamaged;
  if (read < counted) {
    FIncomplete = OEShortfall(got.Count >= mbxCount ? kOEIndexFileCounts : kOEHeaderCounts, counted,
                              read, cause);
  } else if (fromMbx > 0) {
    FIncomplete = std::u16string(kOEReadWithoutIndex) + UIntToStr(fromMbx) + u" of them): ";
    FIncomplete += cause;
  }
  return true;
}

// Without the .idx file the header of each message supplies sender, subject and date; values
// are decoded and trimmed like every other header value.
size_t TMBXReader::ReadHeaderFields(TMessages& records, size_t from) {
  const size_t n = std::min(records.size(), FMH.size());
  size_t whole = 0;
  for (size_t i = from; i < n; ++i) {
    whole += WholeText(i) ? 1 : 0;
    const TMBX_MessageInfo& m = FMH[i];
    TMessageInfo info;
    TEMLHeader header;
    ReadEMLHeader(std::string_view(FRawBytes[i]), header);
    info.SenderName = Trim(header.From);
    info.Subject = Trim(header.Subject);
    info.Received = Trim(header.Date);
    info.ReceivedDate = header.Date.empty() ? 0 : ParseMailDate(header.Date);
    info.Index = uint32_t(i);
    info.Flags = kFlagRead;
    info.DataOffset = m.StartingOffset;
    info.ID = UIntToStr(m.Header.ID);
    info.Size = m.Header.MsgSize;
    records[i] = std::move(info);
  }
  return whole;
}

bool TMBXReader::WholeText(size_t index) const {
  const TMBX_MessageInfo& m = FMH[index];
  uint64_t textSize = m.Header.MsgSize;
  if (m.Header.TotalMsgSize >= TMBX_MsgHeader::kSize)
    textSize = std::min<uint64_t>(textSize, m.Header.TotalMsgSize - TMBX_MsgHeader::kSize);
  return TextInside(m.StartingOffset, textSize);
}

}  // namespace kv
