#!/usr/bin/env python3
"""Draws the program's pointer images and its icon, and writes them into resources/.

  HAND-M.CUR   32x32 cursor, a pointing hand with its hotspot at the fingertip
  drag.ico     32x32 icon, a page with an arrow pointer over it, for dragging files
  velmora.png  64x64 application icon, a page of text with a pair of scissors
  icons/       the same icon for the desktop, at the usual sizes (velmora-<size>.png) and as velmora.svg

Everything is drawn here from simple shapes, so the files can be regenerated and changed at will:
    python3 scripts/make_cursors.py [output folder]
Only the standard library is used.
"""

import math
import struct
import sys
import zlib
from pathlib import Path

# The sizes of the icon installed for the desktop, beside the scalable one.
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)

TRANSPARENT = (0, 0, 0, 0)
BLACK = (0, 0, 0, 255)
WHITE = (255, 255, 255, 255)


class Canvas:
    """A square of RGBA pixels, row 0 at the top."""

    def __init__(self, size):
        self.size = size
        self.pixels = [[TRANSPARENT] * size for _ in range(size)]

    def put(self, x, y, colour):
        if 0 <= x < self.size and 0 <= y < self.size:
            self.pixels[y][x] = colour

    def blend(self, x, y, colour, coverage):
        """Paints colour over the pixel with the given coverage (0..1), straight alpha."""
        if coverage <= 0 or not (0 <= x < self.size and 0 <= y < self.size):
            return
        r, g, b, a = colour
        src_a = a / 255 * coverage
        dr, dg, db, da = self.pixels[y][x]
        dst_a = da / 255
        out_a = src_a + dst_a * (1 - src_a)
        if out_a <= 0:
            self.pixels[y][x] = TRANSPARENT
            return

        def mix(s, d):
            return round((s * src_a + d * dst_a * (1 - src_a)) / out_a)

        self.pixels[y][x] = (mix(r, dr), mix(g, dg), mix(b, db), round(out_a * 255))


# Shapes are predicates on continuous coordinates: pixel (x, y) covers [x, x+1) x [y, y+1).

def rounded_rect(left, top, right, bottom, radius, corners="tl tr bl br"):
    corners = corners.split()

    def inside(px, py):
        if not (left <= px <= right and top <= py <= bottom):
            return False
        for name, cx, cy, in_corner in (
                ("tl", left + radius, top + radius, px < left + radius and py < top + radius),
                ("tr", right - radius, top + radius, px > right - radius and py < top + radius),
                ("bl", left + radius, bottom - radius, px < left + radius and py > bottom - radius),
                ("br", right - radius, bottom - radius, px > right - radius and py > bottom - radius)):
            if name in corners and in_corner:
                return (px - cx) ** 2 + (py - cy) ** 2 <= radius ** 2
        return True
    return inside


def capsule(x0, y0, x1, y1, radius):
    """Every point within radius of the segment (x0, y0)-(x1, y1)."""
    dx, dy = x1 - x0, y1 - y0
    length2 = dx * dx + dy * dy

    def inside(px, py):
        t = 0 if length2 == 0 else max(0, min(1, ((px - x0) * dx + (py - y0) * dy) / length2))
        cx, cy = x0 + t * dx, y0 + t * dy
        return (px - cx) ** 2 + (py - cy) ** 2 <= radius ** 2
    return inside


def polygon(points, margin=0):
    """Even-odd rule; with a margin, also every point that close to an edge (for outlines)."""
    edges = list(zip(points, points[1:] + points[:1]))

    def near_edge(px, py):
        for (x0, y0), (x1, y1) in edges:
            if capsule(x0, y0, x1, y1, margin)(px, py):
                return True
        return False

    def inside(px, py):
        result = False
        for (xi, yi), (xj, yj) in edges:
            if (yi > py) != (yj > py) and px < (xj - xi) * (py - yi) / (yj - yi) + xi:
                result = not result
        return result or (margin > 0 and near_edge(px, py))
    return inside


def ring(cx, cy, outer, inner):
    def inside(px, py):
        d2 = (px - cx) ** 2 + (py - cy) ** 2
        return inner ** 2 <= d2 <= outer ** 2
    return inside


def union(*shapes):
    return lambda px, py: any(shape(px, py) for shape in shapes)


# Pointers: hard pixels, one sample at each pixel centre, so the outline stays one crisp pixel wide.

def pixel_mask(size, shape):
    return {(x, y) for y in range(size) for x in range(size) if shape(x + 0.5, y + 0.5)}


def paint_outlined(canvas, mask, fill, outline):
    """Fills the mask and draws its edge (pixels with a side neighbour outside it) in the outline colour."""
    for x, y in mask:
        edge = any((x + dx, y + dy) not in mask for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)))
        canvas.put(x, y, outline if edge else fill)


def draw_hand():
    """A right hand pointing up with the index finger, the other fingers curled, the thumb at the left.
    Returns the canvas and the hotspot (the fingertip)."""
    canvas = Canvas(32)
    index = rounded_rect(8, 0, 14, 22, 3, "tl tr")
    middle = rounded_rect(13, 10, 18, 22, 2.5, "tl tr")
    ring_finger = rounded_rect(17, 11, 22, 22, 2.5, "tl tr")
    little = rounded_rect(21, 13, 26, 22, 2.5, "tl tr")
    palm = rounded_rect(8, 16, 26, 31, 4, "bl br")
    thumb = capsule(4.5, 16.5, 9.5, 23.5, 2.5)
    mask = pixel_mask(32, union(index, middle, ring_finger, little, palm, thumb))
    paint_outlined(canvas, mask, WHITE, BLACK)
    # The gaps between the curled fingers, down to where they meet the palm.
    for column, top in ((13, 10), (17, 11), (21, 13)):
        for y in range(top, 20):
            canvas.put(column, y, BLACK)
    # The crease where the thumb lies against the palm.
    for x, y in ((8, 21), (9, 22), (10, 23), (11, 24)):
        canvas.put(x, y, BLACK)
    top = min(y for _, y in mask)
    top_row = sorted(x for x, y in mask if y == top)
    hotspot = (top_row[(len(top_row) - 1) // 2], top)
    return canvas, hotspot


def draw_drag():
    """A page with a folded corner and, over its lower right, the usual arrow pointer."""
    canvas = Canvas(32)
    page = polygon([(3, 1), (16, 1), (22, 7), (22, 26), (3, 26)])
    paint_outlined(canvas, pixel_mask(32, page), WHITE, BLACK)
    fold = polygon([(15, 1), (22, 8), (15, 8)])
    paint_outlined(canvas, pixel_mask(32, fold), (210, 210, 210, 255), BLACK)
    grey = (120, 120, 120, 255)
    for y, (x0, x1) in ((11, (6, 18)), (14, (6, 18)), (17, (6, 14)), (20, (6, 11))):
        for x in range(x0, x1 + 1):
            canvas.put(x, y, grey)
    arrow = polygon([(15, 12), (15, 28), (19, 24), (22, 31), (25.5, 29.5), (22.5, 23), (27.5, 23)])
    paint_outlined(canvas, pixel_mask(32, arrow), WHITE, BLACK)
    return canvas


# The icon: a scene of simple shapes on a 64-unit square, painted in order. Each shape is a tuple whose first
# item names its kind; the same scene is rasterised at every size (smooth edges, 4x4 samples per pixel) and
# written as SVG, so the scalable icon and the pictures agree.
#   ("polygon", points, margin)        the polygon, grown by margin all round (rounded corners)
#   ("rect", left, top, right, bottom, radius)
#   ("capsule", x0, y0, x1, y1, radius)
#   ("ring", cx, cy, outer, inner)

ICON_UNITS = 64


def shape_predicate(shape):
    kind, *args = shape
    if kind == "polygon":
        points, margin = args
        return polygon(points, margin)
    if kind == "rect":
        return rounded_rect(*args)
    if kind == "capsule":
        return capsule(*args)
    return ring(*args)


def shape_bounds(shape):
    """left, top, right, bottom in scene units."""
    kind, *args = shape
    if kind == "polygon":
        points, margin = args
        xs, ys = [x for x, _ in points], [y for _, y in points]
        return min(xs) - margin, min(ys) - margin, max(xs) + margin, max(ys) + margin
    if kind == "rect":
        return tuple(args[:4])
    if kind == "capsule":
        x0, y0, x1, y1, r = args
        return min(x0, x1) - r, min(y0, y1) - r, max(x0, x1) + r, max(y0, y1) + r
    cx, cy, outer, _ = args
    return cx - outer, cy - outer, cx + outer, cy + outer


def fill_smooth(canvas, shape, colour, samples=4):
    inside = shape_predicate(shape)
    units = ICON_UNITS / canvas.size  # scene units per pixel
    offsets = [(i + 0.5) / samples for i in range(samples)]
    left, top, right, bottom = shape_bounds(shape)
    for y in range(max(0, math.floor(top / units)), min(canvas.size, math.ceil(bottom / units) + 1)):
        for x in range(max(0, math.floor(left / units)), min(canvas.size, math.ceil(right / units) + 1)):
            hits = sum(1 for oy in offsets for ox in offsets if inside((x + ox) * units, (y + oy) * units))
            canvas.blend(x, y, colour, hits / (samples * samples))


def icon_scene():
    outline = (40, 52, 72, 255)
    paper = (250, 250, 246, 255)
    fold = (214, 222, 232, 255)
    text = (120, 144, 176, 255)
    steel = (196, 204, 214, 255)
    handle = (226, 92, 42, 255)
    scene = []

    sheet = [(10, 4), (38, 4), (52, 18), (52, 60), (10, 60)]
    scene.append((("polygon", sheet, 2), outline))
    scene.append((("polygon", sheet, 0), paper))
    scene.append((("polygon", [(38, 4), (52, 18), (38, 18)], 1), outline))
    scene.append((("polygon", [(39.5, 8), (48, 16.5), (39.5, 16.5)], 0), fold))
    # Lines of text, the lower ones cut short as the program does to names.
    for y, right in ((24, 44), (31, 40), (38, 30), (45, 22)):
        scene.append((("rect", 16, y, right, y + 3, 1.5), text))

    # Open scissors over the lower right corner, pointing up to the left: each blade runs through the
    # pivot into the arm of the handle on the other side.
    pivot = (40, 40)
    along = (-1 / math.sqrt(2), -1 / math.sqrt(2))
    across = (1 / math.sqrt(2), -1 / math.sqrt(2))

    def at(forward, sideways):
        return (pivot[0] + along[0] * forward + across[0] * sideways,
                pivot[1] + along[1] * forward + across[1] * sideways)
    pairs = [(at(18, 4), at(-11, -6.5)), (at(18, -4), at(-11, 6.5))]

    def arm(grip):
        """The pivot to where the arm meets its ring."""
        dx, dy = grip[0] - pivot[0], grip[1] - pivot[1]
        keep = 1 - 4.5 / math.hypot(dx, dy)
        return (*pivot, pivot[0] + dx * keep, pivot[1] + dy * keep)
    for tip, grip in pairs:
        scene.append((("capsule", *arm(grip), 2.8), outline))
        scene.append((("ring", *grip, 6.6, 2.7), outline))
        scene.append((("polygon", blade(tip, pivot, 3), 1.4), outline))
    for tip, grip in pairs:
        scene.append((("polygon", blade(tip, pivot, 3), 0), steel))
        scene.append((("capsule", *arm(grip), 1.5), handle))
        scene.append((("ring", *grip, 5.3, 4.0), handle))
    scene.append((("capsule", *pivot, *pivot, 1.8), outline))
    return scene


def draw_icon(size=ICON_UNITS):
    canvas = Canvas(size)
    for shape, colour in icon_scene():
        fill_smooth(canvas, shape, colour)
    return canvas


def svg_icon():
    def num(v):
        return f"{v:.3f}".rstrip("0").rstrip(".")

    def paint(colour):
        r, g, b, _ = colour
        return f"#{r:02x}{g:02x}{b:02x}"

    elements = []
    for (kind, *args), colour in icon_scene():
        c = paint(colour)
        if kind == "polygon":
            points, margin = args
            pts = " ".join(f"{num(x)},{num(y)}" for x, y in points)
            stroke = (f' stroke="{c}" stroke-width="{num(2 * margin)}" stroke-linejoin="round"'
                      if margin else "")
            elements.append(f'<polygon points="{pts}" fill="{c}"{stroke}/>')
        elif kind == "rect":
            left, top, right, bottom, radius = args
            elements.append(f'<rect x="{num(left)}" y="{num(top)}" width="{num(right - left)}" '
                            f'height="{num(bottom - top)}" rx="{num(radius)}" fill="{c}"/>')
        elif kind == "capsule":
            x0, y0, x1, y1, radius = args
            if (x0, y0) == (x1, y1):
                elements.append(f'<circle cx="{num(x0)}" cy="{num(y0)}" r="{num(radius)}" fill="{c}"/>')
            else:
                elements.append(f'<line x1="{num(x0)}" y1="{num(y0)}" x2="{num(x1)}" y2="{num(y1)}" '
                                f'stroke="{c}" stroke-width="{num(2 * radius)}" stroke-linecap="round"/>')
        else:
            cx, cy, outer, inner = args
            elements.append(f'<circle cx="{num(cx)}" cy="{num(cy)}" r="{num((outer + inner) / 2)}" '
                            f'fill="none" stroke="{c}" stroke-width="{num(outer - inner)}"/>')
    body = "\n  ".join(elements)
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{ICON_UNITS}" height="{ICON_UNITS}" '
            f'viewBox="0 0 {ICON_UNITS} {ICON_UNITS}">\n  {body}\n</svg>\n')


def blade(tip, base, half_width):
    """A triangle from the tip to a base of the given half width across the line tip-base."""
    dx, dy = base[0] - tip[0], base[1] - tip[1]
    length = math.hypot(dx, dy)
    nx, ny = -dy / length * half_width, dx / length * half_width
    return [tip, (base[0] + nx, base[1] + ny), (base[0] - nx, base[1] - ny)]


# File formats.

def dib_32(canvas):
    """The image part of an icon or cursor entry: header, BGRA rows bottom-up, then the AND mask
    (1 = transparent) for programs that ignore the alpha channel."""
    size = canvas.size
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    colour = bytearray()
    for row in reversed(canvas.pixels):
        for r, g, b, a in row:
            colour += bytes((b, g, r, a))
    mask_row_bytes = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(canvas.pixels):
        bits = bytearray(mask_row_bytes)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + bytes(colour) + bytes(mask)


def icon_file(canvas, hotspot=None):
    """A .ICO file, or a .CUR file when a hotspot is given: one 32-bit image."""
    image = dib_32(canvas)
    kind = 1 if hotspot is None else 2
    directory = struct.pack("<HHH", 0, kind, 1)
    size_byte = canvas.size % 256
    # In a cursor the two fields an icon uses for planes and bit depth hold the hotspot.
    field_a, field_b = (1, 32) if hotspot is None else hotspot
    entry = struct.pack("<BBBBHHII", size_byte, size_byte, 0, 0, field_a, field_b, len(image),
                        len(directory) + 16)
    return directory + entry + image


def png_file(canvas):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    raw = bytearray()
    for row in canvas.pixels:
        raw.append(0)
        for pixel in row:
            raw += bytes(pixel)
    header = struct.pack(">IIBBBBB", canvas.size, canvas.size, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
            + chunk(b"IEND", b""))


def main():
    out = Path(sys.argv[1]) if len(sys.argv) > 1 else Path(__file__).resolve().parent.parent / "resources"
    out.mkdir(parents=True, exist_ok=True)
    hand, hotspot = draw_hand()
    (out / "HAND-M.CUR").write_bytes(icon_file(hand, hotspot))
    (out / "drag.ico").write_bytes(icon_file(draw_drag()))
    (out / "velmora.png").write_bytes(png_file(draw_icon()))
    icons = out / "icons"
    icons.mkdir(exist_ok=True)
    for size in ICON_SIZES:
        (icons / f"velmora-{size}.png").write_bytes(png_file(draw_icon(size)))
    (icons / "velmora.svg").write_text(svg_icon())
    print(f"wrote HAND-M.CUR (hotspot {hotspot[0]},{hotspot[1]}), drag.ico, velmora.png and the icon "
          f"at {', '.join(map(str, ICON_SIZES))} pixels and as SVG (icons/) into {out}")


if __name__ == "__main__":
    main()
