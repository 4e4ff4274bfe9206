#!/usr/bin/python3
"""Makes the pictures of the default emoticon set.

Usage: make-emoticons.py EMOTION_XML OUTPUT_FOLDER [FONT]

For each emoticon of EMOTION_XML (face/emotion.xml) the colour picture of its emoji
(attribute "char", a hexadecimal code point) is taken from the Noto Color Emoji font of
the Debian package fonts-noto-color-emoji (SIL Open Font License 1.1), scaled to 24 x 24
pixels with ImageMagick when it is installed, and written to OUTPUT_FOLDER under the file
name of the emoticon's "normal" child. Pictures that are already there are kept.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

from fontTools.ttLib import TTFont

FONT = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf"
SIZE = "24x24"


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    xml_path, out_dir = sys.argv[1], sys.argv[2]
    font_path = sys.argv[3] if len(sys.argv) > 3 else FONT
    os.makedirs(out_dir, exist_ok=True)
    font = TTFont(font_path, lazy=True)
    cmap = font.getBestCmap()
    strike = font["CBDT"].strikeData[0]
    convert = shutil.which("convert")
    made = 0
    for emotion in ET.parse(xml_path).getroot():
        char = emotion.get("char")
        normal = emotion.find("normal")
        if char is None or normal is None or not normal.text:
            continue
        name = os.path.basename(normal.text.strip())
        target = os.path.join(out_dir, name)
        if os.path.exists(target):
            continue
        glyph = cmap.get(int(char, 16))
        if glyph is None or glyph not in strike:
            sys.exit("no picture for U+%s (%s) in %s" % (char, name, font_path))
        png = strike[glyph].imageData
        with tempfile.NamedTemporaryFile(suffix=".png", dir=out_dir, delete=False) as raw:
            raw.write(png)
        try:
            if convert:
                subprocess.run([convert, raw.name, "-resize", SIZE, "-strip", target + ".tmp"],
                               check=True)
                os.replace(target + ".tmp", target)
            else:
                os.replace(raw.name, target)
        finally:
            if os.path.exists(raw.name):
                os.remove(raw.name)
        made += 1
    print("emoticon pictures: %d made in %s" % (made, out_dir))


if __name__ == "__main__":
    main()
