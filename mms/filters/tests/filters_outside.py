#!/usr/bin/env python3
"""Outside readings of what the picture filters write, for mms_filters_tests.

  filters_outside.py pixels FILE
      Pillow's reading of FILE: "FORMAT MODE WIDTH HEIGHT", then its pixels
      as RGB bytes in hex on one line.
  filters_outside.py decode FOLDER
      Pillow's decoding of every FOLDER/*.jpg and FOLDER/*.gif: one line
      "NAME FORMAT MODE WIDTH HEIGHT" each (sorted by name), the first frame
      written as RGB to FOLDER/NAME.pillow.png.
  filters_outside.py filters FOLDER
      python3-opencv's edge filters, thresholds and mean shift of
      FOLDER/fixture.png, each compared byte for byte with FOLDER/<name>.png:
      one line "<name> same" or "<name> differs: ..." each.
"""
import sys


def pixels(path):
    from PIL import Image
    with Image.open(path) as image:
        rgb = image.convert("RGB")
        print(image.format, image.mode, rgb.width, rgb.height)
        print(rgb.tobytes().hex())


def decode(folder):
    import glob
    import os
    from PIL import Image
    for path in sorted(glob.glob(folder + "/*.jpg") + glob.glob(folder + "/*.gif")):
        name = os.path.basename(path)
        with Image.open(path) as image:
            print(name, image.format, image.mode, image.width, image.height)
            image.convert("RGB").save(f"{folder}/{name}.pillow.png")


def filters(folder):
    import cv2
    import numpy as np
    fixture = cv2.imread(folder + "/fixture.png", cv2.IMREAD_COLOR)
    smooth = cv2.GaussianBlur(cv2.cvtColor(fixture, cv2.COLOR_BGR2GRAY), (3, 3), 0, 0)
    blue, green, red = cv2.split(fixture)
    mix = cv2.addWeighted(cv2.addWeighted(blue, 1 / 3, green, 1 / 3, 0), 2 / 3, red, 1 / 3, 0)
    theirs = {
        "sobel": cv2.convertScaleAbs(cv2.Sobel(smooth, cv2.CV_16S, 0, 1, ksize=3)),
        "laplace": cv2.convertScaleAbs(cv2.Laplacian(smooth, cv2.CV_16S, ksize=3)),
        "canny": cv2.Canny(smooth, 100, 200, apertureSize=3),
        "threshold": cv2.threshold(mix, 100, 255, cv2.THRESH_BINARY)[1],
        "adaptive": cv2.adaptiveThreshold(mix, 255, cv2.ADAPTIVE_THRESH_MEAN_C, cv2.THRESH_BINARY, 3, 5),
        "meanshift": cv2.pyrMeanShiftFiltering(
            fixture, 20, 30, maxLevel=2,
            termcrit=(cv2.TERM_CRITERIA_MAX_ITER + cv2.TERM_CRITERIA_EPS, 5, 1.0)),
    }
    for name, want in theirs.items():
        ours = cv2.imread(f"{folder}/{name}.png", cv2.IMREAD_UNCHANGED)
        if ours is None:
            print(name, "differs: not written")
        elif ours.shape != want.shape:
            print(name, "differs: shape", ours.shape, "against", want.shape)
        elif not np.array_equal(ours, want):
            print(name, "differs:", int(np.count_nonzero(ours != want)), "bytes")
        else:
            print(name, "same")


if __name__ == "__main__":
    {"pixels": pixels, "decode": decode, "filters": filters}[sys.argv[1]](sys.argv[2])
