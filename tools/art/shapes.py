"""Vector shapes for the plug-in's art, written straight into SVG path data.

Every shape is a Path that remembers each coordinate it was given, control points included.
JUCE measures a drawable by the same rule (a path's bounds cover its control points), so the
bounds computed here are the bounds the plug-in will see, and the generator can prove that
every picture fills its declared box exactly.
"""

import math

KAPPA = 0.5522847498  # cubic control distance for a quarter circle of radius 1


def fmt(v):
    text = f"{v:.3f}".rstrip("0").rstrip(".")
    return "0" if text in ("-0", "") else text


class Path:
    def __init__(self):
        self.commands = []
        self.points = []

    def _add(self, letter, *coords):
        self.commands.append((letter, coords))
        self.points.extend(zip(coords[0::2], coords[1::2]))
        return self

    def move(self, x, y):
        return self._add("M", x, y)

    def line(self, x, y):
        return self._add("L", x, y)

    def quad(self, cx, cy, x, y):
        return self._add("Q", cx, cy, x, y)

    def cubic(self, c1x, c1y, c2x, c2y, x, y):
        return self._add("C", c1x, c1y, c2x, c2y, x, y)

    def close(self):
        self.commands.append(("Z", ()))
        return self

    def extend(self, other):
        self.commands.extend(other.commands)
        self.points.extend(other.points)
        return self

    def mapped(self, fn):
        """A copy with every point (x, y) replaced by fn(x, y)."""
        out = Path()
        for letter, coords in self.commands:
            if letter == "Z":
                out.close()
                continue
            flat = []
            for x, y in zip(coords[0::2], coords[1::2]):
                flat.extend(fn(x, y))
            out._add(letter, *flat)
        return out

    def bounds(self):
        xs = [p[0] for p in self.points]
        ys = [p[1] for p in self.points]
        return min(xs), min(ys), max(xs), max(ys)

    def d(self):
        parts = []
        for letter, coords in self.commands:
            parts.append(letter + " ".join(fmt(c) for c in coords))
        return "".join(parts)


def union_bounds(paths):
    boxes = [p.bounds() for p in paths if p.points]
    return (min(b[0] for b in boxes), min(b[1] for b in boxes),
            max(b[2] for b in boxes), max(b[3] for b in boxes))


def fit_to_box(paths, x, y, w, h):
    """Maps a group of paths so that their joint bounds become exactly (x, y, w, h)."""
    x0, y0, x1, y1 = union_bounds(paths)
    sx = w / (x1 - x0) if x1 > x0 else 1.0
    sy = h / (y1 - y0) if y1 > y0 else 1.0
    return [p.mapped(lambda px, py: (x + (px - x0) * sx, y + (py - y0) * sy)) for p in paths]


def rect(x, y, w, h):
    return Path().move(x, y).line(x + w, y).line(x + w, y + h).line(x, y + h).close()


def rounded_rect(x, y, w, h, r):
    r = min(r, w / 2, h / 2)
    k = r * (1 - KAPPA)
    p = Path().move(x + r, y).line(x + w - r, y)
    p.cubic(x + w - k, y, x + w, y + k, x + w, y + r).line(x + w, y + h - r)
    p.cubic(x + w, y + h - k, x + w - k, y + h, x + w - r, y + h).line(x + r, y + h)
    p.cubic(x + k, y + h, x, y + h - k, x, y + h - r).line(x, y + r)
    return p.cubic(x, y + k, x + k, y, x + r, y).close()


def circle(cx, cy, r, clockwise=True):
    k = r * KAPPA
    p = Path().move(cx + r, cy)
    quarters = [
        (cx + r, cy + k, cx + k, cy + r, cx, cy + r),
        (cx - k, cy + r, cx - r, cy + k, cx - r, cy),
        (cx - r, cy - k, cx - k, cy - r, cx, cy - r),
        (cx + k, cy - r, cx + r, cy - k, cx + r, cy),
    ]
    if not clockwise:
        p = Path().move(cx + r, cy)
        quarters = [
            (cx + r, cy - k, cx + k, cy - r, cx, cy - r),
            (cx - k, cy - r, cx - r, cy - k, cx - r, cy),
            (cx - r, cy + k, cx - k, cy + r, cx, cy + r),
            (cx + k, cy + r, cx + r, cy + k, cx + r, cy),
        ]
    for q in quarters:
        p.cubic(*q)
    return p.close()


def ring(cx, cy, r_outer, r_inner):
    """An annulus; the inner circle runs the other way so that non-zero winding leaves a hole."""
    return circle(cx, cy, r_outer).extend(circle(cx, cy, r_inner, clockwise=False))


def polygon(points):
    p = Path().move(*points[0])
    for pt in points[1:]:
        p.line(*pt)
    return p.close()


def rounded_polygon(points, radius):
    """A polygon whose corners are softened by quadratic curves whose control point is the corner
    itself, so the bounds stay those of the sharp polygon."""
    n = len(points)

    def toward(a, b, dist):
        length = math.dist(a, b)
        t = min(dist / length, 0.5) if length else 0
        return a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t

    p = Path()
    for i in range(n):
        prev_pt, corner, next_pt = points[i - 1], points[i], points[(i + 1) % n]
        start = toward(corner, prev_pt, radius)
        end = toward(corner, next_pt, radius)
        if i == 0:
            p.move(*start)
        else:
            p.line(*start)
        p.quad(corner[0], corner[1], end[0], end[1])
    return p.close()


def arc_points(cx, cy, r, a0, a1, steps):
    """Points on a circle from angle a0 to a1 (degrees, y pointing down, 0 to the right)."""
    return [(cx + r * math.cos(math.radians(a0 + (a1 - a0) * i / steps)),
             cy + r * math.sin(math.radians(a0 + (a1 - a0) * i / steps))) for i in range(steps + 1)]


def arc_band(cx, cy, r_outer, r_inner, a0, a1, steps=48):
    return polygon(arc_points(cx, cy, r_outer, a0, a1, steps)
                   + arc_points(cx, cy, r_inner, a1, a0, steps))


def region_between(top, bottom, x0, x1, steps=240):
    """The area between two curves y = top(x) and y = bottom(x) over [x0, x1], kept only where the
    top lies above the bottom."""
    xs = [x0 + (x1 - x0) * i / steps for i in range(steps + 1)]
    spans = [(x, top(x), bottom(x)) for x in xs]
    spans = [(x, t, b) for x, t, b in spans if t < b]
    upper = [(x, t) for x, t, _ in spans]
    lower = [(x, b) for x, _, b in reversed(spans)]
    return polygon(upper + lower)


def wave(baseline, amplitude, wavelength, phase=0.0, harmonic=0.0):
    """A gentle swell: a sine with an optional second harmonic so the crests are not all alike."""
    def y(x):
        a = 2 * math.pi * (x / wavelength) + phase
        return baseline + amplitude * (math.sin(a) + harmonic * math.sin(2 * a + 1.3))
    return y


def circle_span(cx, cy, r):
    """Top and bottom of a disc as functions of x, for clipping regions to it."""
    def half(x):
        d = r * r - (x - cx) ** 2
        return math.sqrt(d) if d > 0 else 0.0
    return (lambda x: cy - half(x)), (lambda x: cy + half(x))


def rounded_rect_bottom(x, w, bottom, r):
    """The bottom edge of a rounded rectangle as a function of x."""
    def y(px):
        if px < x + r:
            dx = x + r - px
        elif px > x + w - r:
            dx = px - (x + w - r)
        else:
            return bottom
        return bottom - r + math.sqrt(max(r * r - dx * dx, 0.0))
    return y
