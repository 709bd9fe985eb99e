#include "files/directory_index.hpp"

#include <algorithm>

#include "files/file_names.hpp"

namespace sniplist {

namespace {

// Whether `entry`, one of the entries whose 8+3 form is `component`, is one `owner` finds.
bool found_by(const std::string& entry, const std::string& component, NameOwner owner) {
  return owner == NameOwner::User || spells(entry, component);
}

}  // namespace

std::optional<DirectoryIndex::Stamp> DirectoryIndex::stamp_of(FileSystem& files,
                                                              const std::string& directory) {
  const HostResult<EntryInfo> info = files.stat(directory);
  if (!info.ok()) {
    return std::nullopt;
  }
  return Stamp{info.value.device, info.value.inode, info.value.modified_ns};
}

DirectoryIndex::Directory* DirectoryIndex::current(FileSystem& files,
                                                   const std::string& directory) {
  const std::optional<Stamp> stamp = stamp_of(files, directory);
  const auto known = directories_.find(directory);
  if (stamp && known != directories_.end() && known->second.stamp == *stamp) {
    return &known->second;
  }
  HostResult<std::vector<std::string>> listing = files.list_directory(directory);
  if (!listing.ok() || !stamp) {
    directories_.erase(directory);
  }
  if (!listing.ok()) {
    return nullptr;
  }
  Directory fresh;
  fresh.stamp = stamp.value_or(Stamp{});
  for (std::string& entry : listing.value) {
    fresh.entries[dos_component(entry)].push_back(std::move(entry));
  }
  for (auto& [form, entries] : fresh.entries) {
    std::sort(entries.begin(), entries.end());
  }
  if (!stamp) {
    unstamped_ = std::move(fresh);
    return &unstamped_;
  }
  return &(directories_[directory] = std::move(fresh));
}

DirectoryIndex::Found DirectoryIndex::find(FileSystem& files, const std::string& directory,
                                           const std::string& component, NameOwner owner) {
  Directory* index = current(files, directory);
  if (index == nullptr) {
    return Found{component, false, false};
  }
  const auto hit = index->entries.find(component);
  if (hit != index->entries.end()) {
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

// Our own change is applied to the index, which then takes the directory's new stamp. A change
// by another program at the very same moment would go unseen until the directory changes again;
// the files the program makes are its own, so that is the price of not reading the directory
// once per area.
void DirectoryIndex::note_created(FileSystem& files, const std::string& directory,
                                  const std::string& entry) {
  const auto known = directories_.find(directory);
  if (known == directories_.end()) {
    return;
  }
  std::vector<std::string>& entries = known->second.entries[dos_component(entry)];
  const auto at = std::lower_bound(entries.begin(), entries.end(), entry);
  if (at == entries.end() || *at != entry) {
    entries.insert(at, entry);
  }
  restamp(files, directory);
}

void DirectoryIndex::note_removed(FileSystem& files, const std::string& directory,
                                  const std::string& entry) {
  const auto known = directories_.find(directory);
  if (known == directories_.end()) {
    return;
  }
  const auto form = known->second.entries.find(dos_component(entry));
  if (form != known->second.entries.end()) {
    std::erase(form->second, entry);
    if (form->second.empty()) {
      known->second.entries.erase(form);
    }
  }
  restamp(files, directory);
}

void DirectoryIndex::restamp(FileSystem& files, const std::string& directory) {
  if (const std::optional<Stamp> stamp = stamp_of(files, directory)) {
    directories_[directory].stamp = *stamp;
  } else {
    directories_.erase(directory);  // read again at the next question
  }
}

}  // namespace sniplist
