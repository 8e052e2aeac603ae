"""Reads the program's windows through AT-SPI, as a screen reader (Orca) does.

  atspi.py focused              the focused object: "role|name"
  atspi.py text NAME            the text of the object of that accessible name
  atspi.py has ROLE NAME        exits 0 when a showing object of that role and name exists
  atspi.py says TEXT            exits 0 when a showing object's name holds the text
  atspi.py dump                 every object of the program, one a line

Objects are looked for in the application "Zettlix" only.
"""
import sys

import pyatspi


def application():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == "Zettlix":
            return app
    sys.exit("no application Zettlix on the accessibility bus")


def walk(node, depth=0):
    yield node, depth
    # A tree of 100,000 notes is read row by row only by a reader that scrolls to them.
    if depth > 40 or node.childCount > 500:
        return
    for child in node:
        if child is not None:
            yield from walk(child, depth + 1)


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def text_of(node):
    try:
        text = node.queryText()
    except NotImplementedError:
        return None
    return text.getText(0, text.characterCount)


def main():
    command, args = sys.argv[1], sys.argv[2:]
    app = application()
    if command == "focused":
        for node, _ in walk(app):
            if node.getState().contains(pyatspi.STATE_FOCUSED) and showing(node):
                print("%s|%s" % (node.getRoleName(), node.name))
                return
        sys.exit(1)
    if command == "text":
        for node, _ in walk(app):
            if node.name == args[0] and showing(node):
                value = text_of(node)
                if value is not None:
                    print(value)
                    return
        sys.exit(1)
    if command == "has":
        for node, _ in walk(app):
            if node.getRoleName() == args[0] and node.name == args[1] and showing(node):
                return
        sys.exit(1)
    if command == "says":
        for node, _ in walk(app):
            if args[0] in node.name and showing(node):
                return
        sys.exit(1)
    if command == "dump":
        for node, depth in walk(app):
            value = text_of(node)
            print("%s%s %r%s" % ("  " * depth, node.getRoleName(), node.name,
                                 "" if value is None else " text=%r" % value[:60]))
        return
    sys.exit("unknown command " + command)


main()
