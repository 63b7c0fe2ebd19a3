#!/usr/bin/python3
"""Writes the floor-plan example: an office floor as an architect's DXF drawing, and beside it
the files that turn it into a deck and check the result.

The floor is 60 m x 24 m, 3 m from floor to ceiling. A 30 cm concrete facade with ribbon
windows surrounds two rows of offices (plasterboard partitions, 10 cm), two corridors 2 m wide
(brick walls, 12 cm) and, between the corridors, a middle zone: a concrete core (25 cm walls:
stairs, two lift shafts, toilets) flanked by six glass meeting rooms (double-glazed partitions
drawn 5 cm thick). At the west end the corridors open into a lobby with a kitchen and a copy
room; a free-standing diagonal screen stands in the lobby. 20 offices (one of them a double
office), 20 doors, 9 windows, 53 walls drawn as pairs of face lines.

How the drawing is made, as an architect draws it (units: millimetres, $INSUNITS 4):
  - a wall is two parallel face lines on its wall layer; walls run through their openings;
  - the facade is two closed polylines, its outer and inner faces;
  - a door is a line on the door layer along the host wall's centre line, across the
    opening; a window likewise on the window layer; door swings are arcs on a layer of
    their own;
  - every office repeats one block (a partition, its door and door swing), inserted along
    the south facade and mirrored (y scale -1) along the north; the partition inside it is
    a nested block inserted with a rotation of 90 degrees; the glass partitions between
    meeting rooms are a block inserted with a rotation of 90 degrees;
  - desks and dimensions are on layers the layer map does not name, the floor outline on
    a slab layer.

Written beside this script (the drawing is committed, so that the example needs no Python):
  office.dxf               the drawing (the same bytes on every run)
  layers.txt               the layer map for one storey (the slab layer ignored: the header's
                           FLOOR and CEILING close the storey)
  layers_storeys.txt       the layer map for a building of storeys (the slab layer a slab)
  header.wvi               the deck header of the single storey (frequency, materials, wall
                           types, floor and ceiling, source, receiver grid)
  building_header.wvi      the deck header of three storeys (no FLOOR line, a roof)
  office_handwritten.wvi   the same floor typed as a planner would: header.wvi's lines and
                           the walls at the drawing's centre lines, centre line to centre line,
                           split around the openings (the diagonal screen left out, as the
                           converter leaves it out)
  office_walls.csv         the walls, doors and windows of the drawing, for the end-to-end test

building.wvi, three storeys of the drawing joined into one deck, is written by the converter
itself: make_building.sh beside this script runs the commands of docs/floorplan.md.

    /usr/bin/python3 examples/floorplan/make_office_dxf.py [OUTPUT_DIR]
"""

import math
import os
import sys

import ezdxf
from ezdxf import units

# Layers of walls: wall type of the deck, thickness (mm), colour in the drawing.
WALL_LAYERS = {
    "A-WALL-FACADE": ("FACADE", 300, 1),
    "A-WALL-CORE": ("CORE", 250, 5),
    "A-WALL-BRICK": ("BRICK", 120, 3),
    "A-WALL-PART": ("DRYWALL", 100, 4),
    "A-WALL-GLAZ": ("GLASSWALL", 50, 150),
}
DOOR_LAYER, WINDOW_LAYER, SWING_LAYER = "A-DOOR", "A-GLAZ", "A-DOOR-SWING"
FURNITURE_LAYER, DIMENSION_LAYER, SLAB_LAYER = "A-FURN", "A-ANNO-DIMS", "A-SLAB"

LENGTH, DEPTH = 60000, 24000  # facade centre lines, mm
WALL_TOP = 3.0  # m: every wall from the floor to the ceiling
DOOR_HEAD = 2.1
WINDOW_SILL, WINDOW_HEAD = 0.9, 2.7
SLAB_CM = 30
STOREY = 3.5  # m from floor to floor in the building example

# Office partitions (x of their centre lines); the double office runs from 30 to 40 m.
PARTITIONS = [5000, 10000, 15000, 20000, 25000, 30000, 40000, 45000, 50000, 55000]
DOOR_OFFSET, DOOR_WIDTH = 500, 1000  # each office's door, from its west partition

HEADER = """{title}
{about}
  Lines that do not begin with a command word are comments. Units: metres, MHz, mW;
  thicknesses and separations in cm. Written by examples/floorplan/make_office_dxf.py.
FREQUENCY 5500
SOURCE_POWER 100
{threshold}  Materials of ITU-R P.2040-3 at the frequency above; mineral wool nearly air.
ITU_MATERIAL CONCRETE concrete
ITU_MATERIAL BRICK    brick
ITU_MATERIAL GYPSUM   plasterboard
ITU_MATERIAL GLASS    glass
ITU_MATERIAL AIR      vacuum
MATERIAL WOOL      1.1    0.1   1.0
  One wall type for each type the layer map names, as thick as the drawing's walls.
WALL_TYPE FACADE   SOLID   CONCRETE 30
WALL_TYPE CORE     SOLID   CONCRETE 25
WALL_TYPE BRICK    SOLID   BRICK 12
WALL_TYPE DRYWALL  LAYERED 3 GYPSUM 1.25 WOOL 7.5 GYPSUM 1.25
WALL_TYPE GLASSWALL LAYERED 3 GLASS 1 AIR 3 GLASS 1
WALL_TYPE WINDOW   LAYERED 3 GLASS 0.6 AIR 1.6 GLASS 0.6
{floor}  The access point on the south corridor's ceiling, a vertical half-wave dipole
POINT ap        30.0   9.0   2.8
SOURCE_LOCATION ap
DIPOLE        0 0 1
{receivers}"""

SINGLE_ABOUT = """\
  Office floor of examples/floorplan/office.dxf: 60 m x 24 m x 3 m, a 5.5 GHz access point
  on the south corridor's ceiling, receivers every metre at 1.2 m over the whole floor."""
BUILDING_ABOUT = """\
  Three storeys of the office floor of examples/floorplan/office.dxf, 3.5 m apart, the
  access point on the first storey's south corridor ceiling."""
SINGLE_THRESHOLD = """\
  35 dB lets rays run the floor's length; the images are kept down to 10 dB below the
  cutoff after their walls' reflection losses (a floor of 120 panels: see docs/deck.md).
ETHRESHOLD 35
PRUNE_BELOW_CUTOFF 10
"""
BUILDING_THRESHOLD = """\
  35 dB, and the images kept down to 10 dB below the cutoff: the 363 panels of three
  storeys take some 15 s of one core and 700 MB.
ETHRESHOLD 35
PRUNE_BELOW_CUTOFF 10
"""
SINGLE_FLOOR = """\
FLOOR CONCRETE 30
CEILING CONCRETE 30 3.0
"""
SINGLE_RECEIVERS = """\
  Receivers every metre, 1.2 m above the floor
POINT rx_sw      0.5   0.5   1.2
POINT rx_ne     59.5  23.5   1.2
RCVRGRID rx_sw rx_ne 100
TBLFILE
"""
BUILDING_FLOOR = """\
WALL_TYPE SLAB     SOLID   CONCRETE 30
  Three storeys 3.5 m apart: the slabs at 0, 3.5 and 7 m come from the drawing's slab
  layer; the roof is the ceiling, 3.5 m above the third storey's slab.
CEILING CONCRETE 30 10.35
"""
BUILDING_RECEIVERS = """\
  Receivers every 2 m, 1.2 m above the second storey's slab: the field reaches them
  through the slab between the storeys.
POINT rx_sw      1.5   1.5   4.85
POINT rx_ne     59.5  23.5   4.85
RCVRGRID rx_sw rx_ne 200
TBLFILE
"""

LAYER_MAP = """# Layer map of examples/floorplan/office.dxf for {what}.
# One line per DXF layer:  LAYER ROLE VALUES   ('#' starts a comment)
#   LAYER wall WALLTYPE BOTTOM TOP       walls of a wall type of the header, BOTTOM to TOP (m)
#   LAYER window WALLTYPE SILL HEAD      openings filled from SILL to HEAD (m)
#   LAYER door HEAD                      openings from the floor to HEAD (m), left open
#   LAYER slab WALLTYPE THICKNESS        closed outlines: a horizontal slab at the storey
#   LAYER ignore                         drawn nowhere, counted in the summary
# The desks (A-FURN) and the dimensions (A-ANNO-DIMS) are named nowhere: the converter
# reports them and leaves them out.
A-WALL-FACADE   wall   FACADE    {walls}  # concrete, 30 cm
A-WALL-CORE     wall   CORE      {walls}  # concrete, 25 cm: stairs, lifts, toilets
A-WALL-BRICK    wall   BRICK     {walls}  # corridor walls, 12 cm
A-WALL-PART     wall   DRYWALL   {walls}  # office partitions, 10 cm
A-WALL-GLAZ     wall   GLASSWALL {walls}  # meeting rooms, double glazing drawn 5 cm
A-GLAZ          window WINDOW    {window}  # ribbon windows in the facade
A-DOOR          door   {door}                # doorways, 1 m wide
A-DOOR-SWING    ignore                    # door leaves and their swings
{slab}"""
SLAB_IGNORED = "A-SLAB          ignore                    # the floor outline: FLOOR/CEILING\n"
SLAB_USED = "A-SLAB          slab   SLAB      {m:g}      # the floor outline: a concrete slab (m)\n"


class Wall:
    """A straight wall of the drawing: its centre line (mm) from (x1, y1) to (x2, y2) as drawn
    (the span both face lines cover), and the span of the grid lines a planner types
    (centre line to centre line of the walls it meets)."""

    def __init__(self, layer, drawn, grid=None):
        self.layer = layer
        self.drawn = drawn
        self.grid = grid if grid is not None else drawn

    @property
    def wall_type(self):
        return WALL_LAYERS[self.layer][0]

    @property
    def thickness(self):
        return WALL_LAYERS[self.layer][1]

    def axis_aligned(self):
        (x1, y1), (x2, y2) = self.drawn
        return x1 == x2 or y1 == y2


def x_wall(layer, y, x1, x2, gx1=None, gx2=None):
    """A wall along x at y, drawn from x1 to x2 (grid span gx1..gx2, default the same)."""
    return Wall(layer, ((x1, y), (x2, y)),
                ((gx1 if gx1 is not None else x1, y), (gx2 if gx2 is not None else x2, y)))


def y_wall(layer, x, y1, y2, gy1=None, gy2=None):
    return Wall(layer, ((x, y1), (x, y2)),
                ((x, gy1 if gy1 is not None else y1), (x, gy2 if gy2 is not None else y2)))


def half(layer):
    return WALL_LAYERS[layer][1] // 2


FAC, CORE, BRICK, PART, GLAZ = (
    "A-WALL-FACADE", "A-WALL-CORE", "A-WALL-BRICK", "A-WALL-PART", "A-WALL-GLAZ")


def facade_walls():
    """The four sides: drawn as two closed polylines; the span both faces cover."""
    h = half(FAC)
    return [x_wall(FAC, 0, h, LENGTH - h, 0, LENGTH),
            x_wall(FAC, DEPTH, h, LENGTH - h, 0, LENGTH),
            y_wall(FAC, 0, h, DEPTH - h, 0, DEPTH),
            y_wall(FAC, LENGTH, h, DEPTH - h, 0, DEPTH)]


def line_walls():
    """The walls drawn line by line in model space (all but the facade, the office
    partitions and the glass partitions, which come from blocks)."""
    walls = []
    # Corridor walls, from the kitchen's and the copy room's partition (x = 5 m, whose far
    # face they reach) to the facade.
    for y in (8000, 16000):
        walls.append(x_wall(BRICK, y, 5000 - half(PART), LENGTH - half(FAC), 5000, LENGTH))
    # Middle zone between the corridors, y 10..14 m: brick end walls at x = 6 and 54 m
    # running through to the glass fronts' outer faces.
    for x in (6000, 54000):
        walls.append(y_wall(BRICK, x, 10000 - half(GLAZ), 14000 + half(GLAZ), 10000, 14000))
    # Glass fronts of the meeting rooms, drawn room by room (collinear pieces that touch).
    for y in (10000, 14000):
        for x1, x2, g1, g2 in ((6000 + half(BRICK), 12000, 6000, 12000), (12000, 18000, None, None),
                               (18000, 24000 - half(CORE), None, 24000),
                               (36000 + half(CORE), 42000, 36000, None), (42000, 48000, None, None),
                               (48000, 54000 - half(BRICK), None, 54000)):
            walls.append(x_wall(GLAZ, y, x1, x2, g1, g2))
    # The core, x 24..36 m: its long walls run through the corners.
    for y in (10000, 14000):
        walls.append(x_wall(CORE, y, 24000 - half(CORE), 36000 + half(CORE), 24000, 36000))
    for x in (24000, 28000, 32000, 36000):
        walls.append(y_wall(CORE, x, 10000 + half(CORE), 14000 - half(CORE), 10000, 14000))
    # Between the two lift shafts, and between the two toilets (brick).
    walls.append(x_wall(CORE, 12000, 28000 + half(CORE), 32000 - half(CORE), 28000, 32000))
    walls.append(x_wall(BRICK, 12000, 32000 + half(CORE), 36000 - half(CORE), 32000, 36000))
    return walls


def glass_partitions():
    return [y_wall(GLAZ, x, 10000 + half(GLAZ), 14000 - half(GLAZ), 10000, 14000)
            for x in (12000, 18000, 42000, 48000)]


def office_partitions():
    south = [y_wall(PART, x, half(FAC), 8000 - half(BRICK), 0, 8000) for x in PARTITIONS]
    north = [y_wall(PART, x, 16000 + half(BRICK), DEPTH - half(FAC), 16000, DEPTH)
             for x in PARTITIONS]
    return south + north


DIAGONAL = Wall(PART, ((1500, 10500), (3500, 12500)))  # the lobby's screen, 45 degrees


def all_walls():
    return facade_walls() + line_walls() + glass_partitions() + office_partitions() + [DIAGONAL]


def doors():
    """(y of the corridor wall, x1, x2) of every office door."""
    return [(y, x + DOOR_OFFSET, x + DOOR_OFFSET + DOOR_WIDTH)
            for y in (8000, 16000) for x in PARTITIONS]


def windows():
    """((x1, y1), (x2, y2)) of every window, on the facade's centre line."""
    ribbons = [((1000, y), (29500, y)) for y in (0, DEPTH)]
    ribbons += [((30500, y), (59000, y)) for y in (0, DEPTH)]
    west = [((0, a), (0, b)) for a, b in ((1500, 6500), (9000, 15000), (17500, 22500))]
    east = [((LENGTH, a), (LENGTH, b)) for a, b in ((1500, 6500), (17500, 22500))]
    return ribbons + west + east


# ---------------------------------------------------------------------------------------
# The drawing


def face_lines(wall):
    """The two face lines of a wall: its centre line moved by half its thickness to each side."""
    (x1, y1), (x2, y2) = wall.drawn
    length = math.hypot(x2 - x1, y2 - y1)
    nx, ny = -(y2 - y1) / length, (x2 - x1) / length
    h = wall.thickness / 2
    return [((x1 + s * h * nx, y1 + s * h * ny), (x2 + s * h * nx, y2 + s * h * ny))
            for s in (-1, 1)]


def rounded(p):
    return tuple(round(v, 3) + 0.0 for v in p)


def make_blocks(doc):
    # A partition 7.79 m long drawn along +x, faces at +-50 mm: from the facade's inner face
    # to the corridor wall's face once inserted turned by 90 degrees.
    length = 8000 - half(BRICK) - half(FAC)
    partition = doc.blocks.new(name="PARTITION")
    for y in (-half(PART), half(PART)):
        partition.add_line((0, y), (length, y), dxfattribs={"layer": PART})
    # One office along the south facade, its origin where the partition's centre line meets
    # the facade's: the partition (nested, turned), the doorway in the corridor wall, the door
    # leaf standing open into the office and its swing. Along the north facade it is mirrored.
    office = doc.blocks.new(name="OFFICE")
    office.add_blockref("PARTITION", (0, half(FAC)), dxfattribs={"layer": PART, "rotation": 90})
    x1, x2 = DOOR_OFFSET, DOOR_OFFSET + DOOR_WIDTH
    office.add_line((x1, 8000), (x2, 8000), dxfattribs={"layer": DOOR_LAYER})
    face = 8000 - half(BRICK)
    office.add_line((x2, face), (x2, face - DOOR_WIDTH), dxfattribs={"layer": SWING_LAYER})
    office.add_arc((x2, face), DOOR_WIDTH, 180, 270, dxfattribs={"layer": SWING_LAYER})
    desk = [(2000, 3000), (3600, 3000), (3600, 3800), (2000, 3800)]
    office.add_lwpolyline(desk, close=True, dxfattribs={"layer": FURNITURE_LAYER})
    # A glass partition of a meeting room, 3.95 m along +x, faces at +-25 mm.
    glass = doc.blocks.new(name="GLASSPART")
    for y in (-half(GLAZ), half(GLAZ)):
        glass.add_line((0, y), (4000 - 2 * half(GLAZ), y), dxfattribs={"layer": GLAZ})


def make_drawing():
    ezdxf.options.write_fixed_meta_data_for_testing = True  # no dates or GUIDs: same bytes
    doc = ezdxf.new("R2000", setup=False)
    doc.units = units.MM
    doc.header["$INSUNITS"] = 4
    doc.header["$MEASUREMENT"] = 1
    # The drawing's extents (ezdxf copies the model space's into the header on saving).
    doc.modelspace().dxf.extmin = (-2300, -2300, 0)
    doc.modelspace().dxf.extmax = (LENGTH + 300, DEPTH + 300, 0)
    doc.modelspace().dxf.limmin = (-2300, -2300)
    doc.modelspace().dxf.limmax = (LENGTH + 300, DEPTH + 300)
    for name, (_, _, colour) in WALL_LAYERS.items():
        doc.layers.add(name, color=colour)
    for name, colour in ((DOOR_LAYER, 2), (WINDOW_LAYER, 140), (SWING_LAYER, 8),
                         (FURNITURE_LAYER, 9), (DIMENSION_LAYER, 7), (SLAB_LAYER, 253)):
        doc.layers.add(name, color=colour)
    make_blocks(doc)
    msp = doc.modelspace()

    h = half(FAC)
    for offset in (-h, h):  # the facade's outer and inner faces
        corners = [(-offset, -offset), (LENGTH + offset, -offset),
                   (LENGTH + offset, DEPTH + offset), (-offset, DEPTH + offset)]
        msp.add_lwpolyline(corners, close=True, dxfattribs={"layer": FAC})
    for wall in line_walls() + [DIAGONAL]:
        for a, b in face_lines(wall):
            msp.add_line(rounded(a), rounded(b), dxfattribs={"layer": wall.layer})
    for wall in glass_partitions():
        (x, y1), _ = wall.drawn
        msp.add_blockref("GLASSPART", (x, y1), dxfattribs={"layer": GLAZ, "rotation": 90})
    for x in PARTITIONS:
        msp.add_blockref("OFFICE", (x, 0), dxfattribs={"layer": PART})
        msp.add_blockref("OFFICE", (x, DEPTH), dxfattribs={"layer": PART, "yscale": -1})
    for a, b in windows():
        msp.add_line(a, b, dxfattribs={"layer": WINDOW_LAYER})
    msp.add_lwpolyline([(-h, -h), (LENGTH + h, -h), (LENGTH + h, DEPTH + h), (-h, DEPTH + h)],
                       close=True, dxfattribs={"layer": SLAB_LAYER})
    # Meeting-room tables and the overall dimensions: layers the map does not name.
    for x in (9000, 15000, 21000, 39000, 45000, 51000):
        msp.add_lwpolyline([(x - 1200, 11400), (x + 1200, 11400), (x + 1200, 12600),
                            (x - 1200, 12600)], close=True, dxfattribs={"layer": FURNITURE_LAYER})
    for (a, b), tick in ((((-h, -2000), (LENGTH + h, -2000)), (0, 300)),
                         (((-2000, -h), (-2000, DEPTH + h)), (300, 0))):
        msp.add_line(a, b, dxfattribs={"layer": DIMENSION_LAYER})
        for p in (a, b):
            msp.add_line((p[0] - tick[0], p[1] - tick[1]), (p[0] + tick[0], p[1] + tick[1]),
                         dxfattribs={"layer": DIMENSION_LAYER})
    return doc


# ---------------------------------------------------------------------------------------
# The decks


def header(title, building=False):
    """The header deck of the single storey, or of the three storeys."""
    if building:
        return HEADER.format(title=title, about=BUILDING_ABOUT, threshold=BUILDING_THRESHOLD,
                             floor=BUILDING_FLOOR, receivers=BUILDING_RECEIVERS)
    return HEADER.format(title=title, about=SINGLE_ABOUT, threshold=SINGLE_THRESHOLD,
                         floor=SINGLE_FLOOR, receivers=SINGLE_RECEIVERS)


def openings_on(wall):
    """(from, to, kind) along the wall's centre line, in mm, of the doors and windows on it."""
    (x1, y1), (x2, y2) = wall.grid
    found = []
    for y, a, b in doors():
        if y1 == y2 == y and x1 <= a < b <= x2:
            found.append((a, b, "door"))
    for (ax, ay), (bx, by) in windows():
        if y1 == y2 == ay == by and x1 <= ax < bx <= x2:
            found.append((ax, bx, "window"))
        if x1 == x2 == ax == bx and y1 <= ay < by <= y2:
            found.append((ay, by, "window"))
    return sorted(found)


class HandDeck:
    def __init__(self):
        self.lines = []
        self.panels = 0

    def panel(self, wall, s1, s2, z1, z2, wall_type):
        """A panel of the wall's centre line from s1 to s2 (mm along it), z1 to z2 (m)."""
        self.panels += 1
        (x1, y1), (x2, y2) = wall.grid
        corners = []
        for s, z in ((s1, z1), (s2, z2)):
            x, y = (s, y1) if y1 == y2 else (x1, s)
            corners.append((x / 1000, y / 1000, z))
        names = [f"H{self.panels:03d}{end}" for end in "AB"]
        for name, (x, y, z) in zip(names, corners):
            self.lines.append(f"POINT {name:<6} {x:7.3f} {y:7.3f} {z:5.2f}")
        self.lines.append(f"DEFINEWALL {names[0]} {names[1]} {wall_type}")

    def wall(self, wall):
        (x1, y1), (x2, y2) = wall.grid
        start, end = (x1, x2) if y1 == y2 else (y1, y2)
        at = start
        for a, b, kind in openings_on(wall):
            if a > at:
                self.panel(wall, at, a, 0.0, WALL_TOP, wall.wall_type)
            if kind == "door":
                self.panel(wall, a, b, DOOR_HEAD, WALL_TOP, wall.wall_type)
            else:
                self.panel(wall, a, b, 0.0, WINDOW_SILL, wall.wall_type)
                self.panel(wall, a, b, WINDOW_SILL, WINDOW_HEAD, "WINDOW")
                self.panel(wall, a, b, WINDOW_HEAD, WALL_TOP, wall.wall_type)
            at = b
        if end > at:
            self.panel(wall, at, end, 0.0, WALL_TOP, wall.wall_type)


def merged_for_hand(walls):
    """The glass fronts drawn room by room are one wall to a planner: collinear walls of one
    layer that touch on the grid are joined."""
    def along_x(w):
        return w.grid[0][1] == w.grid[1][1]

    def key(w):  # the direction, the centre line, then the start along it
        (x1, y1), _ = w.grid
        return (w.layer, along_x(w), y1, x1) if along_x(w) else (w.layer, False, x1, y1)

    joined = []
    for wall in sorted(walls, key=key):
        last = joined[-1] if joined else None
        if (last and last.layer == wall.layer and last.grid[1] == wall.grid[0]
                and along_x(last) and along_x(wall)):
            joined[-1] = Wall(wall.layer, (last.drawn[0], wall.drawn[1]),
                              (last.grid[0], wall.grid[1]))
        else:
            joined.append(wall)
    return joined


def handwritten_deck():
    deck = HandDeck()
    walls = [w for w in all_walls() if w.axis_aligned()]
    groups = [("The facade, split around its windows (sill 0.9 m, head 2.7 m)", FAC),
              ("The corridor walls, split around the office doors (head 2.1 m), and the"
               " middle zone's brick walls", BRICK),
              ("The concrete core", CORE),
              ("The glass meeting rooms", GLAZ),
              ("The office partitions", PART)]
    for title, layer in groups:
        deck.lines.append("  " + title)
        for wall in merged_for_hand([w for w in walls if w.layer == layer]):
            deck.wall(wall)
    title = "Office floor 60 m x 24 m typed by hand: the walls of office.dxf on its centre lines"
    head = header(title)
    body = ["  The walls at the drawing's centre lines, each from the centre line of the wall",
            "  it meets to that of the next; the lobby's diagonal screen is left out (the",
            f"  converter leaves it out too). {deck.panels} panels."] + deck.lines
    return head + "\n".join(body) + "\n"


# ---------------------------------------------------------------------------------------
# The table of the drawing


def walls_table():
    rows = ["kind,layer,walltype,x1,y1,x2,y2,thickness_cm,bottom,top"]

    def m(v):
        return f"{v / 1000:.3f}"

    for w in all_walls():
        (x1, y1), (x2, y2) = w.drawn
        kind = "wall" if w.axis_aligned() else "diagonal"
        rows.append(f"{kind},{w.layer},{w.wall_type},{m(x1)},{m(y1)},{m(x2)},{m(y2)},"
                    f"{w.thickness / 10:g},0,{WALL_TOP:g}")
    for y, a, b in doors():
        rows.append(f"door,{DOOR_LAYER},,{m(a)},{m(y)},{m(b)},{m(y)},,0,{DOOR_HEAD:g}")
    for (ax, ay), (bx, by) in windows():
        rows.append(f"window,{WINDOW_LAYER},WINDOW,{m(ax)},{m(ay)},{m(bx)},{m(by)},,"
                    f"{WINDOW_SILL:g},{WINDOW_HEAD:g}")
    return "\n".join(rows) + "\n"


def aligned_comments(text):
    """The map's lines with their trailing comments in one column."""
    lines = []
    for line in text.splitlines():
        if not line.startswith("#") and "#" in line:
            rule, comment = line.split("#", 1)
            line = f"{rule.rstrip():<43} #{comment}"
        lines.append(line)
    return "\n".join(lines) + "\n"


def write(path, text):
    with open(path, "w", newline="\n") as f:
        f.write(text)


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    make_drawing().saveas(os.path.join(out, "office.dxf"))
    write(os.path.join(out, "layers.txt"),
          aligned_comments(LAYER_MAP.format(what="one storey", slab=SLAB_IGNORED, walls="0    3.0 ",
                           window="0.9  2.7 ", door="2.1 ")))
    # On a slab centred on the storey's elevation the walls stand on its upper face and
    # reach the next slab's lower face; sills and heads rise with the floor.
    h = SLAB_CM / 200
    write(os.path.join(out, "layers_storeys.txt"),
          aligned_comments(LAYER_MAP.format(what="a building of storeys 3.5 m apart",
                           slab=SLAB_USED.format(m=SLAB_CM / 100),
                           walls=f"{h:<4g} {STOREY - h:<4g}", window=f"{WINDOW_SILL + h:<4g} "
                           f"{WINDOW_HEAD + h:<4g}", door=f"{DOOR_HEAD + h:<4g}")))
    write(os.path.join(out, "header.wvi"),
          header("Office floor 60 m x 24 m converted from office.dxf"))
    write(os.path.join(out, "building_header.wvi"),
          header("Three storeys of the office floor of office.dxf", building=True))
    write(os.path.join(out, "office_handwritten.wvi"), handwritten_deck())
    write(os.path.join(out, "office_walls.csv"), walls_table())


if __name__ == "__main__":
    main()
