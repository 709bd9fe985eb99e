#include "files/directory_index.hpp"

#include <algorithm>

#include "files/file_names.hpp"

namespace sniplist {

DirectoryIndex::Stamp DirectoryIndex::stamp_of(FileSystem& files, const std::string& directory) {
  const EntryInfo info = files.stat(directory);
  return Stamp{info.device, info.inode, info.modified_ns};
}

DirectoryIndex::Directory* DirectoryIndex::current(FileSystem& files,
                                                   const std::string& directory) {
  const Stamp stamp = stamp_of(files, directory);
  const auto known = directories_.find(directory);
  if (known != directories_.end() && known->second.stamp == stamp) {
    return &known->second;
  }
  HostResult<std::vector<std::string>> listing = files.list_directory(directory);
  if (!listing.ok()) {
    directories_.erase(directory);
    return nullptr;
  }
  Directory fresh;
  fresh.stamp = stamp;
  for (std::string& entry : listing.value) {
    fresh.entries[dos_component(entry)].push_back(std::move(entry));
  }
  for (auto& [form, entries] : fresh.entries) {
    std::sort(entries.begin(), entries.end());
  }
  return &(directories_[directory] = std::move(fresh));
}

DirectoryIndex::Found DirectoryIndex::find(FileSystem& files, const std::string& directory,
                                           const std::string& component) {
  Directory* index = current(files, directory);
  if (index == nullptr) {
    return Found{component, false, false};
  }
  const auto hit = index->entries.find(component);
  if (hit == index->entries.end() || hit->second.empty()) {
    return Found{component, false, true};
  }
  return Found{hit->second.front(), true, true};
}

DirectoryIndex::All DirectoryIndex::find_all(FileSystem& files, const std::string& directory,
                                             const std::string& component) {
  Directory* index = current(files, directory);
  if (index == nullptr) {
    return All{{}, false};
  }
  const auto hit = index->entries.find(component);
  if (hit == index->entries.end()) {
    return All{};
  }
  return All{hit->second, true};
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
  known->second.stamp = stamp_of(files, directory);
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
  known->second.stamp = stamp_of(files, directory);
}

}  // namespace sniplist
