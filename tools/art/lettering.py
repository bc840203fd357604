"""Lettering set from the plug-in's own typefaces and turned into outlines.

The pictures carry no <text>: every word is converted to path data here, so it looks the same in
every renderer and needs no font at run time.
"""

import os

from fontTools.pens.basePen import BasePen
from fontTools.ttLib import TTFont

from shapes import Path

FONT_DIR = os.path.join(os.path.dirname(__file__), "..", "..", "src", "resources", "fonts")


class _OutlinePen(BasePen):
    """Draws glyph outlines into a Path, moving from font units (y up) to picture units (y down)."""

    def __init__(self, glyph_set, path, transform):
        super().__init__(glyph_set)
        self.path = path
        self.transform = transform

    def _moveTo(self, pt):
        self.path.move(*self.transform(*pt))

    def _lineTo(self, pt):
        self.path.line(*self.transform(*pt))

    def _qCurveToOne(self, pt1, pt2):
        self.path.quad(*self.transform(*pt1), *self.transform(*pt2))

    def _curveToOne(self, pt1, pt2, pt3):
        self.path.cubic(*self.transform(*pt1), *self.transform(*pt2), *self.transform(*pt3))

    def _closePath(self):
        self.path.close()


class Face:
    def __init__(self, file_name):
        self.font = TTFont(os.path.join(FONT_DIR, file_name))
        self.glyphs = self.font.getGlyphSet()
        self.cmap = self.font.getBestCmap()
        self.cap_height = self.font["OS/2"].sCapHeight

    def outline(self, text, tracking, transform):
        """The text's outline with `tracking` font units between letters, each point passed
        through transform(x, y) with x, y in font units relative to the first glyph's origin."""
        path = Path()
        x = 0.0
        for ch in text:
            glyph = self.glyphs[self.cmap[ord(ch)]]
            pen = _OutlinePen(self.glyphs, path, lambda gx, gy, ox=x: transform(gx + ox, gy))
            glyph.draw(pen)
            x += glyph.width + tracking
        return path


def _bounds_in_font_units(face, text, tracking):
    return face.outline(text, tracking, lambda x, y: (x, y)).bounds()


def fitted_text(face, text, x, y, w, h, min_tracking_em=-0.02):
    """Lettering whose ink fills exactly (x, y, w, h): the height sets the size, and the letter
    spacing is opened or closed until the width matches. When even the tightest spacing is too
    wide the letters are narrowed a little instead."""
    upm = face.font["head"].unitsPerEm
    x0, y0, x1, y1 = _bounds_in_font_units(face, text, 0.0)
    scale = h / (y1 - y0)
    gaps = max(len(text) - 1, 1)
    tracking = (w / scale - (x1 - x0)) / gaps
    squeeze = 1.0
    if tracking < min_tracking_em * upm:
        tracking = min_tracking_em * upm
        x0, _, x1, _ = _bounds_in_font_units(face, text, tracking)
        squeeze = (w / scale) / (x1 - x0)
    bx0, _, bx1, _ = _bounds_in_font_units(face, text, tracking)
    return face.outline(text, tracking, lambda fx, fy: (x + (fx - bx0) * scale * squeeze,
                                                        y + (y1 - fy) * scale))


def centred_caps(face, text, cx, cy, cap_height, tracking_em):
    """Capitals of the given cap height, centred on (cx, cy) by the cap-height box and by ink width."""
    upm = face.font["head"].unitsPerEm
    scale = cap_height / face.cap_height
    tracking = tracking_em * upm
    x0, _, x1, _ = _bounds_in_font_units(face, text, tracking)
    left = cx - (x1 - x0) * scale / 2
    return face.outline(text, tracking, lambda fx, fy: (left + (fx - x0) * scale,
                                                        cy + cap_height / 2 - fy * scale))


def sized_text(face, text, height, tracking_em):
    """Lettering whose ink is `height` tall with its top-left ink corner at (0, 0); returns the
    path and its ink width so the caller can place it."""
    upm = face.font["head"].unitsPerEm
    tracking = tracking_em * upm
    x0, y0, x1, y1 = _bounds_in_font_units(face, text, tracking)
    scale = height / (y1 - y0)
    path = face.outline(text, tracking, lambda fx, fy: ((fx - x0) * scale, (y1 - fy) * scale))
    return path, (x1 - x0) * scale


def caps_lockup(words, x, width, baseline, tracking_em, gap_em):
    """Words in capitals on one line, each in its own face, sized so that together they span
    exactly `width` from x with the given letter and word spacing (both in ems of the cap
    height). Returns one path per word, standing on `baseline`, and the cap height chosen."""
    # Every length is linear in the cap height, so measure at a cap height of 1 and scale.
    unit_widths = []
    for face, text in words:
        upm = face.font["head"].unitsPerEm
        x0, _, x1, _ = _bounds_in_font_units(face, text, tracking_em * upm)
        unit_widths.append((x1 - x0) / face.cap_height)
    cap = width / (sum(unit_widths) + gap_em * (len(words) - 1))

    paths = []
    left = x
    for (face, text), unit_width in zip(words, unit_widths):
        upm = face.font["head"].unitsPerEm
        tracking = tracking_em * upm
        scale = cap / face.cap_height
        x0, _, _, _ = _bounds_in_font_units(face, text, tracking)
        paths.append(face.outline(text, tracking, lambda fx, fy, l=left, s=scale, o=x0:
                                  (l + (fx - o) * s, baseline - fy * s)))
        left += unit_width * cap + gap_em * cap
    return paths, cap
