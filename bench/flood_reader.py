"""A screen reader's share of the flood: listens to the terminal's text and caret events over
AT-SPI, as a screen reader does, while a command runs (bench_flood under run_under_atspi), then
says how many came. Usage: flood_reader.py COMMAND [ARGUMENT...]"""

import collections
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

heard = collections.Counter()


def listen(event):
    heard[event.type] += 1


pyatspi.Registry.registerEventListener(listen, "object:text-changed", "object:text-caret-moved")
start = time.monotonic()
command = subprocess.Popen(sys.argv[1:])
loop = GLib.MainLoop()
GLib.child_watch_add(GLib.PRIORITY_DEFAULT, command.pid, lambda *_: loop.quit())
loop.run()
seconds = time.monotonic() - start
total = sum(heard.values())
print("reader heard: %d events in %.1f s (%.0f per second)" % (total, seconds, total / seconds))
for kind, count in sorted(heard.items()):
    print("  %s: %d" % (kind, count))
sys.exit(command.wait())
