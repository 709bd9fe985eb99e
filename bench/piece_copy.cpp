// The floor of a split done inside the kernel: copies a listing's areas (the bytes between its
// separator lines) into one new file each with copy_file_range, on N threads at once, and
// times it. Not sniplist: no line rules, no headings; only what filling the areas' pages costs.
//
//   piece_copy LISTING THREADS [tmpfile|named [CHUNK_KIB [kernel|memory]]]
//
// tmpfile: each piece goes into an unnamed file (O_TMPFILE) that is linked into place in
// order afterwards, as the program's work ahead does. CHUNK_KIB: the most one call copies
// (default: the whole piece with copy_file_range, 128 KiB through memory). kernel: copied with
// copy_file_range (the default); memory: with pread into a page-aligned buffer and pwrite, as
// the program does. Each piece starts 37 bytes into its file, as an area's body starts after
// its own lines, so that its bytes sit at other places in the file's pages than in the
// listing's. Files are AREA<n>.TXT in the current directory; the
// time is printed in milliseconds on standard output, then the part of it spent finding the
// pieces.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Piece {
  off_t from;
  off_t to;
  int fd = -1;
};

[[noreturn]] void die(const char* what) {
  std::perror(what);
  std::exit(1);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: piece_copy LISTING THREADS [tmpfile]\n");
    return 2;
  }
  const auto start = std::chrono::steady_clock::now();
  const int in = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (in < 0) die("open listing");
  const int threads = std::atoi(argv[2]);
  const bool tmpfile = argc > 3 && std::strcmp(argv[3], "tmpfile") == 0;
  const bool memory = argc > 5 && std::strcmp(argv[5], "memory") == 0;
  const std::size_t chunk = argc > 4 ? static_cast<std::size_t>(std::atol(argv[4])) * 1024
                            : memory ? std::size_t{128} * 1024
                                     : static_cast<std::size_t>(-1);
  constexpr off_t kOwnLines = 37;
  struct stat st {};
  if (fstat(in, &st) != 0) die("fstat");
  const auto size = static_cast<std::size_t>(st.st_size);
  void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, in, 0);
  if (map == MAP_FAILED) die("mmap");
  const char* bytes = static_cast<const char*>(map);
  // The pieces: from after each separator line to the next one.
  std::vector<Piece> pieces;
  off_t from = -1;
  for (std::size_t at = 0; at < size;) {
    const void* lf = std::memchr(bytes + at, '\n', size - at);
    const std::size_t next =
        lf == nullptr ? size : static_cast<std::size_t>(static_cast<const char*>(lf) - bytes) + 1;
    if (next - at >= 10 && std::memcmp(bytes + at, "----------", 10) == 0) {
      if (from >= 0) pieces.push_back({from, static_cast<off_t>(at)});
      from = static_cast<off_t>(next);
    }
    at = next;
  }
  if (from >= 0) pieces.push_back({from, static_cast<off_t>(size)});
  const auto found = std::chrono::steady_clock::now();
  std::atomic<std::size_t> next_piece{0};
  auto work = [&] {
    std::vector<char> room(memory ? chunk + 4096 : 0);
    char* const buffer = reinterpret_cast<char*>(
        (reinterpret_cast<std::uintptr_t>(room.data()) + 4095) / 4096 * 4096);
    for (;;) {
      const std::size_t i = next_piece.fetch_add(1);
      if (i >= pieces.size()) return;
      Piece& piece = pieces[i];
      const std::string name = "AREA" + std::to_string(i + 1) + ".TXT";
      piece.fd = tmpfile ? open(".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666)
                         : open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
      if (piece.fd < 0) die("create");
      if (pwrite(piece.fd, "-", 1, kOwnLines - 1) != 1) die("pwrite");
      loff_t off_in = piece.from;
      loff_t off_out = kOwnLines;
      std::size_t left = static_cast<std::size_t>(piece.to - piece.from);
      while (left > 0) {
        ssize_t n = 0;
        if (memory) {
          n = pread(in, buffer, std::min(left, chunk), off_in);
          if (n <= 0 || pwrite(piece.fd, buffer, static_cast<std::size_t>(n), off_out) != n) {
            die("pread/pwrite");
          }
          off_in += n;
          off_out += n;
        } else {
          n = copy_file_range(in, &off_in, piece.fd, &off_out, std::min(left, chunk), 0);
          if (n <= 0) die("copy_file_range");
        }
        left -= static_cast<std::size_t>(n);
      }
      if (!tmpfile) close(piece.fd);
    }
  };
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(work);
  work();
  for (auto& thread : pool) thread.join();
  if (tmpfile) {
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      const std::string name = "AREA" + std::to_string(i + 1) + ".TXT";
      const std::string proc = "/proc/self/fd/" + std::to_string(pieces[i].fd);
      if (linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) != 0)
        die("linkat");
      close(pieces[i].fd);
    }
  }
  const auto ms =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start);
  const auto scan = std::chrono::duration<double, std::milli>(found - start);
  std::printf("%.0f %.0f\n", ms.count(), scan.count());
  return 0;
}
