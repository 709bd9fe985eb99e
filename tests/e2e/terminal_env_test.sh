#!/usr/bin/env bash
# The terminal's environment in a real terminal (tmux), checked on the bytes the program writes
# to it: NO_COLOR paints without colour sequences, TERM unset, empty or dumb gets the stream's
# text shown as glyphs with no sequence at all, and a locale whose character set is not UTF-8
# gets each glyph in that set or one ASCII stand-in. Redirected output is the same bytes in
# every case.
set -euo pipefail
source "$(dirname "$0")/lib.sh"
require_tmux

# A title with an e acute (0x82), shades and a block (0xB0 0xDB) and a double box (0xC9 0xCD
# 0xBB). The listing ends right after it, so the run ends with the title still on screen (and a
# report; standard input is not a terminal, so no key prompt).
work=$(new_case_dir)
listing_of "$work/env.lst" "$(printf 'Caf\202 \260\333 \311\315\273')"
run_stream "$(new_case_dir)" "$E2E_DIR/stream" "$work/env.lst"
cp "$E2E_DIR/stream" "$E2E_DIR/stream.plain"

# run_in_pane ENV...: splits the listing in an 80x25 pane with the variables set; the bytes the
# pane received land in $E2E_DIR/pane.bytes.
run_in_pane() {
  local dir
  dir=$(new_case_dir)
  cp "$work/env.lst" "$dir/ENV.LST"
  tmux_env="$*" tmux_gated=1 tmux_stdin=/dev/null tmux_start "$dir" 80 25 ENV.LST
  rm -f "$E2E_DIR/pane.bytes"
  tmux -L "$E2E_TMUX_SOCKET" pipe-pane -o "cat >>$(printf '%q' "$E2E_DIR/pane.bytes")"
  tmux_open_gate
  tmux_wait_end
  # The pipe's reader takes the last bytes on its own time: a mark written to the pane's
  # terminal after the run comes after all of them; wait for it (at most 120 s), then drop it.
  local mark="sniplist-e2e-end-$$" tty i
  tty=$(tmux -L "$E2E_TMUX_SOCKET" display-message -p '#{pane_tty}')
  printf '%s' "$mark" >"$tty"
  for i in $(seq 1 2400); do
    grep -qF -- "$mark" "$E2E_DIR/pane.bytes" 2>/dev/null && break
    sleep 0.05
  done
  tmux -L "$E2E_TMUX_SOCKET" pipe-pane
  "$E2E_PYTHON" -S -c 'import sys
path, mark = sys.argv[1], sys.argv[2].encode()
data = open(path, "rb").read()
if mark not in data:
    sys.exit("the pane never showed the end mark")
open(path, "wb").write(data[:data.index(mark)])' "$E2E_DIR/pane.bytes" "$mark" || fail "pane bytes"
}

# bytes_check LABEL PYTHON: PYTHON, given the pane's bytes as `b` and the stream bytes as `s`,
# is true.
bytes_check() {
  check "$1" "$E2E_PYTHON" -S -c 'import sys
b = open(sys.argv[1], "rb").read()
s = open(sys.argv[2], "rb").read()
sys.exit(0 if eval(sys.argv[3]) else 1)' "$E2E_DIR/pane.bytes" "$E2E_DIR/stream.plain" "$2"
}

# picture_check LABEL ENCODING PYTHON: PYTHON, given as `p` the rows the pane shows at the end
# (played from its bytes, in the character set ENCODING), is true. The renderer skips the cells
# a frame leaves as they were, so how a row's bytes are cut depends on the frames the run made.
picture_check() {
  if ! screen_py shown "$E2E_DIR/pane.bytes" "$2" "$E2E_DIR/pane.picture"; then
    fail "$1: the pane's bytes do not play"
    return
  fi
  check "$1" "$E2E_PYTHON" -S -c 'import sys
p = open(sys.argv[1], "rb").read()
sys.exit(0 if eval(sys.argv[2]) else 1)' "$E2E_DIR/pane.picture" "$3"
}

# --- NO_COLOR: the picture without colours; SGR 0 and the cursor sequences stay.
run_in_pane NO_COLOR=1
expect_status "NO_COLOR" 1
bytes_check "NO_COLOR: no colour sequence" \
  'not [m for m in __import__("re").findall(rb"\x1b\[[0-9;]*m", b) if m != b"\x1b[0m"]'
bytes_check "NO_COLOR: cursor moves and hide/show" 'b"\x1b[10;1H" in b and b"\x1b[?25l" in b and b"\x1b[?25h" in b'
picture_check "NO_COLOR: the glyphs" utf-8 '"Café ░█ ╔═╗".encode() in p and "─".encode() * 80 in p'
run_in_pane NO_COLOR=
bytes_check "NO_COLOR empty: colours" '__import__("re").search(rb"\x1b\[[0-9;]*9[1-7]m", b)'

# --- TERM unset, empty or dumb: what stream mode writes, each byte as its glyph, nothing else.
for term in TERM=dumb TERM=; do
  run_in_pane "$term"
  expect_status "$term" 1
  bytes_check "$term: the stream's text as glyphs" '
b.replace(b"\r", b"") == b"".join(
    bytes([c]) if c in (7, 9, 10, 11, 12, 13, 28, 29, 30, 31)
    else (" " if c == 0 else __import__("codecs").decode(bytes([c]), "cp437").translate(
        {i: g for i, g in enumerate("\u0020\u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640\u266a\u266b\u263c\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191\u2193\u2192\u2190\u221f\u2194\u25b2\u25bc")})
        ).encode() for c in s).replace(b"\r", b"")'
  bytes_check "$term: no escape sequence" 'b"\x1b" not in b'
done
# The key prompt after a failure still waits for a key when standard input is the terminal.
dir=$(new_case_dir)
cp "$work/env.lst" "$dir/ENV.LST"
tmux_env=TERM=dumb tmux_start "$dir" 80 25 ENV.LST
tmux_wait_prompt
check "TERM=dumb: the prompt waits" tmux_running
tmux_keys x
tmux_wait_end
expect_status "TERM=dumb, prompt answered" 1
check "TERM=dumb: the report on screen" tmux_wait_text "Input past end of file in module SNIPLIST"
# TERM unset altogether: env cannot unset, so the pane's shell does.
dir=$(new_case_dir)
cp "$work/env.lst" "$dir/ENV.LST"
SNIPLIST_BIN=$(command -v env) tmux_stdin=/dev/null tmux_start "$dir" 80 25 -u TERM "$SNIPLIST_BIN" ENV.LST
tmux_wait_end
expect_status "TERM unset" 1
check "TERM unset: the stream's text on screen" tmux_wait_text "Filtering Header...Done!"

# --- A character set without the box lines. The C locale's is ASCII: stand-ins only.
run_in_pane LC_ALL=C
expect_status "LC_ALL=C" 1
picture_check "LC_ALL=C: stand-ins" ascii 'b"Caf? ## +=+" in p and b"-" * 80 in p'
bytes_check "LC_ALL=C: ASCII only" 'max(b) < 0x80'
# Latin-1, when a locale for it can be made here: its own e acute, stand-ins for the rest.
if command -v localedef >/dev/null && localedef -i en_US -f ISO-8859-1 "$E2E_DIR/en_US.ISO-8859-1" \
  >/dev/null 2>&1; then
  run_in_pane LOCPATH="$E2E_DIR" LC_ALL=en_US.ISO-8859-1
  expect_status "ISO-8859-1" 1
  picture_check "ISO-8859-1: its glyphs and stand-ins" latin-1 'b"Caf\xe9 ## +=+" in p and b"-" * 80 in p'
  bytes_check "ISO-8859-1: no UTF-8" 'b"\xe2" not in b'
else
  echo "no ISO-8859-1 locale can be made here (localedef, locales): checked in the unit tests"
fi

# --- Redirected, the bytes are code page 437 whatever the environment.
for setting in NO_COLOR=1 TERM=dumb LC_ALL=C; do
  status=0
  (cd "$(new_case_dir)" && exec env "$setting" "$SNIPLIST_BIN" "$work/env.lst" </dev/null \
    >"$E2E_DIR/out" 2>/dev/null) || status=$?
  check "$setting, redirected: the same bytes" cmp -s "$E2E_DIR/out" "$E2E_DIR/stream.plain"
done

finish
