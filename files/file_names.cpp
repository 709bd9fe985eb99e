#include "files/file_names.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "failure/failure.hpp"

namespace sniplist {
namespace {

constexpr std::size_t kMaxNameLength = 129;
constexpr std::size_t kBaseLength = 8;
constexpr std::size_t kExtensionLength = 3;

constexpr std::array<std::string_view, 9> kDevices{"KYBD", "SCRN", "CONS", "COM1", "COM2",
                                                   "LPT1", "LPT2", "LPT3", "PIPE"};

bool is_separator(char c) { return c == '\\' || c == '/'; }

bool is_refused_byte(unsigned char c) {
  if (c < 0x20) {
    return true;
  }
  switch (c) {
    case '"':
    case '+':
    case ',':
    case ';':
    case '<':
    case '=':
    case '>':
    case '[':
    case ']':
    case '|':
      return true;
    default:
      return false;
  }
}

bool has_wildcard(std::string_view text) {
  return text.find_first_of("*?") != std::string_view::npos;
}

std::vector<std::string_view> split(std::string_view text) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || is_separator(text[i])) {
      parts.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// One part (base or extension) against its pattern, as the old directory search did it: "*"
// takes the rest of the part, "?" one character or the end of the part.
bool part_matches(std::string_view pattern, std::string_view part) {
  std::size_t at = 0;
  for (char p : pattern) {
    if (p == '*') {
      return true;
    }
    if (p == '?') {
      if (at < part.size()) {
        ++at;
      }
      continue;
    }
    if (at >= part.size() || part[at] != p) {
      return false;
    }
    ++at;
  }
  return at == part.size();
}

std::pair<std::string_view, std::string_view> base_and_extension(std::string_view name) {
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) {
    return {name, {}};
  }
  return {name.substr(0, dot), name.substr(dot + 1)};
}

bool wildcard_matches(std::string_view pattern, std::string_view name) {
  const auto [pattern_base, pattern_extension] = base_and_extension(pattern);
  const auto [base, extension] = base_and_extension(name);
  return part_matches(pattern_base, base) && part_matches(pattern_extension, extension);
}

std::string join(const std::string& directory, const std::string& entry) {
  std::string path;
  path.reserve(directory.size() + 1 + entry.size());
  if (directory != "/") {
    path = directory;
  }
  path += '/';
  path += entry;
  return path;
}

// join, in place.
void append_component(std::string& path, const std::string& entry) {
  if (path != "/") {
    path += '/';
  }
  path += entry;
}

// The current directory as name components, kept for as long as it stays the same path: every
// open of a split asks, with the same answer.
const std::vector<NameComponent>& current_components(const std::string& current) {
  thread_local std::string known;
  thread_local std::vector<NameComponent> components;
  if (known != current || components.empty()) {
    components.clear();
    for (std::string_view part : split(current)) {
      if (!part.empty()) {
        components.push_back({std::string(part), true, {}});
      }
    }
    known = current;
  }
  return components;
}

// The entry of `directory` that `component` names: the nearest to what was typed of those
// that `owner` lets it find. Nothing when none matches; the component's own bytes when the
// directory cannot be listed (a search-only directory).
struct Match {
  std::string entry;
  bool found = false;
  bool listed = true;
  HostError error = HostError::None;  // the stat of the typed bytes failed: nothing is known
  // What stands under the entry, when the search itself looked (the typed bytes, or nothing).
  std::optional<EntryInfo> info;
};

bool finds(std::string_view entry, const std::string& component, NameOwner owner) {
  return owner == NameOwner::Program ? spells(entry, component) : dos_component(entry) == component;
}

const std::string& typed_bytes(const NameComponent& component) {
  return component.typed.empty() ? component.text : component.typed;
}

// How near an entry that the component finds comes to what the user typed, nearest first: the
// typed bytes, the upper-cased bytes, the whole part in another letter case, the 8+3 form, and
// last an entry that only shortens to the same 8+3 form.
int nearness(std::string_view entry, const NameComponent& component) {
  const std::string& typed = typed_bytes(component);
  if (entry == typed) return 0;
  const std::string typed_upper = upper_ascii(typed);
  if (entry == typed_upper) return 1;
  if (spells(entry, typed_upper)) return 2;
  if (entry == component.text) return 3;
  return 4;
}

// The nearest of `entries`, which are in byte order: of equally near ones, the first.
const std::string* nearest(const std::vector<std::string>& entries,
                           const NameComponent& component) {
  const std::string* best = nullptr;
  int best_nearness = 0;
  for (const std::string& entry : entries) {
    const int near = nearness(entry, component);
    if (best == nullptr || near < best_nearness) {
      best = &entry;
      best_nearness = near;
    }
  }
  return best;
}

// How `best`, the nearest of `entries`, came to be chosen.
Pick pick_of(const std::vector<std::string>& entries, const std::string& best,
             const NameComponent& component) {
  Pick pick;
  pick.matches = entries.size();
  if (entries.size() < 2) {
    return pick;
  }
  const int near = nearness(best, component);
  const auto equally_near = std::count_if(entries.begin(), entries.end(), [&](const auto& entry) {
    return nearness(entry, component) == near;
  });
  // The 8+3 form itself is one entry's name alone; past it, and among equals, byte order.
  pick.by_byte_order = equally_near > 1 || near > 3;
  pick.by_form_or_order = pick.by_byte_order || near == 3;
  return pick;
}

// With an index the directory is asked only about the entry it finds (what stands there, for
// the refusals); a name it does not hold is missing without a question. An entry it holds that
// is gone contradicts it: the directory is read again, once. Nothing when it cannot be read.
std::optional<Match> match_in_index(const std::string& directory, const NameComponent& component,
                                    FileSystem& files, DirectoryIndex& index, NameOwner owner,
                                    Pick* pick) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    const DirectoryIndex::All all = index.find_all(files, directory, component.text, owner);
    if (!all.listed) {
      return std::nullopt;
    }
    const std::string* best = nearest(all.entries, component);
    if (best == nullptr) {
      return Match{component.text, false, true, HostError::None, EntryInfo{}};
    }
    const HostResult<EntryInfo> info = files.stat(join(directory, *best));
    if (!info.ok()) {
      return Match{*best, false, true, info.error, {}};
    }
    if (info.value.kind != EntryKind::Missing || info.value.is_link) {
      if (pick != nullptr) *pick = pick_of(all.entries, *best, component);
      return Match{*best, true, true, HostError::None, info.value};
    }
    index.forget(directory);
  }
  return Match{component.text, false, true, HostError::None, EntryInfo{}};
}

// `pick`, when given, is told how the entry found was chosen.
Match match_entry(const std::string& directory, const NameComponent& component, FileSystem& files,
                  DirectoryIndex* index, NameOwner owner, Pick* pick = nullptr) {
  if (index != nullptr) {
    if (std::optional<Match> match =
            match_in_index(directory, component, files, *index, owner, pick)) {
      return std::move(*match);
    }
  }
  // An entry with the typed bytes wins anyway, and one stat finds it without listing the
  // directory (one that may be searched but not read is never listed).
  const std::string& typed = typed_bytes(component);
  const HostResult<EntryInfo> exact = files.stat(join(directory, typed));
  if (!exact.ok()) {
    return {typed, false, true, exact.error, {}};
  }
  if (exact.value.kind != EntryKind::Missing || exact.value.is_link) {
    return {typed, true, true, HostError::None, exact.value};
  }
  if (index != nullptr) {
    return {component.text, false, false, HostError::None, {}};  // the directory is unreadable
  }
  HostResult<std::vector<std::string>> listing = files.list_directory(directory);
  if (!listing.ok()) {
    return {component.text, false, false, HostError::None, {}};
  }
  std::vector<std::string> candidates;
  for (std::string& entry : listing.value) {
    if (finds(entry, component.text, owner)) {
      candidates.push_back(std::move(entry));
    }
  }
  std::sort(candidates.begin(), candidates.end());
  if (const std::string* best = nearest(candidates, component)) {
    if (pick != nullptr) *pick = pick_of(candidates, *best, component);
    return {*best, true, true, HostError::None, {}};
  }
  // Nothing found: the path is the component's own, and when those are the typed bytes their
  // stat has said what is there.
  std::optional<EntryInfo> info;
  if (typed == component.text) {
    info = exact.value;
  }
  return {component.text, false, true, HostError::None, info};
}

// The path of the first `count` components, which are taken as they stand (the current
// directory's). Every open of a split walks the same ones, so the last answer is kept.
const std::string& known_directories(const FullName& name, std::size_t count) {
  struct Known {
    std::vector<std::string> parts;
    std::string path = "/";
  };
  thread_local Known known;
  const auto same = [&](const std::string& part, const NameComponent& component) {
    return part == component.text;
  };
  if (known.parts.size() != count ||
      !std::equal(known.parts.begin(), known.parts.end(), name.components.begin(), same)) {
    // Made apart and then moved in, so that a failure on the way leaves no half answer.
    Known fresh;
    for (std::size_t i = 0; i < count; ++i) {
      fresh.parts.push_back(name.components[i].text);
      append_component(fresh.path, name.components[i].text);
    }
    known = std::move(fresh);
  }
  return known.path;
}

// Walks the first `count` components, each of which must be a directory. A failed stat on the
// way gives its error with the path walked so far.
HostPath walk_directories(const FullName& name, std::size_t count, FileSystem& files,
                          DirectoryIndex* index) {
  // The current directory exists: its own components need no question on every open.
  std::size_t exact = 0;
  while (exact < count && name.components[exact].exact) {
    ++exact;
  }
  const std::string& known = known_directories(name, exact);
  // Room for the component after them too, which the caller usually puts there next.
  std::size_t room = known.size();
  if (count < name.components.size()) {
    room += 1 + std::max(name.components[count].text.size(), kBaseLength + 1 + kExtensionLength);
  }
  std::string path;
  path.reserve(room);
  path = known;
  for (std::size_t i = exact; i < count; ++i) {
    const NameComponent& component = name.components[i];
    if (component.exact) {
      append_component(path, component.text);
      continue;
    }
    Match match = match_entry(path, component, files, index, NameOwner::User);
    if (match.error != HostError::None) {
      return {std::move(path), false, match.error, {}};
    }
    if (!match.found && match.listed) {
      throw Failure(FailureNumber::PathNotFound);
    }
    std::string next = join(path, match.entry);
    const HostResult<EntryInfo> info = files.stat(next);
    if (!info.ok()) {
      return {std::move(next), false, info.error, {}};
    }
    if (info.value.kind != EntryKind::Directory) {
      throw Failure(FailureNumber::PathNotFound);
    }
    path = std::move(next);
  }
  return {std::move(path), true, HostError::None, {}};
}

// "Bad file name", with the rule the name broke for the diagnostic.
[[noreturn]] void refuse(NameRule rule, std::string_view name, std::string_view part) {
  throw Failure(FailureNumber::BadFileName)
      .breaking(NameFault{rule, std::string(name), std::string(part)});
}

}  // namespace

std::string FullName::text() const {
  std::string out = "C:";
  if (components.empty()) {
    return out + "\\";
  }
  for (const NameComponent& component : components) {
    out += '\\';
    out += component.text;
  }
  return out;
}

std::string dos_component(std::string_view component) {
  std::string name = upper_ascii(component);
  const std::size_t dot = name.find('.');
  if (dot == std::string::npos) {
    if (name.size() > kBaseLength) {
      name.resize(std::min(name.size(), kBaseLength + kExtensionLength));
      name.insert(kBaseLength, 1, '.');
    }
    return name;
  }
  if (dot + 1 == name.size() && dot > 0) {
    // "LIST." is "LIST", and a long "LONGLISTING." is "LONGLISTING", so LONGLIST.ING too.
    return dos_component(std::string_view(name).substr(0, dot));
  }
  // The extension's first three characters, in place.
  name.resize(std::min(name.size(), dot + 1 + kExtensionLength));
  return name;
}

FullName apply_name_rules(std::string_view name, NameUse use, FileSystem& files) {
  if (name.empty()) {
    throw Failure(FailureNumber::BadFileNameOrNumber);
  }
  const std::string given = upper_ascii(name);

  if (given.size() >= 5 && given[4] == ':' &&
      std::find(kDevices.begin(), kDevices.end(), std::string_view(given).substr(0, 4)) !=
          kDevices.end()) {
    throw Failure(FailureNumber::DeviceUnavailable);
  }

  const bool has_drive = given.size() >= 2 && given[1] == ':' && given[0] >= 'A' && given[0] <= 'Z';
  const char drive = has_drive ? given[0] : 'C';
  const std::string_view rest = std::string_view(given).substr(has_drive ? 2 : 0);
  // The same bytes before upper-casing, which keeps every length and separator.
  const std::string_view typed_rest = name.substr(has_drive ? 2 : 0);
  const bool absolute = !rest.empty() && is_separator(rest.front());

  FullName full;
  if (!absolute) {
    // Only C: exists, so only its current directory can be found.
    if (drive != 'C') {
      throw Failure(FailureNumber::DeviceUnavailable);
    }
    std::optional<std::string> current = files.current_directory();
    if (!current) {
      throw Failure(FailureNumber::DeviceUnavailable);
    }
    // The host's own directory names are taken as they stand, whatever bytes they hold.
    const std::vector<NameComponent>& here = current_components(*current);
    full.components.reserve(here.size() + 1);
    full.components.assign(here.begin(), here.end());
  }

  // Everything from here on judges the name as given, never the host's current directory.
  if (given.size() > kMaxNameLength) {
    refuse(NameRule::TooLong, name, {});
  }
  for (std::size_t i = 0; i < given.size(); ++i) {
    const auto c = static_cast<unsigned char>(given[i]);
    if (is_refused_byte(c) || (c == ':' && !(has_drive && i == 1))) {
      refuse(NameRule::RefusedByte, name, name.substr(i, 1));
    }
  }

  std::vector<std::string_view> parts = split(absolute ? rest.substr(1) : rest);
  if (parts.size() == 1 && parts.front().empty()) {
    parts.clear();  // "C:" or "\" alone: the directory itself
  }
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string_view part = parts[i];
    // Upper-casing keeps every length, so the typed part stands where the part does.
    const std::string_view typed =
        typed_rest.substr(static_cast<std::size_t>(part.data() - rest.data()), part.size());
    const bool last = i + 1 == parts.size();
    if (part.empty()) {
      if (last) {
        // "SUB/": the name of a directory.
        refuse(NameRule::Directory, name, typed_rest.substr(typed_rest.size() - 1));
      }
      // "A\\B": the separators around the empty part, as typed.
      const auto at = static_cast<std::size_t>(part.data() - rest.data());
      std::size_t from = at;
      while (from > 0 && is_separator(rest[from - 1])) --from;
      std::size_t to = at;
      while (to < rest.size() && is_separator(rest[to])) ++to;
      refuse(NameRule::EmptyPart, name, typed_rest.substr(from, to - from));
    }
    if (has_wildcard(part) && (use == NameUse::Open || !last)) {
      refuse(NameRule::Wildcard, name, part.substr(part.find_first_of("*?"), 1));
    }
    if (part == ".") {
      continue;
    }
    if (part == "..") {
      if (full.components.empty()) {
        refuse(NameRule::AboveRoot, name, {});
      }
      full.components.pop_back();
      continue;
    }
    // "...", ".X", "..X", and a second dot anywhere in one component.
    if (part.front() == '.') {
      refuse(NameRule::LeadingDot, name, typed);
    }
    if (std::count(part.begin(), part.end(), '.') > 1) {
      refuse(NameRule::SecondDot, name, typed);
    }
    full.components.push_back({dos_component(part), false, std::string(typed)});
  }

  // Another drive with a full path: nothing is there to find.
  if (drive != 'C') {
    throw Failure(FailureNumber::PathNotFound);
  }
  return full;
}

bool spells(std::string_view entry, std::string_view component) {
  return entry.size() == component.size() && upper_ascii(entry) == component;
}

HostPath find_on_host(const FullName& name, FileSystem& files, DirectoryIndex* index,
                      NameOwner owner, Pick* pick) {
  if (name.components.empty()) {
    return {"/", true, HostError::None, {}};
  }
  HostPath directory = walk_directories(name, name.components.size() - 1, files, index);
  if (directory.error != HostError::None) {
    return directory;
  }
  const NameComponent& last = name.components.back();
  if (last.exact) {
    std::string path = std::move(directory.path);
    append_component(path, last.text);
    const HostResult<EntryInfo> info = files.stat(path);
    return {std::move(path), info.value.kind != EntryKind::Missing, info.error, info.value};
  }
  Match match = match_entry(directory.path, last, files, index, owner, pick);
  std::string path = std::move(directory.path);
  append_component(path, match.entry);
  if (match.error != HostError::None) {
    return {std::move(path), false, match.error, {}};
  }
  if (!match.listed) {
    const HostResult<EntryInfo> info = files.stat(path);
    return {std::move(path), info.value.kind != EntryKind::Missing, info.error, info.value};
  }
  return {std::move(path), match.found, HostError::None, std::move(match.info)};
}

std::optional<std::string> own_bytes_path(const FullName& name) {
  if (name.components.empty()) {
    return std::nullopt;
  }
  std::string path = "/";
  for (std::size_t i = 0; i + 1 < name.components.size(); ++i) {
    if (!name.components[i].exact) {
      return std::nullopt;
    }
    append_component(path, name.components[i].text);
  }
  return join(path, name.components.back().text);
}

HostMatches find_matches(const FullName& name, FileSystem& files, DirectoryIndex* index,
                         NameOwner owner) {
  if (name.components.empty()) {
    return {};
  }
  const NameComponent& last = name.components.back();
  if (last.exact) {
    HostPath found = find_on_host(name, files, index, owner);
    if (found.error != HostError::None) {
      return {{}, found.error};
    }
    if (!found.exists) {
      return {};
    }
    return {{std::move(found.path)}};
  }
  const HostPath directory = walk_directories(name, name.components.size() - 1, files, index);
  if (directory.error != HostError::None) {
    return {{}, directory.error};
  }
  std::vector<std::string> entries;
  bool listed = true;
  // Every entry that the name finds. Without wildcards that is every spelling of the name, not
  // only the one an open would pick: AREA1.TXT and area1.txt both go.
  if (!has_wildcard(last.text) && index != nullptr) {
    DirectoryIndex::All all = index->find_all(files, directory.path, last.text, owner);
    entries = std::move(all.entries);
    listed = all.listed;
  } else {
    HostResult<std::vector<std::string>> listing = files.list_directory(directory.path);
    listed = listing.ok();
    for (std::string& entry : listing.value) {
      const bool match = has_wildcard(last.text) ? wildcard_matches(last.text, dos_component(entry))
                                                 : finds(entry, last.text, owner);
      if (match) {
        entries.push_back(std::move(entry));
      }
    }
    std::sort(entries.begin(), entries.end());
  }
  if (!listed && !has_wildcard(last.text)) {
    // A directory that may be searched but not read: only the name's own bytes can be found.
    const HostResult<EntryInfo> own = files.stat(join(directory.path, last.text));
    if (!own.ok()) {
      return {{}, own.error};
    }
    if (own.value.kind != EntryKind::Missing || own.value.is_link) {
      entries = {last.text};
    }
  }
  HostMatches matches;
  matches.paths.reserve(entries.size());
  for (const std::string& entry : entries) {
    matches.paths.push_back(join(directory.path, entry));
  }
  return matches;
}

}  // namespace sniplist
