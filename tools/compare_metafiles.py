#!/usr/bin/python3
"""Draws every WMF and EMF of some folders with Lumbrix's player and with LibreOffice, at the same
pixel size, scores each pair and writes a side-by-side page per file and an index, worst first.

    tools/compare_metafiles.py --renderer build/lumbrix_render_metafile --out /tmp/cmp FOLDER...

The renderer is bench/render_metafile.cpp (cmake -DLUMBRIX_BENCH=ON, target
lumbrix_render_metafile). LibreOffice draws through its graphic filters (the picture alone, not
a page), driven over UNO. Needs Debian's libreoffice-draw, python3-uno, python3-numpy,
python3-pil and python3-skimage; not part of the test suite. Nothing it writes belongs in the
repository: give it an output folder outside it.

The score is the structural similarity (SSIM) of the two drawings in grey, both reduced to at
most 600 pixels on the longer side, so that antialiasing and hinting weigh little; 1 is equal.
A file one side cannot draw scores 0. --only NAME... redoes some files; --keep reuses the renders
already in the output folder.
"""

import argparse
import html
import json
import os
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import numpy as np
from PIL import Image, ImageChops, ImageDraw, ImageOps
from skimage.metrics import structural_similarity

SUFFIXES = {".wmf", ".emf"}
SCORE_SIDE = 600


class LibreOffice:
    """One headless LibreOffice, reached over a pipe, that renders graphics with its filters."""

    def __init__(self, workdir):
        import uno  # python3-uno; imported here so that --help works without it

        self.uno = uno
        self.pipe = "lumbrix_compare_%d" % os.getpid()
        profile = Path(workdir) / "lo-profile"
        self.proc = subprocess.Popen(
            [
                "soffice",
                "-env:UserInstallation=" + profile.as_uri(),
                "--headless",
                "--invisible",
                "--nologo",
                "--norestore",
                "--accept=pipe,name=%s;urp;" % self.pipe,
            ],
            stdout=subprocess.DEVNULL,
            stderr=subprocess.DEVNULL,
        )
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
        url = "uno:pipe,name=%s;urp;StarOffice.ComponentContext" % self.pipe
        for _ in range(120):
            try:
                self.ctx = resolver.resolve(url)
                break
            except Exception:
                if self.proc.poll() is not None:
                    raise RuntimeError("LibreOffice stopped before it could be reached")
                time.sleep(0.5)
        else:
            raise RuntimeError("LibreOffice could not be reached")
        self.provider = self.ctx.ServiceManager.createInstanceWithContext(
            "com.sun.star.graphic.GraphicProvider", self.ctx
        )

    def prop(self, name, value):
        p = self.uno.createUnoStruct("com.sun.star.beans.PropertyValue")
        p.Name = name
        p.Value = value
        return p

    def render(self, source, target, width, height):
        graphic = self.provider.queryGraphic((self.prop("URL", Path(source).resolve().as_uri()),))
        if graphic is None:
            raise RuntimeError("LibreOffice cannot read it")
        filter_data = self.uno.Any(
            "[]com.sun.star.beans.PropertyValue",
            (self.prop("PixelWidth", width), self.prop("PixelHeight", height)),
        )
        self.provider.storeGraphic(
            graphic,
            (
                self.prop("URL", Path(target).resolve().as_uri()),
                self.prop("MimeType", "image/png"),
                self.prop("FilterData", filter_data),
            ),
        )

    def close(self):
        try:
            desktop = self.ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", self.ctx)
            desktop.terminate()
        except Exception:
            pass
        try:
            self.proc.wait(timeout=20)
        except subprocess.TimeoutExpired:
            self.proc.kill()


def on_white(path):
    """The picture flattened onto white, as RGB."""
    image = Image.open(path)
    image.load()
    if image.mode in ("RGBA", "LA", "P"):
        image = image.convert("RGBA")
        page = Image.new("RGBA", image.size, "white")
        page.alpha_composite(image)
        image = page
    return image.convert("RGB")


def reduced(image, size):
    return image.resize(size, Image.LANCZOS) if image.size != size else image


def score(ours, theirs):
    w, h = ours.size
    f = min(1.0, SCORE_SIDE / max(w, h))
    size = (max(8, round(w * f)), max(8, round(h * f)))
    a = np.asarray(reduced(ours, size).convert("L"), dtype=np.float64)
    b = np.asarray(reduced(theirs, size).convert("L"), dtype=np.float64)
    return float(structural_similarity(a, b, data_range=255))


def side_by_side(ours, theirs, path):
    """Ours, LibreOffice's and their difference in a row, for viewing as one picture."""
    w, h = ours.size
    f = min(1.0, 700 / max(w, h))
    size = (max(1, round(w * f)), max(1, round(h * f)))
    a, b = reduced(ours, size), reduced(theirs, size)
    diff = ImageOps.invert(ImageChops.difference(a, b).convert("L")).convert("RGB")
    sheet = Image.new("RGB", (size[0] * 3 + 40, size[1] + 24), (128, 128, 128))
    draw = ImageDraw.Draw(sheet)
    for i, (img, label) in enumerate(((a, "Lumbrix"), (b, "LibreOffice"), (diff, "difference"))):
        x = 10 + i * (size[0] + 10)
        sheet.paste(img, (x, 20))
        draw.text((x, 4), label, fill="black")
    sheet.save(path)


PAGE = """<!doctype html><meta charset="utf-8"><title>{name}</title>
<style>body{{font:14px sans-serif;background:#888}} img{{max-width:48vw;background:white;border:1px solid #444}}
td{{vertical-align:top}}</style>
<p><a href="index.html">index</a> &middot; {name} &middot; SSIM {score} &middot; {size} px &middot; {note}</p>
<table><tr><th>Lumbrix</th><th>LibreOffice</th></tr>
<tr><td><img src="{ours}"></td><td><img src="{theirs}"></td></tr>
<tr><th colspan="2">difference</th></tr><tr><td colspan="2"><img src="{diff}"></td></tr></table>
"""


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("folders", nargs="+", type=Path)
    parser.add_argument("--renderer", required=True, type=Path, help="lumbrix_render_metafile")
    parser.add_argument("--out", required=True, type=Path)
    parser.add_argument("--only", nargs="*", default=None, help="file names to redo")
    parser.add_argument("--keep", action="store_true", help="reuse LibreOffice's renders already made")
    args = parser.parse_args()

    files = sorted(p for folder in args.folders for p in folder.iterdir() if p.suffix.lower() in SUFFIXES)
    if args.only:
        files = [p for p in files if p.name in args.only]
    out = args.out
    (out / "img").mkdir(parents=True, exist_ok=True)
    results_path = out / "results.json"
    results = json.loads(results_path.read_text()) if results_path.exists() else {}
    env = dict(os.environ, QT_QPA_PLATFORM=os.environ.get("QT_QPA_PLATFORM", "offscreen"))

    lo = None
    with tempfile.TemporaryDirectory() as work:
        try:
            for n, path in enumerate(files, 1):
                key = "%s/%s" % (path.parent.name, path.name)
                stem = key.replace("/", "__")
                ours = out / "img" / (stem + ".lumbrix.png")
                theirs = out / "img" / (stem + ".libreoffice.png")
                entry = {"file": str(path), "score": 0.0, "note": ""}
                run = subprocess.run(
                    [str(args.renderer), str(path), str(ours)], env=env, capture_output=True, text=True, timeout=120
                )
                if run.returncode != 0:
                    entry["note"] = "Lumbrix: " + (run.stderr.strip().splitlines() or ["failed"])[-1]
                    results[key] = entry
                    print("%3d/%d %s: %s" % (n, len(files), key, entry["note"]), flush=True)
                    continue
                width, height = (int(v) for v in run.stdout.split()[-1].split("x"))
                entry["size"] = "%dx%d" % (width, height)
                if not (args.keep and theirs.exists()):
                    try:
                        if lo is None:
                            lo = LibreOffice(work)
                        lo.render(path, theirs, width, height)
                    except Exception as error:  # one file LibreOffice fails on is a result
                        entry["note"] = "LibreOffice: %s" % str(error).splitlines()[0][:200]
                        lo and lo.close()
                        lo = None
                if theirs.exists():
                    a, b = on_white(ours), on_white(theirs)
                    if b.size != a.size:
                        entry["note"] += " LibreOffice drew %dx%d" % b.size
                    b = b.resize(a.size, Image.LANCZOS) if b.size != a.size else b
                    entry["score"] = score(a, b)
                    side_by_side(a, b, out / "img" / (stem + ".sheet.png"))
                results[key] = entry
                print("%3d/%d %s: %.3f %s" % (n, len(files), key, entry["score"], entry["note"]), flush=True)
        finally:
            if lo is not None:
                lo.close()

    results_path.write_text(json.dumps(results, indent=1, sort_keys=True))
    rows = []
    for key, entry in sorted(results.items(), key=lambda kv: kv[1]["score"]):
        stem = key.replace("/", "__")
        page = stem + ".html"
        (out / page).write_text(
            PAGE.format(
                name=html.escape(key),
                score="%.3f" % entry["score"],
                size=entry.get("size", "?"),
                note=html.escape(entry["note"]),
                ours="img/%s.lumbrix.png" % stem,
                theirs="img/%s.libreoffice.png" % stem,
                diff="img/%s.sheet.png" % stem,
            )
        )
        rows.append(
            '<tr><td>%.3f</td><td><a href="%s">%s</a></td><td>%s</td><td>%s</td></tr>'
            % (entry["score"], page, html.escape(key), entry.get("size", ""), html.escape(entry["note"]))
        )
    (out / "index.html").write_text(
        '<!doctype html><meta charset="utf-8"><title>WMF/EMF: Lumbrix and LibreOffice</title>'
        "<style>body{font:14px sans-serif} td{padding:0 1em}</style>"
        "<h1>%d files, worst first</h1><table><tr><th>SSIM</th><th>file</th><th>pixels</th><th>note</th></tr>%s</table>"
        % (len(results), "\n".join(rows))
    )
    print("index: %s" % (out / "index.html"))


if __name__ == "__main__":
    sys.exit(main())
