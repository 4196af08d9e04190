/*
 * Turns operations on the kept layouts into replies for remote clients, without touching the
 * device. The verbs that take a name check it first, then work on the store found through the
 * settings file's path. Texts for people come in English as the message and in both languages
 * under "info". A LayoutOutcome that is no success gets its status and code from one table, and
 * the verbs that change the store add the fresh list to their reply. Nothing is kept in memory
 * between calls; the files are the only shared state.
 */
#include "programs/layout_verbs.h"

#include <system_error>
#include <utility>

#include "layouts/wall_layouts.h"
#include "mosaic/window_geometry.h"

namespace tarvik {

using nlohmann::json;
using remote::Reply;
namespace texts = wall_layouts::texts;
namespace ids = wall_layouts;

namespace {

constexpr Language kLanguages[] = {Language::Chinese, Language::English};

// Anything but Chinese gives "en", so a third entry in kLanguages needs a code here first: its
// texts would otherwise replace the English ones.
std::string_view Code(Language language) {
  return language == Language::Chinese ? "zh" : "en";
}

// The dialog's words for the page, by the keys the page looks them up with.
json DialogTexts() {
  const std::pair<ControlId, std::string_view> keys[] = {
      {ids::kListGroup, "list"},           {ids::kRecallButton, "put_back"},
      {ids::kCompareButton, "compare"},    {ids::kOpenFileButton, "open_file"},
      {ids::kSaveFileButton, "save_file"}, {ids::kNameLabel, "name"},
      {ids::kReadSaveButton, "read_save"}, {ids::kDifferencesGroup, "differences"},
      {ids::kCancelButton, "cancel"},      {ids::kInfoLabel, "info"},
  };
  json words = {{"caption", BothLanguages(texts::kCaption)},
                {"delete", BothLanguages(texts::kDeleteButton)},
                {"select_one", BothLanguages(texts::kSelectOne)},
                {"select_one_or_two", BothLanguages(texts::kSelectOneOrTwo)},
                {"cancelling", BothLanguages(texts::kCancelling)}};
  // Matched by id, so the two tables may differ in order; an id that kControlTexts lacks leaves
  // its key out of the reply.
  for (const auto& [id, key] : keys) {
    for (const texts::ControlText& control : texts::kControlTexts) {
      if (control.id == id) words[std::string(key)] = BothLanguages(control.text);
    }
  }
  const auto columns = [](const auto& table) {
    json list = json::array();
    for (const Bilingual& column : table)
      list.push_back(BothLanguages(column));
    return list;
  };
  words["list_columns"] = columns(texts::kListColumns);
  words["difference_columns"] = columns(texts::kDifferenceColumns);
  return words;
}

json ListingJson(const LayoutListing& listing) {
  const std::string& name = listing.name;
  json entry = {{"name", name}};
  // A layout that does not load stays in the list with its name and the reason, but without the
  // fields below, which come from a loaded layout.
  if (!listing.outcome) {
    entry["problem"] = BothLanguages(
        [&](Language language) { return texts::FailureText(language, name, listing.outcome); });
    return entry;
  }
  const WallLayout& layout = listing.layout;
  entry["model"] = texts::ModelText(layout.model_code);
  entry["resolution"] = ResolutionName(layout.resolution_index);
  entry["read_at"] = layout.read_at;
  const std::vector<int> missing = layout.MissingChannels();
  entry["complete"] = missing.empty();
  if (!missing.empty()) entry["missing_channels"] = missing;
  // Sent also when nothing is missing; "complete" is the field to test.
  entry["note"] =
      BothLanguages([&](Language language) { return texts::IncompleteText(language, layout); });
  // The confirmations go with each entry, name filled in, so that a page can ask before it sends a
  // verb.
  entry["questions"] = {
      {"put_back",
       BothLanguages([&](Language language) { return texts::PutBackQuestion(language, name); })},
      {"replace",
       BothLanguages([&](Language language) { return texts::ReplaceQuestion(language, name); })},
      {"delete",
       BothLanguages([&](Language language) { return texts::DeleteQuestion(language, name); })},
  };
  return entry;
}

// The reply of an operation that did nothing, with the dialog's reason.
Reply FailureReply(int status, std::string code, const std::string& layout,
                   const LayoutOutcome& outcome) {
  Reply reply =
      Reply::Error(status, std::move(code), texts::FailureText(Language::English, layout, outcome));
  reply.detail["info"] = BothLanguages(
      [&](Language language) { return texts::FailureText(language, layout, outcome); });
  return reply;
}

// The status and code of an outcome that is no success.
std::pair<int, std::string> StatusOf(LayoutFailure failure) {
  switch (failure) {
    case LayoutFailure::kNameRefused:
      return {400, "bad-name"};
    case LayoutFailure::kNotFound:
      return {404, "no-such-layout"};
    case LayoutFailure::kMalformed:
      return {422, "not-a-layout"};
    case LayoutFailure::kNotWritten:
      return {507, "not-writable"};
    default:
      return {500, "unreadable"};
  }
}

Reply FailureReply(const std::string& layout, const LayoutOutcome& outcome) {
  auto [status, code] = StatusOf(outcome.failure);
  return FailureReply(status, std::move(code), layout, outcome);
}

// A changed store answers with its list, so that a page shows it at once.
Reply WithList(const std::filesystem::path& settings_file, Reply reply) {
  // Read again after the change. Only "layouts" is taken over: the listing's "texts" are the
  // dialog's words, which a changed store does not alter.
  const Reply list = ListLayouts(settings_file);
  reply.detail["layouts"] = list.detail["layouts"];
  return reply;
}

Reply UnknownField(const std::string& key) {
  return Reply::Error(400, "unknown-field", "unknown field \"" + key + "\"");
}

}  // namespace

// Calls `text` once for each language and gives an object with the keys "zh" and "en". The
// callable is not kept, so callers may capture locals by reference.
json BothLanguages(const std::function<std::string(Language)>& text) {
  json both = json::object();
  for (const Language language : kLanguages)
    both[std::string(Code(language))] = text(language);
  return both;
}

json BothLanguages(const Bilingual& text) {
  return BothLanguages([&text](Language language) { return std::string(text.In(language)); });
}

// Same shape as BothLanguages, with an array of rows under each language. A language without rows
// gets an empty array, not null, as `list` starts out as an array.
json RowsJson(const std::function<std::vector<texts::DifferenceRow>(Language)>& rows) {
  json both = json::object();
  for (const Language language : kLanguages) {
    json list = json::array();
    for (const texts::DifferenceRow& row : rows(language))
      list.push_back(row);
    both[std::string(Code(language))] = std::move(list);
  }
  return both;
}

// nullopt means the name is good. The callers ask before they build a path or an address from the
// name, so a new verb should do the same.
std::optional<Reply> NameRefusal(const std::string& name) {
  const NameCheck check = CheckLayoutName(name);
  if (check) return std::nullopt;
  Reply reply = Reply::Error(400, "bad-name", texts::NameProblemText(Language::English, check));
  reply.detail["info"] =
      BothLanguages([&](Language language) { return texts::NameProblemText(language, check); });
  return reply;
}

Reply ListLayouts(const std::filesystem::path& settings_file) {
  json listed = json::array();
  for (const LayoutListing& listing : WallLayouts(settings_file).List())
    listed.push_back(ListingJson(listing));
  Reply reply;
  reply.detail["layouts"] = std::move(listed);
  reply.detail["texts"] = DialogTexts();
  return reply;
}

// Tells three cases apart: no field gives nullopt, meaning the device; {"with":"Stage B"} gives
// that name; another key, or a value that is no text, gives a 400 reply. The name itself is
// checked later, in CompareTwoLayouts.
std::variant<std::optional<std::string>, Reply> CompareWith(const json& fields) {
  std::optional<std::string> with;
  for (const auto& [key, value] : fields.items()) {
    if (key != "with") return UnknownField(key);
    if (!value.is_string()) {
      return Reply::Error(400, "bad-value", "with must be the name of a layout");
    }
    with = value.get<std::string>();
  }
  return with;
}

Reply CompareTwoLayouts(const std::filesystem::path& settings_file, const std::string& first,
                        const std::string& second) {
  for (const std::string* name : {&first, &second}) {
    if (std::optional<Reply> refusal = NameRefusal(*name)) return *refusal;
  }
  const WallLayouts layouts(settings_file);
  const ComparedLayouts compared =
      layouts.Compare(LayoutAddress::Named(first), LayoutAddress::Named(second));
  if (!compared.outcome) {
    // The outcome carries a path, not a side: it is matched with the first name's path so that the
    // reason names the right layout. Two equal names report as the first.
    const bool first_failed = compared.outcome.path == layouts.store().PathOf(first);
    return FailureReply(first_failed ? first : second, compared.outcome);
  }
  const LayoutComparison& comparison = compared.comparison;
  Reply reply;
  reply.message = texts::ComparedLayoutsText(Language::English, first, second, comparison);
  reply.detail["same"] = comparison.Same();
  reply.detail["sides"] = {first, second};
  reply.detail["rows"] = RowsJson([&](Language language) {
    return texts::LayoutComparisonRows(language, first, second, comparison);
  });
  reply.detail["info"] = BothLanguages([&](Language language) {
    return texts::ComparedLayoutsText(language, first, second, comparison);
  });
  return reply;
}

Reply DeleteLayout(const std::filesystem::path& settings_file, const std::string& name) {
  if (std::optional<Reply> refusal = NameRefusal(name)) return *refusal;
  const WallLayouts layouts(settings_file);
  LayoutOutcome outcome;
  outcome.path = layouts.store().PathOf(name);
  std::error_code error;
  // With an error code neither this nor the removal throws. A folder, or a path that cannot be
  // examined, counts as not found and is left alone.
  if (!std::filesystem::is_regular_file(outcome.path, error)) {
    outcome.failure = LayoutFailure::kNotFound;
    return FailureReply(name, outcome);
  }
  if (!std::filesystem::remove(outcome.path, error)) {
    return Reply::Error(500, "not-deleted", "\"" + name + "\" was not deleted: " + error.message());
  }
  Reply reply;
  reply.message = texts::DeletedText(Language::English, name);
  reply.detail["info"] =
      BothLanguages([&](Language language) { return texts::DeletedText(language, name); });
  return WithList(settings_file, std::move(reply));
}

Reply DownloadLayout(const std::filesystem::path& settings_file, const std::string& name) {
  if (std::optional<Reply> refusal = NameRefusal(name)) return *refusal;
  const LoadedLayout loaded = WallLayouts(settings_file).Load(LayoutAddress::Named(name));
  if (!loaded.outcome) return FailureReply(name, loaded.outcome);
  // What Save to file writes into a new file: the layout and nothing else.
  ProfileDocument document;
  LayoutBatch(loaded.layout).ApplyTo(document);
  Reply reply;
  reply.detail["layout"] = name;
  reply.detail["file_name"] = name + ".ini";
  reply.detail["file"] = document.Serialize();
  return reply;
}

Reply UploadLayout(const std::filesystem::path& settings_file, const std::string& name,
                   const json& fields) {
  if (std::optional<Reply> refusal = NameRefusal(name)) return *refusal;
  // Points into `fields`, so the text is not copied; it holds because the body stays unchanged for
  // the length of this call.
  const json* file = nullptr;
  bool replace = false;
  // The fields are read in full before anything is done, so their order does not matter and one
  // unknown key refuses the whole upload.
  for (const auto& [key, value] : fields.items()) {
    if (key == "file" && value.is_string()) {
      file = &value;
    } else if (key == "replace" && value.is_boolean()) {
      replace = value.get<bool>();
    } else if (key == "file" || key == "replace") {
      return Reply::Error(400, "bad-value",
                          key == "file" ? "file must be a text" : "replace must be true or false");
    } else {
      return UnknownField(key);
    }
  }
  if (file == nullptr) return Reply::Error(400, "bad-value", "the body needs the field \"file\"");
  const std::string& text = file->get_ref<const std::string&>();
  // Counted in bytes, before parsing; a file of exactly the limit passes.
  if (text.size() > kLayoutUploadMaxBytes) {
    return Reply::Error(413, "too-large", "the file is over 64 KiB");
  }
  // Read as Open file reads a file: the settings layer's parser, then the layout's rules.
  const LayoutDocumentRead read = ReadLayoutDocument(ProfileDocument::Parse(text));
  // A text that breaks the layout's rules is refused before the store is touched, so a layout
  // already kept under the name stays as it is.
  if (read.fault.problem != LayoutFileProblem::kNone) {
    LayoutOutcome outcome;
    outcome.failure = LayoutFailure::kMalformed;
    outcome.file = read.fault;
    return FailureReply(name, outcome);
  }
  const WallLayouts layouts(settings_file);
  const LayoutAddress address = LayoutAddress::Named(name);
  // The question is the message: a client that gets 409 "exists" can ask it and repeat the upload
  // with "replace" true.
  if (!replace && layouts.Exists(address)) {
    Reply reply = Reply::Error(409, "exists", texts::ReplaceQuestion(Language::English, name));
    reply.detail["info"] =
        BothLanguages([&](Language language) { return texts::ReplaceQuestion(language, name); });
    return reply;
  }
  // What is kept is the layout as read, not the text sent, so nothing else from the uploaded file
  // is passed to Save.
  if (const LayoutOutcome saved = layouts.Save(address, read.layout); !saved) {
    return FailureReply(name, saved);
  }
  Reply reply;
  reply.message = texts::OpenedText(Language::English, name);
  reply.detail["info"] =
      BothLanguages([&](Language language) { return texts::OpenedText(language, name); });
  return WithList(settings_file, std::move(reply));
}

}  // namespace tarvik
