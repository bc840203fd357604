#!/usr/bin/python3
"""Draws every picture the plug-in embeds and writes it to src/resources/art.

    /usr/bin/python3 tools/art/generate.py

SVGs are written directly; the two PNGs are drawn as SVG and rasterised with rsvg-convert at
their exact pixel size. Each picture must keep the size the editor lays it out at, and each SVG
must fill its declared box, because JUCE sizes a drawable from its content: the script stops
with an error when one does not.

One identity runs through all of it: deep greens behind, the light greens of the palette for
lettering and highlights, and the two embedded typefaces (Sofia Sans for labels and the maker's
name, Fredoka for the product name).
"""

import math
import os
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from lettering import Face, caps_lockup, centred_caps, fitted_text, sized_text  # noqa: E402
from shapes import (arc_band, circle, circle_span, fit_to_box, polygon, rect, region_between,  # noqa: E402
                    ring, rounded_polygon, rounded_rect, rounded_rect_bottom, wave)
from svgdoc import Svg  # noqa: E402

OUT_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "src", "resources", "art")

WHITE = "#FFFFFF"
BLACK = "#000000"
GREEN_DEEP = "#10210A"
GREEN_DARK = "#2C5B0C"
GREEN_MID = "#3F6A16"
GREEN_SOFT = "#528436"
GREEN_LINE = "#8BC057"
GREEN = "#7BEB4F"          # paletteGreen
LIGHT_GREEN = "#CAF9A7"    # paletteLightGreen
LIGHT_GREY = "#C9C9CA"     # paletteLightGrey
LOGO_GREY = "#A3A3A5"

LIGHT = Face("SofiaSans-Light.ttf")
REGULAR = Face("SofiaSans-Regular.ttf")
BOLD = Face("SofiaSans-Bold.ttf")
FREDOKA = Face("Fredoka.ttf")


# ---------------------------------------------------------------------------------------------
# Shared motifs

def maker_mark(cx, cy, r):
    """The maker's emblem: a ring holding a pool of water whose surface is a low swell.
    Returns (ring, water) so each part can take its own colour."""
    thickness = r * 0.17
    pool = r - thickness - r * 0.13
    top, bottom = circle_span(cx, cy, pool)
    surface = wave(cy + r * 0.05, r * 0.11, r * 1.7, phase=0.6)
    water = region_between(lambda x: max(surface(x), top(x)), bottom, cx - pool, cx + pool, steps=96)
    return ring(cx, cy, r, r - thickness), water


def maker_logo(svg, width, height, mark_colour, water_colour, name_colour, audio_colour=None):
    """The maker's lock-up: emblem on the left, the name filling the rest. With audio_colour the
    name reads "QUENNEL AUDIO", the second word lighter."""
    r = height / 2
    ring_path, water = maker_mark(r, r, r)
    svg.path(ring_path, mark_colour)
    svg.path(water, water_colour)
    left = height + height * 0.3
    if audio_colour is None:
        svg.path(fitted_text(BOLD, "QUENNEL", left, height * 0.22, width - left, height * 0.6), name_colour)
        return
    words, cap = caps_lockup([(BOLD, "QUENNEL"), (REGULAR, "AUDIO")], left, width - left, 0, 0.1, 0.6)
    for path, colour in zip(words, (name_colour, audio_colour)):
        svg.path(path.mapped(lambda x, y, c=cap: (x, y + (height + c) / 2)), colour)


def swell_layers(svg, width, bottom_fn, layers):
    """Overlapping bands of water, back to front; each layer is (baseline, amplitude, wavelength,
    phase, fill, opacity)."""
    for baseline, amplitude, wavelength, phase, fill, opacity in layers:
        surface = wave(baseline, amplitude, wavelength, phase, harmonic=0.25)
        svg.path(region_between(surface, bottom_fn, 0, width, steps=int(width)), fill, opacity)


# ---------------------------------------------------------------------------------------------
# Section art: titles, captions, arrows

def title(word, width):
    svg = Svg(width, 30)
    svg.path(rounded_rect(0, 0, width, 30, 6), GREEN_MID)
    face = svg.linear_gradient("face", 0, 1, 0, 29, [(0, "#1E3A12"), (1, GREEN_DEEP)])
    svg.path(rounded_rect(1, 1, width - 2, 28, 5), face)
    svg.path(centred_caps(BOLD, word, width / 2, 15.5, 10, 0.2), LIGHT_GREEN)
    return svg


def caption(word, width):
    svg = Svg(width, 7)
    svg.path(fitted_text(REGULAR, word, 0, 0, width, 7), GREEN_LINE)
    return svg


def big_arrow(direction, colour):
    points = [(16, 0), (16, 30), (0, 15)] if direction == "left" else [(0, 0), (16, 15), (0, 30)]
    svg = Svg(16, 30)
    svg.path(rounded_polygon(points, 2.0), colour)
    return svg


def small_arrow(direction):
    points = [(7, 0), (7, 12), (0, 6)] if direction == "left" else [(0, 0), (7, 6), (0, 12)]
    svg = Svg(7, 12)
    svg.path(rounded_polygon(points, 1.0), WHITE)
    return svg


# ---------------------------------------------------------------------------------------------
# Top bar: title lock-up and the small white icons (white so the sections can recolour them)

def title_divider():
    svg = Svg(1, 20)
    svg.path(rect(0, 0, 1, 20), GREEN_LINE)
    return svg


def product_line():
    svg = Svg(52, 9)
    svg.path(fitted_text(REGULAR, "VELTRUNE", 0, 0, 52, 9), LIGHT_GREY)
    return svg


def product_name(opacity=None):
    svg = Svg(89, 16)
    svg.path(fitted_text(FREDOKA, "lowtide", 0, 0, 89, 16), LIGHT_GREEN, opacity)
    return svg


def icon(width, height, paths):
    svg = Svg(width, height)
    for p in fit_to_box(paths, 0, 0, width, height):
        svg.path(p, WHITE)
    return svg


def refresh_icon():
    band = arc_band(0, 0, 4.5, 3.25, -50, 215, steps=64)
    tip_angle = math.radians(-50)
    along = (-math.sin(tip_angle), math.cos(tip_angle))  # direction of travel at the open end
    out = (math.cos(tip_angle), math.sin(tip_angle))
    mid = 3.875
    base = (mid * out[0], mid * out[1])
    head = polygon([(base[0] + out[0] * 1.9, base[1] + out[1] * 1.9),
                    (base[0] - out[0] * 1.9, base[1] - out[1] * 1.9),
                    (base[0] - along[0] * 2.2, base[1] - along[1] * 2.2)])
    return icon(9, 9, [band, head])


def target_icon():
    return icon(8, 8, [ring(4, 4, 4, 3.05), circle(4, 4, 1.35)])


def reverb_icon():
    heights = [11, 8.2, 6.0, 4.4, 3.2, 2.2]
    bar, gap = 1.8, 1.44
    bars = [rounded_rect(i * (bar + gap), (11 - h) / 2, bar, h, bar / 2) for i, h in enumerate(heights)]
    return icon(18, 11, bars)


def forward_icon():
    first = rounded_polygon([(0, 0), (6.6, 5.5), (0, 11)], 0.7)
    second = rounded_polygon([(6.0, 0), (12.6, 5.5), (6.0, 11)], 0.7)
    stop = rounded_rect(14.1, 0, 1.9, 11, 0.5)
    return icon(16, 11, [first, second, stop])


def spindown_icon():
    arc = arc_band(3.5, 3.6, 3.5, 2.3, 180, 360, steps=48)
    shaft = rect(5.8, 3.6, 1.2, 5.6)
    head = rounded_polygon([(3.7, 8.9), (9.1, 8.9), (6.4, 13.0)], 0.35)
    return icon(9, 13, [arc, shaft, head])


# ---------------------------------------------------------------------------------------------
# Info bar and ad card

def small_logo(hover):
    svg = Svg(56, 13)
    if hover:
        maker_logo(svg, 56, 13, WHITE, WHITE, WHITE)
    else:
        maker_logo(svg, 56, 13, GREEN_LINE, GREEN_LINE, LOGO_GREY)
    return svg


def large_logo():
    svg = Svg(135, 30)
    maker_logo(svg, 135, 30, GREEN_MID, "#5DAF34", "#16240F", "#4D6B3C")
    return svg


def product_icon():
    size, radius = 71, 16
    svg = Svg(size, size)
    body = svg.linear_gradient("body", 0, 0, size, size, [(0, "#3C7A1B"), (1, "#0F2607")])
    svg.path(rounded_rect(0, 0, size, size, radius), body)
    svg.path(circle(49, 21, 11), LIGHT_GREEN, 0.18)
    svg.path(circle(49, 21, 7.5), LIGHT_GREEN)
    bottom = rounded_rect_bottom(0, size, size, radius)
    swell_layers(svg, size, bottom, [
        (41, 2.4, 46, 0.4, LIGHT_GREEN, 0.35),
        (48, 2.8, 40, 2.2, GREEN, 0.85),
        (56, 2.2, 52, 4.0, LIGHT_GREEN, 1.0),
    ])
    return svg


# ---------------------------------------------------------------------------------------------
# Waveform bars: one bar, dark at both ends and bright on its centre line

def waveform_bar(mid, bright, centre):
    svg = Svg(5, 178)
    fill = svg.linear_gradient("bar", 0, 0, 0, 178, [
        (0, "#282629", 0.9), (0.085, mid, 0.55), (0.265, bright), (0.5, centre),
        (0.755, bright), (0.905, mid, 0.55102), (1, "#282629", 0.9)])
    svg.path(rect(0, 0, 5, 178), fill)
    return svg


# ---------------------------------------------------------------------------------------------
# Full-window art

def faded_rectangle():
    svg = Svg(742, 107)
    fill = svg.linear_gradient("fade", 0, 0, 0, 107, [(0, BLACK, 0.62), (0.55, BLACK, 0.22), (1, BLACK, 0)])
    svg.path(rect(0, 0, 742, 107), fill)
    return svg


def splash():
    width, height = 743, 446
    # The window shows this picture shifted 16 left and 5 up over a white fill, so its visible
    # centre is (387, 228) and the window's right 15 and bottom 5 pixels stay white. The water
    # therefore dissolves into white towards the bottom and, symmetrically, towards both sides.
    cx = 387
    svg = Svg(width, height)
    sky = svg.linear_gradient("sky", 0, 0, 0, height, [(0, WHITE), (0.6, "#F4FBEF"), (1, "#E2F3D6")])
    svg.path(rect(0, 0, width, height), sky)
    halo = svg.radial_gradient("halo", cx, 190, 250, [(0, LIGHT_GREEN, 0.55), (1, LIGHT_GREEN, 0)])
    svg.path(rect(0, 0, width, height), halo)
    svg.path(circle(cx + 190, 92, 26), LIGHT_GREEN, 0.7)
    swell_layers(svg, width, lambda x: height, [
        (304, 7, 260, 0.3, LIGHT_GREEN, 0.75),
        (328, 8, 210, 2.1, GREEN, 0.55),
        (354, 7, 300, 4.2, GREEN_SOFT, 0.9),
        (380, 6, 240, 1.2, GREEN_DARK, 1.0),
    ])

    svg.path(centred_caps(REGULAR, "VELTRUNE", cx, 146, 15, 0.5), GREEN_MID)
    name, name_width = sized_text(FREDOKA, "lowtide", 72, 0.01)
    svg.path(name.mapped(lambda x, y: (cx - name_width / 2 + x, 168 + y)), "#1B3F0D")
    svg.path(centred_caps(LIGHT, "LIVE INPUT, SLOWED DOWN", cx, 268, 10, 0.32), GREEN_SOFT)

    maker, maker_width = sized_text(BOLD, "QUENNEL AUDIO", 8.5, 0.28)
    mark_radius, gap, line = 8, 7, 405
    left = cx - (2 * mark_radius + gap + maker_width) / 2
    mark_ring, water = maker_mark(left + mark_radius, line, mark_radius)
    svg.path(mark_ring, LIGHT_GREEN)
    svg.path(water, LIGHT_GREEN)
    svg.path(maker.mapped(lambda x, y: (left + 2 * mark_radius + gap + x, line - 4.25 + y)), LIGHT_GREEN)

    mist = [(0, WHITE, 1), (1, WHITE, 0)]
    svg.path(rect(0, 0, 88, height), svg.linear_gradient("mistLeft", 31, 0, 88, 0, mist))
    svg.path(rect(686, 0, width - 686, height), svg.linear_gradient("mistRight", width, 0, 686, 0, mist))
    svg.path(rect(0, 418, width, height - 418), svg.linear_gradient("mistBottom", 0, height, 0, 418, mist))
    return svg


def static_background():
    """The main screen's backdrop, drawn for rasterising: a quiet dark field that marks the
    bands the screen lays its sections on (top bar, waveform lane, control area)."""
    width, height = 742, 446
    svg = Svg(width, height)
    base = svg.linear_gradient("base", 0, 0, 0, height, [(0, "#0B110A"), (1, "#060806")])
    svg.path(rect(0, 0, width, height), base)
    glow = svg.radial_gradient("glow", 371, 520, 430, [(0, "#1D4510", 0.85), (0.6, "#12290A", 0.35),
                                                        (1, "#0B150A", 0)])
    svg.path(rect(0, 213, width, height - 213), glow)
    bar = svg.linear_gradient("bar", 0, 0, 0, 39, [(0, "#16230F"), (1, "#0E170B")])
    svg.path(rect(0, 0, width, 39), bar)
    svg.path(rect(0, 39, width, 1), "#2A4220")
    lane = svg.linear_gradient("lane", 0, 76, 0, 213, [(0, "#050805"), (0.5, "#0A1208"), (1, "#050805")])
    svg.path(rect(0, 76, width, 137), lane)
    for x in range(0, width, 53):
        svg.path(rect(x + 26, 77, 1, 135), "#0F1A0C")
    svg.path(rect(0, 144, width, 1), "#15240F")
    svg.path(rect(0, 76, width, 1), "#1C2E15")
    svg.path(rect(0, 212, width, 1), "#1C2E15")
    svg.raw('<rect width="742" height="446" filter="url(#grain)" opacity="0.05"/>',
            defs='<filter id="grain" x="0" y="0" width="100%" height="100%">'
                 '<feTurbulence type="fractalNoise" baseFrequency="0.9" numOctaves="2" seed="7"/>'
                 '<feColorMatrix type="saturate" values="0"/></filter>')
    return svg


def ad_background():
    """The ad card, drawn for rasterising: a white card with a pale green head and a low swell
    along its foot; the corners outside the card stay transparent."""
    width, height, radius = 522, 443, 18
    svg = Svg(width, height)
    svg.path(rounded_rect(0, 0, width, height, radius), "#D5E3CB")
    svg.path(rounded_rect(1, 1, width - 2, height - 2, radius - 1), WHITE)
    head = svg.linear_gradient("head", 0, 0, 0, 120, [(0, "#EAF7E0"), (1, WHITE)])
    svg.path(rounded_rect(1, 1, width - 2, 119, radius - 1), head)
    svg.path(rect(60, 110, width - 120, 1), "#DDEBD2")
    bottom = rounded_rect_bottom(1, width - 2, height - 1, radius - 1)
    swell_layers(svg, width, bottom, [
        (372, 5, 230, 0.5, "#EEF8E7", 1.0),
        (392, 5, 180, 2.4, "#E1F2D4", 1.0),
        (414, 4, 260, 4.4, "#D2EBC0", 1.0),
    ])
    return svg


# ---------------------------------------------------------------------------------------------

SVG_ASSETS = {
    "title_speed.svg": lambda: title("SPEED", 119),
    "title_pitch.svg": lambda: title("PITCH", 110),
    "title_stretch.svg": lambda: title("STRETCH", 167),
    "title_window.svg": lambda: title("WINDOW", 165),
    "speed_semitone_label.svg": lambda: caption("SEMITONES", 50),
    "pitch_semitone_label.svg": lambda: caption("SEMITONES", 50),
    "stretch_factor_label.svg": lambda: caption("FACTOR", 30),
    "big_white_arrow_left.svg": lambda: big_arrow("left", WHITE),
    "big_white_arrow_right.svg": lambda: big_arrow("right", WHITE),
    "big_black_arrow_left.svg": lambda: big_arrow("left", BLACK),
    "big_black_arrow_right.svg": lambda: big_arrow("right", BLACK),
    "small_black_arrow_left.svg": lambda: small_arrow("left"),
    "small_black_arrow_right.svg": lambda: small_arrow("right"),
    "plugin_title_divider.svg": title_divider,
    "plugin_title_product_line.svg": product_line,
    "plugin_title_product_name.svg": product_name,
    "plugin_title_product_name_bg.svg": lambda: product_name(opacity=0.25),
    "small_white_refresh_icon.svg": refresh_icon,
    "small_white_target_icon.svg": target_icon,
    "small_white_reverb_icon.svg": reverb_icon,
    "small_white_forward_icon.svg": forward_icon,
    "small_white_spindown_icon.svg": spindown_icon,
    "small_logo_name.svg": lambda: small_logo(hover=False),
    "small_logo_name_hover.svg": lambda: small_logo(hover=True),
    "large_logo_name.svg": large_logo,
    "ad_new_icon.svg": product_icon,
    "waveform_green.svg": lambda: waveform_bar("#579A01", "#38AA03", "#C8D096"),
    "waveform_blue.svg": lambda: waveform_bar("#01579A", "#0374AA", "#96C4D0"),
    "waveform_grey.svg": lambda: waveform_bar("#6A6A6A", "#8E8E8E", "#D2D2D2"),
    "faded_rectangle.svg": faded_rectangle,
    "splash_wren_bg.svg": splash,
}

PNG_ASSETS = {
    "static_background.png": static_background,
    "ad_background.png": ad_background,
}


def main():
    os.makedirs(OUT_DIR, exist_ok=True)
    for name, build in SVG_ASSETS.items():
        svg = build()
        svg.check_fills_box(name)
        with open(os.path.join(OUT_DIR, name), "w", encoding="utf-8") as f:
            f.write(svg.text())
    with tempfile.TemporaryDirectory() as tmp:
        for name, build in PNG_ASSETS.items():
            svg = build()
            source = os.path.join(tmp, name + ".svg")
            with open(source, "w", encoding="utf-8") as f:
                f.write(svg.text())
            subprocess.run(["rsvg-convert", "-w", str(svg.width), "-h", str(svg.height),
                            "-o", os.path.join(OUT_DIR, name), source], check=True)


if __name__ == "__main__":
    main()
