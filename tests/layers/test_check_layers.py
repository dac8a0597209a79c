#!/usr/bin/python3
"""The layer check itself: a tree whose files reach up or include Qt in the core must fail, naming
each wrong include; the same tree without them must pass."""
import json
import os
import subprocess
import sys
import tempfile

CHECK = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "check-layers")

# (file under src/, its text, the fault the check must name or None when the file is fine)
CASES = [
    ("core/common/a.h", '#include "core/common/b.h"\n#include <vector>\n#include <pugixml.hpp>\n', None),
    ("core/common/b.h", '#include "gui/widgets/look.h"\n', 'core may not include "gui/widgets/look.h"'),
    ("core/tables/c.cpp", "#include <QString>\n", "core may not include <QString>"),
    ("core/tables/d.cpp", "#include <modbus.h>\n", "core may not include <modbus.h>"),
    ("core/tables/e.cpp", '#include "text.h"\n', '"text.h" is not rooted at src/'),
    ("gui/widgets/w.cpp", '#include "gui/shell/UAbout.h"\n', 'gui/widgets may not include "gui/shell/UAbout.h"'),
    ("gui/widgets/x.cpp", '#include "platform/platform.h"\n#include "core/common/text.h"\n', None),
    ("gui/tables/t.cpp", '#include "gui/widgets/look.h"\n#include "probe/prober.h"\n', None),
    ("platform/p.cpp", '#include "gui/shell/window_registry.h"\n', 'platform may not include "gui/shell/window_registry.h"'),
    ("updater/u.cpp", '#include "report/report.h"\n', 'updater may not include "report/report.h"'),
    ("updater/v.cpp", '#include "gui/widgets/look.h"\n', None),
    ("probe/q.cpp", '#include "gui/tables/request_test.h"\n', 'probe may not include "gui/tables/request_test.h"'),
    ("unknown/z.cpp", "", "in no known layer"),
]


def run(src, *more):
    return subprocess.run([sys.executable, CHECK, src, *more], capture_output=True, text=True)


def check_views(tmp, failures):
    """What the compiler lets a file see: a core file built with all of src/ on its include path, or
    the widgets built seeing a view that links gui/shell, must be named; views of the allowed
    folders pass."""
    src = os.path.join(tmp, "views", "src")
    for folder in ("core", "gui/widgets", "gui/shell", "app"):
        os.makedirs(os.path.join(src, folder))
    for path in ("core/a.cpp", "core/b.cpp", "gui/widgets/w.cpp", "gui/widgets/x.cpp", "app/m.cpp"):
        open(os.path.join(src, path), "w").close()

    def view(name, links):
        folder = os.path.join(tmp, "views", "build", name)
        for link in links:
            os.makedirs(os.path.dirname(os.path.join(folder, link)), exist_ok=True)
            os.symlink(os.path.join(src, link), os.path.join(folder, link))
        return folder

    core_view = view("core", ["core"])
    widgets_view = view("widgets", ["core", "gui/widgets"])
    wide_view = view("wide", ["core", "gui"])
    entries = [
        ("core/a.cpp", [core_view], None),
        ("core/b.cpp", [core_view, src], "src/core/b.cpp: built seeing app/"),
        ("gui/widgets/w.cpp", [widgets_view, core_view], None),
        ("gui/widgets/x.cpp", [wide_view], "src/gui/widgets/x.cpp: built seeing gui/"),
        ("app/m.cpp", [src], None),  # the top sees everything
    ]
    commands = os.path.join(tmp, "views", "compile_commands.json")
    with open(commands, "w") as f:
        json.dump([{"directory": tmp, "file": os.path.join(src, path),
                    "command": "c++ " + " ".join("-I" + d for d in dirs) + " -c " + path}
                   for path, dirs, _ in entries], f)
    result = run(src, "--compile-commands", commands)
    if result.returncode != 1:
        failures.append(f"views that reach up gave exit {result.returncode}, not 1")
    for path, _, fault in entries:
        named = [line for line in result.stdout.splitlines() if line.startswith(f"src/{path}")]
        if fault is None and named:
            failures.append(f"{path}'s view is fine but was named: {named}")
        if fault is not None and not any(line.startswith(fault) for line in named):
            failures.append(f"{path}: expected '{fault}', got {named}")


def main():
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        src = os.path.join(tmp, "src")
        for path, text, _ in CASES:
            full = os.path.join(src, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as f:
                f.write(text)
        result = run(src)
        if result.returncode != 1:
            failures.append(f"a tree with wrong includes gave exit {result.returncode}, not 1")
        for path, _, fault in CASES:
            named = [line for line in result.stdout.splitlines() if line.startswith(f"src/{path}")]
            if fault is None and named:
                failures.append(f"{path} is fine but was named: {named}")
            if fault is not None and not any(fault in line for line in named):
                failures.append(f"{path}: expected '{fault}', got {named}")
        # The same tree without its faulty files passes.
        for path, _, fault in CASES:
            if fault is not None:
                os.remove(os.path.join(src, path))
        result = run(src)
        if result.returncode != 0:
            failures.append(f"a clean tree gave exit {result.returncode}: {result.stdout}")
        check_views(tmp, failures)
    for f in failures:
        print(f)
    print(f"layer check self-test: {len(CASES)} files, {len(failures)} wrong verdicts")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
