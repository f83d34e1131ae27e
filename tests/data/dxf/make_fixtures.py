#!/usr/bin/python3
"""Writes the DXF fixtures of the DXF import tests with ezdxf.

Usage: make_fixtures.py OUTPUT_FOLDER

Every drawing is written with LF line ends as NAME.dxf and, for the small
ones, also as NAME_crlf.dxf (CR LF) and NAME_cr.dxf (lone CR).
"""
import math
import os
import sys

import ezdxf


def new_doc():
    doc = ezdxf.new("R2000")
    return doc, doc.modelspace()


def add_faces(msp, layer="FACES", layer2="FACES2"):
    # A square (two triangles), a triangle given with its last corner
    # repeated (one triangle, edge 2 invisible) and a square on another layer.
    msp.add_3dface([(0, 0, 0), (10, 0, 0), (10, 10, 0), (0, 10, 0)], dxfattribs={"layer": layer})
    msp.add_3dface([(0, 0, 5), (10, 0, 5), (10, 10, 5), (10, 10, 5)],
                   dxfattribs={"layer": layer, "invisible": 2})
    msp.add_3dface([(20, 0, 0), (30, 0, 0), (30, 0, 10), (20, 0, 10)], dxfattribs={"layer": layer2})


def add_polyline(msp, layer="POLY"):
    # A closed L-shaped hexagon in a slanted plane: four triangles.
    pts = [(0, 0), (40, 0), (40, 10), (10, 10), (10, 30), (0, 30)]
    msp.add_polyline3d([(x, y, 0.5 * x + 2) for x, y in pts], close=True, dxfattribs={"layer": layer})
    # An open 3D polyline, which is not taken.
    msp.add_polyline3d([(0, 0, 0), (5, 5, 5), (9, 0, 3)], dxfattribs={"layer": "OPEN"})


def add_mesh(msp, layer="MESH", m=3, n=4, close_n=False):
    # A wavy m x n grid: 2 (m-1)(n-1) triangles, 2 (m-1) more closed in N.
    mesh = msp.add_polymesh(size=(m, n), dxfattribs={"layer": layer})
    for i in range(m):
        for j in range(n):
            if close_n:
                a = 2 * math.pi * j / n
                mesh.set_mesh_vertex((i, j), (10 * math.cos(a), 10 * math.sin(a), 7 * i))
            else:
                mesh.set_mesh_vertex((i, j), (10 * j, 10 * i, (i * j) % 3))
    if close_n:
        mesh.close(False, True)


def add_polyface(msp, layer="PFACE"):
    # A cube of six quadrilaterals: twelve triangles.
    v = [(0, 0, 0), (5, 0, 0), (5, 5, 0), (0, 5, 0), (0, 0, 5), (5, 0, 5), (5, 5, 5), (0, 5, 5)]
    quads = [(0, 3, 2, 1), (4, 5, 6, 7), (0, 1, 5, 4), (1, 2, 6, 5), (2, 3, 7, 6), (3, 0, 4, 7)]
    pf = msp.add_polyface(dxfattribs={"layer": layer})
    pf.append_faces([[v[k] for k in q] for q in quads])


def add_lines(msp):
    msp.add_line((0, 0, 0), (1, 1, 1), dxfattribs={"layer": "LINES"})
    msp.add_line((1, 1, 1), (2, 0, 1), dxfattribs={"layer": "LINES"})


def write(folder, name, doc, variants=True):
    path = os.path.join(folder, name + ".dxf")
    doc.saveas(path)
    with open(path, "rb") as f:
        data = f.read().replace(b"\r\n", b"\n")
    with open(path, "wb") as f:
        f.write(data)
    if variants:
        with open(os.path.join(folder, name + "_crlf.dxf"), "wb") as f:
            f.write(data.replace(b"\n", b"\r\n"))
        with open(os.path.join(folder, name + "_cr.dxf"), "wb") as f:
            f.write(data.replace(b"\n", b"\r"))


def many_faces(count, quads=False):
    doc, msp = new_doc()
    for k in range(count):
        x, y = (k % 100) * 2, (k // 100) * 2
        last = (x, y + 1, 0) if quads else (x + 1, y + 1, 0)
        msp.add_3dface([(x, y, 0), (x + 1, y, 0), (x + 1, y + 1, 0), last], dxfattribs={"layer": "MANY"})
    return doc


def main():
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)

    def tube(msp):
        add_mesh(msp, layer="TUBE", m=3, n=6, close_n=True)

    drawings = [
        ("faces", [add_faces], True),
        ("polyline", [add_polyline], True),
        ("mesh", [add_mesh, tube], True),
        ("polyface", [add_polyface], True),
        # One entity kind per layer, lines between them.
        ("all", [add_faces, add_lines, add_polyline, add_mesh, add_polyface], True),
        ("lines", [add_lines], False),
    ]
    for name, parts, variants in drawings:
        doc, msp = new_doc()
        for add in parts:
            add(msp)
        write(folder, name, doc, variants)

    write(folder, "many1001", many_faces(1001), variants=False)
    write(folder, "many1002", many_faces(1002), variants=False)
    write(folder, "quads1001", many_faces(1001, quads=True), variants=False)


if __name__ == "__main__":
    main()
