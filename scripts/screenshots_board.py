#!/usr/bin/env python3
"""Reads the classic board off a screenshot and finds the clicks that take it to a
position, for scripts/screenshots_windows.sh.

  screenshots_board.py learn SHOT.ppm X Y PITCH SIZE TEMPLATES
      SHOT shows the board dealt by hand (1..15 in order, the hole last): each cell's
      square of SIZE pixels, centred at X + PITCH*column, Y + PITCH*row, is kept in
      TEMPLATES as what that number looks like.
  screenshots_board.py read SHOT.ppm X Y PITCH SIZE TEMPLATES
      Prints the board in SHOT as 16 numbers by rows, 0 for the hole.
  screenshots_board.py clicks "BOARD" "TARGET"
      Prints the cells (1..16) to click, one a line, that take BOARD to TARGET; exit 1
      where TARGET lies in the other half of the positions, which no clicks reach.
"""
import heapq
import json
import sys


def load_ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        if data[pos:pos + 1] == b"#":
            pos = data.index(b"\n", pos)
            continue
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    if fields[0] != b"P6" or fields[3] != b"255":
        raise SystemExit(f"{path}: not an 8-bit binary PPM")
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[pos + 1:]


def cell(image, x, y, pitch, size, k):
    width, _, pixels = image
    cx = x + pitch * ((k - 1) % 4)
    cy = y + pitch * ((k - 1) // 4)
    rows = []
    for py in range(cy - size // 2, cy - size // 2 + size):
        start = (py * width + cx - size // 2) * 3
        rows.append(pixels[start:start + size * 3])
    return b"".join(rows)


def distance(a, b):
    return sum(abs(p - q) for p, q in zip(a, b))


def read_board(image, x, y, pitch, size, templates):
    board = []
    for k in range(1, 17):
        seen = cell(image, x, y, pitch, size, k)
        best = min(templates, key=lambda n: distance(seen, bytes.fromhex(templates[n])))
        board.append(int(best))
    if sorted(board) != list(range(16)):
        raise SystemExit(f"the board read is no position: {board}")
    return board


def parity(board):
    tiles = [t for t in board if t != 0]
    inversions = sum(1 for i in range(15) for j in range(i + 1, 15) if tiles[i] > tiles[j])
    row_of_hole = board.index(0) // 4
    return (inversions + row_of_hole) % 2


def clicks(board, target):
    """Weighted A* on the Manhattan distance: not the fewest clicks, but found at once."""
    if parity(board) != parity(target):
        return None
    home = {t: divmod(i, 4) for i, t in enumerate(target)}

    def h(b):
        total = 0
        for i, t in enumerate(b):
            if t:
                r, c = divmod(i, 4)
                hr, hc = home[t]
                total += abs(r - hr) + abs(c - hc)
        return total

    start, goal = tuple(board), tuple(target)
    came = {start: None}
    cost = {start: 0}
    queue = [(3 * h(start), 0, start)]
    while queue:
        _, g, b = heapq.heappop(queue)
        if b == goal:
            path = []
            while came[b] is not None:
                b, clicked = came[b]
                path.append(clicked)
            return path[::-1]
        hole = b.index(0)
        r, c = divmod(hole, 4)
        for dr, dc in ((-1, 0), (1, 0), (0, -1), (0, 1)):
            nr, nc = r + dr, c + dc
            if 0 <= nr < 4 and 0 <= nc < 4:
                k = nr * 4 + nc
                n = list(b)
                n[hole], n[k] = n[k], 0
                n = tuple(n)
                if n not in cost or g + 1 < cost[n]:
                    cost[n] = g + 1
                    came[n] = (b, k + 1)
                    heapq.heappush(queue, (g + 1 + 3 * h(n), g + 1, n))
    return None


def main(argv):
    if argv[1] in ("learn", "read"):
        image = load_ppm(argv[2])
        x, y, pitch, size = (int(v) for v in argv[3:7])
        if argv[1] == "learn":
            templates = {str(k % 16): cell(image, x, y, pitch, size, k).hex() for k in range(1, 17)}
            with open(argv[7], "w") as f:
                json.dump(templates, f)
            return 0
        with open(argv[7]) as f:
            templates = json.load(f)
        print(" ".join(str(t) for t in read_board(image, x, y, pitch, size, templates)))
        return 0
    if argv[1] == "clicks":
        path = clicks([int(t) for t in argv[2].split()], [int(t) for t in argv[3].split()])
        if path is None:
            return 1
        print("\n".join(str(k) for k in path))
        return 0
    raise SystemExit(__doc__)


if __name__ == "__main__":
    sys.exit(main(sys.argv))
