#!/usr/bin/env python3
"""The layering check on small made-up source trees: what it must refuse and what it must let by."""

import pathlib
import subprocess
import sys
import tempfile
import unittest

CHECK = pathlib.Path(__file__).with_name("check_layers.py")


def check(files):
    """Runs the check on a tree of {path under src/: text}; (exit code, messages)."""
    with tempfile.TemporaryDirectory() as root:
        for name, text in files.items():
            path = pathlib.Path(root, "src", name)
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        run = subprocess.run([sys.executable, str(CHECK), root], capture_output=True, text=True)
        return run.returncode, run.stdout + run.stderr


def include(target):
    return f'#include "{target}"\n'


class CheckLayersTest(unittest.TestCase):
    def test_includes_down_the_layers_pass(self):
        code, out = check({
            "common/Log.h": "",
            "imageio/Picture.h": include("common/Log.h"),
            "platform/View.h": include("imageio/Picture.h"),
            "platform/devices/Audio.h": include("platform/View.h"),
            "widgets/ESTheme.h": include("platform/devices/Audio.h"),
            "capture/Screen.cpp": include("widgets/ESTheme.h") + include("capture/Other.h"),
            "capture/Other.h": "",
            "app/main.cpp": include("capture/Other.h") + include("widgets/ESTheme.h"),
            "cli/main.cpp": include("imageio/Picture.h") + "#include <vector>\n",
        })
        self.assertEqual(code, 0, out)

    def test_refused_includes(self):
        cases = {
            "a screen including a screen beside it": (
                {"editor/A.cpp": include("gallery/B.h"), "gallery/B.h": ""},
                "editor (screens) includes a folder beside it: gallery"),
            "a screen including the shell": (
                {"sharing/A.cpp": include("app/B.h"), "app/B.h": ""},
                "sharing (screens) includes a higher layer: app"),
            "a widget including a screen": (
                {"widgets/A.cpp": include("capture/B.h"), "capture/B.h": ""},
                "widgets (widgets) includes a higher layer: capture"),
            "the platform including a widget": (
                {"platform/devices/A.cpp": include("widgets/B.h"), "widgets/B.h": ""},
                "platform (platform) includes a higher layer: widgets"),
            "the core including the platform": (
                {"imagesets/A.cpp": include("platform/B.h"), "platform/B.h": ""},
                "imagesets (core) includes a higher layer: platform"),
            "a folder cycle in the core": (
                {"effects/A.cpp": include("imagesets/B.h"),
                 "imagesets/B.h": include("effects/C.h"), "effects/C.h": ""},
                "folder cycle effects -> imagesets -> effects"),
            "a folder without a layer": (
                {"newthing/A.cpp": include("common/B.h"), "common/B.h": ""},
                "src/newthing/ has no layer"),
        }
        for name, (files, message) in cases.items():
            with self.subTest(name):
                code, out = check(files)
                self.assertEqual(code, 1, out)
                self.assertIn(message, out)

    def test_names_that_are_not_folders_of_src_are_ignored(self):
        code, out = check({"capture/A.cpp": include("gtest/gtest.h") + include("Local.h"),
                           "capture/Local.h": ""})
        self.assertEqual(code, 0, out)


if __name__ == "__main__":
    unittest.main()
