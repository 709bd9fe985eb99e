// The 80x25 cell display the program paints, with every printing rule: the fit rule, deferred
// wrap at column 81, line ends and scrolling of rows 1-24 (row 25 fixed), the acting control
// bytes and tab stops. Pure state: it draws nothing and writes nothing.
#pragma once

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace sniplist {

struct Cell {
  unsigned char character = ' ';
  unsigned char attribute = 7;
  bool operator==(const Cell&) const = default;
};

class ScreenModel {
 public:
  static constexpr int kRows = 25;
  static constexpr int kColumns = 80;

  // Row 1-25, column 1-80.
  const Cell& cell(int row, int column) const;
  int row() const { return row_; }        // 1-25
  int column() const { return column_; }  // 1-81; 81 means the row is full
  unsigned char attribute() const { return attribute_; }

  void clear();
  // Foreground 0-31 (bit 4 is blink); the caller checks the range.
  void set_foreground(int colour);
  // Row 1-25; the column is kept (81 stays 81).
  void move_to_row(int row);
  // One printed item: the fit rule, then each byte. Returns how many 0x07 bytes it held
  // (the caller sounds them).
  int print(std::string_view item);
  void line_end();

  // Cells written since the last take_changes(), as one flag per row.
  std::bitset<kRows> changed_rows() const { return changed_; }
  void take_changes() { changed_.reset(); }

 private:
  void put(unsigned char character);
  // Shows the bytes from `from` up to the next one that acts (or the end), a row's rest at a
  // time, as put would one by one; returns where they end.
  std::size_t show_run(std::string_view item, std::size_t from);
  void scroll();
  Cell& at(int row, int column);

  std::array<Cell, kRows * kColumns> cells_{};
  int row_ = 1;
  int column_ = 1;
  int foreground_ = 7;
  int background_ = 0;
  unsigned char attribute_ = 7;
  std::bitset<kRows> changed_;
};

}  // namespace sniplist
