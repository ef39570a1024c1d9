"""The app tried as a new user would, headless with screenshots: the README's demo script shows
the splash, the home scene, and goes through all 16 scenes with the loading screen between,
clicking on the stand-ins; the colouring scene (3) opens empty, two taps fill two petals of the
line art, the layer dialog lists the picture's layers with live thumbnails, a built-in
background is set, moved, baked and hidden again, the menu's reference-photo library takes the
photo the host's picker hands out and shows it floating, its back key opens the main menu and
the menu's save and exit saves the picture and returns to the library; a second run opens the
same picture through the stand-ins and shows the petals filled; with --lang ja the loading
screen's label is drawn in Japanese glyphs, not in boxes."""

import colorsys
import os
import plistlib
import shutil
import subprocess
import tempfile
import unittest

from PIL import Image

APP = os.environ["HUELINE_APP"]
SOURCE_DIR = os.environ["HUELINE_SOURCE_DIR"]
DEMO = os.path.join(SOURCE_DIR, "host", "scripts", "demo.txt")
# The first picture again: home, the library, its first picture.
REOPEN = """frames 30
frames 40
tap 384 512
frames 19
frames 30
tap 384 512
frames 180
shot reopened
"""
PETAL_COLOUR = (205, 58, 132)
ORANGE_COLOUR = (230, 120, 30)
SKY_COLOUR = (90, 160, 220)
# Where the demo's taps land on the fitted canvas: the top petal and the left one.
TOP_PETAL = (384, 208)
LEFT_PETAL = (256, 336)


def stand_in_colour(number):
    """The colour of a scene number's stand-in: hues 22.5 degrees apart from red."""
    r, g, b = colorsys.hsv_to_rgb(((number - 1) % 16) / 16.0, 0.6, 0.85)
    return tuple(round(c * 255) for c in (r, g, b))


def glyph_boxes(image, box, background):
    """The (left, top, right, bottom) boxes of the ink runs between empty columns of `box`."""
    crop = image.crop(box)
    width, height = crop.size
    pixels = crop.load()

    def ink(x, y):
        return sum(abs(a - b) for a, b in zip(pixels[x, y], background)) > 200

    boxes, start = [], None
    for x in range(width + 1):
        filled = x < width and any(ink(x, y) for y in range(height))
        if filled and start is None:
            start = x
        elif not filled and start is not None:
            rows = [y for y in range(height) if any(ink(c, y) for c in range(start, x))]
            boxes.append((start, rows[0], x, rows[-1] + 1))
            start = None
    return boxes


class AppTour(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp()
        cls.runs = {}
        # The photo the picker hands out: its top-left quarter orange, the rest sky blue.
        cls.photo = os.path.join(cls.dir, "model.jpg")
        model = Image.new("RGB", (600, 400), SKY_COLOUR)
        model.paste(ORANGE_COLOUR, (0, 0, 300, 200))
        model.save(cls.photo, quality=95)
        for lang in ("ja", "en"):
            root = os.path.join(cls.dir, lang)
            env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
            result = subprocess.run([APP, "--root", root, "--headless", "--script", DEMO,
                                     "--lang", lang, "--pick", cls.photo], capture_output=True,
                                    text=True, env=env, timeout=120)
            cls.runs[lang] = (root, result)

        # A second run over a copy of the English run's saved data.
        cls.reopenedRoot = os.path.join(cls.dir, "reopened")
        shutil.copytree(os.path.join(cls.dir, "en", "data"),
                        os.path.join(cls.reopenedRoot, "data"))
        script = os.path.join(cls.dir, "reopen.txt")
        with open(script, "w") as f:
            f.write(REOPEN)
        cls.reopened = subprocess.run([APP, "--root", cls.reopenedRoot, "--headless", "--script",
                                       script], capture_output=True, text=True, env=env,
                                      timeout=120)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir)

    def shot(self, lang, name):
        root, result = self.runs[lang]
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        with Image.open(os.path.join(root, "shots", name + ".png")) as image:
            return image.convert("RGB")

    def test_splash_then_home_then_every_scene_in_turn(self):
        self.assertEqual(self.shot("en", "splash").getcolors(), [(768 * 1024, (0, 0, 0))])
        self.assertEqual(self.shot("en", "home").getpixel((10, 10)), stand_in_colour(1))
        seen = set()
        for number in range(1, 17):
            image = self.shot("en", "scene%02d" % number)
            if number == 3:
                # The colouring scene: its white canvas, zoomed to fit between the bottom and
                # the menu button, covers most of the frame (the zoom tip may still show at
                # the centre).
                self.assertEqual(image.getpixel((384, 400)), (255, 255, 255))
                colours = dict((c, n) for n, c in image.getcolors(maxcolors=1 << 20))
                self.assertGreater(colours.get((255, 255, 255), 0), 768 * 1024 * 0.6)
                continue
            # 2 and 8 are the same picture library.
            shown = 2 if number == 8 else number
            self.assert_stand_in(image, shown, number)
            seen.add(image.getpixel((10, 10)))
        self.assertEqual(len(seen), 14)
        # The colouring scene's back key opens its menu over the dimmed canvas: the panel's
        # white background between its items, the mask around it.
        menu = self.shot("en", "scene03-menu").convert("RGB")
        self.assertEqual(menu.getpixel((234, 512)), (250, 250, 250))
        self.assertLess(max(menu.getpixel((30, 512))), 200)
        # Its "save and exit" leads to the library.
        self.assert_stand_in(self.shot("en", "back02"), 2, "back")
        root, _ = self.runs["en"]
        with open(os.path.join(root, "host", "requests.log")) as log:
            requests = log.read().splitlines()
        self.assertEqual(requests.count('fire 14 ""'), 1)
        # 15 clicks, save and exit in scene 3 and the switch from 2 to 4.
        self.assertEqual(requests.count('fire 1003 ""'), 17)
        self.assertEqual(requests.count('fire 1004 ""'), 17)

    def test_the_filled_picture_is_saved_and_opens_again_filled(self):
        filled = self.shot("en", "scene03-filled")
        for point in (TOP_PETAL, LEFT_PETAL):
            self.assertEqual(filled.getpixel(point), PETAL_COLOUR, point)
        # The middle petal was not tapped.
        self.assertEqual(filled.getpixel((384, 336)), (255, 255, 255))
        root, _ = self.runs["en"]
        saved = os.path.join(root, "data", "saved")
        # Saved by the menu's save and exit: the picture's own set, the temporary one gone.
        self.assertFalse(os.path.exists(os.path.join(saved, "temp_001.plist")))
        with open(os.path.join(saved, "001.plist"), "rb") as f:
            listed = plistlib.load(f)
        self.assertTrue(all(isinstance(v, (str, list)) for v in listed.values()), listed)
        with Image.open(os.path.join(saved, "001.png")) as layer:
            self.assertEqual(layer.mode, "RGBA")
        self.assertEqual(self.reopened.returncode, 0,
                         self.reopened.stdout + self.reopened.stderr)
        with Image.open(os.path.join(self.reopenedRoot, "shots", "reopened.png")) as image:
            reopened = image.convert("RGB")
        for point in (TOP_PETAL, LEFT_PETAL):
            self.assertEqual(reopened.getpixel(point), PETAL_COLOUR, point)
        self.assertEqual(reopened.getpixel((384, 380)), (255, 255, 255))

    def test_the_layer_dialog_lists_the_layers_with_live_thumbnails(self):
        layers = self.shot("en", "scene03-layers")
        # Three rows over the canvas, top layer first (decorations, line art, default); the
        # default layer's row, the current one, is the darker.
        self.assertEqual(layers.getpixel((600, 580)), (250, 250, 250))
        self.assertEqual(layers.getpixel((600, 690)), (250, 250, 250))
        self.assertEqual(layers.getpixel((600, 790)), (235, 235, 235))
        # Its thumbnail shows the two filled petals the right way up: the top one above and to
        # the right of the left one.
        self.assertEqual(layers.getpixel((234, 737)), PETAL_COLOUR)
        self.assertEqual(layers.getpixel((221, 750)), PETAL_COLOUR)
        self.assertEqual(layers.getpixel((221, 737)), (255, 255, 255))
    def test_a_moved_background_is_baked_and_the_copy_question_asked(self):
        image = self.shot("en", "scene03-background")
        # The hills picture, moved left and up: its sky and hills show round the petals, the
        # canvas's right strip it left is white, and the filled petal stays over it.
        sky, hills = image.getpixel((120, 100)), image.getpixel((120, 600))
        self.assertGreater(sky[1], sky[2] + 50, sky)
        self.assertGreater(hills[1], hills[0] + 50, hills)
        self.assertEqual(image.getpixel((640, 400)), (255, 255, 255))
        self.assertEqual(image.getpixel(TOP_PETAL), PETAL_COLOUR)
        root, _ = self.runs["en"]
        with Image.open(os.path.join(root, "tmp", "tempbg.jpg")) as baked:
            self.assertEqual((baked.format, baked.size), ("JPEG", (768, 1024)))
        with open(os.path.join(root, "host", "requests.log")) as log:
            self.assertIn('reply 27 tag 17401 "Background|Copy to a new layer?|Yes|No|_N_"',
                          log.read().splitlines())
        # Hidden again before the save: under the menu's mask the canvas there is a neutral grey.
        dimmed = self.shot("en", "scene03-menu").getpixel((120, 600))
        self.assertLess(max(dimmed) - min(dimmed), 4, dimmed)

    def test_the_picked_photo_floats_at_the_top_left(self):
        shot = self.shot("en", "scene03-refphoto")
        # 40 % of the width (307 points) and the photo's proportions (205 points high).
        for point, colour in (((20, 20), ORANGE_COLOUR), ((100, 80), ORANGE_COLOUR),
                              ((280, 180), SKY_COLOUR), ((200, 50), SKY_COLOUR)):
            got = shot.getpixel(point)
            self.assertLess(max(abs(a - b) for a, b in zip(got, colour)), 12, (point, got))
        self.assertEqual(shot.getpixel((384, 400)), (255, 255, 255))
        root, _ = self.runs["en"]
        library = os.path.join(root, "data", "saved", "refphoto")
        with open(os.path.join(library, "refphoto.plist"), "rb") as f:
            names = plistlib.load(f)["files"]
        self.assertEqual(len(names), 1)
        with open(os.path.join(library, names[0]), "rb") as f, open(self.photo, "rb") as g:
            self.assertEqual(f.read(), g.read())

    def assert_stand_in(self, image, number, message):
        for corner in ((10, 10), (757, 1013)):
            self.assertEqual(image.getpixel(corner), stand_in_colour(number), message)
        # The number in white in the middle.
        middle = image.crop((234, 412, 534, 612)).getcolors(maxcolors=1 << 16)
        self.assertTrue(any(c == (255, 255, 255) for _, c in middle), message)

    def test_loading_label_is_drawn_in_japanese_glyphs(self):
        # The first switch fades through black: a black screen with the label in white, its box
        # ending 10 points in from the bottom-right corner.
        boxes = {}
        for lang in ("ja", "en"):
            image = self.shot(lang, "loading")
            label = (468, 934, 768, 1024)
            outside = image.copy()
            outside.paste((0, 0, 0), label)
            self.assertEqual(outside.getcolors(), [(768 * 1024, (0, 0, 0))], lang)
            boxes[lang] = glyph_boxes(image, label, (0, 0, 0))
            self.assertTrue(boxes[lang], lang)
            self.assertLessEqual(max(b[2] for b in boxes[lang]), 300 - 10 + 1, lang)
            self.assertLessEqual(max(b[3] for b in boxes[lang]), 90 - 10 + 1, lang)
        ja = boxes["ja"]
        # ロ, ー, ド, 中 and the three dots: boxes (tofu) would all share one height; the long
        # vowel mark is a flat bar and the dots are small.
        heights = [b[3] - b[1] for b in ja]
        self.assertGreaterEqual(len(ja), 5, ja)
        self.assertGreater(max(heights), 3 * min(heights[:4]), ja)
        self.assertNotEqual(ja, boxes["en"])


if __name__ == "__main__":
    unittest.main()
