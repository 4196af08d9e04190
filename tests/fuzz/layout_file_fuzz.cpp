// Arbitrary bytes as a layout file, and as a layout's name from the network: a file that reads
// as a layout must read back as the same layout once that layout is written into it, and into an
// empty file; a name the rule takes is never a path.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "layouts/layout_file.h"
#include "layouts/layout_name.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

void RequireRoundTrip(tarvik::ProfileDocument document, const tarvik::WallLayout& layout) {
  Require(tarvik::LayoutBatch(layout).ApplyTo(document));
  const tarvik::LayoutDocumentRead again =
      tarvik::ReadLayoutDocument(tarvik::ProfileDocument::Parse(document.Serialize()));
  Require(again.fault.problem == tarvik::LayoutFileProblem::kNone);
  Require(again.layout == layout);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  const std::string name = input.ConsumeRandomLengthString(80);
  const std::string text = input.ConsumeRemainingBytesAsString();

  if (tarvik::CheckLayoutName(name)) {
    Require(!name.empty() && name.size() <= tarvik::kLayoutNameMaxBytes);
    Require(name.front() != '.' && name.find_first_of(std::string("/\\\0", 3)) == name.npos);
  }

  const tarvik::ProfileDocument document = tarvik::ProfileDocument::Parse(text);
  const tarvik::LayoutDocumentRead read = tarvik::ReadLayoutDocument(document);
  if (read.fault.problem != tarvik::LayoutFileProblem::kNone) return 0;
  RequireRoundTrip(document, read.layout);
  RequireRoundTrip({}, read.layout);
  return 0;
}
