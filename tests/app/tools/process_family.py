"""The processes of a program and of its descendants, read from /proc: the end-to-end
scripts' checks of the console and of the web engine's helper processes it starts."""
import os


def fields(path):
    """The fields of a /proc stat file after the name in parentheses, which may hold
    spaces: the state first."""
    with open(path, "rb") as f:
        text = f.read()
    return text[text.rindex(b")") + 2:].split()


def family(root):
    """The process `root` and every process descended from it, parents before children."""
    children = {}
    for entry in os.scandir("/proc"):
        if entry.name.isdigit():
            try:
                children.setdefault(int(fields(entry.path + "/stat")[1]), []).append(
                    int(entry.name))
            except (OSError, ValueError):
                pass
    found = [root]
    for p in found:
        found.extend(children.get(p, ()))
    return found
