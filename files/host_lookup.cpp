#include "files/host_lookup.hpp"

#include <algorithm>
#include <array>
#include <optional>

#include "failure/failure.hpp"
#include "files/medium_failure.hpp"

namespace sniplist {
namespace {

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
  // How the entry was chosen among those the directory's listing holds.
  Pick pick;
};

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
                                    FileSystem& files, DirectoryIndex& index, NameOwner owner) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    const DirectoryIndex::All all = index.find_all(files, directory, component.text, owner);
    if (!all.listed) {
      return std::nullopt;
    }
    const std::string* best = nearest(all.entries, component);
    if (best == nullptr) {
      return Match{.entry = component.text,
                   .found = false,
                   .listed = true,
                   .error = HostError::None,
                   .info = EntryInfo{},
                   .pick = {}};
    }
    const HostResult<EntryInfo> info = files.stat(join(directory, *best));
    if (!info.ok()) {
      return Match{.entry = *best,
                   .found = false,
                   .listed = true,
                   .error = info.error,
                   .info = {},
                   .pick = {}};
    }
    if (info.value.kind != EntryKind::Missing || info.value.is_link) {
      return Match{.entry = *best,
                   .found = true,
                   .listed = true,
                   .error = HostError::None,
                   .info = info.value,
                   .pick = pick_of(all.entries, *best, component)};
    }
    index.forget(directory);
  }
  return Match{.entry = component.text,
               .found = false,
               .listed = true,
               .error = HostError::None,
               .info = EntryInfo{},
               .pick = {}};
}

Match match_entry(const std::string& directory, const NameComponent& component, FileSystem& files,
                  DirectoryIndex& index, NameOwner owner) {
  if (std::optional<Match> match = match_in_index(directory, component, files, index, owner)) {
    return std::move(*match);
  }
  // A directory that may be searched but not read: an entry with the typed bytes wins anyway,
  // and one stat finds it.
  const std::string& typed = typed_bytes(component);
  const HostResult<EntryInfo> exact = files.stat(join(directory, typed));
  if (!exact.ok()) {
    return {.entry = typed,
            .found = false,
            .listed = true,
            .error = exact.error,
            .info = {},
            .pick = {}};
  }
  if (exact.value.kind != EntryKind::Missing || exact.value.is_link) {
    return {.entry = typed,
            .found = true,
            .listed = true,
            .error = HostError::None,
            .info = exact.value,
            .pick = {}};
  }
  return {.entry = component.text,
          .found = false,
          .listed = false,
          .error = HostError::None,
          .info = {},
          .pick = {}};
}

}  // namespace

void HostLookup::name_typed_as(std::string_view typed) {
  typed_name_ = typed;
  typed_name_upper_ = upper_ascii(typed);
}

std::string_view HostLookup::as_typed(std::string_view name, NameOwner owner) const {
  return owner == NameOwner::User && !typed_name_.empty() && name == typed_name_upper_
             ? std::string_view(typed_name_)
             : name;
}

const RuledName& HostLookup::ruled(std::string_view name, NameOwner owner, NameUse use) {
  const std::string_view typed = as_typed(name, owner);
  if (last_name_ && last_name_->use == use && last_name_->typed == typed) {
    return last_name_->ruled;
  }
  RuledName ruled = judge_name(typed, use, files_, current_parts_);
  if (ruled.refusal) {
    // Only an accepted name is kept: a refused one is judged again when it is asked again.
    refused_ = std::move(ruled);
    return refused_;
  }
  last_name_ = LastName{.typed = std::string(typed), .use = use, .ruled = std::move(ruled)};
  return last_name_->ruled;
}

const FullName& HostLookup::full_name(std::string_view name, NameOwner owner, NameUse use) {
  const RuledName& answer = ruled(name, owner, use);
  if (answer.refusal) {
    throw *answer.refusal;
  }
  return answer.full;
}

// The path of the first `count` components, which are taken as they stand (the current
// directory's). Every open of a split walks the same ones, so the last answer is kept.
const std::string& HostLookup::known_directories(const FullName& name, std::size_t count) {
  KnownDirectories& known = known_;
  const auto same = [&](const std::string& part, const NameComponent& component) {
    return part == component.text;
  };
  if (known.parts.size() != count ||
      !std::equal(known.parts.begin(), known.parts.end(), name.components.begin(), same)) {
    // Made apart and then moved in, so that a failure on the way leaves no half answer.
    KnownDirectories fresh;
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
HostPath HostLookup::walk_directories(const FullName& name, std::size_t count) {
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
    Match match = match_entry(path, component, files_, index_, NameOwner::User);
    if (match.error != HostError::None) {
      return {.path = std::move(path),
              .exists = false,
              .no_path = false,
              .error = match.error,
              .info = {},
              .pick = {}};
    }
    if (!match.found && match.listed) {
      return {.path = {},
              .exists = false,
              .no_path = true,
              .error = HostError::None,
              .info = {},
              .pick = {}};
    }
    std::string next = join(path, match.entry);
    const HostResult<EntryInfo> info = files_.stat(next);
    if (!info.ok()) {
      return {.path = std::move(next),
              .exists = false,
              .no_path = false,
              .error = info.error,
              .info = {},
              .pick = {}};
    }
    if (info.value.kind != EntryKind::Directory) {
      return {.path = {},
              .exists = false,
              .no_path = true,
              .error = HostError::None,
              .info = {},
              .pick = {}};
    }
    path = std::move(next);
  }
  return {.path = std::move(path),
          .exists = true,
          .no_path = false,
          .error = HostError::None,
          .info = {},
          .pick = {}};
}

HostPath HostLookup::look_for(const FullName& name, NameOwner owner) {
  if (name.components.empty()) {
    return {.path = "/",
            .exists = true,
            .no_path = false,
            .error = HostError::None,
            .info = {},
            .pick = {}};
  }
  HostPath directory = walk_directories(name, name.components.size() - 1);
  if (directory.error != HostError::None || directory.no_path) {
    return directory;
  }
  const NameComponent& last = name.components.back();
  std::string path = std::move(directory.path);
  if (last.exact) {
    append_component(path, last.text);
    const HostResult<EntryInfo> info = files_.stat(path);
    return {.path = std::move(path),
            .exists = info.value.kind != EntryKind::Missing,
            .no_path = false,
            .error = info.error,
            .info = info.value,
            .pick = {}};
  }
  Match match = match_entry(path, last, files_, index_, owner);
  append_component(path, match.entry);
  if (match.error != HostError::None) {
    return {.path = std::move(path),
            .exists = false,
            .no_path = false,
            .error = match.error,
            .info = {},
            .pick = {}};
  }
  if (!match.listed) {
    const HostResult<EntryInfo> info = files_.stat(path);
    return {.path = std::move(path),
            .exists = info.value.kind != EntryKind::Missing,
            .no_path = false,
            .error = info.error,
            .info = info.value,
            .pick = {}};
  }
  return {.path = std::move(path),
          .exists = match.found,
          .no_path = false,
          .error = HostError::None,
          .info = std::move(match.info),
          .pick = match.pick};
}

HostPath HostLookup::find(const FullName& name, NameOwner owner) {
  HostPath host = look_for(name, owner);
  if (host.no_path) {
    throw Failure(FailureNumber::PathNotFound);
  }
  return host;
}

std::optional<std::string> HostLookup::own_bytes_path(const FullName& name) {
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

HostMatches HostLookup::find_matches(const FullName& name, NameOwner owner) {
  if (name.components.empty()) {
    return {};
  }
  const NameComponent& last = name.components.back();
  if (last.exact) {
    HostPath found = look_for(name, owner);
    if (found.no_path || found.error != HostError::None) {
      return {.paths = {}, .no_path = found.no_path, .error = found.error};
    }
    if (!found.exists) {
      return {};
    }
    return {.paths = {std::move(found.path)}, .no_path = false, .error = HostError::None};
  }
  const HostPath directory = walk_directories(name, name.components.size() - 1);
  if (directory.no_path || directory.error != HostError::None) {
    return {.paths = {}, .no_path = directory.no_path, .error = directory.error};
  }
  std::vector<std::string> entries;
  bool listed = true;
  // Every entry that the name finds. Without wildcards that is every spelling of the name, not
  // only the one an open would pick: AREA1.TXT and area1.txt both go.
  if (!has_wildcard(last.text)) {
    DirectoryIndex::All all = index_.find_all(files_, directory.path, last.text, owner);
    entries = std::move(all.entries);
    listed = all.listed;
  } else {
    HostResult<std::vector<std::string>> listing = files_.list_directory(directory.path);
    listed = listing.ok();
    for (std::string& entry : listing.value) {
      if (wildcard_matches(last.text, eight_three_form(entry))) {
        entries.push_back(std::move(entry));
      }
    }
    std::sort(entries.begin(), entries.end());
  }
  if (!listed && !has_wildcard(last.text)) {
    // A directory that may be searched but not read: only the name's own bytes can be found.
    const HostResult<EntryInfo> own = files_.stat(join(directory.path, last.text));
    if (!own.ok()) {
      return {.paths = {}, .no_path = false, .error = own.error};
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

EntryInfo HostLookup::info_of(const HostPath& host, OpenMode mode) {
  if (host.info) {
    return *host.info;
  }
  const HostResult<EntryInfo> info = files_.stat(host.path);
  if (!info.ok()) {
    throw host_failure(open_failure(mode, info.error), info.error);
  }
  return info.value;
}

EntryAnswer HostLookup::entry_of(std::string_view name, NameOwner owner) {
  const RuledName& answer = ruled(name, owner, NameUse::Open);
  if (answer.refusal) {
    return {.entry = {}, .refusal = answer.refusal};
  }
  const HostPath host = look_for(answer.full, owner);
  if (host.no_path) {
    return {.entry = {}, .refusal = Failure(FailureNumber::PathNotFound)};
  }
  if (host.error != HostError::None) {
    throw host_failure(open_failure(OpenMode::Append, host.error), host.error);
  }
  if (!host.exists) {
    return {};
  }
  return {.entry = info_of(host, OpenMode::Append), .refusal = {}};
}

bool HostLookup::exists(std::string_view name, NameOwner owner) {
  const EntryAnswer presence = entry_of(name, owner);
  return presence.entry && (presence.entry->kind != EntryKind::Missing || presence.entry->is_link);
}

bool HostLookup::finds_no_entry(std::string_view name, NameOwner owner) {
  const EntryAnswer presence = entry_of(name, owner);
  if (presence.refusal) {
    throw *presence.refusal;
  }
  return !presence.entry ||
         (presence.entry->kind == EntryKind::Missing && !presence.entry->is_link);
}

bool HostLookup::is_dangling_link(std::string_view name, NameOwner owner) {
  const EntryAnswer presence = entry_of(name, owner);
  return presence.entry && presence.entry->is_link && presence.entry->kind == EntryKind::Missing;
}

}  // namespace sniplist
