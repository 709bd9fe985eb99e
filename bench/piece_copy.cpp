// The floor of a split done inside the kernel: copies a listing's areas (the bytes between its
// separator lines) into one new file each with copy_file_range, on N threads at once, and
// times it. Not sniplist: no line rules, no headings; only what filling the areas' pages costs.
//
//   piece_copy LISTING THREADS [tmpfile|named [CHUNK_KIB]]
//
// tmpfile: each piece goes into an unnamed file (O_TMPFILE) that is linked into place in
// order afterwards, as the program's work ahead does. CHUNK_KIB: the most one copy_file_range
// call copies (default: the whole piece). Files are AREA<n>.TXT in the current directory; the
// time is printed in milliseconds on standard output, then the part of it spent finding the
// pieces.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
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
  const std::size_t chunk =
      argc > 4 ? static_cast<std::size_t>(std::atol(argv[4])) * 1024 : static_cast<std::size_t>(-1);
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
    for (;;) {
      const std::size_t i = next_piece.fetch_add(1);
      if (i >= pieces.size()) return;
      Piece& piece = pieces[i];
      const std::string name = "AREA" + std::to_string(i + 1) + ".TXT";
      piece.fd = tmpfile ? open(".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666)
                         : open(name.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0666);
      if (piece.fd < 0) die("create");
      loff_t off_in = piece.from;
      std::size_t left = static_cast<std::size_t>(piece.to - piece.from);
      while (left > 0) {
        const ssize_t n = copy_file_range(in, &off_in, piece.fd, nullptr, std::min(left, chunk), 0);
        if (n <= 0) die("copy_file_range");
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
