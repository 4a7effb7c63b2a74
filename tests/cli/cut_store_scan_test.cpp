// A scan of an offline Windows tree whose Outlook Express inbox was cut short (a copy that broke
// off): the scan warns with the reason and its counts, exits with status 3, and the history file
// holds every message that could be read, beside the folders read whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/codepage.h"
#include "cli/cli_app.h"
#include "core/memory_collector.h"
#include "formats/oe_reader.h"
#include "support/dbx_builder.h"

namespace kv {
namespace {

namespace fs = std::filesystem;

#if KOLVANE_HAVE_OFFLINE_TREE
constexpr bool kOfflineTrees = true;
#else
constexpr bool kOfflineTrees = false;
#endif

struct TRun {
  int Status;
  std::string Out, Err;
};

TEST(CutStoreScan, WarnsExitsThreeAndKeepsTheMessagesRead) {
  if (!kOfflineTrees) GTEST_SKIP() << "offline Windows trees are read by the Linux build only";
  test::TTempDir dir;
  TCliEnvironment env = ProcessEnvironment(nullptr);
  env.ProgramFolder = (dir.Path() / "program").string();
  env.DataFolder = (dir.Path() / "data").string();
  env.Locale = "en_US.UTF-8";
  auto run = [&](std::vector<std::string> args) {
    std::ostringstream out, err;
    const int status = RunCli(args, out, err, env);
    return TRun{status, out.str(), err.str()};
  };

  const fs::path tree = dir.Path() / "tree";
  fs::copy(fs::path(KOLVANE_SOURCE_DIR) / "samples", tree, fs::copy_options::recursive);
  const fs::path oe = tree /
                      "Users/Clara/AppData/Local/Identities/{BB17E13B-2B69-4F33-8EF3-5CC51B3095F2}/"
                      "Microsoft/Outlook Express";
  ASSERT_TRUE(fs::exists(oe / "Inbox.dbx"));
  ASSERT_TRUE(fs::exists(oe / "Sent Items.dbx"));
  // The inbox: 20 messages, of which the copy kept the first 13 whole.
  fixtures::DbxBuilder b;
  for (int i = 0; i < 20; ++i) {
    fixtures::DbxMessage m;
    m.Subject = "Cut store message " + std::to_string(i);
    m.SenderEmail = "ann@example.org";
    m.MessageId = "<cut" + std::to_string(i) + "@example.org>";
    m.Received = fixtures::FileTimeUtc(2009, 5, 1 + i, 9, 0, 0);
    m.Text = "Subject: cut " + std::to_string(i) + "\r\n\r\n" + std::string(300, 'x');
    m.BlockSize = 512;
    b.Add(m);
  }
  const fixtures::DbxFile inbox = b.Build();
  std::ofstream(oe / "Inbox.dbx", std::ios::binary | std::ios::trunc)
      .write(inbox.Bytes.data(), std::streamsize(inbox.Layout.Blocks[13][0] + 100));

  const std::string history = (dir.Path() / "history.qmr").string();
  const TRun scan = run({"scan", "--windows-root", tree.string(), "--out", history, "--quiet"});
  EXPECT_EQ(scan.Status, 3) << scan.Err;
  // One warning, for the inbox: its reason with both counts, and the 14 messages kept (the
  // 14th with the part of its text the copy kept).
  EXPECT_EQ(std::count(scan.Err.begin(), scan.Err.end(), '\n'), 1) << scan.Err;
  EXPECT_EQ(scan.Err.rfind("kolvane-cli: warning: Outlook Express folder \"Inbox\"", 0), 0u)
      << scan.Err;
  EXPECT_NE(scan.Err.find(Utf16ToUtf8(OEShortfall(kOEHeaderCounts, 20, 13, kOETextPastEnd)) +
                          " (14 messages read before it)"),
            std::string::npos)
      << scan.Err;

  const TRun exported = run({"export", history, "--format", "jsonl"});
  ASSERT_EQ(exported.Status, 0) << exported.Err;
  for (int i = 0; i < 20; ++i) {
    const bool kept = i < 14;
    EXPECT_EQ(exported.Out.find("Cut store message " + std::to_string(i) + "\"") !=
                  std::string::npos,
              kept)
        << "message " << i;
  }
  // The folders beside it are there whole.
  const TRun folders = run({"folders", history, "--format", "csv"});
  ASSERT_EQ(folders.Status, 0) << folders.Err;
  EXPECT_NE(folders.Out.find("Sent Items"), std::string::npos) << folders.Out;

  // A scan of the same tree again appends nothing new and warns again.
  const TRun again = run({"scan", "--windows-root", tree.string(), "--out", history, "--quiet"});
  EXPECT_EQ(again.Status, 3);
  EXPECT_EQ(run({"export", history, "--format", "jsonl"}).Out, exported.Out);
}

}  // namespace
}  // namespace kv
