"""A minimal SVG writer for pictures that JUCE's SVG parser has to read.

It emits only what that parser handles well: paths with solid or gradient fills, fill opacity and
user-space gradients. Pictures meant only for rasterising (the PNG sources) may add raw markup.
"""

from shapes import fmt, union_bounds


class Svg:
    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.defs = []
        self.body = []
        self.paths = []

    def linear_gradient(self, gid, x1, y1, x2, y2, stops):
        self.defs.append(
            f'<linearGradient id="{gid}" gradientUnits="userSpaceOnUse" x1="{fmt(x1)}" y1="{fmt(y1)}" '
            f'x2="{fmt(x2)}" y2="{fmt(y2)}">{self._stops(stops)}</linearGradient>')
        return f"url(#{gid})"

    def radial_gradient(self, gid, cx, cy, r, stops):
        self.defs.append(
            f'<radialGradient id="{gid}" gradientUnits="userSpaceOnUse" cx="{fmt(cx)}" cy="{fmt(cy)}" '
            f'r="{fmt(r)}">{self._stops(stops)}</radialGradient>')
        return f"url(#{gid})"

    @staticmethod
    def _stops(stops):
        out = []
        for stop in stops:
            offset, colour = stop[0], stop[1]
            opacity = stop[2] if len(stop) > 2 else None
            extra = f' stop-opacity="{fmt(opacity)}"' if opacity is not None else ""
            out.append(f'<stop offset="{fmt(offset)}" stop-color="{colour}"{extra}/>')
        return "".join(out)

    def path(self, path, fill, opacity=None):
        self.paths.append(path)
        extra = f' fill-opacity="{fmt(opacity)}"' if opacity is not None else ""
        self.body.append(f'<path d="{path.d()}" fill="{fill}"{extra}/>')

    def raw(self, markup, defs=None):
        if defs:
            self.defs.append(defs)
        self.body.append(markup)

    def check_fills_box(self, name):
        x0, y0, x1, y1 = union_bounds(self.paths)
        tolerance = 1e-3
        if (abs(x0) > tolerance or abs(y0) > tolerance
                or abs(x1 - self.width) > tolerance or abs(y1 - self.height) > tolerance):
            raise SystemExit(f"{name}: content spans ({x0:.4f}, {y0:.4f})-({x1:.4f}, {y1:.4f}), "
                             f"not the declared {self.width} x {self.height}")

    def text(self):
        w, h = fmt(self.width), fmt(self.height)
        defs = f"<defs>{''.join(self.defs)}</defs>" if self.defs else ""
        return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" '
                f'viewBox="0 0 {w} {h}">{defs}{"".join(self.body)}</svg>\n')
