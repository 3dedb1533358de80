#!/usr/bin/env python3
"""Pillow's reading of a picture file, for the picture editor's tests.

  picture_outside.py FILE
      "FORMAT MODE WIDTH HEIGHT", then one line per row of the picture:
      its pixels as "R,G,B" (grey pictures as three equal values), by spaces.
"""
import sys

from PIL import Image

with Image.open(sys.argv[1]) as image:
    rgb = image.convert("RGB")
    print(image.format, image.mode, rgb.width, rgb.height)
    for y in range(rgb.height):
        print(" ".join("%d,%d,%d" % rgb.getpixel((x, y)) for x in range(rgb.width)))
