#!/usr/bin/env python3
"""tools/check_layering.py on small trees: what it lets through and what it names."""

import pathlib
import subprocess
import sys
import tempfile
import textwrap
import unittest

SCRIPT = pathlib.Path(__file__).resolve().parents[2] / "tools" / "check_layering.py"

ORDER = """\
# Architecture

## Layers
Top first.
```
game
engine/render engine/physics
engine/core
```

## What exists
```
engine/anything   this block is not read
```
"""


class LayeringTest(unittest.TestCase):
    def run_on(self, files, docs=ORDER):
        with tempfile.TemporaryDirectory() as folder:
            root = pathlib.Path(folder)
            (root / "docs").mkdir()
            (root / "docs" / "architecture.md").write_text(docs)
            for path, text in files.items():
                (root / path).parent.mkdir(parents=True, exist_ok=True)
                (root / path).write_text(textwrap.dedent(text))
            done = subprocess.run([sys.executable, str(SCRIPT), str(root)], capture_output=True, text=True)
            return done.returncode, done.stdout.splitlines(), done.stderr

    def test_includes_down_and_across_a_layer_pass(self):
        code, out, _ = self.run_on({
            "engine/core/Log.h": "#pragma once\n",
            "engine/physics/Body.h": '#include "engine/core/Log.h"\n#include "engine/render/Mesh.h"\n',
            "engine/render/Mesh.h": '#include "engine/core/Log.h"\n',
            "engine/render/detail/Gl.cpp": '#include "../Mesh.h"\n#include <vector>\n',
            "game/Enemy.cpp": '#include "engine/physics/Body.h"\n',
        })
        self.assertEqual((code, out), (0, []))

    def test_an_include_up_the_order_names_file_line_and_include(self):
        code, out, stderr = self.run_on({
            "engine/core/World.cpp": '#include "engine/core/World.h"\n\n#include "engine/render/Mesh.h"\n',
            "engine/core/World.h": "#pragma once\n",
            "engine/render/Mesh.h": '  #  include "game/Enemy.h"\n',
            "game/Enemy.h": "#pragma once\n",
        })
        self.assertEqual(code, 1)
        self.assertEqual(out, [
            'engine/core/World.cpp:3: includes "engine/render/Mesh.h" (engine/render is above engine/core)',
            'engine/render/Mesh.h:1: includes "game/Enemy.h" (game is above engine/render)',
        ])
        self.assertIn("2 fault(s)", stderr)

    def test_a_relative_include_counts_where_it_lands(self):
        code, out, _ = self.run_on({
            "engine/core/Log.h": '#include "../render/Mesh.h"\n',
            "engine/render/Mesh.h": "#pragma once\n",
        })
        self.assertEqual(code, 1)
        self.assertEqual(out, ['engine/core/Log.h:1: includes "../render/Mesh.h" (engine/render is above engine/core)'])

    def test_a_folder_outside_the_order_must_be_placed_first(self):
        code, out, _ = self.run_on({"engine/video/Player.h": "#pragma once\n"})
        self.assertEqual(code, 1)
        self.assertEqual(out, ["engine/video/Player.h: its folder has no place in the layer order of docs/architecture.md"])

    def test_system_and_missing_headers_are_not_ordered(self):
        code, out, _ = self.run_on({"engine/core/Log.cpp": '#include <SDL.h>\n#include "generated/Version.h"\n'})
        self.assertEqual((code, out), (0, []))

    def test_docs_without_the_order_or_naming_a_folder_twice_stop_the_check(self):
        for docs in ("# Architecture\n", "## Layers\n```\ngame engine/core\nengine/core\n```\n"):
            with self.subTest(docs=docs):
                code, _, stderr = self.run_on({"engine/core/Log.h": "#pragma once\n"}, docs)
                self.assertNotEqual(code, 0)
                self.assertIn("docs/architecture.md", stderr)


if __name__ == "__main__":
    unittest.main()
