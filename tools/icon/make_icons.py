#!/usr/bin/env python3
"""Draws the game's icon from its shape description (dist/linux/icon.json, the promoted icons'
format: a rounded tile with a vertical gradient and circles, rings and rounded rectangles in
fractions of the tile) as a scalable SVG, and the PNG sizes from that SVG with rsvg-convert.
No picture is kept in the repository: the build runs this.

Usage: make_icons.py DESCRIPTION OUT_DIR [SIZE ...]
writes OUT_DIR/motorbike.svg and OUT_DIR/<size>/motorbike.png for every SIZE.
"""
import json
import os
import shutil
import subprocess
import sys


def svg_of(desc):
    side = float(desc.get("size", 512))
    radius = float(desc.get("radius", 0))
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{side:g}" height="{side:g}" '
           f'viewBox="0 0 {side:g} {side:g}">',
           '<defs><linearGradient id="tile" x1="0" y1="0" x2="0" y2="1">'
           f'<stop offset="0" stop-color="{desc["top"]}"/>'
           f'<stop offset="1" stop-color="{desc["bottom"]}"/></linearGradient>'
           f'<clipPath id="round"><rect width="{side:g}" height="{side:g}" rx="{radius:g}"/></clipPath></defs>',
           '<g clip-path="url(#round)">',
           f'<rect width="{side:g}" height="{side:g}" fill="url(#tile)"/>']
    for i, shape in enumerate(desc.get("shapes", [])):
        colour = shape.get("color", "#ffffff")
        if "circle" in shape:
            x, y, r = (float(v) * side for v in shape["circle"])
            out.append(f'<circle cx="{x:g}" cy="{y:g}" r="{r:g}" fill="{colour}"/>')
        elif "ring" in shape:
            x, y, r, w = (float(v) * side for v in shape["ring"])
            out.append(f'<circle cx="{x:g}" cy="{y:g}" r="{r - w / 2:g}" fill="none" '
                       f'stroke="{colour}" stroke-width="{w:g}"/>')
        elif "rect" in shape:
            x, y, w, h = (float(v) * side for v in shape["rect"])
            rx = float(shape.get("radius", 0)) * side / float(desc.get("size", 512))
            out.append(f'<rect x="{x:g}" y="{y:g}" width="{w:g}" height="{h:g}" rx="{rx:g}" '
                       f'fill="{colour}"/>')
        else:
            raise SystemExit(f"icon: shapes/{i}: expected circle, ring or rect")
    out.append("</g></svg>")
    return "\n".join(out) + "\n"


def main():
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    desc_path, out_dir, sizes = sys.argv[1], sys.argv[2], [int(s) for s in sys.argv[3:]]
    with open(desc_path, encoding="utf-8") as f:
        desc = json.load(f)
    os.makedirs(out_dir, exist_ok=True)
    svg = os.path.join(out_dir, "motorbike.svg")
    with open(svg, "w", encoding="utf-8") as f:
        f.write(svg_of(desc))
    if sizes:
        tool = shutil.which("rsvg-convert")
        if not tool:
            raise SystemExit("icon: rsvg-convert is missing (scripts/setup installs librsvg2-bin)")
        for size in sizes:
            os.makedirs(os.path.join(out_dir, str(size)), exist_ok=True)
            subprocess.run([tool, "-w", str(size), "-h", str(size), "-o",
                            os.path.join(out_dir, str(size), "motorbike.png"), svg], check=True)


if __name__ == "__main__":
    main()
