#include "formats/dbx_reader.h"
#include "formats/mbx_reader.h"
#include "formats/oe_reader.h"

namespace kv {

std::unique_ptr<TOEReader> CreateOEReader(const TOEFiles& files, const std::u16string& AFileName) {
  TOEFileType type;
  {
    // The probe only detects the type; it closes its file when it goes out of scope, also
    // when the detection throws.
    TOEReader probe(files);
    probe.LoadFromFile(AFileName);
    type = probe.FileType();
  }
  std::unique_ptr<TOEReader> reader;
  if (type == TOEFileType::oe4)
    reader = std::make_unique<TMBXReader>(files);
  else if (type == TOEFileType::oe5)
    reader = std::make_unique<TDBXReader>(files);
  else
    throw EOEReaderException(kOENotSupported);
  reader->LoadFromFile(AFileName);
  // Past the load the folder is known to be one: whatever stops the listing now (the reader's
  // own shortfall, a disk that fails part way) leaves records worth keeping.
  std::u16string reason;
  try {
    reader->ReadMessages();
    reason = reader->Incomplete();
  } catch (const EKolvaneError& e) {
    reason = e.Message().empty() ? std::u16string(kOEReadError) : e.Message();
  }
  if (!reason.empty()) throw EOEIncompleteFolder(reason, std::move(reader));
  return reader;
}

}  // namespace kv
