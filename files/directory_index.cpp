/*
 * Tells which entries of a directory a name finds, from a listing read at first need and then
 * kept, grouped by 8+3 form. Lookups do not look at the disk again, so changes must be reported
 * through note_created and note_removed, or the listing dropped with forget or forget_all.
 */
#include "files/directory_index.hpp"

#include <algorithm>

#include "files/name_rules.hpp"

namespace sniplist {

namespace {

// Whether `entry`, one of the entries whose 8+3 form is `component`, is one `owner` finds.
bool found_by(const std::string& entry, const std::string& component, NameOwner owner) {
  // For a User the shared form is enough; for another owner spells must agree as well.
  return owner == NameOwner::User || spells(entry, component);
}

}  // namespace

// Null when the directory cannot be listed; nothing is kept then, so the next call tries again.
// The pointer leads into directories_ and ends with forget.
DirectoryIndex::Directory* DirectoryIndex::current(FileSystem& files,
                                                   const std::string& directory) {
  const auto known = directories_.find(directory);
  if (known != directories_.end()) {
    return &known->second;
  }
  HostResult<std::vector<std::string>> listing = files.list_directory(directory);
  if (!listing.ok()) {
    return nullptr;
  }
  Directory fresh;
  for (std::string& entry : listing.value) {
    // The form is worked out before push_back empties the entry.
    fresh.entries[eight_three_form(entry)].push_back(std::move(entry));
  }
  // find's binary search and note_created's insertion rely on this order, which also makes the
  // first match the lowest in byte order.
  for (auto& [form, entries] : fresh.entries) {
    std::sort(entries.begin(), entries.end());
  }
  return &(directories_[directory] = std::move(fresh));
}

// The component must already be in 8+3 form, since it is looked up as a key.
DirectoryIndex::Found DirectoryIndex::find(FileSystem& files, const std::string& directory,
                                           const std::string& component, NameOwner owner) {
  Directory* index = current(files, directory);
  if (index == nullptr) {
    // The last false tells an unreadable directory from one that was read and has no match.
    return Found{component, false, false};
  }
  const auto hit = index->entries.find(component);
  if (hit != index->entries.end()) {
    // The exact bytes win; the 8+3 form of an upper-case 8+3 name is the name itself.
    if (std::binary_search(hit->second.begin(), hit->second.end(), component)) {
      return Found{component, true, true};
    }
    for (const std::string& entry : hit->second) {
      if (found_by(entry, component, owner)) {
        return Found{entry, true, true};
      }
    }
  }
  return Found{component, false, true};
}

DirectoryIndex::All DirectoryIndex::find_all(FileSystem& files, const std::string& directory,
                                             const std::string& component, NameOwner owner) {
  Directory* index = current(files, directory);
  if (index == nullptr) {
    return All{{}, false};
  }
  All all;
  const auto hit = index->entries.find(component);
  if (hit != index->entries.end()) {
    for (const std::string& entry : hit->second) {
      if (found_by(entry, component, owner)) {
        all.entries.push_back(entry);
      }
    }
  }
  return all;
}

void DirectoryIndex::note_created(const std::string& directory, const std::string& entry) {
  const auto known = directories_.find(directory);
  // A directory not yet read needs no note: its first listing will show the entry.
  if (known == directories_.end()) {
    return;
  }
  std::vector<std::string>& entries = known->second.entries[eight_three_form(entry)];
  const auto at = std::lower_bound(entries.begin(), entries.end(), entry);
  // An entry noted twice is kept once, at its sorted place.
  if (at == entries.end() || *at != entry) {
    entries.insert(at, entry);
  }
}

void DirectoryIndex::note_removed(const std::string& directory, const std::string& entry) {
  const auto known = directories_.find(directory);
  if (known == directories_.end()) {
    return;
  }
  const auto form = known->second.entries.find(eight_three_form(entry));
  if (form != known->second.entries.end()) {
    std::erase(form->second, entry);
    // An emptied group is dropped, so its form counts as absent.
    if (form->second.empty()) {
      known->second.entries.erase(form);
    }
  }
}

void DirectoryIndex::forget(const std::string& directory) { directories_.erase(directory); }

void DirectoryIndex::forget_all() { directories_.clear(); }

}  // namespace sniplist
