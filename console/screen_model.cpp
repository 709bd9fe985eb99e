/*
 * Turns printed bytes into cells and cursor moves. An item passes through print, which applies the
 * fit rule once, hands runs of visible bytes to show_run and treats the acting bytes itself;
 * line_end and scroll are shared by all of these paths. Each write into the cells also flags its
 * row in changed_, and a write that skipped this would go unseen by a reader of changed_rows.
 */
#include "console/screen_model.hpp"

#include <algorithm>
#include <cstddef>

namespace sniplist {
namespace {

// The last row of the text window; row 25 below it never scrolls.
constexpr int kWindowRows = 24;
// Column 81 is a waiting state, not a cell: the wrap happens when the next byte is shown. A row
// filled exactly and then closed by line_end therefore leaves no empty row behind.
constexpr int kFullRowColumn = ScreenModel::kColumns + 1;
// Cells of rows 1-24, the part that scrolls and that 0x0C blanks.
constexpr std::ptrdiff_t kWindowCells = std::ptrdiff_t{kWindowRows} * ScreenModel::kColumns;
constexpr std::ptrdiff_t kRowCells = ScreenModel::kColumns;

// The bytes that act on the cursor or the screen instead of being shown: the cases of print.
bool acts(unsigned char c) {
  // Keep this in step with the switch in print: a byte accepted here without a case there would
  // vanish. 0x08, for example, is shown as a glyph.
  return c == 0x07 || (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F);
}

// Nothing is checked here. Row 1, column 81 gives 80, the first cell of row 2, so writers must
// wrap before they index.
std::size_t index(int row, int column) {
  return static_cast<std::size_t>(row - 1) * ScreenModel::kColumns +
         static_cast<std::size_t>(column - 1);
}

}  // namespace

const Cell& ScreenModel::cell(int row, int column) const { return cells_[index(row, column)]; }

Cell& ScreenModel::at(int row, int column) { return cells_[index(row, column)]; }

// Blanks row 25 too, which 0x0C leaves alone, and uses the current attribute, so the colour set
// before the call counts.
void ScreenModel::clear() {
  std::fill(cells_.begin(), cells_.end(), Cell{' ', attribute_});
  changed_.set();
  row_ = 1;
  column_ = 1;
}

// Colour 30 gives 30 & 15 = 14, plus 128 for blink: attribute 142 on background 0.
void ScreenModel::set_foreground(int colour) {
  foreground_ = colour;
  int attribute = (background_ & 7) * 16 + (foreground_ & 15);
  if (foreground_ >= 16) attribute += 128;
  attribute_ = static_cast<unsigned char>(attribute);
}

void ScreenModel::move_to_row(int row) { row_ = row; }

int ScreenModel::print(std::string_view item) {
  if (item.empty()) return 0;
  // At column 20 there are 81 - 20 = 61 cells left: 61 bytes stay, 62 start on a new row. Acting
  // bytes count towards the size as well.
  if (static_cast<int>(item.size()) > kFullRowColumn - column_ && column_ > 1) line_end();
  int bells = 0;
  for (std::size_t i = 0; i < item.size();) {
    const auto c = static_cast<unsigned char>(item[i]);
    if (!acts(c)) {
      i = show_run(item, i);
      continue;
    }
    ++i;
    switch (c) {
      case 0x07:
        ++bells;
        break;
      case 0x09:
        // At least one blank, then on to the next tab stop (9, 17, ... 81).
        do {
          put(' ');
        } while ((column_ - 1) % 8 != 0);
        break;
      case 0x0A:
      // Both bytes end a line, so CR followed by LF moves down two rows.
      case 0x0D:
        line_end();
        break;
      case 0x0B:
        row_ = 1;
        column_ = 1;
        break;
      case 0x0C:
        std::fill(cells_.begin(), cells_.begin() + kWindowCells, Cell{' ', attribute_});
        for (int r = 0; r < kWindowRows; ++r) changed_.set(static_cast<std::size_t>(r));
        row_ = 1;
        column_ = 1;
        break;
      case 0x1C:
        if (column_ < kColumns) {
          ++column_;
        } else if (row_ < kWindowRows) {
          ++row_;
          column_ = 1;
        }
        break;
      // From column 81 this steps back to 80 and so cancels the waiting wrap. Row 25 is never left
      // this way.
      case 0x1D:
        if (column_ > 1) {
          --column_;
        } else if (row_ > 1 && row_ < kRows) {
          --row_;
          column_ = kColumns;
        }
        break;
      case 0x1E:
        if (row_ > 1 && row_ < kRows) --row_;
        break;
      case 0x1F:
        if (row_ < kWindowRows) ++row_;
        break;
      default:
        break;  // every other byte is shown (show_run)
    }
  }
  return bells;
}

// On row 25 this also scrolls the window and puts the cursor on row 24.
void ScreenModel::line_end() {
  if (row_ >= kWindowRows) {
    scroll();
    row_ = kWindowRows;
  } else {
    ++row_;
  }
  column_ = 1;
}

// The byte at `from` must be a visible one, as it is taken untested. From column 1, 100 bytes fill
// 80 cells, wrap, and leave the cursor at column 21.
std::size_t ScreenModel::show_run(std::string_view item, std::size_t from) {
  std::size_t end = from + 1;
  while (end < item.size() && !acts(static_cast<unsigned char>(item[end]))) ++end;
  while (from < end) {
    if (column_ == kFullRowColumn) line_end();
    const std::size_t take =
        std::min(static_cast<std::size_t>(kFullRowColumn - column_), end - from);
    Cell* const cells = &at(row_, column_);
    for (std::size_t k = 0; k < take; ++k) {
      cells[k] = Cell{static_cast<unsigned char>(item[from + k]), attribute_};
    }
    changed_.set(static_cast<std::size_t>(row_ - 1));
    column_ += static_cast<int>(take);
    from += take;
  }
  return end;
}

void ScreenModel::put(unsigned char character) {
  if (column_ == kFullRowColumn) line_end();
  at(row_, column_) = Cell{character, attribute_};
  changed_.set(static_cast<std::size_t>(row_ - 1));
  ++column_;
}

// The copy goes towards lower addresses, so the overlapping ranges are moved correctly front to
// back.
void ScreenModel::scroll() {
  std::copy(cells_.begin() + kRowCells, cells_.begin() + kWindowCells, cells_.begin());
  std::fill(cells_.begin() + (kWindowCells - kRowCells), cells_.begin() + kWindowCells,
            Cell{' ', attribute_});
  for (int r = 0; r < kWindowRows; ++r) changed_.set(static_cast<std::size_t>(r));
}

}  // namespace sniplist
