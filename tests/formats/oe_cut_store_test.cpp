// Outlook Express folders cut short, as a copy that broke off or a failing disk leaves them: the
// read fails with the folder's own count and the count read whole, and keeps every record it
// reached. What is expected is worked out from where the builders put each structure; the real
// files are cut in memory from the shared real-data folder and read back from a temporary copy.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "base/codepage.h"
#include "formats/dbx_reader.h"
#include "formats/mbx_reader.h"
#include "support/dbx_builder.h"
#include "support/mbx_builder.h"
#include "support/realdata.h"
#include "formats/oe_memory_files.h"

namespace kv {
namespace {

namespace fs = std::filesystem;
using fixtures::DbxBuilder;
using fixtures::DbxFile;
using fixtures::DbxMessage;
using fixtures::FileTimeUtc;
using fixtures::GetU32;
using fixtures::MbxBuilder;
using fixtures::MbxFolder;
using fixtures::MbxMessage;
using fixtures::PutU32;

using test::MemoryFiles;

// A folder through CreateOEReader, read whole or in part: the records, and the failure of a
// read in part (empty for a whole one).
struct TRead {
  TMessages Records;
  std::u16string Incomplete;
};
TRead Read(const TOEFiles& files, const std::u16string& path) {
  try {
    return {CreateOEReader(files, path)->Messages(), u""};
  } catch (const EOEIncompleteFolder& e) {
    return {e.Reader()->Messages(), e.Message()};
  }
}

// --- .dbx --------------------------------------------------------------------------------------

DbxFile SeveralLevels() {
  DbxBuilder b;
  b.SetNodeCapacity(3);  // 30 messages: a tree of three levels
  for (int i = 0; i < 30; ++i) {
    DbxMessage m;
    m.Subject = "m" + std::to_string(i);
    m.SenderEmail = "ann@example.org";
    m.Received = FileTimeUtc(2004, 1, 1 + i % 28, 8, 0, 0);
    m.Text = "Subject: m" + std::to_string(i) + "\r\n\r\n" + std::string(40 + 13 * size_t(i), 'x');
    m.BlockSize = 64;  // two to seven blocks each
    b.Add(m);
  }
  return b.Build();
}

// The text bytes of block `p` of the uncut file.
uint32_t BlockBytes(const DbxFile& f, uint32_t p) {
  return GetU32(f.Bytes, p + fixtures::kDbxBlockCountField);
}

TEST(DbxCutShort, EveryCutFailsWithTheCountsAndKeepsWhatLiesBeforeIt) {
  const DbxFile f = SeveralLevels();
  const fixtures::DbxLayout& L = f.Layout;
  ASSERT_GE(L.Blocks[10].size(), 2u);
  MemoryFiles whole;
  whole.Files[u"f.dbx"] = f.Bytes;
  const TRead all = Read(whole.Access(), u"f.dbx");
  ASSERT_EQ(all.Incomplete, u"");
  ASSERT_EQ(all.Records.size(), 30u);

  // The builder lays out the header, the message-info objects, the index nodes (root first),
  // then the text blocks: cuts before the blocks leave no message whole.
  const uint32_t lastBlock = L.Blocks[29].back();
  const std::vector<size_t> cuts = {
      fixtures::kDbxHeaderSize + 100,                 // inside the folder information
      L.InfoObjects[12] + 5,                          // inside the message-info objects
      L.RootNode + 100,                               // inside the root node
      L.Nodes[2] + 10,                                // inside a node below it
      L.IndexEnd,                                     // every structure but the texts
      L.Blocks[10][1] + 3,                            // inside the header of a block
      L.Blocks[14].back() + 16 + 2,                   // inside the text of the last block
      L.Blocks[20][0] + 16 + 64,                      // just after a whole block
      lastBlock + 16 + BlockBytes(f, lastBlock) - 1,  // the last text byte missing
  };
  for (const size_t cut : cuts) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    ASSERT_LT(cut, f.Bytes.size());
    // Whole: a message whose object and every block (header and text) lie before the cut.
    size_t readWhole = 0;
    std::vector<bool> isWhole(30, false);
    for (size_t i = 0; i < 30 && cut >= L.IndexEnd; ++i) {
      bool inside = true;
      for (const uint32_t p : L.Blocks[i]) inside = inside && p + 16 + BlockBytes(f, p) <= cut;
      isWhole[i] = inside;
      readWhole += inside;
    }
    const std::u16string_view why = cut < L.RootNode + fixtures::kDbxNodeBytes ? kOEIndexPastEnd
                                    : cut < L.IndexEnd                         ? kOEIndexPartPastEnd
                                                                               : kOETextPastEnd;
    MemoryFiles files;
    files.Files[u"f.dbx"] = f.Bytes.substr(0, cut);
    const TRead got = Read(files.Access(), u"f.dbx");
    EXPECT_EQ(got.Incomplete, OEShortfall(kOEHeaderCounts, 30, readWhole, why));
    ASSERT_EQ(got.Records.size(), 30u);
    for (size_t i = 0; i < 30; ++i) {
      if (isWhole[i]) {
        EXPECT_EQ(got.Records[i], all.Records[i]) << "message " << i;
      } else if (cut >= L.IndexEnd) {
        // Its facts are all there; its size counts the blocks whose headers the file still
        // holds.
        TMessageInfo cutShort = got.Records[i];
        EXPECT_LE(cutShort.Size, all.Records[i].Size) << "message " << i;
        cutShort.Size = all.Records[i].Size;
        EXPECT_EQ(cutShort, all.Records[i]) << "message " << i;
      }
    }

    // Listed in parts at the same time, the same records and the same failure.
    TDBXReader parts(files.Access());
    parts.SetPartSize(1, 3);
    parts.LoadFromFile(u"f.dbx");
    parts.ReadMessages();
    EXPECT_EQ(parts.Incomplete(), got.Incomplete);
    EXPECT_EQ(parts.Messages(), got.Records);
  }

  // Bytes the structures do not name (the room left in the last block) may go: nothing named
  // is missing, so the read is whole.
  const size_t roomy = lastBlock + 16 + BlockBytes(f, lastBlock);
  ASSERT_LT(roomy, f.Bytes.size());
  MemoryFiles padding;
  padding.Files[u"f.dbx"] = f.Bytes.substr(0, roomy);
  EXPECT_EQ(Read(padding.Access(), u"f.dbx").Incomplete, u"");
}

TEST(DbxCutShort, AnIndexValueThatLeadsPastTheEndNamesTheRecord) {
  const DbxFile f = SeveralLevels();
  // A value of the root node leads to a message-info object at the end of the file whose body
  // the end cuts short (a 12-byte header announcing 100 bytes, 20 there), or past the end.
  const size_t entry0 = f.Layout.RootNode + fixtures::kDbxNodeEntry0;
  std::string cutObject = f.Bytes;
  const uint32_t at = uint32_t(cutObject.size());
  cutObject.append(32, '\0');
  PutU32(cutObject, at, at);
  PutU32(cutObject, at + 4, 100);
  for (const uint32_t to : {at, uint32_t(f.Bytes.size() + 4096)}) {
    SCOPED_TRACE(to);
    std::string bytes = to == at ? cutObject : f.Bytes;
    PutU32(bytes, entry0, to);
    MemoryFiles files;
    files.Files[u"f.dbx"] = bytes;
    const TRead got = Read(files.Access(), u"f.dbx");
    EXPECT_EQ(got.Incomplete, OEShortfall(kOEHeaderCounts, 30, 29, kOERecordPastEnd));
    size_t slot = 0;
    while (slot < 30 && got.Records[slot].Address != to) ++slot;
    ASSERT_LT(slot, 30u);
    EXPECT_EQ(got.Records[slot].Subject, u"");
  }
}

TEST(DbxCutShort, AHeaderCutShortIsTheReadErrorOfBefore) {
  const DbxFile f = SeveralLevels();
  MemoryFiles files;
  files.Files[u"f.dbx"] = f.Bytes.substr(0, fixtures::kDbxHeaderSize - 1);
  try {
    CreateOEReader(files.Access(), u"f.dbx");
    ADD_FAILURE() << "read";
  } catch (const EOEIncompleteFolder&) {
    ADD_FAILURE() << "nothing can be listed without the header";
  } catch (const EKolvaneError& e) {
    EXPECT_EQ(e.Message(), kOEReadError);
  }
}

// --- .mbx and .idx ------------------------------------------------------------------------------

MbxFolder SixMessages() {
  MbxBuilder b;
  for (int i = 0; i < 6; ++i) {
    MbxMessage m;
    m.Text = "From: ann@example.org\r\nSubject: m" + std::to_string(i) + "\r\n\r\n" +
             std::string(30 + 17 * size_t(i), 'b');
    m.Subject = "m" + std::to_string(i);
    m.SenderEmail = "ann@example.org";
    m.Received = FileTimeUtc(1999, 2, 1 + i, 9, 0, 0);
    b.Add(m);
  }
  return b.Build();
}

size_t TextEnd(const MbxFolder& f, size_t i) {
  return f.TextOffsets[i] + GetU32(f.Mbx, f.TextOffsets[i] - 4);  // the text size before it
}

constexpr char16_t kMbx[] = u"Inbox.mbx";
constexpr char16_t kIdx[] = u"Inbox.idx";

TEST(MbxCutShort, WithoutTheIndexEveryCutFailsWithTheCounts) {
  const MbxFolder f = SixMessages();
  MemoryFiles whole;
  whole.Files[kMbx] = f.Mbx;
  const TRead all = Read(whole.Access(), kMbx);
  ASSERT_EQ(all.Incomplete, u"");

  const std::vector<size_t> cuts = {
      fixtures::kMbxHeaderBytes + 8,  // inside the first message header
      f.TextOffsets[2] + 5,           // inside a text
      f.TextOffsets[3] - 6,           // inside a message header
      TextEnd(f, 4),                  // after a whole message
      TextEnd(f, 5) - 1,              // the last byte of the last text missing
  };
  for (const size_t cut : cuts) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    size_t readWhole = 0;
    while (readWhole < 6 && TextEnd(f, readWhole) <= cut) ++readWhole;
    // The walk from message to message meets the end before the last header, or only the
    // last text is cut.
    const bool lastHeaderThere = f.TextOffsets[5] <= cut;
    MemoryFiles files;
    files.Files[kMbx] = f.Mbx.substr(0, cut);
    const TRead got = Read(files.Access(), kMbx);
    EXPECT_EQ(got.Incomplete, OEShortfall(kOEHeaderCounts, 6, readWhole,
                                          lastHeaderThere ? kOETextPastEnd : kOEMessagesPastEnd));
    ASSERT_GE(got.Records.size(), readWhole);
    for (size_t i = 0; i < readWhole; ++i) EXPECT_EQ(got.Records[i], all.Records[i]) << i;
  }
}

TEST(MbxCutShort, TheIndexNamesMessagesPastTheEndOfTheMbx) {
  const MbxFolder f = SixMessages();
  MemoryFiles whole;
  whole.Files[kMbx] = f.Mbx;
  whole.Files[kIdx] = f.Idx;
  const TRead all = Read(whole.Access(), kMbx);
  ASSERT_EQ(all.Incomplete, u"");
  ASSERT_EQ(all.Records[5].Subject, u"m5");  // from the .idx file

  for (const size_t cut : {size_t(f.TextOffsets[0] + 3), TextEnd(f, 2) + 7, TextEnd(f, 5) - 1}) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    size_t inside = 0;
    while (inside < 6 && TextEnd(f, inside) <= cut) ++inside;
    MemoryFiles files;
    files.Files[kMbx] = f.Mbx.substr(0, cut);
    files.Files[kIdx] = f.Idx;
    const TRead got = Read(files.Access(), kMbx);
    EXPECT_EQ(got.Incomplete, OEShortfall(kOEIndexFileCounts, 6, inside, kOEIndexFileTextsPastEnd));
    // Every record the .idx file gives is kept, also of the messages whose text is gone.
    for (size_t i = 0; i < got.Records.size(); ++i) EXPECT_EQ(got.Records[i], all.Records[i]);
  }
}

TEST(MbxCutShort, AnIndexFileCutShortKeepsItsRecordsAndTheMbxGivesTheOthers) {
  const MbxFolder f = SixMessages();
  MemoryFiles whole;
  whole.Files[kMbx] = f.Mbx;
  whole.Files[kIdx] = f.Idx;
  const TRead all = Read(whole.Access(), kMbx);
  MemoryFiles alone;
  alone.Files[kMbx] = f.Mbx;
  const TRead mbxAlone = Read(alone.Access(), kMbx);

  for (const size_t record : {size_t(0), size_t(3), size_t(5)}) {
    for (const size_t into : {size_t(7), fixtures::kIdxFixedBytes + 2}) {
      const size_t cut = f.IdxRecords[record] + into;
      SCOPED_TRACE("cut at " + std::to_string(cut));
      MemoryFiles files;
      files.Files[kMbx] = f.Mbx;
      files.Files[kIdx] = f.Idx.substr(0, cut);
      const TRead got = Read(files.Access(), kMbx);
      // Every message is there: those the index lost come from their own headers in the .mbx
      // file, and the warning says so.
      EXPECT_EQ(got.Incomplete, std::u16string(kOEReadWithoutIndex) +
                                    std::u16string(1, char16_t(u'0' + 6 - record)) +
                                    u" of them): " + std::u16string(kOEIndexFilePastEnd));
      ASSERT_EQ(got.Records.size(), 6u);
      for (size_t i = 0; i < record; ++i) EXPECT_EQ(got.Records[i], all.Records[i]) << i;
      for (size_t i = record; i < 6; ++i) EXPECT_EQ(got.Records[i], mbxAlone.Records[i]) << i;
    }
  }
  // An index file without its whole header is no index: every message from the .mbx file.
  MemoryFiles stub;
  stub.Files[kMbx] = f.Mbx;
  stub.Files[kIdx] = f.Idx.substr(0, fixtures::kIdxHeaderBytes - 1);
  const TRead noIndex = Read(stub.Access(), kMbx);
  EXPECT_EQ(noIndex.Incomplete, std::u16string(kOEReadWithoutIndex) + u"6 of them): " +
                                    std::u16string(kOEIndexFileDamaged));
  EXPECT_EQ(noIndex.Records, mbxAlone.Records);
  // Cut short as well: what neither file gives whole is missing, and the counts say so.
  stub.Files[kMbx] = f.Mbx.substr(0, TextEnd(f, 3) + 2);
  EXPECT_EQ(Read(stub.Access(), kMbx).Incomplete,
            OEShortfall(kOEHeaderCounts, 6, 4, kOEIndexFileDamaged));
}

TEST(MbxCutShort, TheIndexFileAndTheMbxDisagreeingOnTheCount) {
  MbxBuilder more;
  for (int i = 0; i < 3; ++i) more.Add({.Text = "Subject: s\r\n\r\nbody", .Subject = "s"});
  more.SetIndexCount(2);  // an index file of fewer records than the .mbx counts
  MbxFolder fewer = more.Build();
  MemoryFiles files;
  files.Files[kMbx] = fewer.Mbx;
  files.Files[kIdx] = fewer.Idx;
  // The message the index file leaves out is read from the .mbx file alone.
  const TRead got = Read(files.Access(), kMbx);
  EXPECT_EQ(got.Incomplete, std::u16string(kOEReadWithoutIndex) + u"1 of them): " +
                                std::u16string(kOEIndexFileFewer));
  ASSERT_EQ(got.Records.size(), 3u);
  EXPECT_EQ(got.Records[2].Subject, u"s");

  more.SetIndexCount(5);  // and one of more
  const MbxFolder extra = more.Build();
  files.Files[kIdx] = extra.Idx;
  EXPECT_EQ(Read(files.Access(), kMbx).Incomplete,
            OEShortfall(kOEIndexFileCounts, 5, 3, kOEMbxFewer));

  EXPECT_EQ(OEShortfall(kOEHeaderCounts, 1, 0, kOETextPastEnd),
            u"The file's header counts 1 message, but only 0 could be read: the text of a "
            u"message runs past the end of the file.");
}

// --- the real files cut short -------------------------------------------------------------------

std::string ReadWhole(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A cut copy in the temporary folder, removed with the object; read from disk like a store.
class TCutCopy {
 public:
  TCutCopy(const std::string& bytes, size_t cut, const std::string& name)
      : FPath(fs::temp_directory_path() / ("kolvane-cut-" + std::to_string(cut) + "-" + name)) {
    std::ofstream(FPath, std::ios::binary).write(bytes.data(), std::streamsize(cut));
  }
  ~TCutCopy() {
    std::error_code ec;
    fs::remove(FPath, ec);
  }
  std::u16string Path() const { return Utf8ToUtf16(FPath.string()); }

 private:
  fs::path FPath;
};

TOEFiles DiskFiles() {
  return {[](const std::u16string& path) -> std::unique_ptr<IReadStream> {
            return std::make_unique<TMemoryReadStream>(ReadWhole(fs::path(Utf16ToUtf8(path))));
          },
          [](const std::u16string& path) { return fs::exists(fs::path(Utf16ToUtf8(path))); }};
}

// The plain way over the uncut file: the index nodes of its tree, and for the message-info
// object at `address` whether it and its text chain lie before `cut`.
void NodesOf(const std::string& file, uint32_t node, std::set<uint32_t>& nodes) {
  if (node == 0 || node + kDbxNodeSize > file.size() || !nodes.insert(node).second) return;
  const unsigned char* b = reinterpret_cast<const unsigned char*>(file.data()) + node;
  NodesOf(file, oe_detail::U32(b + 8), nodes);
  for (unsigned k = 0; k < b[17]; ++k) NodesOf(file, oe_detail::U32(b + 24 + 12 * k + 4), nodes);
}

bool WholeBefore(const std::string& file, uint32_t address, const TMessageInfo& record,
                 size_t cut) {
  if (address == 0 || address + 12 + (GetU32(file, address + 4) & 0xFFFF) > cut) return false;
  std::set<uint32_t> seen;
  for (uint32_t p = record.DataOffset; p != 0 && seen.insert(p).second; p = GetU32(file, p + 12))
    if (p + 16 > cut || p + 16 + GetU32(file, p + 8) > cut) return false;
  return true;
}

TEST(OERealFilesCutShort, DbxFilesNameWhatIsMissing) {
  const fs::path iped = test::RealDataPath("dbx/iped_test_OutlookDBX.dbx");
  KV_SKIP_WITHOUT_REAL_DATA(iped);
  const std::string file = ReadWhole(iped);
  TDBXReader uncut(DiskFiles());
  uncut.LoadFromFile(Utf8ToUtf16(iped.string()));
  uncut.ReadMessages();
  ASSERT_EQ(uncut.Incomplete(), u"");
  std::set<uint32_t> nodes;
  NodesOf(file, uncut.Header().TreeRootNodePtr(), nodes);
  const uint32_t root = uncut.Header().TreeRootNodePtr();

  // What the issue saw: the first 30,000 bytes of the 535,252, which hold no node of the index.
  {
    const TCutCopy copy(file, 30000, "iped.dbx");
    EXPECT_EQ(Read(DiskFiles(), copy.Path()).Incomplete,
              u"The file's header counts 28 messages, but only 0 could be read: the message "
              u"index lies past the end of the file.");
  }
  for (const size_t cut : {size_t(9500), size_t(120000), size_t(260000), size_t(400000),
                           size_t(500000), file.size() - 1}) {
    SCOPED_TRACE("cut at " + std::to_string(cut));
    const TCutCopy copy(file, cut, "iped.dbx");
    TDBXReader r(DiskFiles());
    r.LoadFromFile(copy.Path());
    r.ReadMessages();
    // The messages the tree still leads to whose objects and chains lie before the cut.
    size_t readWhole = 0;
    bool gaps = false;
    for (size_t i = 0; i < r.ValueArray().size(); ++i) {
      const uint32_t address = r.ValueArray()[i];
      gaps = gaps || address == 0;
      if (!WholeBefore(file, address, uncut.Messages()[i].ToInfo(), cut)) continue;
      ++readWhole;
      EXPECT_EQ(r.Messages()[i], uncut.Messages()[i].ToInfo()) << "message " << i;
    }
    bool nodeCut = false, objectCut = false;
    for (const uint32_t n : nodes) nodeCut = nodeCut || n + kDbxNodeSize > cut;
    for (const uint32_t a : r.ValueArray())
      objectCut = objectCut || (a != 0 && a + 12 + (GetU32(file, a + 4) & 0xFFFF) > cut);
    std::u16string_view why = objectCut ? kOERecordPastEnd : kOETextPastEnd;
    if (gaps)
      why = root + kDbxNodeSize > cut ? kOEIndexPastEnd
            : nodeCut                 ? kOEIndexPartPastEnd
                                      : kOEIndexDamaged;
    if (readWhole == 28)
      EXPECT_EQ(r.Incomplete(), u"");
    else
      EXPECT_EQ(r.Incomplete(), OEShortfall(kOEHeaderCounts, 28, readWhole, why));
  }
}

TEST(OERealFilesCutShort, MbxFilesNameWhatIsMissing) {
  const fs::path path = test::RealDataPath("oe4/mbx2mbox_test3.mbx");
  KV_SKIP_WITHOUT_REAL_DATA(path);
  const std::string file = ReadWhole(path);
  // Its three messages: texts at 100, 1263 and 2441 (the second found by its marker, as the
  // first one's sizes do not lead to it); the third is already cut short by 7 bytes.
  struct TCase {
    size_t Cut;
    size_t Whole;
    std::u16string_view Why;
  };
  for (const TCase& c : {TCase{90, 0, kOEMessagesPastEnd}, TCase{1200, 0, kOEMessagesPastEnd},
                         TCase{2000, 1, kOEMessagesPastEnd}, TCase{2500, 2, kOEMessagesPastEnd}}) {
    SCOPED_TRACE("cut at " + std::to_string(c.Cut));
    const TCutCopy copy(file, c.Cut, "test3.mbx");
    EXPECT_EQ(Read(DiskFiles(), copy.Path()).Incomplete,
              OEShortfall(kOEHeaderCounts, 92, c.Whole, c.Why));
  }
}

}  // namespace
}  // namespace kv
