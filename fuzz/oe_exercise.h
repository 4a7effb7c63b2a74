// Walks everything an Outlook Express reader offers, for the .dbx and .mbx fuzz programs.
#pragma once

#include <bit>
#include <cstdint>

#include "base/error.h"
#include "core/record_store.h"
#include "formats/oe_reader.h"
#include "fuzz_support.h"

namespace kv::fuzz {

// The folder name and, for each of the first `headers` messages, its facts and header, and for
// the first `texts` of them the whole text (later messages take the same paths; a damaged message
// count of thousands would only make each input slow). The reader's own failures are expected;
// anything else is a finding.
inline void ExerciseTexts(TOEReader& reader, uint32_t headers, uint32_t texts) {
  reader.FolderName();
  for (uint32_t i = 0; i < reader.MessageCount() && i < headers; ++i) {
    TMessageInfo info;
    reader.GetMessageInfo(i, info);
    try {
      reader.GetHeaderText(i);
      if (i < texts) reader.GetMessageText(i);
    } catch (const EKolvaneError&) {
    }
  }
}

// Whether two listings hold the same records, field by field (dates bit by bit), compared where
// they lie: a copy of every record would cost more than the listing.
inline bool SameRecords(const TRecordStore& a, const TRecordStore& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const TMessageView x = a[i], y = b[i];
    if (x.Address != y.Address || x.Index != y.Index || x.Flags != y.Flags ||
        x.DataOffset != y.DataOffset || x.ID != y.ID || x.Subject != y.Subject ||
        x.Server != y.Server || x.SenderName != y.SenderName || x.SenderEmail != y.SenderEmail ||
        std::bit_cast<uint64_t>(x.ReceivedDate) != std::bit_cast<uint64_t>(y.ReceivedDate) ||
        x.Received != y.Received || x.ReceiverName != y.ReceiverName ||
        x.ReceiverEmail != y.ReceiverEmail || x.Account != y.Account || x.Size != y.Size ||
        x.Priority != y.Priority)
      return false;
  }
  return true;
}

}  // namespace kv::fuzz
