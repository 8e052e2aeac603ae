"""Reads the program's windows through AT-SPI, as a screen reader (Orca) does.

  atspi.py focused              the focused object: "role|name"
  atspi.py text NAME            the text of the object of that accessible name
  atspi.py has ROLE NAME        exits 0 when a showing object of that role and name exists
  atspi.py says TEXT            exits 0 when a showing object's name holds the text
  atspi.py dump                 every object of the program, one a line
  atspi.py unnamed              every control a user can reach that has no name, one a
                                line; exits 1 when there is one
  atspi.py listen               what a screen reader hears as the focus moves: one line
                                "role|name|description" per focused object, until killed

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


def has_focus(node):
    # Qt marks the current tab of a tab bar focused whether or not the bar has the focus:
    # a focused object counts where its parent has the focus too or cannot take it.
    state = node.getState()
    if not (state.contains(pyatspi.STATE_FOCUSED) and state.contains(pyatspi.STATE_FOCUSABLE)
            and showing(node)):
        return False
    parent = node.parent
    if parent is None:
        return True
    state = parent.getState()
    return state.contains(pyatspi.STATE_FOCUSED) or not state.contains(pyatspi.STATE_FOCUSABLE)


def text_of(node):
    try:
        text = node.queryText()
    except NotImplementedError:
        return None
    return text.getText(0, text.characterCount)


# Roles a user acts on or reads; a focusable object of any role counts as well.
CONTROLS = {"push button", "toggle button", "check box", "radio button", "menu item",
            "page tab", "text", "entry", "password text", "tree", "table", "list",
            "combo box", "spin button", "slider", "label", "tree table"}


def unnamed(app):
    found = []
    for node, _ in walk(app):
        state = node.getState()
        if not state.contains(pyatspi.STATE_SHOWING):
            continue
        reachable = state.contains(pyatspi.STATE_FOCUSABLE) or node.getRoleName() in CONTROLS
        if reachable and not node.name.strip():
            found.append("%s in %s" % (node.getRoleName(), node.parent.name if node.parent else ""))
    return found


def listen():
    def heard(event):
        if event.detail1 != 1:
            return
        node = event.source
        try:
            line = "%s|%s|%s" % (node.getRoleName(), node.name, node.description)
        except Exception:  # gone meanwhile
            return
        print(line.replace("\n", " "), flush=True)

    pyatspi.Registry.registerEventListener(heard, "object:state-changed:focused")
    print("listening", flush=True)
    pyatspi.Registry.start()


def main():
    command, args = sys.argv[1], sys.argv[2:]
    if command == "listen":
        listen()
        return
    app = application()
    if command == "focused":
        # In the active window first: an inactive window keeps its focused control. The
        # deepest focused object: a tree is focused along with its current cell.
        windows = sorted((w for w in app if w is not None),
                         key=lambda w: not w.getState().contains(pyatspi.STATE_ACTIVE))
        for window in windows:
            found = None
            for node, _ in walk(window):
                if has_focus(node):
                    found = node
            if found is not None:
                print("%s|%s" % (found.getRoleName(), found.name))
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
    if command == "cells":
        # The rows a reader finds in a shown tree or table: "cells tree Notizen".
        for node, _ in walk(app):
            if node.getRoleName() == args[0] and node.name == args[1] and showing(node):
                print(",".join(cell.name for cell, _ in walk(node)
                               if cell.getRoleName() == "table cell" and showing(cell)))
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
    if command == "unnamed":
        found = unnamed(app)
        for line in found:
            print(line)
        sys.exit(1 if found else 0)
    sys.exit("unknown command " + command)


main()
