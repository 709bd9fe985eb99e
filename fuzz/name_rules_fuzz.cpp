// Fuzzes the name rules over arbitrary names: an accepted full name holds only what the rules
// allow and, put through the rules again, gives itself; a name the rules refuse never reaches
// the file system, whichever channel operation is given it.
//
// Input: byte 0 picks the operation (open for reading, writing, appending; delete), the rest is
// the name.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "failure/failure.hpp"
#include "files/file_channels.hpp"
#include "files/file_names.hpp"
#include "host/file_system.hpp"

namespace {

using sniplist::EntryInfo;
using sniplist::HostError;
using sniplist::HostHandle;
using sniplist::HostLinks;
using sniplist::HostOpen;
using sniplist::HostResult;

// The current directory is /WORK/LISTS; every other call is counted and finds nothing.
class CountingFileSystem final : public sniplist::FileSystem {
 public:
  int calls = 0;

  std::optional<std::string> current_directory() override { return "/WORK/LISTS"; }
  HostResult<std::vector<std::string>> list_directory(const std::string&) override {
    ++calls;
    return {{}, HostError::NoDirectory};
  }
  HostResult<EntryInfo> stat(const std::string&) override {
    ++calls;
    return {};
  }
  HostResult<HostHandle> open(const std::string&, HostOpen, HostLinks) override {
    ++calls;
    return {-1, HostError::NoDirectory};
  }
  HostResult<std::size_t> read(HostHandle, std::span<char>) override { std::abort(); }
  HostResult<std::size_t> write(HostHandle, std::span<const char>) override { std::abort(); }
  HostResult<std::size_t> read_at(HostHandle, std::span<char>, std::uint64_t) override {
    std::abort();
  }
  HostResult<std::size_t> write_at(HostHandle, std::span<const char>, std::uint64_t) override {
    std::abort();
  }
  HostResult<std::uint64_t> size(HostHandle) override { std::abort(); }
  HostError seek(HostHandle, std::uint64_t) override { std::abort(); }
  HostError truncate(HostHandle, std::uint64_t) override { std::abort(); }
  HostResult<EntryInfo> identify(HostHandle) override { std::abort(); }
  HostError close(HostHandle) override { std::abort(); }
  HostError remove(const std::string&) override {
    ++calls;
    return HostError::NotFound;
  }
};

[[noreturn]] void violated(const char* what, std::string_view name) {
  std::fprintf(stderr, "property violated: %s\nname:", what);
  for (const char c : name) std::fprintf(stderr, " %02X", static_cast<unsigned char>(c));
  std::fprintf(stderr, "\n");
  std::abort();
}

bool refused_byte(unsigned char c) {
  return c < 0x20 ||
         std::string_view("\"+,;<=>[]|:").find(static_cast<char>(c)) != std::string_view::npos;
}

void check_component(const sniplist::NameComponent& component, bool wildcards,
                     std::string_view name) {
  const std::string& text = component.text;
  if (text.empty() || text == "." || text == "..") violated("an empty or dot component", name);
  if (component.exact) {
    // Taken from the host's current directory as it stands.
    if (text != "WORK" && text != "LISTS") violated("an exact component not from the host", name);
    return;
  }
  const std::size_t dot = text.find('.');
  if (dot == 0) violated("a component starts with a dot", name);
  if (dot != std::string::npos && text.find('.', dot + 1) != std::string::npos) {
    violated("a second dot in a component", name);
  }
  // A long base without a dot is split into 8+3; one with a dot keeps its length, and the
  // extension is cut to three.
  if (dot == std::string::npos ? text.size() > 8 : text.size() - dot - 1 > 3) {
    violated("a component beyond 8+3", name);
  }
  for (const char byte : text) {
    const auto c = static_cast<unsigned char>(byte);
    if (refused_byte(c) || (c >= 'a' && c <= 'z') || c == '\\' || c == '/') {
      violated("a refused or lower-case byte in an accepted component", name);
    }
    if (!wildcards && (c == '*' || c == '?')) violated("a wildcard in a name to open", name);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* raw, std::size_t size) {
  if (size < 1) return 0;
  const int operation = raw[0] % 4;
  const std::string_view name(reinterpret_cast<const char*>(raw + 1), size - 1);
  const sniplist::NameUse use =
      operation == 3 ? sniplist::NameUse::Delete : sniplist::NameUse::Open;

  CountingFileSystem files;
  std::optional<sniplist::FullName> full;
  std::optional<sniplist::FailureNumber> refusal;
  try {
    full = sniplist::apply_name_rules(name, use, files);
  } catch (const sniplist::Failure& failure) {
    refusal = failure.number();
  }
  if (files.calls != 0)
    violated("the name rules asked the file system more than its directory", name);

  if (full) {
    for (std::size_t i = 0; i < full->components.size(); ++i) {
      const bool last = i + 1 == full->components.size();
      check_component(full->components[i], use == sniplist::NameUse::Delete && last, name);
    }
    // The full name, given again, is the same full name.
    const std::string text = full->text();
    if (text.size() <= 129) {
      try {
        const sniplist::FullName again = sniplist::apply_name_rules(text, use, files);
        if (again.text() != text) violated("the full name does not give itself again", name);
      } catch (const sniplist::Failure&) {
        violated("the rules refuse a full name they made", name);
      }
    }
  }

  // Through a channel operation: a refused name must be refused before any call on the host.
  sniplist::FileChannels channels(files);
  files.calls = 0;
  std::optional<sniplist::FailureNumber> operation_failure;
  try {
    switch (operation) {
      case 0:
        channels.open(name, 1, sniplist::OpenMode::Read, sniplist::NameOwner::User);
        break;
      case 1:
        channels.open(name, 2, sniplist::OpenMode::Write);
        break;
      case 2:
        channels.open(name, 3, sniplist::OpenMode::Append);
        break;
      default:
        channels.remove(name);
        break;
    }
  } catch (const sniplist::Failure& failure) {
    operation_failure = failure.number();
  }
  if (refusal && use == sniplist::NameUse::Delete &&
      *refusal == sniplist::FailureNumber::PathNotFound) {
    refusal = sniplist::FailureNumber::FileNotFound;  // no directory there: nothing matches
  }
  if (refusal) {
    if (files.calls != 0) violated("a refused name reached the file system", name);
    if (operation_failure != refusal) violated("the operation failed unlike its name rules", name);
  } else if (!operation_failure) {
    violated("an operation on a file system that holds nothing succeeded", name);
  }
  return 0;
}
